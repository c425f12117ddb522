#include "platform/engine/postgres/postgres_bulk_read_statement.h"

#include "platform/engine/engine_error.h"
#include "platform/engine/postgres/postgres_prepare.h"
#include "platform/engine/postgres/postgres_sql_text.h"

namespace Engine {

namespace {

// Reads what is left of the query's results; libpq takes no other command on
// the connection before it has seen the last of them.
void drain(PGconn *connection)
{
    while (PGresult *rest = PQgetResult(connection))
        PQclear(rest);
}

} // namespace

PostgresBulkReadStatement::PostgresBulkReadStatement(std::shared_ptr<PostgresLink> link, const QString &sql)
    : m_link(std::move(link))
{
    try {
        const PostgresSqlText::Translated translated = PostgresSqlText::translatePlaceholders(sql);
        m_text = translated.text.toUtf8();
        m_parameters = PostgresParameters(translated.parameterCount);
        PostgresPrepare::Described described = PostgresPrepare::prepare(*m_link, m_text, translated.parameterCount);
        // Only its parameter types and columns are wanted: the query itself is
        // sent unnamed, so that it is planned for the values bound each time.
        m_link->deallocateLater(described.name);
        m_parameters.setTypes(std::move(described.parameterTypes));
        m_rows.describe(described.description.get());
        // Refused before it runs: a statement that changes data must not run as a read.
        if (m_rows.columnCount() == 0)
            throw EngineError(ErrorCode::InvalidValue,
                              QStringLiteral("A bulk read needs a query that returns rows (PostgreSQL %1).")
                                  .arg(m_link->where()));
    } catch (...) {
        m_link->releaseBulkRead();
        throw;
    }
}

PostgresBulkReadStatement::~PostgresBulkReadStatement()
{
    abandon();
    m_link->releaseBulkRead();
}

int PostgresBulkReadStatement::parameterCount() const
{
    return m_parameters.count();
}

void PostgresBulkReadStatement::bind(int index, const QVariant &value, FieldType type)
{
    m_parameters.bind(index, value, type);
}

void PostgresBulkReadStatement::execute()
{
    reset();
    PGconn *connection = m_link->handle();
    const PostgresParameters::Arrays arrays = m_parameters.arrays();
    if (!PQsendQueryParams(connection, m_text.constData(), m_parameters.count(), m_parameters.types().data(),
                           arrays.values.data(), arrays.lengths.data(), arrays.formats.data(), 0))
        m_link->fail(nullptr, m_parameters.boundTexts());
    m_running = true;
    // Without single-row mode libpq would gather the whole result before handing any of it out.
    if (!PQsetSingleRowMode(connection)) {
        abandon();
        throw EngineError(ErrorCode::InvalidState,
                          QStringLiteral("The connection for bulk reads could not read row by row (PostgreSQL %1).")
                              .arg(m_link->where()));
    }
    readResult(true);
}

bool PostgresBulkReadStatement::next()
{
    if (m_rows.next())
        return true;
    if (!m_running)
        return false;
    readResult(false);
    return m_rows.next();
}

void PostgresBulkReadStatement::readResult(bool first)
{
    PGconn *connection = nullptr;
    try {
        connection = m_link->handle();
    } catch (const EngineError &) {
        // Closed with its database, or lost: nothing more comes.
        m_running = false;
        m_rows.clear();
        throw;
    }
    PgResult result(PQgetResult(connection));
    if (!result) {
        m_running = false;
        m_rows.clear();
        if (PQstatus(connection) != CONNECTION_OK)
            m_link->fail(nullptr, m_parameters.boundTexts());
        return;
    }
    switch (PQresultStatus(result.get())) {
    case PGRES_SINGLE_TUPLE:
        // The first row's own columns: a table created anew since the prepare reads right.
        if (first)
            m_rows.describe(result.get());
        m_rows.hold(std::move(result));
        return;
    case PGRES_TUPLES_OK:
        // The empty result that ends the rows (the only one of a query without rows).
        if (first)
            m_rows.describe(result.get());
        m_rows.clear();
        m_running = false;
        drain(connection);
        return;
    default:
        // An error, after the rows before it were handed out; the link is
        // cleared of the query before the error goes up.
        m_rows.clear();
        m_running = false;
        drain(connection);
        m_link->fail(result.get(), m_parameters.boundTexts());
    }
}

void PostgresBulkReadStatement::abandon() noexcept
{
    if (!m_running)
        return;
    m_running = false;
    PGconn *connection = nullptr;
    try {
        connection = m_link->handle();
    } catch (const EngineError &) {
        return; // a closed or lost connection took the query with it
    }
    // Reading the rest of a million rows only to drop them would take as
    // long as the read itself; a failed cancel request still ends in the drain.
    if (PGcancel *cancel = PQgetCancel(connection)) {
        char reason[256];
        PQcancel(cancel, reason, int(sizeof reason));
        PQfreeCancel(cancel);
    }
    drain(connection);
}

void PostgresBulkReadStatement::reset()
{
    m_rows.clear();
    abandon();
}

int PostgresBulkReadStatement::columnCount() const
{
    return m_rows.columnCount();
}

QString PostgresBulkReadStatement::columnName(int column) const
{
    return m_rows.columnName(column);
}

FieldType PostgresBulkReadStatement::columnType(int column) const
{
    return m_rows.columnType(column);
}

bool PostgresBulkReadStatement::isNull(int column) const
{
    return m_rows.isNull(column);
}

QVariant PostgresBulkReadStatement::value(int column) const
{
    return m_rows.value(column);
}

} // namespace Engine
