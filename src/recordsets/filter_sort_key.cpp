/*
 * Encodes field values as byte strings whose order follows the value order. Numbers become 16
 * lowercase hex digits of a reordered bit pattern, NULLs become spaces, and texts are lower-cased
 * and padded to the field width. Dates held in text fields get a 0x7f prefix followed by the float
 * key of their day. append encodes a field's current value. appendTyped encodes text a user types,
 * so it lines up with the same keys for locating a position in a sorted grid.
 */
#include "recordsets/filter_sort_key.h"

#include "recordsets/filter_values.h"
#include "platform/engine/field.h"

#include <cstring>

using Engine::FieldType;

namespace FilterSortKey {

namespace {

void appendHex(std::string &key, quint64 bits)
{
    static const char Digits[] = "0123456789abcdef";
    char text[NumberWidth];
    // Fills from the right with fixed width, so byte order of the text equals unsigned order of
    // bits.
    for (int i = NumberWidth - 1; i >= 0; --i, bits >>= 4)
        text[i] = Digits[bits & 0xF];
    key.append(text, NumberWidth);
}

// The day number of a text that begins with a digit, when it reads as a date.
bool readDay(const QString &text, double *day)
{
    // Only texts starting with a digit are tried as dates, so ordinary words never turn into
    // dates.
    if (text.isEmpty() || !text.at(0).isDigit())
        return false;
    const std::optional<double> value = FilterValues::readDateTime(text);
    if (!value)
        return false;
    *day = *value;
    return true;
}

int textWidth(const Engine::Field &field)
{
    // Padding to the larger of stored size and display width gives every key of a field the same
    // length, so the keys of following fields line up.
    return std::max(field.size(), field.displayWidth());
}

} // namespace

void appendInteger(std::string &key, qint64 value)
{
    // The sign bit flipped: negative values come first, each size in order.
    appendHex(key, quint64(value) ^ (quint64(1) << 63));
}

void appendFloat(std::string &key, double value)
{
    if (value == 0.0)
        value = 0.0; // -0 sorts with 0
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // Positive values: the sign bit set; negative ones: every bit flipped, so
    // larger magnitudes come first.
    bits = (bits & (quint64(1) << 63)) ? ~bits : bits | (quint64(1) << 63);
    appendHex(key, bits);
}

void appendText(std::string &key, const QString &text, int width)
{
    // A width of zero or less means no cutting and no padding.
    const QString cut = width > 0 && text.size() > width ? text.left(width) : text;
    key.append(cut.toLower().toStdString());
    for (qsizetype i = cut.size(); i < width; ++i)
        key.push_back(' ');
}

void appendNull(std::string &key, int width)
{
    // A space (0x20) sorts below every hex digit, so a NULL number comes before every numeric key
    // of the same width.
    key.append(size_t(width), ' ');
}

void append(std::string &key, const Engine::Field &field, bool holdsDates)
{
    switch (field.dataType()) {
    case FieldType::String: {
        const QString text = field.displayText();
        double day = 0;
        if (holdsDates && readDay(text, &day)) {
            // Dates stored as texts: after the texts that are not dates, in date order.
            key.push_back('\x7f');
            appendFloat(key, day);
            return;
        }
        appendText(key, text, textWidth(field));
        return;
    }
    case FieldType::SmallInt:
        // Yes/no fields: "Yes" first.
        key.push_back(!field.isNull() && field.asInteger() != 0 ? '0' : '1');
        return;
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
    case FieldType::Boolean:
        if (field.isNull())
            appendNull(key, NumberWidth);
        else
            appendInteger(key, field.dataType() == FieldType::Boolean ? qint64(field.asBoolean()) : field.asInteger());
        return;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        if (field.isNull())
            appendNull(key, NumberWidth);
        else
            appendFloat(key, field.dataType() == FieldType::Date || field.dataType() == FieldType::Time
                                     || field.dataType() == FieldType::DateTime
                                 ? field.asDateTime()
                                 : field.asFloat());
        return;
    default:
        return;
    }
}

bool appendTyped(std::string &key, FieldType type, bool holdsDates, const QString &text)
{
    // The trimmed text is used for parsing. The String case below appends the untrimmed text,
    // unpadded, as a prefix.
    const QString typed = text.trimmed();
    switch (type) {
    case FieldType::String: {
        double day = 0;
        if (holdsDates && readDay(typed, &day)) {
            key.push_back('\x7f');
            appendFloat(key, day);
            return true;
        }
        key.append(text.toLower().toStdString());
        return true;
    }
    case FieldType::SmallInt: {
        // Yes/no fields: "Yes" (or 1) first, "No" (or 0) after.
        const QChar first = typed.isEmpty() ? QChar() : typed.front().toLower();
        // The first letter decides: y, t or 1 means Yes, and n, f or 0 means No. Anything else,
        // including empty text, is not a value.
        if (first == u'y' || first == u't' || first == u'1')
            key.push_back('0');
        else if (first == u'n' || first == u'f' || first == u'0')
            key.push_back('1');
        else
            return false;
        return true;
    }
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
    case FieldType::Boolean: {
        bool ok = false;
        const qint64 value = typed.toLongLong(&ok);
        if (!ok)
            return false;
        // Typed Boolean values collapse to 0 or 1, as append does for stored booleans.
        appendInteger(key, type == FieldType::Boolean ? qint64(value != 0) : value);
        return true;
    }
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD: {
        bool ok = false;
        const double value = typed.toDouble(&ok);
        if (!ok)
            return false;
        appendFloat(key, value);
        return true;
    }
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: {
        const std::optional<double> day = FilterValues::readDateTime(typed);
        if (!day)
            return false;
        appendFloat(key, *day);
        return true;
    }
    default:
        return false;
    }
}

QString text(const Engine::Field &field, bool holdsDates)
{
    std::string key;
    // Types that reach the default case append nothing, so their key is empty.
    append(key, field, holdsDates);
    return QString::fromStdString(key);
}

} // namespace FilterSortKey
