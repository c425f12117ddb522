#pragma once

#include "platform/engine/driver.h"
#include "platform/engine/field_def.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

namespace Engine {

class Session;

// One database reached through one connection: the embedded SQLite file, a
// PostgreSQL database, or an ODBC data source. Owns the connection, caches
// prepared statements and table definitions, runs the table services.
class Database
{
public:
    Database(Session *session, const QString &name, const ConnectionParams &params);
    ~Database();

    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    Session *session() const { return m_session; }
    const QString &name() const { return m_name; }
    const ConnectionParams &params() const { return m_params; }
    Backend backend() const { return m_params.backend; }
    // The place users see in lists: the database file, or host/database.
    QString location() const;
    // What the database is for the session registry, whatever path reached
    // it: the canonical file path and, while the session keeps a registry,
    // the installation identifier stored in the database. Known once open.
    const DatabaseIdentity &identity() const { return m_identity; }

    void open();
    void close();
    bool isOpen() const { return m_connection != nullptr; }
    // Opens on first use.
    Connection &connection();
    // The SQL of the database's server (its connection's). Known before the
    // database opens where the backend alone decides it; an ODBC database
    // opens to ask its server.
    const Dialect &dialect();

    // True when the connection is known to be gone (the server ended it, the
    // network failed): statements fail with ConnectionFailed until reconnect.
    bool connectionLost() const;
    // Replaces the connection with a new one of the same settings and takes
    // the open tables' claims again. A transaction that was open is gone, as
    // are prepared statements (a caller still holding one finds it closed).
    // EngineError when the server cannot be reached yet; the database is then
    // left as it was, and the call may be repeated.
    void reconnect();

    // Explicit transactions. Writes of datasets run inside them (a refused row
    // leaves the rest intact) or, outside one, in a short transaction of their own.
    void startTransaction();
    void commit();
    void rollback();
    bool inTransaction();
    // Runs one write: in a savepoint inside an open transaction, else in a transaction of its own.
    void runWrite(const std::function<void()> &work);
    // Runs a write of one statement. Inside a transaction it needs a savepoint
    // only where a failed statement spoils the whole transaction (PostgreSQL);
    // SQLite undoes the failed statement alone and keeps the transaction.
    void runStatement(const std::function<void()> &work);

    // A prepared statement kept for reuse; it must be reset before the next use
    // of the same text. The cache keeps the most recently used texts, so the
    // varying texts of filters and seeks cannot make it grow without bound; a
    // statement a caller still holds lives on after it leaves the cache.
    std::shared_ptr<Statement> statement(const QString &sql);
    // How many prepared texts the cache keeps (at least one).
    void setStatementCacheSize(int size);
    int cachedStatementCount() const { return int(m_statements.size()); }
    // A query whose rows are read as they come (Connection::prepareStreaming),
    // for scans too large to hold; not kept for reuse.
    std::unique_ptr<Statement> streamingStatement(const QString &sql,
                                                  int rowsPerFetch = Connection::DefaultRowsPerFetch);

    // A query read once from the first row to the last, as a scan does. On a
    // server it runs on a second connection of the database's own, opened on
    // first use with the same settings, so that the server may read it with
    // parallel workers (which a cursor never gets) while the database's
    // connection stays free for every other statement. That connection has
    // its own snapshot: the read sees what was committed when it began. One
    // bulk read at a time has that connection; another begun meanwhile (a
    // nested scan), one begun inside a transaction (which must see the
    // transaction's own work), or any on a backend without a second
    // connection, is an ordinary streamingStatement.
    std::unique_ptr<Statement> bulkReadStatement(const QString &sql);

    QStringList tableNames();
    bool tableExists(const QString &table);
    // The table's stored definition (cached until a service changes the table).
    const TableDef &describeTable(const QString &table);
    // Whether a column has a default value (cached likewise).
    bool hasColumnDefaults(const QString &table);

    // Services.
    void createTable(const TableDef &table);
    // A new table with the same definition and rows; the target must not exist.
    void copyTable(const QString &from, const QString &to);
    void renameTable(const QString &from, const QString &to);
    void deleteTable(const QString &table);
    void emptyTable(const QString &table);
    void packTable(const QString &table);
    void regenerateIndexes(const QString &table);
    QStringList verifyTable(const QString &table);
    // The sessions with this database (or one of its tables) open, this one
    // included: from the server where it tracks them (PostgreSQL), else from
    // the session registry. `known` is false when neither can tell (no
    // registry started), and the list is then empty.
    QList<SessionUser> sessions(const QString &table = QString(), bool *known = nullptr);
    // The other sessions among them.
    QList<SessionUser> users(const QString &table = QString());
    // Whether the server says who is connected (PostgreSQL), rather than the
    // session registry of the network control folder.
    bool serverTracksSessions() { return connection().tracksSessions(); }

    // Registers this session's use of a table after checking that no other
    // session stands in its way (TableInUse), as one step no other session can
    // come between. False when there is nowhere to register (no registry and
    // no server that tracks sessions): nothing needs releasing then.
    bool claimTable(const QString &table, bool exclusive);
    void releaseTable(const QString &table, bool exclusive);

private:
    struct Claim
    {
        QString table;
        bool exclusive = false;
    };

    ConnectionParams ownConnectionParams() const;
    DatabaseIdentity identify();
    bool keepsFolderRegistry() const;
    void forget(const QString &table);
    void evictLeastRecentStatement();
    // Runs a service with the table claimed for exclusive use; TableInUse
    // (saying what could not be done) while another session holds it.
    void withExclusiveUse(const QString &table, const QString &what, const std::function<void()> &work);
    void dropStatements();

    Session *m_session;
    QString m_name;
    ConnectionParams m_params;
    DatabaseIdentity m_identity;
    bool m_inRegistry = false; // the database is listed in the session registry
    QList<Claim> m_serverClaims; // held on the server connection, taken again on reconnect
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<Connection> m_bulkReadConnection; // opened by the first bulk read on a server
    bool m_bulkReadConnectionRefused = false;         // tried once while open; streaming reads serve instead
    struct CachedStatement
    {
        std::shared_ptr<Statement> statement;
        quint64 lastUse = 0;
    };
    QHash<QString, CachedStatement> m_statements;
    quint64 m_statementUses = 0;
    int m_statementCacheSize = 256;
    QHash<QString, TableDef> m_definitions;
    QHash<QString, bool> m_columnDefaults;
    int m_savepointCounter = 0;
    QString m_writeSavepoint; // of the last write in the open transaction, not yet released
};

} // namespace Engine
