#pragma once

#include "bench_runner.h"
#include "log_columns.h"

namespace Engine {
class Database;
}

// The same work through the engine: a Table on the work-request table,
// inserting and posting records, walking them and finding keys.
class EngineRunner final : public BenchRunner
{
public:
    EngineRunner(Engine::Database *database, const LogLayout &layout);

    double insertRows(const WorkRequestGenerator &generator, int count) override;
    double scan(ReadTotals &totals) override;
    double findKeys(const QList<qint64> &keys, ReadTotals &totals) override;

    // The peak resident memory of the last scan, in MB.
    double scanPeakMb() const { return m_scanPeakMb; }

private:
    Engine::Database *m_database;
    LogLayout m_layout;
    double m_scanPeakMb = 0;
};
