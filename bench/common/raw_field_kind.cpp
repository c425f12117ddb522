/*
 * Sorts the engine's field types into the five kinds the raw SQLite and PostgreSQL readers switch
 * on; any type not listed is read as text.
 */
#include "common/raw_field_kind.h"

using Engine::FieldType;

RawFieldKind rawFieldKind(FieldType type)
{
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
        return RawFieldKind::Integer;
    case FieldType::Boolean:
        return RawFieldKind::Boolean;
    case FieldType::Date:
    case FieldType::DateTime:
        return RawFieldKind::Date;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        return RawFieldKind::Float;
    default:
        return RawFieldKind::Text;
    }
}
