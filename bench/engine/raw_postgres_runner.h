#pragma once

#include "bench_runner.h"
#include "common/log_columns.h"

#include "platform/engine/driver.h"

#include <vector>

struct pg_conn;
struct pg_result;

// The work done straight on libpq: server-side prepared statements with text
// parameters, a streamed scan, values read into the types the engine hands out.
class RawPostgresRunner final : public BenchRunner
{
public:
    // Connects and works in the given schema (RawPostgres::connect).
    RawPostgresRunner(const Engine::ConnectionParams &params, const LogLayout &layout);
    ~RawPostgresRunner() override;

    void startInserting() override;
    void insertBatch(const QList<QVariantList> &rows) override;
    void finishInserting() override {}
    void scan(ReadTotals &totals) override;
    void startFinding() override;
    void findKey(qint64 key, ReadTotals &totals) override;
    void finishFinding() override {}

private:
    void run(const char *sql);
    void prepare(const char *name, const QString &sql, int parameters);
    [[noreturn]] void fail(const char *what, pg_result *result = nullptr);

    pg_conn *m_connection = nullptr;
    LogLayout m_layout;
    std::vector<QByteArray> m_texts; // parameter texts of the row being stored
    std::vector<const char *> m_values;
};
