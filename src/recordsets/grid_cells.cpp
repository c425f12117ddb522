/*
 * Builds the texts and pixel widths a filter grid draws, and the sort list after a header click,
 * from plain arguments only. Pixel measuring arrives through the Metrics callbacks, so no widget
 * is needed. cellText sends float and currency fields through floatText and every other type to
 * the field's own display text. columnWidths combines the widest measured cell text, the bold
 * header label and a per-type estimate counted in "H" letters.
 */
#include "recordsets/grid_cells.h"

#include "platform/engine/field.h"

#include <algorithm>

namespace GridCells {

QString floatText(double value, int digits, int precision)
{
    // Both 0.0 and -0.0 compare equal here, so either one gives an empty cell.
    if (value == 0.0)
        return QString();
    // Clamping bounds the width and precision handed to the format; a negative digits value
    // becomes 0, meaning no padding. Example: 2.345 with digits 3 and precision 1 gives "2.3".
    return QString::asprintf("%*.*f", std::clamp(digits, 0, 64), std::clamp(precision, 0, 15), value);
}

QString cellText(const Engine::Field &field, int floatDigits, int floatPrecision)
{
    switch (field.dataType()) {
    case Engine::FieldType::Float:
    case Engine::FieldType::Currency:
        return floatText(field.asFloat(), floatDigits, floatPrecision);
    default:
        return field.displayText();
    }
}

QString counterText(qint64 count, int perPage, bool lastRecordShown)
{
    QString text = QStringLiteral("  ") + QString::number(count) + QStringLiteral(" records, ") + QString::number(perPage)
        + QStringLiteral(" records per page");
    if (lastRecordShown)
        text += QStringLiteral(" (EOF)");
    return text;
}

namespace {

// How many "H" a column of the type needs.
int characters(const ColumnShape &column)
{
    switch (column.type) {
    case Engine::FieldType::Boolean: return 1;
    case Engine::FieldType::Date: return 8;
    case Engine::FieldType::DateTime: return 15;
    // A stored width of 0 or less still counts as one letter, and a huge width stops at
    // MaxDisplayWidth.
    default: return std::max(1, boundedDisplayWidth(column.displayWidth));
    }
}

int widestText(const QStringList &texts, const Metrics &metrics)
{
    int widest = 0;
    for (const QString &text : texts)
        widest = std::max(widest, metrics.textWidth(text));
    return widest;
}

} // namespace

QList<int> columnWidths(const QList<ColumnShape> &columns, const QList<QStringList> &cells, const Metrics &metrics,
                        const WidthRules &rules)
{
    QList<int> widths;
    // The width of one "H" is the unit for the per-type character estimate.
    const int letter = metrics.textWidth(QStringLiteral("H"));
    for (int c = 0; c < columns.size(); ++c) {
        const ColumnShape &column = columns.at(c);
        // value() returns an empty list when fewer cell lists than columns are given, so such a
        // column counts as having no text.
        const QStringList texts = cells.value(c);
        // The first column's texts share their cells with the row-mark images.
        const int widest = widestText(texts, metrics) + (c == 0 && rules.firstColumnImageWidth > 0 ? rules.firstColumnImageWidth + 4 : 0);
        // The header needs 6 pixels of padding plus room for the filter image.
        const int header = metrics.boldWidth(column.label) + 6 + rules.filterImageWidth;
        if (rules.squeezeColumns) {
            // An empty page leaves nothing to measure: the header keeps the column readable.
            widths << (texts.isEmpty() ? header : widest);
            continue;
        }
        const int cellsNeed = widest + 6;
        // Example: "H" 8 pixels wide on a Date column gives 8*8+5 = 69; with a header of 50 and
        // cellsNeed 40, the width is 69.
        int width = std::max({header, letter * characters(column) + 5, cellsNeed});
        if (c == 0 && rules.squeezeFirstColumn && width > cellsNeed)
            width = cellsNeed + (width - cellsNeed) / 3;
        widths << width;
    }
    return widths;
}

QStringList sortsAfterHeaderClick(const QStringList &sorts, const QString &fieldName, bool shift)
{
    const bool sorted = sorts.contains(fieldName, Qt::CaseInsensitive);
    // A shift-click with no sorts yet falls through to the plain click, which sorts by the field
    // alone.
    if (shift && !sorts.isEmpty()) {
        QStringList result = sorts;
        if (sorted)
            result.removeIf([&](const QString &name) { return name.compare(fieldName, Qt::CaseInsensitive) == 0; });
        else
            result << fieldName;
        return result;
    }
    return sorted ? QStringList() : QStringList{fieldName};
}

} // namespace GridCells
