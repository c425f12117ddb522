#pragma once

#include "platform/engine/field_type.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TCatalog;

// The rules behind the catalog's dataset functions (field labels, zero
// fields, record counts), kept free of datasets so that the dataset-bound
// code only has to describe its fields.
namespace CatalogDatasetRules {

// A field as the label list sees it.
struct TLabelField
{
    QString name;
    QString displayLabel; // the name is shown when empty
    Engine::FieldType type = Engine::FieldType::Unknown;
    int size = 0;
    bool hidden = false;  // tag FieldTags::Hidden
};

// Widths of the label list: any size, and any size with memo fields too.
constexpr int AnyWidth = -1;
constexpr int AnyWidthWithMemos = -2;

// Whether a field belongs in a label list of the given width: visible, of a
// simple type (string, integers, boolean, float, currency, BCD, date, time,
// date-time, auto-increment) no larger than the width, or a memo when the
// width is AnyWidthWithMemos.
bool qualifiesForFieldLabels(Engine::FieldType type, int size, bool hidden, int width);

// Replaces the labels with those of the qualifying fields, in field order.
// Optional work-request fields count only when isOnForm says they are on the
// current form. A null list is "Null List Passed to LoadFieldLabels".
void loadFieldLabels(const TCatalog &catalog, const QList<TLabelField> &fields, int width,
                     const std::function<bool(const QString &)> &isOnForm, QStringList *labels);

// Whether a null field of a record being edited is set to 0: every small
// integer (flags and markers never stay null), and a required BCD field.
bool needsZero(Engine::FieldType catalogType, bool isNull, bool required);

// "Select Count(field) from table where field=value" for a value literal the
// dialect has written; KestError when table or field is not a plain name.
QString recordCountSql(const QString &table, const QString &field, const QString &valueLiteral);

} // namespace CatalogDatasetRules
