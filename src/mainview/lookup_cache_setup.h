#pragma once

#include "mainview/quil_lookup_cache.h"

#include <QStringList>

#include <functional>
#include <memory>

class TCatalog;
class TIniMemo;
namespace Engine {
class Database;
class Dataset;
class Table;
} // namespace Engine

// How start-up sets the program's lookup cache up: on the main database, with
// the table properties in the system settings; the LookupMap and TableMap of
// the catalog's lookup configuration; People and the lookups of the
// work-request fields registered (their labels follow the work-request view's
// fields); a cache for each custom lookup Table1..Table20; then the
// properties of every cache read from "TableInfo".
namespace LookupCacheSetup {

struct TOptions
{
    Engine::Database *database = nullptr;
    const TCatalog *catalog = nullptr;
    TIniMemo *systemSettings = nullptr;
    const Engine::Dataset *workRequests = nullptr; // the read-only work-request view
    TQuilLookupCache::Clock clock; // default: now
    // Attached to the tables lookup rows are written through.
    std::function<void(Engine::Table &)> prepareTable;
};

std::unique_ptr<TQuilLookupCache> create(const TOptions &options);

// The catalog's LookupMap lines with the current (physical) table and field names.
QStringList lookupMapLines(const TCatalog &catalog);

// Makes the cache the Filter dialog's source of values; null restores the
// fields' own distinct values.
void installFilterValueSource(TQuilLookupCache *cache);

} // namespace LookupCacheSetup
