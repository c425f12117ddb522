/*
 * Runs one SQL text as a named prepared statement on a shared PostgresLink. Construction
 * translates the placeholders and prepares at once. That yields the statement name, the parameter
 * types the server inferred (which steer how PostgresParameters writes bound values) and the
 * result description (given to PostgresResultRows). Callers bind values, then execute, or call
 * executeAhead to send the query early and execute later to collect it; next and the column
 * accessors all read from the held result. Whenever a name is replaced or the statement is
 * destroyed, the old name goes back to the link to be deallocated later.
 */
#include "platform/engine/postgres/postgres_statement.h"

#include "platform/engine/postgres/postgres_prepare.h"
#include "platform/engine/postgres/postgres_sql_text.h"

namespace Engine {

namespace {

// The server refuses to run a prepared query whose result columns changed
// under it (a table dropped and created again); preparing it again helps.
bool isStalePlan(const PGresult *result)
{
    // Both the SQLSTATE and the message prefix must match, so other 0A000 errors are not retried.
    return QByteArrayView(PQresultErrorField(result, PG_DIAG_SQLSTATE)) == "0A000"
        && QByteArrayView(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)).startsWith("cached plan must not change");
}

} // namespace

PostgresStatement::PostgresStatement(std::shared_ptr<PostgresLink> link, const QString &sql)
    : m_link(std::move(link))
{
    const PostgresSqlText::Translated translated = PostgresSqlText::translatePlaceholders(sql);
    m_text = translated.text.toUtf8();
    m_parameters = PostgresParameters(translated.parameterCount);
    prepareOnServer();
}

PostgresStatement::~PostgresStatement()
{
    if (!m_name.isEmpty())
        m_link->deallocateLater(m_name);
}

void PostgresStatement::prepareOnServer()
{
    PostgresPrepare::Described described = PostgresPrepare::prepare(*m_link, m_text, m_parameters.count());
    m_name = described.name;
    m_parameters.setTypes(std::move(described.parameterTypes));
    m_rows.describe(described.description.get());
}

int PostgresStatement::parameterCount() const
{
    return m_parameters.count();
}

void PostgresStatement::bind(int index, const QVariant &value, FieldType type)
{
    m_parameters.bind(index, value, type);
}

PgResult PostgresStatement::run()
{
    const PostgresParameters::Arrays arrays = m_parameters.arrays();
    // The final 0 asks for every result column in text format, the form the row reader parses.
    return PgResult(PQexecPrepared(m_link->handle(), m_name.constData(), m_parameters.count(), arrays.values.data(),
                                   arrays.lengths.data(), arrays.formats.data(), 0));
}

QByteArray PostgresStatement::parameterKey(const PostgresParameters::Arrays &arrays) const
{
    QByteArray key;
    for (int i = 0; i < m_parameters.count(); ++i) {
        // Length-prefixed (-1 for NULL) and marked text or binary, so no two different lists give the same key.
        const int length = arrays.values[size_t(i)] ? arrays.lengths[size_t(i)] : -1;
        key += QByteArray::number(length) + (arrays.formats[size_t(i)] ? 'b' : 't');
        if (length > 0)
            key.append(arrays.values[size_t(i)], length);
    }
    return key;
}

void PostgresStatement::executeAhead()
{
    const PostgresParameters::Arrays arrays = m_parameters.arrays();
    m_link->sendAhead(m_name, parameterKey(arrays), m_parameters.count(), arrays.values.data(), arrays.lengths.data(),
                      arrays.formats.data());
}

void PostgresStatement::execute()
{
    reset();
    PgResult result;
    // When takeAhead yields no result, the query runs here as usual.
    if (m_link->aheadInFlight())
        result = m_link->takeAhead(m_name, parameterKey(m_parameters.arrays()));
    if (!result)
        result = run();
    // Inside a transaction the failed command has already aborted it, so a retry there could not
    // succeed; outside one, the plan is rebuilt and run once more.
    if (!PostgresLink::succeeded(result.get()) && isStalePlan(result.get()) && !m_link->inTransaction()) {
        m_link->deallocateLater(std::exchange(m_name, QByteArray()));
        prepareOnServer();
        result = run();
    }
    if (!PostgresLink::succeeded(result.get()))
        m_link->fail(result.get(), m_parameters.boundTexts());

    // Commands that report no count give an empty string, which reads as 0.
    m_rowsAffected = QByteArrayView(PQcmdTuples(result.get())).toLongLong();
    if (PQresultStatus(result.get()) == PGRES_TUPLES_OK)
        m_rows.hold(std::move(result));
}

bool PostgresStatement::next()
{
    return m_rows.next();
}

void PostgresStatement::reset()
{
    m_rows.clear();
}

qint64 PostgresStatement::rowsAffected() const
{
    return m_rowsAffected;
}

int PostgresStatement::columnCount() const
{
    return m_rows.columnCount();
}

QString PostgresStatement::columnName(int column) const
{
    return m_rows.columnName(column);
}

FieldType PostgresStatement::columnType(int column) const
{
    return m_rows.columnType(column);
}

bool PostgresStatement::isNull(int column) const
{
    return m_rows.isNull(column);
}

QVariant PostgresStatement::value(int column) const
{
    return m_rows.value(column);
}

} // namespace Engine
