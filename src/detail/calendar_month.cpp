/*
 * Keeps the calendar pop-up's shown date and works out its month grid from that date. Every change
 * of the shown date or of the start of week goes through setDate or setStartOfWeek, and both call
 * update() to recompute the offset of day 1. dayAt and cellOf read that one offset, so they always
 * agree. Today is kept apart and only feeds the current-month mark and goToday. The static helpers
 * turn a box's text into the opening date, and a picked date back into edit text, through the
 * engine's day numbers.
 */
#include "detail/calendar_month.h"

#include "platform/engine/date_edit_text.h"
#include "platform/engine/day_text.h"

#include <algorithm>
#include <cmath>

namespace {

QDate clampedDate(int year, int month, int day)
{
    // Caps the day at the month's last day: clampedDate(2023, 2, 31) gives 28 February 2023.
    // Callers pass a month of 1 to 12.
    const int last = QDate(year, month, 1).daysInMonth();
    return QDate(year, month, std::min(day, last));
}

// QLocale counts weekdays from Monday (1) to Sunday (7).
Qt::DayOfWeek qtDay(int weekday)
{
    // Maps 1 Sunday .. 7 Saturday onto Qt's numbering: Sunday (1) gives 6 % 7 + 1 = 7, and
    // Saturday (7) gives 12 % 7 + 1 = 6.
    return Qt::DayOfWeek((weekday + 5) % 7 + 1);
}

} // namespace

CalendarMonth::CalendarMonth(const QDate &today) : m_date(today), m_today(today)
{
    update();
}

void CalendarMonth::setDate(const QDate &date)
{
    if (!date.isValid())
        return;
    m_date = date;
    update();
}

void CalendarMonth::setToday(const QDate &today)
{
    // Today does not move the grid, so there is no update() here.
    if (today.isValid())
        m_today = today;
}

void CalendarMonth::setStartOfWeek(int start)
{
    // Out-of-range values are pulled in (9 becomes 6), so headerWeekday and update() only ever see
    // 0 to 6.
    m_startOfWeek = std::clamp(start, 0, 6);
    update();
}

int CalendarMonth::element(int index) const
{
    switch (index) {
    case 1:
        return m_date.year();
    case 2:
        return m_date.month();
    case 3:
        return m_date.day();
    default:
        return 0;
    }
}

bool CalendarMonth::setElement(int index, int value)
{
    if (value < 1)
        return false;
    QDate next;
    switch (index) {
    case 1:
        next = clampedDate(value, m_date.month(), m_date.day());
        break;
    case 2:
        if (value > 12)
            return false;
        next = clampedDate(m_date.year(), value, m_date.day());
        break;
    case 3:
        if (value > m_date.daysInMonth())
            return false;
        next = QDate(m_date.year(), m_date.month(), value);
        break;
    default:
        return false;
    }
    // An unchanged date reports false: setting the month of 15 May to 5 leaves it as it was.
    if (!next.isValid() || next == m_date)
        return false;
    setDate(next);
    return true;
}

void CalendarMonth::previousMonth()
{
    // Stepping from the month's first day keeps addMonths from moving the day itself. The old day
    // is then capped, so 31 March goes to 28 or 29 February.
    const QDate first = QDate(m_date.year(), m_date.month(), 1).addMonths(-1);
    setDate(clampedDate(first.year(), first.month(), m_date.day()));
}

void CalendarMonth::nextMonth()
{
    const QDate first = QDate(m_date.year(), m_date.month(), 1).addMonths(1);
    setDate(clampedDate(first.year(), first.month(), m_date.day()));
}

void CalendarMonth::setMonth(int month)
{
    setElement(2, month);
}

int CalendarMonth::weekdayOf(const QDate &date)
{
    // Qt counts Monday 1 .. Sunday 7. The shift gives Sunday 7 % 7 + 1 = 1 and Monday 1 % 7 + 1 =
    // 2.
    return date.dayOfWeek() % 7 + 1;
}

void CalendarMonth::update()
{
    const int first = weekdayOf(QDate(m_date.year(), m_date.month(), 1));
    // With StartOfWeek 0 and day 1 on a Wednesday (4), the offset is 2 - 4 = -2, so dayAt(3, 1) =
    // -2 + 3 = 1. Day 1 on a Saturday gives (7 + 7) % 7 = 0 and an offset of 2, which is replaced
    // by -5 so day 1 lands in column 6 of row 1.
    m_offset = 2 - ((first - m_startOfWeek + 7) % 7);
    if (m_offset == 2)
        m_offset = -5;
}

int CalendarMonth::dayAt(int column, int row) const
{
    if (column < 0 || column > 6 || row < 1 || row > 6)
        return 0;
    // Cells before day 1 or past the month's last day come out below 1 or above daysInMonth and
    // show 0: with offset -2, column 0 of row 1 is -2.
    const int day = m_offset + column + 7 * (row - 1);
    return day >= 1 && day <= m_date.daysInMonth() ? day : 0;
}

bool CalendarMonth::cellOf(int day, int &column, int &row) const
{
    if (day < 1 || day > m_date.daysInMonth())
        return false;
    // The offset is never above 1, so place is never negative. Day 31 with offset -5 gives place
    // 36, which is column 1 of row 6.
    const int place = day - m_offset;
    column = place % 7;
    row = place / 7 + 1;
    return true;
}

int CalendarMonth::headerWeekday(int column) const
{
    return (column + m_startOfWeek) % 7 + 1;
}

QString CalendarMonth::headerText(int column, const QLocale &locale) const
{
    return locale.dayName(qtDay(headerWeekday(column)), QLocale::ShortFormat);
}

bool CalendarMonth::isCurrentMonth() const
{
    return m_date.year() == m_today.year() && m_date.month() == m_today.month();
}

QString CalendarMonth::monthCaption(const QDate &date, const QLocale &locale)
{
    return locale.standaloneMonthName(date.month(), QLocale::LongFormat) + u' ' + QString::number(date.year());
}

QString CalendarMonth::monthMenuCaption(int year, int month, const QLocale &locale)
{
    return locale.standaloneMonthName(month, QLocale::LongFormat) + QStringLiteral("  ") + QString::number(year);
}

QDate CalendarMonth::openingDate(const QString &text, Engine::FieldType fieldType, const QDate &today,
                                 const QLocale &locale)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return today;
    std::optional<double> day;
    // A date-time field's text is always read as a date-time. Other fields only try when the text
    // begins with a digit, so a leading letter keeps today.
    if (fieldType == Engine::FieldType::DateTime)
        day = Engine::DateEditText::toDayNumber(trimmed, Engine::FieldType::DateTime, locale);
    else if (trimmed.front().isDigit())
        day = Engine::DateEditText::toDayNumber(trimmed, Engine::FieldType::Date, locale);
    if (!day || !std::isfinite(*day))
        return today;
    qint64 days = 0;
    qint64 msecs = 0;
    // The day number is split into whole days and a time of day; the time is dropped and only the
    // date is kept.
    Engine::DayText::split(*day, days, msecs);
    int year = 0, month = 0, dayOfMonth = 0;
    Engine::DayText::civilFromDays(days, year, month, dayOfMonth);
    const QDate date(year, month, dayOfMonth);
    return date.isValid() ? date : today;
}

QString CalendarMonth::dateText(const QDate &date, const QLocale &locale)
{
    // The date goes back to a day number so the engine's date-field formatting gives the same text
    // the box itself would show.
    const double day = double(Engine::DayText::daysFromCivil(date.year(), date.month(), date.day()));
    return Engine::DateEditText::fromDayNumber(day, Engine::FieldType::Date, locale);
}
