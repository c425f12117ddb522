#pragma once

#include <QByteArrayView>

// How PostgreSQL's SQLSTATEs map onto the engine's error codes. Kept apart from
// libpq so the table can be checked without a server.
namespace Engine::PostgresError {

// The engine code (ErrorCode::...) for a five-character SQLSTATE; GeneralSql
// for the states the system does not react to.
int codeForSqlState(QByteArrayView sqlState);

// True for the states whose detail text quotes row values (integrity
// violations): such details stay out of messages.
bool detailQuotesValues(QByteArrayView sqlState);

// True when a connection failure's message says the server refused the login
// (libpq reports no SQLSTATE for a failed connection attempt).
bool isLoginRefusal(QByteArrayView libpqMessage);

} // namespace Engine::PostgresError
