// The login dialog driven offscreen through its class: typing, Enter, OK,
// Cancel, the Admin rule of the automatic-login box, four failures, the first
// login's password; and a whole login on a demo server directory made by
// kest-setup, recorded in Login and SysInfo and removed at logout.

#include "access/ui/login_form.h"
#include "core/day_number.h"
#include "core/kest_error.h"
#include "database/database_location.h"
#include "database/engine_setup.h"
#include "database/sql_connect.h"
#include "login_fixture.h"
#include "platform/engine/backends.h"
#include "support/message_box_recorder.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

using namespace Engine;

namespace {

// An engine session on a server directory, opened as the client opens it:
// settings file, database folder or server, and the control folder.
struct ServerSession
{
    // Reads KestSys.ini in the given directory the way the client does. In SQL mode the server
    // parameters and driver come from those settings through TQuilSQLConnect; otherwise the
    // parameters stay default and the driver stays MsSql. If no database connection can be made,
    // it throws KestError naming the directory.
    explicit ServerSession(const QString &directory)
    {
        TIniMemo settings(QDir(directory).filePath("KestSys.ini"));
        sqlMode = settings.ReadBool("Settings", "UseSQL", false);
        ConnectionParams server;
        DriverType driver = DriverType::MsSql;
        // UseSQL defaults to false, so a settings file without the key opens the database folders
        // rather than a server.
        if (sqlMode) {
            TQuilSQLConnect connect;
            connect.applySettings(settings);
            server = connect.connectionParams();
            driver = connect.driverType();
        }
        // The catalog is built from the same mode and driver as the connections, so the table and
        // field names the test asks for match this directory.
        catalog = TCatalog(sqlMode, driver);
        // DatabaseLevel falls back to 0 when the settings file has no such key.
        const auto folders = DatabaseLocation::resolveDatabaseDirectories(
            settings, directory, sqlMode, settings.ReadInteger("Settings", "DatabaseLevel", 0));
        // The session's private directory is the member temporary directory, which lives exactly
        // as long as this struct. NetFileDir is resolved against the server directory.
        EngineSetup::configureSession(session, privateDir.path(),
                                      DatabaseLocation::resolve(settings.ReadString("Settings", "NetFileDir", ""), directory));
        // Throwing here stops the test with the directory named, instead of carrying on with a
        // null database pointer.
        if (!EngineSetup::createDatabaseConnections(session, folders, sqlMode, server))
            throw KestError("no database in " + directory);
        database = session.database(DatabaseLocation::MainDatabaseName);
    }

    QString value(const QString &sql)
    {
        Query query(database, sql);
        query.open();
        return query.isEmpty() ? QStringLiteral("<none>") : query.field(0)->asString();
    }

    QTemporaryDir privateDir;
    bool sqlMode = false;
    TCatalog catalog;
    Session session;
    // Set from the session once the connections exist; the constructor throws before this point
    // otherwise.
    Database *database = nullptr;
};

// Closes a dialog that should never have been shown, so the test fails instead of hanging.
void closeStrayDialogs(bool *seen)
{
    // After 50 ms, any active modal widget is ended with result 2 and the flag is set. The caller
    // must keep the flag alive and wait longer than that, as the automatic-login check does with
    // its 100 ms wait.
    QTimer::singleShot(50, qApp, [seen] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            *seen = true;
            // Result 2 is the same value the form returns when cancelled, so the code under test
            // sees an ordinary cancel.
            static_cast<QDialog *>(modal)->done(2);
        }
    });
}

// A QVERIFY failure here returns only from this helper. The failure is still recorded, so the
// calling test is reported as failed.
void showAndWait(TLoginForm &form)
{
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
}

} // namespace

// Each slot is paired with LOGIN_BACKEND_ROWS, which supplies the backend column that every slot
// fetches with QFETCH. Each test therefore runs once for each backend row.
class TestLoginForm : public QObject
{
    Q_OBJECT

private slots:
    LOGIN_BACKEND_ROWS(typingEnterAndOk)
    void typingEnterAndOk();
    LOGIN_BACKEND_ROWS(cancelAndTheAdminRule)
    void cancelAndTheAdminRule();
    LOGIN_BACKEND_ROWS(fourWrongPasswordsEndTheDialog)
    void fourWrongPasswordsEndTheDialog();
    LOGIN_BACKEND_ROWS(firstLoginAsksForThePasswordTwice)
    void firstLoginAsksForThePasswordTwice();
    LOGIN_BACKEND_ROWS(loginEntryPoints)
    void loginEntryPoints();
    LOGIN_BACKEND_ROWS(demoServerLoginIsRecordedAndRemoved)
    void demoServerLoginIsRecordedAndRemoved();
};

// Walks a normal login by keyboard. Text left in the password before showing is cleared on show.
// Enter in the ID field only moves focus. Enter in the password accepts with result 1, upcases the
// ID and empties the password.
void TestLoginForm::typingEnterAndOk()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LoginFixture f(*db);
    f.addPeople({{"RPATEL", "User", "pw"}, {"JSMITH", "Admin", "pw2"}});
    auto login = f.login();
    QVERIFY(login->prepare());
    TLoginForm form(*login);
    // Filled before showing, to prove that showing the form clears whatever a previous use left in
    // the password field.
    form.passwordEdit()->setText("left over");
    showAndWait(form);

    QCOMPARE(form.windowTitle(), QStringLiteral("Morvane Kest Login"));
    QVERIFY(form.passwordEdit()->text().isEmpty());
    QCOMPARE(form.passwordEdit()->echoMode(), QLineEdit::Password);
    QVERIFY(form.confirmationEdit()->isHidden());
    QVERIFY(form.noteLabel()->isHidden());
    QVERIFY(form.okButton()->isDefault());
    QCOMPARE(form.automaticLoginBox()->text(), QStringLiteral(" Log In Automatically"));

    // Typed in lower case; after acceptance the field and the session both hold RPATEL.
    QTest::keyClicks(form.loginIdEdit(), "rpatel");
    QTest::keyClick(form.loginIdEdit(), Qt::Key_Return);
    // Enter in the user ID moves on; it does not log in.
    QVERIFY(form.isVisible());
    QCOMPARE(QApplication::focusWidget(), form.passwordEdit());
    QTest::keyClicks(form.passwordEdit(), "pw");
    QTest::keyClick(form.passwordEdit(), Qt::Key_Return);

    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), 1);
    QCOMPARE(form.loginIdEdit()->text(), QStringLiteral("RPATEL"));
    // The typed password does not stay in the widget once the dialog has closed.
    QVERIFY(form.passwordEdit()->text().isEmpty());
    QVERIFY(f.info.loggedIn);
    QCOMPARE(f.info.userId, QStringLiteral("RPATEL"));
    // The permission group comes from the RPATEL row, not from the JSMITH row that was added
    // alongside it.
    QCOMPARE(f.permission.groupName(), QStringLiteral("User"));
}

// The remembered ID and automatic-login flag are written to the registry before the session is
// made, so the form opens with them. Typing the Admin ID disables the automatic-login box, and one
// Backspace enables it again. Help emits helpRequested with 233. Cancel gives result 2, disables
// both buttons, empties the password and records no Login row.
void TestLoginForm::cancelAndTheAdminRule()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LoginFixture f(*db);
    f.addPeople({{"RPATEL", "User", "pw"}, {"ADMIN", "System", "pw"}});
    f.registry.WriteString("Login", "LoginID", "RPATEL");
    f.registry.WriteBool("Login", "AutomaticLogin", true);
    auto login = f.login();
    QVERIFY(login->prepare());
    TLoginForm form(*login);
    showAndWait(form);

    QCOMPARE(form.loginIdEdit()->text(), QStringLiteral("RPATEL"));
    // The cursor sits at the end of the six-character remembered ID.
    QCOMPARE(form.loginIdEdit()->cursorPosition(), 6);
    QVERIFY(form.automaticLoginBox()->isChecked());
    QVERIFY(form.automaticLoginBox()->isEnabled());
    // Selecting everything first makes the typed "admin" replace RPATEL rather than extend it.
    form.loginIdEdit()->selectAll();
    QTest::keyClicks(form.loginIdEdit(), "admin");
    QVERIFY(!form.automaticLoginBox()->isEnabled());
    // Removing the last character leaves an ID that is no longer the Admin one, so the box becomes
    // enabled again.
    QTest::keyClick(form.loginIdEdit(), Qt::Key_Backspace);
    QVERIFY(form.automaticLoginBox()->isEnabled());

    QSignalSpy help(&form, &TLoginForm::helpRequested);
    form.helpButton()->click();
    QCOMPARE(help.count(), 1);
    // The signal's first argument must be exactly 233.
    QCOMPARE(help.at(0).at(0).toInt(), 233);

    QTest::keyClicks(form.passwordEdit(), "pw");
    form.cancelButton()->click();
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), 2);
    // After Cancel both OK and Cancel stay disabled.
    QVERIFY(!form.okButton()->isEnabled());
    QVERIFY(!form.cancelButton()->isEnabled());
    QVERIFY(form.passwordEdit()->text().isEmpty());
    QVERIFY(!f.info.loggedIn);
    // No connection is recorded, even though a correct password for RPATEL was typed.
    QCOMPARE(f.count(CatalogTable::Login), 0);
}

// Three wrong passwords each raise one "Invalid Login" box and leave the dialog open, with the
// wrong text selected and focused. The fourth closes the dialog with result 3 without a fourth
// box. It also empties the ID, sets the title to "Invalid Password" and leaves the permission at
// Guest.
void TestLoginForm::fourWrongPasswordsEndTheDialog()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LoginFixture f(*db);
    f.addPeople({{"RPATEL", "User", "pw"}, {"JSMITH", "Admin", "pw"}});
    auto login = f.login();
    QVERIFY(login->prepare());
    TLoginForm form(*login);
    showAndWait(form);
    QTest::keyClicks(form.loginIdEdit(), "RPATEL");

    // Collects the message boxes requested while it is alive, so the count after each attempt can
    // be checked.
    MessageBoxRecorder boxes;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        // setText replaces the whole field, so each attempt sends only its own guess.
        form.passwordEdit()->setText(QStringLiteral("guess%1").arg(attempt));
        QTest::mouseClick(form.okButton(), Qt::LeftButton);
        QVERIFY(form.isVisible());
        QCOMPARE(boxes.requests().size(), attempt);
        // The wrong password is selected, ready to be typed over.
        QCOMPARE(form.passwordEdit()->selectedText(), QStringLiteral("guess%1").arg(attempt));
        QCOMPARE(QApplication::focusWidget(), form.passwordEdit());
    }
    QCOMPARE(boxes.captions(), (QStringList{"Invalid Login", "Invalid Login", "Invalid Login"}));
    form.passwordEdit()->setText("guess4");
    QTest::mouseClick(form.okButton(), Qt::LeftButton);

    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), 3);
    // Still three: the closing failure raises no box of its own.
    QCOMPARE(boxes.requests().size(), 3);
    QVERIFY(form.loginIdEdit()->text().isEmpty());
    QCOMPARE(form.windowTitle(), QStringLiteral("Invalid Password"));
    QVERIFY(!f.info.loggedIn);
    QCOMPARE(f.permission.groupName(), QStringLiteral("Guest"));
}

// With no People rows the form offers ADMIN, shows the confirmation field and the note, and asks
// for the new password twice. A mismatch ("first-pass" against "first-past") raises one box,
// creates no row, selects the first password and empties the confirmation. A matching pair logs in
// as ADMIN in the System group.
void TestLoginForm::firstLoginAsksForThePasswordTwice()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LoginFixture f(*db);
    auto login = f.login();
    QVERIFY(login->prepare());
    TLoginForm form(*login);
    showAndWait(form);
    QCOMPARE(form.loginIdEdit()->text(), QStringLiteral("ADMIN"));
    QVERIFY(form.confirmationEdit()->isVisible());
    QVERIFY(form.noteLabel()->isVisible());
    QCOMPARE(form.noteLabel()->text(), login->note());

    MessageBoxRecorder boxes;
    QTest::keyClicks(form.passwordEdit(), "first-pass");
    // Enter in the first password field moves to the confirmation.
    form.passwordEdit()->setFocus();
    QTest::keyClick(form.passwordEdit(), Qt::Key_Return);
    QVERIFY(form.isVisible());
    QCOMPARE(QApplication::focusWidget(), form.confirmationEdit());
    QTest::keyClicks(form.confirmationEdit(), "first-past");
    QTest::keyClick(form.confirmationEdit(), Qt::Key_Return);
    QVERIFY(form.isVisible());
    QCOMPARE(boxes.captions(), QStringList{"Invalid Login"});
    // A mismatched pair does not create the ADMIN row.
    QCOMPARE(f.count(CatalogTable::People), 0);
    // Both fields are asked for again.
    QCOMPARE(QApplication::focusWidget(), form.passwordEdit());
    QCOMPARE(form.passwordEdit()->selectedText(), QStringLiteral("first-pass"));
    QVERIFY(form.confirmationEdit()->text().isEmpty());

    // The first password is still selected, so these key clicks replace it rather than append to
    // it.
    QTest::keyClicks(form.passwordEdit(), "second-pass");
    QTest::keyClick(form.passwordEdit(), Qt::Key_Return);
    QTest::keyClicks(form.confirmationEdit(), "second-pass");
    QTest::keyClick(form.confirmationEdit(), Qt::Key_Return);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), 1);
    QCOMPARE(f.info.userId, QStringLiteral("ADMIN"));
    QCOMPARE(f.permission.groupName(), QStringLiteral("System"));
    // The stored value verifies against the second password at the fixture's TestIterations cost.
    QCOMPARE(PasswordHash::verify("second-pass", f.storedPassword("ADMIN"), TestIterations), PasswordHash::Match::Yes);
}

// The fixture's network user is RPATEL, and RPATEL's row names RPATEL as its network login. With
// the automatic flag set, start-up logs in without a dialog. changeUser, by contrast, always shows
// the form, which the queued lambda fills in for JSMITH with the box unticked.
void TestLoginForm::loginEntryPoints()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LoginFixture f(*db, "RPATEL");
    f.addPeople({{"RPATEL", "User", "pw", "RPATEL"}, {"JSMITH", "Admin", "pw2"}});
    f.registry.WriteString("Login", "LoginID", "RPATEL");
    f.registry.WriteBool("Login", "AutomaticLogin", true);
    auto login = f.login();

    // Start-up from the named account: no dialog at all.
    bool strayDialog = false;
    // Armed before login so that a dialog shown by mistake is closed after 50 ms and noticed,
    // instead of blocking the test.
    closeStrayDialogs(&strayDialog);
    QCOMPARE(TLoginForm::login(*login, false), 1);
    // Waits past the 50 ms timer, so a dialog would already have been caught by now.
    QTest::qWait(100);
    QVERIFY(!strayDialog);
    QCOMPARE(f.info.userId, QStringLiteral("RPATEL"));

    // The Login command of a window always shows the dialog.
    QTimer::singleShot(0, qApp, [] {
        auto *form = qobject_cast<TLoginForm *>(QApplication::activeModalWidget());
        QVERIFY(form);
        QCOMPARE(form->loginIdEdit()->text(), QStringLiteral("RPATEL"));
        form->loginIdEdit()->clear();
        QTest::keyClicks(form->loginIdEdit(), "jsmith");
        QTest::keyClicks(form->passwordEdit(), "pw2");
        form->automaticLoginBox()->setChecked(false);
        form->okButton()->click();
    });
    QCOMPARE(TLoginForm::changeUser(*login), 1);
    QCOMPARE(f.info.userId, QStringLiteral("JSMITH"));
    QCOMPARE(f.permission.groupName(), QStringLiteral("Admin"));
    // Read with default true, so the check fails both when the flag stayed set and when it was
    // never written.
    QVERIFY(!f.registry.ReadBool("Login", "AutomaticLogin", true));
    // f.value reads the first row of the Login table, whose person field must now name JSMITH.
    QCOMPARE(f.value(QStringLiteral("SELECT %1 FROM %2").arg(f.catalog.fields().person,
                                                             f.catalog.tableName(CatalogTable::Login))),
             QStringLiteral("JSMITH"));
}

// Runs kest-setup with demo data into a temporary server directory; for PostgreSQL it also passes
// connection options and a schema of its own. It then logs in JSMITH with "demo" through the form.
// It checks the Login row, the SysInfo counters in file mode, the connected-users list and every
// stored hash. recordLogout must remove the row and zero the counter.
void TestLoginForm::demoServerLoginIsRecordedAndRemoved()
{
    QFETCH(Backend, backend);
    QTemporaryDir base;
    const QString directory = base.filePath("server");
    QStringList arguments{directory, "--demo", "5"};
    QProcessEnvironment environmentOfSetup = QProcessEnvironment::systemEnvironment();
    std::optional<PostgresSettings> postgres;
    // The schema name carries the process id, so runs in separate processes use separate schemas.
    const QString schema = QStringLiteral("login_%1").arg(QCoreApplication::applicationPid());
    if (backend == Backend::PostgreSQL) {
        KEST_REQUIRE_POSTGRES(server);
        postgres = server;
        arguments << "--postgresql" << QStringLiteral("%1:%2").arg(server.host).arg(server.port) << "--database"
                  << server.database << "--user" << server.user << "--schema" << schema;
        // The database password reaches kest-setup through its environment, not through the
        // argument list.
        environmentOfSetup.insert("KEST_DB_PASSWORD", server.password);
    }
    QProcess setup;
    setup.setProcessEnvironment(environmentOfSetup);
    setup.start(QStringLiteral(KEST_SETUP_BINARY), arguments);
    // Allows kest-setup up to 120 seconds, since building the demo server may take a while.
    QVERIFY(setup.waitForFinished(120000));
    // On failure, the setup's standard error becomes the test's failure message.
    QVERIFY2(setup.exitStatus() == QProcess::NormalExit && setup.exitCode() == 0, setup.readAllStandardError().constData());
    // Created only after setup has succeeded. The guard drops the test schema on every way out of
    // this test, including an early return from a failed QVERIFY.
    auto dropSchema = qScopeGuard([&] {
        if (postgres) {
            ConnectionParams admin;
            admin.backend = Backend::PostgreSQL;
            admin.host = postgres->host;
            admin.port = postgres->port;
            admin.userName = postgres->user;
            admin.password = postgres->password;
            admin.databaseName = postgres->database;
            openConnection(admin)->execute(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
        }
    });

    ServerSession server(directory);
    const TFieldNames &n = server.catalog.fields();
    // The network user name is the first part of the Login table's key, checked below.
    const QString networkUser = EngineSetup::networkUserName();
    MemorySettingsStore registry;
    TIniMemo userSettings;
    TQuilPermission permission;
    TLoginInfo info;
    TLoginEnvironment environment;
    environment.database = server.database;
    environment.catalog = &server.catalog;
    environment.registry = &registry;
    environment.userSettings = &userSettings;
    environment.permission = &permission;
    environment.info = &info;
    environment.networkUserName = networkUser;
    environment.sqlMode = server.sqlMode;
    environment.recovery = {directory, QDir(directory).filePath("KestSys.ini")};
    // The full cost: the demo's cheap hash is renewed at this login.
    environment.passwordIterations = PasswordHash::DefaultIterations;
    TLoginSession login(environment);

    QVERIFY(login.prepare());
    TLoginForm form(login);
    showAndWait(form);
    QTest::keyClicks(form.loginIdEdit(), "jsmith");
    QTest::keyClick(form.loginIdEdit(), Qt::Key_Return);
    QTest::keyClicks(form.passwordEdit(), "demo");
    QTest::keyClick(form.passwordEdit(), Qt::Key_Return);
    QCOMPARE(form.result(), 1);
    QCOMPARE(info.userId, QStringLiteral("JSMITH"));
    QCOMPARE(permission.groupName(), QStringLiteral("Admin"));

    const QString loginTable = server.catalog.tableName(CatalogTable::Login);
    const QString sysInfo = server.catalog.tableName(CatalogTable::SysInfo);
    Table rows(server.database, loginTable);
    rows.open();
    // The Login key is the pair of network user and person.
    QVERIFY(rows.findKey({networkUser, "JSMITH"}));
    const QDateTime connected = DayNumber::toDateTime(rows.fieldByName(n.connTime)->asDateTime());
    // The recorded connection time must lie within two minutes of now, allowing for a slow run.
    QVERIFY(qAbs(connected.secsTo(QDateTime::currentDateTime())) < 120);
    rows.close();
    // The SysInfo connected and connects counters are checked only when the server is not in SQL
    // mode.
    if (!server.sqlMode) {
        QCOMPARE(server.value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 'JSMITH'").arg(n.connected, sysInfo, n.person)),
                 QStringLiteral("1"));
        QCOMPARE(server.value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 'JSMITH'").arg(n.connects, sysInfo, n.person)),
                 QStringLiteral("1"));
    }
    // Exactly one entry of the form JSMITH=<network user>=<something> must be listed.
    QCOMPARE(login.connectedUsers().filter(QRegularExpression("^JSMITH=" + QRegularExpression::escape(networkUser) + "=.+"))
                 .size(),
             1);

    // No password is a plain number after a login; the one used is renewed at the full cost.
    Query passwords(server.database, QStringLiteral("SELECT %1, %2 FROM %3")
                                         .arg(n.person, n.password, server.catalog.tableName(CatalogTable::People)));
    passwords.open();
    // The demo laid out by kest-setup holds 13 People rows.
    QCOMPARE(passwords.recordCount(), 13);
    for (passwords.first(); !passwords.eof(); passwords.next()) {
        const QString stored = passwords.field(1)->asString();
        QVERIFY2(stored.startsWith("pbkdf2-sha256$"), qPrintable(passwords.field(0)->asString()));
        // Only the user who logged in is rehashed at the full cost; every other demo row keeps
        // 10000 iterations.
        const int expectedCost = passwords.field(0)->asString() == "JSMITH" ? PasswordHash::DefaultIterations : 10000;
        QCOMPARE(PasswordHash::storedIterations(stored), expectedCost);
    }

    login.recordLogout();
    // Reopened so the table shows the rows as they stand after logout.
    rows.open();
    QVERIFY(!rows.findKey({networkUser, "JSMITH"}));
    QCOMPARE(rows.recordCount(), 0);
    if (!server.sqlMode)
        QCOMPARE(server.value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 'JSMITH'").arg(n.connected, sysInfo, n.person)),
                 QStringLiteral("0"));
    // After logout no connected-user entry mentions JSMITH.
    QVERIFY(login.connectedUsers().filter("JSMITH").isEmpty());
}

// QTEST_MAIN creates a QApplication, which these widget tests need.
QTEST_MAIN(TestLoginForm)
#include "test_login_form.moc"
