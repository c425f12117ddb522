#pragma once

#include "platform/engine/driver.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What one run of the engine benchmark does: which backends, how many rows,
// where the files go, and how to reach the PostgreSQL server.
struct BenchOptions
{
    QList<Engine::Backend> backends;
    int rows = 1000000;
    int findKeyCalls = 10000;
    quint64 seed = 20240613;
    QString workFolder;
    // Host, port, user, password and database from KEST_BENCH_PG_*.
    Engine::ConnectionParams postgres;
};

// Reads the command line and the environment; an error text on bad input.
std::optional<BenchOptions> parseBenchOptions(const QStringList &arguments, QString *error);
