#pragma once

#include "recordsets/filter_def_editor.h"

#include <QString>

class TFilterTable;

// The quick sort and filter of a column header's popup: what it offers for
// the column's field and what each choice does to the record set. Each
// choice applies the changed definition and reads the record set again (an
// error of the read reaches the caller); the window only shows the result.
namespace QuickSortFilter {

struct Choices
{
    bool removeSort = false;   // the field is a sort field
    bool removeFilter = false; // the field has a condition
    QString sortText() const { return removeSort ? QStringLiteral("Remove Sort") : QStringLiteral("Add Sort"); }
    QString filterText() const { return removeFilter ? QStringLiteral("Remove Filter") : QStringLiteral("Add Filter"); }
    int sortHelpTopic() const { return removeSort ? 117 : 6; }
    int filterHelpTopic() const { return removeFilter ? 213 : 258; }
};

Choices choicesFor(const TFilterTable &table, const QString &fieldName);

// Adds the field to the sort fields or takes it out; raises the sort flag.
void toggleSort(TFilterTable &table, const QString &fieldName);
// Takes the field's conditions out; raises the filter flag.
void removeFilter(TFilterTable &table, const QString &fieldName);
// The Filter dialog's request for a new condition on the field (simple mode).
TFilterDefRequest addFilterRequest(const TFilterTable &table, const QString &fieldName);
// Places the dialog's condition by its AND/OR choice; raises the filter flag.
void addFilter(TFilterTable &table, const TFilterDefResult &result);

} // namespace QuickSortFilter
