#pragma once

#include "platform/engine/field_type.h"

#include <QLocale>
#include <QString>

#include <optional>

// The text a date, time or date-time field gives an edit control, and how a
// typed text is read. The edit text is the locale's short date with a
// four-digit year and the locale's time with seconds (and milliseconds when
// the value has them; a date-time at midnight shows its date alone), so that
// reading back the text a field gave yields the value it came from. Typed
// texts are read in that form, in the locale's short forms (a two-digit year
// lies within 50 years before and 49 after the current year) and in the
// stored form "yyyy-MM-dd HH:mm:ss". Dates and times are wall-clock values:
// no time zone takes part, so no daylight-saving gap shifts them.
namespace Engine::DateEditText {

QString fromDayNumber(double dayNumber, FieldType type, const QLocale &locale = QLocale());
// Nothing when the text is not a date, time or date-time of the field's type.
std::optional<double> toDayNumber(QStringView text, FieldType type, const QLocale &locale = QLocale());

// The locale's short date format with a four-digit year.
QString dateFormat(const QLocale &locale);
// The locale's short time format with seconds, and milliseconds when asked.
QString timeFormat(const QLocale &locale, bool milliseconds = false);

} // namespace Engine::DateEditText
