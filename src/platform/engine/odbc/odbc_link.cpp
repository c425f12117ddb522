/*
 * Opens and owns one Qt SQL connection registered through the QODBC driver under a unique name.
 * open() checks the driver, registers and configures the connection, opens it, drops the stored
 * password and keeps the server type for mapping errors. database() hands out the registered
 * connection until close() has run, the destructor closes it and removes the registration, and
 * fail() turns a Qt error into an EngineError naming the data source.
 */
#include "platform/engine/odbc/odbc_link.h"

#include "platform/engine/engine_error.h"
#include "platform/engine/odbc/odbc_dialect.h"

#include <QSqlError>

#include <atomic>

namespace Engine {

namespace {

const QString DriverName = QStringLiteral("QODBC");

QString uniqueConnectionName()
{
    // Atomic, so links opened on different threads still get distinct names; the first one is
    // kest_odbc_1.
    static std::atomic<quint64> counter{0};
    return QStringLiteral("kest_odbc_%1").arg(++counter);
}

QString errorText(const QSqlError &error)
{
    QString text = error.databaseText().simplified();
    const QString driverText = error.driverText().simplified();
    // The driver text leads unless the database text already contains it: driver text D and
    // database text B give "D: B", and an empty B gives just D.
    if (!driverText.isEmpty() && !text.contains(driverText))
        text = text.isEmpty() ? driverText : driverText + QLatin1String(": ") + text;
    return text;
}

} // namespace

std::shared_ptr<OdbcLink> OdbcLink::open(const ConnectionParams &params)
{
    if (!QSqlDatabase::isDriverAvailable(DriverName))
        throw EngineError(ErrorCode::SqlClientMissing, QStringLiteral("The Qt SQL driver for ODBC is not installed."));

    // An empty data source falls back to the database name.
    const QString dataSource = params.dataSource.isEmpty() ? params.databaseName : params.dataSource;
    const QString where = QStringLiteral("ODBC data source \"%1\"").arg(OdbcDialect::withoutPassword(dataSource));
    const QString name = uniqueConnectionName();
    // Built before the local db, so when open fails and throws, db's copy is gone before the
    // link's destructor closes and removes the registration.
    std::shared_ptr<OdbcLink> link(new OdbcLink(name, where));

    QSqlDatabase db = QSqlDatabase::addDatabase(DriverName, name);
    db.setDatabaseName(dataSource);
    db.setUserName(params.userName);
    db.setPassword(params.password);
    // Zero or negative means 10 seconds; 5 gives
    // SQL_ATTR_LOGIN_TIMEOUT=5;SQL_ATTR_CONNECTION_TIMEOUT=5.
    const int timeout = params.connectTimeoutSeconds > 0 ? params.connectTimeoutSeconds : 10;
    QString options = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(timeout);
    if (params.readOnly)
        options += QLatin1String(";SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY");
    db.setConnectOptions(options);
    if (!db.open()) {
        const QSqlError error = db.lastError();
        db.setPassword(QString());
        throw EngineError(OdbcDialect::codeForError(error, QSqlDriver::UnknownDbms),
                          QStringLiteral("Cannot connect to the %1: %2").arg(where, errorText(error)));
    }
    // Qt keeps the password for reconnecting; the open connection no longer needs it.
    db.setPassword(QString());
    link->m_dbms = db.driver()->dbmsType();
    return link;
}

OdbcLink::OdbcLink(QString connectionName, QString where)
    : m_connectionName(std::move(connectionName)), m_where(std::move(where))
{
}

OdbcLink::~OdbcLink()
{
    close();
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase OdbcLink::database() const
{
    if (m_closed)
        throw EngineError(ErrorCode::ConnectionFailed, QStringLiteral("The connection to the %1 is closed.").arg(m_where));
    return QSqlDatabase::database(m_connectionName, false);
}

void OdbcLink::close()
{
    // Closing twice does nothing, so close() and the destructor can both run.
    if (m_closed)
        return;
    m_closed = true;
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    db.close();
}

void OdbcLink::fail(const QSqlError &error) const
{
    throw EngineError(OdbcDialect::codeForError(error, m_dbms),
                      QStringLiteral("%1 (%2)").arg(errorText(error), m_where));
}

} // namespace Engine
