#include "detail/quil_field_rule.h"

#include <QVariant>

namespace {

// A stored code within 0..last; anything else (null, text, out of range) is 0.
int codeIn(const QVariant &stored, int last)
{
    if (stored.isNull())
        return 0;
    bool ok = false;
    const int value = stored.toInt(&ok);
    return ok && value >= 0 && value <= last ? value : 0;
}

} // namespace

namespace RuleValues {

int requiredKind(const QVariant &stored)
{
    return codeIn(stored, RuleConditionallyRequired);
}

int accessLevel(const QVariant &stored)
{
    return codeIn(stored, RuleAccessSystem);
}

int charCase(const QVariant &stored)
{
    return codeIn(stored, RuleLowerCase);
}

int flags(const QVariant &stored)
{
    if (stored.isNull())
        return 0;
    bool ok = false;
    const int value = stored.toInt(&ok);
    // Only the two known bits mean anything; a negative or garbage value is none.
    return ok && value > 0 ? value & (RuleFlagHidden | RuleFlagCannotDelete) : 0;
}

QString requiredNames()
{
    return QStringLiteral("Never\rAlways\rConditionally");
}

QString accessNames()
{
    return QStringLiteral("User\rAdmin\rSystem");
}

QString charCaseNames()
{
    return QStringLiteral("Mixed Case\rUppercase\rLowercase");
}

QString flagNames()
{
    return QStringLiteral("\rHidden\rCannot Delete");
}

} // namespace RuleValues

int TQuilFieldRule::RequiredKind() const
{
    if (StoredRequired == RuleConditionallyRequired && Condition.isEmpty())
        return RuleNotRequired;
    return StoredRequired;
}
