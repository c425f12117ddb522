#pragma once

#include "bench_runner.h"
#include "log_columns.h"

struct sqlite3;
struct sqlite3_stmt;

// The work done straight on the sqlite3 C API: prepared statements, bound
// values, columns read into the types the engine hands out.
class RawSqliteRunner final : public BenchRunner
{
public:
    // Opens the file the way the engine does (no mutex, busy wait, rollback journal).
    RawSqliteRunner(const QString &file, const LogLayout &layout);
    ~RawSqliteRunner() override;

    double insertRows(const WorkRequestGenerator &generator, int count) override;
    double scan(ReadTotals &totals) override;
    double findKeys(const QList<qint64> &keys, ReadTotals &totals) override;

private:
    sqlite3_stmt *prepare(const QString &sql);
    void run(const char *sql);
    [[noreturn]] void fail(const char *what);

    sqlite3 *m_db = nullptr;
    LogLayout m_layout;
};
