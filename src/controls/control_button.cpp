/*
 * Draws the small entry-field buttons itself. The constructor makes a focus-less, auto-raised
 * button with a tooltip for its glyph and sizes it from sizeHint. paintEvent lets the style draw
 * the bare button, then paints the glyph in the button-text colour inside a 3-pixel inset.
 */
#include "controls/control_button.h"

#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

TKestControlButton::TKestControlButton(Glyph glyph, QWidget *parent) : QToolButton(parent), m_glyph(glyph)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(true);
    setCursor(Qt::ArrowCursor);
    switch (glyph) {
    case Glyph::Ellipsis:
        setToolTip(tr("More"));
        break;
    case Glyph::Calendar:
        setToolTip(tr("Calendar"));
        break;
    case Glyph::Info:
        setToolTip(tr("Show the details of this value"));
        break;
    }
    resize(sizeHint());
}

QSize TKestControlButton::sizeHint() const
{
    // At least 14 pixels high, growing with the font; the info glyph is square and the others are
    // two pixels wider, e.g. a 16-pixel font line gives 18 by 16.
    const int side = std::max(14, fontMetrics().height());
    return {m_glyph == Glyph::Info ? side : side + 2, side};
}

void TKestControlButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // Text and icon are cleared so the style draws only the button face and its hover state; the
    // glyph is painted over it.
    option.text.clear();
    option.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);

    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    const QRectF area = QRectF(rect()).adjusted(3, 3, -3, -3);
    switch (m_glyph) {
    case Glyph::Ellipsis: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        // Three dots at a quarter, a half and three quarters of the inset width, one dot above the
        // bottom; the radius scales with the width but never drops below about 1.07 pixels (1.5 /
        // 1.4).
        const qreal dot = std::max<qreal>(1.5, area.width() / 7);
        for (int i = 0; i < 3; ++i)
            painter.drawEllipse(QPointF(area.left() + area.width() * (i + 1) / 4, area.bottom() - dot), dot / 1.4,
                                dot / 1.4);
        break;
    }
    case Glyph::Calendar: {
        // A sheet of a calendar: a header band and a grid of days.
        const QRectF sheet = area.adjusted(0, 1, 0, 0);
        painter.setPen(QPen(ink, 1));
        painter.setBrush(palette().color(QPalette::Base));
        painter.drawRect(sheet);
        painter.setBrush(QColor(190, 40, 40));
        painter.drawRect(QRectF(sheet.left(), sheet.top(), sheet.width(), sheet.height() / 4));
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        const qreal top = sheet.top() + sheet.height() * 0.45;
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 3; ++column) {
                painter.drawRect(QRectF(sheet.left() + sheet.width() * (column + 0.6) / 3.6,
                                        top + row * sheet.height() * 0.28, sheet.width() / 7, sheet.height() / 7));
            }
        }
        break;
    }
    case Glyph::Info: {
        // A blue disc with a white "i": a dot over a stem.
        const qreal side = std::min(area.width(), area.height()) + 4;
        const QRectF disc(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(40, 90, 180));
        painter.drawEllipse(disc);
        painter.setBrush(Qt::white);
        const qreal stem = std::max<qreal>(1.5, side / 6);
        painter.drawEllipse(QPointF(disc.center().x(), disc.top() + side * 0.27), stem * 0.6, stem * 0.6);
        painter.drawRect(QRectF(disc.center().x() - stem / 2, disc.top() + side * 0.42, stem, side * 0.38));
        break;
    }
    }
}
