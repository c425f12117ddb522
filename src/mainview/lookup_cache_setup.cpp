/*
 * Builds the program's lookup cache and connects it to the Filter dialog. create uses the catalog
 * in the options, or the global one when none is given, and builds the cache. It then sets, in
 * this order: the lookup map, whose configured names the two helpers turn into the catalog's
 * current table and field names; the table map; the registered lookups; and a cache for each
 * custom lookup table. Last, it reads every cache's properties. installFilterValueSource hands the
 * cache, or no cache, to FilterValueSource.
 */
#include "mainview/lookup_cache_setup.h"

#include "database/catalog.h"
#include "database/catalog_lookup_config.h"
#include "mainview/quil_table_cache.h"
#include "recordsets/filter_value_source.h"

namespace LookupCacheSetup {

namespace {

// The current name of a table the configuration names by its original name ("log").
QString currentTableName(const TCatalog &catalog, const QString &name)
{
    // Compares the configured name with each catalog table's original name, ignoring case; the
    // first match gives the catalog's current name for that table.
    for (CatalogTable table : allCatalogTables()) {
        if (catalogTableName(table).compare(name, Qt::CaseInsensitive) == 0)
            return catalog.tableName(table);
    }
    // A name that matches no catalog table is returned unchanged.
    return name;
}

// The current name of a field the configuration names logically ("_owner").
QString currentFieldName(const TCatalog &catalog, const QString &logical)
{
    // The logical names and the catalog's field names are paired by position, so entry i of one
    // list names the same field as entry i of the other; the loop stops at the end of the shorter
    // list.
    const QStringList logicalNames = TFieldNames::logicalNames();
    const QList<const QString *> names = catalog.fields().all();
    for (qsizetype i = 0; i < logicalNames.size() && i < names.size(); ++i) {
        if (logicalNames.at(i).compare(logical, Qt::CaseInsensitive) == 0)
            return *names.at(i);
    }
    // A logical name with no match falls back to CatalogNames::physicalFieldName.
    return CatalogNames::physicalFieldName(logical);
}

} // namespace

QStringList lookupMapLines(const TCatalog &catalog)
{
    QStringList lines;
    for (const QString &line : CatalogLookupConfig::lookupMapLines()) {
        // A line such as "log._owner=people" splits into the key "log._owner" and the lookup
        // "people"; section 1 onward keeps any later "=" in the lookup part.
        const QString key = line.section(u'=', 0, 0);
        const QString lookup = line.section(u'=', 1);
        const QString table = currentTableName(catalog, key.section(u'.', 0, 0));
        const QString field = currentFieldName(catalog, key.section(u'.', 1));
        // The whole rebuilt line is lower-cased: table, field and lookup alike.
        lines << (table + u'.' + field + u'=' + currentTableName(catalog, lookup)).toLower();
    }
    return lines;
}

std::unique_ptr<TQuilLookupCache> create(const TOptions &options)
{
    const TCatalog &catalog = options.catalog ? *options.catalog : ::catalog();
    auto cache = std::make_unique<TQuilLookupCache>(options.database, catalog, options.systemSettings, options.clock);
    cache->prepareTable = options.prepareTable;
    cache->setLookupMap(lookupMapLines(catalog));
    cache->setTableMap(CatalogLookupConfig::tableMapLines());
    for (const CatalogLookupConfig::TRegisteredLookup &lookup : CatalogLookupConfig::registeredLookups(catalog)) {
        // Only lookups bound to a work-request field get the work-request view; all others
        // register with no dataset.
        const Engine::Dataset *dataset = lookup.workRequestField.isEmpty() ? nullptr : options.workRequests;
        cache->Register(lookup.table, lookup.fieldLabel, lookup.workRequestField, dataset, lookup.displayType);
    }
    for (const QString &name : catalog.customLookupTables())
        cache->CacheFor(name);
    // Runs after every Register and CacheFor call, so the caches just made for the custom tables
    // also get their properties.
    cache->ReloadProperties();
    return cache;
}

void installFilterValueSource(TQuilLookupCache *cache)
{
    // A null cache clears the provider by passing an empty function.
    if (!cache) {
        FilterValueSource::setProvider({});
        return;
    }
    // The lambda keeps the raw pointer, so the cache must outlive the provider or be replaced
    // first by a call with null.
    FilterValueSource::setProvider([cache](const Engine::Dataset *dataset, const QString &fieldName) {
        return cache->filterValues(dataset, fieldName);
    });
}

} // namespace LookupCacheSetup
