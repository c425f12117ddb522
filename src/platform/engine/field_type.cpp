/*
 * Names the field types and sorts them into the families the engine tests for. fieldTypeName gives
 * each enumerator its own name. The families overlap: Memo is both text and blob, and AutoInc is
 * both integer and numeric. Booleans and dates are in no numeric family.
 */
#include "platform/engine/field_type.h"

namespace Engine {

QString fieldTypeName(FieldType type)
{
    switch (type) {
    case FieldType::Unknown: return QStringLiteral("Unknown");
    case FieldType::String: return QStringLiteral("String");
    case FieldType::SmallInt: return QStringLiteral("SmallInt");
    case FieldType::Integer: return QStringLiteral("Integer");
    case FieldType::Word: return QStringLiteral("Word");
    case FieldType::Boolean: return QStringLiteral("Boolean");
    case FieldType::Float: return QStringLiteral("Float");
    case FieldType::Currency: return QStringLiteral("Currency");
    case FieldType::BCD: return QStringLiteral("BCD");
    case FieldType::Date: return QStringLiteral("Date");
    case FieldType::Time: return QStringLiteral("Time");
    case FieldType::DateTime: return QStringLiteral("DateTime");
    case FieldType::AutoInc: return QStringLiteral("AutoInc");
    case FieldType::Memo: return QStringLiteral("Memo");
    case FieldType::Blob: return QStringLiteral("Blob");
    }
    // Reached only for a value outside the enumerators, such as an integer cast to FieldType.
    return QStringLiteral("Unknown");
}

bool isTextType(FieldType type)
{
    return type == FieldType::String || type == FieldType::Memo;
}

bool isIntegerType(FieldType type)
{
    return type == FieldType::SmallInt || type == FieldType::Integer || type == FieldType::Word
        || type == FieldType::AutoInc;
}

bool isNumericType(FieldType type)
{
    return isIntegerType(type) || type == FieldType::Float || type == FieldType::Currency
        || type == FieldType::BCD;
}

bool isDateType(FieldType type)
{
    return type == FieldType::Date || type == FieldType::Time || type == FieldType::DateTime;
}

bool isBlobType(FieldType type)
{
    // Memo counts as a blob as well as text, so isSimpleType leaves it out although String is
    // simple.
    return type == FieldType::Memo || type == FieldType::Blob;
}

bool isSimpleType(FieldType type)
{
    // Everything except Unknown, Memo and Blob counts as simple: strings, numbers, booleans, dates
    // and AutoInc.
    return type != FieldType::Unknown && !isBlobType(type);
}

} // namespace Engine
