#pragma once

#include "platform/engine/driver.h"

#include <memory>

// The one place that knows every backend: the interface in driver.h knows
// none of them, and each backend folder (sqlite/, postgres/, odbc/) knows
// only the interface, so the engine's files include each other without a cycle.
namespace Engine {

// Whether this build and this machine can reach the backend (ODBC needs Qt's driver plugin).
bool backendAvailable(Backend backend);

// Opens a connection; EngineError with a clear message and a bounded wait when it cannot.
std::unique_ptr<Connection> openConnection(const ConnectionParams &params);
// The dialect a connection to the backend has, where the backend alone
// decides it; nullptr for ODBC, whose server tells once connected.
const Dialect *dialectBeforeConnecting(Backend backend);

} // namespace Engine
