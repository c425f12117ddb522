#pragma once

#include <QList>

// The field panel's arithmetic without its widgets: the width left for the
// columns, each column's width (shared equally, or by weights), where each
// column and its separator stand, the height of a row, and the half width of
// a field shown beside its partner.
//
// Columns are separated by a vertical line in a gap of 10 on each side; the
// first column starts at the left margin. Every figure is 0 or more, however
// small the panel or large the weights.
namespace FormPanelLayout {

constexpr int LeftMargin = 16;
constexpr int ColumnGap = 10;
constexpr int VerticalStep = 2;
constexpr int MinRowHeight = 18;
// A column without a weight, or with a negative one, counts this much.
constexpr int DefaultWeight = 25;
// A weight of 0 counts this much in the sum (its column is then 0 wide).
constexpr int ZeroWeightShare = 10;
// Below the label the control begins one pixel lower; rows are 3 apart.
constexpr int LabelToControl = 1;
constexpr int RowGap = 3;
// Separators run from 4 below the top to 8 above the bottom.
constexpr int SeparatorTop = 4;
constexpr int SeparatorBottomGap = 8;

// The width the columns share: the client width less the gaps between the
// columns and the margins on both sides.
int availableWidth(int clientWidth, int columnCount);

// The width of every column. With autosize each gets available ÷ count;
// otherwise available × weight ÷ Σ weights, rounded to the nearest pixel.
// Missing weights count DefaultWeight.
QList<int> columnWidths(int available, int columnCount, bool autosize, const QList<int> &weights);

// Where a column's separator stands (column 1 onwards; 0 for column 0).
int separatorLeft(const QList<int> &widths, int column);
// Where a column's labels and controls begin.
int columnLeft(const QList<int> &widths, int column);

// A row: the text height of "XZ" and 2, at least MinRowHeight.
int rowHeight(int textHeight);

// A field with its partner beside it: each gets half the column less 5.
int pairedWidth(int columnWidth);
// The partner's left, 10 beyond the field's end.
int partnerLeft(int left, int pairedWidth);
// The partner's label is 5 wider than its control.
inline int partnerLabelWidth(int pairedWidth)
{
    return pairedWidth + 5;
}

} // namespace FormPanelLayout
