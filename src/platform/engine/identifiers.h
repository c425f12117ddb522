#pragma once

#include <QString>

// Table, field and index names reach SQL text only when they are plain
// identifiers; values never do (they are bound).
namespace Engine {

// True for names made of letters, digits and "_" that start with a letter or "_".
bool isPlainIdentifier(const QString &name);
// Throws InvalidValue when the name is not a plain identifier.
const QString &checkedIdentifier(const QString &name);

} // namespace Engine
