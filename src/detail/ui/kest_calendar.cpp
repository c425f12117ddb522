/*
 * Draws a month as a 7 by 7 grid, a header row of weekday names over six week rows, and turns
 * mouse and key input into changes of the selected day. All date state lives in the CalendarMonth
 * member. The widget writes it only through setDate, showDate and setDateElement, and each of
 * these repaints and emits changed only when the value really moved. UseCurrentDate keeps the grid
 * on today until a date or element is set explicitly. A click needs the press and the release on
 * the same day.
 */
#include "detail/ui/kest_calendar.h"

#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int Columns = 7;
constexpr int Rows = 7;

} // namespace

TKestCalendar::TKestCalendar(QWidget *parent) : QWidget(parent), m_dayColor(128, 0, 0)
{
    setFocusPolicy(Qt::StrongFocus);
    m_dayFont = font();
    m_dayFont.setBold(true);
}

void TKestCalendar::setDate(const QDate &date)
{
    // An invalid date is ignored and also leaves UseCurrentDate as it was.
    if (!date.isValid())
        return;
    m_useCurrentDate = false;
    showDate(date);
}

void TKestCalendar::showDate(const QDate &date)
{
    // Setting the date it already has causes no repaint and no changed signal.
    if (date == m_month.date())
        return;
    m_month.setDate(date);
    update();
    emit changed();
}

void TKestCalendar::setDateElement(int index, int value)
{
    // When CalendarMonth rejects the element, nothing happens: UseCurrentDate stays set and no
    // signal is emitted.
    if (!m_month.setElement(index, value))
        return;
    m_useCurrentDate = false;
    update();
    emit changed();
}

void TKestCalendar::PrevMonth()
{
    // The move is made on a copy, so m_month only changes through setDate, which also clears
    // UseCurrentDate and emits changed.
    CalendarMonth moved = m_month;
    moved.previousMonth();
    setDate(moved.date());
}

void TKestCalendar::NextMonth()
{
    CalendarMonth moved = m_month;
    moved.nextMonth();
    setDate(moved.date());
}

void TKestCalendar::setMonth(int month)
{
    setDateElement(2, month);
}

void TKestCalendar::setStartOfWeek(int start)
{
    m_month.setStartOfWeek(start);
    update();
}

void TKestCalendar::setUseCurrentDate(bool use)
{
    m_useCurrentDate = use;
    // Turning it off keeps the shown date; turning it on jumps to today.
    if (use)
        showDate(m_month.today());
}

void TKestCalendar::setDayFont(const QFont &font)
{
    m_dayFont = font;
    m_dayFontSet = true;
    update();
}

void TKestCalendar::setDayFontColor(const QColor &color)
{
    m_dayColor = color;
    update();
}

void TKestCalendar::setToday(const QDate &today)
{
    m_month.setToday(today);
    // The repaint always happens, because today's frame may move even when the shown date stays.
    if (m_useCurrentDate)
        showDate(today);
    update();
}

QRect TKestCalendar::cellRect(int column, int row) const
{
    // Each edge is scaled from its own index, so the cells tile the width with no gap left by
    // rounding. At width 100, column 0 spans 0 to 14, column 1 spans 14 to 28, and column 6 ends
    // at 100.
    const int left = column * width() / Columns;
    const int right = (column + 1) * width() / Columns;
    const int top = row * height() / Rows;
    const int bottom = (row + 1) * height() / Rows;
    return QRect(left, top, right - left, bottom - top);
}

QSize TKestCalendar::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // "00" sets a floor of two digits' width; a weekday name in the locale may be wider.
    int widest = metrics.horizontalAdvance(QStringLiteral("00"));
    for (int column = 0; column < Columns; ++column)
        widest = std::max(widest, metrics.horizontalAdvance(m_month.headerText(column, locale())));
    // Example: with a font height of 16 and a widest text of 20, cell = max(30, 24) = 30, giving a
    // hint of 210 by 168.
    const int cell = std::max(widest + 10, metrics.height() + 8);
    return {cell * Columns, (metrics.height() + 8) * Rows};
}

int TKestCalendar::dayAt(const QPoint &point) const
{
    if (!rect().contains(point))
        return 0;
    // This inverts cellRect's scaling. At width 140, x = 45 gives column 45 * 7 / 140 = 2.
    const int column = std::min(Columns - 1, point.x() * Columns / std::max(1, width()));
    const int row = std::min(Rows - 1, point.y() * Rows / std::max(1, height()));
    return m_month.dayAt(column, row);
}

void TKestCalendar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette colours = palette();
    const int selected = m_month.day();
    const int today = m_month.todayDay();
    for (int row = 0; row < Rows; ++row) {
        for (int column = 0; column < Columns; ++column) {
            const QRect cell = cellRect(column, row);
            QString text;
            bool isSelected = false;
            bool isToday = false;
            if (row == 0) {
                text = m_month.headerText(column, locale());
            } else if (const int day = m_month.dayAt(column, row)) {
                text = QString::number(day);
                isSelected = day == selected;
                isToday = day == today;
            }
            // The selected day stands out in the highlight colour, so that
            // its highlight-coloured text stays readable.
            const QColor fill = row == 0 ? colours.color(QPalette::Base)
                : isSelected             ? colours.color(QPalette::Highlight)
                                         : colours.color(QPalette::Button);
            painter.fillRect(cell, fill);
            if (text.isEmpty())
                continue;
            QFont font = this->font();
            QColor ink = isSelected ? colours.color(QPalette::HighlightedText) : colours.color(QPalette::WindowText);
            if (isToday) {
                // When today is also selected, it keeps the highlighted ink and takes only
                // DayFont's bold, italic and underline. Any other today cell takes the whole
                // DayFont and DayFontColor.
                if (isSelected) {
                    font.setBold(m_dayFont.bold());
                    font.setItalic(m_dayFont.italic());
                    font.setUnderline(m_dayFont.underline());
                } else {
                    font = m_dayFont;
                    ink = m_dayColor;
                }
                painter.setPen(ink);
                painter.setBrush(Qt::NoBrush);
                // The frame is inset by one pixel on each side. The right and bottom take an extra
                // pixel because a pen-drawn rectangle reaches one pixel past its width and height.
                painter.drawRect(cell.adjusted(1, 1, -2, -2));
            }
            painter.setFont(font);
            painter.setPen(ink);
            painter.drawText(cell, Qt::AlignCenter, text);
        }
    }
    // The focus frame is dotted and inset further than today's frame, so both can be seen when one
    // cell has both.
    if (hasFocus()) {
        int column = 0, row = 0;
        if (m_month.cellOf(selected, column, row)) {
            QPen pen(colours.color(QPalette::HighlightedText), 1, Qt::DotLine);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(cellRect(column, row).adjusted(3, 3, -4, -4));
        }
    }
}

void TKestCalendar::mousePressEvent(QMouseEvent *event)
{
    // This is reset before the button test, so a press with another button cancels a pending
    // click.
    m_pressedDay = 0;
    if (event->button() != Qt::LeftButton)
        return;
    m_pressedDay = dayAt(event->position().toPoint());
    // The press already selects the day; the release only decides whether clicked is emitted.
    if (m_pressedDay)
        setDateElement(3, m_pressedDay);
}

void TKestCalendar::mouseReleaseEvent(QMouseEvent *event)
{
    // The pressed day is cleared here, so a second release without a press emits nothing.
    const int pressed = std::exchange(m_pressedDay, 0);
    if (event->button() == Qt::LeftButton && pressed && dayAt(event->position().toPoint()) == pressed)
        emit clicked();
}

void TKestCalendar::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The double-click stands for the second press: its day is the one meant.
    if (const int day = dayAt(event->position().toPoint())) {
        setDateElement(3, day);
        emit doubleClicked();
    }
}

void TKestCalendar::keyPressEvent(QKeyEvent *event)
{
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        step = -1;
        break;
    case Qt::Key_Right:
        step = 1;
        break;
    case Qt::Key_Up:
        step = -7;
        break;
    case Qt::Key_Down:
        step = 7;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        emit clicked();
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // Like the grid it is, the calendar moves among the cells of its month.
    const int day = m_month.day() + step;
    // A move that would leave the month is ignored. From day 3, Up gives -4 and nothing changes.
    if (day >= 1 && day <= m_month.daysInMonth())
        setDateElement(3, day);
}

void TKestCalendar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // DayFont follows the widget's font, made bold, until setDayFont has been called once.
    if (event->type() == QEvent::FontChange && !m_dayFontSet) {
        m_dayFont = font();
        m_dayFont.setBold(true);
    }
    // sizeHint depends on the font and on the locale's weekday names, so the layout is told to ask
    // again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LocaleChange)
        updateGeometry();
}
