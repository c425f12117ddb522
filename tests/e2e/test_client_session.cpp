// A client session run in-process as kest runs it, on a demo installation
// on the embedded database and on PostgreSQL: the login through the dialog,
// the main window with its tabs and demo rows, the calendar pop-up of a date
// box, a tab switch, a dialog opened and cancelled, the logout; the logins the
// dialog refuses; and the harness closing a modal window the test did not answer.

#include "controls/calendar_opener.h"
#include "database/catalog.h"
#include "database/engine_setup.h"
#include "detail/ui/calendar_form.h"
#include "mainview/quil_tab_list.h"
#include "mainview/ui/tim_form.h"
#include "recordsets/filter_table.h"
#include "recordsets/ui/filter_db_grid.h"
#include "support/kest_client_harness.h"

#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabBar>
#include <QtTest>

using Engine::Backend;

class TestClientSession : public QObject
{
    Q_OBJECT

private slots:
    void sessionFromLoginToLogout_data() { addBackendColumn(); addBackendRows("ADMIN's session"); }
    void sessionFromLoginToLogout();
    void refusedLoginEndsTheClient_data();
    void refusedLoginEndsTheClient();
    void automaticLoginShowsNoDialog_data() { addBackendColumn(); addBackendRows("JSMITH automatically"); }
    void automaticLoginShowsNoDialog();
    void modalWindowNobodyAnswersIsClosed();
    void demoRowsShowCalculatedMarks_data() { addBackendColumn(); addBackendRows("All Records"); }
    void demoRowsShowCalculatedMarks();
};

void TestClientSession::sessionFromLoginToLogout()
{
    QFETCH(Backend, backend);
    KEST_CLIENT_HARNESS(client, backend);
    QVERIFY(client->start("ADMIN"));
    QVERIFY(client->loginDialogShown());
    // A fresh installation starts without a single message.
    QCOMPARE(client->boxCaptions(), QStringList());

    TTimForm *main = client->mainWindow();
    QVERIFY(main->isVisible());
    QCOMPARE(WindowWatch::windowsOfRole(KestWindows::Role::Main), QList<QWidget *>{main});
    QCOMPARE(WindowWatch::findOne("TTimForm"), main);
    QCOMPARE(main->tabList().Labels(), (QStringList{"My Records", "All Open Records", "All Records"}));
    QCOMPARE(main->tabBar()->count(), 3);
    QCOMPARE(client->installation().loginRows(), QStringList{"ADMIN|" + EngineSetup::networkUserName()});

    // A date box of any window opens the program's calendar pop-up under it.
    {
        QLineEdit dateBox(main);
        dateBox.setGeometry(10, 10, 120, 24);
        dateBox.show();
        QVERIFY(CalendarOpener::open(&dateBox));
        TCalendarForm *calendar = TCalendarForm::instance();
        QVERIFY(calendar->isVisible());
        QCOMPARE(calendar->box(), &dateBox);
        calendar->cancel();
        QVERIFY(!calendar->isVisible());
    }

    // To "All Records" with a click on its tab: every demo work request, in number order.
    QTest::mouseClick(main->tabBar(), Qt::LeftButton, {}, main->tabBar()->tabRect(2).center());
    QCOMPARE(main->currentTab(), 2);
    const QString log = catalog().tableName(CatalogTable::Log);
    const QString id = catalog().fields().id;
    QCOMPARE(client->installation().rows("SELECT COUNT(*) FROM " + log), QStringList{"50"});
    QCOMPARE(main->countPanelText(), QStringLiteral("50 Records"));
    const TGridPage &page = main->grid()->page();
    QVERIFY(page.rowCount() > 0);
    QCOMPARE(page.rows().front().id.toString(), client->installation().rows("SELECT MIN(" + id + ") FROM " + log).first());
    const QString picture = client->grab(main, "main-window-all-records");
    QVERIFY(QFileInfo(picture).size() > 0);

    // Tabs, New Tab... opens its dialog modally; Cancel leaves the tabs as they were.
    bool dialogSeen = false;
    client->whenWindowShows("TNewTabForm", [&](QWidget *dialog) {
        dialogSeen = true;
        QVERIFY(dialog->isModal());
        QVERIFY(!client->grab(dialog, "new-tab-dialog").isEmpty());
        QVERIFY(KestClientHarness::clickButton(dialog, "Cancel"));
    });
    QVERIFY(client->triggerMenu({"Tabs", "New Tab..."}));
    QVERIFY(dialogSeen);
    QVERIFY(WindowWatch::find("TNewTabForm").isEmpty());
    QCOMPARE(main->tabList().Count(), 3);
    QCOMPARE(main->currentTab(), 2);

    QVERIFY(client->logOut());
    QVERIFY(!client->mainWindow());
    QCOMPARE(client->windows().strayWindows(), QStringList());
    QCOMPARE(client->boxCaptions(), QStringList());
    // The logout is recorded: nobody is connected any more.
    QCOMPARE(client->installation().loginRows(), QStringList());
    if (backend == Backend::SQLite) {
        QCOMPARE(client->installation().rows("SELECT Person_, Connected_, Connects_ FROM SysInfo"),
                 QStringList{"ADMIN|0|1"});
    }
}

void TestClientSession::refusedLoginEndsTheClient_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    for (Backend backend : testBackends()) {
        const QByteArray prefix = Engine::backendName(backend).toLower().toUtf8() + ": ";
        QTest::newRow((prefix + "wrong password").constData()) << backend << "ADMIN" << "Demo";
        QTest::newRow((prefix + "unknown user").constData()) << backend << "NOBODY" << "demo";
        QTest::newRow((prefix + "no password").constData()) << backend << "JSMITH" << "";
    }
}

void TestClientSession::refusedLoginEndsTheClient()
{
    QFETCH(Backend, backend);
    QFETCH(QString, user);
    QFETCH(QString, password);
    KEST_CLIENT_HARNESS(client, backend);
    QVERIFY(!client->start(user, password));
    QVERIFY(client->loginDialogShown());
    QVERIFY(!client->mainWindow());
    QVERIFY(WindowWatch::find("TTimForm").isEmpty());
    QCOMPARE(client->boxCaptions(), QStringList{"Invalid Login"});
    QCOMPARE(client->boxes().first().text, QStringLiteral("Please Re-enter your Password."));
    QCOMPARE(client->installation().loginRows(), QStringList());
    QCOMPARE(client->windows().strayWindows(), QStringList());
}

void TestClientSession::automaticLoginShowsNoDialog()
{
    QFETCH(Backend, backend);
    KEST_CLIENT_HARNESS(client, backend);
    QVERIFY(client->startWithAutomaticLogin("JSMITH"));
    QVERIFY(!client->loginDialogShown());
    QCOMPARE(client->installation().loginRows(), QStringList{"JSMITH|" + EngineSetup::networkUserName()});
    QVERIFY(client->logOut());
    QCOMPARE(client->installation().loginRows(), QStringList());
}

void TestClientSession::modalWindowNobodyAnswersIsClosed()
{
    WindowWatch watch;
    watch.setGracePeriod(100);
    QDialog answered;
    answered.setObjectName("Answered");
    bool handled = false;
    watch.whenShown("Answered", [&](QWidget *window) {
        handled = true;
        static_cast<QDialog *>(window)->accept();
    });
    QCOMPARE(answered.exec(), int(QDialog::Accepted));
    QVERIFY(handled);
    QCOMPARE(watch.pending(), QStringList());

    // Without a handler the test would wait for ever: the watch closes it.
    QDialog forgotten;
    forgotten.setWindowTitle("Nobody answers");
    QCOMPARE(forgotten.exec(), int(QDialog::Rejected));
    QCOMPARE(watch.strayWindows(), QStringList{"QDialog: Nobody answers"});
}

// The demo's requests aimed at a release delivered before the demo's day are
// overdue while open: the main view marks those rows, never a closed one, and
// shows the closed flag as "Yes"/"No".
void TestClientSession::demoRowsShowCalculatedMarks()
{
    QFETCH(Backend, backend);
    KEST_CLIENT_HARNESS(client, backend);
    QVERIFY(client->start("ADMIN"));
    TTimForm *main = client->mainWindow();
    QTest::mouseClick(main->tabBar(), Qt::LeftButton, {}, main->tabBar()->tabRect(2).center());
    QCOMPARE(main->currentTab(), 2);
    const TFieldNames &f = catalog().fields();
    const QString log = catalog().tableName(CatalogTable::Log);
    const QStringList late = client->installation().rows("SELECT " + f.id + " FROM " + log + " WHERE " + f.closed
                                                         + " = 0 AND " + f.target + " = 'Release 4.0'");
    const QStringList closed =
        client->installation().rows("SELECT " + f.id + " FROM " + log + " WHERE " + f.closed + " = 1");
    QVERIFY(!late.isEmpty());

    // The closed flag among the columns, as Columns... would put it.
    TFilterTable *table = main->currentTable();
    table->Columns = {f.id, f.title, f.closed};
    table->ApplyColumns();
    table->ApplyDefinition();
    const TGridPage &page = main->grid()->page();
    QCOMPARE(page.columnFieldName(2).toLower(), f.closed.toLower());
    int lateShown = 0;
    for (const TGridPage::Row &row : page.rows()) {
        const QString id = row.id.toString();
        if (late.contains(id)) {
            QVERIFY2(row.marks.overdue, qPrintable(id));
            ++lateShown;
        }
        if (closed.contains(id))
            QVERIFY2(!row.marks.overdue, qPrintable(id));
        QCOMPARE(row.texts.value(2), closed.contains(id) ? QStringLiteral("Yes") : QStringLiteral("No"));
    }
    QVERIFY(lateShown > 0);
    QVERIFY(QFileInfo(client->grab(main, "main-window-marks")).size() > 0);
    QVERIFY(client->logOut());
}

KEST_CLIENT_TEST_MAIN(TestClientSession)
#include "test_client_session.moc"
