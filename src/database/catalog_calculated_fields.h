#pragma once

#include "database/catalog_table.h"
#include "platform/engine/field_def.h"

#include <QList>

class TCatalog;

// The fields computed for each record rather than stored, added to a dataset
// when it opens without them: ages, due dates and totals of work requests,
// note ordinals, relation and attachment descriptions, the profile and status
// of people. Empty for tables without calculated fields.
QList<Engine::FieldDef> calculatedFields(const TCatalog &catalog, CatalogTable table);
