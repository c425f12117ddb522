/*
 * Declares openOdbcConnection, which opens an engine Connection from ConnectionParams.
 */
#pragma once

#include "platform/engine/driver.h"

namespace Engine {

std::unique_ptr<Connection> openOdbcConnection(const ConnectionParams &params);

} // namespace Engine
