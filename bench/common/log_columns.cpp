/*
 * Describes the catalog's work-request table for the benchmarks. logLayout takes the table
 * definition and its key, picks ten scan fields and looks up their positions in the table.
 * columnList joins every field name with ", ".
 */
#include "common/log_columns.h"

#include "database/catalog.h"
#include "database/catalog_table_defs.h"

QString LogLayout::columnList() const
{
    QStringList names;
    for (const Engine::FieldDef &field : table.fields)
        names.append(field.name);
    return names.join(QLatin1String(", "));
}

LogLayout logLayout(const TCatalog &catalog)
{
    const TFieldNames &f = catalog.fields();
    LogLayout layout;
    layout.table = catalogTableDef(catalog, CatalogTable::Log);
    layout.keyField = f.id;
    layout.scanFields = {f.id,       f.title,     f.priority, f.status,  f.owner,
                         f.openDate, f.estEffort, f.closed,   f.company, f.updated};
    for (const QString &name : std::as_const(layout.scanFields))
        layout.scanIndexes.append(layout.table.fieldIndex(name));
    return layout;
}
