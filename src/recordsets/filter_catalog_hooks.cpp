#include "recordsets/filter_catalog_hooks.h"

#include "database/catalog.h"
#include "database/catalog_table_defs.h"
#include "database/sql_dialect.h"

namespace FilterHooks {

Hooks catalogHooks(const TCatalog &catalog)
{
    Hooks hooks;
    if (catalog.sqlMode())
        hooks.fieldNameMapper = [](const QString &name) { return CatalogNames::storedFieldName(name); };
    hooks.fieldTypeResolver = [&catalog](const QString &tableName, const QString &fieldName) {
        const std::optional<CatalogTable> table = catalog.findTable(tableName);
        if (!table)
            return Engine::FieldType::Unknown;
        const Engine::TableDef layout = catalogTableDef(catalog, *table);
        const Engine::FieldDef *field = layout.field(fieldName);
        return field ? catalog.fieldType(tableName, field->name, field->type) : Engine::FieldType::Unknown;
    };
    const DriverType driver = catalog.driverType();
    hooks.dialectProvider = [driver]() -> const SqlDialect & { return SqlDialect::forDriver(driver); };
    return hooks;
}

} // namespace FilterHooks
