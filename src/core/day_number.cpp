#include "core/day_number.h"

#include <cmath>

namespace {

constexpr qint64 msecsPerDay = 24 * 60 * 60 * 1000;

QDate epoch()
{
    return QDate(1899, 12, 30);
}

// Beyond this distance from the epoch a day number is garbage, not a date; it
// also keeps the conversion to an integer day count defined.
constexpr double maxDays = 3.0e6;

} // namespace

namespace DayNumber {

// Before the epoch the whole part counts backwards while the fraction still
// adds the time of day: -1.25 is 29 December 1899, 06:00.
double fromDateTime(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return 0;
    const QDateTime local = dateTime.toLocalTime();
    const double days = double(epoch().daysTo(local.date()));
    const double fraction = double(local.time().msecsSinceStartOfDay()) / double(msecsPerDay);
    return days >= 0 ? days + fraction : days - fraction;
}

double fromDate(const QDate &date)
{
    if (!date.isValid())
        return 0;
    return double(epoch().daysTo(date));
}

QDateTime toDateTime(double dayNumber)
{
    if (dayNumber == 0 || !std::isfinite(dayNumber) || std::fabs(dayNumber) > maxDays)
        return QDateTime();
    const double whole = std::trunc(dayNumber);
    qint64 days = qint64(whole);
    qint64 msecs = qint64(std::llround(std::fabs(dayNumber - whole) * double(msecsPerDay)));
    if (msecs >= msecsPerDay) {
        // A fraction that rounds up to midnight belongs to the next calendar day.
        msecs -= msecsPerDay;
        ++days;
    }
    const QDate date = epoch().addDays(days);
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

} // namespace DayNumber
