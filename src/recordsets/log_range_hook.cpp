/*
 * Builds the two hooks for the log table. The index-emulation hook answers true for the log table
 * on a database that is not embedded. The range hook maps the chosen index name to a base-set
 * entry, from owner through open records. It then sets range conditions when the index is
 * emulated, or a key range on the real index otherwise. For other index names or tables, any range
 * or range conditions are cleared. Both paths read the closed field's type from the table and
 * throw if that field is absent.
 */
#include "recordsets/log_range_hook.h"

#include "core/kest_error.h"
#include "platform/engine/database.h"
#include "platform/engine/field.h"
#include "recordsets/base_sets.h"
#include "recordsets/filter_item.h"
#include "recordsets/filter_list.h"
#include "recordsets/filter_table.h"
#include "recordsets/filter_type_class.h"

#include <QVariant>

namespace {

using Engine::FieldType;

// The index an order name stands for among the base sets; -1 for others.
int rangeEntry(const BaseSets::Layout &layout, const QString &indexName)
{
    if (indexName.isEmpty())
        return -1;
    // Each entry from OwnerRecords to OpenRecords is checked against the layout's index name for
    // it, ignoring case.
    for (int entry = BaseSets::OwnerRecords; entry <= BaseSets::OpenRecords; ++entry) {
        if (indexName.compare(layout.indexNames.value(entry), Qt::CaseInsensitive) == 0)
            return entry;
    }
    return -1;
}

QString userField(const BaseSets::Layout &layout, int entry)
{
    switch (entry) {
    case BaseSets::OwnerRecords: return layout.owner;
    case BaseSets::CoOwnerRecords: return layout.coOwner;
    case BaseSets::CloserRecords: return layout.closedBy;
    // Entries with no user field, such as the open-records one, get the closed condition alone.
    default: return QString();
    }
}

FieldType closedType(const TFilterTable &table, const BaseSets::Layout &layout)
{
    const Engine::Field *field = table.findField(layout.closed);
    if (!field)
        throw KestError(QStringLiteral("Field '%1' not found in table %2.").arg(layout.closed, table.tableName()));
    return field->dataType();
}

// "Not closed" in the column's type, as an index value.
QVariant openValue(FieldType type)
{
    // The value depends on the column type: text gives "No", float gives 0.0, boolean gives false,
    // and anything else gives integer 0.
    switch (filterTypeClass(type)) {
    case FilterTypeClass::Text: return QStringLiteral("No");
    case FilterTypeClass::Float: return 0.0;
    default: return type == FieldType::Boolean ? QVariant(false) : QVariant(0);
    }
}

// Range conditions, ANDed, each on the whole field.
TFilterList rangeConditions(const BaseSets::Layout &layout, int entry, const QString &user, FieldType closed)
{
    TFilterList conditions;
    const QString field = userField(layout, entry);
    if (!field.isEmpty())
        conditions.AddValue(field, user)->matchWhole = true;
    // Numbers and booleans as the range 0 to 0: both the in-memory test and
    // the server compare them as numbers then, whatever the column's type.
    TFilteritem *open = filterTypeClass(closed) == FilterTypeClass::Text
        ? conditions.AddValue(layout.closed, QStringLiteral("No"))
        : conditions.AddRange(layout.closed, QStringLiteral("0"), QStringLiteral("0"));
    open->matchWhole = true;
    return conditions;
}

// A real range on the index: its leading fields must be the ones the range gives.
void applyIndexRange(TFilterTable &table, const BaseSets::Layout &layout, int entry, const QString &user,
                     FieldType closed)
{
    QStringList leading;
    QVariantList key;
    const QString field = userField(layout, entry);
    if (!field.isEmpty()) {
        leading << field;
        key << user;
    }
    leading << layout.closed;
    key << openValue(closed);
    const QStringList indexFields = table.indexFields();
    // The range fields must be the index's leading fields in the same order. For the owner order,
    // the index must begin with the owner field and then the closed field. An index with fewer
    // fields yields an empty name and so throws.
    for (int i = 0; i < leading.size(); ++i) {
        if (leading.at(i).compare(indexFields.value(i), Qt::CaseInsensitive) != 0)
            throw KestError(QStringLiteral("The index %1 of table %2 does not begin with the fields %3; "
                                           "the table needs to be rebuilt.")
                                .arg(table.IndexName(), table.tableName(), leading.join(QStringLiteral(", "))));
    }
    // Conditions left from an emulated range are cleared so they do not narrow the key range too.
    table.setRangeConditions(TFilterList());
    // The same key is used as start and end, so only records equal to it on the leading fields
    // fall in the range.
    table.setRange(key, key);
}

void clearRange(TFilterTable &table)
{
    if (table.hasRange())
        table.cancelRange();
    table.setRangeConditions(TFilterList());
}

} // namespace

FilterTableHooks::Hooks logRangeHooks(const TCatalog &catalog, std::function<QString()> loggedInUser)
{
    const BaseSets::Layout layout = BaseSets::Layout::fromCatalog(catalog);
    FilterTableHooks::Hooks hooks;
    hooks.indexEmulation = [layout](const TFilterTable &table) {
        // Without a database the index is not emulated.
        return layout.isLogTable(table.tableName()) && table.database()
            && !table.database()->dialect().isEmbedded();
    };
    hooks.range = [layout, user = std::move(loggedInUser)](TFilterTable &table, const QString &indexName) {
        const int entry = layout.isLogTable(table.tableName()) ? rangeEntry(layout, indexName) : -1;
        if (entry < 0) {
            clearRange(table);
            return;
        }
        // With no user function the user name is empty.
        const QString userName = user ? user() : QString();
        const FieldType closed = closedType(table, layout);
        if (table.isIndexEmulated()) {
            // A real range is cancelled before the conditions take its place, so the two never
            // apply together.
            if (table.hasRange())
                table.cancelRange();
            table.setRangeConditions(rangeConditions(layout, entry, userName, closed));
        } else {
            applyIndexRange(table, layout, entry, userName, closed);
        }
    };
    return hooks;
}
