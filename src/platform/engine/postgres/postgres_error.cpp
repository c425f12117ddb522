#include "platform/engine/postgres/postgres_error.h"

#include "platform/engine/engine_error.h"

namespace Engine::PostgresError {

int codeForSqlState(QByteArrayView sqlState)
{
    if (sqlState.size() != 5)
        return ErrorCode::GeneralSql;
    if (sqlState == "23505")
        return ErrorCode::KeyViolation;
    if (sqlState == "23502")
        return ErrorCode::RequiredField;
    if (sqlState.startsWith("23"))
        return ErrorCode::ConstraintViolation;
    // string_data_right_truncation: a text longer than its varchar(n), written
    // past the engine's own check (plain SQL); the same code as that check.
    if (sqlState == "22001")
        return ErrorCode::InvalidValue;
    if (sqlState == "42P01")
        return ErrorCode::TableNotFound;
    if (sqlState == "42P07")
        return ErrorCode::TableExists;
    // lock_timeout, deadlock, statement_timeout: another session held what we waited for.
    if (sqlState == "55P03" || sqlState == "40P01" || sqlState == "57014")
        return ErrorCode::LockTimeout;
    // Connection exceptions, and the server shutting down or terminating our backend.
    if (sqlState.startsWith("08") || sqlState == "57P01" || sqlState == "57P02" || sqlState == "57P03")
        return ErrorCode::ConnectionFailed;
    if (sqlState.startsWith("28"))
        return ErrorCode::LoginRefused;
    return ErrorCode::GeneralSql;
}

bool detailQuotesValues(QByteArrayView sqlState)
{
    return sqlState.startsWith("23");
}

bool isLoginRefusal(QByteArrayView libpqMessage)
{
    static constexpr const char *markers[] = {
        "password authentication failed",
        "authentication failed",
        "no password supplied",
        "no pg_hba.conf entry",
        "pg_hba.conf rejects connection",
        "is not permitted to log in",
        "SCRAM exchange",
    };
    const QByteArray message = libpqMessage.toByteArray();
    for (const char *marker : markers) {
        if (message.contains(marker))
            return true;
    }
    // An unknown user reads as a refused login, not as an unreachable server.
    return message.contains("role \"") && message.contains("\" does not exist");
}

} // namespace Engine::PostgresError
