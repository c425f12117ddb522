/*
 * Declares the three detail-window options as function-local statics, so the same
 * QCommandLineOption objects are both offered to the parser and later read back by read(). read()
 * turns the parsed line into a DetailWindowOptions, stopping at the first bad value and leaving
 * its text in error. The schema name must pass Engine::isPlainIdentifier before postgresDatabase()
 * puts it into the PostgreSQL connection parameters.
 */
#include "detail_window_options.h"

#include "database/database_location.h"

#include <QDir>

namespace {

const QCommandLineOption &retargetOption()
{
    static const QCommandLineOption option(QStringLiteral("retargets"),
                                           QStringLiteral("Records the detail window moves to, per side (default 1000)."),
                                           QStringLiteral("N"), QStringLiteral("1000"));
    return option;
}

const QCommandLineOption &saveOption()
{
    static const QCommandLineOption option(
        QStringLiteral("saves"), QStringLiteral("Saved edits, saved new requests, added notes and relations, each per side (default 300)."),
        QStringLiteral("N"), QStringLiteral("300"));
    return option;
}

const QCommandLineOption &schemaOption()
{
    static const QCommandLineOption option(QStringLiteral("schema"),
                                           QStringLiteral("PostgreSQL schema of the demo data."),
                                           QStringLiteral("name"), QStringLiteral("kest_bench_demo"));
    return option;
}

} // namespace

QList<QCommandLineOption> DetailWindowOptions::commandLineOptions()
{
    return {retargetOption(), saveOption(), schemaOption()};
}

std::optional<DetailWindowOptions> DetailWindowOptions::read(const BenchCommandLine &line, QString *error)
{
    DetailWindowOptions options;
    // The 1 is the lowest value accepted, which matches the "positive number" text: --retargets 0
    // gives nullopt.
    const auto retargets =
        line.number(retargetOption(), 1, QStringLiteral("--retargets needs a positive number."), error);
    // Saves are read only when retargets was good, so error keeps the first failure's text. A null
    // retargets then falls through to the same return as a null saves.
    const auto saves =
        retargets ? line.number(saveOption(), 1, QStringLiteral("--saves needs a positive number."), error) : std::nullopt;
    if (!saves)
        return std::nullopt;
    options.retargets = int(*retargets);
    options.saves = int(*saves);
    options.postgresSchema = line.value(schemaOption());
    // The name has to consist of letters, digits and underscores: "kest_bench_demo" passes, while
    // "demo-1" fails on the hyphen.
    if (!Engine::isPlainIdentifier(options.postgresSchema)) {
        *error = QStringLiteral("--schema needs a plain name (letters, digits, _).");
        return std::nullopt;
    }
    return options;
}

QString DetailWindowOptions::sqliteDemoFile(const BenchBasics &basics)
{
    // The kept demo file is WORK-FOLDER/sqlite/Database/ followed by the catalog's database file
    // name.
    return QDir(basics.workFolder).filePath(QStringLiteral("sqlite/Database/") + DatabaseLocation::DatabaseFileName);
}

Engine::ConnectionParams DetailWindowOptions::postgresDatabase(const BenchBasics &basics) const
{
    // The schema is the only change, so every other connection field comes unchanged from
    // basics.postgres.
    Engine::ConnectionParams params = basics.postgres;
    params.schema = postgresSchema;
    return params;
}
