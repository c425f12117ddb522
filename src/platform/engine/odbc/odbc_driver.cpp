/*
 * Implements the engine's Connection over Qt's QODBC driver for SQL Server and Oracle.
 * OdbcConnection holds a shared OdbcLink for the database handle, server kind and error reporting,
 * and a flag recording whether it began a transaction. Calls must follow begin, then commit or
 * rollback, and savepoint calls need an open transaction. Schema operations check names with
 * checkedIdentifier, resolve tables to the server's own spelling and run statements through
 * execute, whose failures go to the link. The class is file-local, so other code gets one through
 * openOdbcConnection.
 */
#include "platform/engine/odbc/odbc_driver.h"

#include "platform/engine/engine_error.h"
#include "platform/engine/odbc/odbc_dialect.h"
#include "platform/engine/odbc/odbc_link.h"
#include "platform/engine/odbc/odbc_statement.h"
#include "platform/engine/odbc/odbc_values.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>

namespace Engine {

namespace {

class OdbcConnection final : public Connection
{
public:
    explicit OdbcConnection(std::shared_ptr<OdbcLink> link) : m_link(std::move(link)) {}
    ~OdbcConnection() override;

    // The dialect is looked up from the link's server kind on each call.
    const Dialect &dialect() const override { return OdbcDialect::dialectFor(m_link->dbms()); }
    QString serverVersion() override;

    std::unique_ptr<Statement> prepare(const QString &sql) override;
    void execute(const QString &sql) override;

    void begin() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override { return m_inTransaction; }
    void savepoint(const QString &name) override;
    void releaseSavepoint(const QString &name) override;
    void rollbackToSavepoint(const QString &name) override;

    QStringList tableNames() override;
    bool tableExists(const QString &table) override;
    TableDef describeTable(const QString &table) override;
    void createTable(const TableDef &table) override;
    void createIndex(const QString &table, const IndexDef &index) override;
    void dropIndex(const QString &table, const QString &index) override;
    void dropTable(const QString &table) override;
    void renameTable(const QString &from, const QString &to) override;

    void pack(const QString &table) override;
    void regenerateIndexes(const QString &table) override;
    QStringList verify(const QString &table) override;

private:
    bool isSqlServer() const { return m_link->dbms() == QSqlDriver::MSSqlServer; }
    bool isOracle() const { return m_link->dbms() == QSqlDriver::Oracle; }
    QString existingTable(const QString &table);
    void requireTransaction(const QString &action) const;
    QString createIndexSql(const QString &table, const IndexDef &index) const;

    std::shared_ptr<OdbcLink> m_link;
    bool m_inTransaction = false;
};

// An open transaction is rolled back directly on the database, with its result ignored, before the
// link is closed.
OdbcConnection::~OdbcConnection()
{
    if (m_inTransaction)
        m_link->database().rollback();
    m_link->close();
}

QString OdbcConnection::serverVersion()
{
    // If the version query fails or returns no row, the driver name is returned instead.
    const QString sql = isOracle() ? QStringLiteral("SELECT banner FROM v$version") : QStringLiteral("SELECT @@VERSION");
    QSqlQuery query(m_link->database());
    if (!query.exec(sql) || !query.next())
        return m_link->database().driverName();
    return query.value(0).toString();
}

std::unique_ptr<Statement> OdbcConnection::prepare(const QString &sql)
{
    return std::make_unique<OdbcStatement>(m_link, sql);
}

void OdbcConnection::execute(const QString &sql)
{
    QSqlQuery query(m_link->database());
    // A failed statement is handed to m_link->fail with the driver's error.
    if (!query.exec(sql))
        m_link->fail(query.lastError());
}

void OdbcConnection::begin()
{
    // Nested transactions are refused with InvalidState; the flag tracks only transactions begun
    // here.
    if (m_inTransaction)
        throw EngineError(ErrorCode::InvalidState, QStringLiteral("A transaction is already active (%1).").arg(m_link->where()));
    QSqlDatabase db = m_link->database();
    if (!db.transaction())
        m_link->fail(db.lastError());
    m_inTransaction = true;
}

void OdbcConnection::commit()
{
    requireTransaction(QStringLiteral("commit"));
    QSqlDatabase db = m_link->database();
    if (!db.commit())
        m_link->fail(db.lastError());
    // The flag is cleared only after the commit call, whereas rollback clears it before calling
    // the server.
    m_inTransaction = false;
}

void OdbcConnection::requireTransaction(const QString &action) const
{
    if (!m_inTransaction)
        throw EngineError(ErrorCode::InvalidState,
                          QStringLiteral("There is no transaction to %1 (%2).").arg(action, m_link->where()));
}

void OdbcConnection::rollback()
{
    requireTransaction(QStringLiteral("roll back"));
    // Clearing first means the connection records no transaction even if the server rollback
    // fails.
    m_inTransaction = false;
    QSqlDatabase db = m_link->database();
    if (!db.rollback())
        m_link->fail(db.lastError());
}

void OdbcConnection::savepoint(const QString &name)
{
    // The name is checked before the transaction, so a bad name reports InvalidValue even with no
    // transaction open. SQL Server uses SAVE TRANSACTION, other servers SAVEPOINT.
    checkedIdentifier(name);
    requireTransaction(QStringLiteral("set a savepoint in"));
    execute((isSqlServer() ? QStringLiteral("SAVE TRANSACTION %1") : QStringLiteral("SAVEPOINT %1"))
                .arg(checkedIdentifier(name)));
}

void OdbcConnection::releaseSavepoint(const QString &name)
{
    checkedIdentifier(name);
    requireTransaction(QStringLiteral("release a savepoint of"));
    // MS SQL Server and Oracle release savepoints with the transaction.
    if (!isSqlServer() && !isOracle())
        execute(QStringLiteral("RELEASE SAVEPOINT %1").arg(name));
}

void OdbcConnection::rollbackToSavepoint(const QString &name)
{
    checkedIdentifier(name);
    requireTransaction(QStringLiteral("roll back to a savepoint of"));
    // SQL Server's form is ROLLBACK TRANSACTION name; other servers use ROLLBACK TO SAVEPOINT.
    execute((isSqlServer() ? QStringLiteral("ROLLBACK TRANSACTION %1") : QStringLiteral("ROLLBACK TO SAVEPOINT %1"))
                .arg(checkedIdentifier(name)));
}

QStringList OdbcConnection::tableNames()
{
    // Only user tables are listed, sorted without regard to case.
    QStringList names = m_link->database().tables(QSql::Tables);
    names.sort(Qt::CaseInsensitive);
    return names;
}

bool OdbcConnection::tableExists(const QString &table)
{
    // A name that is not a plain identifier reports false instead of throwing. Matching ignores
    // case, so "people" finds Oracle's upper-case "PEOPLE".
    return isPlainIdentifier(table) && tableNames().contains(table, Qt::CaseInsensitive);
}

// Returns the server's own spelling of the table and throws TableNotFound when no name matches, so
// later SQL uses the name as stored.
QString OdbcConnection::existingTable(const QString &table)
{
    checkedIdentifier(table);
    for (const QString &name : tableNames()) {
        if (name.compare(table, Qt::CaseInsensitive) == 0)
            return name;
    }
    throw EngineError(ErrorCode::TableNotFound, QStringLiteral("Table \"%1\" does not exist (%2).").arg(table, m_link->where()));
}

// Qt's ODBC driver reports fields and the primary key only: other indexes of
// an ODBC table do not describe back.
TableDef OdbcConnection::describeTable(const QString &table)
{
    const QString stored = existingTable(table);
    QSqlDatabase db = m_link->database();
    const QSqlRecord record = db.record(stored);
    TableDef definition;
    // The definition keeps the caller's spelling, while the record and primary key are read under
    // the stored one.
    definition.name = table;
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        FieldDef def;
        def.name = field.name();
        def.type = field.isAutoValue() ? FieldType::AutoInc : fieldTypeForMetaType(field.metaType());
        // Example: a string column of length 50 stays String with size 50; a length of 0 or above
        // 8000 becomes Memo.
        if (def.type == FieldType::String) {
            // Unbounded text comes back as a string of the server's largest size.
            if (field.length() > 0 && field.length() <= 8000)
                def.size = field.length();
            else
                def.type = FieldType::Memo;
        }
        def.required = field.requiredStatus() == QSqlField::Required;
        definition.fields.append(def);
    }
    // The primary key comes back with its fields in key order, with no name and no descending
    // flag.
    const QSqlIndex primary = db.primaryIndex(stored);
    if (!primary.isEmpty()) {
        IndexDef index;
        index.primary = true;
        index.unique = true;
        for (int i = 0; i < primary.count(); ++i)
            index.fields.append(primary.fieldName(i));
        definition.indexes.append(index);
    }
    return definition;
}

QString OdbcConnection::createIndexSql(const QString &table, const IndexDef &index) const
{
    QStringList fields;
    for (const QString &field : index.fields)
        fields.append(checkedIdentifier(field) + (index.descending ? QLatin1String(" DESC") : QLatin1String("")));
    if (fields.isEmpty())
        throw EngineError(ErrorCode::InvalidValue, QStringLiteral("The index \"%1\" of table \"%2\" has no fields.").arg(index.name, table));
    if (index.primary)
        return QStringLiteral("ALTER TABLE %1 ADD PRIMARY KEY (%2)").arg(table, index.fields.join(QLatin1String(", ")));
    // The server's collation decides case: MS SQL Server's default compares without it.
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
        .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(),
             checkedIdentifier(indexStorageName(table, checkedIdentifier(index.name))), table,
             fields.join(QLatin1String(", ")));
}

void OdbcConnection::createTable(const TableDef &table)
{
    checkedIdentifier(table.name);
    QStringList columns;
    for (const FieldDef &field : table.fields) {
        // Every column says NULL or NOT NULL explicitly; columnTypeSql throws for a field with no
        // storable type before any statement runs.
        columns.append(checkedIdentifier(field.name) + u' ' + OdbcDialect::columnTypeSql(field, m_link->dbms())
                       + (field.required ? QLatin1String(" NOT NULL") : QLatin1String(" NULL")));
    }
    if (const IndexDef *primary = table.primaryIndex()) {
        for (const QString &field : primary->fields)
            checkedIdentifier(field);
        columns.append(QStringLiteral("PRIMARY KEY (%1)").arg(primary->fields.join(QLatin1String(", "))));
    }
    // All statements are built before any runs, so a bad name or type throws before CREATE TABLE.
    // If a later index statement fails, the created table remains.
    QStringList statements{QStringLiteral("CREATE TABLE %1 (%2)").arg(table.name, columns.join(QLatin1String(", ")))};
    for (const IndexDef &index : table.indexes) {
        if (!index.primary)
            statements.append(createIndexSql(table.name, index));
    }
    for (const QString &statement : std::as_const(statements))
        execute(statement);
}

void OdbcConnection::createIndex(const QString &table, const IndexDef &index)
{
    // existingTable supplies the stored spelling, or throws TableNotFound before any SQL runs.
    execute(createIndexSql(existingTable(table), index));
}

void OdbcConnection::dropIndex(const QString &table, const QString &index)
{
    const QString stored = indexStorageName(checkedIdentifier(table), checkedIdentifier(index));
    // SQL Server's DROP INDEX needs the table named with ON; other servers take the index name
    // alone.
    execute(isSqlServer() ? QStringLiteral("DROP INDEX %1 ON %2").arg(stored, table)
                          : QStringLiteral("DROP INDEX %1").arg(stored));
}

void OdbcConnection::dropTable(const QString &table)
{
    execute(QStringLiteral("DROP TABLE %1").arg(checkedIdentifier(table)));
}

void OdbcConnection::renameTable(const QString &from, const QString &to)
{
    checkedIdentifier(from);
    checkedIdentifier(to);
    // Both names are plain identifiers, so they may stand in sp_rename's quotes.
    execute(isSqlServer() ? QStringLiteral("EXEC sp_rename '%1', '%2'").arg(from, to)
                          : QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(from, to));
}

void OdbcConnection::pack(const QString &table)
{
    const QString stored = existingTable(table);
    // existingTable runs first, so a missing table reports TableNotFound rather than NotSupported.
    if (!isSqlServer())
        throw EngineError(ErrorCode::NotSupported, QStringLiteral("Packing a table is not supported on the %1.").arg(m_link->where()));
    execute(QStringLiteral("ALTER TABLE %1 REBUILD").arg(checkedIdentifier(stored)));
}

void OdbcConnection::regenerateIndexes(const QString &table)
{
    const QString stored = existingTable(table);
    if (!isSqlServer())
        throw EngineError(ErrorCode::NotSupported, QStringLiteral("Rebuilding indexes is not supported on the %1.").arg(m_link->where()));
    execute(QStringLiteral("ALTER INDEX ALL ON %1 REBUILD").arg(checkedIdentifier(stored)));
}

QStringList OdbcConnection::verify(const QString &table)
{
    // A missing table throws from existingTable, outside the try, instead of being listed.
    const QString stored = checkedIdentifier(existingTable(table));
    QStringList problems;
    // Only EngineError is caught and its message collected; an empty list means the count query
    // ran.
    try {
        execute(QStringLiteral("SELECT COUNT(*) FROM %1").arg(stored));
    } catch (const EngineError &error) {
        problems.append(error.message());
    }
    return problems;
}

} // namespace

std::unique_ptr<Connection> openOdbcConnection(const ConnectionParams &params)
{
    // The link from OdbcLink::open is moved into the connection, which closes it on destruction.
    return std::make_unique<OdbcConnection>(OdbcLink::open(params));
}

} // namespace Engine

namespace Engine {

bool odbcDriverAvailable()
{
    // True when Qt can load its QODBC driver plugin.
    return QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC"));
}

} // namespace Engine
