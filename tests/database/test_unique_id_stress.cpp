// Many clients numbering rows at once, as separate processes on one database
// (SQLite file or PostgreSQL schema): each inserts work requests, notes on a
// few shared work requests and change rows. Afterwards every number is unique,
// work-request, note and change numbers run without gaps, no row is lost, no
// process failed or hung, and a poller that kept asking for "changes above
// the last number seen" while they ran saw every change.
//
// KEST_STRESS_COUNT sets the rows per kind and process (default 50);
// scripts/stress runs it with 500.

#include "numbering_fixture.h"

#include "database/change_number.h"
#include "database/unique_id.h"
#include "database/work_request_number.h"
#include "platform/engine/engine_error.h"

#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>
#include <memory>
#include <vector>

using namespace Engine;

namespace {

constexpr int Workers = 4;
constexpr int SharedWorkRequests = 3;

int rowsPerKind()
{
    const int count = qEnvironmentVariableIntValue("KEST_STRESS_COUNT");
    return count > 0 ? count : 50;
}

// A generous bound: a hung or deadlocked client shows up as a failure, not as
// a test run that never ends. The embedded database commits to disk about
// three times per row and process, one writer at a time: some 0.4 s per row
// count on an ordinary disk, twice that allowed.
int deadlineSeconds(int count)
{
    return 15 + count * 4 / 5;
}

// Four clients saving back to back keep the embedded database's one writer
// lock busy all the time, and SQLite's lock keeps no queue: a client waiting
// the usual 10 s can be overtaken again and again and give up. People save far
// less often than this; the run is about numbers, not about lock fairness.
constexpr int SqliteBusyTimeoutMs = 60000;

QString rowText(int worker, int row)
{
    return QStringLiteral("w%1-%2").arg(worker).arg(row);
}

ConnectionParams workerParams(const QString &backend, const QString &location)
{
    ConnectionParams params;
    if (backend == QLatin1String("sqlite")) {
        params.backend = Backend::SQLite;
        params.databaseFile = location;
        params.busyTimeoutMs = SqliteBusyTimeoutMs;
        return params;
    }
    const PostgresSettings server = *testPostgres();
    params.backend = Backend::PostgreSQL;
    params.host = server.host;
    params.port = server.port;
    params.userName = server.user;
    params.password = server.password;
    params.databaseName = server.database;
    params.schema = location;
    return params;
}

// Worker mode: one client writing its share of rows. Odd work requests are
// saved inside a transaction, as the detail window's save does, even ones in
// a transaction of their own; notes and changes as their windows write them.
int runWorker(const QString &backend, const QString &location, int count, int worker)
{
    try {
        const TCatalog catalog;
        const TFieldNames &f = catalog.fields();
        Session session;
        session.setUserName(QStringLiteral("W%1").arg(worker));
        session.addAlias(QStringLiteral("Kest"), workerParams(backend, location));
        Database *database = session.database(QStringLiteral("Kest"));

        Table log(database, catalog.tableName(CatalogTable::Log));
        Table master(database, catalog.tableName(CatalogTable::Log));
        Table notes(database, catalog.tableName(CatalogTable::LogCmt));
        Table changes(database, catalog.tableName(CatalogTable::LogChg));
        TWorkRequestNumber workRequestNumbers(database, catalog);
        TQuilUniqueID noteIds(catalog);
        noteIds.setFieldName(f.commentId);
        noteIds.setIndexFieldNames(f.id + u';' + f.commentId);
        noteIds.setMasterFieldName(f.id);
        noteIds.setMasterDataset(&master);
        noteIds.setDataset(&notes);
        TQuilUniqueID changeIds(catalog);
        setUpChangeNumbers(changeIds, &changes, catalog);
        for (Table *table : {&log, &master, &notes, &changes})
            table->open();

        qint64 lastChange = 0;
        for (int row = 0; row < count; ++row) {
            const QString text = rowText(worker, row);
            const bool inTransaction = row % 2 == 1;
            if (inTransaction)
                database->startTransaction();
            log.insert();
            log.fieldByName(f.title)->setValue(text);
            workRequestNumbers.post(log);
            if (inTransaction)
                database->commit();
            const qint64 workRequest = log.fieldByName(f.id)->asInteger();

            const int shared = 1 + (row + worker) % SharedWorkRequests;
            if (!master.findKey({shared}))
                throw KestError(QStringLiteral("shared work request %1 is missing").arg(shared));
            notes.insert();
            notes.fieldByName(f.id)->setValue(shared);
            notes.fieldByName(f.comments)->setValue(text);
            notes.post();

            changes.insert();
            changes.fieldByName(f.id)->setValue(workRequest);
            changes.fieldByName(f.changeInfo)->setValue(text);
            changes.post();
            const qint64 change = changes.fieldByName(f.changeId)->asInteger();
            if (change <= lastChange)
                throw KestError(QStringLiteral("change number %1 after %2").arg(change).arg(lastChange));
            lastChange = change;
        }
    } catch (const KestError &error) {
        std::fprintf(stderr, "worker %d: %s\n", worker, qPrintable(error.message()));
        return 1;
    }
    std::printf("done\n");
    return 0;
}

} // namespace

class TestUniqueIdStress : public QObject
{
    Q_OBJECT

private slots:
    BACKEND_ROWS(clientsNumberRowsAtOnce)
    void clientsNumberRowsAtOnce();
};

void TestUniqueIdStress::clientsNumberRowsAtOnce()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    const int count = rowsPerKind();
    NumberingClient client(*db, SqliteBusyTimeoutMs);
    const TFieldNames &f = client.f();
    client.createTables({CatalogTable::Log, CatalogTable::LogCmt, CatalogTable::LogChg, CatalogTable::RevTable});
    for (int id = 1; id <= SharedWorkRequests; ++id)
        client.addRows(CatalogTable::Log, {f.id, f.title}, {{id, QStringLiteral("shared")}});

    const QString backendArg = backend == Backend::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgres");
    const QString location = backend == Backend::SQLite ? db->params().databaseFile : db->params().schema;
    std::vector<std::unique_ptr<QProcess>> workers;
    QElapsedTimer clock;
    clock.start();
    for (int worker = 0; worker < Workers; ++worker) {
        auto process = std::make_unique<QProcess>();
        process->start(QCoreApplication::applicationFilePath(),
                       {"--worker", backendArg, location, QString::number(count), QString::number(worker)});
        QVERIFY2(process->waitForStarted(10000), qPrintable(process->errorString()));
        workers.push_back(std::move(process));
    }

    // Meanwhile a watcher asks for the changes above the last one it saw.
    Query poll(client.database, QStringLiteral("SELECT %1 FROM %2 WHERE %1 > :last ORDER BY %1")
                                    .arg(f.changeId, client.table(CatalogTable::LogChg)));
    QList<qint64> seen;
    const auto pollChanges = [&] {
        poll.setParam(QStringLiteral("last"), seen.isEmpty() ? 0 : seen.constLast());
        for (poll.open(); !poll.eof(); poll.next())
            seen.append(poll.field(0)->asInteger());
        poll.close();
    };
    const auto stopWorkers = [&] {
        for (const auto &process : workers)
            process->kill();
        for (const auto &process : workers)
            process->waitForFinished(5000);
    };
    const qint64 deadline = qint64(deadlineSeconds(count)) * 1000;
    bool running = true;
    try {
        while (running && clock.elapsed() < deadline) {
            pollChanges();
            running = false;
            for (const auto &process : workers) {
                if (process->state() != QProcess::NotRunning && !process->waitForFinished(5))
                    running = true;
            }
        }
        if (!running)
            pollChanges();
    } catch (const EngineError &error) {
        stopWorkers();
        QFAIL(qPrintable(QStringLiteral("the watcher could not read the changes: ") + error.message()));
    }
    if (running) {
        stopWorkers();
        QFAIL(qPrintable(QStringLiteral("the clients were still busy after %1 s").arg(deadline / 1000)));
    }
    qInfo("%d clients x %d rows of each kind: %lld ms", Workers, count, clock.elapsed());
    for (const auto &process : workers) {
        const QByteArray errors = process->readAllStandardError();
        QVERIFY2(process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0, errors.constData());
        QCOMPARE(process->readAllStandardOutput().trimmed(), QByteArray("done"));
    }

    // Work requests: consecutive numbers from 1, every client's every row there once.
    const int total = Workers * count;
    QCOMPARE(client.numbers(CatalogTable::Log, f.id), oneTo(SharedWorkRequests + total));
    QStringList expectedTexts;
    for (int worker = 0; worker < Workers; ++worker) {
        for (int row = 0; row < count; ++row)
            expectedTexts.append(rowText(worker, row));
    }
    expectedTexts.sort();
    const auto texts = [&](CatalogTable table, const QString &field) {
        Query query(client.database, QStringLiteral("SELECT %1 FROM %2 WHERE %3 > :shared")
                                         .arg(field, client.table(table), f.id));
        query.setParam(QStringLiteral("shared"), table == CatalogTable::LogCmt ? 0 : SharedWorkRequests);
        QStringList values;
        for (query.open(); !query.eof(); query.next())
            values.append(query.field(0)->asString());
        values.sort();
        return values;
    };
    QCOMPARE(texts(CatalogTable::Log, f.title), expectedTexts);

    // Notes: numbered 1, 2, ... within each shared work request.
    int notes = 0;
    for (int id = 1; id <= SharedWorkRequests; ++id) {
        const QList<qint64> numbers = client.numbers(CatalogTable::LogCmt, f.commentId, id);
        QCOMPARE(numbers, oneTo(numbers.size()));
        notes += numbers.size();
    }
    QCOMPARE(notes, total);
    QCOMPARE(texts(CatalogTable::LogCmt, f.comments), expectedTexts);

    // Changes: unique over the whole table (its key would allow repeats), no
    // gaps, and none committed behind a higher number the watcher had seen.
    QCOMPARE(client.numbers(CatalogTable::LogChg, f.changeId), oneTo(total));
    QCOMPARE(texts(CatalogTable::LogChg, f.changeInfo), expectedTexts);
    QCOMPARE(seen, oneTo(total));
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 6 && qstrcmp(argv[1], "--worker") == 0)
        return runWorker(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]),
                         std::atoi(argv[5]));
    TestUniqueIdStress test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_unique_id_stress.moc"
