#pragma once

#include <QString>

// Stored values of the form "[$name]" stand for a variable, resolved wherever
// filters, rules and defaults compare with a value. The one variable is
// "Current User": the user ID of whoever is logged in.
namespace UserVariable {

inline const QString CurrentUser = QStringLiteral("[$Current User]");

// True for a value written "[$" + name + "]".
bool isVariable(const QString &value);

// The value with a variable replaced: "[$Current User]" (the name ignoring
// case) becomes the user ID; any other value, and a variable of another name,
// is returned unchanged.
QString substitute(const QString &value, const QString &currentUserId);
// The same for the user logged in to this program.
QString substitute(const QString &value);

} // namespace UserVariable
