// The calendar's month grid without widgets: where day 1 lands for months
// beginning on every weekday, moves between months that keep the day within
// the month, the header names, the current-month mark, and the date the
// pop-up opens on for a box's text.

#include "detail/calendar_month.h"

#include <QtTest>

// Lets the openingDate rows carry an Engine::FieldType column, since QTest::addColumn and QFETCH
// need the type registered with the meta-type system.
Q_DECLARE_METATYPE(Engine::FieldType)

namespace {

// A fixed locale keeps expected names and date texts independent of the machine's settings; it
// reads and writes dates day first, so 05/03/2026 is 5 March.
const QLocale British(QLocale::English, QLocale::UnitedKingdom);

} // namespace

class TestCalendarMonth : public QObject
{
    Q_OBJECT

private slots:
    void offsetsForEveryFirstWeekday_data();
    void offsetsForEveryFirstWeekday();
    void monthMoves_data();
    void monthMoves();
    void headerNames_data();
    void headerNames();
    void currentMonthAndCaptions();
    void openingDate_data();
    void openingDate();
    void dateText_data();
    void dateText();
};

// In every row, offset equals 1 minus firstColumn, so the day in row r, column c is c + offset + 7
// × (r − 1); for January 2026 with Sunday first, column 4 gives 4 − 3 = 1.
void TestCalendarMonth::offsetsForEveryFirstWeekday_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    // 0 makes Sunday the first column and 1 makes Monday the first, as the rows below use.
    QTest::addColumn<int>("startOfWeek");
    QTest::addColumn<int>("weekday"); // of day 1, 1 Sunday .. 7 Saturday
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("firstColumn");
    // 2026 has a month beginning on every weekday.
    QTest::newRow("Sunday: February 2026") << 2026 << 2 << 0 << 1 << 1 << 0;
    QTest::newRow("Monday: June 2026") << 2026 << 6 << 0 << 2 << 0 << 1;
    QTest::newRow("Tuesday: September 2026") << 2026 << 9 << 0 << 3 << -1 << 2;
    QTest::newRow("Wednesday: April 2026") << 2026 << 4 << 0 << 4 << -2 << 3;
    QTest::newRow("Thursday: January 2026") << 2026 << 1 << 0 << 5 << -3 << 4;
    QTest::newRow("Friday: May 2026") << 2026 << 5 << 0 << 6 << -4 << 5;
    QTest::newRow("Saturday: August 2026") << 2026 << 8 << 0 << 7 << -5 << 6;
    // A 29-day month beginning mid-week must lay out like any other.
    QTest::newRow("leap February from Thursday") << 2024 << 2 << 0 << 5 << -3 << 4;
    // Weeks beginning on Monday: a Sunday goes to the last column.
    QTest::newRow("Monday first, Monday: June 2026") << 2026 << 6 << 1 << 2 << 1 << 0;
    // Sunday comes last in a Monday week: column 6, so the offset is 1 − 6 = −5.
    QTest::newRow("Monday first, Sunday: February 2026") << 2026 << 2 << 1 << 1 << -5 << 6;
    QTest::newRow("Monday first, Saturday: August 2026") << 2026 << 8 << 1 << 7 << -4 << 5;
}

void TestCalendarMonth::offsetsForEveryFirstWeekday()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, startOfWeek);
    QFETCH(int, weekday);
    QFETCH(int, offset);
    QFETCH(int, firstColumn);

    // The constructor's date lies in another month, so no today mark falls in these grids; day 17
    // is mid-month, which shows the layout depends on the month and not on the selected day.
    CalendarMonth grid(QDate(2020, 1, 1));
    grid.setStartOfWeek(startOfWeek);
    grid.setDate(QDate(year, month, 17));
    QCOMPARE(CalendarMonth::weekdayOf(QDate(year, month, 1)), weekday);
    QCOMPARE(grid.monthOffset(), offset);
    // Day rows are numbered from 1; row 0 holds no day, as the last checks confirm.
    QCOMPARE(grid.dayAt(firstColumn, 1), 1);
    int column = -1, row = -1;
    QVERIFY(grid.cellOf(1, column, row));
    QCOMPARE(column, firstColumn);
    QCOMPARE(row, 1);
    // The column of day 1 is headed by its weekday.
    QCOMPARE(grid.headerWeekday(firstColumn), weekday);

    // Read row by row, the cells hold every day once, in order, nothing else.
    QList<int> days;
    // Six rows of seven cells hold any month: August 2026 starts in column 6 with Sunday first, so
    // day 31 lands on cell 6 + 30 = 36, in row 6.
    for (int r = 1; r <= 6; ++r) {
        for (int c = 0; c < 7; ++c) {
            if (const int day = grid.dayAt(c, r)) {
                days.append(day);
                QVERIFY(grid.cellOf(day, column, row));
                QCOMPARE(column, c);
                QCOMPARE(row, r);
            }
        }
    }
    // A count equal to the month's length, with values 1, 2, 3 … in order, rules out gaps, repeats
    // and days from neighbouring months.
    QCOMPARE(days.size(), grid.daysInMonth());
    for (int i = 0; i < days.size(); ++i)
        QCOMPARE(days.at(i), i + 1);
    QCOMPARE(grid.dayAt(firstColumn, 0), 0);
    // A day past the month's end has no cell, and cellOf reports that by returning false.
    QVERIFY(!grid.cellOf(grid.daysInMonth() + 1, column, row));
}

// Moves clamp the day to the target month's length; setElement refuses a value the month cannot
// hold, returns false and leaves the date as it was.
void TestCalendarMonth::monthMoves_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QString>("move");
    QTest::addColumn<int>("value");
    QTest::addColumn<QDate>("to");
    QTest::newRow("31 March back to February") << QDate(2026, 3, 31) << "prior" << 0 << QDate(2026, 2, 28);
    QTest::newRow("31 March back to a leap February") << QDate(2024, 3, 31) << "prior" << 0 << QDate(2024, 2, 29);
    QTest::newRow("31 January on to February") << QDate(2026, 1, 31) << "next" << 0 << QDate(2026, 2, 28);
    QTest::newRow("December on to January") << QDate(2026, 12, 31) << "next" << 0 << QDate(2027, 1, 31);
    QTest::newRow("January back to December") << QDate(2026, 1, 15) << "prior" << 0 << QDate(2025, 12, 15);
    QTest::newRow("menu: 31 May to June") << QDate(2026, 5, 31) << "month" << 6 << QDate(2026, 6, 30);
    QTest::newRow("29 February to a common year") << QDate(2024, 2, 29) << "year" << 2025 << QDate(2025, 2, 28);
    QTest::newRow("a day the month lacks") << QDate(2026, 2, 10) << "day" << 31 << QDate(2026, 2, 10);
    // setMonth returns nothing, so only the unchanged date shows that month 13 was refused.
    QTest::newRow("month 13") << QDate(2026, 2, 10) << "month" << 13 << QDate(2026, 2, 10);
    QTest::newRow("day 0") << QDate(2026, 2, 10) << "day" << 0 << QDate(2026, 2, 10);
    QTest::newRow("a day of the month") << QDate(2026, 2, 10) << "day" << 28 << QDate(2026, 2, 28);
}

void TestCalendarMonth::monthMoves()
{
    QFETCH(QDate, from);
    QFETCH(QString, move);
    QFETCH(int, value);
    QFETCH(QDate, to);
    CalendarMonth grid(QDate(2026, 6, 15));
    // Only the starting date matters here; the constructor's date plays no part in these checks.
    grid.setDate(from);
    // Each row names one move; the final branch takes the "day" rows and expects setElement to
    // return true exactly when the date changes, so day 28 succeeds while 31 and 0 fail.
    if (move == QLatin1String("prior"))
        grid.previousMonth();
    else if (move == QLatin1String("next"))
        grid.nextMonth();
    else if (move == QLatin1String("month"))
        grid.setMonth(value);
    else if (move == QLatin1String("year"))
        QVERIFY(grid.setElement(1, value));
    else
        QCOMPARE(grid.setElement(3, value), from != to);
    // Elements 1, 2 and 3 read back the year, month and day, and must agree with date() after
    // every move.
    QCOMPARE(grid.date(), to);
    QCOMPARE(grid.element(1), to.year());
    QCOMPARE(grid.element(2), to.month());
    QCOMPARE(grid.element(3), to.day());
}

void TestCalendarMonth::headerNames_data()
{
    // 0 is Sunday, 1 Monday and 6 Saturday; column 0 shows the first day of the week.
    QTest::addColumn<int>("startOfWeek");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("Sunday first") << 0 << QStringList{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    QTest::newRow("Monday first") << 1 << QStringList{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    QTest::newRow("Saturday first") << 6 << QStringList{"Sat", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri"};
}

void TestCalendarMonth::headerNames()
{
    QFETCH(int, startOfWeek);
    QFETCH(QStringList, names);
    CalendarMonth grid;
    grid.setStartOfWeek(startOfWeek);
    QStringList shown;
    for (int column = 0; column < 7; ++column)
        shown.append(grid.headerText(column, British));
    QCOMPARE(shown, names);
    // The names come from the locale.
    QCOMPARE(grid.headerText(0, QLocale(QLocale::French, QLocale::France)),
             QLocale(QLocale::French, QLocale::France).dayName(startOfWeek == 0 ? 7 : startOfWeek, QLocale::ShortFormat));
}

void TestCalendarMonth::currentMonthAndCaptions()
{
    // The constructor's date is taken as today, and the current-month checks compare against it.
    CalendarMonth grid(QDate(2026, 3, 10));
    QVERIFY(grid.isCurrentMonth());
    QCOMPARE(grid.todayDay(), 10);
    grid.setDate(QDate(2026, 3, 31));
    // Moving within the month keeps the mark on today's day, not on the selected one.
    QCOMPARE(grid.todayDay(), 10);
    grid.nextMonth();
    QVERIFY(!grid.isCurrentMonth());
    QCOMPARE(grid.todayDay(), 0);
    // The same month a year earlier is not current, so the year takes part in the comparison.
    grid.setDate(QDate(2025, 3, 10));
    QVERIFY(!grid.isCurrentMonth());
    grid.goToday();
    QCOMPARE(grid.date(), QDate(2026, 3, 10));

    QCOMPARE(CalendarMonth::monthCaption(QDate(2026, 3, 5), British), QStringLiteral("March 2026"));
    // The menu caption's expected text has two spaces between month and year, unlike the heading
    // caption.
    QCOMPARE(CalendarMonth::monthMenuCaption(2026, 9, British), QStringLiteral("September  2026"));
}

void TestCalendarMonth::openingDate_data()
{
    using Engine::FieldType;
    QTest::addColumn<QString>("text");
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<QDate>("expected");
    // The same date is passed as today in the test, so rows that fall back expect it.
    const QDate today(2026, 6, 15);
    const QDate fifth(2026, 3, 5);
    QTest::newRow("empty") << QString() << FieldType::DateTime << today;
    QTest::newRow("blanks") << QStringLiteral("   ") << FieldType::Date << today;
    QTest::newRow("date-time picks its date")
        << QStringLiteral("05/03/2026 14:30:15.250") << FieldType::DateTime << fifth;
    QTest::newRow("date-time field at midnight") << QStringLiteral("05/03/2026") << FieldType::DateTime << fifth;
    QTest::newRow("stored form") << QStringLiteral("2026-03-05 14:30:00") << FieldType::DateTime << fifth;
    QTest::newRow("date field") << QStringLiteral("05/03/2026") << FieldType::Date << fifth;
    // A date typed into a text or plain box still opens on that date.
    QTest::newRow("text field with a date") << QStringLiteral("05/03/2026") << FieldType::String << fifth;
    QTest::newRow("plain box with a date and time") << QStringLiteral("05/03/2026 09:00") << FieldType::Unknown << fifth;
    QTest::newRow("letters in a date-time field") << QStringLiteral("abc") << FieldType::DateTime << today;
    QTest::newRow("letters in a text field") << QStringLiteral("Next week") << FieldType::String << today;
    // Text shaped like a date that names no real day falls back to today rather than rolling over
    // into March.
    QTest::newRow("no such day") << QStringLiteral("31/02/2026") << FieldType::Date << today;
    QTest::newRow("no such day and time") << QStringLiteral("31/02/2026 10:00") << FieldType::DateTime << today;
    // Leading digits followed by words do not make a date.
    QTest::newRow("a digit, then words") << QStringLiteral("3 weeks") << FieldType::String << today;
}

void TestCalendarMonth::openingDate()
{
    QFETCH(QString, text);
    QFETCH(Engine::FieldType, type);
    QFETCH(QDate, expected);
    QCOMPARE(CalendarMonth::openingDate(text, type, QDate(2026, 6, 15), British), expected);
}

void TestCalendarMonth::dateText_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("day first") << British << QStringLiteral("05/03/2026");
    // The US locale writes the month first, without leading zeros.
    QTest::newRow("month first") << QLocale(QLocale::English, QLocale::UnitedStates) << QStringLiteral("3/5/2026");
}

void TestCalendarMonth::dateText()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QCOMPARE(CalendarMonth::dateText(QDate(2026, 3, 5), locale), text);
    // What a date field's edit reads back.
    QCOMPARE(CalendarMonth::openingDate(text, Engine::FieldType::Date, QDate(2000, 1, 1), locale), QDate(2026, 3, 5));
}

// No application object is created, because the grid needs none.
QTEST_APPLESS_MAIN(TestCalendarMonth)
#include "test_calendar_month.moc"
