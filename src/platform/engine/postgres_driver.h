/*
 * Declares the function that opens a PostgreSQL Connection from connection parameters.
 */
#pragma once

#include "platform/engine/driver.h"

namespace Engine {

std::unique_ptr<Connection> openPostgresConnection(const ConnectionParams &params);

} // namespace Engine
