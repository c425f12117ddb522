/*
 * Draws the toolbar pictures as vector shapes and wraps each one in a QIcon. toolbarGlyph hands a
 * GlyphEngine to the icon. When Qt asks for a picture, paint or pixmap centres a square in the
 * target, scales the 24-unit grid onto it and picks a palette from the icon mode, and drawGlyph
 * dispatches to one draw function. The draw functions share small helpers (pen, page, arrowHead,
 * person, drawGrid) and overwrite the painter's pen, brush and font freely, so they rely on paint
 * to save and restore the painter around them.
 */
#include "mainview/ui/toolbar_glyphs.h"

#include <QFont>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <iterator>

namespace {

// Every glyph is drawn on a 24 × 24 grid and scaled to the size asked for.
constexpr qreal GridSize = 24.0;

// Colour roles shared by every glyph, so a mode change recolours all of them at once. ink outlines
// shapes and writes text, paper fills pages, accent and accentLight fill the main shapes, and
// second and third add colour to a few glyphs such as the chart bars.
struct Palette {
    QColor ink;
    QColor paper;
    QColor accent;
    QColor accentLight;
    QColor second;
    QColor third;
};

// Only QIcon::Disabled gets its own palette, with grey in every coloured role and a light grey for
// accentLight. Normal, Active and Selected all draw in the same colours.
Palette paletteFor(QIcon::Mode mode)
{
    if (mode == QIcon::Disabled) {
        const QColor grey(0xa0, 0xa0, 0xa0);
        const QColor light(0xe4, 0xe4, 0xe4);
        return {grey, QColor(0xf6, 0xf6, 0xf6), grey, light, grey, grey};
    }
    return {QColor(0x2e, 0x36, 0x40), Qt::white,          QColor(0x2f, 0x6f, 0xb3),
            QColor(0xc9, 0xdc, 0xf2), QColor(0x3c, 0x9a, 0x4a), QColor(0xe0, 0x8a, 0x1e)};
}

// Round caps and joins soften line ends at small sizes. They also make drawPoint with this pen a
// round dot as wide as the pen, which drawList uses for its bullets.
void pen(QPainter &p, const QColor &color, qreal width)
{
    QPen line(color, width);
    line.setCapStyle(Qt::RoundCap);
    line.setJoinStyle(Qt::RoundJoin);
    p.setPen(line);
}

// A sheet of paper with its outline.
void page(QPainter &p, const Palette &c, const QRectF &r)
{
    pen(p, c.ink, 1.2);
    p.setBrush(c.paper);
    p.drawRect(r);
}

// Draws two 4-unit barbs from tip toward back, at 35 degrees either side of the tip-to-back
// direction, so the head opens 70 degrees. For example, tip (3, 12) and back (9.5, 12) give a
// shaft angle of 0, and the barbs end about 3.3 units right of the tip and 2.3 above and below it.
// The barbs use the current pen.
void arrowHead(QPainter &p, QPointF tip, QPointF back)
{
    const QLineF shaft(tip, back);
    QLineF side1 = QLineF(tip, back).unitVector();
    side1.setLength(4);
    QLineF side2 = side1;
    side1.setAngle(shaft.angle() + 35);
    side2.setAngle(shaft.angle() - 35);
    p.drawLine(side1);
    p.drawLine(side2);
}

// The drawing order sets the overlap. The sheet going in is drawn first, so the printer body hides
// its lower edge. The sheet coming out is drawn after the body, so it covers the body's bottom.
// The two short lines are text on that sheet, and the dot sits on the body.
void drawPrint(QPainter &p, const Palette &c)
{
    page(p, c, QRectF(7, 3, 10, 7));
    pen(p, c.ink, 1.2);
    p.setBrush(c.accentLight);
    p.drawRoundedRect(QRectF(3, 9, 18, 8), 2, 2);
    page(p, c, QRectF(7, 14, 10, 7));
    pen(p, c.ink, 1);
    p.drawLine(QLineF(9, 17, 15, 17));
    p.drawLine(QLineF(9, 19, 13, 19));
    p.setBrush(c.second);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(18, 12), 1, 1);
}

void drawReportDesign(QPainter &p, const Palette &c)
{
    page(p, c, QRectF(3.5, 2.5, 13, 19));
    pen(p, c.ink, 1);
    for (qreal y : {7.0, 10.0, 13.0, 16.0})
        p.drawLine(QLineF(6, y, 14, y));
    pen(p, c.third, 3);
    p.drawLine(QLineF(20.5, 7.5, 12.5, 17.5));
    pen(p, c.ink, 1.2);
    p.drawLine(QLineF(12.5, 17.5, 11, 20.5));
}

void drawWorkRequest(QPainter &p, const Palette &c)
{
    // The page comes first, then the heading band and the fields on top of it.
    page(p, c, QRectF(3.5, 2.5, 17, 19));
    p.setPen(Qt::NoPen);
    p.setBrush(c.accent);
    // The band is drawn after the outline and starts half a unit inside the page rectangle, so it
    // covers only the inner half of the 1.2-wide stroke.
    p.drawRect(QRectF(4, 3, 16, 4));
    // Each of the two fields is a label line and a box. The pen is set again on every pass because
    // the box uses a thinner pen than the label.
    for (qreal y : {10.0, 15.0}) {
        pen(p, c.ink, 1.2);
        p.drawLine(QLineF(6, y + 1.5, 9, y + 1.5));
        pen(p, c.ink, 1);
        p.setBrush(c.accentLight);
        p.drawRect(QRectF(10.5, y, 7.5, 3));
    }
}

void drawFind(QPainter &p, const Palette &c)
{
    pen(p, c.ink, 2);
    p.setBrush(c.accentLight);
    p.drawEllipse(QPointF(10, 10), 6, 6);
    // The handle starts near where the lens ring meets the diagonal (10 + 6/√2 ≈ 14.2), so it
    // touches the ring.
    pen(p, c.accent, 3.2);
    p.drawLine(QLineF(14.5, 14.5, 20.5, 20.5));
}

// The root box joins two child boxes through one vertical line and two branches at y 11.5 and
// 19.5. Lines are drawn before the boxes so the boxes cover the line ends.
void drawProjectTree(QPainter &p, const Palette &c)
{
    pen(p, c.ink, 1.2);
    p.drawLine(QLineF(6, 8, 6, 19.5));
    p.drawLine(QLineF(6, 11.5, 13, 11.5));
    p.drawLine(QLineF(6, 19.5, 13, 19.5));
    p.setBrush(c.accent);
    p.drawRect(QRectF(3, 3, 6, 5));
    p.setBrush(c.accentLight);
    p.drawRect(QRectF(13, 9, 7, 5));
    p.drawRect(QRectF(13, 17, 7, 5));
}

void drawList(QPainter &p, const Palette &c)
{
    page(p, c, QRectF(3.5, 2.5, 17, 19));
    // Four bullets at y 7, 11, 15 and 19, each an accent dot followed by an ink line.
    for (qreal y : {7.0, 11.0, 15.0, 19.0}) {
        pen(p, c.accent, 2);
        p.drawPoint(QPointF(7, y));
        pen(p, c.ink, 1.2);
        p.drawLine(QLineF(10, y, 17.5, y));
    }
}

// Splits r into equal cells, w = width / columns and h = height / rows, so columns and rows must
// be positive. The top row is filled in accent as a heading band, and with shadeFirstColumn the
// first column below it is filled in accentLight. Grid lines and then the frame are drawn over the
// fills. For Crosstab, 19 × 17 with 3 columns and 4 rows gives cells of about 6.33 × 4.25. With
// rows of 1, as Columns passes, h is the whole height, so the heading fills the rectangle and only
// the column dividers show.
void drawGrid(QPainter &p, const Palette &c, const QRectF &r, int columns, int rows, bool shadeFirstColumn)
{
    page(p, c, r);
    const qreal w = r.width() / columns;
    const qreal h = r.height() / rows;
    p.setPen(Qt::NoPen);
    p.setBrush(c.accent);
    p.drawRect(QRectF(r.left(), r.top(), r.width(), h));
    if (shadeFirstColumn) {
        p.setBrush(c.accentLight);
        p.drawRect(QRectF(r.left(), r.top() + h, w, r.height() - h));
    }
    pen(p, c.ink, 1);
    // Without NoBrush, the final drawRect would refill the page over the cells.
    p.setBrush(Qt::NoBrush);
    for (int i = 1; i < columns; ++i)
        p.drawLine(QLineF(r.left() + i * w, r.top(), r.left() + i * w, r.bottom()));
    for (int i = 1; i < rows; ++i)
        p.drawLine(QLineF(r.left(), r.top() + i * h, r.right(), r.top() + i * h));
    pen(p, c.ink, 1.2);
    p.drawRect(r);
}

void drawChart(QPainter &p, const Palette &c)
{
    // Every bar ends at y 20.5, and the axes are drawn afterwards so their lines sit over the bar
    // bottoms.
    p.setPen(Qt::NoPen);
    p.setBrush(c.accent);
    p.drawRect(QRectF(6, 12, 4, 8.5));
    p.setBrush(c.second);
    p.drawRect(QRectF(11, 6, 4, 14.5));
    p.setBrush(c.third);
    p.drawRect(QRectF(16, 9, 4, 11.5));
    pen(p, c.ink, 1.4);
    p.drawLine(QLineF(3.5, 3, 3.5, 20.5));
    p.drawLine(QLineF(3.5, 20.5, 21, 20.5));
}

void drawRules(QPainter &p, const Palette &c)
{
    page(p, c, QRectF(3.5, 2.5, 17, 19));
    // Each rule is a tick in the second colour, down 1.5 units and then up 3, followed by a line
    // of text.
    for (qreal y : {7.5, 12.0, 16.5}) {
        pen(p, c.second, 1.6);
        p.drawLine(QLineF(5.5, y, 7, y + 1.5));
        p.drawLine(QLineF(7, y + 1.5, 9.5, y - 1.5));
        pen(p, c.ink, 1.2);
        p.drawLine(QLineF(11.5, y, 18, y));
    }
}

// The body is a closed cubic from the left foot at y 21 to the right foot, with both control
// points at shoulder height, so the curve's top lands three quarters of the way toward the
// shoulders. Closing the subpath draws the flat bottom. scale shrinks the width, the shoulder drop
// and the head together, but the feet stay on y 21. With scale 0.9 the body is 10.8 wide and the
// head radius is 3.15.
void person(QPainter &p, const QColor &outline, const QColor &fill, QPointF head, qreal scale)
{
    pen(p, outline, 1.2);
    p.setBrush(fill);
    QPainterPath body;
    const qreal halfWidth = 6 * scale;
    const QPointF shoulders(head.x(), head.y() + 5 * scale);
    body.moveTo(shoulders.x() - halfWidth, 21);
    body.cubicTo(shoulders.x() - halfWidth, shoulders.y(), shoulders.x() + halfWidth, shoulders.y(),
                 shoulders.x() + halfWidth, 21);
    body.closeSubpath();
    p.drawPath(body);
    p.drawEllipse(head, 3.5 * scale, 3.5 * scale);
}

void drawPeople(QPainter &p, const Palette &c)
{
    // The smaller figure behind is drawn first so the front figure overlaps it.
    person(p, c.ink, c.accentLight, QPointF(15.5, 7), 0.9);
    person(p, c.ink, c.accent, QPointF(9, 9), 1.0);
}

void drawAutosize(QPainter &p, const Palette &c)
{
    // The vertical line is the column edge. Each arrow's shaft stops 2.5 units short of it, with
    // the tips pointing outward.
    pen(p, c.ink, 1.4);
    p.drawLine(QLineF(12, 3, 12, 21));
    pen(p, c.accent, 1.8);
    p.drawLine(QLineF(3, 12, 9.5, 12));
    arrowHead(p, QPointF(3, 12), QPointF(9.5, 12));
    p.drawLine(QLineF(14.5, 12, 21, 12));
    arrowHead(p, QPointF(21, 12), QPointF(14.5, 12));
}

void drawSort(QPainter &p, const Palette &c)
{
    QFont font;
    font.setBold(true);
    // The 9-pixel size is in grid units, so the letters scale with the rest of the glyph. The
    // arrow then points down, from A toward Z.
    font.setPixelSize(9);
    p.setFont(font);
    p.setPen(c.ink);
    p.drawText(QRectF(2, 1, 10, 11), Qt::AlignCenter, QStringLiteral("A"));
    p.drawText(QRectF(2, 12, 10, 11), Qt::AlignCenter, QStringLiteral("Z"));
    pen(p, c.accent, 1.8);
    p.drawLine(QLineF(17, 3.5, 17, 20.5));
    arrowHead(p, QPointF(17, 20.5), QPointF(17, 3.5));
}

void drawFilter(QPainter &p, const Palette &c)
{
    pen(p, c.ink, 1.2);
    p.setBrush(c.accent);
    // Six corners: the wide rim, down to the neck, and a spout whose bottom slants from (14, 19)
    // to (10, 21.5).
    const QPointF funnel[] = {{3, 4}, {21, 4}, {14, 12.5}, {14, 19}, {10, 21.5}, {10, 12.5}};
    p.drawPolygon(funnel, int(std::size(funnel)));
}

void drawRecords(QPainter &p, const Palette &c)
{
    // A cylinder of stored records, banded like a stack of disks.
    const QRectF top(4, 3, 16, 5);
    // The side path runs down the left edge and around the lower half of an ellipse 13 units below
    // the lid (arcTo from 180 through 270 degrees, the bottom on screen, to 360). It then runs
    // back up the right edge, so filling it paints the cylinder's side.
    QPainterPath body;
    body.moveTo(top.left(), top.center().y());
    body.lineTo(top.left(), 18.5);
    body.arcTo(QRectF(top.left(), 16, top.width(), top.height()), 180, 180);
    body.lineTo(top.right(), top.center().y());
    body.closeSubpath();
    pen(p, c.ink, 1.2);
    p.setBrush(c.accentLight);
    p.drawPath(body);
    p.setBrush(Qt::NoBrush);
    // Two lower-half arcs mark the bands. drawArc takes sixteenths of a degree, hence the × 16.
    for (qreal y : {9.5, 14.0})
        p.drawArc(QRectF(top.left(), y - 2.5, top.width(), top.height()), 180 * 16, 180 * 16);
    // The lid is drawn last so it covers the top of the side.
    p.setBrush(c.accent);
    p.drawEllipse(top);
}

void drawGlyph(QPainter &p, ToolbarGlyph glyph, const Palette &c)
{
    // Each enumerator has its own case and there is no default, so a value outside the enum draws
    // nothing. Three glyphs share drawGrid and differ only in columns, rows and shading.
    switch (glyph) {
    case ToolbarGlyph::WorkRequest: drawWorkRequest(p, c); break;
    case ToolbarGlyph::Print: drawPrint(p, c); break;
    case ToolbarGlyph::ReportDesign: drawReportDesign(p, c); break;
    case ToolbarGlyph::Find: drawFind(p, c); break;
    case ToolbarGlyph::ProjectTree: drawProjectTree(p, c); break;
    case ToolbarGlyph::List: drawList(p, c); break;
    case ToolbarGlyph::Crosstab: drawGrid(p, c, QRectF(2.5, 3.5, 19, 17), 3, 4, true); break;
    case ToolbarGlyph::Chart: drawChart(p, c); break;
    case ToolbarGlyph::LookupTable: drawGrid(p, c, QRectF(2.5, 3.5, 19, 17), 2, 4, false); break;
    case ToolbarGlyph::Rules: drawRules(p, c); break;
    case ToolbarGlyph::People: drawPeople(p, c); break;
    case ToolbarGlyph::Autosize: drawAutosize(p, c); break;
    case ToolbarGlyph::Sort: drawSort(p, c); break;
    case ToolbarGlyph::Filter: drawFilter(p, c); break;
    case ToolbarGlyph::Columns: drawGrid(p, c, QRectF(2.5, 3.5, 19, 17), 3, 1, false); break;
    case ToolbarGlyph::Records: drawRecords(p, c); break;
    }
}

// Holds only the glyph, and every picture is drawn fresh from it. clone copies just that value,
// and the engine keeps no pixmap cache.
class GlyphEngine final : public QIconEngine
{
public:
    explicit GlyphEngine(ToolbarGlyph glyph) : m_glyph(glyph) {}

    // The icon state is ignored; only the mode chooses colours. For example, a 48 × 32 rectangle
    // at (0, 0) gives side 32, a shift of 8 units right and 0 down, and a scale of 32/24 ≈ 1.33.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // Square and centred, whatever the rectangle's shape.
        const qreal side = qMin(rect.width(), rect.height());
        // save and restore return the caller's transform, hints, pen, brush and font to how they
        // were after the draw functions overwrite them.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
        painter->scale(side / GridSize, side / GridSize);
        drawGlyph(*painter, m_glyph, paletteFor(mode));
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap picture(size);
        // A new QPixmap's contents are undefined, so it is cleared to transparent first and only
        // the drawn shapes show.
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return picture;
    }

    QIconEngine *clone() const override { return new GlyphEngine(m_glyph); }

private:
    ToolbarGlyph m_glyph;
};

} // namespace

QIcon toolbarGlyph(ToolbarGlyph glyph)
{
    // The QIcon takes ownership of the new engine.
    return QIcon(new GlyphEngine(glyph));
}
