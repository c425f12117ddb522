/*
 * Opening a PostgreSQL connection this way ignores the parameters and always throws
 * EngineNotInstalled.
 */
#include "platform/engine/postgres_driver.h"

#include "platform/engine/engine_error.h"

namespace Engine {

std::unique_ptr<Connection> openPostgresConnection(const ConnectionParams &)
{
    throw EngineError(ErrorCode::EngineNotInstalled, QStringLiteral("The Postgres backend is not built yet."));
}

} // namespace Engine
