#pragma once

#include "platform/engine/field_type.h"

#include <QString>

#include <optional>

// How conditions read their values. The in-memory test and the SQL text both
// read every value through these functions, so a value means the same in
// both; anything unreadable counts as 0, never raises.
namespace FilterValues {

// Upper-cased one character at a time, as the SQL servers' UPPER does
// (a whole-text mapping would turn "ß" into "SS" where no server does).
QString upperCased(const QString &text);
// Length and leading part counted in characters (code points), as SUBSTR counts.
qsizetype characterCount(const QString &text);
QString leftCharacters(const QString &text, qsizetype count);
// Compares by character number, as a server compares under a binary ("C")
// collation; UTF-16 order differs above U+FFFF.
int compareCharacters(const QString &left, const QString &right);

// A whole number: blanks around it allowed; nothing for anything else.
std::optional<qint64> parseInteger(const QString &text);
// 0 when the text is not a whole number.
qint64 toInteger(const QString &text);
// A list value on a small integer or integer field: "Yes" (any case) is 1 on
// a small integer field, otherwise the value as a whole number (0 when not one).
qint64 listInteger(const QString &value, Engine::FieldType type);

// A finite number, with "." or the user's decimal separator; nothing otherwise.
std::optional<double> parseFloat(const QString &text);
double toFloat(const QString &text);
// The text a server gives for a double precision value: the shortest digits
// that read back as the number, in fixed notation for decimal exponents from
// -4 to 14 and as "1.5e+20" otherwise. List tests on numbers compare this text.
QString numberText(double value);

// A date-time as a day number: a plain number is a day count; otherwise
// "yyyy-MM-dd[ HH:mm[:ss]]", the user's short date-time or short date (two-
// or four-digit year), or a short date followed by a time. Nothing for other
// text and for dates outside the years 1 to 9999.
std::optional<double> readDateTime(const QString &text);

// Day numbers as milliseconds since 30 December 1899 and back. Before that day
// the fraction still counts forward from midnight, as day numbers have it.
qint64 dayToMsecs(double dayNumber);
double msecsToDay(qint64 msecs);
constexpr qint64 MsecsPerDay = 86400000;
constexpr qint64 MsecsPerSecond = 1000;
// Rounded down to a whole second / a whole day (towards earlier times).
qint64 floorTo(qint64 msecs, qint64 unit);

// The stored form of a value of a date condition: the whole day count
// ("36590"), a day number with the time as fraction when the value has a
// time (so no time is lost), or the value as typed when it is not a date.
QString storedDateValue(const QString &value);
// A stored value read back: a day number becomes a date in the user's short
// date format (with a four-digit year, so it reads back the same), plus the
// time when there is one; 0 and an empty text give an empty value; any
// other text stays as it is.
QString loadedDateValue(const QString &stored);
// The user's form of a day number, as loadedDateValue writes it.
QString dateValueText(double dayNumber);

} // namespace FilterValues
