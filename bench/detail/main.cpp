// kest-bench-detail: the detail window and its change history against the
// raw database. For each backend, on one fresh database holding one work
// request with every field set, the database's own C library and the history
// take turns:
//   write_change    TQuilChangeHistory::writeChange of one change row for the
//                   work request, counter included, in a transaction of its
//                   own / the raw counter UPDATE (and read) and INSERT of the
//                   same row, in one transaction
//   render_history  the change history page of a request with 1,000 change
//                   rows (TQuilChangeHTML::render: rows read in key order,
//                   texts parsed, the page built) / the raw read of those
//                   rows in key order
//   project_tree    the Project Tree of an item inside a 1,000-item tree of
//                   depth 10 / one recursive query giving the same lines
// and then the detail window's cases on the demo data (detail_window_cases.h).

#include "detail_window_cases.h"
#include "project_tree_case.h"
#include "raw_postgres_change_writes.h"
#include "raw_sqlite_change_writes.h"

#include "common/bench_command_line.h"
#include "common/bench_main.h"
#include "common/bench_report.h"
#include "common/scratch_database.h"

#include "core/day_number.h"
#include "database/catalog.h"
#include "database/catalog_table_defs.h"
#include "database/change_number.h"
#include "database/high_water_mark.h"
#include "detail/change_html.h"
#include "detail/quil_change_history.h"
#include "platform/engine/backends.h"
#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/field.h"
#include "platform/engine/query.h"
#include "platform/engine/session.h"
#include "platform/engine/table.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

using Engine::Backend;
using Engine::FieldType;

namespace {

// This is the request the history side writes change rows for. writeWorkRequest stores it with
// every field filled, and integer fields get this id.
constexpr qint64 KestRequest = 1;
// The raw side writes the same rows for a request of its own, so each side's rows can be counted.
constexpr qint64 RawRequest = 2;
// Both sides use Section and User alike: Section goes into each change text, and User is both the
// login name and updatedBy.
const char *const Section = "Log";
const char *const User = "BENCH";

// Holds the shared bench options plus this program's own. parseOptions sets changeWrites and
// window; rounds has no option and stays 7.
struct DetailBenchOptions : BenchBasics
{
    int rounds = 7; // render_history: the median of these rounds per side
    int changeWrites = 2000; // write_change: change rows per side
    DetailWindowOptions window;
};

// Adds --writes and the detail window options to the common line, then parses it. --writes is read
// before the window options, so error holds the first failure's text; any failure returns nullopt.
std::optional<DetailBenchOptions> parseOptions(const QStringList &arguments, QString *error)
{
    BenchCommandLine line(QStringLiteral("The detail window and the change history against the raw database.\n"
                                         "The SQLite demo database is WORK-FOLDER/sqlite (kest-setup WORK-FOLDER/sqlite --demo N)."),
                          QStringLiteral("Work requests the demo databases hold (default 1000000)."),
                          QStringLiteral("kest-bench-detail"));
    const QCommandLineOption writes(QStringLiteral("writes"), QStringLiteral("Change rows to write per side (default 2000)."),
                                    QStringLiteral("N"), QStringLiteral("2000"));
    line.addOptions(DetailWindowOptions::commandLineOptions() << writes);
    const std::optional<BenchBasics> basics = line.parse(arguments, error);
    if (!basics)
        return std::nullopt;
    DetailBenchOptions options;
    // Copies the parsed basics into the base part; the fields of the derived struct keep their
    // defaults until they are set below.
    static_cast<BenchBasics &>(options) = *basics;
    const std::optional<qint64> writeCount =
        line.number(writes, 1, QStringLiteral("--writes needs a positive number."), error);
    const std::optional<DetailWindowOptions> window =
        writeCount ? DetailWindowOptions::read(line, error) : std::nullopt;
    if (!window)
        return std::nullopt;
    options.changeWrites = int(*writeCount);
    options.window = *window;
    return options;
}

// SQLite gets a raw writer on the database file; every other backend gets one on the PostgreSQL
// connection parameters.
std::unique_ptr<RawChangeWrites> rawSide(const Engine::ConnectionParams &params)
{
    if (params.backend == Backend::SQLite)
        return std::make_unique<RawSqliteChangeWrites>(params.databaseFile);
    return std::make_unique<RawPostgresChangeWrites>(params);
}

// A value for every field of the work request, of its type and within its size.
QVariant fullValue(const Engine::FieldDef &field, qint64 id)
{
    // A String field is cut to its size: a size of 10 keeps the first 10 characters, and a size of
    // 0 or less keeps the whole text.
    const QString words = QStringLiteral("%1 of the printer on the third floor").arg(field.name);
    switch (field.type) {
    case FieldType::String:
        return field.size > 0 ? words.left(field.size) : words;
    case FieldType::Memo: {
        QStringList lines;
        for (int i = 1; i <= 12; ++i)
            lines << QStringLiteral("%1, line %2: the tray jams after a few pages and the display shows E%3.")
                         .arg(field.name)
                         .arg(i)
                         .arg(i * 7);
        return lines.join(QStringLiteral("\r\n"));
    }
    case FieldType::SmallInt:
    case FieldType::Word:
    case FieldType::Boolean:
        return 1;
    // Integer and AutoInc fields all take the id, so any integer key of the row holds KestRequest.
    case FieldType::Integer:
    case FieldType::AutoInc:
        return id;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        return 2.5;
    case FieldType::Date:
        return 46100.0;
    case FieldType::Time:
        return 0.5;
    case FieldType::DateTime:
        return 46100.4375;
    // Types not listed here are stored as null.
    default:
        return QVariant();
    }
}

// Inserts one row that names every field of the catalog's log table definition, with one ? per
// field. The markers are bound positionally, in field order, to fullValue.
void writeWorkRequest(Engine::Database &database, const TCatalog &catalog)
{
    const Engine::TableDef def = catalogTableDef(catalog, CatalogTable::Log);
    QStringList names, marks;
    for (const Engine::FieldDef &field : def.fields) {
        names << field.name;
        marks << QStringLiteral("?");
    }
    Engine::Query insert(&database, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(def.name, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    for (int i = 0; i < def.fields.size(); ++i)
        insert.setParam(i, fullValue(def.fields.at(i), KestRequest), def.fields.at(i).type);
    insert.execSql();
}

// The values the request had before the save: a few plain fields and the description differ.
TQuilChangeHistory::Values valuesBefore(const TQuilChangeHistory &history, const Engine::Dataset &request,
                                        const TCatalog &catalog)
{
    const TFieldNames &f = catalog.fields();
    // Starts from the request's current values, keyed by upper-cased field name. It overrides four
    // plain fields and one phrase of the description, so the stored row differs from these
    // "before" values in those fields.
    TQuilChangeHistory::Values before = history.currentValues(request);
    before.insert(f.priority.toUpper(), QStringLiteral("Low"));
    before.insert(f.status.toUpper(), QStringLiteral("Open"));
    before.insert(f.owner.toUpper(), QStringLiteral("ANN"));
    before.insert(f.estEffort.toUpper(), QStringLiteral("1.5"));
    QString description = before.value(f.description.toUpper());
    description.replace(QStringLiteral("line 6: the tray jams"), QStringLiteral("line 6: the tray sticks"));
    before.insert(f.description.toUpper(), description);
    return before;
}

// Counts the change rows of one request id. Each side writes under its own id, so the two counts
// stay separate.
qint64 countRows(Engine::Database &database, const TCatalog &catalog, qint64 id)
{
    Engine::Query count(&database, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :id")
                                       .arg(catalog.tableName(CatalogTable::LogChg), catalog.fields().id));
    count.setParam(QStringLiteral("id"), id, FieldType::Integer);
    count.open();
    return count.field(0)->asInteger();
}

void writeChangeCase(const DetailBenchOptions &options, Backend backend, Engine::Database &database,
                     const TCatalog &catalog, const Engine::ConnectionParams &params)
{
    // The sides alternate in turns of 100 writes, so anything that shifts over the run falls on
    // both alike. 2000 writes make 20 turns; 250 would make three, the last only min(100, 250-200)
    // = 50.
    constexpr int WritesPerTurn = 100;
    const TFieldNames &f = catalog.fields();
    Engine::Table request(&database, catalog.tableName(CatalogTable::Log));
    request.open();
    // The request row supplies the current values and the updated time; without it there is
    // nothing to diff against.
    if (request.isEmpty())
        throw std::runtime_error("write_change: the work request is missing");
    TQuilChangeHistory history(database, catalog);
    history.setLoginName(QString::fromLatin1(User));
    const TQuilChangeHistory::Values before = valuesBefore(history, request, catalog);

    RawChangeWrites::Row row;
    row.id = RawRequest;
    // The raw side stores this text, built once by the history itself, so both sides write the
    // same row content.
    row.text = history.changeText(before, false, QString::fromLatin1(Section), request);
    row.updated = request.fieldByName(f.updated)->asFloat();
    row.updatedBy = QString::fromLatin1(User);
    if (row.text.isEmpty())
        throw std::runtime_error("write_change: the change text is empty");

    // The counter row exists before either side is timed.
    {
        THighWaterMark counter(&database, changeNumberCounterName(), catalog.tableName(CatalogTable::LogChg),
                               f.changeId, catalog);
        counter.take();
    }
    const std::unique_ptr<RawChangeWrites> raw = rawSide(params);
    // The raw writer is given the same change table, column names, revision table and counter name
    // that the history uses.
    raw->prepare(catalog.tableName(CatalogTable::LogChg), f.id, f.changeId, f.changeInfo, f.updated, f.updatedBy,
                 catalog.tableName(CatalogTable::RevTable), f.revision, f.revisionName, changeNumberCounterName());

    qint64 rawNs = 0, kestNs = 0;
    qint64 lastRaw = 0, lastKest = 0;
    for (int first = 0; first < options.changeWrites; first += WritesPerTurn) {
        const int count = std::min(WritesPerTurn, options.changeWrites - first);
        // timedNs gives the nanoseconds its lambda takes. Each turn times the raw batch, then the
        // history batch, and adds each to its own total.
        rawNs += timedNs([&] {
            for (int i = 0; i < count; ++i)
                lastRaw = raw->write(row);
        });
        kestNs += timedNs([&] {
            for (int i = 0; i < count; ++i)
                lastKest = history.writeChange(KestRequest, before, false, QString::fromLatin1(Section), request);
        });
    }
    // Each side must have written exactly changeWrites rows, for example 2000 raw and 2000 history
    // rows.
    const qint64 rawRows = countRows(database, catalog, RawRequest);
    const qint64 kestRows = countRows(database, catalog, KestRequest);
    if (rawRows != options.changeWrites || kestRows != options.changeWrites)
        throw std::runtime_error(QStringLiteral("write_change wrote %1 raw and %2 history rows, not %3 each")
                                     .arg(rawRows)
                                     .arg(kestRows)
                                     .arg(options.changeWrites)
                                     .toStdString());
    // Both sides drew from the one counter: the last number is the count of rows plus the warm-up's.
    if (std::max(lastRaw, lastKest) != 2 * qint64(options.changeWrites) + 1)
        throw std::runtime_error(QStringLiteral("write_change: the last change number is %1, not %2")
                                     .arg(std::max(lastRaw, lastKest))
                                     .arg(2 * qint64(options.changeWrites) + 1)
                                     .toStdString());
    // Both totals are reported in milliseconds.
    BenchReport::printRatio(QStringLiteral("write_change"), backend, QStringLiteral("raw_ms"), double(rawNs) / 1e6,
                            QStringLiteral("kest_ms"), double(kestNs) / 1e6);
}

// The page of a request with 1,000 change rows against reading those rows.
void renderHistoryCase(const DetailBenchOptions &options, Backend backend, Engine::Database &database,
                       const TCatalog &catalog, const Engine::ConnectionParams &params)
{
    // A third id keeps these rows apart from the write_change rows already in the table.
    constexpr qint64 RenderRequest = 3;
    constexpr int HistoryRows = 1000;
    const TFieldNames &f = catalog.fields();
    Engine::Table request(&database, catalog.tableName(CatalogTable::Log));
    request.open();
    TQuilChangeHistory history(database, catalog);
    history.setLoginName(QString::fromLatin1(User));
    RawChangeWrites::Row row;
    row.id = RenderRequest;
    row.text = history.changeText(valuesBefore(history, request, catalog), false, QString::fromLatin1(Section), request);
    row.updated = request.fieldByName(f.updated)->asFloat();
    row.updatedBy = QString::fromLatin1(User);
    const std::unique_ptr<RawChangeWrites> raw = rawSide(params);
    raw->prepare(catalog.tableName(CatalogTable::LogChg), f.id, f.changeId, f.changeInfo, f.updated, f.updatedBy,
                 catalog.tableName(CatalogTable::RevTable), f.revision, f.revisionName, changeNumberCounterName());
    // The 1000 rows are written through the raw side before any timing; the page then reads them
    // like any other history.
    for (int i = 0; i < HistoryRows; ++i)
        raw->write(row);

    QList<double> rawMs, kestMs;
    qsizetype pageLines = 0;
    // Each round times the raw read and then the render. A new TQuilChangeHTML is made for every
    // round, outside the timed part.
    for (int round = 0; round < options.rounds; ++round) {
        qint64 rows = 0;
        qint64 characters = 0;
        rawMs << double(timedNs([&] { rows = raw->readHistory(RenderRequest, characters); })) / 1e6;
        if (rows != HistoryRows)
            throw std::runtime_error(QStringLiteral("render_history: the raw read found %1 rows, not %2")
                                         .arg(rows)
                                         .arg(HistoryRows)
                                         .toStdString());
        TQuilChangeHTML page(&database, &catalog);
        kestMs << double(timedNs([&] { page.render(RenderRequest); })) / 1e6;
        pageLines = page.HTMLLines().size();
        if (pageLines == 0)
            throw std::runtime_error("render_history: the page is empty");
    }
    BenchReport::progress(QStringLiteral("  a page of %1 lines").arg(pageLines));
    // Reports the median of each side: with 7 rounds, this is sorted index 3.
    std::sort(rawMs.begin(), rawMs.end());
    std::sort(kestMs.begin(), kestMs.end());
    BenchReport::printRatio(QStringLiteral("render_history"), backend, QStringLiteral("raw_ms"),
                            rawMs.at(rawMs.size() / 2), QStringLiteral("kest_ms"), kestMs.at(kestMs.size() / 2));
}

void runBackend(const DetailBenchOptions &options, Backend backend)
{
    const QString label = BenchReport::backendLabel(backend);
    const TCatalog catalog(backend != Backend::SQLite, DriverType::PostgreSql);
    const Engine::ConnectionParams params = ScratchDatabase::fresh(options, backend, QStringLiteral("detail"));
    const ScratchDatabase::Cleanup cleanup(params);

    // A session holding the bench user and an alias "Kest" for the scratch database; all three
    // cases run on the database it yields.
    Engine::Session session;
    session.setUserName(QString::fromLatin1(User));
    session.addAlias(QStringLiteral("Kest"), params);
    Engine::Database &database = *session.database(QStringLiteral("Kest"));
    // Creates only the work-request, change, revision and relation tables that the three cases
    // touch.
    for (CatalogTable table : {CatalogTable::Log, CatalogTable::LogChg, CatalogTable::RevTable, CatalogTable::LogRel})
        database.createTable(catalogTableDef(catalog, table));
    writeWorkRequest(database, catalog);

    BenchReport::progress(
        QStringLiteral("%1: writing %2 change rows per side (target: within 2x)").arg(label).arg(options.changeWrites));
    // The order matters. write_change and render_history each write under their own ids 1, 2 and
    // 3, while project_tree adds its items from id 10001 on, clear of those.
    writeChangeCase(options, backend, database, catalog, params);
    BenchReport::progress(QStringLiteral("%1: rendering 1000 change rows (target: within 3x)").arg(label));
    renderHistoryCase(options, backend, database, catalog, params);
    BenchReport::progress(QStringLiteral("%1: the project tree of an item in a 1000-item tree (target: within 2x)").arg(label));
    ProjectTreeCase::run(backend, database, catalog, options.rounds);
}

} // namespace

int main(int argc, char *argv[])
{
    // The detail window's data controls need widgets, never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString error;
    const std::optional<DetailBenchOptions> options = parseOptions(app.arguments(), &error);
    if (!options) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        // Bad options return 2 before any database is touched.
        return 2;
    }
    // For each backend, this program's three cases run on a scratch database, and then the detail
    // window cases run on the demo data.
    return runReportingFailures("kest-bench-detail", [&] {
        for (Backend backend : options->backends) {
            runBackend(*options, backend);
            DetailWindowCases::run(*options, options->window, backend);
        }
    });
}
