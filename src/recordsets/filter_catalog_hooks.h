#pragma once

#include "recordsets/filter_hooks.h"
#include "recordsets/filter_table_hooks.h"

class TCatalog;

namespace FilterHooks {

// The hooks start-up installs from the catalog: stored field names pass the
// catalog's name mapping (logical names such as "_OWNER" read as the tables'
// "OWNER_", the old customer field as the company field); field types come
// from the catalog's table layouts and type overrides; SQL text is written
// for the catalog's driver. The variable resolver and the user restriction
// come from the login and are added there.
Hooks catalogHooks(const TCatalog &catalog);

// The given filtered-table hooks with the catalog's reading of stored names
// added: tab, list and analysis files may name tables, indexes, sorts and
// columns in the logical form ("_OWNER", "_OWNER_IDX") or by their old
// table names; these hooks give the names the database has. A logical field
// name of the catalog reads as that field's current name (an installation's
// renames included); other names are converted by the naming scheme.
FilterTableHooks::Hooks withCatalogNames(FilterTableHooks::Hooks hooks, const TCatalog &catalog);

// A field name read from a stored text, as the catalog names it now.
QString storedFieldName(const TCatalog &catalog, const QString &storedName);

} // namespace FilterHooks
