#include "database/program_tables.h"

#include "core/kest_error.h"
#include "core/trace.h"
#include "database/catalog.h"
#include "database/catalog_table_defs.h"
#include "database/sql_dialect.h"
#include "database/table_create.h"
#include "platform/engine/database.h"
#include "platform/engine/driver.h"

namespace ProgramTables {

namespace {

void createOnServer(Engine::Database &database, const TCatalog &catalog, const SqlDialect &dialect,
                    const Engine::TableDef &definition)
{
    TTableCreate creator(catalog, dialect);
    TTableCreate::TCreateOptions options;
    options.includePrimaryKey = true;
    options.catalogTableName = definition.name;
    creator.createTable(database, definition, definition.name, options);
    creator.createIndexes(database, definition.name, true);
}

// Runs the creation in one transaction (or a savepoint of the caller's).
void createTable(Engine::Database &database, const TCatalog &catalog, const SqlDialect *serverDialect,
                 CatalogTable table)
{
    const Engine::TableDef definition = catalogTableDef(catalog, table);
    if (!serverDialect) {
        database.createTable(definition);
        return;
    }
    if (database.backend() == Engine::Backend::SQLite)
        throw KestError(QStringLiteral("The embedded database creates its tables itself; it takes no server dialect."));
    database.runWrite([&] { createOnServer(database, catalog, *serverDialect, definition); });
}

// Oracle stores an empty text as NULL, which the company part of Contact's
// key cannot hold: a contact without a company gets a blank instead.
void setOracleCompanyDefault(Engine::Database &database, const TCatalog &catalog)
{
    const QString statement = QStringLiteral("ALTER TABLE %1 modify (%2 default ' ')")
                                  .arg(Engine::checkedIdentifier(catalog.tableName(CatalogTable::Contact).toUpper()),
                                       Engine::checkedIdentifier(catalog.fields().company.toLower()));
    try {
        database.runWrite([&] { database.connection().execute(statement); });
    } catch (const KestError &) {
        // Without the default, Oracle key padding still fills the blank when rows are posted.
    }
}

} // namespace

bool ensureRevTable(Engine::Database &database, const TCatalog &catalog, const SqlDialect *serverDialect)
{
    try {
        if (!database.tableExists(catalog.tableName(CatalogTable::RevTable)))
            createTable(database, catalog, serverDialect, CatalogTable::RevTable);
        return true;
    } catch (const KestError &error) {
        trace(QStringLiteral("RevTable"), error.message());
        return false;
    }
}

void ensureContactTable(Engine::Database &database, const TCatalog &catalog, const SqlDialect *serverDialect)
{
    if (database.tableExists(catalog.tableName(CatalogTable::Contact)))
        return;
    createTable(database, catalog, serverDialect, CatalogTable::Contact);
    if (serverDialect && serverDialect->driverType() == DriverType::Oracle)
        setOracleCompanyDefault(database, catalog);
}

bool ensureProgramTables(Engine::Database &database, const TCatalog &catalog, const SqlDialect *serverDialect)
{
    ensureContactTable(database, catalog, serverDialect);
    return ensureRevTable(database, catalog, serverDialect);
}

} // namespace ProgramTables
