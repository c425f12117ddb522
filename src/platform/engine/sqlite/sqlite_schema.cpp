#include "platform/engine/sqlite/sqlite_schema.h"

#include "platform/engine/driver.h"
#include "platform/engine/engine_error.h"

#include <QDir>

#include <algorithm>

namespace Engine::SqliteSchema {

namespace {

// A plain text search of the whole CREATE statement; describe consults it only for a table with a
// single-field key.
bool hasAutoIncrement(const QString &createSql)
{
    return createSql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
}

// Affinity rules for declared types we did not write ourselves, so a table
// made by another tool still reads as something sensible.
FieldType fieldTypeByAffinity(const QString &upper, int size)
{
    // The tests run in SQLite's affinity order, and the first match wins. "FLOATING POINT"
    // contains INT and so is an Integer. "NATIVE CHARACTER(70)" is a String of size 70, and
    // "VARYING TEXT" without a length is a Memo.
    if (upper.contains(QLatin1String("INT")))
        return FieldType::Integer;
    if (upper.contains(QLatin1String("CHAR")) || upper.contains(QLatin1String("CLOB"))
        || upper.contains(QLatin1String("TEXT")))
        return size > 0 ? FieldType::String : FieldType::Memo;
    if (upper.contains(QLatin1String("BLOB")))
        return FieldType::Blob;
    if (upper.contains(QLatin1String("REAL")) || upper.contains(QLatin1String("FLOA"))
        || upper.contains(QLatin1String("DOUB")))
        return FieldType::Float;
    // Anything else, such as NUMBER(10), takes SQLite's NUMERIC affinity and is read as BCD.
    return FieldType::BCD;
}

QString indexedColumns(const IndexDef &index)
{
    QStringList terms;
    // The index has one caseInsensitive and one descending flag, and each applies to every field
    // alike. So fields A and B of a descending case-insensitive index are each followed by COLLATE
    // NOCASE DESC.
    for (const QString &field : index.fields) {
        QString term = checkedIdentifier(field);
        if (index.caseInsensitive)
            term += QLatin1String(" COLLATE NOCASE");
        if (index.descending)
            term += QLatin1String(" DESC");
        terms.append(term);
    }
    return terms.join(QLatin1String(", "));
}

void checkIndexFields(const TableDef &table, const IndexDef &index)
{
    // Every field an index names must exist in the table; the message calls the primary index
    // "primary" instead of using its name.
    if (index.fields.isEmpty())
        throw EngineError(ErrorCode::InvalidValue,
                          QStringLiteral("Index \"%1\" of table %2 has no fields.").arg(index.name, table.name));
    for (const QString &field : index.fields) {
        if (!table.field(field))
            throw EngineError(ErrorCode::FieldNotFound,
                              QStringLiteral("Index \"%1\" of table %2 names the field %3, which the table "
                                             "does not have.")
                                  .arg(index.primary ? QStringLiteral("primary") : index.name, table.name, field));
    }
}

// Parameter indexes start at 0, so the single ? takes argument; the caller then steps through the
// rows with next().
std::unique_ptr<Statement> query(Connection &connection, const char *sql, const QString &argument)
{
    std::unique_ptr<Statement> statement = connection.prepare(QString::fromLatin1(sql));
    statement->bind(0, argument);
    statement->execute();
    return statement;
}

struct IndexColumns
{
    QStringList fields;
    bool caseInsensitive = false;
    bool descending = false;
    bool onExpression = false;
};

IndexColumns readIndexColumns(Connection &connection, const QString &storedName)
{
    IndexColumns columns;
    // key = 1 keeps the indexed columns and drops the rowid that SQLite adds to every index; ORDER
    // BY seqno keeps the index's column order.
    auto rows = query(connection,
                      "SELECT name, \"desc\", coll, cid FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno",
                      storedName);
    while (rows->next()) {
        if (rows->value(3).toLongLong() < 0) // -2: an expression, which an IndexDef cannot hold
            columns.onExpression = true;
        columns.fields.append(rows->value(0).toString());
        // A single descending or NOCASE column marks the whole index, since an IndexDef carries
        // one flag of each kind.
        columns.descending = columns.descending || rows->value(1).toLongLong() != 0;
        columns.caseInsensitive = columns.caseInsensitive
            || rows->value(2).toString().compare(QLatin1String("NOCASE"), Qt::CaseInsensitive) == 0;
    }
    return columns;
}

} // namespace

QString declaredType(const FieldDef &field)
{
    // AutoInc carries its whole key clause in its type, so createTableSql adds no separate PRIMARY
    // KEY clause for it.
    switch (field.type) {
    case FieldType::String:
        return field.size > 0 ? QStringLiteral("VARCHAR(%1)").arg(field.size) : QStringLiteral("VARCHAR");
    case FieldType::SmallInt: return QStringLiteral("SMALLINT");
    case FieldType::Integer: return QStringLiteral("INTEGER");
    case FieldType::Word: return QStringLiteral("WORD");
    case FieldType::Boolean: return QStringLiteral("BOOLEAN");
    case FieldType::Float: return QStringLiteral("DOUBLE");
    case FieldType::Currency: return QStringLiteral("CURRENCY");
    case FieldType::BCD: return QStringLiteral("DECIMAL");
    case FieldType::Date: return QStringLiteral("DATE");
    case FieldType::Time: return QStringLiteral("TIME");
    case FieldType::DateTime: return QStringLiteral("TIMESTAMP");
    case FieldType::AutoInc: return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case FieldType::Memo: return QStringLiteral("TEXT");
    case FieldType::Blob: return QStringLiteral("BLOB");
    case FieldType::Unknown: break;
    }
    // Unknown has no column type; it leaves the switch and reaches this throw.
    throw EngineError(ErrorCode::InvalidValue,
                      QStringLiteral("Field %1 has no storable type.").arg(field.name));
}

FieldType fieldType(QStringView declared, int *size)
{
    // The text is trimmed and upper-cased, so " varchar(40) " matches like "VARCHAR(40)".
    // simplified collapses inner runs of spaces, so "DOUBLE  PRECISION" still matches.
    const QString upper = declared.trimmed().toString().toUpper();
    const qsizetype open = upper.indexOf(u'(');
    const QString base = (open < 0 ? upper : upper.left(open)).simplified();
    int length = 0;
    if (open >= 0) {
        // Only the digits straight after the parenthesis count. "VARCHAR(40)" gives 40, and
        // "DECIMAL(10,2)" gives 10, which is dropped because only string types keep a size.
        qsizetype end = open + 1;
        while (end < upper.size() && upper.at(end).isDigit())
            ++end;
        length = upper.mid(open + 1, end - open - 1).toInt();
    }
    // Cleared first so that every non-string result reports a size of 0.
    if (size)
        *size = 0;

    // A column with no declared type at all gives Unknown rather than an affinity guess.
    if (base.isEmpty())
        return FieldType::Unknown;
    if (base == QLatin1String("VARCHAR") || base == QLatin1String("CHAR") || base == QLatin1String("CHARACTER")
        || base == QLatin1String("NVARCHAR") || base == QLatin1String("NCHAR")
        || base == QLatin1String("CHARACTER VARYING")) {
        if (size)
            *size = length;
        return FieldType::String;
    }
    if (base == QLatin1String("SMALLINT") || base == QLatin1String("INT2") || base == QLatin1String("TINYINT"))
        return FieldType::SmallInt;
    if (base == QLatin1String("INTEGER") || base == QLatin1String("INT") || base == QLatin1String("BIGINT")
        || base == QLatin1String("INT4") || base == QLatin1String("INT8"))
        return FieldType::Integer;
    if (base == QLatin1String("WORD"))
        return FieldType::Word;
    if (base == QLatin1String("BOOLEAN") || base == QLatin1String("BOOL"))
        return FieldType::Boolean;
    if (base == QLatin1String("DOUBLE") || base == QLatin1String("DOUBLE PRECISION") || base == QLatin1String("FLOAT")
        || base == QLatin1String("REAL"))
        return FieldType::Float;
    if (base == QLatin1String("CURRENCY") || base == QLatin1String("MONEY"))
        return FieldType::Currency;
    if (base == QLatin1String("DECIMAL") || base == QLatin1String("NUMERIC"))
        return FieldType::BCD;
    if (base == QLatin1String("DATE"))
        return FieldType::Date;
    if (base == QLatin1String("TIME"))
        return FieldType::Time;
    if (base == QLatin1String("TIMESTAMP") || base == QLatin1String("DATETIME"))
        return FieldType::DateTime;
    if (base == QLatin1String("TEXT") || base == QLatin1String("CLOB") || base == QLatin1String("MEMO"))
        return FieldType::Memo;
    if (base == QLatin1String("BLOB"))
        return FieldType::Blob;
    // A name none of the lists knows falls back on the affinity rules; only a String guess keeps
    // its length.
    const FieldType guessed = fieldTypeByAffinity(base, length);
    if (size && guessed == FieldType::String)
        *size = length;
    return guessed;
}

QString createTableSql(const TableDef &table)
{
    checkedIdentifier(table.name);
    if (table.fields.isEmpty())
        throw EngineError(ErrorCode::InvalidValue, QStringLiteral("Table %1 has no fields.").arg(table.name));

    const IndexDef *primary = nullptr;
    // At most one index may be primary, and every field it names must exist in the table.
    for (const IndexDef &index : table.indexes) {
        if (!index.primary)
            continue;
        if (primary)
            throw EngineError(ErrorCode::InvalidValue,
                              QStringLiteral("Table %1 has more than one primary index.").arg(table.name));
        primary = &index;
        checkIndexFields(table, index);
    }

    // SQLite numbers rows itself only through an INTEGER PRIMARY KEY column, so
    // an AutoInc field has to be the whole primary key.
    const FieldDef *autoInc = nullptr;
    for (const FieldDef &field : table.fields) {
        if (field.type != FieldType::AutoInc)
            continue;
        // Example: an AutoInc field ID with the primary index [ID] passes. With the key [ID,
        // LINE], with no primary index, or beside a second AutoInc field, it throws NotSupported.
        const bool isWholeKey = primary && primary->fields.size() == 1
            && primary->fields.first().compare(field.name, Qt::CaseInsensitive) == 0;
        if (autoInc || !isWholeKey)
            throw EngineError(ErrorCode::NotSupported,
                              QStringLiteral("The AutoInc field %1 of table %2 must be the table's single-field "
                                             "primary key.")
                                  .arg(field.name, table.name));
        autoInc = &field;
    }

    QStringList columns;
    for (const FieldDef &field : table.fields) {
        QString column = checkedIdentifier(field.name) + u' ';
        // Key membership ignores case, as SQLite's own column names do.
        const bool inPrimaryKey = primary && primary->fields.contains(field.name, Qt::CaseInsensitive);
        // A key column is never NULL, as on the SQL servers; SQLite alone
        // would let NULLs into a composite key.
        const bool notNull = field.required || inPrimaryKey;
        if (field.type == FieldType::Integer && inPrimaryKey && primary->fields.size() == 1) {
            // A lone key declared exactly "INTEGER" becomes SQLite's row id,
            // which turns an inserted NULL into a new key instead of refusing
            // it; "INT" is the same integer column without that.
            column += QLatin1String("INT");
        } else {
            column += declaredType(field);
        }
        // Key columns get NOT NULL too, the AutoInc column included.
        if (notNull)
            column += QLatin1String(" NOT NULL");
        columns.append(column);
    }
    // With an AutoInc field the key is already declared inside its column type, and a second
    // PRIMARY KEY would make SQLite refuse the table. Otherwise the key is a table constraint that
    // carries the primary index's collation and order.
    if (primary && !autoInc)
        columns.append(QStringLiteral("PRIMARY KEY (%1)").arg(indexedColumns(*primary)));

    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table.name, columns.join(QLatin1String(", ")));
}

QString createIndexSql(const QString &table, const IndexDef &index)
{
    checkedIdentifier(table);
    checkedIdentifier(index.name);
    // A primary key can only be declared in CREATE TABLE; SQLite has no statement that adds one to
    // an existing table.
    if (index.primary)
        throw EngineError(ErrorCode::NotSupported,
                          QStringLiteral("SQLite cannot add a primary index to the existing table %1.").arg(table));
    if (index.fields.isEmpty())
        throw EngineError(ErrorCode::InvalidValue,
                          QStringLiteral("Index \"%1\" of table %2 has no fields.").arg(index.name, table));
    // The index is stored under the name indexStorageName derives from the table and index names;
    // describe turns it back with indexNameFromStorage.
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
        .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), indexStorageName(table, index.name), table,
             indexedColumns(index));
}

TableDef describe(Connection &connection, const QString &table, const QString &fileName)
{
    checkedIdentifier(table);
    TableDef def;
    QString createSql;
    {
        // NOCASE finds the table whatever case the caller used, and def.name takes the stored
        // spelling, which the later queries use.
        auto rows = query(connection,
                          "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE",
                          table);
        if (!rows->next())
            throw EngineError(ErrorCode::TableNotFound,
                              QStringLiteral("Table %1 does not exist in the database %2.")
                                  .arg(table, QDir::toNativeSeparators(fileName)));
        def.name = rows->value(0).toString();
        createSql = rows->value(1).toString();
    }

    QList<std::pair<int, QString>> keyFields; // position in the key, field name
    {
        // pk is 0 for a column outside the primary key and its 1-based position in the key
        // otherwise; ORDER BY cid keeps the declared field order.
        auto rows = query(connection,
                          "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?) ORDER BY cid", def.name);
        while (rows->next()) {
            FieldDef field;
            field.name = rows->value(0).toString();
            field.type = fieldType(rows->value(1).toString(), &field.size);
            field.required = rows->value(2).toLongLong() != 0;
            const int keyPosition = int(rows->value(3).toLongLong());
            if (keyPosition > 0)
                keyFields.append({keyPosition, field.name});
            def.fields.append(field);
        }
    }

    if (!keyFields.isEmpty()) {
        // Sorting the pairs by position gives the key order, not the column order: columns B (pk
        // 2) and A (pk 1) give the key [A, B].
        std::sort(keyFields.begin(), keyFields.end());
        IndexDef primary;
        primary.primary = true;
        primary.unique = true;
        for (const auto &[position, name] : keyFields)
            primary.fields.append(name);
        // A single-field Integer key in a table whose CREATE text holds AUTOINCREMENT reads back
        // as AutoInc, the type createTableSql declared it from.
        if (keyFields.size() == 1 && hasAutoIncrement(createSql)) {
            FieldDef &keyField = def.fields[def.fieldIndex(primary.fields.first())];
            if (keyField.type == FieldType::Integer)
                keyField.type = FieldType::AutoInc;
        }
        def.indexes.append(primary);
    }

    QList<IndexDef> others;
    // origin is 'pk' for the index SQLite builds for a PRIMARY KEY clause, 'u' for a UNIQUE
    // constraint and 'c' for CREATE INDEX. A rowid key such as an AutoInc column has no such
    // index, so its primary index keeps the default order and collation.
    auto indexRows = query(connection, "SELECT name, \"unique\", origin FROM pragma_index_list(?)", def.name);
    while (indexRows->next()) {
        const QString storedName = indexRows->value(0).toString();
        // A second statement reads each index's columns while this one is still stepping; SQLite
        // allows this on one connection.
        const IndexColumns columns = readIndexColumns(connection, storedName);
        if (indexRows->value(2).toString() == QLatin1String("pk")) {
            // The key's own index carries its collation and order.
            if (!def.indexes.isEmpty()) {
                def.indexes.first().caseInsensitive = columns.caseInsensitive;
                def.indexes.first().descending = columns.descending;
            }
            continue;
        }
        // Indexes on expressions are left out of the definition altogether.
        if (columns.onExpression)
            continue;
        IndexDef index;
        index.name = indexNameFromStorage(def.name, storedName);
        if (index.name.isEmpty()) // made outside the engine: shown under its stored name
            index.name = storedName;
        index.fields = columns.fields;
        index.unique = indexRows->value(1).toLongLong() != 0;
        index.caseInsensitive = columns.caseInsensitive;
        index.descending = columns.descending;
        others.append(index);
    }
    // The other indexes follow the primary index in case-insensitive name order, whatever order
    // SQLite lists them in.
    std::sort(others.begin(), others.end(), [](const IndexDef &a, const IndexDef &b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    def.indexes.append(others);
    return def;
}

} // namespace Engine::SqliteSchema
