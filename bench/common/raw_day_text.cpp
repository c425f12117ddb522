/*
 * Converts between day numbers and date texts with integer calendar arithmetic instead of Qt.
 * daysFromCivil and civilFromDays map a year, month and day to and from days since the epoch, and
 * digits reads fixed-width numbers. format and parse build on these three.
 */
#include "common/raw_day_text.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace RawDayText {

namespace {

// Days between 1970-01-01 and the 1899-12-30 epoch, for the civil-date formulas below.
constexpr long long EpochOffset = 25569;

long long daysFromCivil(int year, int month, int day)
{
    // Counts the year from March, so a leap day falls at the end of its year; 1899-12-30 traces to
    // era 4, year of era 299, day of year 304 and the result 0.
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yoe = unsigned(year - era * 400);
    const unsigned doy = (153 * unsigned(month + (month > 2 ? -3 : 9)) + 2) / 5 + unsigned(day) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + (long long)doe - 719468 + EpochOffset;
}

void civilFromDays(long long days, int &year, int &month, int &day)
{
    days += 719468 - EpochOffset;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = unsigned(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int((long long)yoe + era * 400 + (month <= 2));
}

bool digits(const char *&p, const char *end, int count, int &value)
{
    value = 0;
    for (int i = 0; i < count; ++i, ++p) {
        if (p >= end || *p < '0' || *p > '9')
            return false;
        value = value * 10 + (*p - '0');
    }
    return true;
}

} // namespace

int format(double dayNumber, bool withTime, char *out)
{
    // floor keeps the time of day positive before the epoch: -0.25 is day -1, 1899-12-29, at 0.75
    // of a day, which is 18:00:00.
    const double whole = std::floor(dayNumber);
    int year = 0, month = 0, day = 0;
    civilFromDays((long long)whole, year, month, day);
    if (!withTime)
        return std::snprintf(out, 20, "%04d-%02d-%02d", year, month, day);
    const long long seconds = std::llround((dayNumber - whole) * 86400.0);
    return std::snprintf(out, 20, "%04d-%02d-%02d %02lld:%02lld:%02lld", year, month, day, seconds / 3600,
                         seconds / 60 % 60, seconds % 60);
}

double parse(const char *text, size_t length)
{
    const char *p = text;
    const char *end = text + length;
    int year = 0, month = 0, day = 0;
    if (!digits(p, end, 4, year) || p >= end || *p++ != '-' || !digits(p, end, 2, month) || p >= end || *p++ != '-'
        || !digits(p, end, 2, day))
        return std::numeric_limits<double>::quiet_NaN();
    // Text after the day that does not start with a space is ignored; a time, when present, must
    // be complete.
    long long msecs = 0;
    if (p < end && *p == ' ') {
        ++p;
        int hour = 0, minute = 0, second = 0;
        if (!digits(p, end, 2, hour) || p >= end || *p++ != ':' || !digits(p, end, 2, minute) || p >= end
            || *p++ != ':' || !digits(p, end, 2, second))
            return std::numeric_limits<double>::quiet_NaN();
        // 06:00:00 gives 21600000 ms, a quarter of a day, so the result is the day plus 0.25.
        msecs = ((hour * 60LL + minute) * 60 + second) * 1000;
    }
    return double(daysFromCivil(year, month, day)) + double(msecs) / 86400000.0;
}

} // namespace RawDayText
