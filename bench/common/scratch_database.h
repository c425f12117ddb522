#pragma once

#include "bench_command_line.h"

#include "platform/engine/driver.h"

#include <QElapsedTimer>
#include <QString>

// A database a benchmark run makes for itself: a fresh SQLite file in the
// work folder, or a schema of its own on the PostgreSQL server, dropped when
// the run ends however it ends.
namespace ScratchDatabase {

// `name` names the file ("lookups" makes lookups.db) and the schema
// ("kest_bench_lookups_" + the process id).
Engine::ConnectionParams fresh(const BenchBasics &options, Engine::Backend backend, const QString &name);

class Cleanup
{
public:
    explicit Cleanup(const Engine::ConnectionParams &params) : m_params(params) {}
    ~Cleanup();
    Cleanup(const Cleanup &) = delete;
    Cleanup &operator=(const Cleanup &) = delete;

private:
    Engine::ConnectionParams m_params;
};

} // namespace ScratchDatabase

// Nanoseconds the work took.
template<typename Work>
qint64 timedNs(Work &&work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed();
}
