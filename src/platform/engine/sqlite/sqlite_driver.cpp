#include "platform/engine/sqlite/sqlite_driver.h"

#include "platform/engine/engine_error.h"
#include "platform/engine/sqlite/sqlite_error.h"
#include "platform/engine/sqlite/sqlite_schema.h"
#include "platform/engine/sqlite/sqlite_statement.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <sqlite3.h>

namespace Engine {

namespace {

struct SqliteCloser
{
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Runs one statement to its end and returns the first column of its first row.
QString runPragma(sqlite3 *db, const char *sql, const QString &fileName)
{
    auto statement = SqliteStatement::prepare(db, QString::fromLatin1(sql), fileName, false);
    statement->execute();
    QString result;
    if (statement->next())
        result = statement->value(0).toString();
    statement->reset();
    return result;
}

SqliteHandle openHandle(const ConnectionParams &params, const QString &fileName)
{
    const QFileInfo file(fileName);
    const QDir folder = file.absoluteDir();
    if (!folder.exists())
        throw EngineError(ErrorCode::InvalidDirectory,
                          QStringLiteral("The database folder %1 does not exist.").arg(nativePath(folder.path())));
    const bool create = params.createIfMissing && !params.readOnly;
    if (!file.exists() && !create)
        throw EngineError(ErrorCode::InvalidDirectory,
                          QStringLiteral("The database file %1 does not exist.").arg(nativePath(fileName)));

    int flags = params.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (create)
        flags |= SQLITE_OPEN_CREATE;
    // A connection is used by one thread at a time, so SQLite's own mutexes are dead weight.
    flags |= SQLITE_OPEN_NOMUTEX;
#ifdef SQLITE_OPEN_EXRESCODE
    flags |= SQLITE_OPEN_EXRESCODE;
#endif
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(fileName.toUtf8().constData(), &raw, flags, nullptr);
    SqliteHandle db(raw);
    if (rc != SQLITE_OK)
        throw SqliteError::error(db.get(), rc, QStringLiteral("Opening"), fileName);
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), qMax(0, params.busyTimeoutMs));

    // SQLite reads the file only when it first needs to; reading the header
    // now makes a damaged or foreign file fail here rather than on some later query.
    runPragma(db.get(), "PRAGMA schema_version", fileName);

    if (!params.readOnly) {
        // A write-ahead log needs shared memory, which network folders do not
        // give; the classic journal works wherever file locks do.
        const QString mode = runPragma(db.get(), "PRAGMA journal_mode = DELETE", fileName);
        if (mode.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
            throw EngineError(ErrorCode::GeneralSql,
                              QStringLiteral("The database %1 is in journal mode \"%2\" and could not be switched "
                                             "to a rollback journal; close the other programs using it and retry.")
                                  .arg(nativePath(fileName), mode));
    }
    return db;
}

class SqliteConnection final : public Connection
{
public:
    SqliteConnection(SqliteHandle db, const QString &fileName)
        : m_db(std::move(db)), m_fileName(fileName)
    {
    }

    ~SqliteConnection() override
    {
        // Statements first: closing with statements left would keep the file open.
        m_begin.reset();
        m_commit.reset();
        m_rollback.reset();
    }

    const Dialect &dialect() const override { return sqliteDialect(); }

    QString serverVersion() override
    {
        return QStringLiteral("SQLite ") + QLatin1String(sqlite3_libversion());
    }

    std::unique_ptr<Statement> prepare(const QString &sql) override
    {
        return SqliteStatement::prepare(m_db.get(), sql, m_fileName, true);
    }

    void execute(const QString &sql) override
    {
        const QByteArray text = sql.toUtf8();
        const char *next = text.constData();
        const char *end = next + text.size();
        while (next < end) {
            sqlite3_stmt *raw = nullptr;
            const char *tail = nullptr;
            int rc = sqlite3_prepare_v3(m_db.get(), next, int(end - next), 0, &raw, &tail);
            if (rc != SQLITE_OK)
                SqliteError::raise(m_db.get(), rc,
                                   SqliteError::describeStatement(QString::fromUtf8(next, end - next)), m_fileName);
            if (!raw) // only blanks or comments were left
                break;
            const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> statement(raw, sqlite3_finalize);
            do {
                rc = sqlite3_step(raw);
            } while (rc == SQLITE_ROW);
            if (rc != SQLITE_DONE)
                throw SqliteError::error(m_db.get(), rc,
                                         SqliteError::describeStatement(QString::fromUtf8(sqlite3_sql(raw))),
                                         m_fileName);
            next = tail;
        }
    }

    // ---- transactions

    void begin() override
    {
        if (inTransaction())
            throw EngineError(ErrorCode::InvalidState,
                              QStringLiteral("A transaction is already open on the database %1.")
                                  .arg(nativePath(m_fileName)));
        // IMMEDIATE takes the write lock now: with a rollback journal, a
        // transaction that read first and then wants to write can deadlock
        // against another writer, and SQLite would fail it without waiting.
        runCached(m_begin, "BEGIN IMMEDIATE");
    }

    void commit() override
    {
        requireTransaction("commit");
        runCached(m_commit, "COMMIT");
    }

    void rollback() override
    {
        requireTransaction("roll back");
        runCached(m_rollback, "ROLLBACK");
    }

    bool inTransaction() const override { return !sqlite3_get_autocommit(m_db.get()); }

    void savepoint(const QString &name) override
    {
        // Outside a transaction SQLite would open a deferred one here, with the
        // deadlock that begin() avoids.
        requireTransaction("set a savepoint");
        execute(QStringLiteral("SAVEPOINT ") + checkedIdentifier(name));
    }

    void releaseSavepoint(const QString &name) override
    {
        requireTransaction("release a savepoint");
        execute(QStringLiteral("RELEASE SAVEPOINT ") + checkedIdentifier(name));
    }

    void rollbackToSavepoint(const QString &name) override
    {
        requireTransaction("roll back to a savepoint");
        const QString &checked = checkedIdentifier(name);
        // ROLLBACK TO keeps the savepoint, as on the servers; the caller releases it.
        execute(QStringLiteral("ROLLBACK TO SAVEPOINT ") + checked);
    }

    // ---- schema

    QStringList tableNames() override
    {
        auto rows = prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                           "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND name <> ? ORDER BY name"));
        rows->bind(0, InstallationTable);
        rows->execute();
        QStringList names;
        while (rows->next())
            names.append(rows->value(0).toString());
        return names;
    }

    bool hasColumnDefaults(const QString &table) override
    {
        auto rows = prepare(QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE dflt_value IS NOT NULL"));
        rows->bind(0, table);
        rows->execute();
        const bool found = rows->next();
        rows->reset();
        return found;
    }

    bool tableExists(const QString &table) override
    {
        auto rows = prepare(
            QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
        rows->bind(0, table);
        rows->execute();
        const bool found = rows->next();
        rows->reset();
        return found;
    }

    TableDef describeTable(const QString &table) override
    {
        return SqliteSchema::describe(*this, table, m_fileName);
    }

    void createTable(const TableDef &table) override
    {
        const QString createTable = SqliteSchema::createTableSql(table);
        QStringList createIndexes;
        for (const IndexDef &index : table.indexes) {
            if (!index.primary)
                createIndexes.append(SqliteSchema::createIndexSql(table.name, index));
        }
        // The table and its indexes come as one, or not at all.
        atomically([&] {
            execute(createTable);
            for (const QString &sql : createIndexes)
                execute(sql);
        });
    }

    void createIndex(const QString &table, const IndexDef &index) override
    {
        execute(SqliteSchema::createIndexSql(table, index));
    }

    void dropIndex(const QString &table, const QString &index) override
    {
        execute(QStringLiteral("DROP INDEX ") + indexStorageName(checkedIdentifier(table), checkedIdentifier(index)));
    }

    void dropTable(const QString &table) override
    {
        execute(QStringLiteral("DROP TABLE ") + checkedIdentifier(table));
    }

    void renameTable(const QString &from, const QString &to) override
    {
        checkedIdentifier(from);
        checkedIdentifier(to);
        atomically([&] {
            const TableDef def = describeTable(from);
            execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(from, to));
            // Index names carry their table's name, and SQLite cannot rename
            // an index: each one is made again under the new table's name.
            for (const IndexDef &index : def.indexes) {
                if (index.primary || !indexExists(indexStorageName(def.name, index.name)))
                    continue;
                execute(QStringLiteral("DROP INDEX ") + indexStorageName(def.name, index.name));
                execute(SqliteSchema::createIndexSql(to, index));
            }
        });
    }

    // ---- maintenance

    void pack(const QString &table) override
    {
        requireTable(table);
        if (inTransaction())
            throw EngineError(ErrorCode::InvalidState,
                              QStringLiteral("Table %1 cannot be packed inside a transaction.").arg(table));
        // VACUUM rewrites the whole database file, not just this table: SQLite
        // has no per-table compaction. It needs every other session out of
        // the file and waits for them only as long as the busy time-out.
        execute(QStringLiteral("VACUUM"));
    }

    void regenerateIndexes(const QString &table) override
    {
        requireTable(table);
        execute(QStringLiteral("REINDEX ") + table);
    }

    QStringList verify(const QString &table) override
    {
        requireTable(table);
        auto rows = prepare(QStringLiteral("SELECT integrity_check FROM pragma_integrity_check(?)"));
        rows->bind(0, table);
        rows->execute();
        QStringList problems;
        while (rows->next())
            problems.append(rows->value(0).toString());
        if (problems == QStringList{QStringLiteral("ok")})
            problems.clear();
        return problems;
    }

    // ---- identity

    QString installationId() override
    {
        // Read first: a database that has its identifier needs no write lock.
        QString id = readInstallationId();
        if (!id.isEmpty() || inTransaction() || sqlite3_db_readonly(m_db.get(), "main") == 1)
            return id;
        // Two sessions meeting a new database at once write in turn; the
        // second finds the first one's identifier and keeps it.
        atomically([&] {
            execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (installation_id TEXT NOT NULL)").arg(InstallationTable));
            auto insert = prepare(QStringLiteral("INSERT INTO %1 (installation_id) SELECT ? "
                                                 "WHERE NOT EXISTS (SELECT 1 FROM %1)")
                                      .arg(InstallationTable));
            insert->bind(0, QUuid::createUuid().toString(QUuid::WithoutBraces));
            insert->execute();
            insert->reset();
        });
        return readInstallationId();
    }

private:
    // The engine's own table, kept out of the table list.
    static inline const QString InstallationTable = QStringLiteral("kest_installation");

    QString readInstallationId()
    {
        if (!tableExists(InstallationTable))
            return QString();
        auto rows = prepare(QStringLiteral("SELECT installation_id FROM %1 LIMIT 1").arg(InstallationTable));
        rows->execute();
        QString id;
        if (rows->next())
            id = rows->value(0).toString();
        rows->reset();
        return id;
    }

    void runCached(std::unique_ptr<SqliteStatement> &statement, const char *sql)
    {
        if (!statement)
            statement = SqliteStatement::prepare(m_db.get(), QString::fromLatin1(sql), m_fileName, true);
        statement->execute();
    }

    void requireTransaction(const char *action) const
    {
        if (!inTransaction())
            throw EngineError(ErrorCode::InvalidState,
                              QStringLiteral("Cannot %1: no transaction is open on the database %2.")
                                  .arg(QLatin1String(action), nativePath(m_fileName)));
    }

    void requireTable(const QString &table)
    {
        checkedIdentifier(table);
        if (!tableExists(table))
            throw EngineError(ErrorCode::TableNotFound,
                              QStringLiteral("Table %1 does not exist in the database %2.")
                                  .arg(table, nativePath(m_fileName)));
    }

    bool indexExists(const QString &storedName)
    {
        auto rows = prepare(
            QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ? COLLATE NOCASE"));
        rows->bind(0, storedName);
        rows->execute();
        const bool found = rows->next();
        rows->reset();
        return found;
    }

    // Runs `work` so that it takes effect whole or not at all: in its own
    // transaction, or inside the caller's one behind a savepoint.
    template<typename Work>
    void atomically(Work &&work)
    {
        const bool nested = inTransaction();
        if (nested)
            execute(QStringLiteral("SAVEPOINT kest_atomic"));
        else
            begin();
        try {
            work();
        } catch (...) {
            try {
                if (nested)
                    execute(QStringLiteral("ROLLBACK TO SAVEPOINT kest_atomic; RELEASE SAVEPOINT kest_atomic"));
                else
                    rollback();
            } catch (...) {
                // The first error is the one the caller needs to see.
            }
            throw;
        }
        if (nested)
            execute(QStringLiteral("RELEASE SAVEPOINT kest_atomic"));
        else
            commit();
    }

    SqliteHandle m_db;
    QString m_fileName;
    std::unique_ptr<SqliteStatement> m_begin;
    std::unique_ptr<SqliteStatement> m_commit;
    std::unique_ptr<SqliteStatement> m_rollback;
};

} // namespace

std::unique_ptr<Connection> openSqliteConnection(const ConnectionParams &params)
{
    if (params.databaseFile.isEmpty())
        throw EngineError(ErrorCode::InvalidDirectory, QStringLiteral("No SQLite database file is configured."));
    const QString fileName = QFileInfo(params.databaseFile).absoluteFilePath();
    return std::make_unique<SqliteConnection>(openHandle(params, fileName), fileName);
}

} // namespace Engine
