/*
 * Builds CREATE TABLE and index statements from an engine table definition in one dialect's terms,
 * and runs them. describeTable() turns the field definitions into column descriptions,
 * recordIndexes() turns the index definitions into index descriptions and marks the indexed and
 * key columns, and finishColumns() then writes each column's line. finishColumns() must come after
 * recordIndexes() because a column's NOT NULL depends on its place in the primary key.
 * indexStatements() only reads the recorded descriptions, so it gives nothing before a
 * describeTable() or createTable(). createTable() writes every statement, and so runs every name
 * check, before it drops the existing table.
 */
#include "database/table_create.h"

#include "core/kest_error.h"
#include "core/trace.h"
#include "database/catalog.h"
#include "database/catalog_name_conversion.h"
#include "platform/engine/database.h"
#include "platform/engine/dialect.h"
#include "platform/engine/driver.h"

using Engine::FieldType;

namespace {

// Five spaces put in front of each column line of CREATE TABLE.
constexpr QLatin1String FieldIndent("     ");

// Same names in the same order, letters compared without case: (ID, Name) matches (id, NAME) but
// not (NAME, ID).
bool sameNames(const QStringList &a, const QStringList &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).compare(b.at(i), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

// Flags and small codes are never NULL: filters test them with "= 0".
bool alwaysNotNull(FieldType type)
{
    return type == FieldType::AutoInc || type == FieldType::Boolean || type == FieldType::SmallInt;
}

} // namespace

// Only references are kept, so the catalog and the dialect must outlive the creator.
TTableCreate::TTableCreate(const TCatalog &catalog, const Engine::Dialect &dialect)
    : m_catalog(catalog), m_dialect(dialect)
{
}

// ------------------------------------------------------------------ names

QString TTableCreate::checkedName(const QString &name) const
{
    Engine::checkedIdentifier(name);
    // After the identifier check, a dialect with a positive limit refuses longer names: with a
    // limit of 30, a name of 31 characters throws. A limit of 0 or less means no limit.
    const int maxLength = m_dialect.maxNameLength();
    if (maxLength > 0 && name.size() > maxLength)
        throw KestError(QStringLiteral("\"%1\" is longer than the %2 characters %3 keeps of a name.")
                            .arg(name)
                            .arg(maxLength)
                            .arg(m_dialect.name()));
    return name;
}

QString TTableCreate::serverTableName(const QString &tableName) const
{
    // The check applies to the spelling the server gets, so the length limit counts the
    // upper-cased name where the dialect upper-cases table names.
    return checkedName(m_dialect.upperCaseTableNames() ? tableName.toUpper() : tableName);
}

QString TTableCreate::constraintName(const QString &tableName, const QString &primaryKeyName) const
{
    // With no name given, table Orders gives IDX_0_ORDERS. A given name is upper-cased too, and
    // both kinds are then checked.
    const QString name = primaryKeyName.isEmpty() ? QStringLiteral("IDX_0_") + tableName : primaryKeyName;
    return checkedName(name.toUpper());
}

QString TTableCreate::primaryKeyText(const QString &constraint, const QStringList &fields) const
{
    // For constraint IDX_0_ORDERS and fields ID, LINE this gives CONSTRAINT IDX_0_ORDERS PRIMARY
    // KEY followed by the dialect's option and (ID, LINE).
    return QStringLiteral("CONSTRAINT %1 PRIMARY KEY %2(%3)")
        .arg(constraint, m_dialect.primaryKeyOption(), fields.join(QLatin1String(", ")));
}

QString TTableCreate::indexName(const QString &table, const QString &recordedName) const
{
    // Refuses an empty name too, which a dialect's prefix would hide.
    Engine::checkedIdentifier(recordedName);
    // The dialect builds the server's name from the table and the recorded name, and the length
    // limit is measured on that built name.
    return checkedName(m_dialect.indexName(table, recordedName));
}

qsizetype TTableCreate::fieldPosition(const QString &name) const
{
    // A linear search in which the first match wins and case is ignored. Positions stay valid
    // because fields are only appended, and all of that happens before any index is recorded.
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    throw KestError(QStringLiteral("An index names the field %1, which the table does not have.").arg(name));
}

// The index terms follow the form the engine pages by, column by column, so
// that every order the engine asks for is one index scan, forwards or backwards.
QString TTableCreate::indexFieldList(const TIndexDescription &index) const
{
    QStringList terms;
    for (const QString &name : index.fields) {
        const TFieldDescription &column = m_fields.at(fieldPosition(name));
        // Case folding applies only to text columns. Key columns and flag types are passed as not
        // null, so the dialect can leave out its handling of NULLs for them.
        terms.append(m_dialect.indexTerm(column.name, index.caseInsensitive && Engine::isTextType(column.type),
                                         index.descending, column.inPrimaryKey || alwaysNotNull(column.type)));
    }
    return terms.join(QLatin1String(", "));
}

// ------------------------------------------------------------ descriptions

void TTableCreate::recordIndexes(const QList<Engine::IndexDef> &indexes, const QString &catalogTableName)
{
    // Without a catalog table name no key is looked up, so no index can be promoted to primary.
    const QStringList key = catalogTableName.isEmpty() ? QStringList() : m_catalog.keyFields(catalogTableName);
    // A table has one primary key. An index on the catalog's key stands in for
    // it only where the definition declares none (a table whose server did not
    // report its primary index); next to a declared one it stays an index.
    bool primaryTaken = false;
    // This first pass looks only at the declared primaries. A declared primary that comes later in
    // the list therefore still blocks the promotion of an earlier index on the catalog's key.
    for (const Engine::IndexDef &index : indexes) {
        if (index.primary && primaryTaken)
            throw KestError(QStringLiteral("The table definition has more than one primary index."));
        primaryTaken = primaryTaken || index.primary;
    }

    for (const Engine::IndexDef &index : indexes) {
        TIndexDescription description;
        for (const QString &name : index.fields) {
            // Each name is trimmed and turned into its physical name. A name that turns out empty
            // is dropped, and an index left with no fields is skipped entirely.
            const QString physical = CatalogNames::physicalFieldName(name.trimmed());
            // Written as the table spells the field (a server reads its index fields back in lower case).
            if (!physical.isEmpty())
                description.fields.append(m_fields.at(fieldPosition(physical)).name);
        }
        if (description.fields.isEmpty())
            continue;
        description.name = CatalogNames::physicalFieldName(index.name).toUpper();
        description.primary = index.primary;
        // With catalog key (ID) and no declared primary, the first index whose fields are exactly
        // ID becomes primary, and so unique. After that, primaryTaken keeps any second index from
        // being promoted.
        if (!description.primary && !primaryTaken && !key.isEmpty() && sameNames(description.fields, key)) {
            description.primary = true;
            primaryTaken = true;
        }
        description.unique = index.unique || description.primary;
        description.caseInsensitive = index.caseInsensitive;
        description.descending = index.descending;

        for (const QString &name : std::as_const(description.fields)) {
            TFieldDescription &column = m_fields[fieldPosition(name)];
            column.inIndex = true;
            // Any index that includes an auto-increment column is made unique.
            if (column.type == FieldType::AutoInc)
                description.unique = true;
            if (description.primary) {
                column.inPrimaryKey = true;
                // True once any primary index holds this column alone. With a key of (ID, LINE)
                // both columns stay false.
                column.singleFieldPrimaryKey = column.singleFieldPrimaryKey || description.fields.size() == 1;
            }
        }

        // Recorded by name: a later index of the same name replaces the earlier one.
        const auto same = std::find_if(m_indexes.begin(), m_indexes.end(), [&](const TIndexDescription &recorded) {
            return recorded.name == description.name;
        });
        if (same != m_indexes.end())
            *same = description;
        else
            m_indexes.append(description);
    }
}

void TTableCreate::finishColumns()
{
    for (TFieldDescription &column : m_fields) {
        // If the type name is VARCHAR, a String of size 40 gives NAME VARCHAR(40). Only String
        // columns carry a size, and a size of 0 leaves it out.
        QString text = column.name + u' ' + column.typeName;
        if (column.type == FieldType::String && column.size > 0)
            text += QStringLiteral("(%1)").arg(column.size);
        const QString value = m_dialect.columnDefault(column.type);
        if (!value.isEmpty())
            text += QLatin1String(" DEFAULT ") + value;
        // Key columns and flag types get NOT NULL. Other columns say NULL only where the dialect
        // wants it spelled out, and otherwise say nothing.
        if (column.inPrimaryKey || alwaysNotNull(column.type))
            text += QLatin1String(" NOT NULL");
        else if (m_dialect.declaresNullableColumns())
            text += QLatin1String(" NULL");
        column.columnText = text;
    }
}

QString TTableCreate::describeTable(const Engine::TableDef &definition, const QString &tableName,
                                    const TCreateOptions &options)
{
    // Both names are checked before anything is cleared, so a bad table or constraint name leaves
    // the previous descriptions in place.
    const QString table = serverTableName(tableName);
    const QString constraint = constraintName(table, options.primaryKeyName);
    m_fields.clear();
    m_indexes.clear();
    if (definition.fields.isEmpty())
        throw KestError(QStringLiteral("The table %1 has no fields to create.").arg(table));

    for (const Engine::FieldDef &fieldDef : definition.fields) {
        TFieldDescription column;
        column.name = checkedName(CatalogNames::physicalFieldName(fieldDef.name));
        column.type = fieldDef.type;
        column.size = fieldDef.size;
        column.typeName = m_dialect.typeName(fieldDef.type);
        if (column.typeName.isEmpty())
            throw KestError(QStringLiteral("The field %1 of table %2 is of a type (%3) that %4 tables cannot hold.")
                                .arg(column.name, table, Engine::fieldTypeName(fieldDef.type), m_dialect.name()));
        // The clause goes into the type name, so it sits before DEFAULT and the null rule in the
        // column's line.
        if (fieldDef.type == FieldType::AutoInc)
            column.typeName += m_dialect.autoIncrementClause();
        m_fields.append(column);
    }
    // The indexes must be recorded before finishColumns(), whose NOT NULL rule reads inPrimaryKey.
    recordIndexes(definition.indexes, options.catalogTableName);
    finishColumns();

    QStringList lines{QLatin1String("CREATE TABLE ") + table, QStringLiteral("(")};
    for (qsizetype i = 0; i < m_fields.size(); ++i)
        lines.append(FieldIndent + m_fields.at(i).columnText + (i + 1 < m_fields.size() ? QLatin1String(",") : QLatin1String("")));
    for (TIndexDescription &index : m_indexes) {
        if (!index.primary)
            continue;
        // At most one index is primary at this point. sqlText is set even when the key is left out
        // of CREATE TABLE.
        index.sqlText = primaryKeyText(constraint, index.fields);
        if (options.includePrimaryKey)
            lines << QStringLiteral(",") << index.sqlText;
    }
    lines.append(QStringLiteral(")"));
    return lines.join(u'\n');
}

QStringList TTableCreate::indexStatements(const QString &tableName, bool skipPrimaryKey,
                                          const QString &primaryKeyName) const
{
    // Recomputed from tableName, which must be the same name that was given to describeTable().
    const QString table = serverTableName(tableName);
    QStringList statements;
    for (const TIndexDescription &index : m_indexes) {
        if (index.primary) {
            if (skipPrimaryKey)
                continue;
            // A primary key left for later becomes ALTER TABLE, ADD and the constraint. Its name
            // comes from primaryKeyName as passed here, not from the create options.
            statements.append(QLatin1String("ALTER TABLE ") + table + QLatin1String("\nADD\n")
                              + primaryKeyText(constraintName(table, primaryKeyName), index.fields));
            continue;
        }
        // A unique index recorded as NAMEIDX on ORDERS gives CREATE UNIQUE INDEX, the dialect's
        // name for it, then ON ORDERS and the terms in brackets.
        statements.append(QStringLiteral("CREATE %1INDEX %2\n ON %3 (%4)")
                              .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), indexName(table, index.name),
                                   table, indexFieldList(index)));
    }
    return statements;
}

// -------------------------------------------------------------------- runs

void TTableCreate::createTable(Engine::Database &database, const Engine::TableDef &definition,
                               const QString &tableName, const TCreateOptions &options)
{
    const QString table = serverTableName(tableName);
    // A copy, so refreshed indexes replace only the copy's list; the fields still come from the
    // caller's definition.
    Engine::TableDef effective = definition;
    if (options.refreshIndexes && database.tableExists(table))
        effective.indexes = database.describeTable(table).indexes;
    const QString statement = describeTable(effective, tableName, options);
    // Index names are checked now, while the old table still stands.
    indexStatements(tableName, false, options.primaryKeyName);

    if (database.tableExists(table)) {
        // In a savepoint, so that a refused DROP TABLE leaves the caller's
        // transaction usable on PostgreSQL; CREATE TABLE then says what is wrong.
        try {
            database.runWrite([&] { database.deleteTable(table); });
        } catch (const KestError &) {
        }
    }
    trace(QLatin1String("Create table") + table, statement);
    // Run on the connection directly rather than through runWrite, so a failure here reaches the
    // caller.
    database.connection().execute(statement);
}

void TTableCreate::createIndexes(Engine::Database &database, const QString &tableName, bool skipPrimaryKey,
                                 const QString &primaryKeyName)
{
    const QString table = serverTableName(tableName);
    // Works from the descriptions of the last describeTable() or createTable(). Before either has
    // run, there are none and nothing is executed.
    for (const QString &statement : indexStatements(tableName, skipPrimaryKey, primaryKeyName)) {
        trace(QLatin1String("Create index ") + table, statement);
        database.connection().execute(statement);
    }
}
