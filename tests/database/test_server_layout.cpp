// A new server directory as kest-setup lays it out: folders, settings file,
// every catalog table on SQLite or PostgreSQL matching the catalog, demo data,
// refusal to overwrite, and nothing left behind when it fails.

#include "platform/crypto/password_hash.h"
#include "core/ini_memo.h"
#include "core/kest_error.h"
#include "database/catalog.h"
#include "database/database_location.h"
#include "database/password_scrambler.h"
#include "database/schema_check.h"
#include "database/server_layout.h"
#include "database/sql_connect.h"
#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/query.h"
#include "platform/engine/session.h"
#include "support/test_databases.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QtTest>

#include <sys/stat.h>

using namespace Engine;

namespace {

// Returns the first column of the first row. It is meant for COUNT, MIN and MAX queries, which
// always give one row.
qint64 count(Database &database, const QString &sql)
{
    Query query(&database, sql);
    query.open();
    return query.field(0)->asInteger();
}

// Blanks around the value are trimmed. A query with no rows gives the marker text instead of
// reading a field that does not exist.
QString text(Database &database, const QString &sql)
{
    Query query(&database, sql);
    query.open();
    return query.isEmpty() ? QStringLiteral("<none>") : query.field(0)->asString().trimmed();
}

// The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type, so
// a mode of 0100640 becomes 0640. A failed stat gives -1, which matches no expected mode.
int permissionBits(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

// This password is given to every layout that needs one. It is checked against the stored hash,
// and it must never appear in the command-line program's output.
const QString AdminPassword = QStringLiteral("the administrator's own");

// The server is passed as host:port in one string. Each test gives its own schema, so that tests
// on the same server do not share tables.
ServerLayout::TServerLayoutOptions postgresOptions(const QString &directory, const PostgresSettings &server,
                                                  const QString &schema)
{
    ServerLayout::TServerLayoutOptions options;
    options.directory = directory;
    options.usePostgres = true;
    options.postgres.server = QStringLiteral("%1:%2").arg(server.host).arg(server.port);
    options.postgres.database = server.database;
    options.postgres.user = server.user;
    options.postgres.password = server.password;
    options.postgres.schema = schema;
    options.adminPassword = [] { return AdminPassword; };
    return options;
}


// Roles outlive schemas on the server: a test's client role goes with its schema.
void dropSchemaAndRole(Database &owner, const QString &schema, const QString &role)
{
    // Errors during cleanup are only logged. This function runs inside scope guards, and an
    // exception leaving a destructor would end the whole test run.
    try {
        owner.connection().execute(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
        owner.connection().execute(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
    } catch (const EngineError &error) {
        qWarning("cleaning up: %s", qPrintable(error.message()));
    }
}

// The rules the detail window keeps for notes, relations and markers, checked on a database:
// one line per rule that some rows break, empty when all hold.
QStringList demoRuleViolations(Database &db, const TCatalog &catalog)
{
    const TFieldNames &f = catalog.fields();
    const QString log = catalog.tableName(CatalogTable::Log), notes = catalog.tableName(CatalogTable::LogCmt),
                  relations = catalog.tableName(CatalogTable::LogRel);
    QStringList violations;
    // Each rule is a COUNT query for the rows that break it. A nonzero count adds one line with
    // the rule's name and the count.
    const auto expectNone = [&](const char *rule, const QString &sql) {
        if (const qint64 rows = count(db, sql))
            violations.append(QStringLiteral("%1: %2 rows").arg(QLatin1String(rule)).arg(rows));
    };
    // Together the three conditions allow exactly -1 to -n for a request with n notes. For
    // example, ids -1, -2 and -4 give a MIN of -4 against -COUNT of -3, so that request is
    // reported.
    expectNone("notes are numbered -1, -2, ... per request",
               QStringLiteral("SELECT COUNT(*) FROM (SELECT %1 FROM %2 GROUP BY %1 "
                              "HAVING MAX(%3) <> -1 OR MIN(%3) <> -COUNT(*) OR COUNT(DISTINCT %3) <> COUNT(*)) bad")
                   .arg(f.id, notes, f.commentId));
    // A nonzero discussion marker must match the commentId of a note of type 1 on the same
    // request.
    expectNone("a discussion marker names a discussion note",
               QStringLiteral("SELECT COUNT(*) FROM %1 l WHERE l.%2 <> 0 AND NOT EXISTS (SELECT 1 FROM %3 n "
                              "WHERE n.%4 = l.%4 AND n.%5 = l.%2 AND n.%6 = 1)")
                   .arg(log, f.discussCmt, notes, f.id, f.commentId, f.commentType));
    // A flag marker needs a note of type 100 on the same request, and that note must have
    // recipients that are not empty.
    expectNone("a flag marker names a flag note with recipients",
               QStringLiteral("SELECT COUNT(*) FROM %1 l WHERE l.%2 <> 0 AND NOT EXISTS (SELECT 1 FROM %3 n "
                              "WHERE n.%4 = l.%4 AND n.%5 = l.%2 AND n.%6 = 100 AND n.%7 <> '')")
                   .arg(log, f.flagCmt, notes, f.id, f.commentId, f.commentType, f.recipients));
    // The only kinds allowed are 0, 1 and 2. A relation must not point at its own request, and the
    // other request must exist in the request table.
    expectNone("relations are peers, parents or children of another request",
               QStringLiteral("SELECT COUNT(*) FROM %1 r WHERE r.%2 NOT IN (0, 1, 2) OR r.%3 = r.%4 "
                              "OR NOT EXISTS (SELECT 1 FROM %5 l WHERE l.%4 = r.%3)")
                   .arg(relations, f.relation, f.otherId, f.id, log));
    // For each row, the mirror row from the other request must exist with the kind swapped between
    // 1 and 2, or unchanged for 0. For example, a row 5 to 9 of kind 1 needs a row 9 to 5 of kind
    // 2.
    expectNone("every relation is stored from both sides",
               QStringLiteral("SELECT COUNT(*) FROM %1 r WHERE NOT EXISTS (SELECT 1 FROM %1 m WHERE m.%2 = r.%3 "
                              "AND m.%3 = r.%2 AND m.%4 = CASE r.%4 WHEN 1 THEN 2 WHEN 2 THEN 1 ELSE r.%4 END)")
                   .arg(relations, f.id, f.otherId, f.relation));
    // Requests with more than one kind-1 row are counted here, so the parent map built below holds
    // one parent per request whenever this rule holds.
    expectNone("a request has one parent at most",
               QStringLiteral("SELECT COUNT(*) FROM (SELECT %1 FROM %2 WHERE %3 = 1 GROUP BY %1 HAVING COUNT(*) > 1) bad")
                   .arg(f.id, relations, f.relation));

    // Following parents upwards ends at a root without coming back.
    QHash<qint64, qint64> parentOf;
    // The map links each request to the request its kind-1 row names.
    Query parents(&db, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = 1").arg(f.id, f.otherId, relations, f.relation));
    for (parents.open(); !parents.eof(); parents.next())
        parentOf.insert(parents.field(0)->asInteger(), parents.field(1)->asInteger());
    // Each chain is walked from its start until it reaches a request with no parent, or until it
    // revisits one. Because seen grows on every step, the walk always ends. For example, with 1 to
    // 2 and 2 to 1, the walk from 1 reaches 2 and then 1 again, which is reported. The same loop
    // is reported once for each of its members.
    for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
        QSet<qint64> seen{it.key()};
        for (qint64 at = it.value(); parentOf.contains(at); at = parentOf.value(at)) {
            if (seen.contains(at)) {
                violations.append(QStringLiteral("the parents of %1 form a loop").arg(it.key()));
                break;
            }
            seen.insert(at);
        }
    }
    return violations;
}

} // namespace

class TestServerLayout : public QObject
{
    Q_OBJECT

private slots:
    void embeddedServerMatchesTheCatalog();
    void postgresServerMatchesTheCatalog();
    void clientRoleWorksWithRowsButCannotChangeTables();
    void clientRoleThatCouldChangeTablesIsRefused();
    void demoDataIsComplete();
    void demoDataKeepsTheRules_data();
    void demoDataKeepsTheRules();
    void existingServerIsRefusedUnlessAdding();
    void failureLeavesNothingBehind();
    void administratorPasswordIsRequired_data();
    void administratorPasswordIsRequired();
    void commandLineReportsBadArguments();
};

// Without usePostgres the layout uses the embedded SQLite file under Database, and an
// administrator password is given because there is no demo data.
void TestServerLayout::embeddedServerMatchesTheCatalog()
{
    QTemporaryDir base;
    const QString dir = base.filePath("server");
    ServerLayout::TServerLayoutOptions options;
    options.directory = dir;
    options.adminPassword = [] { return AdminPassword; };
    ServerLayout::create(options);

    // It holds the server password: the installation's group reads it, nobody else.
    QCOMPARE(permissionBits(QDir(dir).filePath("KestSys.ini")), 0640);
    for (const char *folder : {"Database", "Attach", "Template/Print", "Template/Mail", "NetFiles"})
        QVERIFY2(QFileInfo(QDir(dir).filePath(folder)).isDir(), folder);
    TIniMemo settings(QDir(dir).filePath("KestSys.ini"));
    QCOMPARE(settings.ReadInteger("Settings", "DatabaseLevel", 0), 9);
    QCOMPARE(settings.ReadString("Settings", "DatabasePath", ""), QStringLiteral("Database"));
    QVERIFY(!settings.ReadString("Settings", "NetFileDir", "").isEmpty());
    // The default passed is true, so a missing UseSQL key would fail this check just as a true
    // value would.
    QVERIFY(!settings.ReadBool("Settings", "UseSQL", true));

    Session session;
    ConnectionParams params;
    params.databaseFile = QDir(dir).filePath("Database/Kest.db");
    session.addAlias("Kest", params);
    Database *database = session.database("Kest");
    // An empty list from the schema check means every catalog table and column matches. The Log
    // count of 0 shows that no demo rows were added.
    QCOMPARE(checkSchemaAgainstCatalog(*database, TCatalog()), QStringList());
    QCOMPARE(count(*database, "SELECT COUNT(*) FROM Log"), 0);
    // No file named after the database with .new appended is left beside it.
    QVERIFY(!QFileInfo::exists(params.databaseFile + ".new"));
    // The one user: ADMIN of the group System, with the password given.
    QCOMPARE(count(*database, "SELECT COUNT(*) FROM People"), 1);
    QCOMPARE(text(*database, "SELECT Perm_ FROM People WHERE Person_ = 'ADMIN'"), QStringLiteral("System"));
    // Only the hash is stored, and verifying the given password against it must give a match.
    QCOMPARE(PasswordHash::verify(AdminPassword, text(*database, "SELECT Password_ FROM People")),
             PasswordHash::Match::Yes);
}

void TestServerLayout::postgresServerMatchesTheCatalog()
{
    KEST_REQUIRE_POSTGRES(server);
    QTemporaryDir base;
    // Naming the schema after the process id keeps two runs on one server apart.
    const QString schema = QStringLiteral("layout_%1").arg(QCoreApplication::applicationPid());
    ServerLayout::TServerLayoutOptions options = postgresOptions(base.filePath("server"), server, schema);
    options.demoWorkRequests = 30;
    ServerLayout::create(options);

    TIniMemo settings(base.filePath("server/KestSys.ini"));
    QVERIFY(settings.ReadBool("Settings", "UseSQL", false));
    QCOMPARE(settings.ReadInteger("Settings", "DriverType", 0), 2);
    const QString stored = settings.ReadString("PostgreSQL", "Password", "");
    // The stored value must not contain the password as it is, but unscrambleText under the
    // installation key must read the password back from it.
    QVERIFY(!stored.contains(server.password));
    QCOMPARE(unscrambleText(stored), server.password);
    // On PostgreSQL no SQLite file is made, even though the layout still creates the folders.
    QVERIFY(!QFileInfo(base.filePath("server/Database/Kest.db")).exists());

    Session session;
    ConnectionParams params;
    params.backend = Backend::PostgreSQL;
    params.host = server.host;
    params.port = server.port;
    params.databaseName = server.database;
    params.userName = server.user;
    params.password = server.password;
    params.schema = schema;
    session.addAlias("Kest", params);
    Database *database = session.database("Kest");
    QCOMPARE(checkSchemaAgainstCatalog(*database, TCatalog()), QStringList());
    // The thirty demo requests asked for in the options are all in the new schema.
    QCOMPARE(count(*database, "SELECT COUNT(*) FROM Log"), 30);

    // The same database again is refused: its tables are there.
    QTemporaryDir other;
    // A second layout into the same schema is refused even with a fresh directory, and that
    // directory is not created.
    QVERIFY_THROWS_EXCEPTION(KestError, ServerLayout::create(postgresOptions(other.filePath("again"), server, schema)));
    QVERIFY(!QFileInfo::exists(other.filePath("again")));
    // This is reached only when every check above passed. A failed check leaves the schema behind
    // until it is dropped by hand.
    database->connection().execute(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(schema));
}

void TestServerLayout::clientRoleWorksWithRowsButCannotChangeTables()
{
    KEST_REQUIRE_POSTGRES(server);
    QTemporaryDir base;
    // Roles are shared by the whole PostgreSQL cluster, not by a database, so the random part
    // keeps apart runs with the same process id, and leftovers of runs that never cleaned up.
    const QString suffix = QStringLiteral("%1_%2").arg(QCoreApplication::applicationPid()).arg(QRandomGenerator::global()->bounded(100000));
    const QString schema = QStringLiteral("roles_") + suffix;
    const QString role = QStringLiteral("Kest_Client_") + suffix;
    const QString clientPassword = QStringLiteral("client-pw-") + suffix;
    ServerLayout::TServerLayoutOptions options = postgresOptions(base.filePath("server"), server, schema);
    options.postgres.clientRole = role;
    options.postgres.clientPassword = clientPassword;
    // Both SSL settings are expected in KestSys.ini exactly as given, even though the root
    // certificate file does not exist.
    options.postgres.sslMode = QStringLiteral("disable");
    options.postgres.sslRootCert = QStringLiteral("/etc/kest/root.crt");

    // The owner's connection, which also cleans up: roles outlive schemas.
    Session ownerSession;
    ConnectionParams ownerParams;
    ownerParams.backend = Backend::PostgreSQL;
    ownerParams.host = server.host;
    ownerParams.port = server.port;
    ownerParams.databaseName = server.database;
    ownerParams.userName = server.user;
    ownerParams.password = server.password;
    ownerSession.addAlias("Owner", ownerParams);
    Database *owner = ownerSession.database("Owner");
    // The guard drops the schema and the role on every way out of this function, including a QFAIL
    // or a failed QCOMPARE, both of which return early.
    const auto cleanUp = qScopeGuard([&] { dropSchemaAndRole(*owner, schema, role); });
    ServerLayout::create(options);

    // KestSys.ini names the client role, not the owner, and the owner's password is nowhere in it.
    const QString iniPath = base.filePath("server/KestSys.ini");
    TIniMemo settings(iniPath);
    // The role is stored in lowercase because PostgreSQL folds unquoted names to lowercase, so
    // Kest_Client_ becomes kest_client_.
    QCOMPARE(settings.ReadString("PostgreSQL", "UserName", ""), role.toLower());
    QCOMPARE(unscrambleText(settings.ReadString("PostgreSQL", "Password", "")), clientPassword);
    QCOMPARE(settings.ReadString("PostgreSQL", "SslMode", ""), QStringLiteral("disable"));
    QCOMPARE(settings.ReadString("PostgreSQL", "SslRootCert", ""), QStringLiteral("/etc/kest/root.crt"));
    QFile raw(iniPath);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    // Scrambling always gives the same text under the same key, so any stored copy of the owner's
    // password would match these bytes exactly.
    QVERIFY(!raw.readAll().contains(scrambleText(server.password).toUtf8()));
    // Nor did the server see the client's password in the clear: it keeps a verifier.
    QCOMPARE(count(*owner, QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_roles WHERE rolname = '%1' "
                                          "AND NOT rolsuper AND NOT rolcreaterole AND NOT rolcreatedb AND rolcanlogin")
                               .arg(role.toLower())),
             1);

    // The clients, as they connect: through KestSys.ini.
    TQuilSQLConnect connect;
    // The client session is configured only from what KestSys.ini holds, so these connections run
    // as the client role.
    connect.applySettings(settings);
    Session clientSession;
    Database *client = connect.configureSession(clientSession);
    const TCatalog catalog(true, DriverType::PostgreSql);
    const TFieldNames &f = catalog.fields();
    const QString login = catalog.tableName(CatalogTable::Login);
    // Inserting, updating and deleting rows must all work for the client, on a table from the same
    // catalog the layout used.
    Query insert(client, QStringLiteral("INSERT INTO %1 (%2, %3) VALUES ('WS1', 'RPATEL')").arg(login, f.netUser, f.person));
    insert.execSql();
    Query update(client, QStringLiteral("UPDATE %1 SET %2 = 'JSMITH'").arg(login, f.person));
    update.execSql();
    QCOMPARE(count(*client, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = 'JSMITH'").arg(login, f.person)), 1);
    Query remove(client, QStringLiteral("DELETE FROM %1").arg(login));
    remove.execSql();
    // Each of these changes tables or schemas and must fail for the client role.
    const QStringList refused = {
        QStringLiteral("CREATE TABLE %1.intruder (i integer)").arg(schema),
        QStringLiteral("DROP TABLE %1").arg(login),
        QStringLiteral("ALTER TABLE %1 ADD COLUMN extra_ integer").arg(login),
        QStringLiteral("TRUNCATE %1").arg(login),
        QStringLiteral("CREATE SCHEMA intruder_%1").arg(suffix),
    };
    for (const QString &sql : refused) {
        try {
            client->connection().execute(sql);
            QFAIL(qPrintable("the client role could run: " + sql));
        } catch (const EngineError &error) {
            // PostgreSQL words the refusal in one of two ways depending on the statement, so
            // either text is accepted.
            QVERIFY2(error.message().contains(QStringLiteral("permission denied"))
                         || error.message().contains(QStringLiteral("must be owner")),
                     qPrintable(error.message()));
        }
    }

    // A table the owner adds later (an upgrade) is the client's to use as well.
    owner->connection().execute(
        QStringLiteral("CREATE TABLE %1.later_ (id_ integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, note_ text)")
            .arg(schema));
    // The insert leaves id_ to its identity column, so it passes only if the client may use both
    // the later table and the sequence behind that column.
    client->connection().execute(QStringLiteral("INSERT INTO later_ (note_) VALUES ('numbered by its sequence')"));
    // The client's connection is closed here, before the guard drops its role at the end of the
    // function.
    clientSession.closeDatabases();
}

void TestServerLayout::clientRoleThatCouldChangeTablesIsRefused()
{
    KEST_REQUIRE_POSTGRES(server);
    QTemporaryDir base;
    const QString suffix = QStringLiteral("%1_%2").arg(QCoreApplication::applicationPid()).arg(QRandomGenerator::global()->bounded(100000));
    const QString schema = QStringLiteral("open_") + suffix;
    const QString role = QStringLiteral("kest_open_") + suffix;
    Session session;
    ConnectionParams params;
    params.backend = Backend::PostgreSQL;
    params.host = server.host;
    params.port = server.port;
    params.databaseName = server.database;
    params.userName = server.user;
    params.password = server.password;
    session.addAlias("Owner", params);
    Database *owner = session.database("Owner");
    const auto cleanUp = qScopeGuard([&] { dropSchemaAndRole(*owner, schema, role); });
    // A schema everybody may create in, as public was before PostgreSQL 15.
    owner->connection().execute(QStringLiteral("CREATE SCHEMA %1; GRANT CREATE ON SCHEMA %1 TO PUBLIC").arg(schema));

    ServerLayout::TServerLayoutOptions options = postgresOptions(base.filePath("server"), server, schema);
    options.postgres.clientRole = role;
    options.postgres.clientPassword = QStringLiteral("pw");
    try {
        ServerLayout::create(options);
        QFAIL("a client role that may create tables was accepted");
    } catch (const KestError &error) {
        QVERIFY2(error.message().contains(QStringLiteral("may still create")), qPrintable(error.message()));
    }
    // Nothing is left: no tables, no role, no KestSys.ini.
    QCOMPARE(count(*owner, QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_tables WHERE schemaname = '%1'").arg(schema)), 0);
    QCOMPARE(count(*owner, QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_roles WHERE rolname = '%1'").arg(role)), 0);
    QVERIFY(!QFileInfo::exists(base.filePath("server/KestSys.ini")));

    // The owner as client role is refused too.
    options.postgres.clientRole = server.user;
    try {
        ServerLayout::create(options);
        QFAIL("the owner was accepted as the client role");
    } catch (const KestError &error) {
        QVERIFY2(error.message().contains(QStringLiteral("must not be the owner")), qPrintable(error.message()));
    }
}

// This is a layout on SQLite with 200 demo requests, and no administrator password is set.
void TestServerLayout::demoDataIsComplete()
{
    QTemporaryDir base;
    ServerLayout::TServerLayoutOptions options;
    options.directory = base.filePath("demo");
    options.demoWorkRequests = 200;
    ServerLayout::create(options);

    Session session;
    ConnectionParams params;
    params.databaseFile = base.filePath("demo/Database/Kest.db");
    session.addAlias("Kest", params);
    Database &db = *session.database("Kest");
    QCOMPARE(count(db, "SELECT COUNT(*) FROM Log"), 200);
    // Together with the count of 200, a lowest id of 1 and a highest id of 200 leave no gaps if
    // the ids are unique.
    QCOMPARE(count(db, "SELECT MIN(ID_) FROM Log"), 1);
    QCOMPARE(count(db, "SELECT MAX(ID_) FROM Log"), 200);
    QVERIFY(count(db, "SELECT COUNT(*) FROM LogCmt") > 100);
    // There must be at least as many change rows as requests, and more than 100 notes.
    QVERIFY(count(db, "SELECT COUNT(*) FROM LogChg") >= 200);
    QVERIFY(count(db, "SELECT COUNT(*) FROM LogRel") > 0);
    QVERIFY(count(db, "SELECT COUNT(DISTINCT OWNER_) FROM Log") > 5);
    // The demo's people fall into exactly four groups.
    QVERIFY(count(db, "SELECT COUNT(DISTINCT Perm_) FROM People") == 4);
    for (const char *lookup : {"Priority", "Status", "ExtStat", "Company", "Target", "Product", "Project", "ReqType", "Contact", "Lookups"})
        QVERIFY2(count(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(lookup)) > 0, lookup);
    // Every owner, status and priority of a work request is a value of its lookup table.
    QCOMPARE(count(db, "SELECT COUNT(*) FROM Log WHERE OWNER_ NOT IN (SELECT Person_ FROM People)"), 0);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM Log WHERE STATUS_ NOT IN (SELECT STATUS_ FROM Status)"), 0);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM Log WHERE PRIORITY_ NOT IN (SELECT PRIORITY_ FROM Priority)"), 0);
    // Every closed request must have a close date.
    QCOMPARE(count(db, "SELECT COUNT(*) FROM Log WHERE Closed_ = 1 AND CLOSE_DATE_ IS NULL"), 0);
}

void TestServerLayout::demoDataKeepsTheRules_data()
{
    addBackendColumn();
    addBackendRows("demo");
}

// The demo is what people first try the detail window on: its notes, markers and relation trees
// must be ones the window itself could have written.
void TestServerLayout::demoDataKeepsTheRules()
{
    QFETCH(Backend, backend);
    QTemporaryDir base;
    ServerLayout::TServerLayoutOptions options;
    options.directory = base.filePath("demo");
    options.demoWorkRequests = 400;
    Session session;
    ConnectionParams params;
    if (backend == Backend::PostgreSQL) {
        KEST_REQUIRE_POSTGRES(pg);
        const QString schema = QStringLiteral("demo_rules_%1").arg(QCoreApplication::applicationPid());
        // The options are replaced as a whole, which keeps only the directory, so the request
        // count has to be set again afterwards.
        options = postgresOptions(options.directory, pg, schema);
        options.demoWorkRequests = 400;
        params.backend = Backend::PostgreSQL;
        params.host = pg.host;
        params.port = pg.port;
        params.databaseName = pg.database;
        params.userName = pg.user;
        params.password = pg.password;
        params.schema = schema;
    } else {
        params.databaseFile = base.filePath("demo/Database/Kest.db");
    }
    ServerLayout::create(options);
    session.addAlias("Kest", params);
    Database &db = *session.database("Kest");
    // The default catalog's names are used for the rule queries on both backends.
    const TCatalog catalog;
    const QStringList violations = demoRuleViolations(db, catalog);
    const TFieldNames &f = catalog.fields();
    // All counts are taken before the schema is dropped. The checks come after the drop, because a
    // failing QVERIFY returns at once and would otherwise leave the schema behind.
    const qint64 flagged = count(db, QStringLiteral("SELECT COUNT(*) FROM Log WHERE %1 <> 0").arg(f.flagCmt));
    const qint64 discussed = count(db, QStringLiteral("SELECT COUNT(*) FROM Log WHERE %1 <> 0").arg(f.discussCmt));
    const qint64 parents = count(db, QStringLiteral("SELECT COUNT(*) FROM LogRel WHERE %1 = 1").arg(f.relation));
    if (backend == Backend::PostgreSQL)
        db.connection().execute(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(params.schema));
    QVERIFY2(violations.isEmpty(), qPrintable(violations.join(u'\n')));
    // The demo shows every kind: flagged and discussed requests and project trees.
    QVERIFY(flagged > 0);
    QVERIFY(discussed > 0);
    QVERIFY(parents > 0);
}

void TestServerLayout::existingServerIsRefusedUnlessAdding()
{
    QTemporaryDir base;
    ServerLayout::TServerLayoutOptions options;
    options.directory = base.filePath("server");
    // The counter shows how often the layout asks for the administrator password.
    int asked = 0;
    options.adminPassword = [&] {
        ++asked;
        return AdminPassword;
    };
    ServerLayout::create(options);
    QCOMPARE(asked, 1);
    // A snapshot of KestSys.ini is taken, so that adding to the existing server can be shown to
    // leave the file unchanged byte for byte.
    const QByteArray settings = [&] {
        QFile file(base.filePath("server/KestSys.ini"));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    try {
        ServerLayout::create(options);
        QFAIL("an existing server directory was overwritten");
    } catch (const KestError &error) {
        // The refusal names both the settings file and the directory that already holds it.
        QVERIFY(error.message().contains("KestSys.ini"));
        QVERIFY(error.message().contains(base.filePath("server")));
    }
    options.addToExisting = true;
    ServerLayout::create(options); // the tables are there: nothing to add, nothing lost
    QCOMPARE(asked, 1); // ADMIN is there: nobody is asked again
    QFile file(base.filePath("server/KestSys.ini"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), settings);
}

void TestServerLayout::failureLeavesNothingBehind()
{
    QTemporaryDir base;
    const QString dir = base.filePath("broken");
    // Creating the directory beforehand means the layout finds it already there. Only what the
    // layout adds itself has to go again.
    QVERIFY(QDir().mkpath(dir));
    // A file where the database folder goes: the layout cannot be made.
    QFile blocker(QDir(dir).filePath("Database"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ServerLayout::TServerLayoutOptions options;
    options.directory = dir;
    options.demoWorkRequests = 10;
    try {
        ServerLayout::create(options);
        QFAIL("a server directory was laid out over a file");
    } catch (const KestError &error) {
        QVERIFY2(error.message().contains(dir), qPrintable(error.message()));
    }
    // After the failure, the directory holds only the blocking file, which is still a file.
    // Everything the layout had made is gone.
    QCOMPARE(QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"Database"});
    QVERIFY(QFileInfo(QDir(dir).filePath("Database")).isFile());
}

// Without demo data a layout needs an ADMIN password: without one, or with an
// empty one, it is refused before anything is written, and nothing is left.
void TestServerLayout::administratorPasswordIsRequired_data()
{
    addBackendColumn();
    addBackendRows("no password");
}

void TestServerLayout::administratorPasswordIsRequired()
{
    QFETCH(Backend, backend);
    QTemporaryDir base;
    ServerLayout::TServerLayoutOptions options;
    options.directory = base.filePath("server");
    std::unique_ptr<TestDatabase> db;
    if (backend == Backend::PostgreSQL) {
        KEST_REQUIRE_POSTGRES(server);
        // On PostgreSQL, a test database supplies an empty schema, and the options are rebuilt to
        // lay out into it.
        db = TestDatabase::create(backend, &server);
        QVERIFY(db);
        options = postgresOptions(options.directory, server, db->params().schema);
    }
    // There are three ways to have no password: no callback at all, a callback that returns an
    // empty text, and a callback that throws.
    const QList<std::function<QString()>> refusals{
        nullptr,
        [] { return QString(); },
        []() -> QString { throw KestError(QStringLiteral("The two ADMIN passwords differ.")); },
    };
    for (const auto &refusal : refusals) {
        options.adminPassword = refusal;
        QVERIFY_THROWS_EXCEPTION(KestError, ServerLayout::create(options));
        // After each refusal, no directory exists and the schema holds no tables, so the check
        // runs before anything is written.
        QVERIFY(!QFileInfo::exists(options.directory));
        if (db)
            QCOMPARE(db->connect()->tableNames(), QStringList());
    }
}

void TestServerLayout::commandLineReportsBadArguments()
{
    const QString program = QStringLiteral(KEST_SETUP_BINARY);
    // A null text means the variable is removed from the child's environment. An empty text means
    // it is set but empty, and this gives a different message.
    QString adminPassword; // null: KEST_ADMIN_PASSWORD not set
    const auto run = [&](const QStringList &args) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("KEST_ADMIN_PASSWORD"));
        if (!adminPassword.isNull())
            environment.insert(QStringLiteral("KEST_ADMIN_PASSWORD"), adminPassword);
        process.setProcessEnvironment(environment);
        // Standard input comes from the null device, so the program cannot wait for typed input
        // and instead sees end of file.
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(program, args);
        // The program has thirty seconds to finish, and the pair returned holds its exit code and
        // its error output.
        process.waitForFinished(30000);
        return std::make_pair(process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError()));
    };
    // Exit code 2 means the arguments were rejected: none at all, a demo count that is not a
    // number, a server without a database and user, and an unknown option.
    QCOMPARE(run({}).first, 2);
    QCOMPARE(run({"/tmp/x", "--demo", "lots"}).first, 2);
    QCOMPARE(run({"/tmp/x", "--postgresql", "localhost"}).first, 2);
    QCOMPARE(run({"/tmp/x", "--bogus"}).first, 2);
    const auto [badMode, modeText] = run({"/tmp/x", "--postgresql", "db1", "--database", "kest", "--user", "kest",
                                          "--ssl-mode", "always"});
    QCOMPARE(badMode, 2);
    // An SSL mode that is not accepted is reported with the accepted modes, and verify-full is
    // among them.
    QVERIFY2(modeText.contains("verify-full"), qPrintable(modeText));
    // A root certificate path that does not exist is rejected as a bad argument.
    QCOMPARE(run({"/tmp/x", "--postgresql", "db1", "--database", "kest", "--user", "kest", "--ssl-root-cert",
                  "/no/such/root.crt"})
                 .first,
             2);
    QCOMPARE(run({"/tmp/x", "--client-role", "kest_client"}).first, 2); // a server option without a server
    QTemporaryDir base;
    // With demo data, the layout succeeds without the password variable.
    const auto [code, output] = run({base.filePath("cli"), "--demo", "5"});
    QCOMPARE(code, 0);
    QVERIFY(output.contains("server directory ready"));
    // Written again when the user guide was added: still for the group only.
    QCOMPARE(permissionBits(base.filePath("cli/KestSys.ini")), 0640);
    // Exit code 1 means the arguments were valid but the layout was refused, here because the
    // directory already holds a server.
    const auto [again, message] = run({base.filePath("cli")});
    QCOMPARE(again, 1);
    QVERIFY(message.contains("already holds a server directory"));

    // Without demo data the ADMIN password comes from the environment, or the
    // layout is refused with nothing left behind.
    const auto [refused, why] = run({base.filePath("admin")});
    QCOMPARE(refused, 1);
    QVERIFY2(why.contains("KEST_ADMIN_PASSWORD"), qPrintable(why));
    QVERIFY(!QFileInfo::exists(base.filePath("admin")));
    // The variable is set to an empty text, which is refused with its own message and again leaves
    // no directory.
    adminPassword = QStringLiteral("");
    const auto [empty, emptyWhy] = run({base.filePath("admin")});
    QCOMPARE(empty, 1);
    QVERIFY2(emptyWhy.contains("KEST_ADMIN_PASSWORD is empty"), qPrintable(emptyWhy));
    QVERIFY(!QFileInfo::exists(base.filePath("admin")));
    adminPassword = AdminPassword;
    const auto [laidOut, ready] = run({base.filePath("admin")});
    QCOMPARE(laidOut, 0);
    QVERIFY(ready.contains("server directory ready"));
    // The success message must not repeat the password that the variable supplied.
    QVERIFY(!ready.contains(AdminPassword));
}

QTEST_GUILESS_MAIN(TestServerLayout)
#include "test_server_layout.moc"
