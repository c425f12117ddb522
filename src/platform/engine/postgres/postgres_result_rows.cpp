/*
 * Keeps column names, type OIDs and type modifiers from a description apart from the rows of the
 * result held now, so a cursor can swap in chunk after chunk without describing again. next()
 * walks a row index that starts at -1. The value accessors check both column and row before
 * reading libpq's text and converting it through PostgresValues with the column's type and
 * modifier.
 */
#include "platform/engine/postgres/postgres_result_rows.h"

#include "platform/engine/engine_error.h"
#include "platform/engine/postgres/postgres_values.h"

namespace Engine {

void PostgresResultRows::describe(const PGresult *description)
{
    const int columns = PQnfields(description);
    m_columnNames.clear();
    m_columnTypes.assign(size_t(columns), 0);
    m_columnModifiers.assign(size_t(columns), PostgresValues::Typmod::None);
    for (int column = 0; column < columns; ++column) {
        m_columnNames.append(QString::fromUtf8(PQfname(description, column)));
        m_columnTypes[size_t(column)] = PQftype(description, column);
        // The type modifier tells Currency and Word from other numerics.
        m_columnModifiers[size_t(column)] = PQfmod(description, column);
    }
}

void PostgresResultRows::hold(PgResult result)
{
    m_rowCount = PQntuples(result.get());
    m_row = -1;
    m_result = std::move(result);
}

void PostgresResultRows::clear()
{
    m_result.reset();
    m_rowCount = 0;
    m_row = -1;
}

bool PostgresResultRows::next()
{
    // Once past the end, m_row stays at m_rowCount, so further calls keep returning false without
    // moving on.
    if (!m_result || m_row >= m_rowCount)
        return false;
    // With two rows the index goes -1, 0, 1, 2; the third call returns false.
    ++m_row;
    return m_row < m_rowCount;
}

void PostgresResultRows::checkColumn(int column) const
{
    if (column < 0 || column >= columnCount())
        throw EngineError(ErrorCode::FieldNotFound,
                          QStringLiteral("Column %1 does not exist; the query has %2.").arg(column + 1).arg(columnCount()));
}

void PostgresResultRows::checkRow(int column) const
{
    checkColumn(column);
    // Before the first next() and after the last, the index lies outside the rows, so reading a
    // value there is an InvalidState.
    if (!m_result || m_row < 0 || m_row >= m_rowCount)
        throw EngineError(ErrorCode::InvalidState, QStringLiteral("The query is not on a row."));
}

QString PostgresResultRows::columnName(int column) const
{
    checkColumn(column);
    return m_columnNames.at(column);
}

FieldType PostgresResultRows::columnType(int column) const
{
    checkColumn(column);
    return PostgresValues::fieldTypeForOid(m_columnTypes[size_t(column)], m_columnModifiers[size_t(column)]);
}

bool PostgresResultRows::isNull(int column) const
{
    checkRow(column);
    return PQgetisnull(m_result.get(), m_row, column);
}

QVariant PostgresResultRows::value(int column) const
{
    checkRow(column);
    // NULL becomes an invalid QVariant; fromText only ever gets non-null text.
    if (PQgetisnull(m_result.get(), m_row, column))
        return QVariant();
    return PostgresValues::fromText(m_columnTypes[size_t(column)], m_columnModifiers[size_t(column)],
                                    PQgetvalue(m_result.get(), m_row, column),
                                    PQgetlength(m_result.get(), m_row, column));
}

} // namespace Engine
