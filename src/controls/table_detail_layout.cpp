/*
 * Works out the record panel's sizes without any widgets. metrics() turns the fonts, the spacing
 * and the field list into one TableDetailMetrics for a build, and every other method reads that
 * result to choose a field's control, size it and cut its label. The metrics of a build should be
 * passed unchanged to kindFor, controlSize, labelRect and labelText, so that all of them agree on
 * the two columns. Text is measured only through the TableDetailFonts callbacks, so both width
 * functions must be set before metrics() runs.
 */
#include "controls/table_detail_layout.h"

#include "platform/engine/field.h"

#include <algorithm>

namespace {

// Every character count is multiplied by the width of this letter, so sizes lean toward too wide
// rather than too narrow.
const QString Widest = QStringLiteral("W");

} // namespace

TableDetailField TableDetailField::of(const Engine::Field &field)
{
    // Copies only the four values the arithmetic reads; the layout never keeps the engine field.
    return {field.displayLabel(), field.dataType(), field.size(), field.displayWidth()};
}

bool TableDetailField::isYesNo() const
{
    // The same two types become a check box in kindFor, which is why metrics() skips their labels.
    return type == Engine::FieldType::SmallInt || type == Engine::FieldType::Boolean;
}

TableDetailLayout::TableDetailLayout(const TableDetailSpacing &spacing, const TableDetailFonts &fonts)
    : m_spacing(spacing), m_fonts(fonts)
{
}

TableDetailMetrics TableDetailLayout::metrics(int panelWidth, int scrollBarWidth,
                                              const QList<TableDetailField> &fields) const
{
    TableDetailMetrics m;
    // Two pixels are added to the panel font's line height.
    m.lineHeight = m_fonts.panelTextHeight + 2;
    m.charWidth = m_fonts.panelTextWidth(Widest);
    // The fixed height of a memo for a large-object field.
    m.memoHeight = 5 * m.lineHeight;
    m.labelCharWidth = m_fonts.labelTextWidth(Widest);

    m.labelWidth = m_spacing.maxLabelWidth;
    // A non-zero maxLabelWidth is used as it stands unless SizeLabels is set; labels wider than
    // that are then cut by labelText. If every field is yes/no, the loop leaves the column 0 wide.
    if (m_spacing.options.testFlag(TableDetailOption::SizeLabels) || m.labelWidth == 0) {
        // Room for the mark of a required field after the widest label.
        m.labelWidth = 0;
        for (const TableDetailField &field : fields) {
            if (!field.isYesNo())
                m.labelWidth = std::max(m.labelWidth, m_fonts.labelTextWidth(field.label + QStringLiteral("*")));
        }
    }
    // For example, a left margin of 4, a label column of 100 and a label offset of 8 put the
    // controls at 112.
    m.fieldLeft = m_spacing.leftMargin + m.labelWidth + m_spacing.labelOffset;

    m.maxFieldWidth = m_spacing.maxFieldWidth;
    if (m_spacing.options.testFlag(TableDetailOption::SizeFields) || m.maxFieldWidth == 0)
        m.maxFieldWidth = panelWidth - scrollBarWidth - m.fieldLeft - m_spacing.rightMargin;
    // A panel narrower than its label column still gets controls one can see.
    m.maxFieldWidth = std::max(m.maxFieldWidth, m.charWidth);
    return m;
}

DetailFieldKind TableDetailLayout::kindFor(const TableDetailField &field, const TableDetailMetrics &metrics) const
{
    switch (field.type) {
    case Engine::FieldType::String:
        // With a charWidth of 9, a 60-character string is 540 pixels, which is at least 2 × 262 =
        // 524, so it becomes a memo.
        if (m_spacing.options.testFlag(TableDetailOption::UseMemoforEdit)
            && displayChars(field) * metrics.charWidth >= 2 * metrics.maxFieldWidth)
            return DetailFieldKind::Memo;
        return DetailFieldKind::Edit;
    case Engine::FieldType::SmallInt:
    case Engine::FieldType::Boolean:
        return DetailFieldKind::CheckBox;
    case Engine::FieldType::Memo:
        return DetailFieldKind::Memo;
    // Every other type, including BCD and large objects other than Memo, gets an edit.
    default:
        return DetailFieldKind::Edit;
    }
}

int TableDetailLayout::displayChars(const TableDetailField &field)
{
    // A BCD field counts 10 characters whatever its display width, and a one-character string
    // counts 2.
    if (field.type == Engine::FieldType::BCD)
        return 10;
    if (field.type == Engine::FieldType::String && field.size == 1)
        return 2;
    return field.displayWidth;
}

int TableDetailLayout::naturalWidth(const TableDetailField &field, const TableDetailMetrics &metrics) const
{
    // A 20-character field at 9 pixels is 180 wide; a 40-character one would be 360 and is capped
    // at 262.
    return std::min(displayChars(field) * metrics.charWidth, metrics.maxFieldWidth);
}

QRect TableDetailLayout::labelRect(const TableDetailMetrics &metrics, int position) const
{
    // The position is the label's top; it is as tall as a single line, even beside a memo.
    return {m_spacing.leftMargin, position, metrics.labelWidth, metrics.lineHeight};
}

QString TableDetailLayout::labelText(const QString &label, DetailFieldKind kind, const TableDetailMetrics &metrics) const
{
    // A check box carries the whole label as its caption.
    if (kind == DetailFieldKind::CheckBox)
        return label;
    // Cut with the label font's width function, to the label column computed in metrics().
    return shortened(label, metrics.labelWidth, m_fonts.labelTextWidth);
}

QSize TableDetailLayout::controlSize(DetailFieldKind kind, const TableDetailField &field,
                                     const TableDetailMetrics &metrics) const
{
    const bool fixed = m_spacing.options.testFlag(TableDetailOption::FixedSizedFields);
    // With FixedSizedFields every edit and combo takes the full field column, not its display
    // width.
    const int editWidth = fixed ? metrics.maxFieldWidth : naturalWidth(field, metrics);
    switch (kind) {
    case DetailFieldKind::Edit:
    case DetailFieldKind::LookupCombo:
        return {editWidth, metrics.lineHeight};
    case DetailFieldKind::Memo: {
        // Large-object fields get the fixed five-line height; a string shown as a memo gets lines
        // from its width.
        if (Engine::isBlobType(field.type))
            return {metrics.maxFieldWidth, metrics.memoHeight};
        // The integer division truncates: 540 / 262 gives 2 lines. The max(1, …) keeps the
        // division defined if maxFieldWidth is 0.
        const int lines = displayChars(field) * metrics.charWidth / std::max(1, metrics.maxFieldWidth);
        return {metrics.maxFieldWidth, std::max(1, lines) * metrics.lineHeight};
    }
    case DetailFieldKind::CheckBox:
        // The caption is the label with a leading blank, so "Paid" counts five characters of the
        // label font's "W".
        return {int(checkBoxCaption(field.label).size()) * metrics.labelCharWidth, metrics.lineHeight};
    case DetailFieldKind::ComboEdit:
        // Three pixels taller than an edit.
        return {editWidth, metrics.lineHeight + 3};
    }
    // Reached only for a value outside the listed kinds.
    return {editWidth, metrics.lineHeight};
}

QSize TableDetailLayout::buttonSize(const QString &caption, const TableDetailMetrics &metrics) const
{
    // The caption is measured in the panel font; 40 pixels are added to its width and 8 to the
    // line height.
    return {m_fonts.panelTextWidth(caption) + 40, metrics.lineHeight + 8};
}

QSize TableDetailLayout::checkBoxSize(const QString &caption, const TableDetailMetrics &metrics) const
{
    // Like buttonSize, but one line high.
    return {m_fonts.panelTextWidth(caption) + 40, metrics.lineHeight};
}

QString TableDetailLayout::shortened(const QString &text, int width, const std::function<int(const QString &)> &textWidth)
{
    if (textWidth(text) <= width)
        return text;
    const QString dots = QStringLiteral("...");
    QString cut = text;
    // Each pass measures the shortened text again. If even "..." alone does not fit, the loop
    // stops with an empty text and "..." is returned wider than the width.
    while (!cut.isEmpty()) {
        cut.chop(1);
        if (textWidth(cut + dots) <= width)
            break;
    }
    return cut + dots;
}
