/*
 * Converts single values between QVariants and PostgreSQL's text format. For reading,
 * fieldTypeForOid maps a column's type OID and modifier to a FieldType, and fromText parses the
 * column's text into a number, flag, day number or byte array, falling back to a string. For
 * writing, toParameter tries the forms in a fixed order: NULL, raw bytes, date, flag, number, Qt
 * date-time, then string. Each choice is steered by the declared field type and by the OID the
 * server inferred for the placeholder. Number parsing uses from_chars, so the process locale plays
 * no part.
 */
#include "platform/engine/postgres/postgres_values.h"

#include "platform/engine/day_text.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <libpq-fe.h>

#include <charconv>

namespace Engine::PostgresValues {

namespace {

// Placeholders of these types take a flag as 1 or 0 rather than t or f.
bool isIntegerOid(unsigned oid)
{
    return oid == Oid::Int2 || oid == Oid::Int4 || oid == Oid::Int8 || oid == Oid::ObjectId;
}

// The day-number form a date-like parameter takes: by the declared field type,
// else by what the server expects.
FieldType dateTypeFor(FieldType type, unsigned parameterOid)
{
    // A declared date type wins over whatever the server inferred for the placeholder.
    if (isDateType(type))
        return type;
    switch (parameterOid) {
    case Oid::Date: return FieldType::Date;
    case Oid::Time:
    case Oid::TimeTz: return FieldType::Time;
    case Oid::Timestamp:
    case Oid::TimestampTz: return FieldType::DateTime;
    default: return FieldType::Unknown;
    }
}

bool isNumberVariant(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isFloatVariant(const QVariant &value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

QByteArray numberText(const QVariant &value)
{
    // Shortest round-trip form, so 0.1 is sent as "0.1" rather than a long expansion.
    if (isFloatVariant(value))
        return QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    // Unsigned 64-bit values go through toULongLong so values above the signed maximum keep their
    // digits.
    if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong)
        return QByteArray::number(value.toULongLong());
    return QByteArray::number(value.toLongLong());
}

QByteArray dateText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate).toLatin1();
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
    default:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
    }
}

template<typename Number>
std::optional<Number> parseNumber(const char *text, int length)
{
    Number number{};
    const auto [end, error] = std::from_chars(text, text + length, number);
    // The whole text must be consumed: "12" parses as an integer, "12.5" does not, which lets
    // fromText fall back to another form.
    if (error != std::errc() || end != text + length)
        return std::nullopt;
    return number;
}

QByteArray byteaFromText(const char *text, int length)
{
    // Hex output: "\x0a0b" gives the two bytes 0x0a and 0x0b.
    if (length >= 2 && text[0] == '\\' && text[1] == 'x')
        return QByteArray::fromHex(QByteArray::fromRawData(text + 2, length - 2));
    // The old escape format, should a server still be set to bytea_output = escape.
    size_t size = 0;
    unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &size);
    // PQunescapeBytea returns null when it cannot decode the text; that reads as empty bytes.
    if (!bytes)
        return QByteArray();
    QByteArray result(reinterpret_cast<const char *>(bytes), qsizetype(size));
    PQfreemem(bytes);
    return result;
}

} // namespace

FieldType fieldTypeForOid(unsigned oid, int typmod)
{
    switch (oid) {
    case Oid::Varchar:
    case Oid::Bpchar:
    case Oid::Name: return FieldType::String;
    case Oid::Text: return FieldType::Memo;
    case Oid::Int2: return FieldType::SmallInt;
    case Oid::Int4:
    case Oid::Int8:
    case Oid::ObjectId: return FieldType::Integer;
    case Oid::Float4:
    case Oid::Float8: return FieldType::Float;
    case Oid::Numeric:
        // numeric(19,4) reads as Currency, numeric(5,0) as Word, and any other modifier, or none,
        // as BCD.
        if (typmod == Typmod::Currency)
            return FieldType::Currency;
        return typmod == Typmod::Word ? FieldType::Word : FieldType::BCD;
    case Oid::Date: return FieldType::Date;
    case Oid::Time:
    case Oid::TimeTz: return FieldType::Time;
    case Oid::Timestamp:
    case Oid::TimestampTz: return FieldType::DateTime;
    case Oid::Bool: return FieldType::Boolean;
    case Oid::Bytea: return FieldType::Blob;
    default: return FieldType::Memo; // anything else reads as text
    }
}

QVariant fromText(unsigned oid, int typmod, const char *text, int length)
{
    // A Word column tries integer parsing first; text that is not a whole number falls through to
    // the double parse below.
    if (oid == Oid::Numeric && typmod == Typmod::Word) {
        if (const auto number = parseNumber<qlonglong>(text, length))
            return *number;
    }
    switch (oid) {
    case Oid::Int2:
    case Oid::Int4:
    case Oid::Int8:
    case Oid::ObjectId:
        if (const auto number = parseNumber<qlonglong>(text, length))
            return *number;
        break;
    case Oid::Float4:
    case Oid::Float8:
    case Oid::Numeric:
        // from_chars, not strtod: the process locale may want a decimal comma.
        if (const auto number = parseNumber<double>(text, length))
            return *number;
        break;
    case Oid::Bool:
        // Anything but a leading "t" reads false, including empty text.
        return length > 0 && text[0] == 't';
    case Oid::Date:
    case Oid::Time:
    case Oid::TimeTz:
    case Oid::Timestamp:
    case Oid::TimestampTz:
        if (const auto dayNumber = DayText::toDayNumber(text, length))
            return *dayNumber;
        break; // "infinity" and BC dates have no day number; they read as text
    case Oid::Bytea:
        return byteaFromText(text, length);
    default:
        break;
    }
    return QString::fromUtf8(text, length);
}

Parameter toParameter(const QVariant &value, FieldType type, unsigned parameterOid)
{
    Parameter parameter;
    // An invalid or null QVariant becomes SQL NULL whatever the types say.
    if (!value.isValid() || value.isNull()) {
        parameter.null = true;
        return parameter;
    }

    if (value.typeId() == QMetaType::QByteArray) {
        parameter.data = value.toByteArray();
        // Bytes for a text parameter go as text (they must then be UTF-8).
        parameter.binary = parameterOid == Oid::Bytea;
        return parameter;
    }

    // Dates come before flags and numbers, so a number bound to a date placeholder is written by
    // DayText::write in that date form rather than as its digits.
    const FieldType dateType = dateTypeFor(type, parameterOid);
    if (dateType != FieldType::Unknown) {
        if (isNumberVariant(value)) {
            char text[DayText::MaxTextLength];
            parameter.data = QByteArray(text, DayText::write(value.toDouble(), dateType, text));
            return parameter;
        }
        if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QTime
            || value.typeId() == QMetaType::QDateTime) {
            parameter.data = dateText(value);
            return parameter;
        }
    }

    // Example: int 1 bound as Boolean to an Int4 placeholder sends "1", to a Bool placeholder "t";
    // 0 sends "0" or "f".
    const bool wantsBool = type == FieldType::Boolean || parameterOid == Oid::Bool;
    if (value.typeId() == QMetaType::Bool || (wantsBool && isNumberVariant(value))) {
        const bool truth = value.typeId() == QMetaType::Bool ? value.toBool() : value.toDouble() != 0;
        // An integer column takes a flag as 1/0; everything else as PostgreSQL's t/f.
        if (isIntegerOid(parameterOid) || (parameterOid == 0 && isIntegerType(type)))
            parameter.data = truth ? "1" : "0";
        else
            parameter.data = truth ? "t" : "f";
        return parameter;
    }

    if (isNumberVariant(value)) {
        parameter.data = numberText(value);
        return parameter;
    }
    // Qt date types reach here only when neither the field type nor the placeholder is date-like.
    switch (value.typeId()) {
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        parameter.data = dateText(value);
        return parameter;
    default:
        parameter.data = value.toString().toUtf8();
        return parameter;
    }
}

} // namespace Engine::PostgresValues
