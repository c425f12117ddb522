#pragma once

#include "platform/engine/engine_error.h"

#include <QString>

namespace Engine {

// A text's length as the databases count it: a character outside the Basic
// Multilingual Plane is one character, though Qt holds it in two units.
qsizetype textLength(QStringView text);

// The error for a text that does not fit a string field of `size` characters;
// every backend and every way of writing reports it alike.
EngineError textTooLong(const QString &fieldName, int size);

} // namespace Engine
