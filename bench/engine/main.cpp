// kest-bench-engine: the engine against the raw database on the work-request
// table. For each backend, in one run, the same rows are inserted, scanned and
// looked up by key twice, once through the database's own C library and once
// through the engine, each on a fresh database; the ratios say what the
// engine costs.

#include "bench_options.h"
#include "engine_runner.h"
#include "platform/engine/backends.h"
#include "raw_postgres_runner.h"
#include "raw_sqlite_runner.h"
#include "work_request_generator.h"

#include "common/bench_main.h"
#include "common/bench_report.h"
#include "common/log_columns.h"
#include "common/peak_memory.h"

#include "database/catalog.h"
#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/session.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <stdexcept>

using Engine::Backend;

namespace {

constexpr int ScanRounds = 3;

// Random existing keys, the same for both sides.
QList<qint64> randomKeys(int count, int rows, quint64 seed)
{
    QList<qint64> keys;
    keys.reserve(count);
    quint64 state = seed * 31 + 7;
    for (int i = 0; i < count; ++i) {
        quint64 z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        keys.append(qint64((z ^ (z >> 31)) % quint64(rows)) + 1);
    }
    return keys;
}

// The connection settings of the raw and the engine database of one backend.
struct BenchDatabases
{
    Engine::ConnectionParams raw;
    Engine::ConnectionParams engine;
};

BenchDatabases freshDatabases(const BenchOptions &options, Backend backend)
{
    BenchDatabases databases;
    if (backend == Backend::SQLite) {
        QDir().mkpath(options.workFolder);
        for (auto [params, file] : {std::pair{&databases.raw, "raw.db"}, std::pair{&databases.engine, "engine.db"}}) {
            params->backend = Backend::SQLite;
            params->databaseFile = QDir(options.workFolder).filePath(QLatin1String(file));
            params->createIfMissing = true;
            QFile::remove(params->databaseFile);
            QFile::remove(params->databaseFile + QStringLiteral("-journal"));
        }
    } else {
        const QString suffix = QString::number(QCoreApplication::applicationPid());
        databases.raw = options.postgres;
        databases.raw.schema = QStringLiteral("kest_bench_raw_") + suffix;
        databases.engine = options.postgres;
        databases.engine.schema = QStringLiteral("kest_bench_engine_") + suffix;
    }
    return databases;
}

// Drops the PostgreSQL schemas of a run, whatever way the run ends.
class SchemaCleanup
{
public:
    explicit SchemaCleanup(const BenchDatabases &databases) : m_databases(databases) {}
    ~SchemaCleanup()
    {
        if (m_databases.raw.backend != Backend::PostgreSQL)
            return;
        try {
            Engine::ConnectionParams admin = m_databases.raw;
            admin.schema.clear();
            auto connection = Engine::openConnection(admin);
            for (const QString &schema : {m_databases.raw.schema, m_databases.engine.schema})
                connection->execute(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
        } catch (const Engine::EngineError &error) {
            BenchReport::progress(QStringLiteral("could not drop the benchmark schemas: ") + error.message());
        }
    }

private:
    BenchDatabases m_databases;
};

std::unique_ptr<BenchRunner> rawRunner(const Engine::ConnectionParams &params, const LogLayout &layout)
{
    if (params.backend == Backend::SQLite)
        return std::make_unique<RawSqliteRunner>(params.databaseFile, layout);
    return std::make_unique<RawPostgresRunner>(params, layout);
}

// Milliseconds of the raw and the engine side of one case.
struct CaseTimes
{
    qint64 rawNs = 0;
    qint64 engineNs = 0;

    template<typename Work>
    static qint64 timed(Work &&work)
    {
        QElapsedTimer clock;
        clock.start();
        work();
        return clock.nsecsElapsed();
    }
    void print(const QString &caseName, Backend backend) const
    {
        BenchReport::printRatio(caseName, backend, QStringLiteral("raw_ms"), double(rawNs) / 1e6, QStringLiteral("engine_ms"),
                                double(engineNs) / 1e6);
    }
};

// Both sides insert the same transactions in turns; the rows are made with the clock stopped.
CaseTimes insertRows(BenchRunner &raw, BenchRunner &engine, const WorkRequestGenerator &generator, int count)
{
    CaseTimes times;
    raw.startInserting();
    engine.startInserting();
    QList<QVariantList> batch;
    for (int first = 1; first <= count; first += RowsPerTransaction) {
        batch.clear();
        for (int number = first; number < first + RowsPerTransaction && number <= count; ++number)
            batch.append(generator.row(number));
        times.rawNs += CaseTimes::timed([&] { raw.insertBatch(batch); });
        times.engineNs += CaseTimes::timed([&] { engine.insertBatch(batch); });
    }
    raw.finishInserting();
    engine.finishInserting();
    return times;
}

CaseTimes findKeys(BenchRunner &raw, BenchRunner &engine, const QList<qint64> &keys)
{
    constexpr int KeysPerTurn = 500;
    CaseTimes times;
    ReadTotals rawFound, engineFound;
    raw.startFinding();
    engine.startFinding();
    for (qsizetype first = 0; first < keys.size(); first += KeysPerTurn) {
        const QList<qint64> turn = keys.mid(first, KeysPerTurn);
        times.rawNs += CaseTimes::timed([&] {
            for (qint64 key : turn)
                raw.findKey(key, rawFound);
        });
        times.engineNs += CaseTimes::timed([&] {
            for (qint64 key : turn)
                engine.findKey(key, engineFound);
        });
    }
    raw.finishFinding();
    engine.finishFinding();
    checkSameTotals("find_key", rawFound, engineFound, "the engine");
    return times;
}

void runBackend(const BenchOptions &options, Backend backend)
{
    const QString label = BenchReport::backendLabel(backend);
    const TCatalog catalog(backend != Backend::SQLite, DriverType::PostgreSql);
    const LogLayout layout = logLayout(catalog);
    const WorkRequestGenerator generator(catalog, layout.table, options.seed);
    const BenchDatabases databases = freshDatabases(options, backend);
    const SchemaCleanup cleanup(databases);

    Engine::Session session;
    session.addAlias(QStringLiteral("Raw"), databases.raw);
    session.addAlias(QStringLiteral("Engine"), databases.engine);
    // Both tables are made by the engine, so they are the same down to the indexes.
    Engine::Database *rawSetup = session.database(QStringLiteral("Raw"));
    rawSetup->createTable(layout.table);
    rawSetup->close();
    Engine::Database *database = session.database(QStringLiteral("Engine"));
    database->createTable(layout.table);

    std::unique_ptr<BenchRunner> raw = rawRunner(databases.raw, layout);
    EngineRunner engine(database, layout);

    BenchReport::progress(QStringLiteral("%1: inserting %2 rows").arg(label).arg(options.rows));
    insertRows(*raw, engine, generator, options.rows).print(QStringLiteral("insert"), backend);

    BenchReport::progress(QStringLiteral("%1: scanning").arg(label));
    // Each side scans three times in turns and keeps its fastest run: a scan is one
    // long call, so a burst of load elsewhere could otherwise land on one side.
    CaseTimes scan{std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()};
    double peakMb = 0;
    for (int round = 0; round < ScanRounds; ++round) {
        ReadTotals rawScanned, engineScanned;
        scan.rawNs = std::min(scan.rawNs, CaseTimes::timed([&] { raw->scan(rawScanned); }));
        malloc_trim(0); // the scan's peak starts from what the process really holds
        PeakMemory::reset();
        scan.engineNs = std::min(scan.engineNs, CaseTimes::timed([&] { engine.scan(engineScanned); }));
        peakMb = std::max(peakMb, PeakMemory::peakMb());
        checkSameTotals("scan", rawScanned, engineScanned, "the engine");
    }
    scan.print(QStringLiteral("scan"), backend);
    BenchReport::printFigure(QStringLiteral("scan_memory"), backend, QStringLiteral("peak_mb"), peakMb);

    BenchReport::progress(QStringLiteral("%1: %2 find-key calls").arg(label).arg(options.findKeyCalls));
    findKeys(*raw, engine, randomKeys(options.findKeyCalls, options.rows, options.seed))
        .print(QStringLiteral("find_key"), backend);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString error;
    const std::optional<BenchOptions> options = parseBenchOptions(app.arguments(), &error);
    if (!options) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    return runReportingFailures("kest-bench-engine", [&] {
        for (Backend backend : options->backends)
            runBackend(*options, backend);
    });
}
