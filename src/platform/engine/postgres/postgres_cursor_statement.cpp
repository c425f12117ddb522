#include "platform/engine/postgres/postgres_cursor_statement.h"

#include "platform/engine/engine_error.h"
#include "platform/engine/postgres/postgres_prepare.h"
#include "platform/engine/postgres/postgres_sql_text.h"

namespace Engine {

PostgresCursorStatement::PostgresCursorStatement(std::shared_ptr<PostgresLink> link, const QString &sql,
                                                 int rowsPerFetch)
    : m_link(std::move(link)), m_rowsPerFetch(rowsPerFetch)
{
    if (rowsPerFetch < 1)
        throw EngineError(ErrorCode::InvalidValue,
                          QStringLiteral("A streaming read fetches at least one row at a time, not %1.").arg(rowsPerFetch));
    const PostgresSqlText::Translated translated = PostgresSqlText::translatePlaceholders(sql);
    const QByteArray text = translated.text.toUtf8();
    m_parameters = PostgresParameters(translated.parameterCount);

    PostgresPrepare::Described described = PostgresPrepare::prepare(*m_link, text, translated.parameterCount);
    // Only its parameter types and columns are wanted: the rows come through the cursor.
    m_link->deallocateLater(described.name);
    m_parameters.setTypes(std::move(described.parameterTypes));
    m_rows.describe(described.description.get());
    // DECLARE takes a SELECT or VALUES only; the server's "syntax error" would not say so.
    if (m_rows.columnCount() == 0)
        throw EngineError(ErrorCode::InvalidValue,
                          QStringLiteral("A streaming read needs a query that returns rows (PostgreSQL %1).")
                              .arg(m_link->where()));

    // Numbered with the prepared statements (cursors have names of their own), so unique on the connection.
    const QByteArray name = m_link->nextStatementName();
    m_declareSql = "DECLARE " + name + " NO SCROLL CURSOR FOR " + text;
    m_fetchSql = "FETCH FORWARD " + QByteArray::number(rowsPerFetch) + " FROM " + name;
    m_closeSql = QStringLiteral("CLOSE ") + QString::fromLatin1(name);
}

PostgresCursorStatement::~PostgresCursorStatement()
{
    releaseQuietly();
}

int PostgresCursorStatement::parameterCount() const
{
    return m_parameters.count();
}

void PostgresCursorStatement::bind(int index, const QVariant &value, FieldType type)
{
    m_parameters.bind(index, value, type);
}

void PostgresCursorStatement::execute()
{
    reset();
    try {
        m_inReadTransaction = m_link->joinReadTransaction();
        m_transactionSerial = m_link->transactionSerial();
        const PostgresParameters::Arrays arrays = m_parameters.arrays();
        const PgResult declared(PQexecParams(m_link->handle(), m_declareSql.constData(), m_parameters.count(),
                                             m_parameters.types().data(), arrays.values.data(), arrays.lengths.data(),
                                             arrays.formats.data(), 0));
        if (!PostgresLink::succeeded(declared.get()))
            m_link->fail(declared.get(), m_parameters.boundTexts());
        m_cursorOpen = true;
        fetch();
    } catch (...) {
        releaseQuietly();
        throw;
    }
}

bool PostgresCursorStatement::next()
{
    if (m_rows.next())
        return true;
    if (!m_cursorOpen)
        return false;
    try {
        fetch();
    } catch (...) {
        releaseQuietly();
        throw;
    }
    return m_rows.next();
}

void PostgresCursorStatement::fetch()
{
    PGconn *connection = m_link->handle();
    if (m_link->transactionSerial() != m_transactionSerial) {
        m_cursorOpen = false;
        throw EngineError(ErrorCode::InvalidState,
                          QStringLiteral("The transaction the streaming read ran in has ended; run the read again "
                                         "(PostgreSQL %1).")
                              .arg(m_link->where()));
    }
    PgResult chunk(PQexec(connection, m_fetchSql.constData()));
    if (!PostgresLink::succeeded(chunk.get()))
        m_link->fail(chunk.get(), m_parameters.boundTexts());
    // The chunk's own columns: a table created anew since the prepare reads right.
    m_rows.describe(chunk.get());
    const int rows = PQntuples(chunk.get());
    m_rows.hold(std::move(chunk));
    // A short chunk is the last: the cursor and the transaction begun for it go
    // now, not when the caller gets round to a reset.
    if (rows < m_rowsPerFetch)
        release();
}

void PostgresCursorStatement::release()
{
    if (m_cursorOpen) {
        m_cursorOpen = false;
        // A cursor goes with its transaction: once that ended or failed there is nothing to close.
        if (m_link->transactionSerial() == m_transactionSerial && m_link->inTransaction()
            && !m_link->transactionFailed())
            m_link->exec(m_closeSql);
    }
    if (m_inReadTransaction) {
        m_inReadTransaction = false;
        m_link->leaveReadTransaction(m_transactionSerial);
    }
}

void PostgresCursorStatement::releaseQuietly() noexcept
{
    try {
        release();
    } catch (const EngineError &) {
        // The error being thrown says what went wrong; a lost connection ended the transaction itself.
    }
}

void PostgresCursorStatement::reset()
{
    m_rows.clear();
    try {
        release();
    } catch (const EngineError &error) {
        // A lost or closed connection took the cursor and its transaction with it.
        if (error.code() != ErrorCode::ConnectionFailed)
            throw;
    }
}

int PostgresCursorStatement::columnCount() const
{
    return m_rows.columnCount();
}

QString PostgresCursorStatement::columnName(int column) const
{
    return m_rows.columnName(column);
}

FieldType PostgresCursorStatement::columnType(int column) const
{
    return m_rows.columnType(column);
}

bool PostgresCursorStatement::isNull(int column) const
{
    return m_rows.isNull(column);
}

QVariant PostgresCursorStatement::value(int column) const
{
    return m_rows.value(column);
}

} // namespace Engine
