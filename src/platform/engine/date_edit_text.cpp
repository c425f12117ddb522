/*
 * Converts between day numbers (whole days plus a fraction of a day) and the text shown or typed
 * for date, time and date-time fields in a locale. Shown text uses the locale's short formats,
 * widened to four-digit years and to seconds, with milliseconds only when they are nonzero.
 * Reading text first tries the stored-text form through DayText, then the locale's formats and
 * fixed fallbacks, placing two-digit years in a century window around the current year.
 */
#include "platform/engine/date_edit_text.h"

#include "platform/engine/day_text.h"

#include <QDate>
#include <QTime>

namespace Engine::DateEditText {

namespace {

// Time-only text becomes a fraction of a day: 12:00 is 43200000 / 86400000 = 0.5.
constexpr qint64 MsecsPerDay = 86400000;

// A start of -1 means the letter was not found; length counts the repeated letters.
struct Run
{
    qsizetype start = -1;
    qsizetype length = 0;
    bool found() const { return start >= 0; }
};

// The first run of a pattern letter outside quoted literal text.
Run findRun(const QString &format, QChar letter)
{
    // Each quote flips the state, so a doubled quote leaves it unchanged.
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted || c != letter)
            continue;
        qsizetype end = i;
        while (end < format.size() && format.at(end) == letter)
            ++end;
        // For "dd.MM.yy" and letter y this gives start 6, length 2.
        return {i, end - i};
    }
    return {};
}

bool hasTwoDigitYear(const QString &format)
{
    const Run year = findRun(format, u'y');
    return year.found() && year.length < 4;
}

// Qt reads a two-digit year as 19xx; it belongs within 50 years before and
// 49 years after this year, as typists mean it.
QDate inCenturyWindow(const QDate &date)
{
    const int thisYear = QDate::currentDate().year();
    // The typed two digits are placed in this year's century, then moved back or ahead by one
    // century. If this year ends in 30, a typed 85 first lands 55 years ahead, so it drops a
    // century.
    int year = thisYear - thisYear % 100 + date.year() % 100;
    if (year > thisYear + 49)
        year -= 100;
    else if (year < thisYear - 50)
        year += 100;
    // This can be invalid, for example February 29 moved into a year that is not a leap year.
    // readDate then tries its next format.
    return QDate(year, date.month(), date.day());
}

std::optional<QDate> readDate(const QString &text, const QLocale &locale)
{
    // The widened own format is tried first, then the locale's short format, then ISO order.
    const QString formats[] = {dateFormat(locale), locale.dateFormat(QLocale::ShortFormat), QStringLiteral("yyyy-MM-dd")};
    for (const QString &format : formats) {
        const QDate date = locale.toDate(text, format);
        if (!date.isValid())
            continue;
        if (!hasTwoDigitYear(format))
            return date;
        const QDate windowed = inCenturyWindow(date);
        if (windowed.isValid())
            return windowed;
    }
    return std::nullopt;
}

std::optional<qint64> readTime(const QString &text, const QLocale &locale)
{
    // The first format that parses wins, so the millisecond form is tried before the shorter ones.
    const QString formats[] = {
        timeFormat(locale, true), timeFormat(locale), locale.timeFormat(QLocale::ShortFormat),
        // Typed the way the stored texts read, in any locale.
        QStringLiteral("H:mm:ss.zzz"), QStringLiteral("H:mm:ss"), QStringLiteral("H:mm"),
    };
    for (const QString &format : formats) {
        const QTime time = locale.toTime(text, format);
        if (time.isValid())
            return time.msecsSinceStartOfDay();
    }
    return std::nullopt;
}

qint64 daysOf(const QDate &date)
{
    return DayText::daysFromCivil(date.year(), date.month(), date.day());
}

} // namespace

QString dateFormat(const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    const Run year = findRun(format, u'y');
    // For example, "M/d/yy" becomes "M/d/yyyy".
    if (year.found() && year.length < 4)
        format.replace(year.start, year.length, QStringLiteral("yyyy"));
    return format;
}

QString timeFormat(const QLocale &locale, bool milliseconds)
{
    QString format = locale.timeFormat(QLocale::ShortFormat);
    if (!findRun(format, u's').found()) {
        const Run minutes = findRun(format, u'm');
        if (minutes.found()) {
            // The seconds follow the minutes, set off as the minutes are from the hours.
            const QChar before = minutes.start > 0 ? format.at(minutes.start - 1) : QChar();
            // The separator is the character just before the minutes, unless it is a letter, a
            // quote or absent. For example, "h.mm" becomes "h.mm.ss".
            const QChar separator = !before.isNull() && !before.isLetter() && before != u'\'' ? before : QChar(u':');
            format.insert(minutes.start + minutes.length, separator + QStringLiteral("ss"));
        } else {
            format += QStringLiteral(":mm:ss");
        }
    }
    if (milliseconds && !findRun(format, u'z').found()) {
        const Run seconds = findRun(format, u's');
        // Seconds always exist here, because the block above adds them when they are missing.
        format.insert(seconds.start + seconds.length, QStringLiteral(".zzz"));
    }
    return format;
}

QString fromDayNumber(double dayNumber, FieldType type, const QLocale &locale)
{
    qint64 days = 0;
    qint64 msecs = 0;
    DayText::split(dayNumber, days, msecs);
    int year = 0, month = 0, day = 0;
    DayText::civilFromDays(days, year, month, day);
    const QString dateText = locale.toString(QDate(year, month, day), dateFormat(locale));
    const QString timeText =
        locale.toString(QTime::fromMSecsSinceStartOfDay(int(msecs)), timeFormat(locale, msecs % 1000 != 0));
    switch (type) {
    case FieldType::Date: return dateText;
    case FieldType::Time: return timeText;
    // A date-time that falls exactly at midnight shows its date alone.
    default: return msecs == 0 ? dateText : dateText + u' ' + timeText;
    }
}

std::optional<double> toDayNumber(QStringView text, FieldType type, const QLocale &locale)
{
    const QString trimmed = text.trimmed().toString();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Text in the stored form is accepted for every field type before any locale format is tried.
    if (const std::optional<double> stored = DayText::toDayNumber(QStringView(trimmed)))
        return stored;
    if (type == FieldType::Time) {
        if (const std::optional<qint64> msecs = readTime(trimmed, locale))
            return double(*msecs) / double(MsecsPerDay);
        return std::nullopt;
    }
    if (const std::optional<QDate> date = readDate(trimmed, locale))
        return double(daysOf(*date));
    // Date and time: the date formats may hold blanks themselves, so each
    // blank is tried as the place where the time begins.
    for (qsizetype blank = trimmed.indexOf(u' '); blank > 0; blank = trimmed.indexOf(u' ', blank + 1)) {
        const std::optional<QDate> date = readDate(trimmed.left(blank).trimmed(), locale);
        if (!date)
            continue;
        if (const std::optional<qint64> msecs = readTime(trimmed.mid(blank + 1).trimmed(), locale))
            return DayText::join(daysOf(*date), *msecs);
    }
    return std::nullopt;
}

} // namespace Engine::DateEditText
