/*
 * Converts settings texts to values and back. Integers and booleans go through parseInteger.
 * Floats are stored with "." and read back with the locale's separator. Date-times are written in
 * the locale's short form with the year widened to four digits. They are read back as day numbers:
 * first as a plain number, then with the locale's date-time and date formats. A two-digit year is
 * moved into a century window around the current year.
 */
#include "core/settings_values.h"

#include "core/day_number.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace SettingsValues {

std::optional<int> parseInteger(const QString &text)
{
    bool ok = false;
    // Base 10 after trimming: " 42 " gives 42, while "0x2A", "4.2" and values beyond int range
    // give nothing.
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

int toInteger(const QString &text, int defaultValue)
{
    return parseInteger(text).value_or(defaultValue);
}

bool toBool(const QString &text, bool defaultValue)
{
    const std::optional<int> value = parseInteger(text);
    return value ? *value != 0 : defaultValue;
}

QString boolText(bool value, BoolStyle style)
{
    if (!value)
        return QStringLiteral("0");
    // True is "1" in files and "-1" in memo texts; both read back as true because any nonzero
    // integer counts.
    return style == BoolStyle::File ? QStringLiteral("1") : QStringLiteral("-1");
}

QString floatTextForReading(const QString &stored)
{
    // e.g. "3.25" becomes "3,25" where the locale's separator is ",", and is left as "3.25" where
    // it is ".".
    const QString separator = QLocale().decimalPoint();
    QString result;
    result.reserve(stored.size());
    for (const QChar c : stored) {
        if (c == u',' || c == u'.')
            result += separator;
        else
            result += c;
    }
    return result;
}

QString floatTextForStoring(const QString &text)
{
    QString result = text;
    result.replace(u',', u'.');
    return result;
}

QString floatToText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

double toFloat(const QString &stored, double defaultValue)
{
    // After the separators are unified a group separator can only be noise.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(floatTextForReading(stored).trimmed(), &ok);
    return ok ? value : defaultValue;
}

QString withFourDigitYear(const QString &format)
{
    QString result;
    result.reserve(format.size() + 2);
    bool inQuotes = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            inQuotes = !inQuotes;
            result += c;
            ++i;
            continue;
        }
        if (inQuotes || c != u'y') {
            result += c;
            ++i;
            continue;
        }
        qsizetype run = 0;
        while (i + run < format.size() && format.at(i + run) == u'y')
            ++run;
        // Only a run of exactly two widens. "yy" becomes "yyyy", while "y" and "yyyy" stay as they
        // are; quoted text is copied untouched.
        result += QString(run == 2 ? 4 : run, u'y');
        i += run;
    }
    return result;
}

int expandTwoDigitYear(int twoDigitYear, int currentYear)
{
    const int earliest = currentYear - 50;
    // Trace with current year 2024: earliest is 1974 and the base is 1900. So 24 gives 1924, which
    // is below 1974 and becomes 2024, while 80 stays 1980.
    int year = (earliest / 100) * 100 + twoDigitYear;
    if (year < earliest)
        year += 100;
    return year;
}

QString dayNumberToText(double dayNumber)
{
    const QDateTime dateTime = DayNumber::toDateTime(dayNumber);
    if (!dateTime.isValid())
        return QString();
    // The locale's short form often has a two-digit year, which would read
    // back in the 1900s; the stored text always carries the full year.
    const QLocale locale;
    return locale.toString(dateTime, withFourDigitYear(locale.dateTimeFormat(QLocale::ShortFormat)));
}

namespace {

bool isDayNumberText(const QString &text)
{
    for (const QChar c : text) {
        if (!(c >= u'0' && c <= u'9') && c != u'.' && c != u',')
            return false;
    }
    return true;
}

bool hasTwoDigitYear(const QString &format)
{
    return withFourDigitYear(format) != format;
}

// Qt reads "yy" as 19yy; move such a year into the century window.
QDateTime mendTwoDigitYear(const QDateTime &parsed)
{
    // e.g. a parsed 1930 in 2024 becomes 2030. The date is rebuilt in that year and is invalid
    // when it is 29 February in a non-leap year.
    const int year = expandTwoDigitYear(parsed.date().year() % 100, QDate::currentDate().year());
    const QDate date(year, parsed.date().month(), parsed.date().day());
    if (!date.isValid())
        return QDateTime();
    return QDateTime(date, parsed.time());
}

QDateTime parseWithFormat(const QLocale &locale, const QString &text, const QString &format, bool dateOnly)
{
    const QString wide = withFourDigitYear(format);
    QDateTime result = dateOnly ? QDateTime(locale.toDate(text, wide), QTime(0, 0))
                                : locale.toDateTime(text, wide);
    // The widened format is tried first. When it fails and the format had no "yy", the second
    // attempt would be identical, so the failure stands.
    if (result.isValid() || wide == format)
        return result;
    result = dateOnly ? QDateTime(locale.toDate(text, format), QTime(0, 0))
                      : locale.toDateTime(text, format);
    if (result.isValid() && hasTwoDigitYear(format))
        result = mendTwoDigitYear(result);
    return result;
}

} // namespace

double textToDayNumber(const QString &text)
{
    // Locale digits count too: some locales write their dates with them.
    if (text.isEmpty() || !text.front().isDigit())
        return 0;
    if (isDayNumberText(text)) {
        QString number = text;
        number.replace(u',', u'.');
        bool ok = false;
        // The C locale reads "." as the decimal point whatever the default locale is, e.g.
        // "45000,5" gives 45000.5.
        const double value = QLocale::c().toDouble(number, &ok);
        if (ok)
            return value;
        // "05.03.2024" is a date in many locales, not a malformed day number.
    }
    const QLocale locale;
    QDateTime dateTime = parseWithFormat(locale, text, locale.dateTimeFormat(QLocale::ShortFormat), false);
    // A full date-time first; failing that, a date alone, taken at midnight.
    if (!dateTime.isValid())
        dateTime = parseWithFormat(locale, text, locale.dateFormat(QLocale::ShortFormat), true);
    if (!dateTime.isValid())
        return 0;
    return DayNumber::fromDateTime(dateTime);
}

} // namespace SettingsValues
