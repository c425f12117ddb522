#pragma once

#include "platform/engine/field_type.h"

#include <QFlags>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

namespace Engine {
class Field;
}

// The control the record panel makes for a field. The panel chooses one from
// the field's type; its owner may choose another before the field is made.
enum class DetailFieldKind {
    Edit = 0,
    LookupCombo = 1,
    Memo = 2,
    CheckBox = 3,
    ComboEdit = 4,
};

enum class TableDetailOption {
    // The label column is as wide as the widest label at every build.
    SizeLabels = 0x1,
    // The field column reaches the panel's right margin at every build.
    SizeFields = 0x2,
    // Every edit takes the whole field column, whatever its field's width.
    FixedSizedFields = 0x4,
    // A string field too wide for two rows of the field column becomes a memo.
    UseMemoforEdit = 0x8,
};
Q_DECLARE_FLAGS(TableDetailOptions, TableDetailOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TableDetailOptions)

// The panel's spacing settings, in pixels.
struct TableDetailSpacing
{
    int leftMargin = 4;
    int rightMargin = 10;
    int topMargin = 4;
    int bottomMargin = 4;
    // Between the label column and the controls.
    int labelOffset = 8;
    // Between one field and the next.
    int lineSpacing = 6;
    // 0: computed at every build and re-layout.
    int maxFieldWidth = 0;
    int maxLabelWidth = 0;
    TableDetailOptions options = TableDetailOption::SizeLabels | TableDetailOption::SizeFields;
};

// What the arithmetic needs of the two fonts: text widths in each and the
// height of a line of the panel's font.
struct TableDetailFonts
{
    std::function<int(const QString &text)> panelTextWidth;
    int panelTextHeight = 0;
    std::function<int(const QString &text)> labelTextWidth;
};

// What the arithmetic needs of a field.
struct TableDetailField
{
    QString label;
    Engine::FieldType type = Engine::FieldType::Unknown;
    int size = 0;
    int displayWidth = 0;

    static TableDetailField of(const Engine::Field &field);
    // Small integers and booleans: shown as a check box.
    bool isYesNo() const;
};

// The sizes of one build or re-layout.
struct TableDetailMetrics
{
    // A line of the panel's font ("W") and two pixels.
    int lineHeight = 0;
    // The width of "W" in the panel's font and in the label font.
    int charWidth = 0;
    int labelCharWidth = 0;
    // Five lines.
    int memoHeight = 0;
    int labelWidth = 0;
    // Where the controls begin.
    int fieldLeft = 0;
    int maxFieldWidth = 0;
};

// The record panel's arithmetic without its widgets: the metrics of a build,
// the control each field gets and its size, and the labels cut to their
// column. Labels right-aligned in a column at the left margin, controls
// beside them at the field column, one field under the other.
class TableDetailLayout
{
public:
    TableDetailLayout(const TableDetailSpacing &spacing, const TableDetailFonts &fonts);

    const TableDetailSpacing &spacing() const { return m_spacing; }

    // The metrics for a panel whose inside is `panelWidth` wide, with a
    // vertical scroll bar of `scrollBarWidth`, showing these fields. The label
    // column fits the widest label and a "*" (yes/no fields left out, their
    // label stands in the check box); a field column set to 0 or sized by the
    // options reaches the right margin.
    TableDetailMetrics metrics(int panelWidth, int scrollBarWidth, const QList<TableDetailField> &fields) const;

    // The control a field gets by its type: a memo for memo fields (and for
    // strings too wide for two rows of the field column with UseMemoforEdit),
    // a check box for yes/no fields, an edit for anything else.
    DetailFieldKind kindFor(const TableDetailField &field, const TableDetailMetrics &metrics) const;
    // The field's display width in characters: BCD fields 10, one-character
    // fields 2, others their display width.
    static int displayChars(const TableDetailField &field);
    // The display width in pixels, at most the field column.
    int naturalWidth(const TableDetailField &field, const TableDetailMetrics &metrics) const;

    // The label's place at a position, and its text: cut to the label column
    // with "..." unless the field is shown as a check box.
    QRect labelRect(const TableDetailMetrics &metrics, int position) const;
    QString labelText(const QString &label, DetailFieldKind kind, const TableDetailMetrics &metrics) const;
    // A check box's caption: a blank and the label.
    static QString checkBoxCaption(const QString &label) { return QStringLiteral(" ") + label; }

    // The size of a field's control. A memo for a memo or large-object field
    // is five lines high; a string shown as memo gets as many lines as its
    // text needs at the field column's width.
    QSize controlSize(DetailFieldKind kind, const TableDetailField &field, const TableDetailMetrics &metrics) const;
    // Buttons and check boxes added below the fields.
    QSize buttonSize(const QString &caption, const TableDetailMetrics &metrics) const;
    QSize checkBoxSize(const QString &caption, const TableDetailMetrics &metrics) const;

    // The text cut at its end, one character at a time, until it and "..."
    // fit the width; the text itself when it fits, "..." when nothing does.
    static QString shortened(const QString &text, int width, const std::function<int(const QString &)> &textWidth);

private:
    TableDetailSpacing m_spacing;
    TableDetailFonts m_fonts;
};
