/*
 * Wraps one shared PostgresLink as the engine's Connection, turning each call into SQL on that
 * link or handing it to PostgresSchema, PostgresSessions and the statement classes, which share
 * the same link. Two helpers carry most of the logic: withoutStatementTimeout lifts the statement
 * time-out around maintenance work, and atomically groups several DDL statements in their own
 * transaction, or in a savepoint when one is already open. The link can hold either the caller's
 * transaction or the read-only one a streaming read opened for itself. begin refuses to start
 * while the latter is open, and inTransaction does not count it, so callers see only their own
 * transactions.
 */
#include "platform/engine/postgres/postgres_driver.h"

#include "platform/engine/engine_error.h"
#include "platform/engine/postgres/postgres_bulk_read_statement.h"
#include "platform/engine/postgres/postgres_cursor_statement.h"
#include "platform/engine/postgres/postgres_link.h"
#include "platform/engine/postgres/postgres_schema.h"
#include "platform/engine/postgres/postgres_sessions.h"
#include "platform/engine/postgres/postgres_statement.h"

namespace Engine {

namespace {

// Reachable only through openPostgresConnection below; every statement it prepares holds the same
// link, so state such as the open transaction is shared between them.
class PostgresConnection final : public Connection
{
public:
    // m_statementTimeout only records whether the parameters set a positive time-out; the time-out
    // itself is applied when the link opens.
    PostgresConnection(std::shared_ptr<PostgresLink> link, const ConnectionParams &params)
        : m_link(std::move(link)), m_schema(params.schema), m_statementTimeout(params.statementTimeoutSeconds > 0)
    {
    }
    // Statements that outlive the connection find the link closed.
    ~PostgresConnection() override { m_link->close(); }

    const Dialect &dialect() const override { return postgresDialect(); }
    QString serverVersion() override;

    std::unique_ptr<Statement> prepare(const QString &sql) override;
    std::unique_ptr<Statement> prepareStreaming(const QString &sql, int rowsPerFetch) override;
    std::unique_ptr<Statement> prepareBulkRead(const QString &sql) override;
    // Even so, prepareBulkRead returns nullptr whenever the link refuses the bulk-read claim.
    bool readsInBulk() const override { return true; }
    void execute(const QString &sql) override;
    // Runs the text as-is through the link, with the time-out lifted as in the maintenance calls.
    void executeLong(const QString &sql) override
    {
        withoutStatementTimeout([&] { m_link->exec(sql); });
    }

    void begin() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;
    void savepoint(const QString &name) override;
    void releaseSavepoint(const QString &name) override;
    void rollbackToSavepoint(const QString &name) override;
    void replaceSavepoint(const QString &released, const QString &name) override;

    QStringList tableNames() override;
    bool tableExists(const QString &table) override;
    bool hasColumnDefaults(const QString &table) override;
    TableDef describeTable(const QString &table) override;
    void createTable(const TableDef &table) override;
    void createIndex(const QString &table, const IndexDef &index) override;
    void dropIndex(const QString &table, const QString &index) override;
    void dropTable(const QString &table) override;
    void renameTable(const QString &from, const QString &to) override;

    void pack(const QString &table) override;
    void regenerateIndexes(const QString &table) override;
    QStringList verify(const QString &table) override;

    bool isLost() const override { return m_link->isLost(); }
    QString passwordVerifier(const QString &role, const QString &password) override;
    bool tracksSessions() const override { return true; }
    void claimTable(const QString &table, bool exclusive) override
    {
        PostgresSessions::claimTable(*m_link, m_schema, table, exclusive);
    }
    void releaseTable(const QString &table, bool exclusive) override
    {
        PostgresSessions::releaseTable(*m_link, m_schema, table, exclusive);
    }
    QList<SessionUser> sessions(const QString &table) override
    {
        return PostgresSessions::sessions(*m_link, m_schema, table);
    }

private:
    // Maintenance may rightly run longer than any statement a window waits for.
    template<typename Work>
    void withoutStatementTimeout(Work &&work);
    QStringList verifyChecks(const QString &table);
    unsigned existingTable(const QString &table);
    void requireTransaction(const QString &action);
    template<typename Work>
    void atomically(Work &&work);
    void undoQuietly(const char *sql);

    std::shared_ptr<PostgresLink> m_link;
    QString m_schema;
    bool m_statementTimeout = false;
};

template<typename Work>
void PostgresConnection::withoutStatementTimeout(Work &&work)
{
    // With no time-out configured there is nothing to lift, and no SET is sent.
    if (!m_statementTimeout) {
        work();
        return;
    }
    // SET LOCAL inside a transaction ends with it; outside one the session's
    // setting is put back (RESET returns to the connection's own value).
    if (m_link->inTransaction()) {
        m_link->exec(QStringLiteral("SET LOCAL statement_timeout = 0"));
        work();
        return;
    }
    // Outside a transaction the setting is session-wide, so it must be put back on both the normal
    // and the failing path.
    m_link->exec(QStringLiteral("SET statement_timeout = 0"));
    try {
        work();
    } catch (...) {
        try {
            // A lost link has no session left to restore, and sending RESET would only raise a
            // second error.
            if (!m_link->isLost())
                m_link->exec(QStringLiteral("RESET statement_timeout"));
        } catch (const EngineError &) {
            // The first error is the one to report.
        }
        throw;
    }
    // On success a failing RESET is not swallowed: its error reaches the caller.
    m_link->exec(QStringLiteral("RESET statement_timeout"));
}

QString PostgresConnection::passwordVerifier(const QString &role, const QString &password)
{
    // The clear text is kept in a buffer of its own so it can be overwritten right after libpq has
    // used it.
    QByteArray clear = password.toUtf8();
    // The server's password_encryption decides the form (SCRAM-SHA-256 by default).
    char *verifier = PQencryptPasswordConn(m_link->handle(), clear.constData(), role.toUtf8().constData(), nullptr);
    clear.fill('\0');
    // libpq returns null on failure and leaves the reason in the connection's error message, which
    // is quoted here.
    if (!verifier)
        throw EngineError(ErrorCode::GeneralSql, QStringLiteral("Cannot prepare the password of %1 (PostgreSQL %2): %3")
                                                     .arg(role, m_link->where(),
                                                          QString::fromUtf8(PQerrorMessage(m_link->handle())).simplified()));
    // The verifier is copied before PQfreemem, because libpq allocated it and must free it.
    const QString result = QString::fromLatin1(verifier);
    PQfreemem(verifier);
    return result;
}

QString PostgresConnection::serverVersion()
{
    // One row with one column is expected; the text is returned unchanged.
    const PgResult result = m_link->query("SELECT pg_catalog.version()");
    return QString::fromUtf8(PQgetvalue(result.get(), 0, 0));
}

std::unique_ptr<Statement> PostgresConnection::prepare(const QString &sql)
{
    return std::make_unique<PostgresStatement>(m_link, sql);
}

std::unique_ptr<Statement> PostgresConnection::prepareStreaming(const QString &sql, int rowsPerFetch)
{
    return std::make_unique<PostgresCursorStatement>(m_link, sql, rowsPerFetch);
}

std::unique_ptr<Statement> PostgresConnection::prepareBulkRead(const QString &sql)
{
    // When the claim is refused no statement is built, and the caller gets nullptr.
    if (!m_link->claimBulkRead())
        return nullptr;
    return std::make_unique<PostgresBulkReadStatement>(m_link, sql);
}

void PostgresConnection::execute(const QString &sql)
{
    m_link->exec(sql);
}

void PostgresConnection::begin()
{
    // The read-only transaction of a streaming read cannot take the caller's writes.
    if (m_link->inReadTransaction())
        throw EngineError(ErrorCode::InvalidState,
                          QStringLiteral("A streaming read is open outside a transaction; begin the transaction "
                                         "before the read, or finish the read first (PostgreSQL %1).")
                              .arg(m_link->where()));
    // Checked second because the link also reports a transaction while a read transaction is open;
    // the first check gives the more specific message.
    if (m_link->inTransaction())
        throw EngineError(ErrorCode::InvalidState,
                          QStringLiteral("A transaction is already active (PostgreSQL %1).").arg(m_link->where()));
    m_link->exec(QStringLiteral("BEGIN"));
}

void PostgresConnection::requireTransaction(const QString &action)
{
    // A lost connection has no transaction either; say what really happened.
    m_link->handle();
    // This is the connection's own inTransaction, so a streaming read's transaction is never
    // treated as one to commit or roll back.
    if (!inTransaction())
        throw EngineError(ErrorCode::InvalidState, QStringLiteral("There is no transaction to %1 (PostgreSQL %2).")
                                                       .arg(action, m_link->where()));
}

void PostgresConnection::commit()
{
    requireTransaction(QStringLiteral("commit"));
    // Whatever happens below, the transaction and the cursors declared in it end.
    m_link->transactionEnded();
    // PostgreSQL answers COMMIT of a failed transaction with a silent rollback;
    // the caller must hear that its work is gone.
    if (m_link->transactionFailed()) {
        // ROLLBACK takes the session out of its aborted state before the error is thrown, so the
        // connection can be used again.
        m_link->exec(QStringLiteral("ROLLBACK"));
        throw EngineError(ErrorCode::GeneralSql,
                          QStringLiteral("The transaction was rolled back because a statement in it failed "
                                         "(PostgreSQL %1).")
                              .arg(m_link->where()));
    }
    m_link->exec(QStringLiteral("COMMIT"));
}

void PostgresConnection::rollback()
{
    requireTransaction(QStringLiteral("roll back"));
    // As in commit, the link is told first, so it counts the transaction as ended even if ROLLBACK
    // throws.
    m_link->transactionEnded();
    m_link->exec(QStringLiteral("ROLLBACK"));
}

bool PostgresConnection::inTransaction() const
{
    // A streaming read's own transaction is none of the caller's.
    return m_link->inTransaction() && !m_link->inReadTransaction();
}

void PostgresConnection::savepoint(const QString &name)
{
    // The name is checked before the transaction, so a bad name is the error reported even when no
    // transaction is open; the second call yields the text for the SQL.
    PostgresSchema::checkedName(name);
    requireTransaction(QStringLiteral("set a savepoint in"));
    m_link->exec(QStringLiteral("SAVEPOINT %1").arg(PostgresSchema::checkedName(name)));
}

void PostgresConnection::releaseSavepoint(const QString &name)
{
    PostgresSchema::checkedName(name);
    requireTransaction(QStringLiteral("release a savepoint of"));
    m_link->exec(QStringLiteral("RELEASE SAVEPOINT %1").arg(PostgresSchema::checkedName(name)));
}

void PostgresConnection::replaceSavepoint(const QString &released, const QString &name)
{
    // Both statements go out in one exec. Here the names are checked only while the text is built,
    // after the transaction check.
    requireTransaction(QStringLiteral("set a savepoint in"));
    m_link->exec(QStringLiteral("RELEASE SAVEPOINT %1; SAVEPOINT %2")
                     .arg(PostgresSchema::checkedName(released), PostgresSchema::checkedName(name)));
}

void PostgresConnection::rollbackToSavepoint(const QString &name)
{
    PostgresSchema::checkedName(name);
    requireTransaction(QStringLiteral("roll back to a savepoint of"));
    m_link->exec(QStringLiteral("ROLLBACK TO SAVEPOINT %1").arg(PostgresSchema::checkedName(name)));
}

QStringList PostgresConnection::tableNames()
{
    return PostgresSchema::tableNames(*m_link);
}

bool PostgresConnection::tableExists(const QString &table)
{
    // A name that is not a plain identifier yields false instead of an error.
    return isPlainIdentifier(table) && PostgresSchema::tableOid(*m_link, table).has_value();
}

// Identity columns number themselves without an entry in pg_attrdef.
bool PostgresConnection::hasColumnDefaults(const QString &table)
{
    // existingTable raises TableNotFound for a missing table; the oid goes in as $1, and defaults
    // of dropped columns are ignored.
    const PgResult result = m_link->query(
        "SELECT 1 FROM pg_catalog.pg_attrdef d JOIN pg_catalog.pg_attribute a "
        "ON a.attrelid = d.adrelid AND a.attnum = d.adnum WHERE d.adrelid = $1 AND NOT a.attisdropped LIMIT 1",
        {QByteArray::number(existingTable(table))});
    return PQntuples(result.get()) > 0;
}

TableDef PostgresConnection::describeTable(const QString &table)
{
    return PostgresSchema::describeTable(*m_link, PostgresSchema::checkedName(table));
}

unsigned PostgresConnection::existingTable(const QString &table)
{
    // An empty optional means no such table in the schema.
    const std::optional<unsigned> oid = PostgresSchema::tableOid(*m_link, PostgresSchema::checkedName(table));
    if (!oid)
        throw EngineError(ErrorCode::TableNotFound,
                          QStringLiteral("Table \"%1\" does not exist (PostgreSQL %2).").arg(table, m_link->where()));
    return *oid;
}

template<typename Work>
void PostgresConnection::atomically(Work &&work)
{
    // Several DDL statements land together or not at all. Inside the caller's
    // transaction a savepoint does it, and keeps that transaction usable when one fails.
    const bool nested = m_link->inTransaction();
    // nested is fixed before anything runs, so the undo below matches what was opened; the
    // savepoint name is always kest_ddl.
    m_link->exec(nested ? QStringLiteral("SAVEPOINT kest_ddl") : QStringLiteral("BEGIN"));
    try {
        work();
        m_link->exec(nested ? QStringLiteral("RELEASE SAVEPOINT kest_ddl") : QStringLiteral("COMMIT"));
    } catch (...) {
        // Rolling back to the savepoint and then releasing it leaves the caller's transaction as
        // it was before the work, still usable.
        undoQuietly(nested ? "ROLLBACK TO SAVEPOINT kest_ddl; RELEASE SAVEPOINT kest_ddl" : "ROLLBACK");
        throw;
    }
}

void PostgresConnection::undoQuietly(const char *sql)
{
    // The error being thrown says what went wrong; a failing undo (a lost link) adds nothing.
    try {
        // The result is cleared unchecked. handle() can throw on a lost link, and that is
        // swallowed as well.
        PQclear(PQexec(m_link->handle(), sql));
    } catch (const EngineError &) {
    }
}

void PostgresConnection::createTable(const TableDef &table)
{
    // The SQL is built before any transaction opens, so an error in building it leaves the server
    // untouched.
    const QStringList statements = PostgresSchema::createTableSql(table);
    atomically([&] {
        for (const QString &statement : statements)
            m_link->exec(statement);
    });
}

void PostgresConnection::createIndex(const QString &table, const IndexDef &index)
{
    // Gives TableNotFound before describeTable runs; the described fields feed createIndexSql.
    existingTable(table);
    const QList<FieldDef> fields = describeTable(table).fields;
    const QString sql = PostgresSchema::createIndexSql(table, index, fields);
    // Indexing a large table may rightly take longer than a window waits.
    withoutStatementTimeout([&] { m_link->exec(sql); });
}

void PostgresConnection::dropIndex(const QString &table, const QString &index)
{
    const unsigned oid = existingTable(table);
    const QList<PostgresSchema::StoredIndex> stored = PostgresSchema::storedIndexes(*m_link, oid);
    // The primary index has no name of its own: an empty name drops the primary key.
    const QString wanted = index.isEmpty() ? QString() : indexStorageName(table, PostgresSchema::checkedName(index));
    for (const PostgresSchema::StoredIndex &candidate : stored) {
        // An empty name stops at the first primary index; a named one matches storage names
        // case-insensitively.
        if (index.isEmpty() && candidate.primary) {
            // A primary key's index carries the constraint's name.
            m_link->exec(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2")
                             .arg(table, PostgresSchema::checkedName(candidate.storedName)));
            return;
        }
        if (!wanted.isEmpty() && candidate.storedName.compare(wanted, Qt::CaseInsensitive) == 0) {
            m_link->exec(QStringLiteral("DROP INDEX %1").arg(PostgresSchema::checkedName(candidate.storedName)));
            return;
        }
    }
    // Reached when nothing matched; the message names "primary" when the primary key was asked
    // for.
    throw EngineError(ErrorCode::IndexNotFound,
                      QStringLiteral("Table \"%1\" has no index \"%2\" (PostgreSQL %3).")
                          .arg(table, index.isEmpty() ? QStringLiteral("primary") : index, m_link->where()));
}

void PostgresConnection::dropTable(const QString &table)
{
    // No existence check is made here; whatever the server answers for a missing table comes back
    // through the link.
    m_link->exec(QStringLiteral("DROP TABLE %1").arg(PostgresSchema::checkedName(table)));
}

void PostgresConnection::renameTable(const QString &from, const QString &to)
{
    // The source table must exist, and the new name passes checkedName before any SQL is built.
    const unsigned oid = existingTable(from);
    PostgresSchema::checkedName(to);
    // Index names start with their table's name; they follow the table.
    QStringList statements{QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(from, to)};
    for (const PostgresSchema::StoredIndex &index : PostgresSchema::storedIndexes(*m_link, oid)) {
        // An empty name means the stored name is not derived from the old table name, so that
        // index keeps its name, as the primary key's does.
        const QString name = indexNameFromStorage(from, index.storedName);
        if (index.primary || name.isEmpty())
            continue;
        statements.append(QStringLiteral("ALTER INDEX %1 RENAME TO %2")
                              .arg(PostgresSchema::checkedName(index.storedName),
                                   PostgresSchema::checkedName(indexStorageName(to, name))));
    }
    // The table and its indexes are renamed together, or none of them is.
    atomically([&] {
        for (const QString &statement : statements)
            m_link->exec(statement);
    });
}

void PostgresConnection::pack(const QString &table)
{
    // PostgreSQL refuses VACUUM inside a transaction block. The link's flag is used, so a
    // streaming read's own transaction also blocks the call.
    if (m_link->inTransaction())
        throw EngineError(ErrorCode::InvalidState,
                          QStringLiteral("Table \"%1\" cannot be packed inside a transaction (PostgreSQL %2).")
                              .arg(table, m_link->where()));
    const QString sql = QStringLiteral("VACUUM (FULL) %1").arg(PostgresSchema::checkedName(table));
    withoutStatementTimeout([&] { m_link->exec(sql); });
}

void PostgresConnection::regenerateIndexes(const QString &table)
{
    // Rebuilding every index of a large table may run long, so the time-out is lifted as for
    // VACUUM.
    const QString sql = QStringLiteral("REINDEX TABLE %1").arg(PostgresSchema::checkedName(table));
    withoutStatementTimeout([&] { m_link->exec(sql); });
}

QStringList PostgresConnection::verify(const QString &table)
{
    QStringList problems;
    // All the checks, including the catalog queries between them, run with the time-out lifted.
    withoutStatementTimeout([&] { problems = verifyChecks(table); });
    return problems;
}

QStringList PostgresConnection::verifyChecks(const QString &table)
{
    // A missing table throws TableNotFound rather than showing up as a problem in the list.
    const unsigned oid = existingTable(table);
    QStringList problems;
    // Each check runs on its own: a failing one must not spoil the caller's
    // transaction nor stop the checks after it.
    const auto check = [&](const QString &sql) {
        // atomically wraps each check in its own BEGIN/COMMIT, or savepoint, so a failed check is
        // undone before the next one starts.
        try {
            atomically([&] { m_link->exec(sql); });
        } catch (const EngineError &error) {
            // A lost connection ends verification, because the later checks could not run.
            if (error.code() == ErrorCode::ConnectionFailed)
                throw;
            problems.append(error.message());
        }
    };
    // Reading every row finds pages the server cannot read.
    check(QStringLiteral("SELECT count(*) FROM %1").arg(table));

    // The B-tree checker, where an administrator installed it.
    const PgResult amcheck = m_link->query(
        "SELECT n.nspname FROM pg_catalog.pg_extension e "
        "JOIN pg_catalog.pg_namespace n ON n.oid = e.extnamespace WHERE e.extname = 'amcheck'");
    // Without the extension, only the full scan above is reported.
    if (PQntuples(amcheck.get()) == 0)
        return problems;
    const QString schema = QString::fromUtf8(PQgetvalue(amcheck.get(), 0, 0));
    // The schema name is pasted into SQL, so any name that is not a plain identifier skips the
    // index checks.
    if (!isPlainIdentifier(schema))
        return problems;
    const PgResult indexes = m_link->query(
        "SELECT i.indexrelid FROM pg_catalog.pg_index i JOIN pg_catalog.pg_class c ON c.oid = i.indexrelid "
        "JOIN pg_catalog.pg_am am ON am.oid = c.relam WHERE i.indrelid = $1 AND am.amname = 'btree'",
        {QByteArray::number(oid)});
    for (int row = 0; row < PQntuples(indexes.get()); ++row) {
        // libpq returns the oid as decimal text, parsed here into a number.
        const qulonglong indexOid = QByteArrayView(PQgetvalue(indexes.get(), row, 0)).toULongLong();
        // The number is cast to oid, then to regclass, the argument type bt_index_check takes.
        check(QStringLiteral("SELECT %1.bt_index_check(%2::pg_catalog.oid::pg_catalog.regclass)").arg(schema).arg(indexOid));
    }
    return problems;
}

} // namespace

std::unique_ptr<Connection> openPostgresConnection(const ConnectionParams &params)
{
    // PostgresLink::open makes the connection, and the same parameters supply the schema and the
    // time-out flag.
    return std::make_unique<PostgresConnection>(PostgresLink::open(params), params);
}

} // namespace Engine
