#pragma once

#include "platform/engine/driver.h"
#include "platform/engine/field_def.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

namespace Engine {

class Session;
struct SessionUser;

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

    void open();
    void close();
    bool isOpen() const { return m_connection != nullptr; }
    // Opens on first use.
    Connection &connection();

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
    // Sessions with this database (or one of its tables) open, from the session registry.
    QList<SessionUser> users(const QString &table = QString());

private:
    void forget(const QString &table);
    void evictLeastRecentStatement();
    void requireNoOtherUsers(const QString &table, const QString &what);

    Session *m_session;
    QString m_name;
    ConnectionParams m_params;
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
