#pragma once

#include <cstddef>

// Dates for the raw runners, written the way a C program would: the text the
// databases store ("yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss") from and to a day
// number (days since 30 December 1899, the time of day as fraction).
namespace RawDayText {

// Writes the text for a day number of whole seconds into `out` (at least 20
// bytes) and returns its length.
int format(double dayNumber, bool withTime, char *out);
// The day number of such a text; NaN when the text is not one.
double parse(const char *text, size_t length);

} // namespace RawDayText
