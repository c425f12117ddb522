/*
 * Runs the benchmark's insert, scan and key lookup phases straight through libpq on one
 * connection, which the runner owns and closes in its destructor. startInserting must come before
 * insertBatch: it prepares "raw_insert" with one $n parameter per field and sizes m_texts and
 * m_values, which every row then reuses. startFinding likewise prepares "raw_find" for findKey.
 * Every error goes through RawPostgres::fail, declared noreturn, so no caller carries on past a
 * failed call.
 */
#include "raw_postgres_runner.h"

#include "common/raw_day_text.h"
#include "common/raw_field_kind.h"
#include "common/raw_postgres.h"

#include <libpq-fe.h>

#include <charconv>
#include <stdexcept>
#include <vector>

using Engine::FieldType;

RawPostgresRunner::RawPostgresRunner(const Engine::ConnectionParams &params, const LogLayout &layout)
    : m_connection(RawPostgres::connect(params)), m_layout(layout)
{
}

RawPostgresRunner::~RawPostgresRunner()
{
    // Prepared statements live in the server session, so closing the connection also drops them.
    PQfinish(m_connection);
}

void RawPostgresRunner::fail(const char *what, PGresult *result)
{
    RawPostgres::fail(m_connection, what, result);
}

void RawPostgresRunner::run(const char *sql)
{
    RawPostgres::run(m_connection, sql);
}

void RawPostgresRunner::prepare(const char *name, const QString &sql, int parameters)
{
    PGresult *result = PQprepare(m_connection, name, sql.toUtf8().constData(), parameters, nullptr);
    if (PQresultStatus(result) != PGRES_COMMAND_OK)
        fail("prepare", result);
    PQclear(result);
}

void RawPostgresRunner::startInserting()
{
    const int columns = int(m_layout.table.fields.size());
    QStringList placeholders;
    // Placeholders are numbered from 1: three fields give $1,$2,$3.
    for (int i = 1; i <= columns; ++i)
        placeholders.append(u'$' + QString::number(i));
    prepare("raw_insert",
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(m_layout.table.name, m_layout.columnList(), placeholders.join(u',')),
            columns);
    // m_texts owns each column's bytes while m_values points into them for PQexecPrepared; both
    // are overwritten row by row, never reallocated.
    m_texts.resize(size_t(columns));
    m_values.resize(size_t(columns));
}

void RawPostgresRunner::insertBatch(const QList<QVariantList> &rows)
{
    const QList<Engine::FieldDef> &fields = m_layout.table.fields;
    const int columns = int(fields.size());
    // The whole batch is one transaction; a failed insert throws out of this method before COMMIT
    // is reached.
    run("BEGIN");
    for (const QVariantList &row : rows) {
        for (int i = 0; i < columns; ++i) {
            const QVariant &value = row.at(i);
            const FieldType type = fields.at(i).type;
            const RawFieldKind kind = rawFieldKind(type);
            QByteArray &text = m_texts[size_t(i)];
            if (value.isNull()) {
                // A null parameter pointer is sent as SQL NULL; m_texts[i] keeps its previous
                // bytes, which nothing reads for this row.
                m_values[size_t(i)] = nullptr;
                continue;
            }
            if (kind == RawFieldKind::Integer || kind == RawFieldKind::Float) {
                // to_chars writes no terminator; copying into a QByteArray adds one, which
                // PQexecPrepared needs because it receives no lengths.
                char number[32];
                const auto end = kind == RawFieldKind::Integer
                    ? std::to_chars(number, number + sizeof number, value.toLongLong()).ptr
                    : std::to_chars(number, number + sizeof number, value.toDouble()).ptr;
                text = QByteArray(number, int(end - number));
            } else if (kind == RawFieldKind::Date) {
                char date[24];
                // RawDayText::format writes the day value as text into date and returns its
                // length; the flag tells it whether the field is DateTime.
                text = QByteArray(date, RawDayText::format(value.toDouble(), type == FieldType::DateTime, date));
            } else {
                text = value.toString().toUtf8();
            }
            // Taken after text is assigned, because assigning a new QByteArray can change where
            // its data lives.
            m_values[size_t(i)] = text.constData();
        }
        // Null lengths and formats mean every parameter is null-terminated text, and the final 0
        // asks for text results.
        PGresult *result = PQexecPrepared(m_connection, "raw_insert", columns, m_values.data(), nullptr, nullptr, 0);
        if (PQresultStatus(result) != PGRES_COMMAND_OK)
            fail("insert", result);
        PQclear(result);
    }
    run("COMMIT");
}

void RawPostgresRunner::scan(ReadTotals &totals)
{
    QList<FieldType> types;
    for (int index : std::as_const(m_layout.scanIndexes))
        types.append(m_layout.table.fields.at(index).type);
    // Only scanFields are read, in key order; types lines up with them column by column.
    const QByteArray sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                               .arg(m_layout.scanFields.join(QLatin1String(", ")), m_layout.table.name,
                                    m_layout.keyField)
                               .toUtf8();
    // Row by row as the server sends them: a million rows never sit in memory at once.
    if (!PQsendQuery(m_connection, sql.constData()) || !PQsetSingleRowMode(m_connection))
        fail("scan");
    // The server sends one PGRES_SINGLE_TUPLE per row, then an empty PGRES_TUPLES_OK, then null;
    // the loop drains to null so the connection is free for the next command.
    while (PGresult *result = PQgetResult(m_connection)) {
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_SINGLE_TUPLE) {
            ++totals.rows;
            // Each single row result holds just one row, hence row index 0.
            for (int column = 0; column < types.size(); ++column)
                RawPostgres::addValue(result, 0, column, types.at(column), totals);
        } else if (status != PGRES_TUPLES_OK) {
            fail("scan", result);
        }
        PQclear(result);
    }
}

void RawPostgresRunner::startFinding()
{
    prepare("raw_find",
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 = $1")
                .arg(m_layout.columnList(), m_layout.table.name, m_layout.keyField),
            1);
}

void RawPostgresRunner::findKey(qint64 key, ReadTotals &totals)
{
    const QList<Engine::FieldDef> &fields = m_layout.table.fields;
    // findKey needs at least two scanIndexes: the first is taken as the ID column, the second as
    // the title.
    const int idColumn = m_layout.scanIndexes.at(0);
    const int titleColumn = m_layout.scanIndexes.at(1);
    // The other columns are still decoded, into this discarded total, so each lookup does the
    // whole row's work while totals counts only ID and title.
    ReadTotals wholeRow;
    char number[24];
    *std::to_chars(number, number + sizeof number - 1, key).ptr = '\0';
    const char *values[] = {number};
    PGresult *result = PQexecPrepared(m_connection, "raw_find", 1, values, nullptr, nullptr, 0);
    // Exactly one row must match: a missing or repeated key fails.
    if (PQresultStatus(result) != PGRES_TUPLES_OK || PQntuples(result) != 1)
        fail("find key", result);
    ++totals.rows;
    for (int column = 0; column < fields.size(); ++column)
        RawPostgres::addValue(result, 0, column, fields.at(column).type,
                   column == idColumn || column == titleColumn ? totals : wholeRow);
    PQclear(result);
}
