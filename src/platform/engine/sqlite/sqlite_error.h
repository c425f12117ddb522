#pragma once

#include "platform/engine/engine_error.h"

#include <QString>

struct sqlite3;

// Turns SQLite result codes into engine errors, so that callers react to the
// same codes whichever backend they run on.
namespace Engine::SqliteError {

// The engine code for an extended SQLite result code and its message.
int engineCode(int extendedCode, const char *message);

// The EngineError for a failed call on `db` (null when there is no handle).
// `what` says what was being done (e.g. "INSERT into REQUEST"), never the
// values; the message adds the database file and SQLite's own explanation.
// Build it before anything else touches the handle, which would replace
// SQLite's message.
EngineError error(sqlite3 *db, int resultCode, const QString &what, const QString &fileName);
[[noreturn]] void raise(sqlite3 *db, int resultCode, const QString &what, const QString &fileName);

// "INSERT into REQUEST", "SELECT from NOTE", "CREATE TABLE USERS": what a
// statement does and to which table, for error messages. Literals in the SQL
// text are not copied into the description.
QString describeStatement(QStringView sql);

} // namespace Engine::SqliteError
