/*
 * Builds filter and filtered-table hooks that read names and types through a catalog. Field names
 * go through the catalog's logical-to-current mapping, field types come from its table layouts,
 * and the SQL dialect follows its driver. Table and index names resolve to their stored forms. The
 * lambdas capture the catalog by reference, so it must outlive the hooks; only the driver type is
 * copied when they are built.
 */
#include "recordsets/filter_catalog_hooks.h"

#include "database/catalog.h"
#include "database/catalog_table_defs.h"
#include "database/sql_dialect.h"

namespace FilterHooks {

Hooks catalogHooks(const TCatalog &catalog)
{
    Hooks hooks;
    // Every database the catalog lays out names its fields in the physical form.
    hooks.fieldNameMapper = [&catalog](const QString &name) { return storedFieldName(catalog, name); };
    // Unknown when the catalog has no such table or the layout no such field; otherwise the
    // catalog's type, given the layout's name and declared type.
    hooks.fieldTypeResolver = [&catalog](const QString &tableName, const QString &fieldName) {
        const std::optional<CatalogTable> table = catalog.findTable(tableName);
        if (!table)
            return Engine::FieldType::Unknown;
        const Engine::TableDef layout = catalogTableDef(catalog, *table);
        const Engine::FieldDef *field = layout.field(fieldName);
        return field ? catalog.fieldType(tableName, field->name, field->type) : Engine::FieldType::Unknown;
    };
    const DriverType driver = catalog.driverType();
    // The driver is captured by value, so the dialect stays that of the driver at build time.
    hooks.dialectProvider = [driver]() -> const SqlDialect & { return SqlDialect::forDriver(driver); };
    return hooks;
}

QString storedFieldName(const TCatalog &catalog, const QString &storedName)
{
    const QString name = storedName.trimmed();
    // Relies on logicalNames and catalog.fields().all() being parallel: the logical name at index
    // i maps to the current name at the same index.
    const QStringList logical = TFieldNames::logicalNames();
    const QList<const QString *> current = catalog.fields().all();
    for (qsizetype i = 0; i < logical.size(); ++i) {
        if (logical.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return *current.at(i);
    }
    // A name matching no logical name goes through the general naming scheme.
    return CatalogNames::storedFieldName(name);
}

FilterTableHooks::Hooks withCatalogNames(FilterTableHooks::Hooks hooks, const TCatalog &catalog)
{
    hooks.tableName = [&catalog](const QString &name) {
        // The catalog's own lookup comes first, then each table's old name compared
        // case-insensitively; an unknown name passes through unchanged.
        if (const std::optional<CatalogTable> table = catalog.findTable(name))
            return catalog.tableName(*table);
        // A table by the name it had before the installation renamed it.
        for (CatalogTable table : allCatalogTables()) {
            if (catalogTableName(table).compare(name, Qt::CaseInsensitive) == 0)
                return catalog.tableName(table);
        }
        return name;
    };
    hooks.indexName = [&catalog](const QString &tableName, const QString &indexName) {
        return catalog.storedIndexName(indexName, tableName);
    };
    // Sorts and columns share one mapper that ignores the table name.
    const auto fieldName = [&catalog](const QString &, const QString &name) { return storedFieldName(catalog, name); };
    hooks.sortName = fieldName;
    hooks.columnName = fieldName;
    return hooks;
}

} // namespace FilterHooks
