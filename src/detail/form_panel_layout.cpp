/*
 * Integer geometry for the detail window's form panel: the width the columns may share, each
 * column's width from an equal split or from weights, and the left edges of separators, columns
 * and a paired field's partner. All of it is computed on plain numbers in 64-bit arithmetic,
 * clamped back into int range.
 */
#include "detail/form_panel_layout.h"

#include <QtGlobal>

#include <algorithm>
#include <limits>

namespace FormPanelLayout {

int availableWidth(int clientWidth, int columnCount)
{
    // A column count below 1 counts as 1. Each gap between columns costs 2*ColumnGap and the
    // margin is taken twice; a negative result clamps to 0.
    const qint64 columns = std::max(columnCount, 1);
    const qint64 width = qint64(clientWidth) - (columns - 1) * ColumnGap * 2 - qint64(LeftMargin) * 2;
    return int(std::clamp<qint64>(width, 0, std::numeric_limits<int>::max()));
}

QList<int> columnWidths(int available, int columnCount, bool autosize, const QList<int> &weights)
{
    QList<int> widths;
    if (columnCount <= 0)
        return widths;
    const qint64 space = std::max(available, 0);
    if (autosize) {
        // The equal split truncates and leaves the remainder unused. For example, 101 over 4
        // columns gives 25 each.
        for (int i = 0; i < columnCount; ++i)
            widths.append(int(space / columnCount));
        return widths;
    }
    QList<qint64> used;
    qint64 sum = 0;
    for (int i = 0; i < columnCount; ++i) {
        qint64 weight = i < weights.size() ? weights.at(i) : DefaultWeight;
        if (weight < 0)
            weight = DefaultWeight;
        used.append(weight);
        // A zero weight gives that column width 0, yet still adds ZeroWeightShare to the sum,
        // which narrows the other columns.
        sum += weight == 0 ? ZeroWeightShare : weight;
    }
    for (qint64 weight : std::as_const(used)) {
        // Rounded to the nearest pixel in whole numbers; width and weight are
        // ints, so their product fits in 64 bits.
        const qint64 product = space * weight;
        qint64 width = product / sum;
        // For example, with space 100 and weights 1 and 2 (sum 3), 33.3 rounds to 33 and 66.7
        // rounds to 67.
        if (2 * (product % sum) >= sum)
            ++width;
        widths.append(int(std::clamp<qint64>(width, 0, space)));
    }
    return widths;
}

int separatorLeft(const QList<int> &widths, int column)
{
    if (column <= 0)
        return 0;
    qint64 left = LeftMargin;
    for (int k = 0; k < column && k < widths.size(); ++k)
        left += qint64(widths.at(k)) + ColumnGap;
    // Each earlier separator adds one more gap. For example, column 2 sits at margin + w0 + gap +
    // w1 + gap + gap.
    left += qint64(column - 1) * ColumnGap;
    // The cap keeps columnLeft's + ColumnGap + 1 from overflowing int.
    return int(std::min<qint64>(left, std::numeric_limits<int>::max() - ColumnGap - 1));
}

int columnLeft(const QList<int> &widths, int column)
{
    if (column <= 0)
        return LeftMargin;
    return separatorLeft(widths, column) + ColumnGap + 1;
}

int rowHeight(int textHeight)
{
    return std::max(textHeight + 2, MinRowHeight);
}

int pairedWidth(int columnWidth)
{
    // Half the column width less 5, never below 0.
    return std::max(columnWidth / 2 - 5, 0);
}

int partnerLeft(int left, int pairedWidth)
{
    return left + pairedWidth + ColumnGap;
}

} // namespace FormPanelLayout
