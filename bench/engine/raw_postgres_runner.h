#pragma once

#include "bench_runner.h"
#include "log_columns.h"

#include "platform/engine/driver.h"

struct pg_conn;
struct pg_result;

// The work done straight on libpq: server-side prepared statements with text
// parameters, a streamed scan, values read into the types the engine hands out.
class RawPostgresRunner final : public BenchRunner
{
public:
    // Connects and works in the given schema (the search path).
    RawPostgresRunner(const Engine::ConnectionParams &params, const LogLayout &layout);
    ~RawPostgresRunner() override;

    double insertRows(const WorkRequestGenerator &generator, int count) override;
    double scan(ReadTotals &totals) override;
    double findKeys(const QList<qint64> &keys, ReadTotals &totals) override;

private:
    void run(const char *sql);
    void prepare(const char *name, const QString &sql, int parameters);
    [[noreturn]] void fail(const char *what, pg_result *result = nullptr);

    pg_conn *m_connection = nullptr;
    LogLayout m_layout;
};
