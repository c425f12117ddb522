/*
 * Draws and drives three parts of TFilterDBGrid: the column header, the row indicator column and
 * the cell delegate. The header and indicator take their state from the model's headerData (sort
 * place, filtered flag, row mark), and the grid supplies its options, filter image and hint text.
 * Every header press is emitted through the grid's headerMouseDown. A left press followed by a
 * release over the same section calls headerButtonClick, with m_pressed carrying the column
 * between the two events. The delegate draws grid lines after normal painting and shows text that
 * is cut off as a tooltip.
 */
#include "recordsets/ui/filter_db_grid_parts.h"

#include "recordsets/filter_grid_model.h"
#include "recordsets/ui/filter_db_grid.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QToolTip>

// ---------------------------------------------------------------- header

TFilterDBGridHeader::TFilterDBGridHeader(TFilterDBGrid *grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
{
    // Sections neither sort on click, move nor stretch; the press and release handlers below
    // supply the button behaviour instead.
    setSectionsClickable(false);
    setSectionsMovable(false);
    setHighlightSections(false);
    setStretchLastSection(false);
    // With a minimum of 1 pixel, a column can be made very narrow without the header widening it.
    setMinimumSectionSize(1);
    setSectionResizeMode(QHeaderView::Fixed);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Only the weight is the header's own: family and size follow the grid's font.
    QFont bold;
    bold.setBold(true);
    setFont(bold);
    // A right click is the owner's (headerMouseDown), not the grid's popup.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void TFilterDBGridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // A section of zero size, or a header without a model, has nothing to draw.
    if (!rect.isValid() || !model())
        return;
    QStyleOptionHeader option;
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    // Labels are always left-aligned, and the style's own sort indicator is turned off because the
    // arrow is drawn by hand below, and only where it fits.
    option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.sortIndicator = QStyleOptionHeader::None;
    // A button stays down while its field sorts the table.
    const bool sorts = model()->headerData(logicalIndex, Qt::Horizontal, TFilterGridModel::SortPlaceRole).toInt() > 0;
    // A section looks pressed either because it sorts or because the left button is held on it
    // between press and release.
    if (sorts || logicalIndex == m_pressed) {
        option.state |= QStyle::State_Sunken;
        option.state &= ~QStyle::State_Raised;
    } else {
        option.state |= QStyle::State_Raised;
    }
    painter->save();
    // The clip keeps the style's drawing from spilling into neighbouring sections.
    painter->setClipRect(rect);
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);

    // Three pixels of margin on each side; the filter image and then the arrow are each carved off
    // the right end of this room.
    QRect inner = rect.adjusted(3, 0, -3, 0);
    const QPixmap &filterImage = m_grid->FilterImage();
    if (!filterImage.isNull()
        && model()->headerData(logicalIndex, Qt::Horizontal, TFilterGridModel::FilteredRole).toBool()) {
        // The image sits flush right in the room and is centred vertically; the room then shrinks
        // by its width so the label cannot run under it.
        painter->drawPixmap(inner.right() - filterImage.width() + 1, rect.center().y() - filterImage.height() / 2,
                            filterImage);
        inner.setRight(inner.right() - filterImage.width());
    }
    // The sort arrow at the right where the label leaves room for it (widths
    // are measured on the labels alone).
    if (sorts) {
        // The arrow is at most 9 pixels and shrinks on short headers: a height of 14 gives 8, and
        // a height of 8 gives 2, which draws no arrow.
        const int size = std::min(9, rect.height() - 6);
        const int textWidth = painter->fontMetrics().horizontalAdvance(option.text);
        // The label and arrow must fit side by side with 4 pixels to spare: a 40-pixel label and a
        // 9-pixel arrow need a room at least 53 wide.
        if (size > 2 && textWidth + size + 4 <= inner.width()) {
            QStyleOptionHeader arrow = option;
            arrow.sortIndicator = QStyleOptionHeader::SortDown; // ascending, as item views draw it
            arrow.rect = QRect(inner.right() - size + 1, rect.center().y() - size / 2, size, size);
            style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &arrow, painter, this);
            // The label's room ends 2 pixels left of the arrow.
            inner.setRight(arrow.rect.left() - 2);
        }
    }
    QStyleOptionHeader label = option;
    // The label of a sorting column is shifted one pixel right and down so it reads as pushed in.
    label.rect = sorts ? inner.translated(1, 1) : inner;
    style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
    painter->restore();
}

void TFilterDBGridHeader::mousePressEvent(QMouseEvent *event)
{
    // Presses outside any section are ignored, so no signal is sent.
    const int column = logicalIndexAt(event->position().toPoint());
    if (column < 0)
        return;
    // Every button is reported to the owner before any press state is kept, so a right click
    // reaches it too.
    emit m_grid->headerMouseDown(column, m_grid->columnFieldName(column), event->button(),
                                 event->globalPosition().toPoint());
    // Only a left press with gridButtonsActive sinks the button and can later become a click.
    if (event->button() == Qt::LeftButton && m_grid->Options().testFlag(TFDBGridOption::gridButtonsActive)) {
        m_pressed = column;
        viewport()->update();
    }
}

void TFilterDBGridHeader::mouseReleaseEvent(QMouseEvent *event)
{
    // The press state is cleared on every release, so no button stays sunken even when the release
    // is not a click.
    const int pressed = std::exchange(m_pressed, -1);
    viewport()->update();
    // A click counts only if the release lands on the section that was pressed; dragging off it
    // cancels the click.
    if (event->button() != Qt::LeftButton || pressed < 0 || logicalIndexAt(event->position().toPoint()) != pressed)
        return;
    // The grid receives whether Shift was held; what that means is decided there.
    m_grid->headerButtonClick(pressed, event->modifiers().testFlag(Qt::ShiftModifier));
}

void TFilterDBGridHeader::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second click of a double click is a click of its own, as on any button.
    mousePressEvent(event);
}

bool TFilterDBGridHeader::viewportEvent(QEvent *event)
{
    // The same hint appears over every section. Returning true for every tooltip event keeps the
    // base header's own tooltip handling from running.
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        if (!m_grid->HeaderButtonHint().isEmpty() && logicalIndexAt(help->pos()) >= 0)
            QToolTip::showText(help->globalPos(), m_grid->HeaderButtonHint(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QHeaderView::viewportEvent(event);
}

// ---------------------------------------------------------------- indicator column

TFilterDBGridIndicator::TFilterDBGridIndicator(TFilterDBGrid *grid) : QHeaderView(Qt::Vertical, grid)
{
    // Unlike the column header, indicator sections keep the base header's click behaviour.
    setSectionsClickable(true);
    setHighlightSections(false);
    setMinimumSectionSize(1);
    setSectionResizeMode(QHeaderView::Fixed);
}

void TFilterDBGridIndicator::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid() || !model())
        return;
    QStyleOptionHeader option;
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    // Text and icon are cleared so the row number or any model icon does not show; only the mark
    // pixmap below is drawn.
    option.text.clear();
    option.icon = QIcon();
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
    // The mark comes from the model's vertical DecorationRole; a null pixmap means the row has no
    // mark.
    const QPixmap mark = model()->headerData(logicalIndex, Qt::Vertical, Qt::DecorationRole).value<QPixmap>();
    if (!mark.isNull())
        painter->drawPixmap(rect.center().x() - mark.width() / 2 + 1, rect.center().y() - mark.height() / 2 + 1, mark);
}

// ---------------------------------------------------------------- cells

TFilterDBGridDelegate::TFilterDBGridDelegate(TFilterDBGrid *grid) : QStyledItemDelegate(grid), m_grid(grid)
{
}

void TFilterDBGridDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // The base class fills in text, font and state first; only the focus flag is then adjusted.
    QStyledItemDelegate::initStyleOption(option, index);
    // A whole row is highlighted or framed: no focus frame around one of its cells.
    if (m_grid->Options().testFlag(TFDBGridOption::RowSelect))
        option->state &= ~QStyle::State_HasFocus;
}

void TFilterDBGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Lines are drawn after the base painting so they lie over the cell's background and
    // selection.
    QStyledItemDelegate::paint(painter, option, index);
    const TFDBGridOptions options = m_grid->Options();
    const bool columnLines = options.testFlag(TFDBGridOption::gridColLines);
    const bool rowLines = options.testFlag(TFDBGridOption::gridRowLines);
    // With neither option set, the cell is left exactly as the style painted it.
    if (!columnLines && !rowLines)
        return;
    painter->save();
    painter->setPen(option.palette.color(QPalette::Mid));
    const QRect &cell = option.rect;
    // Each cell draws only its right and bottom edges, so neighbouring cells together form the
    // grid without doubled lines.
    if (columnLines)
        painter->drawLine(cell.topRight(), cell.bottomRight());
    if (rowLines)
        painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    painter->restore();
}

bool TFilterDBGridDelegate::textCut(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A copy prepared as painting would prepare it supplies the cell's text, font metrics and
    // widget for measuring.
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    if (cell.text.isEmpty())
        return false;
    const QWidget *widget = cell.widget;
    QStyle *style = widget ? widget->style() : nullptr;
    // Without a widget there is no style to measure with, so the text is treated as fitting.
    if (!style)
        return false;
    const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget);
    // The style keeps a margin inside the text's room on either side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    // With a margin of 3, a room 100 pixels wide fits text up to 94 pixels wide; anything wider
    // counts as cut.
    return cell.fontMetrics.horizontalAdvance(cell.text) > room.width() - 2 * margin;
}

bool TFilterDBGridDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    // Other help events, and events without a cell, are handled by the base delegate.
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    if (textCut(option, index)) {
        // Tying the tooltip to the cell's rectangle hides it once the mouse leaves that cell.
        QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view->viewport(), option.rect);
    } else {
        QToolTip::hideText();
        // Returning true here as well keeps the base delegate from showing the model's tooltip
        // text for a cell whose text fits.
        event->ignore();
    }
    return true;
}
