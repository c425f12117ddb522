#pragma once

#include "platform/engine/driver.h"

namespace Engine {

// The embedded backend: one SQLite file in the database folder, opened with a
// rollback journal (so it works on a shared network folder) and a busy
// time-out, so a writer waiting for another session's lock gives up with
// LockTimeout instead of hanging.
std::unique_ptr<Connection> openSqliteConnection(const ConnectionParams &params);

} // namespace Engine
