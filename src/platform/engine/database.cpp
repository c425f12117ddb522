/*
 * Opens the database's connection on first use, because connection() calls open(), and adds
 * several layers around it. These are a prepared-statement cache with least-recently-used
 * eviction, caches of table definitions and column-default flags keyed by the lowercased table
 * name, and writes wrapped in savepoints or short transactions. Table claims are held on the
 * server when the connection tracks sessions, otherwise in the session registry. close and
 * reconnect both drop the statements and the bulk-read connection. Server claims are remembered in
 * m_serverClaims so that reconnect can take them again on the new connection.
 */
#include "platform/engine/database.h"

#include "core/trace.h"
#include "platform/engine/backends.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/session.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace Engine {

Database::Database(Session *session, const QString &name, const ConnectionParams &params)
    : m_session(session), m_name(name), m_params(params)
{
}

Database::~Database()
{
    close();
}

QString Database::location() const
{
    // A value outside the three backends falls through to an empty string.
    switch (m_params.backend) {
    case Backend::SQLite:
        return m_params.databaseFile;
    case Backend::PostgreSQL:
        return QStringLiteral("postgresql://%1:%2/%3%4")
            .arg(m_params.host)
            .arg(m_params.port)
            .arg(m_params.databaseName, m_params.schema.isEmpty() ? QString() : u'/' + m_params.schema);
    case Backend::ODBC:
        return QStringLiteral("odbc:%1").arg(m_params.dataSource);
    }
    return QString();
}

const Dialect &Database::dialect()
{
    if (m_connection)
        return m_connection->dialect();
    // A null result means the backend alone does not decide the dialect, and only then does the
    // database open.
    if (const Dialect *known = dialectBeforeConnecting(m_params.backend))
        return *known;
    return connection().dialect();
}

ConnectionParams Database::ownConnectionParams() const
{
    // Only the copy carries the session's user name; m_params stays as given.
    ConnectionParams params = m_params;
    if (m_session)
        params.clientUser = m_session->userName();
    return params;
}

bool Database::keepsFolderRegistry() const
{
    // False while closed, since m_connection is null, and false whenever the server tracks
    // sessions itself.
    return m_session && m_session->registry().isStarted() && m_connection && !m_connection->tracksSessions();
}

DatabaseIdentity Database::identify()
{
    DatabaseIdentity identity;
    // Only a SQLite file gets a canonical path and an installation identifier; a server is known
    // by its location() string.
    if (m_params.backend != Backend::SQLite) {
        identity.place = location();
        return identity;
    }
    const QFileInfo file(m_params.databaseFile);
    // canonicalFilePath is empty for a file that does not exist yet; the cleaned absolute path
    // then stands in.
    identity.place = file.canonicalFilePath();
    if (identity.place.isEmpty())
        identity.place = QDir::cleanPath(file.absoluteFilePath());
    // The identifier is written into the database on first use: only for a
    // session that keeps a registry, which is what needs it.
    if (keepsFolderRegistry()) {
        // A failed read is traced and the identity is returned without the identifier, so opening
        // still succeeds.
        try {
            identity.installationId = m_connection->installationId();
        } catch (const EngineError &error) {
            trace(QStringLiteral("Installation"),
                  QStringLiteral("No installation identifier for %1: %2").arg(identity.place, error.message()));
        }
    }
    return identity;
}

void Database::open()
{
    if (m_connection)
        return;
    // The connection comes first because identify() and keepsFolderRegistry() read m_connection;
    // if openConnection throws, nothing is registered and the database stays closed.
    m_connection = openConnection(ownConnectionParams());
    m_identity = identify();
    if (keepsFolderRegistry()) {
        // m_inRegistry lets close() remove only an entry this open added.
        m_session->registry().addDatabase(m_identity);
        m_inRegistry = true;
    }
}

void Database::dropStatements()
{
    // The savepoint name belongs to the connection being dropped, so it is forgotten with the
    // statements.
    m_statements.clear();
    m_writeSavepoint.clear();
    // Bulk reads still alive find their connection closed.
    m_bulkReadConnection.reset();
    // Reset so that the next bulk read on the new connection tries a second connection again.
    m_bulkReadConnectionRefused = false;
}

void Database::close()
{
    if (!m_connection)
        return;
    dropStatements();
    // Definitions are read again after reopening.
    m_definitions.clear();
    m_columnDefaults.clear();
    // The open transaction is rolled back before the connection is destroyed; rollback errors are
    // swallowed so that close always finishes.
    if (m_connection->inTransaction()) {
        try {
            m_connection->rollback();
        } catch (const EngineError &) {
            // A connection that is gone has nothing left to undo.
        }
    }
    m_connection.reset(); // the server lets go of the connection's claims
    // The claims ended with the connection, so there is nothing to take again on a later
    // reconnect.
    m_serverClaims.clear();
    // The entry is removed only when open added it and the registry still runs.
    if (m_inRegistry && m_session && m_session->registry().isStarted())
        m_session->registry().removeDatabase(m_identity);
    m_inRegistry = false;
}

bool Database::connectionLost() const
{
    return m_connection && m_connection->isLost();
}

void Database::reconnect()
{
    // The new connection is opened and the claims taken before anything is replaced; if either
    // throws, fresh is destroyed and the old connection, caches and claim list stay as they were.
    std::unique_ptr<Connection> fresh = openConnection(ownConnectionParams());
    // The claims died with the old connection; another session may have
    // taken a table meanwhile, and then the tables here must not go on as if
    // nothing happened.
    for (const Claim &claim : std::as_const(m_serverClaims))
        fresh->claimTable(claim.table, claim.exclusive);
    // Only after every claim succeeded are the old statements dropped and the connection swapped.
    dropStatements();
    m_connection = std::move(fresh);
    trace(QStringLiteral("Reconnect"), location());
}

Connection &Database::connection()
{
    open();
    return *m_connection;
}

void Database::startTransaction()
{
    // Begin first: if begin throws, a pending savepoint name is kept.
    connection().begin();
    m_writeSavepoint.clear();
}

void Database::commit()
{
    // Cleared before committing, so the name is gone even when commit throws.
    m_writeSavepoint.clear();
    connection().commit();
}

void Database::rollback()
{
    m_writeSavepoint.clear();
    connection().rollback();
}

bool Database::inTransaction()
{
    return m_connection && m_connection->inTransaction();
}

// Example inside a transaction with the counter at 0: the first write sets kest_write_1 with
// savepoint(). On success that name stays in m_writeSavepoint, and the next write calls
// replaceSavepoint("kest_write_1", "kest_write_2"). A failing write rolls back to its own
// savepoint and releases it, so only that write is undone and the transaction goes on.
void Database::runWrite(const std::function<void()> &work)
{
    Connection &c = connection();
    if (c.inTransaction()) {
        // The savepoint of a write that succeeded is released together with
        // setting the next one (commit and rollback end it anyway): one round
        // trip per write on a server instead of two.
        const QString savepoint = QStringLiteral("kest_write_%1").arg(++m_savepointCounter);
        // exchange empties m_writeSavepoint before any call that can throw, so a failed write
        // leaves no name behind and the next write sets a plain savepoint.
        const QString released = std::exchange(m_writeSavepoint, QString());
        if (released.isEmpty())
            c.savepoint(savepoint);
        else
            c.replaceSavepoint(released, savepoint);
        try {
            work();
        } catch (...) {
            c.rollbackToSavepoint(savepoint);
            c.releaseSavepoint(savepoint);
            throw;
        }
        m_writeSavepoint = savepoint;
        return;
    }
    // Outside a transaction the write gets its own begin and commit; a failing rollback is
    // swallowed so that the work's own error is the one rethrown.
    m_writeSavepoint.clear();
    c.begin();
    try {
        work();
    } catch (...) {
        try {
            c.rollback();
        } catch (const EngineError &) {
            // The first error says what went wrong; a lost connection rolls back by itself.
        }
        throw;
    }
    // Outside the try: a failing commit is not followed by a rollback here.
    c.commit();
}

void Database::runStatement(const std::function<void()> &work)
{
    // connection() opens the database first, so dialect() then reads the open connection's
    // dialect.
    if (connection().inTransaction() && !dialect().failedStatementSpoilsTransaction()) {
        work();
        return;
    }
    runWrite(work);
}

std::shared_ptr<Statement> Database::statement(const QString &sql)
{
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        // Prepared before anything is evicted, so a failed prepare leaves the cache as it was.
        std::shared_ptr<Statement> prepared(connection().prepare(sql));
        // A loop rather than one eviction, so a cache already above its size is brought below it.
        while (m_statements.size() >= m_statementCacheSize)
            evictLeastRecentStatement();
        it = m_statements.insert(sql, CachedStatement{std::move(prepared), 0});
    }
    // Hits and misses both take a new stamp from one increasing counter; the smallest stamp is the
    // least recently used.
    it->lastUse = ++m_statementUses;
    return it->statement;
}

void Database::setStatementCacheSize(int size)
{
    // Example: a size of 0 or less becomes 1; shrinking evicts at once.
    m_statementCacheSize = std::max(1, size);
    while (m_statements.size() > m_statementCacheSize)
        evictLeastRecentStatement();
}

void Database::evictLeastRecentStatement()
{
    // A linear walk, only when a new text meets a full cache; cheap beside preparing it.
    auto oldest = m_statements.begin();
    // On equal stamps the entry met first in hash order is kept as the oldest.
    for (auto it = m_statements.begin(); it != m_statements.end(); ++it) {
        if (it->lastUse < oldest->lastUse)
            oldest = it;
    }
    // Guards an empty cache, where begin() equals end().
    if (oldest != m_statements.end())
        m_statements.erase(oldest);
}

std::unique_ptr<Statement> Database::streamingStatement(const QString &sql, int rowsPerFetch)
{
    return connection().prepareStreaming(sql, rowsPerFetch);
}

std::unique_ptr<Statement> Database::bulkReadStatement(const QString &sql)
{
    Connection &main = connection();
    // Inside a transaction the read must see the transaction's own work,
    // which no other connection can.
    if (main.inTransaction())
        return main.prepareStreaming(sql, Connection::DefaultRowsPerFetch);
    // The second connection is tried at most once per connection, because the refused flag stays
    // set until dropStatements.
    if (main.readsInBulk() && !m_bulkReadConnection && !m_bulkReadConnectionRefused) {
        try {
            // The server counts a statement's time until its last row is taken,
            // at whatever pace the scan reads: no time-out here. A server that
            // vanished is still noticed through the connection's keep-alives.
            ConnectionParams params = m_params;
            params.statementTimeoutSeconds = 0;
            m_bulkReadConnection = openConnection(params);
        } catch (const EngineError &error) {
            // A server at its limit of connections still serves the read, through a cursor on this one.
            m_bulkReadConnectionRefused = true;
            trace(QStringLiteral("Bulk read"),
                  QStringLiteral("no second connection, reading through the database's own: %1").arg(error.message()));
        }
    }
    if (m_bulkReadConnection) {
        // A null result falls back to a streaming statement on the main connection, as do every
        // backend without bulk reads and a refused connection.
        if (std::unique_ptr<Statement> bulk = m_bulkReadConnection->prepareBulkRead(sql))
            return bulk;
    }
    return main.prepareStreaming(sql, Connection::DefaultRowsPerFetch);
}

QStringList Database::tableNames()
{
    return connection().tableNames();
}

bool Database::tableExists(const QString &table)
{
    return connection().tableExists(table);
}

const TableDef &Database::describeTable(const QString &table)
{
    // Lowercased, so "Orders" and "orders" share one entry until forget() removes it.
    const QString key = table.toLower();
    auto it = m_definitions.find(key);
    if (it == m_definitions.end())
        it = m_definitions.insert(key, connection().describeTable(checkedIdentifier(table)));
    return *it;
}

bool Database::hasColumnDefaults(const QString &table)
{
    const QString key = table.toLower();
    auto it = m_columnDefaults.find(key);
    if (it == m_columnDefaults.end())
        it = m_columnDefaults.insert(key, connection().hasColumnDefaults(checkedIdentifier(table)));
    return *it;
}

void Database::forget(const QString &table)
{
    // Every cached statement is dropped, not only those naming the table, since the cache cannot
    // tell which do.
    m_definitions.remove(table.toLower());
    m_columnDefaults.remove(table.toLower());
    // Statements may name the table; a changed table needs them prepared anew.
    m_statements.clear();
}

void Database::withExclusiveUse(const QString &table, const QString &what, const std::function<void()> &work)
{
    // claimed stays false when there is nowhere to register, and then nothing is released
    // afterwards.
    bool claimed = false;
    try {
        claimed = claimTable(table, true);
    } catch (const EngineError &error) {
        if (error.code() != ErrorCode::TableInUse)
            throw;
        // Example: renaming "orders" while another session holds it throws "Cannot rename orders:
        // " followed by the first message; other errors pass through unchanged.
        throw EngineError(ErrorCode::TableInUse, QStringLiteral("Cannot %1 %2: %3").arg(what, table, error.message()));
    }
    try {
        work();
    } catch (...) {
        // The claim is released whether the work fails or succeeds; the work's error is rethrown.
        if (claimed)
            releaseTable(table, true);
        throw;
    }
    if (claimed)
        releaseTable(table, true);
}

void Database::createTable(const TableDef &table)
{
    connection().createTable(table);
    // The new table may replace a cached definition of an earlier table of the same name.
    forget(table.name);
}

void Database::copyTable(const QString &from, const QString &to)
{
    // The definition is read before the target is checked, so a missing source fails first.
    TableDef copy = describeTable(from);
    copy.name = checkedIdentifier(to);
    if (tableExists(to))
        throw EngineError(ErrorCode::TableExists, QStringLiteral("Table %1 already exists.").arg(to));
    QStringList columns;
    for (const FieldDef &field : std::as_const(copy.fields))
        columns.append(checkedIdentifier(field.name));
    // Creating and filling run as one write, so a failing INSERT is undone together with the
    // CREATE as far as the backend's transaction covers table creation.
    runWrite([&] {
        connection().createTable(copy);
        // The column list is used twice, so rows map by name. Example: fields id and name give
        // "INSERT INTO t2 (id, name) SELECT id, name FROM t1".
        connection().executeLong(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                                 .arg(to, columns.join(QLatin1String(", ")), checkedIdentifier(from)));
    });
    forget(to);
}

void Database::renameTable(const QString &from, const QString &to)
{
    withExclusiveUse(checkedIdentifier(from), QStringLiteral("rename"),
                     [&] { connection().renameTable(from, checkedIdentifier(to)); });
    // Both names are forgotten: the old one is gone and the new one may have been cached before.
    forget(from);
    forget(to);
}

void Database::deleteTable(const QString &table)
{
    withExclusiveUse(checkedIdentifier(table), QStringLiteral("delete"), [&] { connection().dropTable(table); });
    forget(table);
}

void Database::emptyTable(const QString &table)
{
    // Rows go but the definition stays, so nothing is forgotten and no exclusive claim is taken.
    runWrite([&] { connection().execute(QStringLiteral("DELETE FROM %1").arg(checkedIdentifier(table))); });
}

void Database::packTable(const QString &table)
{
    withExclusiveUse(checkedIdentifier(table), QStringLiteral("pack"), [&] {
        // The cached statements are dropped before packing.
        m_statements.clear(); // finished statements only: packing needs no reader in the way
        connection().pack(table);
    });
}

void Database::regenerateIndexes(const QString &table)
{
    connection().regenerateIndexes(checkedIdentifier(table));
}

QStringList Database::verifyTable(const QString &table)
{
    return connection().verify(checkedIdentifier(table));
}

QList<SessionUser> Database::sessions(const QString &table, bool *known)
{
    Connection &c = connection();
    // On a server, known is always true and every database in the answer is rewritten to this
    // database's identity.
    if (c.tracksSessions()) {
        if (known)
            *known = true;
        // The server names the database its own way; here it is this one.
        QList<SessionUser> users = c.sessions(table);
        for (SessionUser &user : users) {
            for (DatabaseIdentity &database : user.databases)
                database = m_identity;
            for (TableUse &use : user.tables)
                use.database = m_identity;
        }
        return users;
    }
    // Without a server that tracks sessions, known mirrors whether the registry runs; an empty
    // table name matches users of the whole database.
    const bool registry = m_session && m_session->registry().isStarted();
    if (known)
        *known = registry;
    QList<SessionUser> result;
    if (!registry)
        return result;
    for (const SessionUser &user : m_session->registry().users()) {
        if (table.isEmpty() ? user.holdsDatabase(m_identity) : user.holdsTable(m_identity, table))
            result.append(user);
    }
    return result;
}

QList<SessionUser> Database::users(const QString &table)
{
    QList<SessionUser> others = sessions(table);
    // The list from sessions() without the entry marked as this session.
    others.removeIf([](const SessionUser &user) { return user.thisSession; });
    return others;
}

bool Database::claimTable(const QString &table, bool exclusive)
{
    Connection &c = connection();
    if (c.tracksSessions()) {
        // Recorded only after the server granted the claim, so a refused claim is never taken
        // again on reconnect. Each claim adds its own entry, and each release removes one.
        c.claimTable(table, exclusive);
        m_serverClaims.append(Claim{table.toLower(), exclusive});
        return true;
    }
    if (!keepsFolderRegistry())
        return false;
    m_session->registry().claimTable(m_identity, table, exclusive);
    return true;
}

void Database::releaseTable(const QString &table, bool exclusive)
{
    // After close no claim is held anywhere.
    if (!m_connection)
        return; // closing the database let go of everything
    if (m_connection->tracksSessions()) {
        // Removes only the first entry that matches, so a table claimed twice stays claimed once.
        for (qsizetype i = 0; i < m_serverClaims.size(); ++i) {
            const Claim &claim = m_serverClaims.at(i);
            if (claim.exclusive == exclusive && claim.table == table.toLower()) {
                m_serverClaims.removeAt(i);
                break;
            }
        }
        m_connection->releaseTable(table, exclusive);
        return;
    }
    if (keepsFolderRegistry())
        m_session->registry().releaseTable(m_identity, table, exclusive);
}

} // namespace Engine
