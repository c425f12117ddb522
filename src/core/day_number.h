#pragma once

#include <QDateTime>

// Date-times cross the system as day numbers: days since 30 December 1899,
// the fraction being the time of day. Zero stands for "no date".
namespace DayNumber {

double fromDateTime(const QDateTime &dateTime);
double fromDate(const QDate &date);
// An invalid QDateTime for 0 (no date).
QDateTime toDateTime(double dayNumber);

} // namespace DayNumber
