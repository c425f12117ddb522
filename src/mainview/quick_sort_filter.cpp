/*
 * Carries out a column popup's sort and filter choices on a TFilterTable. Each change edits the
 * table's definition, raises the matching change flag and then calls ApplyDefinition, which reads
 * the record set again. Adding a filter is split in two: addFilterRequest builds the dialog's
 * input, and addFilter stores the dialog's result.
 */
#include "mainview/quick_sort_filter.h"

#include "recordsets/filter_hooks.h"
#include "recordsets/filter_outline.h"
#include "recordsets/filter_table.h"
#include "recordsets/filter_value_source.h"

namespace QuickSortFilter {

Choices choicesFor(const TFilterTable &table, const QString &fieldName)
{
    Choices choices;
    choices.removeSort = table.IsSortField(fieldName);
    choices.removeFilter = table.HasFieldCondition(fieldName);
    return choices;
}

void toggleSort(TFilterTable &table, const QString &fieldName)
{
    // The same call adds or removes, so calling it twice on a field restores the sort fields.
    if (table.IsSortField(fieldName))
        table.RemoveSort(fieldName);
    else
        table.AddSort(fieldName);
    table.raiseChange(TFilterTable::SortChanged);
    table.ApplyDefinition();
}

void removeFilter(TFilterTable &table, const QString &fieldName)
{
    table.RemoveFieldCondition(fieldName);
    table.raiseChange(TFilterTable::FilterChanged);
    table.ApplyDefinition();
}

TFilterDefRequest addFilterRequest(const TFilterTable &table, const QString &fieldName)
{
    const Engine::Field *field = table.findField(fieldName);
    TFilterDefRequest request;
    // A field the table does not have still gets a request: its name doubles as the label, and its
    // type is resolved through FilterHooks by table and field name.
    request.fieldName = field ? field->fieldName() : fieldName;
    request.fieldLabel = field ? field->displayLabel() : fieldName;
    request.fieldType = field ? field->dataType() : FilterHooks::resolveFieldType(table.tableName(), fieldName);
    request.context = QStringLiteral("Filter");
    request.advanced = false;
    // The request carries the current conditions so the dialog can offer a partner for the new
    // one.
    request.conditions = table.filter();
    request.lookupValues = FilterValueSource::valuesFor(&table, request.fieldName);
    return request;
}

void addFilter(TFilterTable &table, const TFilterDefResult &result)
{
    TFilterOutline outline;
    outline.load(table.filter());
    // The filter is rebuilt through an outline, which places the new condition with -1 as position
    // beside its partner, joined by OR or AND as chosen, before it is written back.
    outline.place(result.condition, -1, result.partner, result.useOr);
    outline.store(table.filter());
    table.raiseChange(TFilterTable::FilterChanged);
    table.ApplyDefinition();
}

} // namespace QuickSortFilter
