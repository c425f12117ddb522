// A new server directory as kest-setup lays it out: folders, settings file,
// every catalog table on SQLite or PostgreSQL matching the catalog, demo data,
// refusal to overwrite, and nothing left behind when it fails.

#include "core/ini_memo.h"
#include "core/kest_error.h"
#include "database/catalog.h"
#include "database/database_location.h"
#include "database/password_scrambler.h"
#include "database/schema_check.h"
#include "database/server_layout.h"
#include "platform/engine/database.h"
#include "platform/engine/query.h"
#include "platform/engine/session.h"
#include "support/test_databases.h"

#include <QProcess>
#include <QtTest>

using namespace Engine;

namespace {

qint64 count(Database &database, const QString &sql)
{
    Query query(&database, sql);
    query.open();
    return query.field(0)->asInteger();
}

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
    return options;
}

} // namespace

class TestServerLayout : public QObject
{
    Q_OBJECT

private slots:
    void embeddedServerMatchesTheCatalog();
    void postgresServerMatchesTheCatalog();
    void demoDataIsComplete();
    void existingServerIsRefusedUnlessAdding();
    void failureLeavesNothingBehind();
    void commandLineReportsBadArguments();
};

void TestServerLayout::embeddedServerMatchesTheCatalog()
{
    QTemporaryDir base;
    const QString dir = base.filePath("server");
    ServerLayout::TServerLayoutOptions options;
    options.directory = dir;
    ServerLayout::create(options);

    for (const char *folder : {"Database", "Attach", "Template/Print", "Template/Mail", "NetFiles"})
        QVERIFY2(QFileInfo(QDir(dir).filePath(folder)).isDir(), folder);
    TIniMemo settings(QDir(dir).filePath("KestSys.ini"));
    QCOMPARE(settings.ReadInteger("Settings", "DatabaseLevel", 0), 9);
    QCOMPARE(settings.ReadString("Settings", "DatabasePath", ""), QStringLiteral("Database"));
    QVERIFY(!settings.ReadString("Settings", "NetFileDir", "").isEmpty());
    QVERIFY(!settings.ReadBool("Settings", "UseSQL", true));

    Session session;
    ConnectionParams params;
    params.databaseFile = QDir(dir).filePath("Database/Kest.db");
    session.addAlias("Kest", params);
    Database *database = session.database("Kest");
    QCOMPARE(checkSchemaAgainstCatalog(*database, TCatalog()), QStringList());
    QCOMPARE(count(*database, "SELECT COUNT(*) FROM Log"), 0);
    QVERIFY(!QFileInfo::exists(params.databaseFile + ".new"));
}

void TestServerLayout::postgresServerMatchesTheCatalog()
{
    KEST_REQUIRE_POSTGRES(server);
    QTemporaryDir base;
    const QString schema = QStringLiteral("layout_%1").arg(QCoreApplication::applicationPid());
    ServerLayout::TServerLayoutOptions options = postgresOptions(base.filePath("server"), server, schema);
    options.demoWorkRequests = 30;
    ServerLayout::create(options);

    TIniMemo settings(base.filePath("server/KestSys.ini"));
    QVERIFY(settings.ReadBool("Settings", "UseSQL", false));
    QCOMPARE(settings.ReadInteger("Settings", "DriverType", 0), 2);
    const QString stored = settings.ReadString("PostgreSQL", "Password", "");
    QVERIFY(!stored.contains(server.password));
    QCOMPARE(unscrambleText(stored), server.password);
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
    QCOMPARE(count(*database, "SELECT COUNT(*) FROM Log"), 30);

    // The same database again is refused: its tables are there.
    QTemporaryDir other;
    QVERIFY_THROWS_EXCEPTION(KestError, ServerLayout::create(postgresOptions(other.filePath("again"), server, schema)));
    QVERIFY(!QFileInfo::exists(other.filePath("again")));
    database->connection().execute(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(schema));
}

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
    QCOMPARE(count(db, "SELECT MIN(ID_) FROM Log"), 1);
    QCOMPARE(count(db, "SELECT MAX(ID_) FROM Log"), 200);
    QVERIFY(count(db, "SELECT COUNT(*) FROM LogCmt") > 100);
    QVERIFY(count(db, "SELECT COUNT(*) FROM LogChg") >= 200);
    QVERIFY(count(db, "SELECT COUNT(*) FROM LogRel") > 0);
    QVERIFY(count(db, "SELECT COUNT(DISTINCT OWNER_) FROM Log") > 5);
    QVERIFY(count(db, "SELECT COUNT(DISTINCT Perm_) FROM People") == 4);
    for (const char *lookup : {"Priority", "Status", "ExtStat", "Company", "Target", "Product", "Project", "ReqType", "Contact", "Lookups"})
        QVERIFY2(count(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(lookup)) > 0, lookup);
    // Every owner, status and priority of a work request is a value of its lookup table.
    QCOMPARE(count(db, "SELECT COUNT(*) FROM Log WHERE OWNER_ NOT IN (SELECT Person_ FROM People)"), 0);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM Log WHERE STATUS_ NOT IN (SELECT STATUS_ FROM Status)"), 0);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM Log WHERE PRIORITY_ NOT IN (SELECT PRIORITY_ FROM Priority)"), 0);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM Log WHERE Closed_ = 1 AND CLOSE_DATE_ IS NULL"), 0);
}

void TestServerLayout::existingServerIsRefusedUnlessAdding()
{
    QTemporaryDir base;
    ServerLayout::TServerLayoutOptions options;
    options.directory = base.filePath("server");
    ServerLayout::create(options);
    const QByteArray settings = [&] {
        QFile file(base.filePath("server/KestSys.ini"));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    try {
        ServerLayout::create(options);
        QFAIL("an existing server directory was overwritten");
    } catch (const KestError &error) {
        QVERIFY(error.message().contains("KestSys.ini"));
        QVERIFY(error.message().contains(base.filePath("server")));
    }
    options.addToExisting = true;
    ServerLayout::create(options); // the tables are there: nothing to add, nothing lost
    QFile file(base.filePath("server/KestSys.ini"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), settings);
}

void TestServerLayout::failureLeavesNothingBehind()
{
    QTemporaryDir base;
    const QString dir = base.filePath("broken");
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
    QCOMPARE(QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"Database"});
    QVERIFY(QFileInfo(QDir(dir).filePath("Database")).isFile());
}

void TestServerLayout::commandLineReportsBadArguments()
{
    const QString program = QStringLiteral(KEST_SETUP_BINARY);
    const auto run = [&](const QStringList &args) {
        QProcess process;
        process.start(program, args);
        process.waitForFinished(30000);
        return std::make_pair(process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError()));
    };
    QCOMPARE(run({}).first, 2);
    QCOMPARE(run({"/tmp/x", "--demo", "lots"}).first, 2);
    QCOMPARE(run({"/tmp/x", "--postgresql", "localhost"}).first, 2);
    QCOMPARE(run({"/tmp/x", "--bogus"}).first, 2);
    QTemporaryDir base;
    const auto [code, text] = run({base.filePath("cli"), "--demo", "5"});
    QCOMPARE(code, 0);
    QVERIFY(text.contains("server directory ready"));
    const auto [again, message] = run({base.filePath("cli")});
    QCOMPARE(again, 1);
    QVERIFY(message.contains("already holds a server directory"));
}

QTEST_GUILESS_MAIN(TestServerLayout)
#include "test_server_layout.moc"
