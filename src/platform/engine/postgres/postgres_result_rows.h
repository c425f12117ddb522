#pragma once

#include "platform/engine/field_type.h"
#include "platform/engine/postgres/postgres_link.h"

#include <QStringList>
#include <QVariant>

#include <vector>

namespace Engine {

// Rows of a query held in the client, walked one at a time, and the columns
// that say how their text values read. A buffered statement holds its whole
// result here, a cursor one fetched chunk after another; both read their
// values alike.
class PostgresResultRows
{
public:
    // The columns, from a described statement or from a result (both carry them).
    void describe(const PGresult *description);
    // Takes a result with rows; the walk starts before its first row.
    void hold(PgResult result);
    void clear();
    // Moves to the next row of the held result; false after the last one.
    bool next();

    int columnCount() const { return int(m_columnTypes.size()); }
    QString columnName(int column) const;
    FieldType columnType(int column) const;
    bool isNull(int column) const;
    QVariant value(int column) const;

private:
    void checkColumn(int column) const;
    void checkRow(int column) const;

    QStringList m_columnNames;
    std::vector<unsigned> m_columnTypes;
    std::vector<int> m_columnModifiers;

    PgResult m_result;
    int m_rowCount = 0;
    int m_row = -1;
};

} // namespace Engine
