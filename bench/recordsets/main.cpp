// kest-bench-recordsets: record sets (TFilterTable) against the raw database
// on the demo data of kest-setup. For each backend, in one run, the raw side
// (the database's own C library) and TFilterTable read the same database in
// turns: a filtered and sorted record set, the first page of a plain one,
// re-testing changed records, record counts, the memory of a key list, and
// the calculated fields of overdue records and of a page with relations.

#include "calculated_fields_check.h"
#include "kest_record_sets.h"
#include "raw_postgres_source.h"
#include "raw_record_source.h"
#include "raw_sqlite_source.h"
#include "recordset_cases.h"
#include "recordset_options.h"

#include "common/bench_main.h"
#include "common/bench_report.h"

#include "database/catalog.h"
#include "platform/engine/database.h"
#include "platform/engine/session.h"
#include "recordsets/filter_catalog_hooks.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <stdexcept>

using Engine::Backend;

namespace {

std::unique_ptr<RawRecordSource> rawSource(const Engine::ConnectionParams &params, const TCatalog &catalog)
{
    if (params.backend == Backend::SQLite)
        return std::make_unique<RawSqliteSource>(params.databaseFile, catalog);
    return std::make_unique<RawPostgresSource>(params, catalog);
}

void runBackend(const RecordSetOptions &options, Backend backend)
{
    const QString label = BenchReport::backendLabel(backend);
    const Engine::ConnectionParams params =
        backend == Backend::SQLite ? options.sqliteDatabase() : options.postgresDatabase();
    if (backend == Backend::SQLite && !QFileInfo::exists(params.databaseFile))
        throw std::runtime_error(QStringLiteral("no demo database at %1: make it with kest-setup %2/sqlite --demo %3")
                                     .arg(params.databaseFile, options.workFolder)
                                     .arg(options.rows)
                                     .toStdString());

    // As at start-up: the catalog of the database kind, and the filter hooks
    // from it, so filters write the server's SQL.
    setUpCatalog(backend != Backend::SQLite, DriverType::PostgreSql);
    const TCatalog &catalog = ::catalog();
    const FilterHooks::Scope hooks(FilterHooks::catalogHooks(catalog));

    std::unique_ptr<RawRecordSource> raw = rawSource(params, catalog);
    const qint64 stored = raw->countRecords();
    if (stored != options.rows)
        throw std::runtime_error(QStringLiteral("the %1 demo database holds %2 work requests, not %3: make it anew")
                                     .arg(label)
                                     .arg(stored)
                                     .arg(options.rows)
                                     .toStdString());

    Engine::Session session;
    session.addAlias(QStringLiteral("Demo"), params);
    KestRecordSets kest(session.database(QStringLiteral("Demo")), catalog);
    const RecordSetCase cases{*raw, kest, catalog, options, backend};

    // The memory first, while the heap holds nothing of the other cases.
    BenchReport::progress(QStringLiteral("%1: key list of %2 records").arg(label).arg(options.rows));
    cases.keyListMemory();
    BenchReport::progress(QStringLiteral("%1: all open records, sorted and filtered").arg(label));
    cases.openSortedFiltered();
    BenchReport::progress(QStringLiteral("%1: the All Open Records tab, opened and scrolled").arg(label));
    cases.openTabAndScroll();
    BenchReport::progress(QStringLiteral("%1: first page in plain mode").arg(label));
    cases.plainFirstPage();
    BenchReport::progress(QStringLiteral("%1: refreshing changed records").arg(label));
    cases.refreshChanged();
    BenchReport::progress(QStringLiteral("%1: record counts").arg(label));
    cases.recordCounts();

    BenchReport::progress(QStringLiteral("%1: calculated fields, checked on hand-made work requests").arg(label));
    CalculatedFieldsCheck::run(options, backend, catalog);
    const CalculatedFieldsKestSide calculated = kest.calculatedFields();
    BenchReport::progress(QStringLiteral("%1: overdue open records by due date").arg(label));
    cases.overdueByDueDate(calculated);
    BenchReport::progress(QStringLiteral("%1: a page with child counts, effort totals and note marks").arg(label));
    cases.treePage(calculated);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString error;
    const std::optional<RecordSetOptions> options = parseRecordSetOptions(app.arguments(), &error);
    if (!options) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    return runReportingFailures("kest-bench-recordsets", [&] {
        for (Backend backend : options->backends)
            runBackend(*options, backend);
    });
}
