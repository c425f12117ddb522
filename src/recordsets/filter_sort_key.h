#pragma once

#include "platform/engine/field_type.h"

#include <QString>

#include <string>

namespace Engine {
class Field;
}

// The sort key of a field's current value: a fixed-width text per field whose
// byte order follows the value order, so the keys of several fields can be
// joined and the record set sorted as texts.
//
// - texts: the display text, padded to the field's width and folded to lower
//   case (the record set sorts without regard to case); a text field listed
//   as holding dates sorts as a date when its text begins with a digit;
// - yes/no fields: "Yes" before "No";
// - integers of any size in numeric order, negative ones first;
// - floats, currencies, dates and times in numeric order, negative ones first;
// - NULL before every value; other types sort as equal.
namespace FilterSortKey {

// Appends the key of the field's current value (UTF-8).
void append(std::string &key, const Engine::Field &field, bool holdsDates);
// The same as a text.
QString text(const Engine::Field &field, bool holdsDates);

// The beginning of the key a value typed as text would have in a field of the
// type: where typing in a sorted grid lands. A text stays a prefix (not
// padded), so "ab" comes before every value that begins with it. False when
// the text cannot be a value of that type.
bool appendTyped(std::string &key, Engine::FieldType type, bool holdsDates, const QString &text);

// The keys of values, for fields whose values come from elsewhere.
void appendInteger(std::string &key, qint64 value);
void appendFloat(std::string &key, double value);
void appendText(std::string &key, const QString &text, int width);
void appendNull(std::string &key, int width);

// Width of the key of a numeric value.
constexpr int NumberWidth = 16;

} // namespace FilterSortKey
