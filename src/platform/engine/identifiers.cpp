/*
 * Decides whether a table, field or index name may be pasted into SQL text. checkedIdentifier
 * throws on a refused name and returns the same reference, so callers can check a name inline
 * where they use it.
 */
#include "platform/engine/identifiers.h"

#include "platform/engine/engine_error.h"

namespace Engine {

bool isPlainIdentifier(const QString &name)
{
    // Empty names and names over 128 characters are refused before any character is examined.
    if (name.isEmpty() || name.size() > 128)
        return false;
    const QChar first = name.at(0);
    if (!(first == u'_' || (first >= u'A' && first <= u'Z') || (first >= u'a' && first <= u'z')))
        return false;
    for (const QChar c : name) {
        if (!(c == u'_' || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

const QString &checkedIdentifier(const QString &name)
{
    if (!isPlainIdentifier(name))
        throw EngineError(ErrorCode::InvalidValue,
                          QStringLiteral("\"%1\" is not a valid table, field or index name.").arg(name));
    return name;
}

} // namespace Engine
