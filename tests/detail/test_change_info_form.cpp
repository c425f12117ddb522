// The Changes window offscreen on both backends: its caption, that it follows
// a work request only while shown, Copy HTML's clipboard data, printing to a
// PDF file, and a viewer that loads nothing from outside the page.

#include "database/catalog.h"
#include "database/catalog_table_defs.h"
#include "detail/ui/change_info_form.h"
#include "platform/engine/database.h"
#include "platform/engine/field.h"
#include "platform/engine/session.h"
#include "platform/engine/table.h"
#include "support/test_databases.h"

#include <QClipboard>
#include <QMimeData>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

using Engine::Backend;

class TestChangeInfoForm : public QObject
{
    Q_OBJECT

private slots:
    // A C locale default keeps the rendered text independent of the machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void followsWhileShown_data() { addBackendColumn(); addBackendRows("changes window"); }
    void followsWhileShown();
    void copyHtmlAndPlainText();
    void viewerLoadsNothing();
};

namespace {

// Per-test database: Log holds requests 5 and 6, and the change table holds one status row each
// for 5, 6 and 7. Request 7 therefore has history but no Log row.
struct Fixture
{
    TCatalog catalog;
    Engine::Session session;
    Engine::Database *database = nullptr;

    Fixture(Backend backend, const Engine::ConnectionParams &params)
        : catalog(backend != Backend::SQLite, DriverType::PostgreSql)
    {
        const TFieldNames &f = catalog.fields();
        session.addAlias(QStringLiteral("Kest"), params);
        database = session.database(QStringLiteral("Kest"));
        database->createTable(catalogTableDef(catalog, CatalogTable::Log));
        database->createTable(catalogTableDef(catalog, CatalogTable::LogChg));
        Engine::Table log(database, catalog.tableName(CatalogTable::Log));
        log.open();
        // Request 6's title holds & and <b>, so the raw caption and the escaped page can both be
        // checked.
        for (const auto &[id, title] : {std::pair{5, "Printer jams"}, std::pair{6, "Fax & <b>"}}) {
            log.insert();
            log.fieldByName(f.id)->setValue(id);
            log.fieldByName(f.title)->setValue(QString::fromLatin1(title));
            log.post();
        }
        Engine::Table changes(database, catalog.tableName(CatalogTable::LogChg));
        changes.open();
        // Change IDs 1, 2 and 3 are given in insert order, one per request.
        int changeId = 0;
        for (const auto &[id, status] : {std::pair{5, "Open"}, std::pair{6, "Closed"}, std::pair{7, "Gone"}}) {
            changes.insert();
            changes.fieldByName(f.id)->setValue(id);
            changes.fieldByName(f.changeId)->setValue(++changeId);
            changes.fieldByName(f.updated)->setValue(QDateTime(QDate(2026, 3, 4), QTime(9, 0)));
            changes.fieldByName(f.updatedBy)->setValue(QStringLiteral("ann"));
            changes.fieldByName(f.changeInfo)->setValue(QStringLiteral("[Log.Edits]\r\n_STATUS.2=") + QLatin1String(status));
            changes.post();
        }
    }
};

} // namespace

void TestChangeInfoForm::followsWhileShown()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture fx(backend, db->params());

    // Following without the window open creates nothing.
    QVERIFY(!TChangeInfoForm::Open(fx.database, &fx.catalog, nullptr, 5, false));
    QVERIFY(!TChangeInfoForm::instance());

    QPointer<TChangeInfoForm> form = TChangeInfoForm::Open(fx.database, &fx.catalog, nullptr, 5, true);
    QVERIFY(form && form->isVisible());
    QCOMPARE(form->windowTitle(), QStringLiteral("Change History - 5 Printer jams"));
    QCOMPARE(form->action("PrintButton")->text(), QStringLiteral("  Print  "));
    QCOMPARE(form->action("PrintButton")->statusTip(), QStringLiteral("Prints the document"));
    QCOMPARE(form->action("CloseButton")->text(), QStringLiteral("  Close  "));
    QCOMPARE(form->action("HelpButton")->text(), QStringLiteral("  Help  "));
    // The first load is awaited with QTRY_VERIFY, while the follow below is checked without
    // waiting.
    QTRY_VERIFY(form->viewer()->toPlainText().contains(QLatin1String("Open")));

    // The next row clicked in the main view: the window follows at once.
    QCOMPARE(TChangeInfoForm::Open(fx.database, &fx.catalog, nullptr, 6, false), form.data());
    // The caption keeps the title raw, while the page source has it escaped.
    QCOMPARE(form->windowTitle(), QStringLiteral("Change History - 6 Fax & <b>"));
    QVERIFY(form->viewer()->toPlainText().contains(QLatin1String("Closed")));
    QVERIFY(form->page().html().contains(QLatin1String("Fax &amp; &lt;b&gt;")));

    // Hidden, it stays where it was.
    form->hide();
    // A hidden window ignores a follow with false, so it keeps request 6.
    TChangeInfoForm::Open(fx.database, &fx.catalog, nullptr, 5, false);
    QCOMPARE(form->id(), 6);
    QVERIFY(form->viewer()->toPlainText().contains(QLatin1String("Closed")));

    // An ID no longer in Log.
    TChangeInfoForm::Open(fx.database, &fx.catalog, nullptr, 7, true);
    QCOMPARE(form->windowTitle(), QStringLiteral("Change History - 7 New Work Request"));
    QTRY_VERIFY(form->viewer()->toPlainText().contains(QLatin1String("Gone")));

    // Copy HTML: the page with its fragment marks and the plain version, together.
    const std::unique_ptr<QMimeData> mime(form->htmlMimeData());
    QVERIFY(mime->html().contains(QLatin1String("<body><!--StartFragment-->")));
    QVERIFY(mime->html().endsWith(QLatin1String("<!--EndFragment--></body></html>")));
    QVERIFY(mime->text().contains(QLatin1String("Gone")));
    QVERIFY(!mime->text().contains(u'<'));

    // Copy: the selection as plain text; without one, Copy HTML.
    form->selectAll();
    form->copy();
    QVERIFY(!QApplication::clipboard()->mimeData()->hasHtml());
    QVERIFY(QApplication::clipboard()->text().contains(QLatin1String("Gone")));
    form->viewer()->moveCursor(QTextCursor::Start);
    form->copy();
    QVERIFY(QApplication::clipboard()->mimeData()->html().contains(QLatin1String("<!--StartFragment-->")));

    // Help is there once the program has a help file.
    QVERIFY(!form->action("HelpButton")->isEnabled());
    int helped = 0;
    form->setHelp([&helped] { ++helped; });
    form->action("HelpButton")->trigger();
    QCOMPARE(helped, 1);

    // Printing goes to a PDF file.
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("changes.pdf")));
    form->print(&printer);
    QFile pdf(printer.outputFileName());
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // A PDF file starts with %PDF-, and a size above 500 bytes rules out an empty file.
    QVERIFY(pdf.read(5) == "%PDF-");
    QVERIFY(pdf.size() > 500);

    form->close();
    // The test expects close to delete the form. The QPointer turns null once that happens, which
    // QTRY_VERIFY waits for.
    QTRY_VERIFY(!form);
}

void TestChangeInfoForm::copyHtmlAndPlainText()
{
    // Fragment marks go right after <body> and right before </body>. The plain text drops the tags
    // and the head's title, decodes one level of entities so &amp;lt; stays &lt;, turns <br> into
    // CRLF and pads cells into columns.
    const QString page = QStringLiteral("<html><head><title>t\r</title></head><body>\r\n<table><tr><td>Title</td><td>a &lt;b&gt; &amp;lt; &quot;q&quot;<br>next</td></tr></table>\r\n</body></html>");
    QCOMPARE(TChangeInfoForm::fragmentHtml(page),
             QStringLiteral("<html><head><title>t\r</title></head><body><!--StartFragment-->\r\n<table><tr><td>Title</td><td>a &lt;b&gt; &amp;lt; &quot;q&quot;<br>next</td></tr></table>\r\n<!--EndFragment--></body></html>"));
    QCOMPARE(TChangeInfoForm::plainText(page),
             QStringLiteral("\r\nTitle          a <b> &lt; \"q\"\r\nnext          \r\n"));

}

void TestChangeInfoForm::viewerLoadsNothing()
{
    TChangeBrowser viewer;
    // Link following is off, and loadResource returns an invalid variant for a remote image and a
    // local file alike, so the page shows nothing fetched.
    QVERIFY(!viewer.openLinks() && !viewer.openExternalLinks());
    QVERIFY(!viewer.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("http://example.com/x.png"))).isValid());
    QVERIFY(!viewer.loadResource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("file:///etc/passwd"))).isValid());
}

QTEST_MAIN(TestChangeInfoForm)
#include "test_change_info_form.moc"
