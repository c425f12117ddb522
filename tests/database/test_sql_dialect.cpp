// The server kinds of [Settings] DriverType: their names in the settings, the
// transaction policy, and the engine dialect each one writes its SQL in (whose
// answers test_dialect checks), plus joined conditions.

#include "database/sql_dialect.h"

#include <QtTest>

// Checks SqlDialect's fixed facts for each driver and its joining of conditions; no database
// connection is needed.
class TestSqlDialect : public QObject
{
    Q_OBJECT

private slots:
    void driverFacts();
    void joinConditions();
};

void TestSqlDialect::driverFacts()
{
    struct Expected
    {
        DriverType type;
        const char *driverName, *displayName, *section;
        bool transactionsWithoutForce;
        const Engine::Dialect &sql;
    };
    // MsSql is the only row without transactions unless forced. The PostgreSQL settings section
    // keeps mixed case while its driver name is upper case.
    const Expected rows[] = {
        {DriverType::MsSql, "MSSQL", "Microsoft SQL", "MSSQL", false, Engine::sqlServerDialect()},
        {DriverType::Oracle, "ORACLE", "Oracle", "ORACLE", true, Engine::oracleDialect()},
        {DriverType::PostgreSql, "POSTGRESQL", "PostgreSQL", "PostgreSQL", true, Engine::postgresDialect()},
    };
    for (const Expected &row : rows) {
        const SqlDialect &dialect = SqlDialect::forDriver(row.type);
        QCOMPARE(dialect.driverType(), row.type);
        QCOMPARE(dialect.driverName(), QLatin1String(row.driverName));
        QCOMPARE(dialect.displayName(), QLatin1String(row.displayName));
        QCOMPARE(dialect.settingsSection(), QLatin1String(row.section));
        // Unforced, the answer follows the row; forcing with true must switch transactions on for
        // every driver.
        QCOMPARE(dialect.usesTransactions(false), row.transactionsWithoutForce);
        QVERIFY(dialect.usesTransactions(true));
        QCOMPARE(&dialect.sql(), &row.sql);
    }
}

void TestSqlDialect::joinConditions()
{
    // Two conditions are joined by " AND " plus a carriage return. An empty side is dropped
    // without leaving a dangling AND.
    QCOMPARE(SqlDialect::joinConditions(QStringLiteral("A = 1"), QStringLiteral("B = 2")),
             QStringLiteral("A = 1 AND \rB = 2"));
    QCOMPARE(SqlDialect::joinConditions(QString(), QStringLiteral("B = 2")), QStringLiteral("B = 2"));
    QCOMPARE(SqlDialect::joinConditions(QStringLiteral("A = 1"), QString()), QStringLiteral("A = 1"));
    // The list form skips empty entries wherever they stand. A list holding only empties gives a
    // null QString.
    QCOMPARE(SqlDialect::joinConditions(QStringList{"A = 1", "", "B = 2", "", "C = 3"}),
             QStringLiteral("A = 1 AND \rB = 2 AND \rC = 3"));
    QCOMPARE(SqlDialect::joinConditions(QStringList{"", ""}), QString());
}

QTEST_GUILESS_MAIN(TestSqlDialect)
#include "test_sql_dialect.moc"
