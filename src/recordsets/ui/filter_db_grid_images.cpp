/*
 * Paints the grid's small images at run time with QPainter, so no image files are needed. Each
 * public function takes a transparent Size-by-Size pixmap from blank(), draws one shape on it and
 * returns it. With Size 12, the half-pixel offsets below place one-pixel pens on pixel centres.
 */
#include "recordsets/ui/filter_db_grid_images.h"

#include <QPainter>
#include <QPainterPath>

namespace FilterDBGridImages {

namespace {

QPixmap blank()
{
    // A new QPixmap's contents are undefined, so the fill is what keeps the corners around each
    // shape see-through.
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

QPixmap clock()
{
    QPixmap pixmap = blank();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x80, 0x00, 0x00), 1));
    painter.setBrush(Qt::white);
    // The rectangle runs from 0.5 to 11.5 for Size 12, so the one-pixel outline stays inside the
    // pixmap.
    painter.drawEllipse(QRectF(0.5, 0.5, Size - 1, Size - 1));
    // Both hands start at the centre (6, 6): one goes up to y 2.5, the other right to x 9.
    painter.drawLine(QPointF(Size / 2.0, Size / 2.0), QPointF(Size / 2.0, 2.5));
    painter.drawLine(QPointF(Size / 2.0, Size / 2.0), QPointF(Size - 3.0, Size / 2.0));
    return pixmap;
}

QPixmap discuss()
{
    QPixmap pixmap = blank();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::darkBlue, 1));
    painter.setBrush(QColor(0xCC, 0xE5, 0xFF));
    QPainterPath bubble;
    // The body leaves the bottom three pixels free for the tail; for Size 12 it spans y 0.5 to 8.5
    // and the tail reaches 11.5.
    bubble.addRoundedRect(QRectF(0.5, 0.5, Size - 1, Size - 4), 2, 2);
    bubble.moveTo(3, Size - 3.5);
    bubble.lineTo(2, Size - 0.5);
    bubble.lineTo(6, Size - 3.5);
    // Simplifying merges tail and body into one outline, so no stroke is drawn where they meet.
    painter.drawPath(bubble.simplified());
    return pixmap;
}

QPixmap flag()
{
    QPixmap pixmap = blank();
    QPainter painter(&pixmap);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(2, 0, 2, Size - 1);
    // The red flag for Size 12 is the rectangle at (3, 1), 8 wide and 6 high, right of the pole at
    // x 2.
    painter.fillRect(QRect(3, 1, Size - 4, Size / 2), Qt::red);
    return pixmap;
}

QPixmap recordMark()
{
    QPixmap pixmap = blank();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // The arrow points right, from x 3.5 to 9 and y 2 to 10 for Size 12.
    const QPointF arrow[3] = {{3.5, 2.0}, {Size - 3.0, Size / 2.0}, {3.5, Size - 2.0}};
    painter.drawPolygon(arrow, 3);
    return pixmap;
}

} // namespace FilterDBGridImages
