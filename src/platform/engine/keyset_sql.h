#pragma once

#include "platform/engine/field_type.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace Engine {

class Connection;

// A piece of SQL with its bound values, in placeholder order.
struct SqlPiece
{
    QString text;
    QVariantList values;
    QList<FieldType> types;

    bool isEmpty() const { return text.isEmpty(); }
    void add(const QVariant &value, FieldType type);
    // Joins another condition with AND.
    void andWith(const SqlPiece &other);
};

// One column of a table's order: an index field, or a key field appended so
// that the order names every row exactly once.
struct OrderColumn
{
    QString name;
    FieldType type = FieldType::Unknown;
    int recordIndex = 0;          // position among the stored fields
    bool caseInsensitive = false;
    bool descending = false;
    bool required = false;        // NOT NULL: no NULL handling needed
};

// The SQL that walks a table in index order a page at a time: ORDER BY terms
// and the conditions "after this key", "before this key" and "equal to this
// key prefix". NULL sorts first in ascending order on every backend.
class KeysetSql
{
public:
    enum class Seek { After, AtOrAfter, Before, AtOrBefore };

    KeysetSql(const Connection &connection, QList<OrderColumn> order);

    const QList<OrderColumn> &order() const { return m_order; }
    // Backward lists the rows in reverse order.
    const QString &orderBy(bool backward) const { return m_orderBy[backward ? 1 : 0]; }
    // Rows on the given side of a key (its first key.size() order columns).
    SqlPiece seek(Seek seek, const QVariantList &key) const;
    // Rows whose first key.size() order columns equal the key.
    SqlPiece equals(const QVariantList &key) const;
    // The order key of a record (stored values in field order).
    QVariantList keyOf(const QVariantList &record) const;
    // Whether two key values are equal under the column's comparison.
    bool sameValue(int column, const QVariant &a, const QVariant &b) const;

private:
    QString buildOrderBy(bool backward) const;
    QString column(int i) const;
    QString placeholder(int i) const;
    // "Comes after" / "comes before" one value in this column's direction.
    void comesAfter(int i, const QVariant &value, bool after, SqlPiece &piece) const;
    void isEqual(int i, const QVariant &value, SqlPiece &piece) const;

    const Connection &m_connection;
    QList<OrderColumn> m_order;
    QString m_orderBy[2]; // forward, backward: every page query names one
};

} // namespace Engine
