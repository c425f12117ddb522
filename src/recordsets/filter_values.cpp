/*
 * Provides the text, number and date readings that conditions share. Text is upper-cased, counted
 * and compared by code point rather than by UTF-16 unit. Numbers are read with "." first and then
 * the user's separator, and are written back in a server's shortest form. Dates are day numbers:
 * the whole part counts days and the fraction gives the time of day, and values pass to and from
 * milliseconds through dayToMsecs, msecsToDay and floorTo. storedDateValue and loadedDateValue
 * turn typed values into day-number text and back through readDateTime and dateValueText.
 */
#include "recordsets/filter_values.h"

#include "core/settings_values.h"
#include "platform/engine/day_text.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <cmath>

namespace FilterValues {

namespace {

// 0001-01-01 and 10000-01-01 as day counts.
constexpr double FirstDay = -693593;
// EndDay is exclusive; isValidDay also rejects NaN and infinities.
constexpr double EndDay = 2958466;

bool isValidDay(double dayNumber)
{
    return std::isfinite(dayNumber) && dayNumber >= FirstDay && dayNumber < EndDay;
}

std::optional<double> dateWithTime(const QString &text)
{
    // The text is split at the last blank, so a date part that holds blanks still works. Text with
    // no blank, or with a blank only at the start, is not a date with a time.
    const qsizetype blank = text.lastIndexOf(u' ');
    if (blank <= 0)
        return std::nullopt;
    const QString datePart = text.left(blank).trimmed();
    const QString timePart = text.mid(blank + 1).trimmed();
    const double day = SettingsValues::textToDayNumber(datePart);
    // A day of 0 counts as unreadable, and a fraction means the date part already held a time.
    if (day == 0 || day != std::trunc(day))
        return std::nullopt;
    QTime time;
    // For example, "7:30" fails H:mm:ss, then reads as H:mm and adds 27000000 ms. The locale's
    // short and long forms are tried after that.
    for (const QString &format : {QStringLiteral("H:mm:ss"), QStringLiteral("H:mm")}) {
        time = QTime::fromString(timePart, format);
        if (time.isValid())
            break;
    }
    if (!time.isValid())
        time = QLocale().toTime(timePart, QLocale::ShortFormat);
    if (!time.isValid())
        time = QLocale().toTime(timePart, QLocale::LongFormat);
    if (!time.isValid())
        return std::nullopt;
    // Adding in milliseconds keeps the time counting forward from midnight, even for days before
    // the epoch.
    return msecsToDay(dayToMsecs(day) + time.msecsSinceStartOfDay());
}

} // namespace

QString upperCased(const QString &text)
{
    bool ascii = true;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    // ASCII text can be upper-cased as a whole, since no ASCII letter grows into two characters.
    if (ascii)
        return text.toUpper();
    // Mapping each code point on its own keeps "ß" one character.
    QList<uint> characters = text.toUcs4();
    for (uint &c : characters)
        c = QChar::toUpper(char32_t(c));
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()), characters.size());
}

qsizetype characterCount(const QString &text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Only a low surrogate right after a high one goes uncounted; a lone surrogate counts as a
        // character. For example, "a😀" has size 3 and count 2.
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()))
            ++count;
    }
    return count;
}

QString leftCharacters(const QString &text, qsizetype count)
{
    qsizetype taken = 0;
    qsizetype i = 0;
    while (i < text.size() && taken < count) {
        // A surrogate pair is taken as one step, so leftCharacters("😀b", 1) gives "😀".
        i += (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        ++taken;
    }
    return text.left(i);
}

int compareCharacters(const QString &left, const QString &right)
{
    const qsizetype common = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < common; ++i) {
        uint a = left.at(i).unicode();
        uint b = right.at(i).unicode();
        if (a == b)
            continue;
        // Surrogates (D800..DFFF) stand for characters above FFFF: move them past E000..FFFF.
        if (a >= 0xD800)
            a = a >= 0xE000 ? a - 0x800 : a + 0x2000;
        if (b >= 0xD800)
            b = b >= 0xE000 ? b - 0x800 : b + 0x2000;
        return a < b ? -1 : 1;
    }
    // When one text is a prefix of the other, the shorter one sorts first.
    return left.size() == right.size() ? 0 : (left.size() < right.size() ? -1 : 1);
}

std::optional<qint64> parseInteger(const QString &text)
{
    bool ok = false;
    // Decimals, overflow and empty text all fail here and give nothing.
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

qint64 toInteger(const QString &text)
{
    return parseInteger(text).value_or(0);
}

qint64 listInteger(const QString &value, Engine::FieldType type)
{
    // On a small integer field "No" is not a number either, so it gives 0.
    if (type == Engine::FieldType::SmallInt && value.trimmed().compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0)
        return 1;
    return toInteger(value);
}

std::optional<double> parseFloat(const QString &text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    // The C locale comes first, so "1.5" reads the same under any locale; the user's locale then
    // allows "1,5".
    double value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double toFloat(const QString &text)
{
    return parseFloat(text).value_or(0.0);
}

QString numberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0") : QStringLiteral("0");

    // "d.ddde+XX": the shortest digits that read back as the value.
    const QString scientific = QString::number(std::fabs(value), 'e', QLocale::FloatingPointShortest);
    const qsizetype e = scientific.indexOf(u'e');
    QString digits = scientific.left(e);
    digits.remove(u'.');
    const int exponent = scientific.mid(e + 1).toInt();
    const QString sign = value < 0 ? QStringLiteral("-") : QString();

    // For example, 1.5e20 gives "1.5e+20", 0.00012 (exponent -4) gives "0.00012" and 123.45 gives
    // "123.45".
    if (exponent < -4 || exponent >= 15) {
        QString text = sign + digits.left(1);
        if (digits.size() > 1)
            text += u'.' + digits.mid(1);
        // The exponent always has at least two digits, so 1e-5 becomes "1e-05".
        const QString power = QString::number(std::abs(exponent)).rightJustified(2, u'0');
        return text + (exponent < 0 ? QStringLiteral("e-") : QStringLiteral("e+")) + power;
    }
    if (exponent < 0)
        return sign + QStringLiteral("0.") + QString(-exponent - 1, u'0') + digits;
    const qsizetype wholeDigits = exponent + 1;
    if (digits.size() <= wholeDigits)
        return sign + digits + QString(wholeDigits - digits.size(), u'0');
    return sign + digits.left(wholeDigits) + u'.' + digits.mid(wholeDigits);
}

std::optional<double> readDateTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    std::optional<double> day;
    bool ok = false;
    // A plain number is taken as a day count before any date form is tried, so "36590" is a day
    // number. The range check comes last and applies to every form.
    const double number = QLocale::c().toDouble(trimmed, &ok);
    if (ok)
        day = number;
    if (!day)
        day = Engine::DayText::toDayNumber(QStringView(trimmed));
    if (!day) {
        const double local = SettingsValues::textToDayNumber(trimmed);
        if (local != 0)
            day = local;
    }
    if (!day)
        day = dateWithTime(trimmed);
    if (!day || !isValidDay(*day))
        return std::nullopt;
    return day;
}

qint64 dayToMsecs(double dayNumber)
{
    const double whole = std::trunc(dayNumber);
    // The fraction is the distance from the whole part, so -1.25 gives -86400000 + 21600000 =
    // -64800000 ms, rounded to the millisecond.
    const qint64 fraction = qint64(std::llround(std::fabs(dayNumber - whole) * double(MsecsPerDay)));
    return qint64(whole) * MsecsPerDay + fraction;
}

double msecsToDay(qint64 msecs)
{
    const qint64 days = floorTo(msecs, MsecsPerDay) / MsecsPerDay;
    const double fraction = double(msecs - days * MsecsPerDay) / double(MsecsPerDay);
    // This is the inverse of dayToMsecs. For example, -64800000 gives days -1 and fraction 0.25,
    // so -1.25.
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

qint64 floorTo(qint64 msecs, qint64 unit)
{
    qint64 whole = msecs / unit;
    // C++ division truncates towards zero, so negative values are stepped down once more. For
    // example, floorTo(-1500, 1000) gives -2000.
    if (msecs % unit != 0 && msecs < 0)
        --whole;
    return whole * unit;
}

QString storedDateValue(const QString &value)
{
    const std::optional<double> day = readDateTime(value);
    if (!day)
        return value;
    const qint64 msecs = dayToMsecs(*day);
    const qint64 dayStart = floorTo(msecs, MsecsPerDay);
    // Whole days are stored as integer text. Otherwise eight decimals are written with trailing
    // zeros removed, so 36590.5 becomes "36590.5".
    if (msecs == dayStart)
        return QString::number(dayStart / MsecsPerDay);
    QString text = QString::number(*day, 'f', 8);
    while (text.endsWith(u'0'))
        text.chop(1);
    return text;
}

QString loadedDateValue(const QString &stored)
{
    const QString trimmed = stored.trimmed();
    bool ok = false;
    const double day = QLocale::c().toDouble(trimmed, &ok);
    // Text that is not a number comes back untrimmed, unless it is blank.
    if (!ok)
        return trimmed.isEmpty() ? QString() : stored;
    if (day == 0 || !isValidDay(day))
        return QString();
    return dateValueText(day);
}

QString dateValueText(double dayNumber)
{
    // Rounded to the second: stored fractions carry no more.
    const qint64 msecs = floorTo(dayToMsecs(dayNumber) + MsecsPerSecond / 2, MsecsPerSecond);
    const qint64 days = floorTo(msecs, MsecsPerDay) / MsecsPerDay;
    int year = 0, month = 0, dayOfMonth = 0;
    Engine::DayText::civilFromDays(days, year, month, dayOfMonth);
    const QLocale locale;
    // A four-digit year lets readDateTime read the text back as the same date.
    QString text = locale.toString(QDate(year, month, dayOfMonth),
                                   SettingsValues::withFourDigitYear(locale.dateFormat(QLocale::ShortFormat)));
    const int timeOfDay = int(msecs - days * MsecsPerDay);
    if (timeOfDay != 0) {
        const QTime time = QTime::fromMSecsSinceStartOfDay(timeOfDay);
        // Seconds are shown only when they are not zero, and midnight gives the date alone.
        text += u' ' + time.toString(time.second() != 0 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
    }
    return text;
}

} // namespace FilterValues
