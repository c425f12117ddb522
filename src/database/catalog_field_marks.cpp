/*
 * Lists field names for the grid-hiding and maintained-field marks, taken from the catalog's
 * current physical names so renames carry over.
 */
#include "database/catalog_field_marks.h"

#include "database/catalog.h"

QStringList hiddenInGridFields(const TCatalog &catalog, CatalogTable table)
{
    const TFieldNames &f = catalog.fields();
    switch (table) {
    case CatalogTable::Log:
        return {f.discussCmt, f.flagCmt, f.approved, f.approveBy, f.checkCmt};
    case CatalogTable::People:
        return {f.profile, f.profileInfo, f.profileType, f.settings, f.password, f.userType};
    // Company and Contact share one list of contact slots.
    case CatalogTable::Company:
    case CatalogTable::Contact:
        return {f.contact1, f.contact2, f.contact3, f.contact4};
    default:
        return {};
    }
}

QStringList maintainedFields(const TCatalog &catalog)
{
    const TFieldNames &f = catalog.fields();
    // The same four names whatever the table.
    return {f.closed, f.closeDate, f.updatedBy, f.updated};
}
