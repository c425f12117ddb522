/*
 * Writes and reads change-history rows through libpq. prepare registers three named server-side
 * statements and stores the counter name; write and readHistory then execute those names with
 * every value sent as text, so prepare must run first. Each write is its own BEGIN..COMMIT that
 * raises the counter, reads the new number and inserts the row with it, rolling back on any
 * failure before rethrowing. Status checks hand failures to RawPostgres::fail.
 */
#include "raw_postgres_change_writes.h"

#include "common/raw_day_text.h"
#include "common/raw_postgres.h"

#include <libpq-fe.h>

#include <charconv>
#include <cmath>
#include <stdexcept>

// The connection is opened here and owned until the destructor finishes it.
RawPostgresChangeWrites::RawPostgresChangeWrites(const Engine::ConnectionParams &params)
    : m_connection(RawPostgres::connect(params))
{
}

RawPostgresChangeWrites::~RawPostgresChangeWrites()
{
    PQfinish(m_connection);
}

void RawPostgresChangeWrites::prepareOne(const char *name, const QString &sql, int parameters)
{
    // The parameter count tells the server how many $ marks to expect; null types let it infer
    // them from context. The temporary UTF-8 array lives until the call returns.
    PGresult *result = PQprepare(m_connection, name, sql.toUtf8().constData(), parameters, nullptr);
    if (PQresultStatus(result) != PGRES_COMMAND_OK)
        RawPostgres::fail(m_connection, "prepare", result);
    PQclear(result);
}

void RawPostgresChangeWrites::prepare(const QString &changeTable, const QString &idField, const QString &changeIdField,
                                      const QString &changeInfoField, const QString &updatedField,
                                      const QString &updatedByField, const QString &revTable, const QString &valueField,
                                      const QString &nameField, const QString &counterName)
{
    prepareOne("raise",
               QStringLiteral("UPDATE %1 SET %2 = %2 + 1 WHERE %3 = $1 RETURNING %2").arg(revTable, valueField, nameField),
               1);
    prepareOne("insert", QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6) VALUES ($1, $2, $3, $4, $5)")
                             .arg(changeTable, idField, changeIdField, changeInfoField, updatedField, updatedByField),
               5);
    // Rows come in change-number order within the request; column 3 is the change text.
    prepareOne("history",
               QStringLiteral("SELECT %2, %3, %4, %5 FROM %1 WHERE %6 = $1 ORDER BY %6, %2")
                   .arg(changeTable, changeIdField, updatedField, updatedByField, changeInfoField, idField),
               1);
    // Kept as UTF-8 so each write passes it as a parameter without converting again.
    m_counterName = counterName.toUtf8();
}

qint64 RawPostgresChangeWrites::readHistory(qint64 id, qint64 &characters)
{
    const QByteArray idText = QByteArray::number(id);
    const char *values[] = {idText.constData()};
    // Null lengths and formats mean text parameters; the final 0 asks for text results.
    PGresult *result = PQexecPrepared(m_connection, "history", 1, values, nullptr, nullptr, 0);
    if (PQresultStatus(result) != PGRES_TUPLES_OK)
        RawPostgres::fail(m_connection, "history", result);
    const int rows = PQntuples(result);
    for (int row = 0; row < rows; ++row)
        characters += QString::fromUtf8(PQgetvalue(result, row, 3), PQgetlength(result, row, 3)).size();
    PQclear(result);
    return rows;
}

qint64 RawPostgresChangeWrites::write(const Row &row)
{
    // The counter raise and the insert share this transaction, so a failed insert also undoes the
    // increment.
    RawPostgres::run(m_connection, "BEGIN");
    try {
        const char *counter[] = {m_counterName.constData()};
        PGresult *raised = PQexecPrepared(m_connection, "raise", 1, counter, nullptr, nullptr, 0);
        if (PQresultStatus(raised) != PGRES_TUPLES_OK)
            RawPostgres::fail(m_connection, "counter", raised);
        // The result is cleared here because the throw bypasses the clearing below.
        if (PQntuples(raised) != 1) {
            PQclear(raised);
            throw std::runtime_error("the raw change writes found no counter row");
        }
        double value = 0;
        const char *digits = PQgetvalue(raised, 0, 0);
        // Parsing as a double accepts both "42" and "42.0", and llround turns either into 42.
        std::from_chars(digits, digits + PQgetlength(raised, 0, 0), value);
        PQclear(raised);
        const qint64 number = std::llround(value);

        const QByteArray id = QByteArray::number(row.id);
        const QByteArray numberText = QByteArray::number(number);
        const QByteArray text = row.text.toUtf8();
        char updated[32];
        // The formatter returns the length it wrote; copying into a QByteArray gives the
        // null-terminated text libpq reads.
        const int updatedLength = RawDayText::format(row.updated, true, updated);
        const QByteArray updatedText(updated, updatedLength);
        const QByteArray user = row.updatedBy.toUtf8();
        const char *values[] = {id.constData(), numberText.constData(), text.constData(), updatedText.constData(),
                                user.constData()};
        PGresult *inserted = PQexecPrepared(m_connection, "insert", 5, values, nullptr, nullptr, 0);
        if (PQresultStatus(inserted) != PGRES_COMMAND_OK)
            RawPostgres::fail(m_connection, "insert", inserted);
        PQclear(inserted);
        RawPostgres::run(m_connection, "COMMIT");
        return number;
    } catch (...) {
        // The ROLLBACK result is discarded and its own failure ignored, so the original exception
        // is what propagates.
        PQclear(PQexec(m_connection, "ROLLBACK"));
        throw;
    }
}
