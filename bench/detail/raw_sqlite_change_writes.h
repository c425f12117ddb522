/*
 * Declares a RawChangeWrites side that holds one sqlite3 connection and its prepared statements
 * for begin, counter raise, insert, commit, rollback and history, along with the counter's name.
 */
#pragma once

#include "raw_change_writes.h"

struct sqlite3;
struct sqlite3_stmt;

// Change rows through sqlite3, prepared statements, BEGIN IMMEDIATE as the engine writes.
class RawSqliteChangeWrites : public RawChangeWrites
{
public:
    explicit RawSqliteChangeWrites(const QString &file);
    ~RawSqliteChangeWrites() override;

    void prepare(const QString &changeTable, const QString &idField, const QString &changeIdField,
                 const QString &changeInfoField, const QString &updatedField, const QString &updatedByField,
                 const QString &revTable, const QString &valueField, const QString &nameField,
                 const QString &counterName) override;
    qint64 write(const Row &row) override;
    qint64 readHistory(qint64 id, qint64 &characters) override;

private:
    sqlite3_stmt *statement(const QString &sql);
    void step(sqlite3_stmt *statement, const char *what);
    void rollback();

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_begin = nullptr;
    sqlite3_stmt *m_raise = nullptr;
    sqlite3_stmt *m_insert = nullptr;
    sqlite3_stmt *m_commit = nullptr;
    sqlite3_stmt *m_rollback = nullptr;
    sqlite3_stmt *m_history = nullptr;
    // The counter's name as a byte array, the form that the sqlite3 text binding calls take.
    QByteArray m_counterName;
};
