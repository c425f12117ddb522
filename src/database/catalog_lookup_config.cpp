/*
 * Gives the lookup cache its start-up setup: two constant lists of lower-case map lines, and the
 * lookups to register, built from the catalog's current table and field names. registeredLookups
 * puts People first, then appends one entry for each of the nine work-request field lookups in the
 * order of the local table.
 */
#include "database/catalog_lookup_config.h"

#include "database/catalog.h"

namespace CatalogLookupConfig {

QStringList lookupMapLines()
{
    return {
        QStringLiteral("log._owner=people"),
        QStringLiteral("log._partner=people"),
        QStringLiteral("log._closer=people"),
        QStringLiteral("log._author=people"),
        QStringLiteral("log._desc_author=people"),
        QStringLiteral("logcmt._updated_by=people"),
    };
}

QStringList tableMapLines()
{
    return {
        QStringLiteral("notes=logcmt"),
        QStringLiteral("related=logrel"),
        QStringLiteral("attach=logatt"),
    };
}

QList<TRegisteredLookup> registeredLookups(const TCatalog &catalog)
{
    using T = CatalogTable;
    const TFieldNames &f = catalog.fields();
    QList<TRegisteredLookup> lookups{{catalog.tableName(T::People), QStringLiteral("User ID"), QString(), 0}};
    const struct { CatalogTable table; QString field; } fieldLookups[] = {
        {T::Status, f.status},   {T::ExtStat, f.extStatus}, {T::Priority, f.priority},
        {T::Company, f.company}, {T::Contact, f.contact},   {T::Project, f.project},
        {T::Target, f.target},   {T::Product, f.product},   {T::ReqType, f.reqType},
    };
    for (const auto &entry : fieldLookups) {
        const QString name = catalog.tableName(entry.table);
        // Table name and label are the same text, so the Status table gives {Status, Status, the
        // status field, 1}.
        lookups.append({name, name, entry.field, 1});
    }
    return lookups;
}

} // namespace CatalogLookupConfig
