#pragma once

#include <QString>

#include <optional>

// How settings texts turn their stored strings into numbers, booleans and
// date-times and back. Numbers and booleans are written the same way on every
// machine; date-times follow the default locale (QLocale()).
namespace SettingsValues {

// A decimal integer; blanks around it are allowed. Nothing for anything else,
// including numbers out of range.
std::optional<int> parseInteger(const QString &text);
int toInteger(const QString &text, int defaultValue);

// Booleans are integers: 0 is false, any other integer true.
bool toBool(const QString &text, bool defaultValue);
enum class BoolStyle {
    File, // "1" / "0" in settings files
    Memo  // "-1" / "0" in texts held in memo fields
};
QString boolText(bool value, BoolStyle style);

// Stored floating-point texts always use "." whatever the locale.
// For reading, every "," and "." becomes the locale's decimal separator.
QString floatTextForReading(const QString &stored);
// For storing, every "," becomes ".".
QString floatTextForStoring(const QString &text);
// The shortest text that reads back as the same number, with ".".
QString floatToText(double value);
double toFloat(const QString &stored, double defaultValue);

// Date-times are written in the locale's short date-time form with a four-digit
// year (an empty text for 0), and read back as day numbers; see textToDayNumber.
QString dayNumberToText(double dayNumber);
// 0 when the text does not begin with a digit; digits with "." or "," are a
// day number; otherwise a locale date-time, then a locale date (four- or
// two-digit year); 0 when nothing fits.
double textToDayNumber(const QString &text);

// A date format with every two-digit year ("yy") widened to four ("yyyy").
QString withFourDigitYear(const QString &format);
// The century a two-digit year falls into: within the 50 years before and the
// 49 after the given current year.
int expandTwoDigitYear(int twoDigitYear, int currentYear);

} // namespace SettingsValues
