#pragma once

#include "common/bench_command_line.h"

#include <QStringList>

#include <optional>

// What one run of the record-set benchmark does. The demo databases are made
// beforehand by kest-setup (scripts/bench does it): the SQLite one in the
// folder "sqlite" of the work folder, the PostgreSQL one in a schema of the
// server's database. Both must hold `rows` work requests.
struct RecordSetOptions : BenchBasics
{
    // Each side's timed rounds per case; the median is reported.
    int rounds = 5;
    // Open, read the first page and close, this many times per round.
    int pageCycles = 200;
    // Record counts asked for per round.
    int countCalls = 20;
    QString postgresSchema = QStringLiteral("kest_bench_demo");

    // The SQLite demo database and the PostgreSQL one.
    Engine::ConnectionParams sqliteDatabase() const;
    Engine::ConnectionParams postgresDatabase() const;
};

// Reads the command line and the environment; an error text on bad input.
std::optional<RecordSetOptions> parseRecordSetOptions(const QStringList &arguments, QString *error);
