/*
 * Declares the function that opens an SQLite connection from connection parameters.
 */
#pragma once

#include "platform/engine/driver.h"

namespace Engine {

std::unique_ptr<Connection> openSqliteConnection(const ConnectionParams &params);

} // namespace Engine
