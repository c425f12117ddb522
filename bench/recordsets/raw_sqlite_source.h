#pragma once

#include "raw_record_source.h"
#include "raw_statements.h"

#include "common/log_columns.h"

struct sqlite3;
struct sqlite3_stmt;

class TCatalog;

// The record-set work straight on the sqlite3 C API, on the demo database file.
class RawSqliteSource final : public RawRecordSource
{
public:
    RawSqliteSource(const QString &file, const TCatalog &catalog);
    ~RawSqliteSource() override;

    QList<qint64> openRecordIds() override;
    void readFirstPage(int rows, ReadTotals &totals) override;
    qint64 countRecords() override;
    QList<TitleAndStatus> titlesAndStatuses(const QList<qint64> &ids) override;
    void writeTitlesAndStatuses(const QList<TitleAndStatus> &records) override;
    QList<qint64> overdueIds(const QDate &today) override;
    QList<TreePageRow> treePage(int rows, const QString &userId) override;

private:
    sqlite3_stmt *prepare(const QString &sql);
    void bindText(sqlite3_stmt *statement, int parameter, const QByteArray &text);
    void run(const char *sql);
    // Binds the parameters of "All Open Records", the first of a statement's.
    void bindOpenRecords(sqlite3_stmt *statement);
    QList<qint64> readIds(sqlite3_stmt *statement, const char *what);

    sqlite3 *m_db = nullptr;
    LogLayout m_layout;
    RawStatements m_sql;
};
