#pragma once

#include "platform/engine/field_type.h"

#include <QString>

#include <optional>

// The text form in which backends store and return dates: "yyyy-MM-dd",
// "HH:mm:ss[.zzz]" and "yyyy-MM-dd HH:mm:ss[.zzz]", wall-clock time without a
// zone. Day numbers count days since 30 December 1899 with the time of day as
// fraction; these conversions are on every row of a scan, so they parse by hand.
namespace Engine::DayText {

// Text for a day number: a date (whole days), a time (fraction only) or both.
QString fromDayNumber(double dayNumber, FieldType type);
// The same text, written as ASCII into `out` (MaxTextLength bytes); returns its length.
constexpr int MaxTextLength = 48;
int write(double dayNumber, FieldType type, char *out);
// A day number for a date, time or date-time text ("T" also separates date and
// time; a trailing zone such as "+00" is ignored). Nothing when the text is not
// one, or when anything else follows it (a time written "11:05 PM" is not 11:05).
std::optional<double> toDayNumber(QStringView text);
std::optional<double> toDayNumber(const char *text, qsizetype length);

// A day number as whole days and the milliseconds of the time of day, rounded
// to the millisecond as the texts write it (23:59:59.9996 is the next day).
void split(double dayNumber, qint64 &days, qint64 &msecs);
// The day number of a day and a time of day.
double join(qint64 days, qint64 msecs);

// Days since 30 December 1899 for a calendar date, and back.
qint64 daysFromCivil(int year, int month, int day);
void civilFromDays(qint64 days, int &year, int &month, int &day);

} // namespace Engine::DayText
