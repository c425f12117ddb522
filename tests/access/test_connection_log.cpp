// Connection rows: Login on every database and SysInfo on the embedded one,
// rows of crashed sessions taken over, failures ignored, the connected-users
// list of several sessions on one database, and who may clear it.

#include "access/connection_log.h"
#include "core/day_number.h"
#include "core/kest_error.h"
#include "login_fixture.h"

#include <QLocale>

using namespace Engine;

namespace {

const QDateTime Morning(QDate(2026, 12, 1), QTime(8, 30));
const QDateTime Noon(QDate(2026, 12, 1), QTime(12, 0));

QString shortTime(const QDateTime &time)
{
    return QLocale().toString(time, QLocale::ShortFormat);
}

// A second client of the same database, registered under its own network
// user. On a server its control folder is a private one, as SQL mode gives
// every client: only the server knows who else is there.
struct OtherClient
{
    OtherClient(const LoginFixture &f, const TestDatabase &db, const QString &networkUser)
        : log((session.setUserName(networkUser),
               session.setNetFileDir(f.sqlMode ? privateFolder.path() : f.controlDir.path()),
               session.addAlias("Kest", db.params()), session.database("Kest")),
              f.catalog, f.sqlMode)
        , name(networkUser)
    {
        session.database("Kest")->open();
    }

    QTemporaryDir privateFolder;
    Session session;
    TConnectionLog log;
    QString name;
};

} // namespace

class TestConnectionLog : public QObject
{
    Q_OBJECT

private slots:
    LOGIN_BACKEND_ROWS(loginAndLogoutRows)
    void loginAndLogoutRows();
    LOGIN_BACKEND_ROWS(rowOfACrashedSessionIsTakenOver)
    void rowOfACrashedSessionIsTakenOver();
    LOGIN_BACKEND_ROWS(missingTablesAreIgnored)
    void missingTablesAreIgnored();
    LOGIN_BACKEND_ROWS(twoSessionsOnOneDatabase)
    void twoSessionsOnOneDatabase();
    LOGIN_BACKEND_ROWS(clearingNeedsEditRules)
    void clearingNeedsEditRules();
};

void TestConnectionLog::loginAndLogoutRows()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LoginFixture f(*db);
    const TFieldNames &n = f.catalog.fields();
    QDateTime now = Morning;
    TConnectionLog log(f.database, f.catalog, f.sqlMode, [&] { return now; });
    const QString login = f.catalog.tableName(CatalogTable::Login);
    const QString sysInfo = f.catalog.tableName(CatalogTable::SysInfo);

    log.recordLogin("WS1", "rpatel");
    QCOMPARE(log.recordedPerson(), QStringLiteral("RPATEL"));
    QCOMPARE(f.value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 'WS1'").arg(n.person, login, n.netUser)),
             QStringLiteral("RPATEL"));
    Table loginRows(f.database, login);
    loginRows.open();
    QVERIFY(loginRows.findKey({"WS1", "RPATEL"}));
    QCOMPARE(DayNumber::toDateTime(loginRows.fieldByName(n.connTime)->asDateTime()), Morning);

    now = Noon;
    log.recordLogin("WS1", "RPATEL");
    QCOMPARE(f.count(CatalogTable::Login), 1);
    if (f.sqlMode) {
        // SQL servers keep no connection statistics.
        QCOMPARE(f.count(CatalogTable::SysInfo), 0);
    } else {
        Table stats(f.database, sysInfo);
        stats.open();
        QVERIFY(stats.findKey({"RPATEL"}));
        QCOMPARE(stats.fieldByName(n.connected)->asInteger(), 1);
        QCOMPARE(stats.fieldByName(n.connects)->asInteger(), 2);
        QCOMPARE(DayNumber::toDateTime(stats.fieldByName(n.connTime)->asDateTime()), Noon);
        QCOMPARE(DayNumber::toDateTime(stats.fieldByName(n.connLast)->asDateTime()), Morning);
    }

    // A change of user: the previous person's connection goes.
    log.recordLogin("WS1", "JSMITH");
    QCOMPARE(log.recordedPerson(), QStringLiteral("JSMITH"));
    QCOMPARE(f.value(QStringLiteral("SELECT %1 FROM %2").arg(n.person, login)), QStringLiteral("JSMITH"));

    log.recordLogout("WS1", "JSMITH");
    QCOMPARE(f.count(CatalogTable::Login), 0);
    QVERIFY(log.recordedPerson().isEmpty());
    if (!f.sqlMode) {
        QCOMPARE(f.value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 'JSMITH'").arg(n.connected, sysInfo, n.person)),
                 QStringLiteral("0"));
        QCOMPARE(f.value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 'RPATEL'").arg(n.connected, sysInfo, n.person)),
                 QStringLiteral("0"));
    }
    log.recordLogout("WS1", QString()); // nothing to do, nothing thrown
}

void TestConnectionLog::rowOfACrashedSessionIsTakenOver()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LoginFixture f(*db);
    const TFieldNames &n = f.catalog.fields();
    {
        // The session that crashed never logged out.
        TConnectionLog crashed(f.database, f.catalog, f.sqlMode, [] { return Morning; });
        crashed.recordLogin("WS1", "RPATEL");
        crashed.recordLogin("WS2", "RPATEL");
    }
    TConnectionLog log(f.database, f.catalog, f.sqlMode, [] { return Noon; });
    log.recordLogin("WS1", "RPATEL");
    QCOMPARE(f.count(CatalogTable::Login), 2);
    Table rows(f.database, f.catalog.tableName(CatalogTable::Login));
    rows.open();
    QVERIFY(rows.findKey({"WS1", "RPATEL"}));
    QCOMPARE(DayNumber::toDateTime(rows.fieldByName(n.connTime)->asDateTime()), Noon);
    QVERIFY(rows.findKey({"WS2", "RPATEL"}));
    QCOMPARE(DayNumber::toDateTime(rows.fieldByName(n.connTime)->asDateTime()), Morning);
}

void TestConnectionLog::missingTablesAreIgnored()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LoginFixture f(*db, "WS1", false);
    TConnectionLog log(f.database, f.catalog, f.sqlMode);
    log.recordLogin("WS1", "RPATEL");
    QCOMPARE(log.recordedPerson(), QStringLiteral("RPATEL"));
    log.recordLogout("WS1", "RPATEL");
    // The engine (or the server) still knows this session, even without a row.
    QCOMPARE(log.connectedUsers(), QStringList{"???=WS1="});
}

void TestConnectionLog::twoSessionsOnOneDatabase()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LoginFixture f(*db, "ALICE");
    TConnectionLog alice(f.database, f.catalog, f.sqlMode, [] { return Morning; });
    alice.recordLogin("ALICE", "RPATEL");
    OtherClient bob(f, *db, "BOB");
    bob.log.recordLogin("BOB", "jsmith");
    // Rows of a client that is gone without logging out, and of the web front end.
    {
        TConnectionLog gone(f.database, f.catalog, f.sqlMode, [] { return Morning; });
        gone.recordLogin("DAVE", "MGARCIA");
        TConnectionLog web(f.database, f.catalog, f.sqlMode, [] { return Morning; });
        web.recordLogin(TConnectionLog::WebUser, "WEBUSER");
    }
    OtherClient carol(f, *db, "CAROL"); // connected, not logged in

    const QString at = shortTime(Morning);
    const QStringList users = alice.connectedUsers();
    QVERIFY2(users.contains("RPATEL=ALICE=" + at), qPrintable(users.join(" | ")));
    QVERIFY(users.contains("WEBUSER=KestWeb User=" + at));
    QCOMPARE(users.filter(QRegularExpression("^JSMITH=BOB=.+")).size(), 1);
    QCOMPARE(users, [&] { QStringList sorted = users; sorted.sort(); return sorted; }());
    // The session registry, or on a server the server itself, says who is
    // there: Dave's client is gone, Carol's is there without a row.
    QCOMPARE(users.size(), 4);
    QVERIFY(users.contains("???=CAROL="));
    QVERIFY(!users.join(' ').contains("DAVE"));
    // Bob's client sees the same list.
    QCOMPARE(bob.log.connectedUsers(), users);

    bob.log.recordLogout("BOB", "JSMITH");
    const QStringList afterLogout = alice.connectedUsers();
    QVERIFY(afterLogout.filter("JSMITH").isEmpty());
    QVERIFY(afterLogout.contains("???=BOB="));
}

void TestConnectionLog::clearingNeedsEditRules()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LoginFixture f(*db);
    TConnectionLog log(f.database, f.catalog, f.sqlMode);
    TConnectionLog other(f.database, f.catalog, f.sqlMode);
    log.recordLogin("WS1", "RPATEL");
    other.recordLogin("WS2", "JSMITH");
    f.permission.setGroup("Admin");
    QVERIFY_THROWS_EXCEPTION(KestError, log.clearConnections(f.permission));
    QCOMPARE(f.count(CatalogTable::Login), 2);
    f.permission.setGroup("System");
    log.clearConnections(f.permission);
    QCOMPARE(f.count(CatalogTable::Login), 0);
}

QTEST_GUILESS_MAIN(TestConnectionLog)
#include "test_connection_log.moc"
