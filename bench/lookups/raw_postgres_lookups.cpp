/*
 * Runs the lookup benchmark's raw statements through libpq on one connection. Every statement goes
 * through prepare, which rewrites "?" into numbered placeholders and has the server prepare it
 * under a name. load prepares, runs and deallocates a new name on every call, while check and
 * revision run the "check" and "revision" statements, so prepareCheck and prepareRevision must be
 * called before them. Results come back as text and are parsed into codes or numbers, and any
 * unexpected status goes to RawPostgres::fail.
 */
#include "raw_postgres_lookups.h"

#include "common/raw_postgres.h"

#include <libpq-fe.h>

#include <charconv>

namespace {

// A statement's "?" placeholders as libpq's $1, $2, ...
QString numbered(const QString &sql)
{
    // Placeholders are numbered in order of appearance, e.g. "a = ? AND b = ?" becomes "a = $1 AND
    // b = $2".
    QString text;
    int number = 0;
    for (const QChar c : sql)
        text += c == u'?' ? QStringLiteral("$%1").arg(++number) : QString(c);
    return text;
}

} // namespace

RawPostgresLookups::RawPostgresLookups(const Engine::ConnectionParams &params)
    : m_connection(RawPostgres::connect(params))
{
}

RawPostgresLookups::~RawPostgresLookups()
{
    PQfinish(m_connection);
}

void RawPostgresLookups::prepare(const char *name, const QString &sql, int parameters)
{
    // Null parameter types leave the server to infer the type of each $n.
    PGresult *result = PQprepare(m_connection, name, numbered(sql).toUtf8().constData(), parameters, nullptr);
    if (PQresultStatus(result) != PGRES_COMMAND_OK)
        RawPostgres::fail(m_connection, "prepare", result);
    PQclear(result);
}

void RawPostgresLookups::load(const QString &sql, const QList<Engine::FieldType> &types, const QString &sharedKey,
                              ReadTotals &values, ReadTotals &everything)
{
    // A new name each call (load1, load2, ...), so rounds never meet an already prepared statement
    // of the same name.
    const QByteArray name = "load" + QByteArray::number(++m_loads);
    prepare(name.constData(), sql, sharedKey.isEmpty() ? 0 : 1);
    const QByteArray key = sharedKey.toUtf8();
    const char *parameters[] = {key.constData()};
    // Zero parameters and a null array when there is no shared key, matching the count given to
    // prepare; the last 0 asks for text results.
    PGresult *result = PQexecPrepared(m_connection, name.constData(), sharedKey.isEmpty() ? 0 : 1,
                                      sharedKey.isEmpty() ? nullptr : parameters, nullptr, nullptr, 0);
    if (PQresultStatus(result) != PGRES_TUPLES_OK)
        RawPostgres::fail(m_connection, "load", result);
    const int rows = PQntuples(result);
    for (int row = 0; row < rows; ++row) {
        ++values.rows;
        // The first column's length counts UTF-16 units of the decoded text, not bytes.
        values.characters += QString::fromUtf8(PQgetvalue(result, row, 0), PQgetlength(result, row, 0)).size();
        for (int c = 0; c < types.size(); ++c)
            RawPostgres::addValue(result, row, c, types.at(c), everything);
    }
    PQclear(result);
    // Frees the server-side statement, so repeated loads do not pile up prepared statements.
    RawPostgres::run(m_connection, QByteArray("DEALLOCATE " + name).constData());
}

void RawPostgresLookups::prepareCheck(const QString &table, const QString &valueField, const QString &inactiveField)
{
    // The case-insensitive index leads with the inactive flag: both states are asked for.
    prepare("check",
            QStringLiteral("SELECT %2, %3 FROM %1 WHERE %3 IN (0, 1) AND lower(%2) = lower(?) LIMIT 1")
                .arg(table, valueField, inactiveField),
            1);
}

int RawPostgresLookups::check(const QString &typed)
{
    const QByteArray text = typed.toUtf8();
    const char *parameters[] = {text.constData()};
    PGresult *result = PQexecPrepared(m_connection, "check", 1, parameters, nullptr, nullptr, 0);
    if (PQresultStatus(result) != PGRES_TUPLES_OK)
        RawPostgres::fail(m_connection, "check", result);
    // 1 (not found) unless a row comes back; a row with an empty value is scored as not found too.
    int code = 1;
    if (PQntuples(result) > 0) {
        const QString stored = QString::fromUtf8(PQgetvalue(result, 0, 0), PQgetlength(result, 0, 0));
        // The flag comes back as text; any nonzero number scores 4 (inactive), zero scores 0
        // (active).
        code = stored.isEmpty() ? 1 : QByteArrayView(PQgetvalue(result, 0, 1)).toInt() ? 4 : 0;
    }
    PQclear(result);
    return code;
}

void RawPostgresLookups::prepareRevision(const QString &table, const QString &valueField, const QString &nameField)
{
    prepare("revision", QStringLiteral("SELECT %2 FROM %1 WHERE %3 = ?").arg(table, valueField, nameField), 1);
}

double RawPostgresLookups::revision(const QString &name)
{
    const QByteArray text = name.toUtf8();
    const char *parameters[] = {text.constData()};
    PGresult *result = PQexecPrepared(m_connection, "revision", 1, parameters, nullptr, nullptr, 0);
    if (PQresultStatus(result) != PGRES_TUPLES_OK)
        RawPostgres::fail(m_connection, "revision", result);
    // 0 when the revision row is missing; std::from_chars leaves `value` unchanged if the text
    // does not parse.
    double value = 0;
    if (PQntuples(result) > 0) {
        const char *digits = PQgetvalue(result, 0, 0);
        std::from_chars(digits, digits + PQgetlength(result, 0, 0), value);
    }
    PQclear(result);
    return value;
}
