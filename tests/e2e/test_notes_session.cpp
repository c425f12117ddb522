// Notes, flags and discussions as a user meets them in the client run on a
// demo installation: a request opened from the grid, a note added and saved,
// the request flagged to JSMITH (and the user himself) through the Attention
// window, then discussed; the stored markers and recipients, and the main
// grid's flag and discuss marks.

#include "access/login_info.h"
#include "core/message_box.h"
#include "database/catalog.h"
#include "detail/ui/attention_form.h"
#include "detail/ui/notes_page.h"
#include "detail/ui/prob_form.h"
#include "mainview/ui/tim_form.h"
#include "recordsets/filter_table.h"
#include "recordsets/ui/filter_db_grid.h"
#include "support/kest_client_harness.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

using Engine::Backend;

class TestNotesSession : public QObject
{
    Q_OBJECT

private slots:
    void addFlagAndDiscuss_data()
    {
        addBackendColumn();
        addBackendRows("ADMIN");
    }
    void addFlagAndDiscuss();
};

namespace {

// The boxes shown so far, "caption: text" each.
QString shownBoxes(KestClientHarness &client)
{
    QStringList shown;
    for (const MessageBoxRequest &box : client.boxes())
        shown << box.caption + ": " + box.text;
    return shown.join(" | ");
}

QString scalar(KestClientHarness &client, const QString &sql, const QVariantList &values = {})
{
    return client.installation().rows(sql, values).value(0);
}

} // namespace

void TestNotesSession::addFlagAndDiscuss()
{
    QFETCH(Backend, backend);
    KEST_CLIENT_HARNESS(client, backend);
    QVERIFY(client->start("ADMIN"));
    TTimForm *main = client->mainWindow();
    const QString id = client->selectFirstOfAllRequests();
    TFilterDBGrid *grid = main->grid();
    QVERIFY(!id.isEmpty());
    const TFieldNames &f = catalog().fields();
    const QString log = catalog().tableName(CatalogTable::Log);
    const QString notes = catalog().tableName(CatalogTable::LogCmt);
    const auto logValue = [&](const QString &field) {
        return scalar(*client, "SELECT " + field + " FROM " + log + " WHERE " + f.id + " = " + id);
    };
    const QString lowest =
        scalar(*client, "SELECT MIN(" + f.commentId + ") FROM " + notes + " WHERE " + f.id + " = " + id);
    const qint64 next = qMin<qint64>(lowest.toLongLong(), 0) - 1;

    emit grid->doubleClicked();
    auto *window = qobject_cast<TProbForm *>(client->waitForWindow("DetailView"));
    QVERIFY(window);
    auto *page = window->findChild<TNotesPage *>("NotesPage");
    QVERIFY(page);
    window->pages()->setCurrentWidget(page);
    const int notesBefore = page->tabBar()->count();

    // Add, a text, Save: the note gets the next number downwards and the last tab.
    QTest::mouseClick(page->button("AddNoteButton"), Qt::LeftButton);
    QCOMPARE(window->modeText(), QStringLiteral("Edit"));
    QTest::keyClicks(page->editor(), "Checked the logs.");
    QVERIFY(window->trigger("SaveItem"));
    QCOMPARE(shownBoxes(*client), QString());
    QCOMPARE(window->modeText(), QStringLiteral("View"));
    QCOMPARE(scalar(*client,
                    "SELECT " + f.comments + " FROM " + notes + " WHERE " + f.id + " = " + id + " AND " + f.commentId
                        + " = " + QString::number(next)),
             QStringLiteral("Checked the logs."));
    QCOMPARE(page->tabBar()->count(), notesBefore + 1);
    QCOMPARE(window->pages()->tabText(window->pages()->indexOf(page)),
             QStringLiteral(" Notes - %1 ").arg(notesBefore + 1));

    // Flags: JSMITH and the user himself typed into the Attention window.
    page->runAttention = [](TAttentionForm &form) {
        QTest::keyClicks(form.namesBox(), "JSMITH; admin");
        form.memo()->appendPlainText("Please look at this.");
        form.accept();
        return form.result();
    };
    QVERIFY(window->trigger("FlagsItem"));
    QVERIFY(window->trigger("SaveItem"));
    QCOMPARE(shownBoxes(*client), QString());
    const QString flagNote = logValue(f.flagCmt);
    QCOMPARE(flagNote.toLongLong(), next - 1);
    QCOMPARE(scalar(*client,
                    "SELECT " + f.recipients + " FROM " + notes + " WHERE " + f.id + " = " + id + " AND " + f.commentId
                        + " = " + flagNote),
             QStringLiteral("JSMITH\nadmin"));
    QCOMPARE(scalar(*client,
                    "SELECT " + f.commentType + " FROM " + notes + " WHERE " + f.id + " = " + id + " AND " + f.commentId
                        + " = " + flagNote),
             QStringLiteral("100"));
    // The main grid's row carries the flag mark and the flagged names.
    // The main grid's row of the request carries the flag mark and the flagged names.
    const auto mainRow = [&](const QString &field) {
        TFilterTable *table = main->currentTable();
        return table->LocateID(id.toLongLong()) ? table->fieldByName(field)->asString() : QString();
    };
    QTRY_COMPARE(mainRow(f.flag), QStringLiteral("1"));
    QCOMPARE(mainRow(f.flagNames), QStringLiteral("JSMITH\nadmin"));

    // Discuss: a discussion note and the discuss mark.
    page->runAttention = [](TAttentionForm &form) {
        form.memo()->appendPlainText("Shall we close it?");
        form.accept();
        return form.result();
    };
    QVERIFY(window->trigger("DiscussItem"));
    QVERIFY(window->trigger("SaveItem"));
    QCOMPARE(shownBoxes(*client), QString());
    QCOMPARE(logValue(f.discussCmt).toLongLong(), next - 2);
    QTRY_COMPARE(mainRow(f.discuss), QStringLiteral("1"));
    // The status bar's markers show both.
    QTRY_VERIFY2(window->markerHint(0).startsWith("Flagged by "), qPrintable(window->markerHint(0)));
    QTRY_COMPARE(window->markerHint(2), QStringLiteral("Discussed by ADMIN|"));
    QVERIFY(QFileInfo(client->grab(window, "notes-flag-discuss")).size() > 0);
}

KEST_CLIENT_TEST_MAIN(TestNotesSession)
#include "test_notes_session.moc"
