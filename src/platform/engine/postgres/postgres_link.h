#pragma once

#include "platform/engine/driver.h"
#include "platform/engine/engine_error.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>

#include <libpq-fe.h>

#include <memory>

namespace Engine {

struct PgResultDeleter
{
    void operator()(PGresult *result) const { PQclear(result); }
};
using PgResult = std::unique_ptr<PGresult, PgResultDeleter>;

// One libpq connection. The connection object and its statements share it, so
// a statement that outlives its connection finds a closed link instead of a
// dangling handle.
class PostgresLink
{
public:
    // Connects, sets the session up (date style, lock wait, schema) and throws
    // ConnectionFailed or LoginRefused within the connect timeout.
    static std::shared_ptr<PostgresLink> open(const ConnectionParams &params);
    ~PostgresLink();

    PostgresLink(const PostgresLink &) = delete;
    PostgresLink &operator=(const PostgresLink &) = delete;

    // The live handle; ConnectionFailed when the link was closed or lost.
    PGconn *handle();
    void close();
    // True when the server ended the connection or the network failed.
    bool isLost() const;

    // Runs SQL without parameters; several statements may be given.
    void exec(const QString &sql);
    // Runs one statement with text parameters; the result of a query stays in text format.
    PgResult query(const char *sql, const QList<QByteArray> &parameters = {});
    // Throws the error a failed call left: from its result when there is one.
    // The server quotes rejected input in some messages ("invalid input syntax
    // for type integer: ..."); `boundValues` are blanked out of the message.
    [[noreturn]] void fail(const PGresult *result, const QList<QByteArray> &boundValues = {});
    // True when a call that returned `result` succeeded.
    static bool succeeded(const PGresult *result);

    bool inTransaction();
    bool transactionFailed();

    // A streaming read keeps a cursor open, and a cursor lives in a
    // transaction. Outside a transaction of the caller's the link begins one
    // of its own for the reads: read-only, so that a write meanwhile fails
    // clearly instead of sharing the fate of the read; shared by every
    // streaming read open at the time and ended when the last of them is done.
    // Joins that transaction (beginning it when needed) and returns true, or
    // returns false inside the caller's transaction.
    bool joinReadTransaction();
    // Leaves the read transaction joined under `serial`: the last reader
    // commits it; a failed one is rolled back at once, since no cursor in it
    // can go on, and the connection is usable again.
    void leaveReadTransaction(quint64 serial);
    // True while the link's own read transaction is open.
    bool inReadTransaction();
    // Counts the transactions that ended, so a cursor can tell whether the
    // one it was declared in is still open.
    quint64 transactionSerial() const { return m_transactionSerial; }
    void transactionEnded() { ++m_transactionSerial; }

    // A link that serves bulk reads serves one at a time: a query sending its
    // rows takes no other command. True when the link was free and is now
    // taken; a bulk read gives it back when it goes.
    bool claimBulkRead();
    void releaseBulkRead() { m_bulkReadClaimed = false; }

    // Names for server-side prepared statements, and their release. A statement
    // cannot be deallocated inside a failed transaction, so the release waits
    // until the link is in a state that accepts it.
    QByteArray nextStatementName();
    void deallocateLater(const QByteArray &statementName);
    void deallocatePending();
    // Statements that must not run inside a failed transaction and may wait
    // until it has ended (letting go of a table's claim); run at once when the
    // link takes them, else with the next statement that finds it usable.
    void runWhenUsable(const QByteArray &sql);
    void runPending();

    // Read-ahead: a prepared query sent before it is asked for, so the server
    // works on it while the caller is busy with the rows before. Only one is
    // in flight, only outside a transaction, and any other use of the link
    // drops it unread, so nothing done meanwhile on this connection can be
    // missing from the rows it gives. sendAhead does nothing when the link is
    // not idle; takeAhead hands the result over when statement and bound
    // values (`parameterKey`) match and it is fresh, else drops it and returns null.
    void sendAhead(const QByteArray &statementName, QByteArray parameterKey, int parameterCount,
                   const char *const *values, const int *lengths, const int *formats);
    bool aheadInFlight() const { return m_ahead.inFlight; }
    PgResult takeAhead(const QByteArray &statementName, const QByteArray &parameterKey);

    // "database "kest" on db1:5432" for messages.
    const QString &where() const { return m_where; }

private:
    PostgresLink(PGconn *connection, QString where);
    void setUpSession(const ConnectionParams &params);
    void ensureSchema(const QString &schema);
    // Reads and discards what a query sent ahead returns, leaving the link free.
    void dropAhead() noexcept;

    PGconn *m_connection = nullptr;
    QString m_where;
    quint64 m_statementCounter = 0;
    quint64 m_transactionSerial = 0;
    int m_readers = 0; // streaming reads in the link's own read transaction
    bool m_bulkReadClaimed = false;
    QList<QByteArray> m_pendingDeallocations;
    QList<QByteArray> m_pendingStatements;

    struct Ahead
    {
        bool inFlight = false;
        QByteArray statementName;
        QByteArray parameterKey;
        QElapsedTimer sent;
    } m_ahead;
};

} // namespace Engine
