/*
 * Builds engine errors with the given code first and any further codes after it, and writes a code
 * as 0x plus four hex digits.
 */
#include "platform/engine/engine_error.h"

namespace Engine {

EngineError::EngineError(int code, const QString &message, QList<int> moreCodes)
    : KestError(message), m_codes(std::move(moreCodes))
{
    m_codes.prepend(code);
}

QString EngineError::codeText(int code)
{
    // A code of 0x2c01 becomes "0X2C01" after toUpper, and then "0x2C01" once the prefix is
    // lowered again.
    return QStringLiteral("0x%1").arg(code, 4, 16, QLatin1Char('0')).toUpper().replace(QLatin1String("0X"), QLatin1String("0x"));
}

} // namespace Engine
