#pragma once

#include "common/bench_command_line.h"

#include <QString>

#include <optional>

// What the detail window cases are told, beside --backend and --n (the work
// requests of the demo data). The demo databases are made beforehand by
// kest-setup (scripts/bench does it): the SQLite one in the folder "sqlite" of
// the work folder, the PostgreSQL one in a schema of the server's database.
// The SQLite one is copied before the saves, so the kept demo data stays as it
// was made; the PostgreSQL one is loaded afresh for every run.
struct DetailWindowOptions
{
    int retargets = 1000;    // records the window is moved to, per side
    int saves = 300;         // saved edits, new requests, notes and relations, each per side
    QString postgresSchema = QStringLiteral("kest_bench_demo");

    // The options as the command line offers them.
    static QList<QCommandLineOption> commandLineOptions();
    // Reads them after BenchCommandLine::parse; an error text on bad input.
    static std::optional<DetailWindowOptions> read(const BenchCommandLine &line, QString *error);

    // The kept SQLite demo database, and the PostgreSQL one.
    static QString sqliteDemoFile(const BenchBasics &basics);
    Engine::ConnectionParams postgresDatabase(const BenchBasics &basics) const;
};
