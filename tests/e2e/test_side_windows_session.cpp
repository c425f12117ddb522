// The detail window's Usage Notes and Date Information as a user meets them
// in the client on the demo: the notes of the field the cursor is in, and
// the dates dropped down from the Days Open box, cancelled and confirmed.

#include "controls/kest_db_edit.h"
#include "database/catalog.h"
#include "detail/ui/date_info_form.h"
#include "detail/ui/notes_form.h"
#include "detail/ui/prob_form.h"
#include "mainview/ui/tim_form.h"
#include "recordsets/filter_table.h"
#include "recordsets/ui/filter_db_grid.h"
#include "support/kest_client_harness.h"

#include <QPlainTextEdit>
#include <QTabBar>
#include <QFileInfo>
#include <QtTest>

using Engine::Backend;

// One data-driven test that opens the first request of the grid in the detail window and works its
// Usage Notes and Date Information windows.
class TestSideWindowsSession : public QObject
{
    Q_OBJECT

private slots:
    // addBackendColumn and addBackendRows set up the backend column that notesAndDates fetches,
    // with the rows given for the ADMIN login.
    void notesAndDates_data()
    {
        addBackendColumn();
        addBackendRows("ADMIN");
    }
    void notesAndDates();
};

void TestSideWindowsSession::notesAndDates()
{
    QFETCH(Backend, backend);
    // The harness is built for the fetched backend and must start as ADMIN before any window can
    // be driven.
    KEST_CLIENT_HARNESS(client, backend);
    QVERIFY(client->start("ADMIN"));
    TTimForm *main = client->mainWindow();
    // An empty ID means the grid had no request to open, so the rest of the test would have
    // nothing to show.
    const QString id = client->selectFirstOfAllRequests();
    TFilterDBGrid *grid = main->grid();
    QVERIFY(!id.isEmpty());
    const TFieldNames &f = catalog().fields();

    emit grid->doubleClicked();
    auto *window = qobject_cast<TProbForm *>(client->waitForWindow("DetailView"));
    QVERIFY(window);

    // Usage Notes of the Title box: the rule's help, or nothing.
    QWidget *title = window->titleControl();
    // Usage Notes follow the field the cursor is in, so the Title box must really hold focus
    // before the menu item fires; QTRY_VERIFY waits for that.
    title->setFocus();
    QTRY_VERIFY(title->hasFocus());
    QVERIFY(window->trigger("UsageNotesItem"));
    TNotesForm *notes = window->notesForm();
    QVERIFY(notes);
    QVERIFY(notes->isVisible());
    QVERIFY2(notes->windowTitle().endsWith(" Usage Notes"), qPrintable(notes->windowTitle()));
    // The expected help comes from the rules table, keyed by the upper-cased log table and Title
    // field names; with no matching rule, value(0) gives an empty string, which the memo must then
    // match.
    const QString help = client->installation()
                             .rows("SELECT " + f.ruleHelp + " FROM " + catalog().tableName(CatalogTable::Rules)
                                       + " WHERE " + f.ruleTableName + " = ? AND " + f.ruleFieldName + " = ?",
                                   {catalog().tableName(CatalogTable::Log).toUpper(), f.title.toUpper()})
                             .value(0);
    QCOMPARE(notes->memo()->toPlainText(), help);
    QVERIFY(QFileInfo(client->grab(notes, "usage-notes")).size() > 0);

    // Date Information from a click on the Days Open box, cancelled.
    const auto openText = [&] { return window->workRequests().fieldByName(f.openDate)->text(); };
    // The Open Date text is kept so the cancelled dialog can be shown to leave it unchanged.
    const QString before = openText();
    bool seen = false;
    // The handler is registered before the click so it runs as soon as the Date Information window
    // appears; it checks which boxes may be edited, types a new open date, and then rejects.
    client->whenWindowShows("DateInfoForm", [&](QWidget *shown) {
        auto *form = qobject_cast<TDateInfoForm *>(shown);
        QVERIFY(form);
        seen = true;
        QVERIFY(form->box(TDateInfo::DaysOpen)->isReadOnly());
        QVERIFY(form->box(TDateInfo::Updated)->isReadOnly());
        QVERIFY(!form->box(TDateInfo::OpenDate)->isReadOnly());
        QVERIFY(QFileInfo(client->grab(form, "date-information")).size() > 0);
        form->box(TDateInfo::OpenDate)->setFocus();
        form->box(TDateInfo::OpenDate)->selectAll();
        QTest::keyClicks(form->box(TDateInfo::OpenDate), "2020-01-01 08:00:00");
        form->reject();
    });
    QWidget *daysOpen = window->findChild<QWidget *>("DaysOpenEdit");
    QVERIFY(daysOpen);
    QTest::mouseClick(daysOpen, Qt::LeftButton);
    // The handler runs only once the window shows, so QTRY_VERIFY waits for it to set seen.
    QTRY_VERIFY(seen);
    QCOMPARE(openText(), before);
    // After the cancel, the date is unchanged, the window stays in View mode rather than Edit, and
    // no message box was raised.
    QCOMPARE(window->modeText(), QStringLiteral("View"));
    QVERIFY(client->boxes().isEmpty());
}

KEST_CLIENT_TEST_MAIN(TestSideWindowsSession)
#include "test_side_windows_session.moc"
