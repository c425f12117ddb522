#pragma once

#include "platform/engine/dialect.h"
#include "platform/engine/field_def.h"
#include "platform/engine/identifiers.h"
#include "platform/engine/session_user.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

// The backend interface under the engine: one connection to one database and
// its prepared statements. Tables, queries and services above it are written
// once against this interface; each backend (SQLite, PostgreSQL, ODBC) maps
// its native calls and errors onto it.
//
// Values cross as QVariant: null as an invalid QVariant, integers as qlonglong,
// floats as double, booleans as bool, text as QString, bytes as QByteArray, and
// dates, times and date-times as day numbers (double: days since 30 December
// 1899, the fraction being the time of day). Every failure is an EngineError.
namespace Engine {

enum class Backend { SQLite, PostgreSQL, ODBC };

QString backendName(Backend backend);

struct ConnectionParams
{
    Backend backend = Backend::SQLite;
    QString databaseFile;     // SQLite: the database file
    bool createIfMissing = false; // SQLite: create the file (its folder must exist)
    QString host;             // PostgreSQL
    int port = 0;             // 0: the backend's default
    QString databaseName;     // PostgreSQL, ODBC
    QString schema;           // PostgreSQL: the schema the tables live in (created when missing); empty: public
    QString userName;
    QString password;         // never traced or shown
    QString dataSource;       // ODBC data source name or connection string
    bool readOnly = false;
    int connectTimeoutSeconds = 10;
    int busyTimeoutMs = 10000; // how long a writer waits for another writer's lock
    // PostgreSQL: libpq's sslmode (disable, allow, prefer, require, verify-ca,
    // verify-full; empty: libpq's default) and the root certificate that
    // vouches for the server (empty: libpq's default file).
    QString sslMode;
    QString sslRootCert;
    // PostgreSQL: a statement that runs longer is cancelled by the server, so
    // no caller waits for ever on a stuck one (0: no limit).
    int statementTimeoutSeconds = 0;
    // Who the session belongs to (the network user name), for the server's
    // list of sessions; set by the database for its own connection.
    QString clientUser;
};

class Statement
{
public:
    virtual ~Statement() = default;

    // Parameters are written "?" in the SQL text and numbered from 0. The
    // type says how to store a value whose QVariant alone is ambiguous (a day
    // number for a date column); Unknown infers it from the QVariant.
    virtual int parameterCount() const = 0;
    virtual void bind(int index, const QVariant &value, FieldType type = FieldType::Unknown) = 0;

    // Runs the statement; rows of a query are then read with next().
    virtual void execute() = 0;
    // Starts the query with the values bound now, so that an execute() with
    // the same values soon after finds its rows ready or on their way (a scan
    // asks for its next page this way while it reads the current one). Only
    // where the backend can and canExecuteAhead() says so; nothing happens
    // elsewhere, and the later execute() runs as always.
    virtual bool canExecuteAhead() const { return false; }
    virtual void executeAhead() {}
    // Moves to the next row; false after the last one.
    virtual bool next() = 0;
    // Ends the reading and releases what the statement holds (locks, results);
    // the statement can be bound and executed again.
    virtual void reset() = 0;
    virtual qint64 rowsAffected() const = 0;

    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    virtual FieldType columnType(int column) const = 0;
    virtual bool isNull(int column) const = 0;
    virtual QVariant value(int column) const = 0;
};

class Connection
{
public:
    virtual ~Connection() = default;

    // The SQL of the server behind the connection: what generic SQL and the
    // statements the program writes itself ask of it.
    virtual const Dialect &dialect() const = 0;
    virtual QString serverVersion() = 0;

    // SQL with "?" placeholders; prepared once, run many times.
    virtual std::unique_ptr<Statement> prepare(const QString &sql) = 0;

    static constexpr int DefaultRowsPerFetch = 10000;

    // A query whose rows are read as they come, so that a scan over millions
    // of rows never holds the whole result: SQLite steps row by row anyway; a
    // server reads through a cursor, `rowsPerFetch` (at least 1) rows a time.
    // On a server the cursor needs a transaction. Outside the caller's the
    // read runs in a read-only one of its own until its last row, reset() or
    // an error: a transaction begun meanwhile is refused and a write fails,
    // so writes that go along with a streaming read belong in a transaction
    // begun before it (the read never ends the caller's transaction).
    virtual std::unique_ptr<Statement> prepareStreaming(const QString &sql, int rowsPerFetch)
    {
        Q_UNUSED(rowsPerFetch);
        return prepare(sql);
    }

    // A query read once front to back, on a connection kept for such reads
    // (Database::bulkReadStatement opens one beside its own): run as one
    // ordinary query, which a server may plan with parallel workers, its rows
    // handed out as they arrive. The connection serves one such read at a
    // time; nullptr when another is alive, or when the backend has nothing
    // better than prepareStreaming for it.
    virtual std::unique_ptr<Statement> prepareBulkRead(const QString &sql)
    {
        Q_UNUSED(sql);
        return nullptr;
    }
    // Whether the backend has such a read (prepareBulkRead), worth a second
    // connection of the database's own (a server that may read in parallel).
    virtual bool readsInBulk() const { return false; }

    // Runs statements without results (DDL, maintenance).
    virtual void execute(const QString &sql) = 0;
    // The same for work that may rightly run long (copying a whole table): a
    // server runs it without the statement time-out meant for the windows.
    virtual void executeLong(const QString &sql) { execute(sql); }

    // Transactions. Savepoints nest inside a transaction, so a failed insert
    // can be undone without losing the work around it.
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;
    virtual void savepoint(const QString &name) = 0;
    virtual void releaseSavepoint(const QString &name) = 0;
    // Undoes the work since the savepoint; the savepoint stays until released.
    virtual void rollbackToSavepoint(const QString &name) = 0;
    // Releases one savepoint and sets the next; a server that takes several
    // statements in one call does both in one round trip.
    virtual void replaceSavepoint(const QString &released, const QString &name)
    {
        releaseSavepoint(released);
        savepoint(name);
    }

    // Schema. Names are plain identifiers (letters, digits, "_"), written
    // unquoted; PostgreSQL folds them to lower case, lookups ignore case.
    virtual QStringList tableNames() = 0;
    virtual bool tableExists(const QString &table) = 0;
    // Fields in table order with types and sizes, and every index. TableNotFound when missing.
    virtual TableDef describeTable(const QString &table) = 0;
    virtual void createTable(const TableDef &table) = 0;
    virtual void createIndex(const QString &table, const IndexDef &index) = 0;
    virtual void dropIndex(const QString &table, const QString &index) = 0;
    virtual void dropTable(const QString &table) = 0;
    virtual void renameTable(const QString &from, const QString &to) = 0;
    // Whether a column of the table has a default value (an AutoInc key's
    // numbering aside). Inserts leave out the fields left empty only then, so
    // the defaults apply; otherwise one statement naming every field serves
    // every insert. True when the backend cannot tell.
    virtual bool hasColumnDefaults(const QString &table)
    {
        Q_UNUSED(table);
        return true;
    }

    // Maintenance: reclaim the space of deleted rows, rebuild the indexes,
    // and check a table (problems found; empty when sound).
    virtual void pack(const QString &table) = 0;
    virtual void regenerateIndexes(const QString &table) = 0;
    virtual QStringList verify(const QString &table) = 0;

    // Whether the connection is known to be gone: the server ended it or the
    // network failed. Every statement fails with ConnectionFailed from then on.
    virtual bool isLost() const { return false; }

    // The form in which the server keeps a role's password, computed here so
    // that the password itself never reaches the server nor its log. Empty
    // where the backend keeps no roles of its own.
    virtual QString passwordVerifier(const QString &role, const QString &password)
    {
        Q_UNUSED(role);
        Q_UNUSED(password);
        return QString();
    }

    // The installation identifier kept in the database, created by the first
    // connection that asks; empty where the backend keeps none or the
    // database cannot be written.
    virtual QString installationId() { return QString(); }

    // Who uses the database, where the server itself can tell (PostgreSQL).
    // The server holds a table's claims for the connection's life, so those
    // of a client that crashed or lost its connection go with it. Where
    // tracksSessions is false the session registry in the network control
    // folder serves instead.
    virtual bool tracksSessions() const { return false; }
    // Registers the use of a table; TableInUse when another session holds it
    // and either use is exclusive. Claims are counted.
    virtual void claimTable(const QString &table, bool exclusive)
    {
        Q_UNUSED(table);
        Q_UNUSED(exclusive);
    }
    virtual void releaseTable(const QString &table, bool exclusive)
    {
        Q_UNUSED(table);
        Q_UNUSED(exclusive);
    }
    // The sessions connected to the installation, this one included
    // (thisSession); with a table, those that hold it.
    virtual QList<SessionUser> sessions(const QString &table)
    {
        Q_UNUSED(table);
        return {};
    }
};

// Index names are per table in the system (every lookup table has its
// "ALL_IDX_") but per database or schema in SQL: stored as table + "__" + name.
QString indexStorageName(const QString &table, const QString &index);
// The index's own name from its stored name; empty when it belongs to no table of ours.
QString indexNameFromStorage(const QString &table, const QString &storedName);


} // namespace Engine
