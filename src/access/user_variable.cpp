/*
 * Recognises values written as "[$name]" and replaces the one known name, "Current User", with a
 * user ID; the one-argument substitute takes the ID from loginInfo().
 */
#include "access/user_variable.h"

#include "access/login_info.h"

namespace UserVariable {

namespace {

const QString Open = QStringLiteral("[$");
const QString CurrentUserName = QStringLiteral("Current User");

} // namespace

bool isVariable(const QString &value)
{
    // Longer than "[$" is required so "[$" alone is no variable; "[$]" passes with an empty name,
    // which substitute returns unchanged.
    return value.size() > Open.size() && value.startsWith(Open) && value.endsWith(u']');
}

QString substitute(const QString &value, const QString &currentUserId)
{
    if (!isVariable(value))
        return value;
    // e.g. "[$current user]" has 15 characters: mid(2, 12) gives "current user", which matches
    // ignoring case.
    const QString name = value.mid(Open.size(), value.size() - Open.size() - 1);
    return name.compare(CurrentUserName, Qt::CaseInsensitive) == 0 ? currentUserId : value;
}

QString substitute(const QString &value)
{
    return substitute(value, loginInfo().userId);
}

} // namespace UserVariable
