/*
 * Reads a field through the accessor that matches its data type and adds the value to the integer,
 * number or character sum of ReadTotals.
 */
#include "common/field_totals.h"

#include "platform/engine/field.h"

using Engine::FieldType;

void addFieldValue(const Engine::Field &field, ReadTotals &totals)
{
    switch (field.dataType()) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
        totals.integers += field.asInteger();
        break;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        totals.numbers += field.asFloat();
        break;
    case FieldType::Date:
    case FieldType::DateTime:
        totals.numbers += field.asDateTime();
        break;
    // Booleans and every other unlisted type land here and count only the length of their text.
    default:
        totals.addText(field.asString());
        break;
    }
}
