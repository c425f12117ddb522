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

using namespace Engine;

namespace {

// Child mode: register in the folder, open a table, say so, then wait to be killed.
int holdSession(const QString &folder, const QString &databaseFile)
{
    Session session;
    session.setUserName(QStringLiteral("CHILD"));
    session.setNetFileDir(folder);
    ConnectionParams params;
    params.databaseFile = databaseFile;
    session.addAlias(QStringLiteral("Kest"), params);
    Table table(session.database(QStringLiteral("Kest")), QStringLiteral("Person"));
    table.open();
    std::printf("ready\n");
    std::fflush(stdout);
    QThread::sleep(60);
    return 0;
}

} // namespace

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
    const QList<SessionUser> users = a.session.users();
    QCOMPARE(users.size(), 2);
    QCOMPARE(std::count_if(users.cbegin(), users.cend(), [](const SessionUser &u) { return u.thisSession; }), 1);

    const QList<SessionUser> holders = b.database->users("Person");
    QCOMPARE(holders.size(), 1);
    QCOMPARE(holders.constFirst().userName, QStringLiteral("TESTER"));
    QCOMPARE(holders.constFirst().processId, QCoreApplication::applicationPid());
    QCOMPARE(b.database->users().size(), 1); // a has the database open too
    tableA.close();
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
    exclusive.setExclusive(true);
    try {
        exclusive.open();
        QFAIL("exclusive use granted while another session had the table open");
    } catch (const EngineError &error) {
        QCOMPARE(error.code(), ErrorCode::TableInUse);
    }
    shared.close();
    exclusive.open();
    Table late(a.database, "Person");
    QVERIFY_THROWS_EXCEPTION(EngineError, late.open());
    exclusive.close();
    late.open();
}

void TestSessionRegistry::readersNeverFindAnEntryEmptiedByItsRewrite()
{
    QTemporaryDir net;
    const QString location = QStringLiteral("/data/kest.db");
    SessionRegistry writer;
    writer.start(net.path(), QStringLiteral("WRITER"));
    writer.addTable(location, QStringLiteral("Held"), false);
    SessionRegistry reader;
    reader.start(net.path(), QStringLiteral("READER"));

    // The writer keeps "Held" throughout while it opens and closes another table.
    std::atomic<bool> done = false;
    std::thread rewrites([&] {
        for (int i = 0; i < 5000; ++i) {
            writer.addTable(location, QStringLiteral("Other"), false);
            writer.removeTable(location, QStringLiteral("Other"), false);
        }
        done = true;
    });
    int reads = 0, misses = 0;
    while (!done) {
        ++reads;
        if (reader.otherUsers(location, QStringLiteral("Held")).isEmpty())
            ++misses;
    }
    rewrites.join();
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
    QVERIFY(a.database->tableExists("Person"));
}

void TestSessionRegistry::deadProcessesLeaveNoEntries()
{
    KEST_TEST_DATABASE(db, Backend::SQLite);
    QTemporaryDir net;
    EngineFixture a(*db, net.path());
    a.database->createTable(peopleTable());
    a.database->close();

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--hold", net.path(), db->params().databaseFile});
    QVERIFY(child.waitForReadyRead(30000));
    QCOMPARE(child.readLine().trimmed(), QByteArray("ready"));
    QCOMPARE(a.database->users("Person").size(), 1);
    QCOMPARE(a.database->users("Person").constFirst().userName, QStringLiteral("CHILD"));

    ::kill(pid_t(child.processId()), SIGKILL); // no chance to unregister
    QVERIFY(child.waitForFinished(10000));
    QVERIFY(a.database->users("Person").isEmpty());
    QCOMPARE(QDir(net.path()).entryList(QDir::Files).size(), 1); // only this session's own entry
}

void TestSessionRegistry::unusableFolderGivesAControlFileError()
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath("file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    Session session;
    try {
        session.setNetFileDir(dir.filePath("file/below"));
        QFAIL("a folder under a file was accepted");
    } catch (const EngineError &error) {
        QVERIFY(error.code() >= ErrorCode::ControlFileFirst && error.code() <= ErrorCode::ControlFileLast);
    }
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--hold") == 0)
        return holdSession(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestSessionRegistry test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_session_registry.moc"
