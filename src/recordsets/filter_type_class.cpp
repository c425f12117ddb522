/*
 * Sorts engine field types into the families that conditions test differently, and answers two
 * narrower questions: whether list values compare as integers, which holds for small integer and
 * integer only, and whether a type is memo-like, which holds for memo only.
 */
#include "recordsets/filter_type_class.h"

using Engine::FieldType;

FilterTypeClass filterTypeClass(FieldType type)
{
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        return FilterTypeClass::Text;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::Boolean:
    case FieldType::AutoInc:
        return FilterTypeClass::Integer;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        return FilterTypeClass::Float;
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        return FilterTypeClass::Date;
    // Blob and Unknown leave the switch and fall through to Other, as would any value the switch
    // does not name.
    case FieldType::Blob:
    case FieldType::Unknown:
        break;
    }
    return FilterTypeClass::Other;
}

bool comparesListAsIntegers(FieldType type)
{
    return type == FieldType::SmallInt || type == FieldType::Integer;
}

bool isMemoLike(FieldType type)
{
    return type == FieldType::Memo;
}
