#pragma once

#include "common/bench_command_line.h"

#include <QStringList>

#include <optional>

// What one run of the engine benchmark does: which backends, how many rows,
// where the files go, how to reach the PostgreSQL server, how many keys to
// find and the seed of the rows.
struct BenchOptions : BenchBasics
{
    int findKeyCalls = 10000;
    quint64 seed = 20240613;
};

// Reads the command line and the environment; an error text on bad input.
std::optional<BenchOptions> parseBenchOptions(const QStringList &arguments, QString *error);
