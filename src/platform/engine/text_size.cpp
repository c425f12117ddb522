/*
 * Measures text in code points, not UTF-16 units, and builds the shared error for string-field
 * text that is too long.
 */
#include "platform/engine/text_size.h"

namespace Engine {

qsizetype textLength(QStringView text)
{
    qsizetype length = text.size();
    for (const QChar c : text) {
        // Each surrogate pair has one low half, so 3 units holding one pair give a length of 2.
        if (c.isLowSurrogate())
            --length;
    }
    return length;
}

EngineError textTooLong(const QString &fieldName, int size)
{
    return EngineError(ErrorCode::InvalidValue,
                       QStringLiteral("Invalid value for field '%1': the text is longer than %2 characters.")
                           .arg(fieldName)
                           .arg(size));
}

} // namespace Engine
