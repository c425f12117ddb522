#pragma once

#include "database/catalog_name_conversion.h"
#include "platform/engine/dialect.h"

#include <QString>
#include <QStringList>

// One server kind of KestSys.ini ([Settings] DriverType): its names in the
// settings and the transaction policy, over the engine's dialect of that
// server (sql()), which answers every question about the SQL itself. Code
// with a connection at hand asks the connection's dialect; this one serves
// the settings, and statements written before any connection exists.
class SqlDialect
{
public:
    // One per driver type, alive for the whole process.
    static const SqlDialect &forDriver(DriverType type);

    DriverType driverType() const { return m_type; }
    // The engine driver name stored in [Settings] Driver: "MSSQL", "ORACLE", "POSTGRESQL".
    QString driverName() const;
    // The name users read: "Microsoft SQL", "Oracle", "PostgreSQL".
    QString displayName() const;
    // The section of KestSys.ini with the connection settings.
    QString settingsSection() const;

    // Whether rows are written inside explicit transactions: where the server
    // writes so anyway (Oracle, PostgreSQL), or when [Settings]
    // ForceTransactions asks for them (MS SQL Server).
    bool usesTransactions(bool forceTransactions) const;

    // The SQL of the server kind.
    const Engine::Dialect &sql() const { return m_sql; }

    // The two conditions joined with " AND " and a carriage return; an empty
    // side gives the other one unchanged.
    static QString joinConditions(const QString &left, const QString &right);
    static QString joinConditions(const QStringList &conditions);

private:
    SqlDialect(DriverType type, const Engine::Dialect &sql);

    DriverType m_type;
    const Engine::Dialect &m_sql;
};
