#pragma once

#include "platform/crypto/password_hash.h"

#include <QString>

namespace Engine {
class Field;
}

// The password of a People row, read and written through its _Password field.
namespace PasswordField {

// The typed text against the field (a null field is no password).
PasswordHash::Match check(const QString &typed, const Engine::Field &field,
                          int wantedIterations = PasswordHash::DefaultIterations);

// True when the field holds no password (null, empty, or the legacy 0): the
// person cannot log in until one is set.
bool isEmpty(const Engine::Field &field);

// Stores a new hash of the text, or clears the field for an empty text. The
// field's dataset must be in edit or insert state.
void set(const QString &text, Engine::Field &field, int iterations = PasswordHash::DefaultIterations);

} // namespace PasswordField
