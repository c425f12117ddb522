/*
 * Checks, tests and writes a stored password hash through PasswordHash, reading a null field as an
 * empty stored text.
 */
#include "access/password_field.h"

#include "platform/engine/field.h"

namespace PasswordField {

PasswordHash::Match check(const QString &typed, const Engine::Field &field, int wantedIterations)
{
    return PasswordHash::verify(typed, field.isNull() ? QString() : field.asString(), wantedIterations);
}

bool isEmpty(const Engine::Field &field)
{
    return field.isNull() || PasswordHash::isNoPassword(field.asString());
}

void set(const QString &text, Engine::Field &field, int iterations)
{
    // An empty text clears the field instead of hashing it, so isEmpty then reports no password.
    if (text.isEmpty())
        field.clear();
    else
        field.setValue(PasswordHash::hash(text, iterations));
}

} // namespace PasswordField
