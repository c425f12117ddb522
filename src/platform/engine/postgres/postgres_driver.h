#pragma once

#include "platform/engine/driver.h"

namespace Engine {

// The PostgreSQL backend, straight on libpq: host, port, database, user and
// password from the parameters; tables in params.schema (created on first use)
// or in public.
std::unique_ptr<Connection> openPostgresConnection(const ConnectionParams &params);

} // namespace Engine
