#pragma once

#include <QHeaderView>
#include <QStyledItemDelegate>

class TFilterDBGrid;

// The header of a filter grid: one button per column, sunken (with a sort
// arrow where there is room) while its field sorts the table, the filter
// image on columns that have a condition. Presses go to the grid, which
// sorts; the owner hears of every press (a right click shows its menu).
class TFilterDBGridHeader : public QHeaderView
{
public:
    explicit TFilterDBGridHeader(TFilterDBGrid *grid);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    TFilterDBGrid *m_grid;
    int m_pressed = -1;
};

// The indicator column: the record mark on the current row.
class TFilterDBGridIndicator : public QHeaderView
{
public:
    explicit TFilterDBGridIndicator(TFilterDBGrid *grid);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};

// Draws a cell as the item view's style does, with the grid's own lines, and
// shows the whole text as a tooltip when the cell cuts it off.
class TFilterDBGridDelegate : public QStyledItemDelegate
{
public:
    explicit TFilterDBGridDelegate(TFilterDBGrid *grid);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    // Whether the cell's text is wider than the room the cell gives it.
    bool textCut(const QStyleOptionViewItem &option, const QModelIndex &index) const;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    TFilterDBGrid *m_grid;
};
