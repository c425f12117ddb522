/*
 * Holds the physical names of the catalog's tables, fields and indexes for the database in use,
 * and checks renames. The constructor starts from the default table names and turns field and
 * index names into physical ones. For Oracle it then upper-cases the table names and rewrites the
 * log table's index names. setTableName and renameField refuse any name that is not a plain
 * identifier. A field rename also rebuilds the type-override index. A mapper built from "old=new"
 * lines can rename chosen tables. One instance lives in catalog(), and setUpCatalog replaces it by
 * assignment.
 */
#include "database/catalog.h"

#include "core/kest_error.h"
#include "database/catalog_type_codes.h"
#include "platform/engine/driver.h"

namespace {

// Renamed names go into SQL text as they are, so they must be plain names.
void checkTableRename(const QString &name, const QString &newName)
{
    if (!Engine::isPlainIdentifier(newName))
        throw KestError(QStringLiteral("Illegal table rename, table: ") + name + QStringLiteral(" = ") + newName);
}

// Field names hold at most 40 characters on every database the system supports.
constexpr int MaxFieldNameLength = 40;

void checkFieldRename(const QString &name, const QString &newName)
{
    // Exactly 40 characters is accepted; 41 is refused.
    if (!Engine::isPlainIdentifier(newName) || newName.size() > MaxFieldNameLength)
        throw KestError(QStringLiteral("Illegal field rename, field: ") + name + QStringLiteral(" = ") + newName);
}

} // namespace

QString TTypeOverride::code() const
{
    return CatalogTypeCodes::typeCode(type);
}

TCatalog::TCatalog(bool sqlMode, DriverType driverType)
    : m_sqlMode(sqlMode)
    , m_driverType(driverType)
{
    // The array is indexed by the enum's value, so each table's name sits at its own slot.
    for (CatalogTable table : allCatalogTables())
        m_tableNames[size_t(table)] = catalogTableName(table);

    for (QString *name : m_fields.all())
        *name = CatalogNames::physicalFieldName(*name);
    for (QString *name : m_indexes.all())
        *name = CatalogNames::physicalFieldName(*name);

    if (isOracle()) {
        // Oracle keeps unquoted names in upper case and index names per schema.
        for (QString &name : m_tableNames)
            name = name.toUpper();
        const QString log = tableName(CatalogTable::Log);
        // Only these four index names on the log table are turned into Oracle's per-schema form.
        for (QString *index : {&m_indexes.ownerIdx, &m_indexes.cownerIdx, &m_indexes.closerIdx, &m_indexes.priIdx})
            *index = CatalogNames::oracleIndexName(log, *index);
    }
    // Run after all names are final, and again after every field rename.
    indexTypeOverrides();
}

QString TCatalog::tableName(CatalogTable table) const
{
    return m_tableNames[size_t(table)];
}

std::optional<CatalogTable> TCatalog::findTable(const QString &name) const
{
    for (CatalogTable table : allCatalogTables()) {
        // Case-insensitive, so a lower-case name still finds an upper-cased Oracle name.
        if (tableName(table).compare(name, Qt::CaseInsensitive) == 0)
            return table;
    }
    return std::nullopt;
}

void TCatalog::setTableName(CatalogTable table, const QString &name)
{
    checkTableRename(tableName(table), name);
    m_tableNames[size_t(table)] = name;
}

void TCatalog::renameField(const QString &logicalName, const QString &newName)
{
    QString *field = m_fields.findLogical(logicalName);
    if (!field)
        throw KestError(QStringLiteral("Unknown field %1 cannot be renamed.").arg(logicalName));
    // The check runs before the assignment, so a refused rename throws and leaves the field
    // unchanged.
    checkFieldRename(*field, newName);
    *field = newName;
    indexTypeOverrides();
}

QString TCatalog::storedIndexName(const QString &storedName, const QString &tableName) const
{
    return CatalogNames::storedIndexName(storedName, tableName, isOracle());
}

void TCatalog::applyTableNameMapper(const QList<CatalogTable> &tables)
{
    if (!m_tableNameMapper)
        return;
    for (CatalogTable table : tables) {
        const QString mapped = m_tableNameMapper(tableName(table));
        // An empty or unchanged mapping keeps the name; any other result goes through setTableName
        // and throws when it is not a plain identifier.
        if (!mapped.isEmpty() && mapped != tableName(table))
            setTableName(table, mapped);
    }
}

QString TCatalog::mapTableName(const QString &name, const QStringList &renameLines)
{
    for (const QString &line : renameLines) {
        const qsizetype equals = line.indexOf(u'=');
        // The first matching line wins. The name before "=" is compared case-insensitively but
        // untrimmed: "Log=KLog" maps LOG to KLog, while "Log =KLog" does not match Log.
        if (equals < 0 || line.left(equals).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const QString newName = line.mid(equals + 1).trimmed();
        // An empty right-hand side keeps the table's own name.
        if (newName.isEmpty())
            return name;
        checkTableRename(name, newName);
        return newName;
    }
    return name;
}

TCatalog::TableNameMapper TCatalog::renamesMapper(const QStringList &renameLines)
{
    // The lines are captured by value, so the mapper stays usable after the caller's list is gone.
    return [renameLines](const QString &name) { return mapTableName(name, renameLines); };
}

QStringList TCatalog::namesOf(const QList<CatalogTable> &tables) const
{
    QStringList names;
    names.reserve(tables.size());
    for (CatalogTable table : tables)
        names << tableName(table);
    return names;
}

bool TCatalog::listContains(const QStringList &list, const QString &name) const
{
    return list.contains(name, Qt::CaseInsensitive);
}

TCatalog &catalog()
{
    static TCatalog instance;
    return instance;
}

void setUpCatalog(bool sqlMode, DriverType driverType)
{
    // Assigns a newly built catalog, so table and field renames made on the earlier instance are
    // discarded.
    catalog() = TCatalog(sqlMode, driverType);
}
