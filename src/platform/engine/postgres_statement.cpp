/*
 * Runs one SQL text as a server-side prepared statement on a shared PostgresLink. The constructor
 * rewrites "?" placeholders as $n and prepares the statement at once. prepareOnServer then
 * describes the statement to learn the parameter types the server inferred and the result columns.
 * bind converts each value for its parameter's inferred type. execute sends the parameters in a
 * single PQexecPrepared call and keeps any returned rows in m_result, which next, isNull and value
 * read through the m_row cursor. A failed execute that hit a stale plan outside a transaction is
 * prepared again under a new name and run once more.
 */
#include "platform/engine/postgres_statement.h"

#include "platform/engine/engine_error.h"
#include "platform/engine/postgres_sql_text.h"

#include <QRegularExpression>

namespace Engine {

namespace {

QByteArrayView sqlStateOf(const PGresult *result)
{
    // A null result gives an empty view, so a comparison against a SQLSTATE simply fails.
    return QByteArrayView(result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr);
}

// "could not determine data type of parameter $3" -> 2; -1 when the message names none.
int undeterminedParameter(const PGresult *result)
{
    static const QRegularExpression number(QStringLiteral("\\$(\\d+)"));
    const QRegularExpressionMatch match
        = number.match(QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)));
    // Only the first "$n" in the message is read, and the result is a zero-based index.
    return match.hasMatch() ? match.captured(1).toInt() - 1 : -1;
}

// The server refuses to run a prepared query whose result columns changed
// under it (a table dropped and created again); preparing it again helps.
bool isStalePlan(const PGresult *result)
{
    // Both the SQLSTATE and the message prefix must match, so other 0A000 errors are not retried.
    return sqlStateOf(result) == "0A000"
        && QByteArrayView(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)).startsWith("cached plan must not change");
}

} // namespace

PostgresStatement::PostgresStatement(std::shared_ptr<PostgresLink> link, const QString &sql)
    : m_link(std::move(link))
{
    const PostgresSqlText::Translated translated = PostgresSqlText::translatePlaceholders(sql);
    m_text = translated.text.toUtf8();
    m_parameterCount = translated.parameterCount;
    // Every parameter starts as SQL NULL, so a parameter that is never bound is sent as null.
    PostgresValues::Parameter unbound;
    unbound.null = true;
    m_parameters.assign(size_t(m_parameterCount), unbound);
    prepareOnServer();
}

PostgresStatement::~PostgresStatement()
{
    // An empty name means no server statement is held, because the prepare failed or was cleared;
    // otherwise release goes through the link's deferred deallocation.
    if (!m_name.isEmpty())
        m_link->deallocateLater(m_name);
}

void PostgresStatement::prepareOnServer()
{
    PGconn *connection = m_link->handle();
    m_name = m_link->nextStatementName();

    // Inside a transaction a failed prepare would abort the caller's work; a
    // savepoint keeps the transaction usable whatever happens here.
    const bool guarded = m_link->inTransaction() && !m_link->transactionFailed();
    if (guarded)
        m_link->exec(QStringLiteral("SAVEPOINT kest_prepare"));

    // Zero lets the server infer each parameter's type; only parameters it reports as undetermined
    // are later pinned.
    std::vector<Oid> types(size_t(m_parameterCount), 0);
    PgResult prepared;
    // Each retry pins one more parameter to text. For example, "SELECT $1 IS NULL" fails on
    // attempt 0 with 42P18 naming $1, so types[0] becomes Text and attempt 1 succeeds.
    for (int attempt = 0;; ++attempt) {
        prepared.reset(PQprepare(connection, m_name.constData(), m_text.constData(), m_parameterCount, types.data()));
        if (PostgresLink::succeeded(prepared.get()))
            break;
        // A placeholder nothing in the statement gives a type ("? IS NULL") is read as text.
        const int undetermined = sqlStateOf(prepared.get()) == "42P18" ? undeterminedParameter(prepared.get()) : -1;
        // The rollback runs after every failed attempt so that the next PQprepare, or the caller,
        // finds the transaction usable, but only while the connection is still up.
        if (guarded && PQstatus(connection) == CONNECTION_OK)
            m_link->exec(QStringLiteral("ROLLBACK TO SAVEPOINT kest_prepare"));
        // Gives up when the error is not about an undetermined parameter, the index is out of
        // range, the same parameter was already pinned, or every parameter has had its attempt.
        if (undetermined < 0 || undetermined >= m_parameterCount || types[size_t(undetermined)] != 0
            || attempt >= m_parameterCount) {
            if (guarded && PQstatus(connection) == CONNECTION_OK)
                m_link->exec(QStringLiteral("RELEASE SAVEPOINT kest_prepare"));
            // Clearing the name stops the destructor from queuing a deallocation for a statement
            // the server never created.
            m_name.clear(); // nothing to deallocate
            m_link->fail(prepared.get());
        }
        types[size_t(undetermined)] = PostgresValues::Oid::Text;
    }
    if (guarded)
        m_link->exec(QStringLiteral("RELEASE SAVEPOINT kest_prepare"));

    // The describe reports the final parameter types, pinned ones included, and the result columns
    // that conversions rely on.
    const PgResult described(PQdescribePrepared(connection, m_name.constData()));
    if (!PostgresLink::succeeded(described.get()))
        m_link->fail(described.get());
    m_parameterTypes.resize(size_t(m_parameterCount));
    for (int i = 0; i < m_parameterCount; ++i)
        m_parameterTypes[size_t(i)] = i < PQnparams(described.get()) ? PQparamtype(described.get(), i) : 0;
    const int columns = PQnfields(described.get());
    m_columnNames.clear();
    m_columnTypes.assign(size_t(columns), 0);
    m_columnModifiers.assign(size_t(columns), PostgresValues::Typmod::None);
    for (int column = 0; column < columns; ++column) {
        m_columnNames.append(QString::fromUtf8(PQfname(described.get(), column)));
        m_columnTypes[size_t(column)] = PQftype(described.get(), column);
        // The type modifier tells Currency and Word from other numerics.
        m_columnModifiers[size_t(column)] = PQfmod(described.get(), column);
    }
}

int PostgresStatement::parameterCount() const
{
    return m_parameterCount;
}

void PostgresStatement::bind(int index, const QVariant &value, FieldType type)
{
    if (index < 0 || index >= m_parameterCount)
        throw EngineError(ErrorCode::InvalidValue,
                          QStringLiteral("Parameter %1 does not exist; the statement has %2.")
                              .arg(index + 1)
                              .arg(m_parameterCount));
    // The stored Parameter already holds its wire bytes and format, chosen from the
    // server-inferred type of that position; index is zero-based but the message shows it
    // one-based.
    m_parameters[size_t(index)] = PostgresValues::toParameter(value, type, m_parameterTypes[size_t(index)]);
}

PgResult PostgresStatement::run()
{
    const size_t count = m_parameters.size();
    // libpq takes parallel arrays: a null pointer marks SQL NULL, and a format of 1 means binary,
    // 0 means text.
    std::vector<const char *> values(count);
    std::vector<int> lengths(count);
    std::vector<int> formats(count);
    for (size_t i = 0; i < count; ++i) {
        const PostgresValues::Parameter &parameter = m_parameters[i];
        values[i] = parameter.null ? nullptr : parameter.data.constData();
        lengths[i] = int(parameter.data.size());
        formats[i] = parameter.binary ? 1 : 0;
    }
    // The trailing 0 asks for text-format results, which value() decodes with fromText.
    return PgResult(PQexecPrepared(m_link->handle(), m_name.constData(), m_parameterCount, values.data(),
                                   lengths.data(), formats.data(), 0));
}

void PostgresStatement::execute()
{
    // Dropping the previous result first means a failed run leaves no stale rows readable.
    reset();
    PgResult result = run();
    // The retry happens once and only outside a transaction, since inside one the error has
    // already aborted the transaction. The old name is handed off and cleared before
    // prepareOnServer assigns a new one.
    if (!PostgresLink::succeeded(result.get()) && isStalePlan(result.get()) && !m_link->inTransaction()) {
        m_link->deallocateLater(std::exchange(m_name, QByteArray()));
        prepareOnServer();
        result = run();
    }
    if (!PostgresLink::succeeded(result.get())) {
        // Only text-format values are passed along with the failure; binary and null parameters
        // are left out.
        QList<QByteArray> boundTexts;
        for (const PostgresValues::Parameter &parameter : m_parameters) {
            if (!parameter.null && !parameter.binary)
                boundTexts.append(parameter.data);
        }
        m_link->fail(result.get(), boundTexts);
    }

    // PQcmdTuples gives an empty string for commands that report no count, which converts to 0.
    m_rowsAffected = QByteArrayView(PQcmdTuples(result.get())).toLongLong();
    // Only row-returning results are kept; after a command m_result stays empty, so next() returns
    // false.
    if (PQresultStatus(result.get()) == PGRES_TUPLES_OK) {
        m_rowCount = PQntuples(result.get());
        m_result = std::move(result);
    }
}

bool PostgresStatement::next()
{
    if (!m_result || m_row >= m_rowCount)
        return false;
    // The cursor starts at -1. With 2 rows, next() moves to 0 and then 1, returning true; the
    // third call reaches 2 and returns false; later calls return false without moving.
    ++m_row;
    return m_row < m_rowCount;
}

void PostgresStatement::reset()
{
    m_result.reset();
    m_rowCount = 0;
    m_row = -1;
}

qint64 PostgresStatement::rowsAffected() const
{
    return m_rowsAffected;
}

int PostgresStatement::columnCount() const
{
    return int(m_columnTypes.size());
}

void PostgresStatement::checkColumn(int column) const
{
    if (column < 0 || column >= columnCount())
        throw EngineError(ErrorCode::FieldNotFound,
                          QStringLiteral("Column %1 does not exist; the query has %2.").arg(column + 1).arg(columnCount()));
}

void PostgresStatement::checkRow(int column) const
{
    checkColumn(column);
    // Reading needs a valid column and a cursor on a row, so this fails before the first next()
    // and after the last.
    if (!m_result || m_row < 0 || m_row >= m_rowCount)
        throw EngineError(ErrorCode::InvalidState, QStringLiteral("The query is not on a row."));
}

QString PostgresStatement::columnName(int column) const
{
    checkColumn(column);
    return m_columnNames.at(column);
}

FieldType PostgresStatement::columnType(int column) const
{
    checkColumn(column);
    return PostgresValues::fieldTypeForOid(m_columnTypes[size_t(column)], m_columnModifiers[size_t(column)]);
}

bool PostgresStatement::isNull(int column) const
{
    checkRow(column);
    return PQgetisnull(m_result.get(), m_row, column);
}

QVariant PostgresStatement::value(int column) const
{
    checkRow(column);
    // SQL NULL becomes an invalid QVariant; otherwise the text is decoded using the column's type
    // OID and modifier.
    if (PQgetisnull(m_result.get(), m_row, column))
        return QVariant();
    return PostgresValues::fromText(m_columnTypes[size_t(column)], m_columnModifiers[size_t(column)],
                                    PQgetvalue(m_result.get(), m_row, column),
                                    PQgetlength(m_result.get(), m_row, column));
}

} // namespace Engine
