/*
 * Gives each DriverType its SqlDialect, engine name and KestSys.ini section by indexing fixed
 * arrays with the enum's integer value, and joins SQL conditions with AND. Both arrays must follow
 * the order MsSql, Oracle, PostgreSql.
 */
#include "database/sql_dialect.h"

namespace {

struct DriverRow
{
    const char *driverName;
    const char *section;
};

// In driver-type order.
const DriverRow Drivers[] = {
    {"MSSQL", "MSSQL"},
    {"ORACLE", "ORACLE"},
    {"POSTGRESQL", "PostgreSQL"},
};

} // namespace

// Built once, on the first call, and shared by every caller afterwards; the returned references
// stay valid for the whole run.
const SqlDialect &SqlDialect::forDriver(DriverType type)
{
    static const SqlDialect dialects[] = {
        SqlDialect(DriverType::MsSql, Engine::sqlServerDialect()),
        SqlDialect(DriverType::Oracle, Engine::oracleDialect()),
        SqlDialect(DriverType::PostgreSql, Engine::postgresDialect()),
    };
    return dialects[int(type)];
}

SqlDialect::SqlDialect(DriverType type, const Engine::Dialect &sql)
    : m_type(type), m_sql(sql)
{
}

QString SqlDialect::driverName() const
{
    return QLatin1String(Drivers[int(m_type)].driverName);
}

QString SqlDialect::displayName() const
{
    return m_sql.name();
}

QString SqlDialect::settingsSection() const
{
    return QLatin1String(Drivers[int(m_type)].section);
}

bool SqlDialect::usesTransactions(bool forceTransactions) const
{
    // ForceTransactions from KestSys.ini can switch transactions on, but never off for an engine
    // that already writes in them.
    return forceTransactions || m_sql.writesInTransactions();
}

// Empty sides drop out: ("", "a=1") gives "a=1", while ("a=1", "b=2") gives "a=1 AND \rb=2".
QString SqlDialect::joinConditions(const QString &left, const QString &right)
{
    if (left.isEmpty())
        return right;
    if (right.isEmpty())
        return left;
    return left + QLatin1String(" AND \r") + right;
}

QString SqlDialect::joinConditions(const QStringList &conditions)
{
    QString joined;
    // Folding through the two-side overload skips empty entries, so {"", "a=1", "", "b=2"} gives
    // "a=1 AND \rb=2", and an empty list gives "".
    for (const QString &condition : conditions)
        joined = joinConditions(joined, condition);
    return joined;
}
