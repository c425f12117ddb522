#pragma once

#include "database/catalog_name_conversion.h"
#include "platform/engine/driver.h"

#include <QString>
#include <QStringList>

class SqlDialect;
class TIniMemo;

namespace Engine {
class Database;
class Session;
} // namespace Engine

// The SQL connection settings of KestSys.ini and what they turn into: the
// engine parameter list, the engine's connection settings, and the alias the
// tables are opened under.
//
// KestSys.ini:
//   [Settings] DriverType      0 MS SQL Server, 1 Oracle, 2 PostgreSQL (default 0)
//   [Settings] ForceTransactions, SQLLoaded
//   [MSSQL] / [ORACLE] / [PostgreSQL]
//       ServerName    MS SQL Server and Oracle: the ODBC data source;
//                     PostgreSQL: host or host:port ([v6 address]:port)
//       DatabaseName, UserName, HostName
//       Password      scrambled (see password_scrambler.h)
//       UseLangDriver, LangDriver
//       Schema        PostgreSQL only: the schema of the tables (empty: public),
//                     so several server directories can share one database
//       SslMode       PostgreSQL only: libpq's sslmode (default prefer);
//                     verify-full checks the server's certificate and name
//       SslRootCert   PostgreSQL only: the root certificate that vouches for
//                     the server; a relative path is taken from KestSys.ini's folder
//       StatementTimeout  PostgreSQL only: seconds a statement may run before
//                     the server cancels it (default 60, 0 for no limit)
//
// An empty Password passes none: libpq's own means then log in (~/.pgpass or
// PGPASSFILE, peer, GSSAPI, a client certificate), and KestSys.ini need not
// hold a password at all.
//
// The password lives here and in the parameter list in the clear, as the
// engine needs it: neither may be traced or shown.
class TQuilSQLConnect
{
public:
    TQuilSQLConnect();

    // The name every table of the catalog is opened under: "Morvane_Kest_".
    static QString aliasName();

    // Reads the settings of KestSys.ini and fills the parameter list. KestError
    // "SQL settings are not valid or not initialized." when HostName,
    // ServerName and DatabaseName are all empty; KestError for an unknown
    // DriverType, a password that cannot be unscrambled or a bad port.
    void applySettings(TIniMemo &settings);
    // KestAdm after a successful connect: [Settings] Driver and DriverType, and
    // ServerName, UserName, HostName and the scrambled Password in the driver's
    // section. Nothing is written when the password cannot be scrambled.
    void saveSettings(TIniMemo &settings) const;

    DriverType driverType() const { return m_driverType; }
    void setDriverType(DriverType type) { m_driverType = type; }
    const SqlDialect &dialect() const;
    // "MSSQL", "ORACLE" or "POSTGRESQL".
    QString driverName() const;

    QString serverName() const { return m_serverName; }
    void setServerName(const QString &name) { m_serverName = name; }
    QString userName() const { return m_userName; }
    void setUserName(const QString &name) { m_userName = name; }
    QString hostName() const { return m_hostName; }
    void setHostName(const QString &name) { m_hostName = name; }
    QString password() const { return m_password; }
    void setPassword(const QString &password) { m_password = password; }
    QString databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString &name) { m_databaseName = name; }
    QString schema() const { return m_schema; }
    void setSchema(const QString &schema) { m_schema = schema; }
    int useLangDriver() const { return m_useLangDriver; }
    void setUseLangDriver(int use) { m_useLangDriver = use; }
    QString langDriver() const { return m_langDriver; }
    void setLangDriver(const QString &driver) { m_langDriver = driver; }
    QString sslMode() const { return m_sslMode; }
    void setSslMode(const QString &mode) { m_sslMode = mode; }
    QString sslRootCert() const { return m_sslRootCert; }
    void setSslRootCert(const QString &file) { m_sslRootCert = file; }
    int statementTimeoutSeconds() const { return m_statementTimeoutSeconds; }
    void setStatementTimeoutSeconds(int seconds) { m_statementTimeoutSeconds = seconds; }
    bool forceTransactions() const { return m_forceTransactions; }

    static constexpr int DefaultStatementTimeoutSeconds = 60;
    bool sqlLoaded() const { return m_sqlLoaded; }

    // Whether rows are written inside explicit transactions (SQL mode only).
    bool transactionsUsed() const;

    // The engine parameter list, "NAME=value" each, empty values left out:
    //   MS SQL Server: HOST NAME, SERVER NAME, USER NAME, PASSWORD, LANGDRIVER
    //                  (only with UseLangDriver 1)
    //   Oracle:        SERVER NAME, USER NAME, PASSWORD, ENABLE BCD=TRUE,
    //                  ENABLE INTEGERS=TRUE
    //   PostgreSQL:    SERVER NAME, DATABASE NAME, SCHEMA, USER NAME, PASSWORD
    // Built by applySettings and buildParams.
    const QStringList &params() const { return m_params; }
    // Refills the list from the current values; the same check as applySettings.
    void buildParams();

    // The engine's connection settings: MS SQL Server and Oracle through ODBC
    // (the data source is ServerName), PostgreSQL directly (host and optional
    // port from ServerName, the schema, SSL and the statement time-out).
    // KestError for a ServerName whose port is not a number from 1 to 65535.
    Engine::ConnectionParams connectionParams() const;
    // Makes the alias known to the session and returns its database (not yet
    // opened). Opening reports a missing Qt SQL driver as SqlClientMissing.
    // A database the session already opened under the alias is returned as
    // it is: close the session's databases before applying new settings.
    Engine::Database *configureSession(Engine::Session &session) const;

private:
    void checkValid() const;
    void readServerSafety(TIniMemo &settings, const QString &section);

    DriverType m_driverType = DriverType::MsSql;
    QString m_serverName;
    QString m_userName;
    QString m_hostName;
    QString m_password;
    QString m_databaseName;
    QString m_schema;
    QString m_sslMode;
    QString m_sslRootCert;
    int m_statementTimeoutSeconds = DefaultStatementTimeoutSeconds;
    int m_useLangDriver = 0;
    QString m_langDriver;
    bool m_forceTransactions = false;
    bool m_sqlLoaded = false;
    QStringList m_params;
};
