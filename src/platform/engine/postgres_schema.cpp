/*
 * Turns the engine's table definitions into PostgreSQL DDL and reads them back from the system
 * catalogs of the current schema. On the writing side, createTableSql and createIndexSql pass
 * every name through checkedName and map field types with columnTypeSql. Case-insensitive index
 * columns become lower() expressions, and ordering follows the engine's NULL placement. On the
 * reading side, describeTable finds the table's OID, rebuilds fields from pg_attribute and indexes
 * from pg_index, and strips lower() and casts back off through indexColumnField. Every query goes
 * through a PostgresLink supplied by the caller.
 */
#include "platform/engine/postgres_schema.h"

#include "platform/engine/driver.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/postgres_link.h"
#include "platform/engine/postgres_values.h"

namespace Engine::PostgresSchema {

namespace {

// PostgreSQL's NAMEDATALEN less the terminator.
constexpr int MaxNameLength = 63;

// numeric(19,4), as atttypmod stores it.
constexpr int CurrencyTypmod = ((19 << 16) | 4) + 4;

// The current schema's namespace, for catalog queries.
constexpr const char *CurrentNamespace
    = "(SELECT n.oid FROM pg_catalog.pg_namespace n WHERE n.nspname = pg_catalog.current_schema())";

// Column text as UTF-8, taking the stored length rather than relying on a terminator.
QString text(const PGresult *result, int row, int column)
{
    return QString::fromUtf8(PQgetvalue(result, row, column), PQgetlength(result, row, column));
}

bool flag(const PGresult *result, int row, int column)
{
    // Catalog booleans arrive as "t" or "f"; anything else reads as false.
    return PQgetvalue(result, row, column)[0] == 't';
}

QByteArray oidText(unsigned oid)
{
    // OIDs are handed to the queries as decimal text parameters.
    return QByteArray::number(oid);
}

QString stripQuotes(QString name)
{
    // A quoted "Ab""c", outer quotes included, becomes Ab"c; an unquoted name comes back
    // unchanged.
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        name = name.mid(1, name.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    return name;
}

// The field behind an index column as pg_get_indexdef prints it: "code",
// "lower(code)" or "lower((code)::text)" for a case-insensitive column.
QString indexColumnField(QString expression, bool &lowered)
{
    expression = expression.trimmed();
    // Example: "lower((code)::text)" is lowered; the inner "(code)::text" loses its cast, then its
    // parentheses, leaving code.
    lowered = expression.startsWith(QLatin1String("lower("), Qt::CaseInsensitive) && expression.endsWith(u')');
    if (!lowered)
        return stripQuotes(expression);
    QString inner = expression.mid(6, expression.size() - 7).trimmed();
    for (const QLatin1String cast : {QLatin1String("::text"), QLatin1String("::character varying")}) {
        if (inner.endsWith(cast))
            inner.chop(cast.size());
    }
    // Peels every wrapping pair of parentheses the printer put around the column.
    while (inner.startsWith(u'(') && inner.endsWith(u')'))
        inner = inner.mid(1, inner.size() - 2).trimmed();
    return stripQuotes(inner);
}

FieldType fieldTypeOf(unsigned typeOid, int typmod, bool identity)
{
    namespace Oid = PostgresValues::Oid;
    switch (typeOid) {
    case Oid::Int4:
    // Only integer and bigint identity columns count as AutoInc.
    case Oid::Int8: return identity ? FieldType::AutoInc : FieldType::Integer;
    // CurrencyTypmod works out as (19 << 16 | 4) + 4 = 1245192; any other numeric modifier reads
    // as BCD.
    case Oid::Numeric: return typmod == CurrencyTypmod ? FieldType::Currency : FieldType::BCD;
    default: return PostgresValues::fieldTypeForOid(typeOid);
    }
}

QString indexTerm(const QString &field, bool lowered, bool descending)
{
    // Example: code, lowered and descending, gives "lower(code) DESC NULLS LAST".
    const QString expression = lowered ? QStringLiteral("lower(%1)").arg(field) : field;
    // NULL first in ascending order, last in descending, as the engine orders everywhere.
    return expression + (descending ? QLatin1String(" DESC NULLS LAST") : QLatin1String(" ASC NULLS FIRST"));
}

QString fieldList(const QString &table, const IndexDef &index, const QList<FieldDef> &fields)
{
    // An index without fields is refused before any SQL is built.
    if (index.fields.isEmpty())
        throw EngineError(ErrorCode::InvalidValue,
                          QStringLiteral("The index \"%1\" of table \"%2\" has no fields.").arg(index.name, table));
    QStringList names;
    for (const QString &name : index.fields) {
        // Fields match case-insensitively, as unquoted PostgreSQL names fold to lower case; the
        // name then goes into the SQL as the index spells it.
        const auto field = std::find_if(fields.begin(), fields.end(), [&name](const FieldDef &candidate) {
            return candidate.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (field == fields.end())
            throw EngineError(ErrorCode::FieldNotFound,
                              QStringLiteral("The index \"%1\" names the field \"%2\", which table \"%3\" does not have.")
                                  .arg(index.name, name, table));
        names.append(checkedName(name));
    }
    return names.join(QLatin1String(", "));
}

} // namespace

const QString &checkedName(const QString &name)
{
    // checkedIdentifier runs first, then the 63-character limit; returning the same reference lets
    // calls nest, as in createIndexSql.
    checkedIdentifier(name);
    if (name.size() > MaxNameLength)
        throw EngineError(ErrorCode::InvalidValue,
                          QStringLiteral("\"%1\" is longer than the %2 characters PostgreSQL keeps of a name.")
                              .arg(name)
                              .arg(MaxNameLength));
    return name;
}

QString columnTypeSql(const FieldDef &field)
{
    switch (field.type) {
    case FieldType::String:
        // Size 40 gives varchar(40); a size of 0 or less gives varchar without a length.
        return field.size > 0 ? QStringLiteral("varchar(%1)").arg(field.size) : QStringLiteral("varchar");
    case FieldType::SmallInt: return QStringLiteral("smallint");
    case FieldType::Integer:
    case FieldType::Word: return QStringLiteral("integer");
    case FieldType::Boolean: return QStringLiteral("boolean");
    case FieldType::Float: return QStringLiteral("double precision");
    case FieldType::Currency: return QStringLiteral("numeric(19,4)");
    case FieldType::BCD: return QStringLiteral("numeric");
    case FieldType::Date: return QStringLiteral("date");
    case FieldType::Time: return QStringLiteral("time");
    case FieldType::DateTime: return QStringLiteral("timestamp");
    // Generated by default, so an insert may still supply its own value.
    case FieldType::AutoInc: return QStringLiteral("integer generated by default as identity");
    case FieldType::Memo: return QStringLiteral("text");
    case FieldType::Blob: return QStringLiteral("bytea");
    case FieldType::Unknown: break;
    }
    // Unknown, and any type no case returns for, ends in this error.
    throw EngineError(ErrorCode::InvalidValue,
                      QStringLiteral("The field \"%1\" has no type a table can store.").arg(field.name));
}

QStringList createTableSql(const TableDef &table)
{
    // The table name is checked before any field, so a bad table name is the first error raised.
    const QString &tableName = checkedName(table.name);
    QStringList columns;
    for (const FieldDef &field : table.fields) {
        QString column = checkedName(field.name) + u' ' + columnTypeSql(field);
        if (field.required)
            column += QLatin1String(" NOT NULL");
        columns.append(column);
    }
    QStringList statements;
    // The primary index becomes a constraint inside CREATE TABLE; every other index follows as its
    // own CREATE INDEX, after the CREATE TABLE in the list.
    if (const IndexDef *primary = table.primaryIndex())
        columns.append(QStringLiteral("PRIMARY KEY (%1)").arg(fieldList(tableName, *primary, table.fields)));
    statements.append(QStringLiteral("CREATE TABLE %1 (%2)").arg(tableName, columns.join(QLatin1String(", "))));
    for (const IndexDef &index : table.indexes) {
        if (!index.primary)
            statements.append(createIndexSql(tableName, index, table.fields));
    }
    return statements;
}

QString createIndexSql(const QString &table, const IndexDef &index, const QList<FieldDef> &fields)
{
    // Only the check matters here; table is used as given.
    checkedName(table);
    if (index.primary) {
        // A primary key orders plainly: PostgreSQL takes neither expressions nor DESC in one.
        return QStringLiteral("ALTER TABLE %1 ADD PRIMARY KEY (%2)").arg(table, fieldList(table, index, fields));
    }
    // Both the engine's index name and the storage name derived from it must pass checkedName.
    const QString storedName = checkedName(indexStorageName(table, checkedName(index.name)));
    // fieldList throws for any field the table lacks, so the lookup below always finds one and
    // field is never null.
    fieldList(table, index, fields); // checks the names
    QStringList terms;
    for (const QString &name : index.fields) {
        const FieldDef *field = nullptr;
        // When names differ only in case, the last match wins.
        for (const FieldDef &candidate : fields) {
            if (candidate.name.compare(name, Qt::CaseInsensitive) == 0)
                field = &candidate;
        }
        // lower() exists for text only; other fields order as they are.
        terms.append(indexTerm(name, index.caseInsensitive && isTextType(field->type), index.descending));
    }
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
        .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), storedName, table, terms.join(QLatin1String(", ")));
}

std::optional<unsigned> tableOid(PostgresLink &link, const QString &table)
{
    // Unquoted names fold to lower case, so the table is looked up as lower($1); relkind r and p
    // take ordinary and partitioned tables only.
    const QByteArray sql = QByteArray("SELECT c.oid FROM pg_catalog.pg_class c WHERE c.relnamespace = ")
        + CurrentNamespace + " AND c.relkind IN ('r', 'p') AND c.relname = lower($1)";
    const PgResult result = link.query(sql.constData(), {table.toUtf8()});
    // No row means the current schema has no such table.
    if (PQntuples(result.get()) == 0)
        return std::nullopt;
    return unsigned(QByteArrayView(PQgetvalue(result.get(), 0, 0)).toULongLong());
}

QStringList tableNames(PostgresLink &link)
{
    // Same filter as tableOid, sorted by name.
    const QByteArray sql = QByteArray("SELECT c.relname FROM pg_catalog.pg_class c WHERE c.relnamespace = ")
        + CurrentNamespace + " AND c.relkind IN ('r', 'p') ORDER BY c.relname";
    const PgResult result = link.query(sql.constData());
    QStringList names;
    for (int row = 0; row < PQntuples(result.get()); ++row)
        names.append(text(result.get(), row, 0));
    return names;
}

TableDef describeTable(PostgresLink &link, const QString &table)
{
    const std::optional<unsigned> oid = tableOid(link, table);
    if (!oid)
        throw EngineError(ErrorCode::TableNotFound,
                          QStringLiteral("Table \"%1\" does not exist (PostgreSQL %2).").arg(table, link.where()));
    TableDef definition;
    definition.name = table;

    // Columns of a domain type describe as the domain's base type.
    const PgResult columns = link.query(
        "SELECT a.attname, CASE WHEN t.typtype = 'd' THEN t.typbasetype ELSE a.atttypid END, "
        "       CASE WHEN t.typtype = 'd' THEN t.typtypmod ELSE a.atttypmod END, a.attnotnull, a.attidentity <> '' "
        "FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_type t ON t.oid = a.atttypid "
        "WHERE a.attrelid = $1 AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum",
        {oidText(*oid)});
    // The query leaves out dropped columns and system columns (attnum 0 or less) and returns the
    // rest in attnum order.
    for (int row = 0; row < PQntuples(columns.get()); ++row) {
        FieldDef field;
        field.name = text(columns.get(), row, 0);
        const unsigned typeOid = QByteArrayView(PQgetvalue(columns.get(), row, 1)).toUInt();
        const int typmod = QByteArrayView(PQgetvalue(columns.get(), row, 2)).toInt();
        // The fifth column is true when attidentity is set, marking an identity column.
        field.type = fieldTypeOf(typeOid, typmod, flag(columns.get(), row, 4));
        // Example: varchar(40) stores typmod 44, giving size 40; varchar without a length stores
        // -1 and keeps the default size.
        if (field.type == FieldType::String && typmod >= 4)
            field.size = typmod - 4; // varchar's typmod counts its 4-byte header
        field.required = flag(columns.get(), row, 3);
        definition.fields.append(field);
    }

    // One row per key column; indoption bit 0 marks a descending column.
    const PgResult indexes = link.query(
        "SELECT ic.relname, i.indisprimary, i.indisunique, "
        "       pg_catalog.pg_get_indexdef(i.indexrelid, k.n, true), i.indoption[k.n - 1] "
        "FROM pg_catalog.pg_index i "
        "JOIN pg_catalog.pg_class ic ON ic.oid = i.indexrelid "
        "CROSS JOIN LATERAL pg_catalog.generate_series(1, i.indnkeyatts::integer) AS k(n) "
        "WHERE i.indrelid = $1 "
        "ORDER BY i.indisprimary DESC, i.indexrelid, k.n",
        {oidText(*oid)});
    // A change of stored name starts a new IndexDef; the query's sort keeps each index's rows
    // together, the primary key first and key columns in position order.
    QString currentStoredName;
    for (int row = 0; row < PQntuples(indexes.get()); ++row) {
        const QString storedName = text(indexes.get(), row, 0);
        if (storedName != currentStoredName) {
            currentStoredName = storedName;
            IndexDef index;
            index.primary = flag(indexes.get(), row, 1);
            index.unique = flag(indexes.get(), row, 2);
            // A primary key keeps no name.
            if (!index.primary) {
                index.name = indexNameFromStorage(table, storedName);
                if (index.name.isEmpty())
                    index.name = storedName; // an index made outside the engine keeps its own name
            }
            definition.indexes.append(index);
        }
        IndexDef &index = definition.indexes.last();
        bool lowered = false;
        index.fields.append(indexColumnField(text(indexes.get(), row, 3), lowered));
        // One lowered or descending key column marks the whole index, as IndexDef holds a single
        // flag for each.
        index.caseInsensitive = index.caseInsensitive || lowered;
        index.descending = index.descending || (QByteArrayView(PQgetvalue(indexes.get(), row, 4)).toInt() & 1);
    }
    return definition;
}

QList<StoredIndex> storedIndexes(PostgresLink &link, unsigned tableOid)
{
    // Only the name and primary flag of each index, in index OID order.
    const PgResult result = link.query(
        "SELECT ic.relname, i.indisprimary FROM pg_catalog.pg_index i "
        "JOIN pg_catalog.pg_class ic ON ic.oid = i.indexrelid WHERE i.indrelid = $1 ORDER BY i.indexrelid",
        {oidText(tableOid)});
    QList<StoredIndex> stored;
    for (int row = 0; row < PQntuples(result.get()); ++row)
        stored.append({text(result.get(), row, 0), flag(result.get(), row, 1)});
    return stored;
}

} // namespace Engine::PostgresSchema
