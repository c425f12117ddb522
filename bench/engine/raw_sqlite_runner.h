#pragma once

#include "bench_runner.h"
#include "common/log_columns.h"

#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The work done straight on the sqlite3 C API: prepared statements, bound
// values, columns read into the types the engine hands out.
class RawSqliteRunner final : public BenchRunner
{
public:
    // Opens the file the way the engine does (RawSqlite::open).
    RawSqliteRunner(const QString &file, const LogLayout &layout);
    ~RawSqliteRunner() override;

    void startInserting() override;
    void insertBatch(const QList<QVariantList> &rows) override;
    void finishInserting() override;
    void scan(ReadTotals &totals) override;
    void startFinding() override;
    void findKey(qint64 key, ReadTotals &totals) override;
    void finishFinding() override;

private:
    sqlite3_stmt *prepare(const QString &sql);
    void step(sqlite3_stmt *statement);
    void run(const char *sql);
    [[noreturn]] void fail(const char *what);

    sqlite3 *m_db = nullptr;
    LogLayout m_layout;
    sqlite3_stmt *m_insert = nullptr;
    sqlite3_stmt *m_begin = nullptr;
    sqlite3_stmt *m_commit = nullptr;
    sqlite3_stmt *m_find = nullptr;
    std::vector<QByteArray> m_texts; // bound texts, alive until the row is stored
};
