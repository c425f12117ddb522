#pragma once

#include "platform/engine/field_type.h"

#include <QDate>
#include <QLocale>
#include <QString>

// The month grid of the calendar pop-up without its widgets: the shown date,
// which day each cell of the grid holds, the weekday names of the header
// and the moves between months. Weekdays are numbered 1 (Sunday) to 7
// (Saturday); StartOfWeek (0 to 6) is the weekday index of the first column
// less one, so 0 begins the week on Sunday.
//
// The grid has 7 columns (0 to 6) and 6 week rows (1 to 6) under the header
// row 0. Day 1 always lies in week row 1, under its weekday: for a month
// whose day 1 falls in the last column the offset formula would give 2 and
// put it a row too low, so the offset is -5 then.
class CalendarMonth
{
public:
    explicit CalendarMonth(const QDate &today = QDate::currentDate());

    // The shown date; an invalid date is ignored.
    QDate date() const { return m_date; }
    void setDate(const QDate &date);
    // Today, for the current-month mark and the "Today" button.
    QDate today() const { return m_today; }
    void setToday(const QDate &today);
    int StartOfWeek() const { return m_startOfWeek; }
    void setStartOfWeek(int start);

    // Year, month and day by index: 1 year, 2 month, 3 day. Setting a year or
    // a month keeps the day but not beyond the new month's last day; a day
    // beyond the month's last, or any value below 1, changes nothing. False
    // when nothing changed.
    int element(int index) const;
    bool setElement(int index, int value);
    int year() const { return m_date.year(); }
    int month() const { return m_date.month(); }
    int day() const { return m_date.day(); }

    // One month back or on, the day kept but not beyond the month's last (31
    // March goes back to 28 or 29 February).
    void previousMonth();
    void nextMonth();
    // A month of the shown year (1 to 12), the day kept the same way.
    void setMonth(int month);
    void goToday() { setDate(m_today); }

    // m = 2 - ((weekday of day 1 - StartOfWeek + 7) mod 7), -5 instead of 2.
    int monthOffset() const { return m_offset; }
    // The day shown in a cell, 0 for an empty cell or the header row.
    int dayAt(int column, int row) const;
    // The cell of a day of the shown month; false for a day outside it.
    bool cellOf(int day, int &column, int &row) const;
    int daysInMonth() const { return m_date.daysInMonth(); }

    // The weekday (1 Sunday .. 7 Saturday) heading a column, and its short name.
    int headerWeekday(int column) const;
    QString headerText(int column, const QLocale &locale = QLocale()) const;
    static int weekdayOf(const QDate &date);

    bool isCurrentMonth() const;
    // Today's day number when the shown month is the current one, else 0.
    int todayDay() const { return isCurrentMonth() ? m_today.day() : 0; }

    // "mmmm yyyy": the month button's caption.
    static QString monthCaption(const QDate &date, const QLocale &locale = QLocale());
    // "mmmm  yyyy" (two blanks): a month in the month button's menu.
    static QString monthMenuCaption(int year, int month, const QLocale &locale = QLocale());

    // The date the pop-up opens on for a box's text: today for an empty text;
    // a date-time field's text read as a date-time (its date taken); any
    // other text read as a date when it begins with a digit; today for
    // anything that does not read (a letter first, "31/02/2026").
    static QDate openingDate(const QString &text, Engine::FieldType fieldType, const QDate &today,
                             const QLocale &locale = QLocale());
    // A picked date as the text a box receives: the date alone, in the form
    // a date field's edit text has.
    static QString dateText(const QDate &date, const QLocale &locale = QLocale());

private:
    void update();

    QDate m_date;
    QDate m_today;
    int m_startOfWeek = 0;
    int m_offset = 0;
};
