#pragma once

#include <QList>
#include <QString>

// The tables of the catalog. Their names are the Paradox-era file names; the
// catalog holds the name each one has in the current database (upper-cased
// under Oracle, renamed by an installation's [TableRenames]).
enum class CatalogTable {
    Log,      // work requests
    LogCmt,   // notes
    LogRel,   // relations between work requests
    LogAtt,   // attachments
    LogChg,   // change history
    People,   // users
    Project,
    Priority,
    Status,
    ExtStat,
    Company,
    Target,
    Product,
    ReqType,
    Contact,
    Lookups,  // rows of the custom lookup tables Table1..Table20
    Rules,    // field rules
    RulesReq, // rule requirements of databases before level 3
    SysInfo,  // connection statistics of the embedded database
    Login,    // current connections
    RevTable, // revisions of cached lookups and stored definitions
    Contexts, // session contexts of the web front end
};

// "Log", "LogCmt", ...: the name before any adjustment.
QString catalogTableName(CatalogTable table);

// Every catalog table, in the order of the "all tables" list.
QList<CatalogTable> allCatalogTables();

// The lookup tables in the order of the "lookup tables" list (People included).
QList<CatalogTable> lookupCatalogTables();
