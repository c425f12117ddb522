/*
 * Maps each Backend value to its driver's open function and, where the backend alone fixes it, its
 * dialect. Only ODBC's availability is checked on the machine.
 */
#include "platform/engine/backends.h"

#include "platform/engine/engine_error.h"
#include "platform/engine/odbc/odbc_driver.h"
#include "platform/engine/postgres/postgres_driver.h"
#include "platform/engine/sqlite/sqlite_driver.h"

namespace Engine {

bool backendAvailable(Backend backend)
{
    // SQLite and PostgreSQL always count as available here.
    return backend != Backend::ODBC || odbcDriverAvailable();
}

std::unique_ptr<Connection> openConnection(const ConnectionParams &params)
{
    switch (params.backend) {
    case Backend::SQLite: return openSqliteConnection(params);
    case Backend::PostgreSQL: return openPostgresConnection(params);
    case Backend::ODBC: return openOdbcConnection(params);
    }
    // Reached only for a value outside the enumerators, since every case returns.
    throw EngineError(ErrorCode::EngineNotInstalled, QStringLiteral("Unknown database backend."));
}

const Dialect *dialectBeforeConnecting(Backend backend)
{
    switch (backend) {
    case Backend::SQLite: return &sqliteDialect();
    case Backend::PostgreSQL: return &postgresDialect();
    case Backend::ODBC: return nullptr;
    }
    // Likewise reached only for a value outside the enumerators.
    return nullptr;
}

} // namespace Engine
