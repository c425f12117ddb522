/*
 * Every call throws EngineNotInstalled whatever the parameters, so no connection is returned.
 */
#include "platform/engine/odbc_driver.h"

#include "platform/engine/engine_error.h"

namespace Engine {

std::unique_ptr<Connection> openOdbcConnection(const ConnectionParams &)
{
    throw EngineError(ErrorCode::EngineNotInstalled, QStringLiteral("The Odbc backend is not built yet."));
}

} // namespace Engine
