#pragma once

#include "database/catalog_table.h"
#include "platform/engine/field_def.h"

#include <QList>
#include <QString>

class TCatalog;

// The full layout of every catalog table, with the catalog's current table,
// field and index names, for creating empty databases and for rebuilding.
//
// String sizes follow what a fully upgraded database has: 10 for priorities,
// 40 for values and names (user IDs too: the calculated user fields need 16),
// 80 for titles, descriptions and mail addresses, 254 or 255 above that.
namespace CatalogSizes {
constexpr int Priority = 10;
constexpr int Name = 40;
constexpr int Text = 80;
constexpr int Long = 254;
constexpr int UserId = Name;
} // namespace CatalogSizes

// "IDX_0_" + the upper-cased table name: the primary key's constraint name.
QString primaryIndexName(const QString &tableName);

Engine::TableDef catalogTableDef(const TCatalog &catalog, CatalogTable table);
QList<Engine::TableDef> allCatalogTableDefs(const TCatalog &catalog);
