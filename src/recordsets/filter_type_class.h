#pragma once

#include "platform/engine/field_type.h"

// The families of field types a condition tests differently.
enum class FilterTypeClass {
    Text,    // string, memo
    Integer, // small integer, integer, word, boolean, auto-increment
    Float,   // float, currency, BCD
    Date,    // date, time, date-time
    Other,   // binary and unknown fields: no value ever matches
};

FilterTypeClass filterTypeClass(Engine::FieldType type);

// List values on small integer and integer fields are compared as numbers
// (a small integer is a yes/no field: "Yes" stands for 1); on every other
// field as text.
bool comparesListAsIntegers(Engine::FieldType type);

// Memo fields: the stored text is tested, and servers need their own forms.
bool isMemoLike(Engine::FieldType type);
