#pragma once

#include "database/catalog_table.h"

#include <QStringList>

class TCatalog;

// Marks a dataset's fields carry in their tag.
namespace FieldTags {
constexpr int Hidden = 0x8000;     // left out of grids and field lists
constexpr int Maintained = 0x4000; // set by the program, never typed by users
constexpr int RowMark = 0x10;      // a grid marks rows by it: computed though not shown
constexpr int NotOnForm = 0x2000;  // an optional work-request field the form leaves out
} // namespace FieldTags

// The fields of a table that grids never show: work-request markers that only
// feed calculated fields, the profile and password of people, the contact
// slots of companies. Empty for tables that show everything.
QStringList hiddenInGridFields(const TCatalog &catalog, CatalogTable table);

// The work-request fields the program maintains (closed state, close date,
// last change and its author).
QStringList maintainedFields(const TCatalog &catalog);
