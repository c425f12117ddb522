#pragma once

#include "platform/engine/postgres/postgres_link.h"

#include <QByteArray>

#include <vector>

// Preparing a statement on the server and asking what it takes and returns.
namespace Engine::PostgresPrepare {

struct Described
{
    QByteArray name; // of the server-side prepared statement; the caller deallocates it
    std::vector<unsigned> parameterTypes; // what the server inferred for $1..$n
    PgResult description; // the result columns (PQfname, PQftype, PQfmod)
};

// Prepares `text` (with $1..$n placeholders) under a new name and describes
// it. A placeholder nothing in the statement gives a type ("$1 IS NULL") is
// read as text. Inside a transaction a savepoint keeps a failed prepare from
// spoiling the caller's work. The server's error when the SQL is refused.
Described prepare(PostgresLink &link, const QByteArray &text, int parameterCount);

} // namespace Engine::PostgresPrepare
