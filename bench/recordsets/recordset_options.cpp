/*
 * Parses the record-set bench's command line into RecordSetOptions and derives the connection to
 * each demo database from it. The shared basics are parsed first, then rounds, cycles and counts.
 * Each of these is read only when the one before it succeeded, so `error` holds the first failure,
 * and the schema name is checked last.
 */
#include "recordset_options.h"

#include "database/database_location.h"

#include <QDir>

Engine::ConnectionParams RecordSetOptions::sqliteDatabase() const
{
    Engine::ConnectionParams params;
    params.backend = Engine::Backend::SQLite;
    // The file is WORK-FOLDER/sqlite/Database/ followed by the demo database's file name.
    params.databaseFile = QDir(workFolder).filePath(QStringLiteral("sqlite/Database/") + DatabaseLocation::DatabaseFileName);
    return params;
}

Engine::ConnectionParams RecordSetOptions::postgresDatabase() const
{
    // Starts from the parsed PostgreSQL parameters and replaces only the schema.
    Engine::ConnectionParams params = postgres;
    params.schema = postgresSchema;
    return params;
}

std::optional<RecordSetOptions> parseRecordSetOptions(const QStringList &arguments, QString *error)
{
    BenchCommandLine commandLine(
        QStringLiteral("Times filtered and sorted record sets against the raw database on the demo data of kest-setup.\n"
                       "The SQLite demo database is WORK-FOLDER/sqlite (kest-setup WORK-FOLDER/sqlite --demo N)."),
        QStringLiteral("Work requests the demo databases hold."), QStringLiteral("kest-bench-recordsets"));
    const QCommandLineOption rounds(QStringLiteral("rounds"), QStringLiteral("Timed rounds per case (the median is reported)."),
                                    QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption cycles(QStringLiteral("cycles"),
                                    QStringLiteral("Open, read the first page and close, per round."),
                                    QStringLiteral("N"), QStringLiteral("200"));
    const QCommandLineOption counts(QStringLiteral("counts"), QStringLiteral("Record counts per round."),
                                    QStringLiteral("N"), QStringLiteral("20"));
    const QCommandLineOption schema(QStringLiteral("schema"),
                                    QStringLiteral("PostgreSQL schema of the demo data."), QStringLiteral("name"),
                                    QStringLiteral("kest_bench_demo"));
    commandLine.addOptions({rounds, cycles, counts, schema});
    const std::optional<BenchBasics> basics = commandLine.parse(arguments, error);
    if (!basics)
        return std::nullopt;

    RecordSetOptions options;
    // Copies the parsed basics into the options' base part; the remaining fields are filled below.
    static_cast<BenchBasics &>(options) = *basics;
    // Each count must be at least 1. A null optional stops the chain, and countCount is null
    // whenever any one of the three failed.
    const auto roundCount = commandLine.number(rounds, 1, QStringLiteral("--rounds needs a positive number."), error);
    const auto cycleCount = roundCount ? commandLine.number(cycles, 1, QStringLiteral("--cycles needs a positive number."), error)
                                       : std::nullopt;
    const auto countCount = cycleCount ? commandLine.number(counts, 1, QStringLiteral("--counts needs a positive number."), error)
                                       : std::nullopt;
    if (!countCount)
        return std::nullopt;
    options.rounds = int(*roundCount);
    options.pageCycles = int(*cycleCount);
    options.countCalls = int(*countCount);
    options.postgresSchema = commandLine.value(schema);
    // Rejects any schema name that is not made of letters, digits and _ only.
    if (!Engine::isPlainIdentifier(options.postgresSchema)) {
        *error = QStringLiteral("--schema needs a plain name (letters, digits, _).");
        return std::nullopt;
    }
    return options;
}
