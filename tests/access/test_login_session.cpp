// The login without its window: the first login of an empty installation,
// user IDs in capitals, four failures, stored passwords of every kind,
// automatic login only from the named account, loading the user, change of user.

#include "core/message_box.h"
#include "login_fixture.h"
#include "support/message_box_recorder.h"
#include "support/test_installation.h"

#include <QFileInfo>

using namespace Engine;
using Outcome = TLoginSession::Outcome;

// Registers Outcome with Qt's meta-type system so values of it can be carried in a QVariant.
Q_DECLARE_METATYPE(TLoginSession::Outcome)

class TestLoginSession : public QObject
{
    Q_OBJECT

private slots:
    LOGIN_BACKEND_ROWS(firstLoginCreatesTheAdministratorWithAPassword)
    void firstLoginCreatesTheAdministratorWithAPassword();
    LOGIN_BACKEND_ROWS(kestSetupGivesTheAdministratorAPassword)
    void kestSetupGivesTheAdministratorAPassword();
    LOGIN_BACKEND_ROWS(inactiveRowsKeepTheFirstLoginClosed)
    void inactiveRowsKeepTheFirstLoginClosed();
    void userIdCase_data();
    void userIdCase();
    LOGIN_BACKEND_ROWS(fourthFailureEndsTheLogin)
    void fourthFailureEndsTheLogin();
    void storedPasswords_data();
    void storedPasswords();
    LOGIN_BACKEND_ROWS(personWithoutPasswordIsRefused)
    void personWithoutPasswordIsRefused();
    LOGIN_BACKEND_ROWS(lonelyAdministratorChoosesAPassword)
    void lonelyAdministratorChoosesAPassword();
    void automaticLogin_data();
    void automaticLogin();
    LOGIN_BACKEND_ROWS(loadingTheUser)
    void loadingTheUser();
    LOGIN_BACKEND_ROWS(profileTypeLeavesTheNotificationFlagOut)
    void profileTypeLeavesTheNotificationFlagOut();
    LOGIN_BACKEND_ROWS(missingGroupFieldMakesAGuest)
    void missingGroupFieldMakesAGuest();
    LOGIN_BACKEND_ROWS(changeOfUser)
    void changeOfUser();
    LOGIN_BACKEND_ROWS(unreadableUserTableFailsTheLogin)
    void unreadableUserTableFailsTheLogin();
};

// With no People rows, prepare chooses the first-password path for ADMIN. An empty pair and a
// mismatched pair return ChoosePassword, each with an "Invalid Login" box. They create no row and
// count no failure. A matching pair creates ADMIN in the System group with a pbkdf2 hash and logs
// in. The next session then treats ADMIN as an ordinary user.
void TestLoginSession::firstLoginCreatesTheAdministratorWithAPassword()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LoginFixture f(*db);
    auto login = f.login();
    QVERIFY(login->prepare());
    QVERIFY(login->choosingFirstPassword());
    QCOMPARE(login->loginId(), QStringLiteral("ADMIN"));
    QVERIFY(login->note().contains("no users yet"));
    login->beginDialog();
    {
        MessageBoxRecorder boxes;
        // The two-argument form passes the password and its confirmation.
        QCOMPARE(login->validate(QString(), QString()), Outcome::ChoosePassword);
        QCOMPARE(login->validate("s3cret", "s3cre7"), Outcome::ChoosePassword);
        QCOMPARE(boxes.captions(), (QStringList{"Invalid Login", "Invalid Login"}));
        QVERIFY(boxes.requests().at(1).text.contains("differ"));
    }
    QCOMPARE(f.count(CatalogTable::People), 0);
    // Mistakes while choosing the first password do not count toward the four-failure limit.
    QCOMPARE(login->failedAttempts(), 0);

    // The typed ID is ignored on this path: the row created and the user logged in are ADMIN.
    login->setLoginId("whoever");
    QCOMPARE(login->validate("s3cret", "s3cret"), Outcome::LoggedIn);
    QVERIFY(f.info.loggedIn);
    QCOMPARE(f.info.userId, QStringLiteral("ADMIN"));
    QCOMPARE(f.info.userName, QStringLiteral("Administrator"));
    QCOMPARE(f.permission.groupName(), QStringLiteral("System"));
    QVERIFY(f.info.defaultProject.isEmpty());
    const QString stored = f.storedPassword("ADMIN");
    QVERIFY(stored.startsWith("pbkdf2-sha256$"));
    QVERIFY(!stored.contains("s3cret"));
    // The administrator's login is not remembered for the workstation.
    QVERIFY(f.registry.values.isEmpty());

    // From now on ADMIN is a user like any other.
    auto next = f.login();
    QVERIFY(next->prepare());
    QVERIFY(!next->choosingFirstPassword());
    next->beginDialog();
    next->setLoginId("admin");
    MessageBoxRecorder boxes;
    // Once ADMIN exists, a matching pair is no longer a new password; a wrong one is simply a
    // failed attempt.
    QCOMPARE(next->validate("wrong", "wrong"), Outcome::TryAgain);
    QCOMPARE(next->validate("s3cret"), Outcome::LoggedIn);
    // Logging in again does not add a second ADMIN row.
    QCOMPARE(f.count(CatalogTable::People), 1);
}

// A new installation is never left for whoever starts a client first:
// kest-setup without demo data makes ADMIN with the password it is given, and
// without one it refuses and leaves nothing behind.
void TestLoginSession::kestSetupGivesTheAdministratorAPassword()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    const auto nothingLaidOut = [&](const TestInstallation &installation) {
        // Nothing was laid out when the server directory does not exist and the database has no
        // tables.
        return !QFileInfo::exists(installation.serverDirectory()) && db->connect()->tableNames().isEmpty();
    };
    {
        TestInstallation refused;
        QVERIFY(!refused.layOutForAdministrator(*db, QString()));
        QVERIFY2(refused.setupOutput().contains("needs a password for its ADMIN user"), qPrintable(refused.setupOutput()));
        QVERIFY2(refused.setupOutput().contains("KEST_ADMIN_PASSWORD"), qPrintable(refused.setupOutput()));
        QVERIFY(nothingLaidOut(refused));
    }
    {
        TestInstallation refused;
        QVERIFY(!refused.layOutForAdministrator(*db, QStringLiteral("")));
        QVERIFY2(refused.setupOutput().contains("KEST_ADMIN_PASSWORD is empty"), qPrintable(refused.setupOutput()));
        QVERIFY(nothingLaidOut(refused));
    }

    TestInstallation installation;
    QVERIFY2(installation.layOutForAdministrator(*db, QStringLiteral("Str0ng enough")),
             qPrintable(installation.setupOutput()));
    // Each row comes back as its fields joined by "|".
    QCOMPARE(installation.rows(QStringLiteral("SELECT Person_, Perm_ FROM People")), QStringList{"ADMIN|System"});
    QVERIFY(!installation.rows(QStringLiteral("SELECT Password_ FROM People")).value(0).contains("Str0ng"));

    // SQLite is the only backend opened in file mode here; every other backend is treated as SQL
    // with PostgreSQL naming.
    const bool sqlMode = backend != Backend::SQLite;
    const TCatalog catalog(sqlMode, sqlMode ? DriverType::PostgreSql : DriverType::MsSql);
    Session session;
    session.addAlias(QStringLiteral("Kest"), installation.params());
    MemorySettingsStore registry;
    TIniMemo userSettings;
    TQuilPermission permission;
    TLoginInfo info;
    TLoginEnvironment environment;
    environment.database = session.database(QStringLiteral("Kest"));
    environment.catalog = &catalog;
    environment.registry = &registry;
    environment.userSettings = &userSettings;
    environment.permission = &permission;
    environment.info = &info;
    environment.networkUserName = QStringLiteral("WS1");
    environment.sqlMode = sqlMode;
    TLoginSession login(environment);
    QVERIFY(login.prepare());
    QVERIFY2(!login.choosingFirstPassword(), "a laid-out installation has its administrator");
    QCOMPARE(login.loginId(), QStringLiteral("ADMIN"));
    login.beginDialog();
    {
        MessageBoxRecorder boxes;
        QCOMPARE(login.validate(QString()), Outcome::TryAgain);
        // "demo" is refused as well: an installation made without demo data does not take the demo
        // password.
        QCOMPARE(login.validate(QStringLiteral("demo")), Outcome::TryAgain);
    }
    QCOMPARE(login.validate(QStringLiteral("Str0ng enough")), Outcome::LoggedIn);
    QCOMPARE(info.userId, QStringLiteral("ADMIN"));
    QCOMPARE(permission.groupName(), QStringLiteral("System"));
    // Ends the session so its connection row is removed before the installation goes away.
    login.recordLogout();
}

// An inactive System row is enough to keep prepare off the first-password path. ADMIN, which has
// no row, and GONE, which is inactive, are both refused with one "Invalid Login" box each, even
// with matching passwords. No row is added and the permission stays Guest.
void TestLoginSession::inactiveRowsKeepTheFirstLoginClosed()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LoginFixture f(*db);
    TPersonRow gone{"GONE", "System", "pw"};
    gone.inactive = 1;
    f.addPeople({gone});
    auto login = f.login();
    QVERIFY(login->prepare());
    QVERIFY(!login->choosingFirstPassword());
    login->beginDialog();
    for (const char *id : {"ADMIN", "GONE"}) {
        login->setLoginId(id);
        MessageBoxRecorder boxes;
        // An inactive user cannot log in, not even with the right password.
        QCOMPARE(login->validate("pw", "pw"), Outcome::TryAgain);
        QCOMPARE(boxes.captions(), QStringList{"Invalid Login"});
    }
    QVERIFY(!f.info.loggedIn);
    QCOMPARE(f.permission.groupName(), QStringLiteral("Guest"));
    // Only the inactive GONE row remains; the refused ADMIN login created nothing.
    QCOMPARE(f.count(CatalogTable::People), 1);
}

// Two rows per backend: one with the fixture's catalog, one with an Oracle catalog.
void TestLoginSession::userIdCase_data()
{
    addBackendColumn();
    QTest::addColumn<bool>("oracle");
    for (Backend b : testBackends()) {
        QTest::addRow("%s: capitals", qPrintable(backendName(b))) << b << false;
        QTest::addRow("%s: Oracle names", qPrintable(backendName(b))) << b << true;
    }
}

void TestLoginSession::userIdCase()
{
    QFETCH(Backend, backend);
    QFETCH(bool, oracle);
    KEST_TEST_DATABASE(db, backend);
    LoginFixture f(*db);
    f.addPeople({{"RPATEL", "User", "pw"}});
    // The environment keeps only a pointer to this catalog, so it must outlive the session made
    // below.
    TCatalog oracleCatalog(true, DriverType::Oracle);
    if (oracle)
        f.environment.catalog = &oracleCatalog;
    auto login = f.login();
    QVERIFY(login->prepare());
    login->beginDialog();
    // Surrounding spaces and lower case are given; both rows still find RPATEL.
    login->setLoginId(" rpatel ");
    QCOMPARE(login->validate("pw"), Outcome::LoggedIn);
    // The field shows the ID as it was looked up; the session holds the row's key.
    QCOMPARE(login->loginId(), oracle ? QStringLiteral("rpatel") : QStringLiteral("RPATEL"));
    QCOMPARE(f.info.userId, QStringLiteral("RPATEL"));
}

// A wrong password, an unknown ID and an empty ID each count as a failure. The empty ID returns
// EnterUserId and raises no box. After three failures the fourth, even with a real but wrong
// password, returns TooManyFailures without a box. It also clears the ID, sets the caption to
// "Invalid Password", leaves the user as Guest and records no connection. beginDialog starts the
// count again.
void TestLoginSession::fourthFailureEndsTheLogin()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LoginFixture f(*db);
    f.addPeople({{"RPATEL", "User", "right"}, {"JSMITH", "Admin", "other"}});
    auto login = f.login();
    QVERIFY(login->prepare());
    login->beginDialog();
    MessageBoxRecorder boxes;
    login->setLoginId("RPATEL");
    QCOMPARE(login->validate("wrong"), Outcome::TryAgain);
    login->setLoginId("NOBODY");
    QCOMPARE(login->validate("right"), Outcome::TryAgain);
    // An empty ID counts too, without a message: the dialog goes back to the field.
    login->setLoginId("");
    QCOMPARE(login->validate("right"), Outcome::EnterUserId);
    QCOMPARE(boxes.captions(), (QStringList{"Invalid Login", "Invalid Login"}));
    // Both boxes carry this text and the stop icon; only the first is checked.
    QCOMPARE(boxes.requests().constFirst().text, QStringLiteral("Please Re-enter your Password."));
    QCOMPARE(boxes.requests().constFirst().icon, int(MsgIconStop));
    QCOMPARE(login->failedAttempts(), 3);

    login->setLoginId("RPATEL");
    QCOMPARE(login->validate("other"), Outcome::TooManyFailures);
    // Still two boxes: neither the empty ID nor the closing failure adds one.
    QCOMPARE(boxes.requests().size(), 2);
    QVERIFY(login->loginId().isEmpty());
    QCOMPARE(login->caption(), QStringLiteral("Invalid Password"));
    QVERIFY(!f.info.loggedIn);
    QVERIFY(f.info.userId.isEmpty());
    QCOMPARE(f.permission.groupName(), QStringLiteral("Guest"));
    QCOMPARE(f.count(CatalogTable::Login), 0);

    // A new dialog counts afresh.
    login->beginDialog();
    login->setLoginId("RPATEL");
    QCOMPARE(login->validate("right"), Outcome::LoggedIn);
}

// Each row gives the stored value, the typed password, whether login succeeds, and what is stored
// afterwards. "same" means unchanged, "empty" means still empty, and "hash" means a new pbkdf2
// value at TestIterations that verifies the typed password.
void TestLoginSession::storedPasswords_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QString>("storedAfter"); // "hash", "same" or "empty"

    const QString hash = PasswordHash::hash("pw", TestIterations);
    // A hash at a tenth of the fixture's cost; a successful login renews it at the full cost.
    const QString weakHash = PasswordHash::hash("pw", TestIterations / 10);
    // The legacy form is the decimal text of PasswordHash::legacyNumber.
    const QString legacy = QString::number(PasswordHash::legacyNumber("pw"));
    for (Backend b : testBackends()) {
        const auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s: %s", qPrintable(backendName(b)), name); };
        row("hash, right") << b << hash << "pw" << true << "same";
        row("hash, wrong") << b << hash << "pW" << false << "same";
        row("lower cost renewed") << b << weakHash << "pw" << true << "hash";
        // No password opens nothing: the person waits for one to be set.
        row("no password, empty typed") << b << ""
                                        << "" << false << "empty";
        row("no password, any typed") << b << "" << "pw" << false << "empty";
        row("legacy number renewed") << b << legacy << "pw" << true << "hash";
        row("legacy number, wrong") << b << legacy << "px" << false << "same";
        // A stored "0" is treated as no password yet is left unchanged, unlike the empty value.
        row("legacy 0 is no password") << b << "0"
                                       << "" << false << "same";
        // A stored value that is neither a hash nor a legacy number opens nothing, even when the
        // typed text is identical to it.
        row("unreadable") << b << "pw" << "pw" << false << "same";
        row("unreadable, empty typed") << b << "###" << "" << false << "same";
    }
}

void TestLoginSession::storedPasswords()
{
    QFETCH(Backend, backend);
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, loggedIn);
    QFETCH(QString, storedAfter);
    KEST_TEST_DATABASE(db, backend);
    LoginFixture f(*db);
    TPersonRow user{"RPATEL", "User"};
    // A null fetched string is turned into an empty one, so the row gets an empty password rather
    // than a null.
    user.storedPassword = stored.isNull() ? QStringLiteral("") : stored;
    f.addPeople({user, {"JSMITH", "User", "x"}});
    auto login = f.login();
    QVERIFY(login->prepare());
    login->beginDialog();
    login->setLoginId("RPATEL");
    MessageBoxRecorder boxes;
    // Only whether the outcome is LoggedIn is compared; refusals may differ in their outcome.
    QCOMPARE(login->validate(typed) == Outcome::LoggedIn, loggedIn);
    QCOMPARE(f.info.loggedIn, loggedIn);

    const QString after = f.storedPassword("RPATEL");
    if (storedAfter == "same") {
        QCOMPARE(after, stored);
    } else if (storedAfter == "empty") {
        QVERIFY(after.isEmpty());
    } else {
        QVERIFY(after.startsWith("pbkdf2-sha256$"));
        // Renewal uses the fixture's full TestIterations cost, whatever the cost of the old value.
        QCOMPARE(PasswordHash::storedIterations(after), TestIterations);
        QCOMPARE(PasswordHash::verify(typed, after, TestIterations), PasswordHash::Match::Yes);
    }
    // No legacy number is ever left behind after a successful login.
    QVERIFY(!PasswordHash::isLegacyNumber(after) || !loggedIn);
}

// A person added by a value check (quick add, make active) has no password:
// nobody logs in as that person until an administrator sets one.
void TestLoginSession::personWithoutPasswordIsRefused()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LoginFixture f(*db);
    f.addPeople({{"ADMIN", "System", "pw"}, {"NEWHIRE", "Guest", ""}});
    auto login = f.login();
    QVERIFY(login->prepare());
    QVERIFY(!login->choosingFirstPassword());
    login->beginDialog();
    // Looked up in lower case; the message below still names NEWHIRE in capitals.
    login->setLoginId("newhire");
    MessageBoxRecorder boxes;
    QCOMPARE(login->validate(QString()), Outcome::TryAgain);
    QCOMPARE(login->validate("anything", "anything"), Outcome::TryAgain);
    QCOMPARE(boxes.captions(), QStringList({"No Password", "No Password"}));
    QCOMPARE(boxes.requests().first().text,
             QStringLiteral("NEWHIRE has no password yet and cannot log in.\r\r"
                            "An administrator must set a password for NEWHIRE first."));
    QVERIFY(!f.info.loggedIn);
    QCOMPARE(f.count(CatalogTable::Login), 0);
    QVERIFY(f.storedPassword("NEWHIRE").isEmpty());
    // The refusals count as failures: the dialog still ends after four.
    QCOMPARE(login->validate(QString()), Outcome::TryAgain);
    QCOMPARE(login->validate(QString()), Outcome::TooManyFailures);
}

// ADMIN as the only active user, without a password (an installation made by
// other means): the first login chooses the password, never logs in on none.
void TestLoginSession::lonelyAdministratorChoosesAPassword()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LoginFixture f(*db);
    f.addPeople({{"ADMIN", "System", ""}, {"GONE", "User", "", "", 1}});
    auto login = f.login();
    QVERIFY(login->prepare());
    QCOMPARE(login->loginId(), QStringLiteral("ADMIN"));
    QVERIFY(login->choosingFirstPassword());
    QCOMPARE(login->note(),
             QStringLiteral("Note: There is no password for the ADMIN user yet. Choose one, enter it "
                            "twice and press OK to log in."));
    login->beginDialog();
    {
        MessageBoxRecorder boxes;
        QCOMPARE(login->validate(QString(), QString()), Outcome::ChoosePassword);
        QCOMPARE(login->validate("s3cret", "s3cre7"), Outcome::ChoosePassword);
        QCOMPARE(boxes.captions(), QStringList({"Invalid Login", "Invalid Login"}));
    }
    // Neither mistake stored anything for ADMIN.
    QVERIFY(f.storedPassword("ADMIN").isEmpty());
    QVERIFY(!f.info.loggedIn);
    QCOMPARE(login->validate("s3cret", "s3cret"), Outcome::LoggedIn);
    QCOMPARE(f.info.userId, QStringLiteral("ADMIN"));
    QCOMPARE(PasswordHash::verify("s3cret", f.storedPassword("ADMIN"), TestIterations), PasswordHash::Match::Yes);

    // The GONE user, inactive, cannot get a password this way.
    auto next = f.login();
    QVERIFY(next->prepare());
    QVERIFY(!next->choosingFirstPassword());
}

// loginId and flag go to the registry; netLogin is the row's network login. networkUser is the
// workstation's network name. loggedIn is the expected result, and box is the exact text of the
// one expected message, or empty for none.
void TestLoginSession::automaticLogin_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("loginId");
    QTest::addColumn<QString>("netLogin");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<QString>("networkUser");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QString>("box");

    for (Backend b : testBackends()) {
        const auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s: %s", qPrintable(backendName(b)), name); };
        // The row names "rpatel" and the workstation is RPATEL, so the match here ignores case.
        row("named account") << b << "RPATEL" << "rpatel" << true << "RPATEL" << true << "";
        row("other account") << b << "RPATEL" << "RPATEL" << true << "MALLORY" << false
                             << "Cannot autologin user.\r\rRPATEL can only autologin from a PC with a network name: RPATEL.";
        // An empty _Net_Login does not mean "anyone": a workstation setting is no password.
        row("no account named") << b << "RPATEL" << "" << true << "RPATEL" << false
                                << "Cannot autologin user.\r\rRPATEL has no network name for automatic login; an "
                                   "administrator must set one.";
        row("flag off") << b << "RPATEL" << "RPATEL" << false << "RPATEL" << false << "";
        // Without a workstation network name there is no automatic login, and no box explains it.
        row("no network user") << b << "RPATEL" << "" << true << "" << false << "";
        row("unknown user") << b << "NOBODY" << "RPATEL" << true << "RPATEL" << false << "";
        row("inactive user") << b << "GONE" << "RPATEL" << true << "RPATEL" << false << "";
        // The ADMIN ID is not logged in automatically even when its row names the workstation, and
        // no box is raised.
        row("Admin among others") << b << "ADMIN" << "RPATEL" << true << "RPATEL" << false << "";
        // A person without a password is let in nowhere; the dialog says why.
        row("named account, no password") << b << "NOPASS"
                                          << "NOPASS" << true << "NOPASS" << false << "";
    }
}

void TestLoginSession::automaticLogin()
{
    QFETCH(Backend, backend);
    QFETCH(QString, loginId);
    QFETCH(QString, netLogin);
    QFETCH(bool, flag);
    QFETCH(QString, networkUser);
    QFETCH(bool, loggedIn);
    QFETCH(QString, box);
    KEST_TEST_DATABASE(db, backend);
    // The fixture gets NOONE when the row has no network user; the environment is then set to the
    // row's value itself, empty included.
    LoginFixture f(*db, networkUser.isEmpty() ? QStringLiteral("NOONE") : networkUser);
    f.environment.networkUserName = networkUser;
    TPersonRow user{loginId, "User", loginId == "NOPASS" ? "" : "pw", netLogin};
    if (loginId == "GONE")
        user.inactive = 1;
    if (loginId != "NOBODY")
        f.addPeople({user});
    // OTHER keeps People non-empty, so the NOBODY row never falls into the first login of an empty
    // installation.
    f.addPeople({{"OTHER", "User", "pw"}});
    f.registry.WriteString("Login", "LoginID", loginId);
    f.registry.WriteBool("Login", "AutomaticLogin", flag);

    MessageBoxRecorder boxes;
    int dialogs = 0;
    auto login = f.login();
    const int result = login->login(false, [&] {
        ++dialogs;
        return int(TLoginSession::ResultCancel);
    });
    QCOMPARE(result, loggedIn ? 1 : 2);
    QCOMPARE(dialogs, loggedIn ? 0 : 1);
    QCOMPARE(f.info.loggedIn, loggedIn);
    QCOMPARE(boxes.requests().isEmpty() ? QString() : boxes.requests().constFirst().text, box);
    if (!box.isEmpty()) {
        QCOMPARE(boxes.captions(), QStringList{"Cannot Autologin"});
        QVERIFY(!login->automaticLoginEditable());
    }
    // A Login row exists only after a successful automatic login.
    QCOMPARE(f.count(CatalogTable::Login), loggedIn ? 1 : 0);
}

// JSMITH logs in with the automatic box set. The lower-case group "admin" becomes Admin. The
// settings memo gives ToolBarHints off, LongHints and private mail on, and FieldHints on since it
// is absent. With no profile, the default tab settings file with type 1 is used. The afterLoadUser
// hook runs before the Login row is written. The registry remembers JSMITH with the flag set.
void TestLoginSession::loadingTheUser()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LoginFixture f(*db);
    TPersonRow jane{"JSMITH", "admin", "pw"};
    jane.firstName = "Jane";
    jane.lastName = "Smith";
    jane.defaultProject = "Apollo";
    jane.settings = "[Settings]\r\nToolBarHints=0\r\nLongHints=-1\r\n[Mail]\r\nPrivate=-1\r\n";
    TPersonRow manager{"MBOSS", "Manager", "pw"};
    manager.profile = "/server/Team.ats";
    manager.profileType = 3;
    f.addPeople({jane, manager, {"ADMIN", "System", "pw"}});

    auto login = f.login();
    QStringList order;
    login->afterLoadUser = [&](TLoginSession &session) {
        // Records the Login row count at the moment the hook runs.
        order << "loaded:" + session.info().userId + ":" + QString::number(f.count(CatalogTable::Login));
    };
    QVERIFY(login->prepare());
    login->beginDialog();
    login->setAutomaticLogin(true);
    login->setLoginId("jsmith");
    QCOMPARE(login->validate("pw"), Outcome::LoggedIn);
    QCOMPARE(f.info.userName, QStringLiteral("Jane Smith"));
    QCOMPARE(f.permission.groupName(), QStringLiteral("Admin"));
    QCOMPARE(f.info.defaultProject, QStringLiteral("Apollo"));
    QCOMPARE(f.info.profile, (TUserProfile{f.environment.defaultTabSettingsFile, 1}));
    QVERIFY(!f.info.toolBarHints);
    QVERIFY(f.info.fieldHints);
    QVERIFY(f.info.longHints);
    QVERIFY(f.info.privateMail);
    QVERIFY(!f.info.privateTemplates);
    QCOMPARE(f.userSettings.ReadString("Settings", "ToolBarHints", ""), QStringLiteral("0"));
    // The settings owners read theirs before the connection is recorded.
    QCOMPARE(order, QStringList{"loaded:JSMITH:0"});
    QCOMPARE(f.count(CatalogTable::Login), 1);
    QCOMPARE(f.registry.ReadString("Login", "LoginID", ""), QStringLiteral("JSMITH"));
    QVERIFY(f.registry.ReadBool("Login", "AutomaticLogin", false));

    // The user settings are bound to the user's row: a change is stored there.
    Table *people = login->peopleTable();
    people->edit();
    f.userSettings.WriteBool("Settings", "FieldHints", false);
    f.userSettings.StoreToMemoField();
    people->post();
    QVERIFY(f.value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 'JSMITH'")
                        .arg(f.catalog.fields().settings, f.catalog.tableName(CatalogTable::People),
                             f.catalog.fields().person))
                .contains("FieldHints=0"));

    // A group that is not one makes a guest, silently; the named profile file is kept.
    MessageBoxRecorder boxes;
    // The new session starts from the remembered JSMITH and flag. MBOSS's "Manager" is not a
    // group, so he becomes a Guest with no box. His own profile file and type 3 are kept.
    // ToolBarHints reads true, the default, because his row holds no settings.
    auto other = f.login();
    QVERIFY(other->prepare());
    QCOMPARE(other->loginId(), QStringLiteral("JSMITH"));
    QVERIFY(other->automaticLogin());
    other->beginDialog();
    other->setLoginId("MBOSS");
    QCOMPARE(other->validate("pw"), Outcome::LoggedIn);
    QCOMPARE(f.permission.groupName(), QStringLiteral("Guest"));
    QCOMPARE(f.info.profile, (TUserProfile{"/server/Team.ats", 3}));
    QVERIFY(f.userSettings.ReadBool("Settings", "ToolBarHints", true));
    QVERIFY(boxes.requests().isEmpty());

    // Admin's login leaves the workstation's remembered user alone.
    auto admin = f.login();
    QVERIFY(admin->prepare());
    admin->beginDialog();
    admin->setLoginId("admin");
    QVERIFY(!admin->automaticLoginEditable());
    admin->setAutomaticLogin(false);
    QCOMPARE(admin->validate("pw"), Outcome::LoggedIn);
    QCOMPARE(f.registry.ReadString("Login", "LoginID", ""), QStringLiteral("MBOSS"));
    QVERIFY(f.registry.ReadBool("Login", "AutomaticLogin", false));
}

// People is rebuilt without its group field and holds one hashed RPATEL row. The permission is set
// to System beforehand, so a switch to Guest shows the group really was replaced. Unlike the
// silent Manager case, a missing field raises an "Unknown Group" box.
void TestLoginSession::missingGroupFieldMakesAGuest()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LoginFixture f(*db, "WS1", true);
    // An old People table without the group field.
    f.database->deleteTable(f.catalog.tableName(CatalogTable::People));
    TableDef people = catalogTableDef(f.catalog, CatalogTable::People);
    people.fields.removeAt(people.fieldIndex(f.catalog.fields().perm));
    f.database->createTable(people);
    Table rows(f.database, people.name);
    rows.open();
    rows.insert();
    rows.fieldByName(f.catalog.fields().person)->setValue("RPATEL");
    rows.fieldByName(f.catalog.fields().password)->setValue(PasswordHash::hash("pw", TestIterations));
    rows.post();

    f.permission.setGroup("System");
    auto login = f.login();
    QVERIFY(login->prepare());
    login->beginDialog();
    login->setLoginId("RPATEL");
    MessageBoxRecorder boxes;
    QCOMPARE(login->validate("pw"), Outcome::LoggedIn);
    QCOMPARE(f.permission.groupName(), QStringLiteral("Guest"));
    QCOMPARE(boxes.captions(), QStringList{"Unknown Group"});
    QVERIFY(boxes.requests().constFirst().text.startsWith("The user is registered with in unknown group name: \r\r"));
}

void TestLoginSession::changeOfUser()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LoginFixture f(*db);
    TPersonRow jane{"JSMITH", "Admin", "pw"};
    jane.settings = "[Settings]\r\nLongHints=0\r\n";
    f.addPeople({jane, {"RPATEL", "User", "pw2"}});
    auto login = f.login();
    QVERIFY(login->prepare());
    login->beginDialog();
    login->setLoginId("JSMITH");
    QCOMPARE(login->validate("pw"), Outcome::LoggedIn);
    const QString loginRows = QStringLiteral("SELECT %1 FROM %2").arg(f.catalog.fields().person,
                                                                     f.catalog.tableName(CatalogTable::Login));

    // Four wrong passwords: JSMITH stays, with her group and her settings row.
    {
        MessageBoxRecorder boxes;
        const int result = login->changeUser([&] {
            login->beginDialog();
            login->setLoginId("RPATEL");
            Outcome outcome = Outcome::TryAgain;
            // Keeps validating until the outcome changes, which here is after the fourth wrong
            // password.
            while (outcome == Outcome::TryAgain)
                outcome = login->validate("nope");
            // Returns 3 as the form does after too many failures, and 1 otherwise.
            return outcome == Outcome::TooManyFailures ? 3 : 1;
        });
        QCOMPARE(result, 3);
        QCOMPARE(boxes.captions().last(), QStringLiteral("Invalid User ID"));
        QCOMPARE(boxes.requests().last().text, QStringLiteral("Invalid User ID"));
    }
    QVERIFY(f.info.loggedIn);
    QCOMPARE(f.info.userId, QStringLiteral("JSMITH"));
    QCOMPARE(f.permission.groupName(), QStringLiteral("Admin"));
    QCOMPARE(login->peopleTable()->fieldByName(f.catalog.fields().person)->asString(), QStringLiteral("JSMITH"));
    QCOMPARE(f.value(loginRows), QStringLiteral("JSMITH"));

    // Cancelled: the same, without a message.
    {
        MessageBoxRecorder boxes;
        QCOMPARE(login->changeUser([&] {
            login->cancel();
            return int(TLoginSession::ResultCancel);
        }),
                 2);
        QVERIFY(boxes.requests().isEmpty());
        QVERIFY(f.info.loggedIn);
        QCOMPARE(f.info.userId, QStringLiteral("JSMITH"));
    }

    // Accepted: RPATEL takes over the session and its connection row.
    QCOMPARE(login->changeUser([&] {
        login->beginDialog();
        login->setLoginId("rpatel");
        return login->validate("pw2") == Outcome::LoggedIn ? 1 : 3;
    }),
             1);
    QCOMPARE(f.info.userId, QStringLiteral("RPATEL"));
    QCOMPARE(f.permission.groupName(), QStringLiteral("User"));
    // RPATEL has no settings row, so JSMITH's LongHints=0 does not carry over.
    QVERIFY(f.info.longHints);
    QCOMPARE(f.count(CatalogTable::Login), 1);
    QCOMPARE(f.value(loginRows), QStringLiteral("RPATEL"));

    login->recordLogout();
    // recordLogout removes the connection row that RPATEL took over.
    QCOMPARE(f.count(CatalogTable::Login), 0);
}

void TestLoginSession::unreadableUserTableFailsTheLogin()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LoginFixture f(*db);
    f.database->deleteTable(f.catalog.tableName(CatalogTable::People));
    MessageBoxRecorder boxes;
    int dialogs = 0;
    auto login = f.login();
    QCOMPARE(login->login(false, [&] { return ++dialogs; }), 3);
    QCOMPARE(dialogs, 0);
    QCOMPARE(boxes.captions(), (QStringList{"Cannot Open Database", "Database Error"}));
    QCOMPARE(boxes.requests().last().text, QStringLiteral("Cannot read user information"));
    QVERIFY(!f.info.loggedIn);
}

// Bit 0x8000 in the stored profile type is left out of the loaded profile, so 0x8002 gives type 2
// and 0x8003 type 3. With no profile file and type 2, the file stays a null string. TEAM keeps its
// named file.
void TestLoginSession::profileTypeLeavesTheNotificationFlagOut()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LoginFixture f(*db);
    // A private profile of a user whose notification choices count (bit 0x8000).
    TPersonRow jane{"JSMITH", "User", "pw"};
    jane.profileType = 0x8000 | 2;
    TPersonRow team{"TEAM", "User", "pw"};
    team.profile = "/server/Team.ats";
    team.profileType = 0x8000 | 3;
    f.addPeople({jane, team});
    const QList<std::pair<QString, TUserProfile>> expected{{"JSMITH", {QString(), 2}},
                                                           {"TEAM", {"/server/Team.ats", 3}}};
    // A new session for each person, so each profile is loaded from its own login.
    for (const auto &[id, profile] : expected) {
        auto login = f.login();
        QVERIFY(login->prepare());
        login->beginDialog();
        login->setLoginId(id);
        QCOMPARE(login->validate("pw"), Outcome::LoggedIn);
        QCOMPARE(f.info.profile, profile);
    }
}

// Runs without a widget application object, since these tests drive the session without its
// window.
QTEST_GUILESS_MAIN(TestLoginSession)
#include "test_login_session.moc"
