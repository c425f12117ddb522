/*
 * Builds the calculated-field definitions of each catalog table from the catalog's current
 * physical field names, so an installation's field renames reach them too. Each entry pairs a name
 * with a type and, for strings, a size; any table without a case gets an empty list.
 */
#include "database/catalog_calculated_fields.h"

#include "database/catalog.h"

namespace {

using Engine::FieldDef;
using Engine::FieldType;

// The user fields are as wide as a user ID has to be at least.
constexpr int UserFieldSize = 16;

} // namespace

QList<FieldDef> calculatedFields(const TCatalog &catalog, CatalogTable table)
{
    // The names are read when the function is called, so the result follows the catalog as it
    // stands then.
    const TFieldNames &f = catalog.fields();
    switch (table) {
    case CatalogTable::Log:
        // The user-ID fields take UserFieldSize (16); flagNames is wider because it holds several
        // names.
        return {
            {f.daysOpen, FieldType::Integer},
            {f.discuss, FieldType::SmallInt},
            {f.discussBy, FieldType::String, UserFieldSize},
            {f.flag, FieldType::SmallInt},
            {f.flaggedBy, FieldType::String, UserFieldSize},
            {f.root, FieldType::SmallInt},
            {f.children, FieldType::Integer},
            {f.remEffort, FieldType::Float},
            {f.totEstEffort, FieldType::Float},
            {f.totActEffort, FieldType::Float},
            {f.totRemEffort, FieldType::Float},
            {f.overdue, FieldType::SmallInt},
            {f.dueDate, FieldType::DateTime},
            {f.daysOverdue, FieldType::Integer},
            {f.daysLeft, FieldType::Integer},
            {f.currentUser, FieldType::String, UserFieldSize},
            {f.flagNames, FieldType::String, 100},
        };
    case CatalogTable::LogCmt:
        return {{f.noteId, FieldType::Integer}};
    // typeDesc is one name constant with a different width per table: 20 for relations, 40 for
    // attachments.
    case CatalogTable::LogRel:
        return {{f.typeDesc, FieldType::String, 20}, {f.relTitle, FieldType::String, 60}};
    case CatalogTable::LogAtt:
        return {{f.typeDesc, FieldType::String, 40}, {f.shortName, FieldType::String, 255}};
    case CatalogTable::People:
        return {{f.tabSettings, FieldType::String, 255}, {f.userType, FieldType::Integer}};
    // Project, Status and the other tables without calculated fields end here.
    default:
        return {};
    }
}
