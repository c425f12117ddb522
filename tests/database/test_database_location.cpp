// Where the database lives and how the session is prepared: names resolved
// against the server directory, the layouts' database folders, the network
// probe for the server directory, aliases, the user name, table opening.

#include "core/admin_launcher.h"
#include "core/ini_memo.h"
#include "database/database_location.h"
#include "database/engine_setup.h"
#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/session.h"
#include "platform/engine/table.h"
#include "support/message_box_recorder.h"

#include <QTemporaryDir>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

using namespace DatabaseLocation;

// Each private slot runs as one test case; a slot with a _data twin runs once per row that the
// twin adds.
class TestDatabaseLocation : public QObject
{
    Q_OBJECT

private slots:
    void resolveKeepsAbsoluteNames_data();
    void resolveKeepsAbsoluteNames();
    void databaseDirectoriesByLevel_data();
    void databaseDirectoriesByLevel();
    void serverDirectoryProbe();
    void uncServerDirectoryIsRemembered();
    void databaseSizeCountsEveryFile();
    void userNameComesFromTheAccountNotTheEnvironment();
    void connectionsNeedTheirFolders();
    void openingAMissingTableIsReported();
    void usersOfATableAreCountedPerName();
    void adminUtilityGetsAnArgumentList();
};

// Relative names are joined to the base directory with a slash; drive-letter, network and
// slash-rooted names come back unchanged, and case is kept.
void TestDatabaseLocation::resolveKeepsAbsoluteNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("resolved");
    QTest::newRow("relative") << "Db" << "/srv/kest/Db";
    QTest::newRow("relative with folders") << "data/Db" << "/srv/kest/data/Db";
    QTest::newRow("drive letter") << "D:\\Db" << "D:\\Db";
    QTest::newRow("network name") << "\\\\server\\share\\Db" << "\\\\server\\share\\Db";
    QTest::newRow("absolute") << "/var/lib/kest" << "/var/lib/kest";
    QTest::newRow("case is kept") << "DataBase" << "/srv/kest/DataBase";
    // An empty name resolves to empty, not to the base directory.
    QTest::newRow("empty") << "" << "";
}

void TestDatabaseLocation::resolveKeepsAbsoluteNames()
{
    QFETCH(QString, name);
    QFETCH(QString, resolved);
    // Every row resolves against the same base, /srv/kest.
    QCOMPARE(resolve(name, "/srv/kest"), resolved);
}

void TestDatabaseLocation::databaseDirectoriesByLevel_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<bool>("sqlMode");
    QTest::addColumn<bool>("databaseFolderExists");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("resultLevel");
    QTest::addColumn<QString>("databaseDirectory");
    QTest::addColumn<QString>("logDirectory");

    // SERVER in the expected paths is replaced by the temporary directory's path before comparing;
    // an empty log directory means none is set.
    QTest::newRow("level 9 default") << "" << false << false << 9 << 9 << "SERVER/Database" << "";
    QTest::newRow("absolute DatabasePath") << "[Settings]\nDatabasePath=D:\\Db\n" << false << false << 9 << 9 << "D:\\Db" << "";
    QTest::newRow("relative DatabasePath") << "[Settings]\nDatabasePath=Db\n" << false << false << 9 << 9 << "SERVER/Db" << "";
    // Level 0 is raised to 1 in SQL mode, or when a Database folder already exists; the expected
    // database directory stays SERVER/Database.
    QTest::newRow("level 0 in SQL mode") << "" << true << false << 0 << 1 << "SERVER/Database" << "";
    QTest::newRow("level 0 with a Database folder") << "" << false << true << 0 << 1 << "SERVER/Database" << "";
    // At level 0, the database folder sits beside the Log path: F:\Data\Log gives
    // F:\Data\Database.
    QTest::newRow("level 0 Log path F:\\Data\\Log") << "[Log]\nPath=F:\\Data\\Log\n" << false << false << 0 << 0
                                                    << "F:\\Data\\Database" << "F:\\Data\\Log";
    QTest::newRow("level 0 default Log") << "" << false << false << 0 << 0 << "SERVER/Database" << "SERVER/Log";
    // A Log path whose last part is not Log leaves the database under the server directory and is
    // used as the log directory as given.
    QTest::newRow("level 0 Log without Log in it") << "[Log]\nPath=/data/work\n" << false << false << 0 << 0
                                                   << "SERVER/Database" << "/data/work";
}

void TestDatabaseLocation::databaseDirectoriesByLevel()
{
    QFETCH(QString, settings);
    QFETCH(bool, sqlMode);
    QFETCH(bool, databaseFolderExists);
    QFETCH(int, level);
    QTemporaryDir server;
    if (databaseFolderExists)
        QVERIFY(QDir(server.path()).mkdir("Database"));
    TIniMemo ini;
    ini.SetText(settings);
    const TDatabaseDirectories dirs = resolveDatabaseDirectories(ini, server.path(), sqlMode, level);
    // QTEST fetches resultLevel and compares it, so the level can differ from the one passed in.
    QTEST(dirs.level, "resultLevel");
    QFETCH(QString, databaseDirectory);
    QFETCH(QString, logDirectory);
    // replace changes the fetched copy in place, turning SERVER into the temporary directory's
    // real path.
    QCOMPARE(dirs.databaseDirectory, databaseDirectory.replace("SERVER", server.path()));
    QCOMPARE(dirs.logDirectory, logDirectory.replace("SERVER", server.path()));
}

void TestDatabaseLocation::serverDirectoryProbe()
{
    QTemporaryDir base;
    const QString real = base.filePath("share");
    QVERIFY(QDir().mkdir(real));
    const QString sameThroughALink = base.filePath("mounted");
    // The link and the real folder reach one directory, while other is a separate one; the probe
    // has to tell these cases apart.
    QVERIFY(QFile::link(real, sameThroughALink));
    const QString elsewhere = base.filePath("other");
    QVERIFY(QDir().mkdir(elsewhere));

    TIniMemo ini;
    ini.SetText("[Settings]\nServerPath=" + sameThroughALink + "\n");
    // A ServerPath that reaches the same directory through the link is returned in place of the
    // given directory when the third argument is false.
    QCOMPARE(resolveServerDirectory(ini, real, false), sameThroughALink);
    QCOMPARE(resolveServerDirectory(ini, real, true), real); // /P wins
    QCOMPARE(QDir(real).entryList(QDir::Files).size(), 0);    // the probe file is gone

    ini.SetText("[Settings]\nServerPath=" + elsewhere + "\n");
    // A ServerPath to a different directory, or to one that does not exist, is ignored, and the
    // given directory is returned.
    QCOMPARE(resolveServerDirectory(ini, real, false), real);
    ini.SetText("[Settings]\nServerPath=" + base.filePath("missing") + "\n");
    QCOMPARE(resolveServerDirectory(ini, real, false), real);
}

void TestDatabaseLocation::uncServerDirectoryIsRemembered()
{
    TIniMemo ini;
    // A network name comes back unchanged and is written into the settings as ServerPath.
    QCOMPARE(resolveServerDirectory(ini, "\\\\server\\kest", false), QStringLiteral("\\\\server\\kest"));
    QCOMPARE(ini.ReadString("Settings", "ServerPath", ""), QStringLiteral("\\\\server\\kest"));
}

void TestDatabaseLocation::databaseSizeCountsEveryFile()
{
    QTemporaryDir dir;
    // Two files of 3 KB each, so the expected total is 2 × 3072 = 6144 bytes.
    for (const char *name : {"a.db", "b.db"}) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(3 * 1024, 'x'));
    }
    QCOMPARE(directorySize(dir.path()), 6 * 1024);
    // The size is shown in whole KB with the current locale's number format: 6144 bytes gives 6
    // followed by " KB".
    QCOMPARE(databaseSizeText(dir.path()), QLocale().toString(6.0, 'f', 0) + " KB");
}

void TestDatabaseLocation::userNameComesFromTheAccountNotTheEnvironment()
{
    const QByteArray saved = qgetenv("USER");
    // USER and LOGNAME both name someone else, so a match proves the name comes from the effective
    // user id's account entry, upper-cased.
    qputenv("USER", "someone_else");
    qputenv("LOGNAME", "someone_else");
    const QString expected = QString::fromLocal8Bit(getpwuid(geteuid())->pw_name).toUpper();
    QCOMPARE(EngineSetup::networkUserName(), expected);
    qputenv("USER", saved);
}

void TestDatabaseLocation::connectionsNeedTheirFolders()
{
    QTemporaryDir server;
    Engine::Session session;
    TDatabaseDirectories dirs;
    dirs.level = 9;
    dirs.databaseDirectory = server.filePath("Database");
    {
        // Message boxes raised while the recorder exists are captured, so the failure can be
        // checked without a dialog.
        MessageBoxRecorder boxes;
        // A missing database folder makes setup fail with one box; its text joins the caption, the
        // alias and the path with \r.
        QVERIFY(!EngineSetup::createDatabaseConnections(session, dirs, false, {}));
        QCOMPARE(boxes.captions(), QStringList{"Initialization Error"});
        QCOMPARE(boxes.requests().constFirst().text,
                 "Initialization Error\rIncorrect Database path for \"Morvane_Kest_\"\rPath not found: " + dirs.databaseDirectory);
    }
    QVERIFY(QDir(server.path()).mkdir("Database"));
    QVERIFY(EngineSetup::createDatabaseConnections(session, dirs, false, {}));
    // Once the folder exists, the main alias's file is Kest.db inside it.
    QCOMPARE(session.aliasParams(MainDatabaseName).databaseFile, dirs.databaseDirectory + "/Kest.db");

    // At level 0, with Log and Lookups folders in place, the session is expected to end up with
    // exactly two aliases.
    dirs.level = 0;
    dirs.logDirectory = server.filePath("Log");
    dirs.lookupsDirectory = server.filePath("Lookups");
    QVERIFY(QDir(server.path()).mkdir("Log") && QDir(server.path()).mkdir("Lookups"));
    QVERIFY(EngineSetup::createDatabaseConnections(session, dirs, false, {}));
    QCOMPARE(session.aliasNames().size(), 2);

    Engine::ConnectionParams server2;
    server2.backend = Engine::Backend::PostgreSQL;
    server2.host = "db.example";
    // In SQL mode, the given connection parameters are used: the host comes from them, and the
    // session is left with one alias.
    QVERIFY(EngineSetup::createDatabaseConnections(session, dirs, true, server2));
    QCOMPARE(session.aliasParams(MainDatabaseName).host, QStringLiteral("db.example"));
    QCOMPARE(session.aliasNames().size(), 1);
    EngineSetup::checkEngine(server2); // linked in: always there
}

void TestDatabaseLocation::openingAMissingTableIsReported()
{
    QTemporaryDir dir;
    Engine::Session session;
    Engine::ConnectionParams params;
    params.databaseFile = dir.filePath("Kest.db");
    // The database file is created on demand, but no Log table is ever made, so opening it must
    // fail.
    params.createIfMissing = true;
    session.addAlias(MainDatabaseName, params);
    Engine::Table table(session.database(MainDatabaseName), "Log");
    MessageBoxRecorder boxes;
    try {
        // The error is expected to escape openTableWithRecovery after a Cannot Open Database box
        // has been shown.
        EngineSetup::openTableWithRecovery(table, {dir.path(), dir.filePath("KestSys.ini")});
        QFAIL("a missing table opened");
    } catch (const Engine::EngineError &error) {
        QCOMPARE(error.code(), Engine::ErrorCode::TableNotFound);
    }
    QCOMPARE(boxes.captions(), QStringList{"Cannot Open Database"});
    QVERIFY(boxes.requests().constFirst().text.startsWith("Cannot open Table.\r\r"));
}

void TestDatabaseLocation::usersOfATableAreCountedPerName()
{
    QTemporaryDir dir;
    Engine::ConnectionParams params;
    params.databaseFile = dir.filePath("Kest.db");
    params.createIfMissing = true;
    // All three sessions share one net directory, which tableUsers reads to find who has the table
    // open.
    const QString net = dir.filePath("net");
    std::vector<std::unique_ptr<Engine::Session>> sessions;
    std::vector<std::unique_ptr<Engine::Table>> tables;
    // ANN opens the table twice, once from each of two sessions, while BOB opens it once.
    for (const char *user : {"ANN", "BOB", "ANN"}) {
        auto session = std::make_unique<Engine::Session>();
        session->setUserName(user);
        session->setNetFileDir(net);
        session->addAlias(MainDatabaseName, params);
        // Only the first session creates the table; the later ones open the same file.
        if (sessions.empty()) {
            Engine::TableDef def;
            def.name = "Log";
            def.fields = {{"ID_", Engine::FieldType::Integer, 0, true}};
            def.indexes = {{QString(), {"ID_"}, true, true, false, false}};
            session->database(MainDatabaseName)->createTable(def);
        }
        tables.push_back(std::make_unique<Engine::Table>(session->database(MainDatabaseName), "Log"));
        tables.back()->open();
        sessions.push_back(std::move(session));
    }
    // Users are counted per name rather than per session: ANN's two sessions give 2, and the list
    // is compared in this order.
    const QList<QPair<QString, int>> users = EngineSetup::tableUsers(*sessions.front(), MainDatabaseName, "Log");
    QCOMPARE(users, (QList<QPair<QString, int>>{{"ANN", 2}, {"BOB", 1}}));
}

void TestDatabaseLocation::adminUtilityGetsAnArgumentList()
{
    // The arguments come in fixed pairs, /P directory, /F settings file and /T level, with any
    // extra argument appended as one element even when a path has spaces.
    QCOMPARE(AdminLauncher::arguments("/srv/my kest", "/srv/my kest/KestSys.ini", 2, "/Repair"),
             (QStringList{"/P", "/srv/my kest", "/F", "/srv/my kest/KestSys.ini", "/T", "2", "/Repair"}));
    // Without an extra argument, only the three pairs remain: six elements.
    QCOMPARE(AdminLauncher::arguments("/srv", "/srv/KestSys.ini", 1).size(), 6);

    // A stand-in program records what it was given: no shell ever sees the values.
    QTemporaryDir dir;
    const QString record = dir.filePath("args.txt");
    const QString script = dir.filePath("kestadm");
    {
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The script writes each argument it receives on its own line into the file named by
        // KEST_TEST_RECORD.
        file.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$KEST_TEST_RECORD\"\n");
    }
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // This variable selects which program start launches, so the script runs instead of the real
    // utility.
    qputenv("KEST_KESTADM_PROGRAM", script.toLocal8Bit());
    qputenv("KEST_TEST_RECORD", record.toLocal8Bit());
    // The folder name holds shell metacharacters; the arguments must arrive verbatim as separate
    // entries, and no pwned file may appear.
    const QString hostile = dir.filePath("x; touch pwned; $(id)");
    QVERIFY(QDir().mkpath(hostile));
    QVERIFY(AdminLauncher::start(hostile, hostile + "/KestSys.ini", 1));
    // The record is polled for up to 10 seconds, since start returns while the script may still be
    // running.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(record).size() > 0, 10000);
    QFile file(record);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromLocal8Bit(file.readAll()).split('\n', Qt::SkipEmptyParts),
             (QStringList{"/P", hostile, "/F", hostile + "/KestSys.ini", "/T", "1"}));
    QVERIFY(!QFileInfo::exists(hostile + "/pwned"));
    qunsetenv("KEST_KESTADM_PROGRAM");
}

QTEST_GUILESS_MAIN(TestDatabaseLocation)
#include "test_database_location.moc"
