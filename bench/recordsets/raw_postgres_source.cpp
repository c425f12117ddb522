/*
 * Runs the raw side's record-set statements over one libpq connection, with the PostgreSQL SQL
 * from rawStatements and the catalog's log layout fixed in the constructor. Every statement goes
 * through execute, which sends all parameters as UTF-8 text and throws through RawPostgres::fail
 * when the status is not the one expected. Each result is then held by a ResultHolder, so it is
 * cleared whether the reading returns or throws. Statements over "All Open Records" take its
 * parameters first, and the day, page size or user follow in the order the placeholders are
 * numbered. The writes share one BEGIN and COMMIT and are rolled back on any exception.
 */
#include "raw_postgres_source.h"

#include "open_records.h"

#include "common/raw_postgres.h"

#include <libpq-fe.h>

#include <memory>
#include <vector>

namespace {

// Clears the result however the reading ends.
using ResultHolder = std::unique_ptr<PGresult, decltype(&PQclear)>;

// Parses the value's text in place, without copying. Results are requested as text, so an integer
// arrives as decimal digits; a NULL (empty text) or a non-number gives 0.
qint64 integerValue(const PGresult *result, int row, int column)
{
    return QByteArray::fromRawData(PQgetvalue(result, row, column), PQgetlength(result, row, column)).toLongLong();
}

// Uses the exact byte length from PQgetlength rather than relying on the terminator.
QString textValue(const PGresult *result, int row, int column)
{
    return QString::fromUtf8(PQgetvalue(result, row, column), PQgetlength(result, row, column));
}

} // namespace

RawPostgresSource::RawPostgresSource(const Engine::ConnectionParams &params, const TCatalog &catalog)
    : m_connection(RawPostgres::connect(params)), m_layout(logLayout(catalog)), m_sql(rawStatements(Engine::Backend::PostgreSQL, catalog))
{
}

RawPostgresSource::~RawPostgresSource()
{
    PQfinish(m_connection);
}

// The pointers point into the caller's byte arrays, which outlive the call. Null types, lengths
// and formats let the server infer each type and read every value as terminated text; the final 0
// asks for text results, which the readers above parse.
PGresult *RawPostgresSource::execute(const QString &sql, const QList<QByteArray> &parameters, bool returnsRows)
{
    std::vector<const char *> values;
    for (const QByteArray &value : parameters)
        values.push_back(value.constData());
    PGresult *result = PQexecParams(m_connection, sql.toUtf8().constData(), int(values.size()), nullptr, values.data(),
                                    nullptr, nullptr, 0);
    // A query must report PGRES_TUPLES_OK and a command PGRES_COMMAND_OK. Anything else goes to
    // RawPostgres::fail, including a null result, whose status reads as a fatal error.
    if (PQresultStatus(result) != (returnsRows ? PGRES_TUPLES_OK : PGRES_COMMAND_OK))
        RawPostgres::fail(m_connection, returnsRows ? "query" : "command", result);
    return result;
}

// The values are converted to UTF-8 on every call, so each statement gets its own copies.
QList<QByteArray> RawPostgresSource::openRecordsParameters()
{
    QList<QByteArray> parameters;
    for (const QString &value : OpenRecords::parameters())
        parameters.append(value.toUtf8());
    return parameters;
}

QList<qint64> RawPostgresSource::readIds(const QString &sql, const QList<QByteArray> &parameters)
{
    const ResultHolder result(execute(sql, parameters, true), &PQclear);
    const int rows = PQntuples(result.get());
    QList<qint64> ids;
    ids.reserve(rows);
    for (int row = 0; row < rows; ++row)
        ids.append(integerValue(result.get(), row, 0));
    return ids;
}

QList<qint64> RawPostgresSource::openRecordIds()
{
    return readIds(m_sql.openRecords, openRecordsParameters());
}

QList<qint64> RawPostgresSource::overdueIds(const QDate &today)
{
    // The day follows the open-records parameters as ISO "yyyy-MM-dd" text, the form the statement
    // compares against.
    return readIds(m_sql.overdueIds, openRecordsParameters() << today.toString(Qt::ISODate).toUtf8());
}

QList<TreePageRow> RawPostgresSource::treePage(int rows, const QString &userId)
{
    // The page size is sent as decimal text, and the user is upper-cased to match the statement's
    // case-insensitive comparison.
    const ResultHolder result(
        execute(m_sql.treePage, openRecordsParameters() << QByteArray::number(rows) << userId.toUpper().toUtf8(), true),
        &PQclear);
    QList<TreePageRow> page;
    for (int row = 0, count = PQntuples(result.get()); row < count; ++row)
        page.append({integerValue(result.get(), row, 0), integerValue(result.get(), row, 1),
                     textValue(result.get(), row, 2).toDouble(), int(integerValue(result.get(), row, 3)),
                     int(integerValue(result.get(), row, 4))});
    return page;
}

void RawPostgresSource::readFirstPage(int rows, ReadTotals &totals)
{
    // This statement's only parameter is its LIMIT; each column's type is found through
    // scanIndexes in the layout, in the same order as the SELECT list.
    const ResultHolder result(execute(m_sql.firstPage, {QByteArray::number(rows)}, true), &PQclear);
    for (int row = 0, count = PQntuples(result.get()); row < count; ++row) {
        ++totals.rows;
        for (int column = 0; column < m_layout.scanIndexes.size(); ++column)
            RawPostgres::addValue(result.get(), row, column,
                                  m_layout.table.fields.at(m_layout.scanIndexes.at(column)).type, totals);
    }
}

qint64 RawPostgresSource::countRecords()
{
    const ResultHolder result(execute(m_sql.count, {}, true), &PQclear);
    // COUNT always yields exactly one row, so row 0 is read without a check.
    return integerValue(result.get(), 0, 0);
}

QList<TitleAndStatus> RawPostgresSource::titlesAndStatuses(const QList<qint64> &ids)
{
    QList<TitleAndStatus> records;
    for (qint64 id : ids) {
        // One round trip per identifier; anything but exactly one row means the identifier matched
        // nothing.
        const ResultHolder result(execute(m_sql.readTitleAndStatus, {QByteArray::number(id)}, true), &PQclear);
        if (PQntuples(result.get()) != 1)
            RawPostgres::fail(m_connection, "read title and status: no such work request");
        records.append({id, textValue(result.get(), 0, 0), textValue(result.get(), 0, 1)});
    }
    return records;
}

void RawPostgresSource::writeTitlesAndStatuses(const QList<TitleAndStatus> &records)
{
    // All updates share one transaction, so the batch is applied whole or not at all.
    RawPostgres::run(m_connection, "BEGIN");
    try {
        for (const TitleAndStatus &record : records) {
            const ResultHolder result(
                execute(m_sql.writeTitleAndStatus, {record.title.toUtf8(), record.status.toUtf8(), QByteArray::number(record.id)}, false),
                &PQclear);
            // PQcmdTuples gives the affected-row count as text. Anything but "1" aborts the whole
            // batch through the catch below.
            if (QByteArray(PQcmdTuples(result.get())) != "1")
                RawPostgres::fail(m_connection, "write title and status: no such work request");
        }
    } catch (...) {
        // The ROLLBACK result is cleared and ignored, so the exception that caused it is the one
        // rethrown.
        PQclear(PQexec(m_connection, "ROLLBACK"));
        throw;
    }
    RawPostgres::run(m_connection, "COMMIT");
}
