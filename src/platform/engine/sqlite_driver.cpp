/*
 * Opening an SQLite connection always throws EngineNotInstalled with a message; no Connection is
 * ever returned.
 */
#include "platform/engine/sqlite_driver.h"

#include "platform/engine/engine_error.h"

namespace Engine {

std::unique_ptr<Connection> openSqliteConnection(const ConnectionParams &)
{
    throw EngineError(ErrorCode::EngineNotInstalled, QStringLiteral("The Sqlite backend is not built yet."));
}

} // namespace Engine
