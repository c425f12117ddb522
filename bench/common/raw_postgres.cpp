/*
 * Wraps libpq for the raw benchmark side. connect opens a session set up for the engine's text
 * formats, and run and fail handle statements and errors by throwing std::runtime_error. addValue
 * parses one text-format result value the way the engine would type it.
 */
#include "common/raw_postgres.h"

#include "common/raw_day_text.h"
#include "common/raw_field_kind.h"

#include <libpq-fe.h>

#include <charconv>
#include <stdexcept>
#include <string>

namespace RawPostgres {

pg_conn *connect(const Engine::ConnectionParams &params)
{
    // The byte arrays keep the texts alive while PQconnectdbParams reads the pointers in values.
    const QByteArray host = params.host.toUtf8(), port = QByteArray::number(params.port),
                     user = params.userName.toUtf8(), password = params.password.toUtf8(),
                     database = params.databaseName.toUtf8();
    const char *keys[] = {"host", "port", "user", "password", "dbname", "client_encoding", nullptr};
    const char *values[] = {host.constData(), port.constData(), user.constData(), password.constData(),
                            database.constData(), "UTF8", nullptr};
    PGconn *connection = PQconnectdbParams(keys, values, 0);
    // libpq returns a connection object even when connecting fails, so the object is finished
    // before throwing.
    if (PQstatus(connection) != CONNECTION_OK) {
        const std::string message = std::string("raw PostgreSQL connect: ") + PQerrorMessage(connection);
        PQfinish(connection);
        throw std::runtime_error(message);
    }
    try {
        // ISO dates give the yyyy-MM-dd text that RawDayText::parse reads, and three extra float
        // digits keep doubles exact. The search path falls back to public when no schema is set.
        run(connection, QStringLiteral("SET DateStyle = ISO, YMD; SET extra_float_digits = 3; SET search_path = %1")
                            .arg(Engine::checkedIdentifier(params.schema.isEmpty() ? QStringLiteral("public")
                                                                                   : params.schema))
                            .toUtf8()
                            .constData());
    } catch (...) {
        // A failed setup statement would otherwise leave the connection open.
        PQfinish(connection);
        throw;
    }
    return connection;
}

void fail(PGconn *connection, const char *what, PGresult *result)
{
    const std::string message = std::string("raw PostgreSQL ") + what + ": "
        + (result ? PQresultErrorMessage(result) : PQerrorMessage(connection));
    PQclear(result);
    throw std::runtime_error(message);
}

void run(PGconn *connection, const char *sql)
{
    PGresult *result = PQexec(connection, sql);
    // Rows that a statement returns are accepted and dropped.
    if (PQresultStatus(result) != PGRES_COMMAND_OK && PQresultStatus(result) != PGRES_TUPLES_OK)
        fail(connection, sql, result);
    PQclear(result);
}

void addValue(const PGresult *result, int row, int column, Engine::FieldType type, ReadTotals &totals)
{
    // A NULL adds nothing, not even to characters.
    if (PQgetisnull(result, row, column))
        return;
    const char *text = PQgetvalue(result, row, column);
    const int length = PQgetlength(result, row, column);
    switch (rawFieldKind(type)) {
    case RawFieldKind::Integer: {
        qint64 number = 0;
        // Text that does not parse leaves the number at 0.
        std::from_chars(text, text + length, number);
        totals.integers += number;
        break;
    }
    case RawFieldKind::Boolean:
        // PostgreSQL writes booleans as t or f in text format.
        totals.integers += text[0] == 't' ? 1 : 0;
        break;
    case RawFieldKind::Date:
        totals.numbers += RawDayText::parse(text, size_t(length));
        break;
    case RawFieldKind::Float: {
        double number = 0;
        std::from_chars(text, text + length, number);
        totals.numbers += number;
        break;
    }
    case RawFieldKind::Text:
        totals.addText(QString::fromUtf8(text, length));
        break;
    }
}

} // namespace RawPostgres
