/*
 * Builds the SQL fragments for keyset paging over an ordered list of columns: ORDER BY text for
 * both directions, equality on a key prefix, and conditions for rows before or after a key.
 * SqlPiece carries text with its bound values and types in placeholder order, and andWith merges
 * pieces while keeping that order. KeysetSql asks the connection's dialect for case folding and
 * NULL placement, and writes its comparisons so NULL lies before every value ascending and after
 * every value descending. seek prefers one row-value comparison and otherwise falls back to an OR
 * of prefix-equal branches.
 */
#include "platform/engine/keyset_sql.h"

#include "platform/engine/driver.h"

namespace Engine {

namespace {

// Both an invalid QVariant and a valid one holding null count as SQL NULL.
bool isNullValue(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

} // namespace

// values and types grow together, one entry per "?" in text, so the two lists always have the same
// length.
void SqlPiece::add(const QVariant &value, FieldType type)
{
    values.append(value);
    types.append(type);
}

void SqlPiece::andWith(const SqlPiece &other)
{
    if (other.isEmpty())
        return;
    // Each side is wrapped in parentheses so an OR inside either piece cannot bind across the AND.
    // Values are appended after this piece's own, matching the order of the placeholders in the
    // new text.
    text = isEmpty() ? other.text : QStringLiteral("(%1) AND (%2)").arg(text, other.text);
    values += other.values;
    types += other.types;
}

KeysetSql::KeysetSql(const Connection &connection, QList<OrderColumn> order)
    : m_connection(connection), m_order(std::move(order))
{
    // The order never changes after construction, so both ORDER BY strings are built once; slot 0
    // is forward and slot 1 backward, the layout orderBy() indexes.
    m_orderBy[0] = buildOrderBy(false);
    m_orderBy[1] = buildOrderBy(true);
}

QString KeysetSql::column(int i) const
{
    const OrderColumn &c = m_order.at(i);
    // A case-insensitive column is wrapped by the dialect, and placeholder() wraps its "?" the
    // same way, so both sides are folded; with the ODBC dialects this gives LOWER(name) =
    // LOWER(?).
    return c.caseInsensitive ? m_connection.dialect().caseInsensitive(c.name) : c.name;
}

QString KeysetSql::placeholder(int i) const
{
    return m_order.at(i).caseInsensitive ? m_connection.dialect().caseInsensitive(QStringLiteral("?")) : QStringLiteral("?");
}

QString KeysetSql::buildOrderBy(bool backward) const
{
    QStringList terms;
    for (int i = 0; i < m_order.size(); ++i) {
        const OrderColumn &c = m_order.at(i);
        // Reading backward flips each column's direction: a DESC column walked backward sorts
        // ascending, and an ascending one sorts DESC.
        const bool descending = c.descending != backward;
        // A NOT NULL column needs no NULL placement, and naming one would keep
        // PostgreSQL from walking the primary key's index.
        terms.append(c.required ? column(i) + (descending ? QStringLiteral(" DESC") : QString())
                                : m_connection.dialect().orderTerm(column(i), descending));
    }
    return terms.join(QLatin1String(", "));
}

QVariantList KeysetSql::keyOf(const QVariantList &record) const
{
    QVariantList key;
    key.reserve(m_order.size());
    // QList::value gives an invalid QVariant for an out-of-range recordIndex, and isNullValue
    // treats that as NULL.
    for (const OrderColumn &c : m_order)
        key.append(record.value(c.recordIndex));
    return key;
}

bool KeysetSql::sameValue(int column, const QVariant &a, const QVariant &b) const
{
    // Two NULLs are equal and NULL never equals a value, matching how IS NULL and = are generated
    // below.
    if (isNullValue(a) || isNullValue(b))
        return isNullValue(a) && isNullValue(b);
    // Folding applies only when the first value is a string; other values fall through to the type
    // checks.
    if (m_order.at(column).caseInsensitive && a.typeId() == QMetaType::QString)
        return a.toString().compare(b.toString(), Qt::CaseInsensitive) == 0;
    if (isNumericType(m_order.at(column).type) || isDateType(m_order.at(column).type))
        return a.toDouble() == b.toDouble();
    return a == b;
}

void KeysetSql::isEqual(int i, const QVariant &value, SqlPiece &piece) const
{
    if (isNullValue(value)) {
        // The IS NULL test uses the bare column name with no case folding and binds no value.
        piece.text = m_order.at(i).name + QStringLiteral(" IS NULL");
        return;
    }
    piece.text = column(i) + QStringLiteral(" = ") + placeholder(i);
    piece.add(value, m_order.at(i).type);
}

// In ascending order NULL comes first; in descending order it comes last.
void KeysetSql::comesAfter(int i, const QVariant &value, bool after, SqlPiece &piece) const
{
    const OrderColumn &c = m_order.at(i);
    // The comparison flips when the column is descending: "after" on a DESC column becomes "<",
    // "before" on it becomes ">".
    const bool greater = after != c.descending;
    const QString name = c.name;
    if (isNullValue(value)) {
        // Everything that is not NULL lies on the far side of NULL, nothing on the near side.
        const bool othersBeyond = after ? !c.descending : c.descending;
        piece.text = othersBeyond ? name + QStringLiteral(" IS NOT NULL") : QStringLiteral("1 = 0");
        return;
    }
    piece.text = column(i) + (greater ? QStringLiteral(" > ") : QStringLiteral(" < ")) + placeholder(i);
    piece.add(value, c.type);
    // NULL lies before every value in ascending order, after every value in descending order.
    const bool nullsBeyond = after ? c.descending : !c.descending;
    if (nullsBeyond && !c.required)
        piece.text = QStringLiteral("(%1 OR %2 IS NULL)").arg(piece.text, name);
}

SqlPiece KeysetSql::equals(const QVariantList &key) const
{
    SqlPiece result;
    // Extra key values beyond the order's length are ignored; an empty key yields an empty piece,
    // which andWith then skips.
    for (int i = 0; i < key.size() && i < m_order.size(); ++i) {
        SqlPiece term;
        isEqual(i, key.at(i), term);
        result.andWith(term);
    }
    return result;
}

SqlPiece KeysetSql::seek(Seek seek, const QVariantList &key) const
{
    // Only the first k order columns take part. With k zero the empty piece returned means "no
    // condition".
    const int k = int(std::min(key.size(), m_order.size()));
    const bool after = seek == Seek::After || seek == Seek::AtOrAfter;
    const bool inclusive = seek == Seek::AtOrAfter || seek == Seek::AtOrBefore;
    if (k == 0)
        return {};

    // The fast form for the common case: one row-value comparison the index can serve.
    bool rowValue = true;
    for (int i = 0; i < k && rowValue; ++i) {
        const OrderColumn &c = m_order.at(i);
        // The row-value form works only when every key value is non-NULL and every column
        // ascending. For Before it also needs NOT NULL columns, because NULLs lie before every
        // value and a row comparison would not return them.
        rowValue = !isNullValue(key.at(i)) && !c.descending && (after || c.required);
    }
    if (rowValue) {
        SqlPiece piece;
        QStringList columns, placeholders;
        for (int i = 0; i < k; ++i) {
            columns.append(column(i));
            placeholders.append(placeholder(i));
            piece.add(key.at(i), m_order.at(i).type);
        }
        const QString op = after ? (inclusive ? QStringLiteral(">=") : QStringLiteral(">"))
                                 : (inclusive ? QStringLiteral("<=") : QStringLiteral("<"));
        // Example: After on required ascending columns a, b with key (1, 2) gives "(a, b) > (?,
        // ?)" binding 1 then 2; a one-column key gives "a > ?".
        piece.text = k == 1 ? QStringLiteral("%1 %2 %3").arg(columns.constFirst(), op, placeholders.constFirst())
                            : QStringLiteral("(%1) %2 (%3)").arg(columns.join(QLatin1String(", ")), op,
                                                                placeholders.join(QLatin1String(", ")));
        return piece;
    }

    // The general form: equal on a prefix and beyond it on the next column.
    QStringList alternatives;
    SqlPiece result;
    // Branch i holds equality on the first i columns and "beyond" on column i. Example: key (5,
    // 7), After, not inclusive gives "(a beyond 5) OR (a = 5 AND b beyond 7)". AtOrAfter adds a
    // last branch with equality on all k columns.
    for (int i = 0; i <= k; ++i) {
        if (i == k && !inclusive)
            break;
        SqlPiece branch;
        for (int j = 0; j < i; ++j) {
            SqlPiece term;
            isEqual(j, key.at(j), term);
            branch.andWith(term);
        }
        if (i < k) {
            SqlPiece term;
            comesAfter(i, key.at(i), after, term);
            branch.andWith(term);
        }
        // Values are appended branch by branch, the same order in which the branches' placeholders
        // appear in the joined text.
        alternatives.append(QStringLiteral("(%1)").arg(branch.text));
        result.values += branch.values;
        result.types += branch.types;
    }
    result.text = alternatives.join(QLatin1String(" OR "));
    return result;
}

} // namespace Engine
