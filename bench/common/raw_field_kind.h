#pragma once

#include "platform/engine/field_type.h"

// How the raw C-library code stores and reads a value of an engine field
// type: whole numbers, yes/no, day numbers written as date texts, floats, or
// text.
enum class RawFieldKind { Integer, Boolean, Date, Float, Text };

RawFieldKind rawFieldKind(Engine::FieldType type);
