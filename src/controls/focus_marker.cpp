/*
 * Provides an arrow widget that ignores the mouse, never takes focus and starts hidden until a
 * control places it. sizeHint derives its size from the font, and paintEvent fills a
 * right-pointing triangle in the highlight colour, outlined in the shadow colour.
 */
#include "controls/focus_marker.h"

#include <QPainter>
#include <QPainterPath>

FocusMarker::FocusMarker(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    resize(sizeHint());
    hide();
}

QSize FocusMarker::sizeHint() const
{
    // The height is at least 9 and made odd by the OR with 1, e.g. a 15-pixel font line gives 10,
    // so 11 high and 7 wide.
    const int height = std::max(9, fontMetrics().height() * 2 / 3) | 1;
    return {height / 2 + 2, height};
}

void FocusMarker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath arrow;
    arrow.moveTo(area.left(), area.top());
    arrow.lineTo(area.right(), area.center().y());
    arrow.lineTo(area.left(), area.bottom());
    arrow.closeSubpath();
    painter.setPen(palette().color(QPalette::Shadow));
    painter.setBrush(palette().color(QPalette::Highlight));
    painter.drawPath(arrow);
}
