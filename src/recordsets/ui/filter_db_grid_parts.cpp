#include "recordsets/ui/filter_db_grid_parts.h"

#include "platform/engine/field.h"
#include "recordsets/filter_table.h"
#include "recordsets/grid_row_look.h"
#include "recordsets/ui/filter_db_grid.h"
#include "recordsets/ui/filter_db_grid_images.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QToolTip>

// ---------------------------------------------------------------- header

TFilterDBGridHeader::TFilterDBGridHeader(TFilterDBGrid *grid) : QWidget(grid), m_grid(grid)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TFilterDBGridHeader::sizeHint() const
{
    return {m_grid->totalColumnWidth(), m_grid->headerHeight()};
}

void TFilterDBGridHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QFont bold = m_grid->font();
    bold.setBold(true);
    painter.setFont(bold);
    const TFilterTable *table = m_grid->table();
    const QList<int> widths = m_grid->columnWidths();
    const int offset = m_grid->m_horizontal->value();

    QStyleOptionHeader corner;
    corner.initFrom(this);
    corner.rect = QRect(0, 0, m_grid->fixedColumnWidth(), height());
    if (corner.rect.width() > 0)
        style()->drawControl(QStyle::CE_HeaderSection, &corner, &painter, this);

    int left = m_grid->fixedColumnWidth() - offset;
    for (int c = 0; c < widths.size(); ++c) {
        const int width = widths.at(c);
        const QRect rect(left, 0, width, height());
        left += width;
        if (rect.right() < m_grid->fixedColumnWidth() || rect.left() > this->width())
            continue;
        QStyleOptionHeader option;
        option.initFrom(this);
        option.rect = rect;
        // A button stays down while its field sorts the table.
        const bool sorts = table && table->IsSortField(m_grid->columnFieldName(c));
        if (sorts || c == m_pressed)
            option.state |= QStyle::State_Sunken;
        else
            option.state |= QStyle::State_Raised;
        painter.save();
        painter.setClipRect(rect.intersected(QRect(m_grid->fixedColumnWidth(), 0, this->width(), height())));
        style()->drawControl(QStyle::CE_HeaderSection, &option, &painter, this);
        QRect textRect = rect.adjusted(3, 0, -3, 0);
        if (!m_grid->FilterImage().isNull() && m_grid->columnHasFilter(c)) {
            const QPixmap &image = m_grid->FilterImage();
            painter.drawPixmap(textRect.right() - image.width() + 1, rect.center().y() - image.height() / 2, image);
            textRect.setRight(textRect.right() - image.width());
        }
        const QString label = m_grid->page().columnLabel(c);
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(textRect.translated(sorts ? 1 : 0, sorts ? 1 : 0), Qt::AlignLeft | Qt::AlignVCenter, label);
        painter.restore();
    }
}

void TFilterDBGridHeader::mousePressEvent(QMouseEvent *event)
{
    const int column = m_grid->columnAt(event->position().toPoint().x());
    if (column < 0)
        return;
    emit m_grid->headerMouseDown(column, m_grid->columnFieldName(column), event->button(),
                                 event->globalPosition().toPoint());
    if (event->button() == Qt::LeftButton
        && m_grid->Options().testFlag(TFDBGridOption::gridButtonsActive)) {
        m_pressed = column;
        update();
    }
}

void TFilterDBGridHeader::mouseReleaseEvent(QMouseEvent *event)
{
    const int pressed = std::exchange(m_pressed, -1);
    update();
    if (event->button() != Qt::LeftButton || pressed < 0
        || m_grid->columnAt(event->position().toPoint().x()) != pressed)
        return;
    m_grid->headerButtonClick(pressed, event->modifiers().testFlag(Qt::ShiftModifier));
}

bool TFilterDBGridHeader::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (!m_grid->HeaderButtonHint().isEmpty() && m_grid->columnAt(help->pos().x()) >= 0)
            QToolTip::showText(help->globalPos(), m_grid->HeaderButtonHint(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// ---------------------------------------------------------------- body

TFilterDBGridBody::TFilterDBGridBody(TFilterDBGrid *grid) : QWidget(grid), m_grid(grid)
{
    setFocusProxy(grid);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TFilterDBGridBody::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &colors = palette();
    painter.fillRect(rect(), colors.color(QPalette::Base));
    const TGridPage &page = m_grid->page();
    const TFDBGridOptions options = m_grid->Options();
    const QList<int> widths = m_grid->columnWidths();
    const int rowHeight = m_grid->rowHeight();
    const int fixed = m_grid->fixedColumnWidth();
    const int offset = m_grid->m_horizontal->value();
    const bool rowSelect = options.testFlag(TFDBGridOption::RowSelect);
    TGridLookInputs inputs;
    inputs.attentionColor = m_grid->AttentionColor();
    inputs.useMarker = options.testFlag(TFDBGridOption::GridUseMarker);
    inputs.checkImageCount = int(m_grid->imageList(TFilterDBGrid::ImageList::Check).size());
    inputs.checkImages = inputs.checkImageCount > 0;
    const QPen linePen(colors.color(QPalette::Mid));

    for (int r = 0; r < page.rowCount(); ++r) {
        const TGridPage::Row &row = page.rows().at(size_t(r));
        const bool current = r == page.currentRow();
        const TGridRowLook look = gridRowLook(row.marks, current, inputs);
        const int top = r * rowHeight;
        QFont font = m_grid->font();
        font.setStrikeOut(look.strikeOut);
        painter.setFont(font);

        if (fixed > 0) {
            const QRect mark(0, top, fixed, rowHeight);
            painter.fillRect(mark, colors.color(QPalette::Button));
            if (look.recordMark) {
                const QPixmap image = m_grid->imageOf({TGridImage::RecordMark, 0});
                painter.drawPixmap(mark.center().x() - image.width() / 2, mark.center().y() - image.height() / 2, image);
            }
        }
        painter.save();
        painter.setClipRect(QRect(fixed, top, width() - fixed, rowHeight));
        int left = fixed - offset;
        for (int c = 0; c < widths.size(); ++c) {
            const QRect cell(left, top, widths.at(c), rowHeight);
            left += widths.at(c);
            if (cell.right() < fixed || cell.left() > width())
                continue;
            const bool highlighted = look.highlighted && (rowSelect || c == m_grid->m_currentColumn);
            QColor text = colors.color(QPalette::Text);
            if (highlighted) {
                painter.fillRect(cell, colors.color(QPalette::Highlight));
                text = colors.color(QPalette::HighlightedText);
            } else if (look.background.isValid()) {
                painter.fillRect(cell, look.background);
            }
            if (look.text.isValid() && !highlighted)
                text = look.text;
            QRect textRect = cell.adjusted(2, 0, -2, 0);
            if (c == 0) {
                for (const TGridImageRef &ref : look.firstColumnImages) {
                    const QPixmap image = m_grid->imageOf(ref);
                    if (image.isNull())
                        continue;
                    painter.drawPixmap(textRect.left(), cell.center().y() - image.height() / 2, image);
                    textRect.setLeft(textRect.left() + image.width() + 1);
                }
            }
            const Engine::Field *field = page.columnField(c);
            const Qt::Alignment align = (field ? field->alignment() & Qt::AlignHorizontal_Mask : Qt::AlignLeft) | Qt::AlignVCenter;
            painter.setPen(text);
            painter.drawText(textRect, int(align), row.texts.value(c));
            if (options.testFlag(TFDBGridOption::gridColLines)) {
                painter.setPen(linePen);
                painter.drawLine(cell.topRight(), cell.bottomRight());
            }
        }
        painter.restore();
        if (options.testFlag(TFDBGridOption::gridRowLines)) {
            painter.setPen(linePen);
            painter.drawLine(0, top + rowHeight - 1, width(), top + rowHeight - 1);
        }
        if (look.framed) {
            painter.setPen(QPen(colors.color(QPalette::Text), 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRect(fixed, top, std::min(width(), m_grid->totalColumnWidth() - offset) - fixed - 1, rowHeight - 1));
        }
    }
}

void TFilterDBGridBody::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    m_grid->bodyPressed(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        emit m_grid->clicked();
}

void TFilterDBGridBody::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (event->position().toPoint().y() / m_grid->rowHeight() < m_grid->page().rowCount())
        emit m_grid->doubleClicked();
}

void TFilterDBGridBody::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_grid->updateMetrics();
    m_grid->pageChanged();
}
