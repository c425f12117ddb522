/*
 * Creates the Contact and RevTable tables from the catalog's definitions when a database lacks
 * them. With no server dialect, the engine's createTable builds the table. With a dialect,
 * TTableCreate writes the table and its indexes inside database.runWrite. ensureProgramTables
 * handles Contact first, so a Contact failure propagates before RevTable is tried. A RevTable
 * failure only reaches the trace and gives false.
 */
#include "database/program_tables.h"

#include "core/kest_error.h"
#include "core/trace.h"
#include "database/catalog.h"
#include "database/catalog_table_defs.h"
#include "database/table_create.h"
#include "platform/engine/database.h"
#include "platform/engine/dialect.h"
#include "platform/engine/driver.h"

namespace ProgramTables {

namespace {

void createOnServer(Engine::Database &database, const TCatalog &catalog, const Engine::Dialect &dialect,
                    const Engine::TableDef &definition)
{
    TTableCreate creator(catalog, dialect);
    TTableCreate::TCreateOptions options;
    options.includePrimaryKey = true;
    options.catalogTableName = definition.name;
    creator.createTable(database, definition, definition.name, options);
    // The indexes are created in the same runWrite call as the table, so a failed index does not
    // leave the bare table behind.
    creator.createIndexes(database, definition.name, true);
}

// Runs the creation in one transaction (or a savepoint of the caller's).
void createTable(Engine::Database &database, const TCatalog &catalog, const Engine::Dialect *serverDialect,
                 CatalogTable table)
{
    const Engine::TableDef definition = catalogTableDef(catalog, table);
    if (!serverDialect) {
        database.createTable(definition);
        return;
    }
    // A server dialect paired with the embedded database is refused before anything is written.
    if (database.dialect().isEmbedded())
        throw KestError(QStringLiteral("The embedded database creates its tables itself; it takes no server dialect."));
    database.runWrite([&] { createOnServer(database, catalog, *serverDialect, definition); });
}

// Where an empty text is NULL (Oracle), the company part of Contact's key
// cannot hold one: a contact without a company gets a blank instead.
void setBlankCompanyDefault(Engine::Database &database, const TCatalog &catalog, const Engine::Dialect &dialect)
{
    // The table name follows the dialect's upper-case rule, while the company field name is always
    // passed in lower case.
    QString table = catalog.tableName(CatalogTable::Contact);
    if (dialect.upperCaseTableNames())
        table = table.toUpper();
    const QString statement = dialect.columnDefaultStatement(Engine::checkedIdentifier(table),
                                                             Engine::checkedIdentifier(catalog.fields().company.toLower()),
                                                             dialect.quotedText(QStringLiteral(" ")));
    // The catch keeps the table just created even when the server refuses the default statement.
    try {
        database.runWrite([&] { database.connection().execute(statement); });
    } catch (const KestError &) {
        // Without the default, key padding still fills the blank when rows are posted.
    }
}

} // namespace

bool ensureRevTable(Engine::Database &database, const TCatalog &catalog, const Engine::Dialect *serverDialect)
{
    // Both the existence check and the creation sit inside the try, so a failure in either gives
    // false instead of an exception.
    try {
        if (!database.tableExists(catalog.tableName(CatalogTable::RevTable)))
            createTable(database, catalog, serverDialect, CatalogTable::RevTable);
        return true;
    } catch (const KestError &error) {
        trace(QStringLiteral("RevTable"), error.message());
        return false;
    }
}

void ensureContactTable(Engine::Database &database, const TCatalog &catalog, const Engine::Dialect *serverDialect)
{
    if (database.tableExists(catalog.tableName(CatalogTable::Contact)))
        return;
    createTable(database, catalog, serverDialect, CatalogTable::Contact);
    // The default is set only right after Contact is created; an existing Contact table is left
    // unchanged.
    if (serverDialect && serverDialect->storesEmptyTextAsNull())
        setBlankCompanyDefault(database, catalog, *serverDialect);
}

bool ensureProgramTables(Engine::Database &database, const TCatalog &catalog, const Engine::Dialect *serverDialect)
{
    // Contact comes first, so an exception from it skips RevTable entirely.
    ensureContactTable(database, catalog, serverDialect);
    return ensureRevTable(database, catalog, serverDialect);
}

} // namespace ProgramTables
