#include "platform/engine/postgres/postgres_link.h"

#include "core/trace.h"
#include "platform/engine/postgres/postgres_connect_options.h"
#include "platform/engine/postgres/postgres_error.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Engine {

namespace {

// libpq's messages span lines and indent their hints; messages here are one line.
QString oneLine(const char *message)
{
    return QString::fromUtf8(message).simplified();
}

QString locationOf(const ConnectionParams &params)
{
    QString server = params.host.isEmpty() ? QStringLiteral("the local server") : params.host;
    if (params.port > 0)
        server += u':' + QString::number(params.port);
    return QStringLiteral("database \"%1\" on %2").arg(params.databaseName, server);
}

// Notices (e.g. "schema already exists, skipping") go to the trace, not to stderr.
void traceNotice(void *, const char *message)
{
    if (tracingActive())
        trace(QStringLiteral("PostgreSQL"), oneLine(message));
}

// Shorter values would blank ordinary words and numbers of the message, and
// say little about the data.
constexpr int MinHiddenValueLength = 3;

} // namespace

std::shared_ptr<PostgresLink> PostgresLink::open(const ConnectionParams &params)
{
    const QString where = locationOf(params);
    if (!params.schema.isEmpty())
        checkedIdentifier(params.schema); // refused before anything reaches the server
    PostgresConnectOptions::Keywords settings = PostgresConnectOptions::keywords(params);
    std::vector<const char *> keys;
    std::vector<const char *> values;
    for (const auto &[key, value] : std::as_const(settings)) {
        keys.push_back(key.constData());
        values.push_back(value.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);

    // expand_dbname = 0: a database name is only ever a name, never read as connection settings.
    PGconn *connection = PQconnectdbParams(keys.data(), values.data(), 0);
    for (auto &[key, value] : settings)
        value.fill('\0'); // no copy of the password lingers in our memory
    if (!connection)
        throw EngineError(ErrorCode::ConnectionFailed,
                          QStringLiteral("Cannot connect to PostgreSQL (%1): out of memory.").arg(where));
    if (PQstatus(connection) != CONNECTION_OK) {
        const QByteArray reason = PQerrorMessage(connection);
        const bool refused = PQconnectionNeedsPassword(connection) || PostgresError::isLoginRefusal(reason);
        PQfinish(connection);
        throw EngineError(refused ? ErrorCode::LoginRefused : ErrorCode::ConnectionFailed,
                          QStringLiteral("Cannot connect to PostgreSQL (%1): %2").arg(where, oneLine(reason)));
    }
    PQsetNoticeProcessor(connection, traceNotice, nullptr);

    std::shared_ptr<PostgresLink> link(new PostgresLink(connection, where));
    link->setUpSession(params);
    return link;
}

PostgresLink::PostgresLink(PGconn *connection, QString where)
    : m_connection(connection), m_where(std::move(where))
{
}

PostgresLink::~PostgresLink()
{
    close();
}

void PostgresLink::setUpSession(const ConnectionParams &params)
{
    // Dates as "yyyy-MM-dd HH:mm:ss" whatever the server's default; floats with
    // every digit (older servers round them otherwise); a writer waits for a
    // row lock no longer than the busy time-out, then gets 55P03 (a lock time-out).
    const int lockWaitMs = params.busyTimeoutMs > 0 ? params.busyTimeoutMs : 1;
    exec(QStringLiteral("SET DateStyle = ISO, YMD; SET extra_float_digits = 3; SET lock_timeout = %1")
             .arg(lockWaitMs));
    if (!params.schema.isEmpty()) {
        const QString &schema = checkedIdentifier(params.schema);
        ensureSchema(schema);
        exec(QStringLiteral("SET search_path = %1").arg(schema));
    }
}

void PostgresLink::ensureSchema(const QString &schema)
{
    // Looked up first: CREATE SCHEMA IF NOT EXISTS still needs the right to
    // create, which a user of an existing schema may not have.
    const PgResult found = query("SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = lower($1)",
                                 {schema.toUtf8()});
    if (PQntuples(found.get()) > 0)
        return;
    const PgResult created(PQexec(handle(), QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(schema).toUtf8().constData()));
    if (succeeded(created.get()))
        return;
    // Another session creating it at the same moment is no failure.
    const QByteArrayView state(PQresultErrorField(created.get(), PG_DIAG_SQLSTATE));
    if (state != "42P06" && state != "23505")
        fail(created.get());
}

PGconn *PostgresLink::handle()
{
    dropAhead();
    if (!m_connection)
        throw EngineError(ErrorCode::ConnectionFailed,
                          QStringLiteral("The connection to PostgreSQL (%1) is closed.").arg(m_where));
    if (PQstatus(m_connection) != CONNECTION_OK)
        throw EngineError(ErrorCode::ConnectionFailed,
                          QStringLiteral("The connection to PostgreSQL (%1) was lost: %2")
                              .arg(m_where, oneLine(PQerrorMessage(m_connection))));
    return m_connection;
}

bool PostgresLink::isLost() const
{
    return m_connection && PQstatus(m_connection) != CONNECTION_OK;
}

void PostgresLink::close()
{
    if (m_connection) {
        PQfinish(m_connection);
        m_connection = nullptr;
    }
    m_ahead = Ahead();
    m_pendingDeallocations.clear();
    m_pendingStatements.clear();
    m_readers = 0;
    transactionEnded();
}

void PostgresLink::exec(const QString &sql)
{
    const PgResult result(PQexec(handle(), sql.toUtf8().constData()));
    if (!succeeded(result.get()))
        fail(result.get());
}

PgResult PostgresLink::query(const char *sql, const QList<QByteArray> &parameters)
{
    std::vector<const char *> values;
    values.reserve(parameters.size());
    for (const QByteArray &parameter : parameters)
        values.push_back(parameter.isNull() ? nullptr : parameter.constData());
    PgResult result(PQexecParams(handle(), sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
    if (!succeeded(result.get()))
        fail(result.get());
    return result;
}

bool PostgresLink::succeeded(const PGresult *result)
{
    if (!result)
        return false;
    const ExecStatusType status = PQresultStatus(result);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY;
}

void PostgresLink::fail(const PGresult *result, const QList<QByteArray> &boundValues)
{
    const bool lost = !m_connection || PQstatus(m_connection) != CONNECTION_OK;
    const QByteArrayView state(result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr);
    QString reason = result ? oneLine(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)) : QString();
    if (reason.isEmpty())
        reason = oneLine(result ? PQresultErrorMessage(result) : PQerrorMessage(m_connection));
    if (reason.isEmpty() && m_connection)
        reason = oneLine(PQerrorMessage(m_connection));

    if (lost)
        throw EngineError(ErrorCode::ConnectionFailed,
                          QStringLiteral("The connection to PostgreSQL (%1) was lost: %2").arg(m_where, reason));

    QString message = QStringLiteral("%1 (PostgreSQL %2)").arg(reason, m_where);
    // An integrity violation's detail quotes the row's values; the primary
    // message already names the constraint or column.
    if (result && !PostgresError::detailQuotesValues(state)) {
        const QString detail = oneLine(PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL));
        if (!detail.isEmpty())
            message += u' ' + detail;
    }
    // Longest first, so that a value containing another is blanked whole.
    QList<QByteArray> hidden = boundValues;
    std::sort(hidden.begin(), hidden.end(), [](const QByteArray &a, const QByteArray &b) { return a.size() > b.size(); });
    for (const QByteArray &value : std::as_const(hidden)) {
        const QString text = QString::fromUtf8(value).simplified();
        if (text.size() >= MinHiddenValueLength)
            message.replace(text, QStringLiteral("(value)"));
    }
    throw EngineError(PostgresError::codeForSqlState(state), message);
}

bool PostgresLink::inTransaction()
{
    // A query is sent ahead only on an idle link, and nothing else ran since.
    if (!m_connection || m_ahead.inFlight)
        return false;
    const PGTransactionStatusType status = PQtransactionStatus(m_connection);
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

bool PostgresLink::transactionFailed()
{
    return m_connection && !m_ahead.inFlight && PQtransactionStatus(m_connection) == PQTRANS_INERROR;
}

bool PostgresLink::joinReadTransaction()
{
    if (inReadTransaction()) {
        if (!transactionFailed()) {
            ++m_readers;
            return true;
        }
        // A statement failed in it: the cursors open there cannot go on, the new read starts afresh.
        m_readers = 0;
        transactionEnded();
        exec(QStringLiteral("ROLLBACK"));
    }
    if (inTransaction())
        return false;
    // A read transaction ended behind the link's back (a COMMIT sent as plain SQL) left its count.
    if (m_readers > 0) {
        m_readers = 0;
        transactionEnded();
    }
    exec(QStringLiteral("BEGIN READ ONLY"));
    m_readers = 1;
    return true;
}

void PostgresLink::leaveReadTransaction(quint64 serial)
{
    if (serial != m_transactionSerial || m_readers == 0)
        return;
    const bool failed = transactionFailed();
    if (!failed && --m_readers > 0)
        return;
    m_readers = 0;
    transactionEnded();
    if (inTransaction())
        exec(failed ? QStringLiteral("ROLLBACK") : QStringLiteral("COMMIT"));
}

bool PostgresLink::inReadTransaction()
{
    return m_readers > 0 && inTransaction();
}

bool PostgresLink::claimBulkRead()
{
    return !std::exchange(m_bulkReadClaimed, true);
}

QByteArray PostgresLink::nextStatementName()
{
    runPending();
    deallocatePending();
    return "kest_" + QByteArray::number(++m_statementCounter);
}

void PostgresLink::deallocateLater(const QByteArray &statementName)
{
    if (m_connection)
        m_pendingDeallocations.append(statementName);
}

void PostgresLink::runWhenUsable(const QByteArray &sql)
{
    if (!m_connection)
        return;
    m_pendingStatements.append(sql);
    runPending();
}

void PostgresLink::runPending()
{
    if (m_pendingStatements.isEmpty() || !m_connection || PQstatus(m_connection) != CONNECTION_OK)
        return;
    dropAhead();
    const PGTransactionStatusType status = PQtransactionStatus(m_connection);
    if (status != PQTRANS_IDLE && status != PQTRANS_INTRANS)
        return;
    const QByteArray sql = m_pendingStatements.join(';');
    m_pendingStatements.clear();
    PQclear(PQexec(m_connection, sql.constData()));
}

void PostgresLink::deallocatePending()
{
    dropAhead();
    // Only outside a transaction: a failing DEALLOCATE must not spoil the caller's work.
    if (m_pendingDeallocations.isEmpty() || !m_connection || PQstatus(m_connection) != CONNECTION_OK
        || PQtransactionStatus(m_connection) != PQTRANS_IDLE)
        return;
    QByteArray sql;
    for (const QByteArray &name : std::as_const(m_pendingDeallocations))
        sql += "DEALLOCATE " + name + ';';
    m_pendingDeallocations.clear();
    PQclear(PQexec(m_connection, sql.constData()));
}

namespace {
// A page read ahead longer ago than this would show older rows than a read made
// now; it is read again instead.
constexpr qint64 AheadLifetimeMs = 1000;
} // namespace

void PostgresLink::sendAhead(const QByteArray &statementName, QByteArray parameterKey, int parameterCount,
                             const char *const *values, const int *lengths, const int *formats)
{
    if (m_ahead.inFlight || !m_connection || PQstatus(m_connection) != CONNECTION_OK
        || PQtransactionStatus(m_connection) != PQTRANS_IDLE)
        return;
    deallocatePending();
    // A send that fails leaves nothing in flight; the read itself reports the fault.
    if (!PQsendQueryPrepared(m_connection, statementName.constData(), parameterCount, values, lengths, formats, 0))
        return;
    m_ahead.inFlight = true;
    m_ahead.statementName = statementName;
    m_ahead.parameterKey = std::move(parameterKey);
    m_ahead.sent.start();
}

PgResult PostgresLink::takeAhead(const QByteArray &statementName, const QByteArray &parameterKey)
{
    if (!m_ahead.inFlight)
        return {};
    if (m_ahead.statementName != statementName || m_ahead.parameterKey != parameterKey
        || m_ahead.sent.elapsed() > AheadLifetimeMs) {
        dropAhead();
        return {};
    }
    m_ahead.inFlight = false;
    PgResult first(PQgetResult(m_connection));
    while (PGresult *more = PQgetResult(m_connection))
        PQclear(more);
    return first;
}

void PostgresLink::dropAhead() noexcept
{
    if (!m_ahead.inFlight)
        return;
    m_ahead.inFlight = false;
    if (!m_connection)
        return;
    while (PGresult *result = PQgetResult(m_connection))
        PQclear(result);
}

} // namespace Engine
