#pragma once

#include "raw_record_source.h"
#include "raw_statements.h"

#include "common/log_columns.h"

#include "platform/engine/driver.h"

struct pg_conn;
struct pg_result;

class TCatalog;

// The record-set work straight on libpq, on the demo schema.
class RawPostgresSource final : public RawRecordSource
{
public:
    RawPostgresSource(const Engine::ConnectionParams &params, const TCatalog &catalog);
    ~RawPostgresSource() override;

    QList<qint64> openRecordIds() override;
    void readFirstPage(int rows, ReadTotals &totals) override;
    qint64 countRecords() override;
    QList<TitleAndStatus> titlesAndStatuses(const QList<qint64> &ids) override;
    void writeTitlesAndStatuses(const QList<TitleAndStatus> &records) override;
    QList<qint64> overdueIds(const QDate &today) override;
    QList<TreePageRow> treePage(int rows, const QString &userId) override;

private:
    // Runs a statement with text parameters; the result has rows or, for a
    // command, none. Throws on failure.
    pg_result *execute(const QString &sql, const QList<QByteArray> &parameters, bool returnsRows);
    // The parameters of "All Open Records", the first of a statement's.
    static QList<QByteArray> openRecordsParameters();
    QList<qint64> readIds(const QString &sql, const QList<QByteArray> &parameters);

    pg_conn *m_connection = nullptr;
    LogLayout m_layout;
    RawStatements m_sql;
};
