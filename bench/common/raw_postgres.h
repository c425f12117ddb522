#pragma once

#include "common/read_totals.h"

#include "platform/engine/driver.h"

struct pg_conn;
struct pg_result;

// libpq used the way the engine uses it, for the raw side of a benchmark.
namespace RawPostgres {

// Connects (UTF-8, ISO dates, exact floats) and works in the schema of the
// parameters (the search path); std::runtime_error when it cannot.
pg_conn *connect(const Engine::ConnectionParams &params);
// std::runtime_error naming what failed and the server's message; clears the result.
[[noreturn]] void fail(pg_conn *connection, const char *what, pg_result *result = nullptr);
// Runs a statement without rows to read.
void run(pg_conn *connection, const char *sql);
// One value of a result in text format read into the engine's type, added to the totals.
void addValue(const pg_result *result, int row, int column, Engine::FieldType type, ReadTotals &totals);

} // namespace RawPostgres
