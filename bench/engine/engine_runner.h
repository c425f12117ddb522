#pragma once

#include "bench_runner.h"
#include "common/log_columns.h"

#include <memory>

namespace Engine {
class Database;
class Field;
class Table;
} // namespace Engine

// The same work through the engine: a Table on the work-request table,
// inserting and posting records, walking them and finding keys.
class EngineRunner final : public BenchRunner
{
public:
    EngineRunner(Engine::Database *database, const LogLayout &layout);
    ~EngineRunner() override;

    void startInserting() override;
    void insertBatch(const QList<QVariantList> &rows) override;
    void finishInserting() override;
    void scan(ReadTotals &totals) override;
    void startFinding() override;
    void findKey(qint64 key, ReadTotals &totals) override;
    void finishFinding() override;

private:
    Engine::Database *m_database;
    LogLayout m_layout;
    std::unique_ptr<Engine::Table> m_table;
    QList<Engine::Field *> m_fields;
};
