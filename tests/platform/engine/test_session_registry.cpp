// Who has what open: sessions register in the network control folder, see
// each other, refuse exclusive use while others hold a table, and entries of
// processes that died are cleaned away.

#include "engine_fixture.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/session_registry.h"

#include <QProcess>

#include <atomic>
#include <csignal>
#include <thread>
#include <unistd.h>

using namespace Engine;

namespace {

// Child mode: register in the folder, open a table, say so, then wait to be killed.
int holdSession(const QString &folder, const QString &databaseFile)
{
    // Runs in the child process that deadProcessesLeaveNoEntries starts. The session registers as
    // CHILD so the parent can tell the child's entry apart from its own.
    Session session;
    session.setUserName(QStringLiteral("CHILD"));
    session.setNetFileDir(folder);
    ConnectionParams params;
    params.databaseFile = databaseFile;
    session.addAlias(QStringLiteral("Kest"), params);
    Table table(session.database(QStringLiteral("Kest")), QStringLiteral("Person"));
    // Opening the table is what claims it in the shared folder. "ready" is printed only after
    // that, so the parent's users() check cannot run ahead of the claim.
    table.open();
    std::printf("ready\n");
    std::fflush(stdout);
    // The sleep keeps the claim alive until the parent kills the process. The return below is
    // reached only if nobody does.
    QThread::sleep(60);
    return 0;
}

} // namespace

// Each slot makes its own temporary network control folder, so no test sees another test's
// entries.
class TestSessionRegistry : public QObject
{
    Q_OBJECT

private slots:
    void sessionsSeeEachOther();
    void exclusiveUseIsRefusedWhileOthersHoldTheTable();
    void readersNeverFindAnEntryEmptiedByItsRewrite();
    void servicesRefuseTablesInUse();
    void deadProcessesLeaveNoEntries();
    void unusableFolderGivesAControlFileError();
    void oneDatabaseReachedThroughAnotherPath_data();
    void oneDatabaseReachedThroughAnotherPath();
    void installationIdentifierIsCreatedOnceAndKept();
    void exclusiveOpensRacingNeverBothSucceed_data();
    void exclusiveOpensRacingNeverBothSucceed();
    void serverListsTheSessionsOfEveryMachine();
    void serverClaimsGoWithALostConnection();
};

void TestSessionRegistry::sessionsSeeEachOther()
{
    KEST_TEST_DATABASE(db, Backend::SQLite);
    QTemporaryDir net;
    EngineFixture a(*db, net.path());
    EngineFixture b(*db, net.path());
    a.database->createTable(peopleTable());
    b.session.setUserName("OTHER");

    Table tableA(a.database, "Person");
    tableA.open();
    b.database->open();
    // The session-level list holds every session registered in the folder, here a and b. Exactly
    // one entry carries thisSession, the caller's own.
    const QList<SessionUser> users = a.session.users();
    QCOMPARE(users.size(), 2);
    QCOMPARE(std::count_if(users.cbegin(), users.cend(), [](const SessionUser &u) { return u.thisSession; }), 1);

    // Asked about one table, only sessions holding it count. b has the database open but not
    // Person, so only a appears, with the fixture's user name and this process's pid.
    const QList<SessionUser> holders = b.database->users("Person");
    QCOMPARE(holders.size(), 1);
    QCOMPARE(holders.constFirst().userName, QStringLiteral("TESTER"));
    QCOMPARE(holders.constFirst().processId, QCoreApplication::applicationPid());
    // The database-level list leaves out the caller itself. From b it shows a alone.
    QCOMPARE(b.database->users().size(), 1); // a has the database open too
    tableA.close();
    // Closing the table drops the claim at once, with no delay before other sessions see it.
    QVERIFY(b.database->users("Person").isEmpty());
}

void TestSessionRegistry::exclusiveUseIsRefusedWhileOthersHoldTheTable()
{
    KEST_TEST_DATABASE(db, Backend::SQLite);
    QTemporaryDir net;
    EngineFixture a(*db, net.path());
    EngineFixture b(*db, net.path());
    a.database->createTable(peopleTable());

    Table shared(a.database, "Person");
    shared.open();
    Table exclusive(b.database, "Person");
    // Exclusive mode must be set before open(), because the check against other sessions' claims
    // happens at open time.
    exclusive.setExclusive(true);
    try {
        exclusive.open();
        QFAIL("exclusive use granted while another session had the table open");
    } catch (const EngineError &error) {
        QCOMPARE(error.code(), ErrorCode::TableInUse);
    }
    shared.close();
    // With a's shared claim gone, the exclusive open succeeds. From then on it also blocks plain
    // shared opens by other sessions, as late shows.
    exclusive.open();
    Table late(a.database, "Person");
    QVERIFY_THROWS_EXCEPTION(EngineError, late.open());
    exclusive.close();
    // Once the exclusive claim is released, the shared open goes through.
    late.open();
}

void TestSessionRegistry::readersNeverFindAnEntryEmptiedByItsRewrite()
{
    QTemporaryDir net;
    // This test drives the registry directly with a made-up identity and no database behind it.
    const DatabaseIdentity location{QStringLiteral("/data/kest.db"), QString()};
    SessionRegistry writer;
    writer.start(net.path(), QStringLiteral("WRITER"));
    // Held is claimed before the reader starts, so every read the reader makes must find the
    // writer holding it.
    writer.claimTable(location, QStringLiteral("Held"), false);
    SessionRegistry reader;
    reader.start(net.path(), QStringLiteral("READER"));

    // The writer keeps "Held" throughout while it opens and closes another table.
    std::atomic<bool> done = false;
    // Each claim and release of Other rewrites the writer's entry. Five thousand rounds give the
    // reader many chances to land in the middle of a rewrite.
    std::thread rewrites([&] {
        for (int i = 0; i < 5000; ++i) {
            writer.claimTable(location, QStringLiteral("Other"), false);
            writer.releaseTable(location, QStringLiteral("Other"), false);
        }
        done = true;
    });
    int reads = 0, misses = 0;
    // The reader polls until the writer thread finishes. A read that finds no holder for Held
    // counts as a miss.
    while (!done) {
        ++reads;
        if (reader.otherUsers(location, QStringLiteral("Held")).isEmpty())
            ++misses;
    }
    rewrites.join();
    // Ensures the loop actually read at least once, so a zero miss count means something.
    QVERIFY(reads > 0);
    QCOMPARE(misses, 0);
}

void TestSessionRegistry::servicesRefuseTablesInUse()
{
    KEST_TEST_DATABASE(db, Backend::SQLite);
    QTemporaryDir net;
    EngineFixture a(*db, net.path());
    EngineFixture b(*db, net.path());
    a.database->createTable(peopleTable());
    Table held(b.database, "Person");
    held.open();
    // Delete, pack and rename are each tried from a while b holds the table. Each must throw
    // TableInUse.
    for (const auto &service : {std::function<void()>([&] { a.database->deleteTable("Person"); }),
                                std::function<void()>([&] { a.database->packTable("Person"); }),
                                std::function<void()>([&] { a.database->renameTable("Person", "Other"); })}) {
        try {
            service();
            QFAIL("a service ran on a table in use");
        } catch (const EngineError &error) {
            QCOMPARE(error.code(), ErrorCode::TableInUse);
        }
    }
    // None of the three may have taken effect, so the table still exists under its old name.
    QVERIFY(a.database->tableExists("Person"));
}

void TestSessionRegistry::deadProcessesLeaveNoEntries()
{
    KEST_TEST_DATABASE(db, Backend::SQLite);
    QTemporaryDir net;
    EngineFixture a(*db, net.path());
    a.database->createTable(peopleTable());
    // a closes its database so that its own session holds nothing. After this, only the child can
    // be holding Person.
    a.database->close();

    QProcess child;
    // The test binary restarts itself in child mode through main's --hold branch, passing the same
    // control folder and database file.
    child.start(QCoreApplication::applicationFilePath(), {"--hold", net.path(), db->params().databaseFile});
    // Waits up to 30 s for the child's first output, which comes only after its claim is in place.
    QVERIFY(child.waitForReadyRead(30000));
    QCOMPARE(child.readLine().trimmed(), QByteArray("ready"));
    QCOMPARE(a.database->users("Person").size(), 1);
    QCOMPARE(a.database->users("Person").constFirst().userName, QStringLiteral("CHILD"));

    ::kill(pid_t(child.processId()), SIGKILL); // no chance to unregister
    QVERIFY(child.waitForFinished(10000));
    // The child never removed its own entry, so an empty list here shows the registry noticed the
    // dead process and dropped it.
    QVERIFY(a.database->users("Person").isEmpty());
    // Only this session's own entry (beside the folder's lock file).
    QCOMPARE(QDir(net.path()).entryList({QStringLiteral("*.kest-session")}, QDir::Files).size(), 1);
}

void TestSessionRegistry::unusableFolderGivesAControlFileError()
{
    QTemporaryDir dir;
    // A plain file is created, and the control folder is then asked for beneath it, where no
    // folder can be made.
    QFile blocker(dir.filePath("file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    Session session;
    try {
        session.setNetFileDir(dir.filePath("file/below"));
        QFAIL("a folder under a file was accepted");
    } catch (const EngineError &error) {
        // Any code in the control-file range is accepted; the test does not require one particular
        // code.
        QVERIFY(error.code() >= ErrorCode::ControlFileFirst && error.code() <= ErrorCode::ControlFileLast);
    }
}

void TestSessionRegistry::oneDatabaseReachedThroughAnotherPath_data()
{
    QTest::addColumn<bool>("symbolic");
    // A link on the same machine: the canonical path is the same.
    QTest::newRow("symbolic link") << true;
    // Another name for the same file, as another mount point of a network
    // folder gives: only the identifier stored in the database tells.
    QTest::newRow("second name (hard link)") << false;
}

void TestSessionRegistry::oneDatabaseReachedThroughAnotherPath()
{
    QFETCH(bool, symbolic);
    KEST_TEST_DATABASE(db, Backend::SQLite);
    QTemporaryDir net;
    QTemporaryDir elsewhere;
    EngineFixture a(*db, net.path());
    a.database->createTable(peopleTable());
    Table held(a.database, "Person");
    held.open();

    const QString otherPath = elsewhere.filePath("Kest.db");
    // Both kinds of link lead to the same file. Only the symbolic one resolves back to the same
    // canonical path.
    if (symbolic)
        QVERIFY(QFile::link(db->params().databaseFile, otherPath));
    else
        QCOMPARE(::link(QFile::encodeName(db->params().databaseFile).constData(), QFile::encodeName(otherPath).constData()), 0);
    Session sessionB;
    sessionB.setUserName("OTHER");
    sessionB.setNetFileDir(net.path());
    // b copies a's connection parameters but reaches the file through the other path.
    ConnectionParams params = db->params();
    params.databaseFile = otherPath;
    sessionB.addAlias("Kest", params);
    Database *b = sessionB.database("Kest");

    // b must still see a's claim, so the registry cannot be matching databases by path string
    // alone.
    const QList<SessionUser> holders = b->users("Person");
    QCOMPARE(holders.size(), 1);
    QCOMPARE(holders.constFirst().userName, QStringLiteral("TESTER"));
    QCOMPARE(b->users().size(), 1);
    Table exclusive(b, "Person");
    exclusive.setExclusive(true);
    QVERIFY_THROWS_EXCEPTION(EngineError, exclusive.open());
    try {
        b->packTable("Person");
        QFAIL("packed a table another session has open");
    } catch (const EngineError &error) {
        QCOMPARE(error.code(), ErrorCode::TableInUse);
    }
    held.close();
    // Once a lets go, b gets exclusive use even through the other path.
    exclusive.open();
    // a now sees b as a holder, so the match works in both directions.
    QCOMPARE(a.database->users("Person").size(), 1);
}

void TestSessionRegistry::installationIdentifierIsCreatedOnceAndKept()
{
    KEST_TEST_DATABASE(db, Backend::SQLite);
    QTemporaryDir net;
    QString first;
    {
        EngineFixture a(*db, net.path());
        a.database->open();
        // Opening the database creates the identifier if it is missing and reads it back.
        first = a.database->identity().installationId;
        QVERIFY(!first.isEmpty());
        // The engine's own table stays out of the database's list of tables.
        QVERIFY(a.database->tableNames().isEmpty());
    }
    EngineFixture again(*db, net.path());
    again.database->open();
    // A fresh session reads the stored identifier instead of creating a new one.
    QCOMPARE(again.database->identity().installationId, first);

    // A database that cannot be written is still told by its path.
    KEST_TEST_DATABASE(readOnly, Backend::SQLite);
    // connect() makes the file without the engine's table. The read-only parameters below then
    // leave it without a stored identifier, as the empty check shows.
    readOnly->connect(); // the file, without the engine's table
    ConnectionParams params = readOnly->params();
    params.readOnly = true;
    Session session;
    session.setNetFileDir(net.path());
    session.addAlias("Kest", params);
    Database *database = session.database("Kest");
    database->open();
    QVERIFY(database->identity().installationId.isEmpty());
    // With no identifier, the identity's place falls back to the file's canonical path.
    QCOMPARE(database->identity().place, QFileInfo(params.databaseFile).canonicalFilePath());
}

void TestSessionRegistry::exclusiveOpensRacingNeverBothSucceed_data()
{
    addBackendColumn();
    addBackendRows("two exclusive opens at once");
}

void TestSessionRegistry::exclusiveOpensRacingNeverBothSucceed()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    // The embedded database's sessions share the network control folder; on
    // a server each client has a private one (its temporary folder), so only
    // the server can keep them apart.
    QTemporaryDir netA;
    QTemporaryDir netB;
    EngineFixture a(*db, netA.path());
    EngineFixture b(*db, backend == Backend::SQLite ? netA.path() : netB.path());
    a.database->createTable(peopleTable());
    a.database->open();
    b.database->open();

    const int rounds = backend == Backend::SQLite ? 150 : 60;
    for (int round = 0; round < rounds; ++round) {
        // New Table objects are made each round. The next round relies on their destruction
        // releasing the winner's claim.
        Table tableA(a.database, "Person");
        Table tableB(b.database, "Person");
        tableA.setExclusive(true);
        tableB.setExclusive(true);
        // Each thread counts waiting down and spins until both have arrived, so the two opens
        // start as close together as possible.
        std::atomic<int> waiting = 2;
        std::atomic<int> winners = 0;
        std::atomic<int> unexpected = 0;
        const auto race = [&](Table &table) {
            --waiting;
            while (waiting > 0) {
            }
            try {
                table.open();
                ++winners;
            } catch (const EngineError &error) {
                // Losing with TableInUse is the expected outcome. Any other error is counted and
                // fails the round.
                if (error.code() != ErrorCode::TableInUse)
                    ++unexpected;
            }
        };
        std::thread first([&] { race(tableA); });
        std::thread second([&] { race(tableB); });
        first.join();
        second.join();
        QCOMPARE(unexpected.load(), 0);
        // Exactly one winner is required. Zero would mean both opens refused each other; two would
        // mean both exclusive claims were granted.
        QVERIFY2(winners == 1, qPrintable(QStringLiteral("round %1: %2 exclusive opens succeeded").arg(round).arg(winners.load())));
    }
}

void TestSessionRegistry::serverListsTheSessionsOfEveryMachine()
{
    KEST_TEST_DATABASE(db, Backend::PostgreSQL);
    // Private folders, as SQL mode gives each client: nothing is shared on disk.
    QTemporaryDir netA;
    QTemporaryDir netB;
    EngineFixture a(*db, netA.path());
    EngineFixture b(*db, netB.path());
    b.session.setUserName("OTHER");
    a.database->createTable(peopleTable());
    Table held(a.database, "Person");
    held.open();
    b.database->open();

    // sessions() comes from the server and includes the caller, so it finds b even though nothing
    // is shared on disk.
    QList<SessionUser> sessions = b.database->sessions();
    QCOMPARE(sessions.size(), 2);
    // Picks the session with the given user name out of the list just fetched.
    const auto named = [&](const QString &name) {
        return *std::find_if(sessions.cbegin(), sessions.cend(), [&](const SessionUser &u) { return u.userName == name; });
    };
    QVERIFY(named("OTHER").thisSession);
    QVERIFY(!named("TESTER").thisSession);
    QCOMPARE(named("TESTER").processId, QCoreApplication::applicationPid());
    QVERIFY(!named("TESTER").hostName.isEmpty());
    // Both fixtures run in this one process, so both sessions report the same host.
    QCOMPARE(named("TESTER").hostName, named("OTHER").hostName);
    QVERIFY(named("TESTER").started.isValid());

    const QList<SessionUser> holders = b.database->users("Person");
    QCOMPARE(holders.size(), 1);
    QCOMPARE(holders.constFirst().userName, QStringLiteral("TESTER"));
    bool exclusive = true;
    // exclusive starts as true, so reading back false shows the value came from holdsTable. The
    // lower-case table name still matches.
    QVERIFY(holders.constFirst().holdsTable(b.database->identity(), "person", &exclusive));
    QVERIFY(!exclusive);
    Table refused(b.database, "Person");
    refused.setExclusive(true);
    QVERIFY_THROWS_EXCEPTION(EngineError, refused.open());

    // A bulk read's second connection is not a session of its own.
    {
        // The bulk read opens a second connection while it runs, yet the session count stays at
        // two.
        std::unique_ptr<Statement> read = a.database->bulkReadStatement("SELECT Id_ FROM Person");
        read->execute();
        QCOMPARE(b.database->sessions().size(), 2);
    }

    // Another installation in the same database (a schema of its own) is not listed.
    KEST_TEST_DATABASE(other, Backend::PostgreSQL);
    // c shares netB with b, but its separate installation keeps each session out of the other's
    // list.
    EngineFixture c(*other, netB.path());
    c.database->open();
    QCOMPARE(b.database->sessions().size(), 2);
    QCOMPARE(c.database->sessions().size(), 1);

    held.close();
    QVERIFY(b.database->users("Person").isEmpty());
    refused.open();
    a.database->close();
    // The server's process for the connection ends a moment after it closed.
    QTRY_COMPARE_WITH_TIMEOUT(b.database->users().size(), 0, 10000);
}

void TestSessionRegistry::serverClaimsGoWithALostConnection()
{
    KEST_TEST_DATABASE(db, Backend::PostgreSQL);
    QTemporaryDir netA;
    QTemporaryDir netB;
    EngineFixture a(*db, netA.path());
    EngineFixture b(*db, netB.path());
    a.database->createTable(peopleTable());
    Table held(a.database, "Person");
    // a's claim is exclusive so that it stands against b's later open.
    held.setExclusive(true);
    held.open();

    // The server ends a's connection, as it does for a client that crashed.
    const std::unique_ptr<Connection> admin = db->connect();
    // Asks the server for the process id of a's own connection, so the admin connection can end
    // exactly that one.
    const std::unique_ptr<Statement> pid = a.database->connection().prepare("SELECT pg_backend_pid()");
    pid->execute();
    QVERIFY(pid->next());
    const qlonglong backend = pid->value(0).toLongLong();
    // The statement is released before its connection is ended.
    pid->reset();
    // pg_terminate_backend ends a's server process, and a's claim goes with it.
    admin->execute(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(backend));

    Table other(b.database, "Person");
    // The server may need a moment to drop the claim, so the check is retried for up to 10 s.
    QTRY_VERIFY_WITH_TIMEOUT(b.database->users("Person").isEmpty(), 10000);
    other.open();
    // Back on line, a's claim is taken again: now it conflicts.
    QVERIFY_THROWS_EXCEPTION(EngineError, a.database->connection().prepare("SELECT 1")->execute());
    QVERIFY(a.database->connectionLost());
    try {
        // Reconnecting tries to take a's exclusive claim again. With b holding the table, it must
        // fail with TableInUse.
        a.database->reconnect();
        QFAIL("reconnected with an exclusive claim another session now stands against");
    } catch (const EngineError &error) {
        QCOMPARE(error.code(), ErrorCode::TableInUse);
    }
    other.close();
    // With b's table closed, the claim can be taken again and the connection is usable once more.
    a.database->reconnect();
    QVERIFY(!a.database->connectionLost());
    // b now sees a's restored claim on Person.
    QCOMPARE(b.database->users("Person").size(), 1);
    held.close();
    QVERIFY(b.database->users("Person").isEmpty());
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Only exactly "--hold folder database" selects child mode. Any other arguments go to the
    // normal QTest run.
    if (argc == 4 && qstrcmp(argv[1], "--hold") == 0)
        return holdSession(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestSessionRegistry test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_session_registry.moc"
