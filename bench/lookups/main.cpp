// kest-bench-lookups: the lookup cache against the raw database. For each
// backend, on one fresh database of N lookup values (rows of the shared
// Lookups table, and a table of their own), the database's own C library and
// the cache take turns:
//   load_lookups, load_table  a cache made afresh loads the lookup (revision
//                             read and rows) / the raw SELECT of the same
//                             columns in the same order
//   check_value               CheckValue of each typed value / one raw
//                             case-insensitive single-row query each
//   revision_check            the cache's revision check (forced, so the row
//                             is read every time) / the raw one-row read

#include "lookup_bench_data.h"
#include "platform/engine/backends.h"
#include "raw_postgres_lookups.h"
#include "raw_sqlite_lookups.h"

#include "common/bench_command_line.h"
#include "common/bench_main.h"
#include "common/bench_report.h"
#include "common/scratch_database.h"

#include "database/catalog.h"
#include "mainview/check_value.h"
#include "mainview/quil_lookup_cache.h"
#include "mainview/quil_revisions.h"
#include "mainview/quil_table_cache.h"
#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/session.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

using Engine::Backend;

namespace {

// Options of one run on top of the shared basics, from which `rows` and `backends` are read below;
// parseOptions replaces `typed`, `revisionChecks` and `rounds` with checked values of at least 1,
// while `seed` keeps its default.
struct LookupBenchOptions : BenchBasics
{
    // How many typed values LookupBenchData::make generates for check_value, each checked once by
    // each side.
    int typed = 100000;
    // The total of revision reads per side, done in turns of 1000.
    int revisionChecks = 20000;
    // Timed loads per side in each load case; the reported figure is the median of these rounds.
    int rounds = 7;
    quint64 seed = 1;
};

std::optional<LookupBenchOptions> parseOptions(const QStringList &arguments, QString *error)
{
    // The last two arguments give the help text and default (20000) of the row count that
    // BenchBasics carries.
    BenchCommandLine line(QStringLiteral("The lookup cache against the raw database."),
                          QStringLiteral("Lookup values to load (default 20000)."),
                          QStringLiteral("kest-bench-lookups"), 20000);
    const QCommandLineOption typed(QStringLiteral("typed"), QStringLiteral("Typed values to check (default 100000)."),
                                   QStringLiteral("N"), QStringLiteral("100000"));
    const QCommandLineOption checks(QStringLiteral("revision-checks"), QStringLiteral("Revision checks (default 20000)."),
                                    QStringLiteral("N"), QStringLiteral("20000"));
    const QCommandLineOption rounds(QStringLiteral("rounds"), QStringLiteral("Load rounds per side (default 7)."),
                                    QStringLiteral("N"), QStringLiteral("7"));
    line.addOptions({typed, checks, rounds});
    // When parse gives no basics nothing is returned, and main prints `error` and exits.
    const std::optional<BenchBasics> basics = line.parse(arguments, error);
    if (!basics)
        return std::nullopt;
    LookupBenchOptions options;
    // Copies the parsed basics into the base part only, so the three fields below keep their
    // defaults until their numbers are checked.
    static_cast<BenchBasics &>(options) = *basics;
    // Each count must be at least 1; all three are read before any failure is acted on.
    const auto typedCount = line.number(typed, 1, QStringLiteral("--typed needs a positive number."), error);
    const auto checkCount = line.number(checks, 1, QStringLiteral("--revision-checks needs a positive number."), error);
    const auto roundCount = line.number(rounds, 1, QStringLiteral("--rounds needs a positive number."), error);
    if (!typedCount || !checkCount || !roundCount)
        return std::nullopt;
    options.typed = int(*typedCount);
    options.revisionChecks = int(*checkCount);
    options.rounds = int(*roundCount);
    return options;
}

// The median of a side's rounds: a burst of load elsewhere moves it less than a mean.
double medianMs(QList<qint64> ns)
{
    // `ns` is taken by value, so sorting leaves the caller's list in round order.
    std::sort(ns.begin(), ns.end());
    const qsizetype middle = ns.size() / 2;
    // Odd count: the middle one, e.g. 7 rounds give the 4th smallest; even count: the mean of the
    // two middle ones, e.g. 4 rounds give (ns[1] + ns[2]) / 2. Nanoseconds are turned into
    // milliseconds by the 1e6.
    return (ns.size() % 2 ? double(ns.at(middle)) : (double(ns.at(middle - 1)) + double(ns.at(middle))) / 2) / 1e6;
}

std::unique_ptr<RawLookups> rawSide(const Engine::ConnectionParams &params)
{
    // SQLite opens the database file directly; every other backend gets a PostgreSQL connection
    // built from the full parameters.
    if (params.backend == Backend::SQLite)
        return std::make_unique<RawSqliteLookups>(params.databaseFile);
    return std::make_unique<RawPostgresLookups>(params);
}

// The cache's SELECT for a lookup, as it writes it.
QString loadSql(Engine::Database &database, const TCatalog &catalog, const TQuilTableCache &cache,
                QList<Engine::FieldType> &types)
{
    // `names` and `types` stay parallel: column c of the SELECT has type types[c], which the raw
    // side uses to read that column.
    QStringList names;
    for (const TQuilTableCache::TField &field : cache.Fields()) {
        names << field.name;
        types << field.type;
    }
    QString sql =
        QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + cache.PhysicalTable();
    // A shared lookup's rows sit in one table with other lookups' rows, so one parameter picks its
    // rows; the raw side binds `sharedKey` to it.
    if (cache.IsShared())
        sql += QStringLiteral(" WHERE ") + catalog.fields().lookupTable + QStringLiteral(" = ?");
    // Sorts on the first column without regard to case, in the dialect's own spelling; the cache
    // needs at least one field here, since `names.first()` is taken.
    return sql + QStringLiteral(" ORDER BY ") + database.dialect().caseInsensitive(names.first());
}

void loadCase(const QString &caseName, const char *lookup, const LookupBenchOptions &options, Backend backend,
              Engine::Database &database, const TCatalog &catalog, RawLookups &raw)
{
    QList<Engine::FieldType> types;
    QString sql;
    QString sharedKey;
    {
        TQuilLookupCache warm(&database, catalog);
        TQuilTableCache *cache = warm.CacheFor(QString::fromLatin1(lookup));
        cache->EnsureCurrent();
        sql = loadSql(database, catalog, *cache, types);
        if (cache->IsShared())
            sharedKey = cache->SharedKey();
    }
    QList<qint64> rawNs, kestNs;
    for (int round = 0; round < options.rounds; ++round) {
        // `rawAll` gathers every column, but only the row count and first-column characters in
        // `rawValues` are compared with the cache's.
        ReadTotals rawValues, rawAll, kestValues;
        rawNs << timedNs([&] { raw.load(sql, types, sharedKey, rawValues, rawAll); });
        kestNs << timedNs([&] {
            // A new cache each round, so EnsureCurrent has to read the revision and rows from the
            // database every time.
            TQuilLookupCache cache(&database, catalog);
            TQuilTableCache *table = cache.CacheFor(QString::fromLatin1(lookup));
            table->EnsureCurrent();
            kestValues.rows = table->Count();
            for (const QString &value : table->Values(TQuilTableCache::AllValues))
                kestValues.addText(value);
        });
        checkSameTotals(qPrintable(caseName), rawValues, kestValues, "the lookup cache");
        // Beyond agreeing with each other, both sides must have read every written value, e.g.
        // 20000 rows for the default run.
        if (rawValues.rows != options.rows)
            throw std::runtime_error(
                QStringLiteral("%1 read %2 values, not %3").arg(caseName).arg(rawValues.rows).arg(options.rows).toStdString());
    }
    // Medians of the rounds, so one slow round moves the figures little.
    BenchReport::printRatio(caseName, backend, QStringLiteral("raw_ms"), medianMs(rawNs), QStringLiteral("kest_ms"),
                            medianMs(kestNs));
}

void checkValueCase(const LookupBenchData &data, Backend backend, Engine::Database &database, const TCatalog &catalog,
                    RawLookups &raw)
{
    // The sides alternate in turns of 1000 values so a change in machine load falls on both:
    // 100000 typed values make 100 turns each, 2500 would make 1000, 1000 and 500.
    constexpr int ValuesPerTurn = 1000;
    const QString lookup = catalog.tableName(CatalogTable::Project);
    TQuilLookupCache cache(&database, catalog);
    // The lookup is loaded before any timing, so check_value times the checks alone.
    cache.CacheFor(lookup)->EnsureCurrent();
    raw.prepareCheck(lookup, catalog.fields().project, catalog.fields().inactive);
    ReadTotals rawCodes, kestCodes;
    qint64 rawNs = 0, kestNs = 0;
    for (qsizetype first = 0; first < data.typed.size(); first += ValuesPerTurn) {
        const qsizetype last = std::min(data.typed.size(), first + ValuesPerTurn);
        rawNs += timedNs([&] {
            for (qsizetype i = first; i < last; ++i)
                rawCodes.integers += 1 << (2 * raw.check(data.typed.at(i)));
        });
        kestNs += timedNs([&] {
            for (qsizetype i = first; i < last; ++i)
                kestCodes.integers += 1 << (2 * CheckValue(cache, lookup, nullptr, nullptr, data.typed.at(i)));
        });
    }
    checkSameTotals("check_value", rawCodes, kestCodes, "the lookup cache");
    // Sums over all turns, turned from nanoseconds into milliseconds; this case has no rounds and
    // so no median.
    BenchReport::printRatio(QStringLiteral("check_value"), backend, QStringLiteral("raw_ms"), double(rawNs) / 1e6,
                            QStringLiteral("kest_ms"), double(kestNs) / 1e6);
}

void revisionCase(const LookupBenchOptions &options, Backend backend, Engine::Database &database,
                  const TCatalog &catalog, RawLookups &raw)
{
    constexpr int ChecksPerTurn = 1000;
    // The one lowercased name is both the revision item's key and the value the raw query looks
    // up.
    const QString name = catalog.tableName(CatalogTable::Project).toLower();
    TQuilLookupCache cache(&database, catalog);
    TQuilRevisions &revisions = cache.revisions();
    // Touch comes before ForceCheck and item below, so the item exists and every IsCurrent goes to
    // the database.
    revisions.Touch(name);
    revisions.ForceCheck(name, true);
    // The item is fetched once, outside the timing, so only IsCurrent is timed.
    TQuilRevisions::TItem &item = revisions.item(name);
    const TFieldNames &f = catalog.fields();
    raw.prepareRevision(catalog.tableName(CatalogTable::RevTable), f.revision, f.revisionName);
    ReadTotals rawRead, kestRead;
    qint64 rawNs = 0, kestNs = 0;
    // 20000 checks make 20 turns of 1000; `count` trims the last one, e.g. 2500 checks give 1000,
    // 1000 and 500.
    for (int first = 0; first < options.revisionChecks; first += ChecksPerTurn) {
        const int count = std::min(ChecksPerTurn, options.revisionChecks - first);
        rawNs += timedNs([&] {
            for (int i = 0; i < count; ++i)
                rawRead.numbers += raw.revision(name);
        });
        kestNs += timedNs([&] {
            for (int i = 0; i < count; ++i)
                kestRead.numbers += revisions.IsCurrent(item).latest;
        });
    }
    checkSameTotals("revision_check", rawRead, kestRead, "the lookup cache");
    BenchReport::printRatio(QStringLiteral("revision_check"), backend, QStringLiteral("raw_ms"), double(rawNs) / 1e6,
                            QStringLiteral("kest_ms"), double(kestNs) / 1e6);
}

void runBackend(const LookupBenchOptions &options, Backend backend)
{
    const QString label = BenchReport::backendLabel(backend);
    // The catalog's first argument is true for every backend but SQLite.
    const TCatalog catalog(backend != Backend::SQLite, DriverType::PostgreSql);
    // A fresh scratch database per backend; `cleanup` is held until runBackend returns or throws.
    const Engine::ConnectionParams params = ScratchDatabase::fresh(options, backend, QStringLiteral("lookups"));
    const ScratchDatabase::Cleanup cleanup(params);
    // The same rows, typed count and seed give the same data on every backend.
    const LookupBenchData data = LookupBenchData::make(options.rows, options.typed, options.seed);

    Engine::Session session;
    session.addAlias(QStringLiteral("Kest"), params);
    Engine::Database &database = *session.database(QStringLiteral("Kest"));
    BenchReport::progress(QStringLiteral("%1: writing %2 lookup values").arg(label).arg(options.rows));
    // The lookup tables are written through the engine before the raw side opens its own
    // connection.
    writeLookupTables(database, catalog, data);
    const std::unique_ptr<RawLookups> raw = rawSide(params);

    BenchReport::progress(QStringLiteral("%1: loading (target: within 1.5x)").arg(label));
    // The shared lookup first, then "Project", which is loaded from its own table; checkValueCase
    // and revisionCase also use that table.
    loadCase(QStringLiteral("load_lookups"), SharedLookup, options, backend, database, catalog, *raw);
    loadCase(QStringLiteral("load_table"), "Project", options, backend, database, catalog, *raw);
    BenchReport::progress(
        QStringLiteral("%1: checking %2 typed values (target: at least 50x faster)").arg(label).arg(options.typed));
    checkValueCase(data, backend, database, catalog, *raw);
    BenchReport::progress(
        QStringLiteral("%1: %2 revision checks (target: within 2x)").arg(label).arg(options.revisionChecks));
    revisionCase(options, backend, database, catalog, *raw);
}

} // namespace

int main(int argc, char *argv[])
{
    // The Qt application object comes first; its arguments feed parseOptions.
    QCoreApplication app(argc, argv);
    QString error;
    const std::optional<LookupBenchOptions> options = parseOptions(app.arguments(), &error);
    if (!options) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        // Bad options exit with 2 before any database is touched.
        return 2;
    }
    // Backends run one after another, in the order the options list them.
    return runReportingFailures("kest-bench-lookups", [&] {
        for (Backend backend : options->backends)
            runBackend(*options, backend);
    });
}
