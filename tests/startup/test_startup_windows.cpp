// The start-up windows offscreen through their own classes: the splash, the
// backup reminder, the read-me, the welcome, the install advice, and the
// application object that reports what escapes an event handler.

#include "core/ini_memo.h"
#include "core/kest_error.h"
#include "core/startup_state.h"
#include "startup/install_advice.h"
#include "startup/termination.h"
#include "startup/ui/backup_reminder_form.h"
#include "startup/ui/install_client_form.h"
#include "startup/ui/kest_application.h"
#include "startup/ui/readme_form.h"
#include "startup/ui/splash_form.h"
#include "startup/ui/welcome_form.h"
#include "support/memory_settings_store.h"
#include "support/message_box_recorder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

namespace {

// Runs `act` on the modal dialog once it is showing.
template<typename Dialog>
void whenShown(std::function<void(Dialog &)> act)
{
    // A zero-delay single shot only queues the lambda on the event loop. It runs once the caller's
    // blocking open call starts the dialog's modal loop, so whenShown must be called before the
    // dialog is opened. If the active modal widget is missing or of another type, QVERIFY records
    // the failure and the lambda returns without acting.
    QTimer::singleShot(0, [act] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        act(*dialog);
    });
}

// An object whose handling of any posted event fails.
class FailingReceiver : public QObject
{
public:
    // Throws on QEvent::User and passes every other event to QObject. The exception leaves event()
    // and goes up into the application object's event delivery, which is what
    // errorsEscapingAHandlerAreReported checks.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            throw KestError(QStringLiteral("The record set cannot be read."));
        return QObject::event(event);
    }
};

} // namespace

// Qt Test runs each private slot as a test, calling init before each one and the matching _data
// slot first to fill its rows.
class TestStartupWindows : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Global start-up state and the termination flag outlive a single test. A test that sets
        // startupFinished or requests termination would otherwise change the outcome of the next
        // one.
        startupState() = TStartupState();
        KestTermination::reset();
    }

    void splashShowsTitleVersionAndSqlMark_data();
    void splashShowsTitleVersionAndSqlMark();
    void backupReminderForm();
    void backupReminderStoresTheChoiceAndStartsTheBackup_data();
    void backupReminderStoresTheChoiceAndStartsTheBackup();
    void readmeShowsTheInstallationsPageAndStoresTheAnswer();
    void readmeThatCannotBeLoadedIsReported();
    void welcomeWindow();
    void installAdviceWindow();
    void errorsEscapingAHandlerAreReported_data();
    void errorsEscapingAHandlerAreReported();
};

// The two rows set the flags in opposite pairs, so each of sqlMode and onTop is seen both on and
// off.
void TestStartupWindows::splashShowsTitleVersionAndSqlMark_data()
{
    QTest::addColumn<bool>("sqlMode");
    QTest::addColumn<bool>("onTop");
    QTest::newRow("embedded, on top") << false << true;
    QTest::newRow("SQL, normal window") << true << false;
}

void TestStartupWindows::splashShowsTitleVersionAndSqlMark()
{
    QFETCH(bool, sqlMode);
    QFETCH(bool, onTop);
    // Set before the splash is built, since the constructor fills the version label from it
    // ("1.2.3" becomes "Version 1.2.3").
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3"));
    TSplashForm splash(sqlMode, onTop);
    splash.show();
    // A child label's isVisible is true only once its window is shown, so the window must be
    // exposed before the SQL label's visibility is compared.
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    QCOMPARE(splash.titleLabel()->text(), QStringLiteral("Morvane Kest 98"));
    QCOMPARE(splash.versionLabel()->text(), QStringLiteral("Version 1.2.3"));
    QCOMPARE(splash.sqlLabel()->isVisible(), sqlMode);
    QCOMPARE(splash.sqlLabel()->font().pointSize(), 20);
    QCOMPARE(bool(splash.windowFlags() & Qt::WindowStaysOnTopHint), onTop);
    // Changing window flags on a shown Qt widget hides it. The final check confirms the splash is
    // still visible after the on-top hint is dropped.
    splash.dropTopMost();
    QVERIFY(!(splash.windowFlags() & Qt::WindowStaysOnTopHint));
    QVERIFY(splash.isVisible());
}

void TestStartupWindows::backupReminderForm()
{
    // The first argument is the backup age in days, with -1 giving the undetermined text. The
    // second is the stored reminder interval; 9 lies beyond the six entries.
    TBackupReminderForm unknown(-1, 9);
    QCOMPARE(unknown.windowTitle(), QStringLiteral("Backup Reminder!"));
    QCOMPARE(unknown.ageLabel()->text(), QStringLiteral("The last backup date cannot be determined."));
    // Entries run from index 0 ("Never!") to index 5 ("After 5 Days"), so an item's index equals
    // its interval in days.
    QCOMPARE(unknown.intervalBox()->count(), 6);
    QCOMPARE(unknown.intervalBox()->itemText(0), QStringLiteral("Never!"));
    QCOMPARE(unknown.intervalBox()->itemText(5), QStringLiteral("After 5 Days"));
    // An interval longer than the list offers shows as the longest.
    QCOMPARE(unknown.chosenInterval(), 5);
    TBackupReminderForm old(12, 1);
    QCOMPARE(old.ageLabel()->text(), QStringLiteral("Backup is 12 day(s) old."));
    // An interval of 1 selects item 1, "Every Day".
    QCOMPARE(old.intervalBox()->currentText(), QStringLiteral("Every Day"));
}

void TestStartupWindows::backupReminderStoresTheChoiceAndStartsTheBackup_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("backups");
    // Columns are the button pressed, the Reminder value read back afterwards, and the number of
    // backup callbacks. OK and Backup store the chosen index 3. For Cancel, 1 matches the default
    // passed to ReadInteger, so either no write or a write of 1 passes.
    QTest::newRow("OK") << "OK" << 3 << 0;
    QTest::newRow("Backup") << "Backup" << 3 << 1;
    QTest::newRow("Cancel") << "Cancel" << 1 << 0;
}

void TestStartupWindows::backupReminderStoresTheChoiceAndStartsTheBackup()
{
    QFETCH(QString, button);
    QFETCH(int, stored);
    QFETCH(int, backups);
    MemorySettingsStore registry;
    TIniMemo settings; // no LastBackup: due
    int started = 0;
    // Queued before open because open blocks in the modal loop until a button closes the form.
    whenShown<TBackupReminderForm>([button](TBackupReminderForm &form) {
        form.intervalBox()->setCurrentIndex(3);
        QPushButton *pressed = button == "OK" ? form.okButton()
                             : button == "Backup" ? form.backupButton() : form.cancelButton();
        pressed->click();
    });
    // The last argument is the backup action. Here it only counts calls, so started shows whether
    // the Backup button triggered it.
    TBackupReminderForm::open(nullptr, true, false, registry, settings, [&] { ++started; });
    QCOMPARE(registry.ReadInteger("Database Admin", "Reminder", 1), stored);
    QCOMPARE(started, backups);

    // On exit and not due (interval 0 now stored or a fresh backup): no window at all.
    registry.WriteInteger("Database Admin", "Reminder", 0);
    // No whenShown is queued here, so a form shown now would sit waiting for input. Returning with
    // started unchanged shows that nothing was opened or backed up.
    TBackupReminderForm::open(nullptr, true, false, registry, settings, [&] { ++started; });
    QCOMPARE(started, backups);
}

void TestStartupWindows::readmeShowsTheInstallationsPageAndStoresTheAnswer()
{
    // The temporary directory is passed as the server folder in which open looks for ReadMe.HTM.
    QTemporaryDir server;
    QFile page(server.filePath("ReadMe.HTM"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html><body><h1>New in this release</h1><a href=\"notes.html\">Notes</a></body></html>");
    page.close();
    TIniMemo settings;
    // The read-me value lives in settings. Acknowledging copies it into the registry, and a later
    // open with equal values does not show the form.
    settings.WriteInteger("Settings", "ReadMe", 2);
    MemorySettingsStore registry;

    bool shown = false;
    const QString folder = server.path();
    whenShown<TReadmeForm>([&shown, folder](TReadmeForm &form) {
        shown = true;
        QCOMPARE(form.windowTitle(), QStringLiteral("Morvane Kest 98 Read Me"));
        QCOMPARE(form.size(), QSize(600, 400));
        QVERIFY(form.browser()->toPlainText().contains("New in this release"));
        // Links of the page lead into the server directory.
        QCOMPARE(form.browser()->document()->baseUrl().resolved(QUrl("notes.html")).toLocalFile(),
                 folder + "/notes.html");
        QCOMPARE(form.showAgainBox()->text(), QStringLiteral("Show this window again at startup"));
        QVERIFY(form.showAgainBox()->isChecked());
        // Unchecking "show again" is what marks this read-me as acknowledged when the form closes.
        form.showAgainBox()->click(); // acknowledged
        form.closeButton()->click();
    });
    TReadmeForm::open(nullptr, true, settings, registry, server.path());
    QVERIFY(shown);
    // The registry now holds 2, the same value settings carries, which is what the second open
    // compares against.
    QCOMPARE(registry.ReadInteger("Settings", "ReadMe", -1), 2);

    // Acknowledged: the next start-up does not open it.
    shown = false;
    // No whenShown is queued, so shown can only turn true if a form unexpectedly appears.
    TReadmeForm::open(nullptr, true, settings, registry, server.path());
    QVERIFY(!shown);
}

void TestStartupWindows::readmeThatCannotBeLoadedIsReported()
{
    QTemporaryDir server;
    TIniMemo settings;
    settings.WriteInteger("Settings", "ReadMe", 1);
    MemorySettingsStore registry;
    // Records the boxes that open requests, read back through captions() and requests().
    MessageBoxRecorder boxes;
    // No ReadMe.HTM was written, so loading fails. One "Cannot load readme" box names the file,
    // and the registry stays unwritten (-1 is the read default).
    TReadmeForm::open(nullptr, true, settings, registry, server.path());
    QCOMPARE(boxes.captions(), QStringList{"Cannot load readme"});
    QVERIFY(boxes.requests().first().text.contains("ReadMe.HTM"));
    QCOMPARE(registry.ReadInteger("Settings", "ReadMe", -1), -1);
}

void TestStartupWindows::welcomeWindow()
{
    MemorySettingsStore registry;
    // The welcome form is opened without a modal loop and returned to the caller.
    std::unique_ptr<TWelcomeForm> form(TWelcomeForm::open(nullptr, true, registry, "/srv/kest/Help/Kest.html"));
    QVERIFY(form);
    // The form would delete itself on close while the unique_ptr still owns it. Turning the
    // attribute off leaves deletion to the unique_ptr alone.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    QCOMPARE(form->windowTitle(), QStringLiteral("Morvane Kest Welcome!"));
    QVERIFY(form->isVisible());
    QVERIFY(!form->isModal());
    // With no callbacks passed, the work-request and people buttons start disabled; only help is
    // enabled when a help path is given.
    QVERIFY(!form->newWorkRequestButton()->isEnabled());
    QVERIFY(!form->registerPeopleButton()->isEnabled());
    QVERIFY(form->viewHelpButton()->isEnabled());
    QVERIFY(form->showAtStartupBox()->isChecked());
    form->showAtStartupBox()->click();
    // Unchecking writes ShowIntro 0 at once, before the form is closed.
    QCOMPARE(registry.ReadInteger("Settings", "ShowIntro", -1), 0);
    form->closeButton()->click();
    QVERIFY(!form->isVisible());

    // Switched off: not at start-up, but from the Help menu; without a help file "View Help" is off.
    QVERIFY(!TWelcomeForm::open(nullptr, true, registry, QString()));
    std::unique_ptr<TWelcomeForm> fromMenu(TWelcomeForm::open(nullptr, false, registry, QString()));
    QVERIFY(fromMenu);
    fromMenu->setAttribute(Qt::WA_DeleteOnClose, false);
    QVERIFY(!fromMenu->viewHelpButton()->isEnabled());
    QVERIFY(!fromMenu->showAtStartupBox()->isChecked());

    // Given the way to the People table, "Register People" takes it.
    int peopleOpened = 0;
    std::unique_ptr<TWelcomeForm> withPeople(
        TWelcomeForm::open(nullptr, false, registry, QString(), [&peopleOpened] { ++peopleOpened; }));
    withPeople->setAttribute(Qt::WA_DeleteOnClose, false);
    QVERIFY(withPeople->registerPeopleButton()->isEnabled());
    withPeople->registerPeopleButton()->click();
    QCOMPARE(peopleOpened, 1);
}

void TestStartupWindows::installAdviceWindow()
{
    TInstallClientForm form(TInstallAdvice::sqlClient(2));
    QCOMPARE(form.windowTitle(), QStringLiteral("Install Client"));
    QCOMPARE(form.titleLabel()->text(), QStringLiteral("PostgreSQL Client Software Required"));
    QVERIFY(form.textLabel()->text().startsWith(
        "The PostgreSQL client software must be installed before you can run Kest.\n\n"));
    // Only OK: nothing is installed or started from here.
    QCOMPARE(form.findChildren<QPushButton *>().size(), 1);
    QCOMPARE(form.size(), QSize(500, 240));
}

void TestStartupWindows::errorsEscapingAHandlerAreReported_data()
{
    QTest::addColumn<bool>("startupFinished");
    QTest::addColumn<QStringList>("captions");
    // Two rows: before start-up finishes the error box is followed by a closing box and the
    // program ends; afterwards only the error box appears.
    QTest::newRow("during start-up: the program ends")
        << false << QStringList{"Morvane Kest", "Morvane Kest Closing"};
    QTest::newRow("while running: reported, the program goes on") << true << QStringList{"Morvane Kest"};
}

void TestStartupWindows::errorsEscapingAHandlerAreReported()
{
    QFETCH(bool, startupFinished);
    QFETCH(QStringList, captions);
    // The instance is the KestApplication that main builds, so the event delivery under test is
    // the program's own.
    auto *app = KestApplication::instance();
    QVERIFY(app);
    startupState().startupFinished = startupFinished;
    int covered = 0;
    // The hook counts calls, so covered shows beforeReport ran exactly once per escaped error.
    app->beforeReport = [&] { ++covered; };
    MessageBoxRecorder boxes;
    FailingReceiver receiver;
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    // Sending the posted events delivers this one synchronously through the application. The throw
    // from FailingReceiver is therefore handled and reported before this call returns.
    QCoreApplication::sendPostedEvents(&receiver);
    QCOMPARE(boxes.captions(), captions);
    QCOMPARE(boxes.requests().first().text, QStringLiteral("The record set cannot be read."));
    // Termination is requested only when start-up had not finished, matching the extra closing box
    // in that row.
    QCOMPARE(KestTermination::requested(), !startupFinished);
    QCOMPARE(covered, 1);
    // Cleared because the lambda captures the local covered by reference, which goes out of scope
    // here.
    app->beforeReport = nullptr;
}

// The application object under test is the program's own.
int main(int argc, char *argv[])
{
    // Built before qExec so that KestApplication::instance() returns it. QTEST_MAIN would create a
    // plain application object instead.
    KestApplication app(argc, argv);
    TestStartupWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_startup_windows.moc"
