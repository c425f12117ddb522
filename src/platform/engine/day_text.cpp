/*
 * Converts between day numbers and the backends' date texts by hand. Reading tries
 * parseStoredForm's fixed-position check first. Otherwise parse walks the text with readDigits,
 * readTime and onlyZoneFollows. Both turn the calendar date into days through daysFromCivil and
 * add the time of day as a fraction. Writing splits a day number into days and rounded
 * milliseconds, turns the days back with civilFromDays and writes digits into a caller's buffer.
 * The parsers are templates, so Latin-1 bytes and UTF-16 text share one code.
 */
#include "platform/engine/day_text.h"

#include <cmath>

namespace Engine::DayText {

namespace {

constexpr qint64 MsecsPerDay = 86400000;
// Days from 1970-01-01 back to 1899-12-30.
constexpr qint64 EpochOffset = 25569;

// Reads exactly `count` digits and moves `p` past each one. On a short or non-digit input it
// returns false with `p` at the offending position, so the caller rejects the whole text. Example:
// "07-" with count 2 gives value 7 and leaves p at '-'.
template<typename Char>
bool readDigits(const Char *&p, const Char *end, int count, int &value)
{
    value = 0;
    for (int i = 0; i < count; ++i, ++p) {
        if (p >= end || *p < '0' || *p > '9')
            return false;
        value = value * 10 + int(*p - '0');
    }
    return true;
}

// Reads "HH:mm" with an optional ":ss" and ".fraction", and leaves p after them. The fraction's
// first three digits count as hundreds, tens and units of milliseconds, and later digits add
// nothing: ".5" is 500 and ".1234" is 123.
template<typename Char>
bool readTime(const Char *&p, const Char *end, qint64 &msecs)
{
    int hour = 0, minute = 0, second = 0;
    if (!readDigits(p, end, 2, hour) || p >= end || *p != ':')
        return false;
    ++p;
    if (!readDigits(p, end, 2, minute))
        return false;
    if (p < end && *p == ':') {
        ++p;
        if (!readDigits(p, end, 2, second))
            return false;
    }
    int millis = 0;
    if (p < end && *p == '.') {
        ++p;
        int scale = 100;
        while (p < end && *p >= '0' && *p <= '9') {
            millis += int(*p - '0') * scale;
            scale /= 10;
            ++p;
        }
    }
    // Hour 24 and second 60 pass the check, so "24:00:00" reads as a whole day of 86400000
    // milliseconds.
    if (hour > 24 || minute > 59 || second > 60)
        return false;
    msecs = ((qint64(hour) * 60 + minute) * 60 + second) * 1000 + millis;
    return true;
}

// The forms the backends store, "yyyy-MM-dd" and "yyyy-MM-dd HH:mm:ss", read
// straight off: a scan reads a few on every row. Anything else (other years,
// milliseconds, a zone, blanks) takes the general way below.
template<typename Char>
bool parseStoredForm(const Char *p, qsizetype length, double &result)
{
    if ((length != 10 && length != 19) || p[4] != '-' || p[7] != '-')
        return false;
    // Subtracting as unsigned makes any character below '0' wrap to a huge value, so one
    // comparison with 9 rejects both sides of the digit range. The flag is checked once, after
    // every position has been read.
    const auto digit = [p](int i) { return unsigned(p[i]) - unsigned('0'); };
    unsigned digits = 0; // any non-digit turns up as a value above 9
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        digits |= digit(i) > 9 ? 16 : 0;
    const int year = int(digit(0) * 1000 + digit(1) * 100 + digit(2) * 10 + digit(3));
    const int month = int(digit(5) * 10 + digit(6));
    const int day = int(digit(8) * 10 + digit(9));
    if (digits || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    qint64 msecs = 0;
    if (length == 19) {
        if (p[10] != ' ' || p[13] != ':' || p[16] != ':')
            return false;
        for (int i : {11, 12, 14, 15, 17, 18})
            digits |= digit(i) > 9 ? 16 : 0;
        const int hour = int(digit(11) * 10 + digit(12));
        const int minute = int(digit(14) * 10 + digit(15));
        const int second = int(digit(17) * 10 + digit(18));
        if (digits || hour > 24 || minute > 59 || second > 60)
            return false;
        msecs = ((qint64(hour) * 60 + minute) * 60 + second) * 1000;
    }
    const qint64 days = daysFromCivil(year, month, day);
    const double fraction = double(msecs) / double(MsecsPerDay);
    // This uses the same sign rule as join(): "1899-12-29 06:00:00" gives days -1 and a fraction
    // of 0.25, so the result is -1.25.
    result = days >= 0 ? double(days) + fraction : double(days) - fraction;
    return true;
}

// What may follow a date or time: blanks and a zone ("Z", "+01", "+01:00",
// "-0530"), which is ignored; nothing else.
template<typename Char>
bool onlyZoneFollows(const Char *p, const Char *end)
{
    while (p < end && *p == ' ')
        ++p;
    if (p < end && (*p == 'Z' || *p == 'z')) {
        ++p;
    } else if (p < end && (*p == '+' || *p == '-')) {
        const Char *digits = ++p;
        while (p < end && ((*p >= '0' && *p <= '9') || *p == ':'))
            ++p;
        // A lone sign with no digits or colon after it is not a zone.
        if (p == digits)
            return false;
    }
    while (p < end && *p == ' ')
        ++p;
    return p == end;
}

template<typename Char>
std::optional<double> parse(const Char *p, const Char *end)
{
    double stored = 0;
    // The fast path wants exact lengths and no leading blanks. Blanks are skipped and the general
    // reader is used only when it fails.
    if (parseStoredForm(p, end - p, stored))
        return stored;
    while (p < end && *p == ' ')
        ++p;
    // A colon at the third character marks a text that starts with a time. For example, "12:30"
    // reads as 45000000 ms, 0.5208 of a day. Such a text may carry a zone but no date.
    if (end - p >= 3 && p[2] == ':') { // a time alone
        qint64 msecs = 0;
        if (!readTime(p, end, msecs) || !onlyZoneFollows(p, end))
            return std::nullopt;
        return double(msecs) / double(MsecsPerDay);
    }
    bool negativeYear = false;
    if (p < end && *p == '-') {
        negativeYear = true;
        ++p;
    }
    int year = 0, month = 0, day = 0;
    const Char *yearStart = p;
    // The year takes four to six digits. A seventh digit leaves p on a digit, and the check for
    // '-' that follows fails.
    while (p < end && *p >= '0' && *p <= '9' && p - yearStart < 6)
        year = year * 10 + int(*p++ - '0');
    if (p - yearStart < 4 || p >= end || *p != '-')
        return std::nullopt;
    ++p;
    if (!readDigits(p, end, 2, month) || p >= end || *p != '-')
        return std::nullopt;
    ++p;
    if (!readDigits(p, end, 2, day) || month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    if (negativeYear)
        year = -year;
    const qint64 days = daysFromCivil(year, month, day);
    qint64 msecs = 0;
    // A ' ' or 'T' separates date and time. Without one, only blanks and a zone may follow the
    // date.
    if (p < end && (*p == ' ' || *p == 'T')) {
        ++p;
        if (!readTime(p, end, msecs))
            return std::nullopt;
    }
    if (!onlyZoneFollows(p, end))
        return std::nullopt;
    return join(days, msecs);
}

// Writes value with at least `width` digits, zero-padded; returns the end.
char *writeDigits(char *out, qint64 value, int width)
{
    // Digits collect backwards in a local buffer, and the padding zeros are written ahead of them.
    // The do-while writes "0" for zero. Example: value 7 with width 3 writes "007".
    char reversed[20];
    int count = 0;
    do {
        reversed[count++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = count; i < width; ++i)
        *out++ = '0';
    while (count > 0)
        *out++ = reversed[--count];
    return out;
}

} // namespace

// Howard Hinnant's days-from-civil, shifted to the 1899-12-30 epoch.
qint64 daysFromCivil(int year, int month, int day)
{
    // Years are counted from 1 March, so a leap day ends the year and January and February belong
    // to the year before. Example: 1970-01-01 gives era 4, yoe 369, doy 306 and doe 135080, which
    // is 0 days before the offset adds 25569.
    year -= month <= 2;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yoe = unsigned(year - era * 400);
    const unsigned doy = (153 * unsigned(month + (month > 2 ? -3 : 9)) + 2) / 5 + unsigned(day) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468 + EpochOffset;
}

void civilFromDays(qint64 days, int &year, int &month, int &day)
{
    // Undoes daysFromCivil: it moves day 0 to 0000-03-01 and then splits into 400-year eras of
    // 146097 days. The negative branch rounds the era down.
    days -= EpochOffset;
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = unsigned(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(qint64(yoe) + era * 400 + (month <= 2));
}

void split(double dayNumber, qint64 &days, qint64 &msecs)
{
    // The whole part keeps its sign, and the fraction is taken as a distance from it, to match
    // join(): -1.25 gives days -1 and 21600000 ms.
    const double whole = std::trunc(dayNumber);
    days = qint64(whole);
    msecs = std::llround(std::fabs(dayNumber - whole) * double(MsecsPerDay));
    if (msecs >= MsecsPerDay) {
        msecs -= MsecsPerDay;
        ++days;
    }
}

// Before day 0 the fraction counts away from it: -1.25 is 29 December 1899, 06:00.
double join(qint64 days, qint64 msecs)
{
    const double fraction = double(msecs) / double(MsecsPerDay);
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

// By hand into a buffer: inserts format every date of every row written.
int write(double dayNumber, FieldType type, char *out)
{
    qint64 days = 0;
    qint64 msecs = 0;
    split(dayNumber, days, msecs);
    char *p = out;
    // A time field writes the time of day alone and drops the whole days. A date field stops after
    // the date.
    if (type != FieldType::Time) {
        int year = 0, month = 0, day = 0;
        civilFromDays(days, year, month, day);
        // A negative year is written as a sign and its magnitude padded to four digits, which is
        // the form parse() reads back.
        if (year < 0)
            *p++ = '-';
        p = writeDigits(p, std::abs(year), 4);
        *p++ = '-';
        p = writeDigits(p, month, 2);
        *p++ = '-';
        p = writeDigits(p, day, 2);
        if (type == FieldType::Date)
            return int(p - out);
        *p++ = ' ';
    }
    const qint64 seconds = msecs / 1000;
    p = writeDigits(p, seconds / 3600, 2);
    *p++ = ':';
    p = writeDigits(p, seconds / 60 % 60, 2);
    *p++ = ':';
    p = writeDigits(p, seconds % 60, 2);
    // Milliseconds appear only when nonzero. For example, 45000500 ms writes "12:30:00.500".
    if (const int millis = int(msecs % 1000)) {
        *p++ = '.';
        p = writeDigits(p, millis, 3);
    }
    return int(p - out);
}

QString fromDayNumber(double dayNumber, FieldType type)
{
    // write() returns the length, so the buffer needs no terminator.
    char text[MaxTextLength];
    return QString::fromLatin1(text, write(dayNumber, type, text));
}

std::optional<double> toDayNumber(QStringView text)
{
    // Reads UTF-16 code units. The char overload below hands byte texts to the same parser.
    return parse(text.utf16(), text.utf16() + text.size());
}

std::optional<double> toDayNumber(const char *text, qsizetype length)
{
    return parse(text, text + length);
}

} // namespace Engine::DayText
