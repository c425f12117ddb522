#pragma once

#include "common/read_totals.h"

#include "platform/engine/field_type.h"

#include <QString>

struct sqlite3;
struct sqlite3_stmt;

// The sqlite3 C API used the way the engine uses it, for the raw side of a
// benchmark.
namespace RawSqlite {

// Opens the file the way the engine does (no mutex, busy wait, rollback
// journal); std::runtime_error when it cannot.
sqlite3 *open(const QString &file);
// std::runtime_error naming what failed and SQLite's message.
[[noreturn]] void fail(sqlite3 *db, const char *what);
// A statement prepared to be kept and reused; std::runtime_error when it cannot.
sqlite3_stmt *prepare(sqlite3 *db, const QString &sql);
// One column of the current row read into the engine's type, added to the totals.
void addColumn(sqlite3_stmt *statement, int column, Engine::FieldType type, ReadTotals &totals);

} // namespace RawSqlite
