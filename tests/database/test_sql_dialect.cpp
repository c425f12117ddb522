// The SQL texts each server kind gets: names, type names, literals, empty
// tests, conversions and joined conditions. MS SQL Server and Oracle texts are
// those the stored filters and table creation of existing installations expect.

#include "core/kest_error.h"
#include "database/sql_dialect.h"
#include "platform/engine/engine_error.h"

#include <QDate>
#include <QtTest>

using Engine::FieldType;

Q_DECLARE_METATYPE(DriverType)
Q_DECLARE_METATYPE(Engine::FieldType)

namespace {

const char *driverLabel(DriverType type)
{
    switch (type) {
    case DriverType::MsSql: return "mssql";
    case DriverType::Oracle: return "oracle";
    case DriverType::PostgreSql: return "postgresql";
    }
    return "?";
}

// One row per driver type: "<driver>: <case>", with the three expected texts.
void addDriverRows(const char *caseName, const QString &msSql, const QString &oracle, const QString &postgres)
{
    const QString expected[] = {msSql, oracle, postgres};
    for (DriverType type : {DriverType::MsSql, DriverType::Oracle, DriverType::PostgreSql}) {
        QTest::addRow("%s: %s", driverLabel(type), caseName) << type << expected[int(type)];
    }
}

} // namespace

class TestSqlDialect : public QObject
{
    Q_OBJECT

private slots:
    void driverFacts();
    void typeNames_data();
    void typeNames();
    void emptyTest_data();
    void emptyTest();
    void valueLiteral_data();
    void valueLiteral();
    void valueLiteralRefusesWhatIsNotANumber_data();
    void valueLiteralRefusesWhatIsNotANumber();
    void quotedText_data();
    void quotedText();
    void dateLiteral_data();
    void dateLiteral();
    void dateLiteralRefusesDatesItCannotWrite();
    void textConversionAndContainment_data();
    void textConversionAndContainment();
    void sqlNamesAreCheckedAndUnquoted();
    void joinConditions();
    void informationQueries();
};

void TestSqlDialect::driverFacts()
{
    struct Expected
    {
        DriverType type;
        const char *driverName, *displayName, *section;
        bool transactionsWithoutForce, pads;
    };
    const Expected rows[] = {
        {DriverType::MsSql, "MSSQL", "Microsoft SQL", "MSSQL", false, false},
        {DriverType::Oracle, "ORACLE", "Oracle", "ORACLE", true, true},
        {DriverType::PostgreSql, "POSTGRESQL", "PostgreSQL", "PostgreSQL", true, false},
    };
    for (const Expected &row : rows) {
        const SqlDialect &dialect = SqlDialect::forDriver(row.type);
        QCOMPARE(dialect.driverType(), row.type);
        QCOMPARE(dialect.driverName(), QLatin1String(row.driverName));
        QCOMPARE(dialect.displayName(), QLatin1String(row.displayName));
        QCOMPARE(dialect.settingsSection(), QLatin1String(row.section));
        QCOMPARE(dialect.usesTransactions(false), row.transactionsWithoutForce);
        QVERIFY(dialect.usesTransactions(true));
        QCOMPARE(dialect.padsEmptyKeyStrings(), row.pads);
    }
}

void TestSqlDialect::typeNames_data()
{
    QTest::addColumn<DriverType>("driver");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<FieldType>("type");

    const struct
    {
        FieldType type;
        const char *name, *msSql, *oracle, *postgres;
    } rows[] = {
        {FieldType::String, "string", "varchar", "varchar", "varchar"},
        {FieldType::SmallInt, "small integer", "smallint", "smallint", "smallint"},
        {FieldType::Integer, "integer", "int", "integer", "integer"},
        {FieldType::Boolean, "boolean", "bit", "smallint", "boolean"},
        {FieldType::Float, "float", "float", "float", "double precision"},
        {FieldType::Currency, "currency", "money", "float", "numeric(19,4)"},
        {FieldType::BCD, "BCD", "float", "float", "numeric"},
        {FieldType::Date, "date", "datetime", "date", "date"},
        {FieldType::DateTime, "date-time", "datetime", "date", "timestamp"},
        {FieldType::AutoInc, "auto-increment", "int", "integer", "integer"},
        {FieldType::Blob, "binary large object", "image", "blob", "bytea"},
        {FieldType::Memo, "memo", "text", "clob", "text"},
        {FieldType::Word, "word: none", "", "", ""},
        {FieldType::Time, "time: none", "", "", ""},
        {FieldType::Unknown, "unknown: none", "", "", ""},
    };
    for (const auto &row : rows) {
        const QString expected[] = {QLatin1String(row.msSql), QLatin1String(row.oracle), QLatin1String(row.postgres)};
        for (DriverType driver : {DriverType::MsSql, DriverType::Oracle, DriverType::PostgreSql})
            QTest::addRow("%s: %s", driverLabel(driver), row.name) << driver << expected[int(driver)] << row.type;
    }
}

void TestSqlDialect::typeNames()
{
    QFETCH(DriverType, driver);
    QFETCH(QString, expected);
    QFETCH(FieldType, type);

    QCOMPARE(SqlDialect::forDriver(driver).typeName(type), expected);
}

void TestSqlDialect::emptyTest_data()
{
    QTest::addColumn<DriverType>("driver");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<FieldType>("type");

    const struct
    {
        FieldType type;
        const char *name, *expected;
    } rows[] = {
        {FieldType::SmallInt, "small integer", "F_ = 0"},
        {FieldType::Integer, "integer", "F_ = 0"},
        {FieldType::Word, "word", "F_ = 0"},
        {FieldType::Float, "float", "F_ = 0"},
        {FieldType::BCD, "BCD", "F_ = 0"},
        // "= NULL" is never true, so MS SQL Server tests with "is NULL" too.
        {FieldType::String, "string", "F_ is NULL"},
        {FieldType::Currency, "currency", "F_ is NULL"},
        {FieldType::DateTime, "date-time", "F_ is NULL"},
        {FieldType::Memo, "memo", "F_ is NULL"},
    };
    for (const auto &row : rows) {
        for (DriverType driver : {DriverType::MsSql, DriverType::Oracle, DriverType::PostgreSql})
            QTest::addRow("%s: %s", driverLabel(driver), row.name) << driver << QString::fromLatin1(row.expected)
                                                                 << row.type;
    }
}

void TestSqlDialect::emptyTest()
{
    QFETCH(DriverType, driver);
    QFETCH(QString, expected);
    QFETCH(FieldType, type);

    QCOMPARE(SqlDialect::forDriver(driver).emptyTest(QStringLiteral("F_"), type), expected);
}

void TestSqlDialect::valueLiteral_data()
{
    QTest::addColumn<DriverType>("driver");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("value");
    QTest::addColumn<FieldType>("type");

    const auto rows = [](const char *caseName, const QString &value, FieldType type, const QString &expected) {
        for (DriverType driver : {DriverType::MsSql, DriverType::Oracle, DriverType::PostgreSql})
            QTest::addRow("%s: %s", driverLabel(driver), caseName) << driver << expected << value << type;
    };
    rows("integer", "42", FieldType::Integer, "42");
    rows("negative small integer", "-7", FieldType::SmallInt, "-7");
    rows("word with blanks around", " 12 ", FieldType::Word, "12");
    rows("empty integer", "", FieldType::Integer, "0");
    rows("float", "1.5", FieldType::Float, "1.5");
    rows("float written long", "12.50", FieldType::Float, "12.5");
    rows("BCD with exponent", "2.5e3", FieldType::BCD, "2500");
    rows("empty BCD", "", FieldType::BCD, "0");
    rows("string", "Open", FieldType::String, "'Open'");
    // Quoted with doubled quotation marks: a stored value cannot end the literal.
    rows("string with a quotation mark", "O'Brien", FieldType::String, "'O''Brien'");
    rows("string trying to end the statement", "x' OR '1'='1", FieldType::String, "'x'' OR ''1''=''1'");
    rows("empty string", "", FieldType::String, "''");
    // Currency and auto-increment values compare as text, as stored filters expect.
    rows("currency", "12.50", FieldType::Currency, "'12.50'");
    rows("auto-increment", "3", FieldType::AutoInc, "'3'");
    rows("date-time text", "2000-03-05", FieldType::DateTime, "'2000-03-05'");
}

void TestSqlDialect::valueLiteral()
{
    QFETCH(DriverType, driver);
    QFETCH(QString, expected);
    QFETCH(QString, value);
    QFETCH(FieldType, type);

    QCOMPARE(SqlDialect::forDriver(driver).valueLiteral(value, type), expected);
}

void TestSqlDialect::valueLiteralRefusesWhatIsNotANumber_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<FieldType>("type");

    QTest::newRow("statement in an integer") << "1; DROP TABLE Log_" << FieldType::Integer;
    QTest::newRow("condition in a small integer") << "0 OR 1=1" << FieldType::SmallInt;
    QTest::newRow("fraction in an integer") << "1.5" << FieldType::Integer;
    QTest::newRow("beyond 64 bits") << "99999999999999999999" << FieldType::Integer;
    QTest::newRow("blank integer") << " " << FieldType::Word;
    QTest::newRow("decimal comma") << "1,5" << FieldType::Float;
    QTest::newRow("infinity") << "inf" << FieldType::Float;
    QTest::newRow("not a number") << "nan" << FieldType::BCD;
    QTest::newRow("text in a float") << "abc" << FieldType::Float;
}

void TestSqlDialect::valueLiteralRefusesWhatIsNotANumber()
{
    QFETCH(QString, value);
    QFETCH(FieldType, type);

    for (DriverType driver : {DriverType::MsSql, DriverType::Oracle, DriverType::PostgreSql}) {
        try {
            const QString literal = SqlDialect::forDriver(driver).valueLiteral(value, type);
            QFAIL(qPrintable(QStringLiteral("accepted as %1").arg(literal)));
        } catch (const KestError &error) {
            QCOMPARE(error.message(), QStringLiteral("\"%1\" is not a valid value for a %2 field.")
                                          .arg(value, Engine::fieldTypeName(type)));
        }
    }
}

void TestSqlDialect::quotedText_data()
{
    QTest::addColumn<DriverType>("driver");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("value");

    QTest::addRow("mssql: plain") << DriverType::MsSql << "'abc'" << "abc";
    QTest::addRow("oracle: quotation marks doubled") << DriverType::Oracle << "'it''s ''x'''" << "it's 'x'";
    QTest::addRow("mssql: quotation marks doubled") << DriverType::MsSql << "'it''s'" << "it's";
    QTest::addRow("postgresql: quotation marks doubled") << DriverType::PostgreSql << "'it''s'" << "it's";
    QTest::addRow("mssql: empty") << DriverType::MsSql << "''" << "";
    // Backslashes are ordinary characters on MS SQL Server and Oracle; on
    // PostgreSQL an escape string keeps them so whatever the server setting.
    QTest::addRow("mssql: backslash") << DriverType::MsSql << "'a\\'' OR 1=1'" << "a\\' OR 1=1";
    QTest::addRow("oracle: backslash") << DriverType::Oracle << "'a\\b'" << "a\\b";
    QTest::addRow("postgresql: backslash") << DriverType::PostgreSql << "E'a\\\\'' OR 1=1'" << "a\\' OR 1=1";
}

void TestSqlDialect::quotedText()
{
    QFETCH(DriverType, driver);
    QFETCH(QString, expected);
    QFETCH(QString, value);

    QCOMPARE(SqlDialect::forDriver(driver).quotedText(value), expected);
}

void TestSqlDialect::dateLiteral_data()
{
    QTest::addColumn<DriverType>("driver");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QDate>("date");

    const auto rows = [](const char *caseName, QDate date, const char *msSql, const char *oracle, const char *postgres) {
        const char *expected[] = {msSql, oracle, postgres};
        for (DriverType driver : {DriverType::MsSql, DriverType::Oracle, DriverType::PostgreSql})
            QTest::addRow("%s: %s", driverLabel(driver), caseName)
                << driver << QString::fromLatin1(expected[int(driver)]) << date;
    };
    rows("2000-03-05", QDate(2000, 3, 5), "'2000-03-05'", "to_date('2000-03-05','yyyy-mm-dd')", "DATE '2000-03-05'");
    rows("leap day", QDate(2024, 2, 29), "'2024-02-29'", "to_date('2024-02-29','yyyy-mm-dd')", "DATE '2024-02-29'");
    rows("year 1", QDate(1, 1, 1), "'0001-01-01'", "to_date('0001-01-01','yyyy-mm-dd')", "DATE '0001-01-01'");
}

void TestSqlDialect::dateLiteral()
{
    QFETCH(DriverType, driver);
    QFETCH(QString, expected);
    QFETCH(QDate, date);

    QCOMPARE(SqlDialect::forDriver(driver).dateLiteral(date), expected);
}

void TestSqlDialect::dateLiteralRefusesDatesItCannotWrite()
{
    for (const QDate &date : {QDate(), QDate(-5, 1, 1), QDate(10000, 1, 1)})
        QVERIFY_THROWS_EXCEPTION(KestError, SqlDialect::forDriver(DriverType::MsSql).dateLiteral(date));
}

void TestSqlDialect::textConversionAndContainment_data()
{
    QTest::addColumn<DriverType>("driver");
    QTest::addColumn<QString>("expected");

    addDriverRows("text of a float", "CONVERT( varchar(40),F_ )", "TO_CHAR( F_ )", "CAST( F_ AS varchar(40) )");
}

void TestSqlDialect::textConversionAndContainment()
{
    QFETCH(DriverType, driver);
    QFETCH(QString, expected);

    const SqlDialect &dialect = SqlDialect::forDriver(driver);
    QCOMPARE(dialect.textConversion(QStringLiteral("F_"), FieldType::Float), expected);

    // The filters' contains-condition of a text field: "( INSTR( fx, q ) > 0 )" and its kin.
    const QString q = dialect.quotedText(QStringLiteral("BUG"));
    const QString contains = dialect.containment(QStringLiteral("UPPER(T_)"), q);
    switch (driver) {
    case DriverType::MsSql:
        QCOMPARE(contains, QStringLiteral("( CHARINDEX( 'BUG', UPPER(T_) ) > 0 )"));
        QCOMPARE(dialect.textConversion(QStringLiteral("B_"), FieldType::Boolean),
                 QStringLiteral("CONVERT( varchar(40),B_ )"));
        break;
    case DriverType::Oracle:
        QCOMPARE(contains, QStringLiteral("( INSTR( UPPER(T_), 'BUG' ) > 0 )"));
        QCOMPARE(dialect.textConversion(QStringLiteral("B_"), FieldType::Boolean), QStringLiteral("TO_CHAR( B_ )"));
        break;
    case DriverType::PostgreSql:
        QCOMPARE(contains, QStringLiteral("( STRPOS( UPPER(T_), 'BUG' ) > 0 )"));
        // Booleans read "1"/"0" as they do on the other servers.
        QCOMPARE(dialect.textConversion(QStringLiteral("B_"), FieldType::Boolean),
                 QStringLiteral("CAST( CAST( B_ AS integer ) AS varchar(40) )"));
        break;
    }
}

void TestSqlDialect::sqlNamesAreCheckedAndUnquoted()
{
    for (DriverType driver : {DriverType::MsSql, DriverType::Oracle, DriverType::PostgreSql}) {
        const SqlDialect &dialect = SqlDialect::forDriver(driver);
        QCOMPARE(dialect.sqlName(QStringLiteral("Log")), QStringLiteral("Log"));
        QCOMPARE(dialect.sqlName(QStringLiteral("Closed_Date_")), QStringLiteral("Closed_Date_"));
        for (const char *bad : {"", "Log; DROP TABLE Log", "\"Log\"", "1Log", "Log-1"})
            QVERIFY_THROWS_EXCEPTION(Engine::EngineError, dialect.sqlName(QLatin1String(bad)));
    }
}

void TestSqlDialect::joinConditions()
{
    QCOMPARE(SqlDialect::joinConditions(QStringLiteral("A = 1"), QStringLiteral("B = 2")),
             QStringLiteral("A = 1 AND \rB = 2"));
    QCOMPARE(SqlDialect::joinConditions(QString(), QStringLiteral("B = 2")), QStringLiteral("B = 2"));
    QCOMPARE(SqlDialect::joinConditions(QStringLiteral("A = 1"), QString()), QStringLiteral("A = 1"));
    QCOMPARE(SqlDialect::joinConditions(QStringList{"A = 1", "", "B = 2", "", "C = 3"}),
             QStringLiteral("A = 1 AND \rB = 2 AND \rC = 3"));
    QCOMPARE(SqlDialect::joinConditions(QStringList{"", ""}), QString());
}

void TestSqlDialect::informationQueries()
{
    const auto texts = [](DriverType driver) {
        QStringList lines;
        for (const auto &query : SqlDialect::forDriver(driver).informationQueries())
            lines << query.caption + u'|' + query.expression;
        return lines;
    };
    QCOMPARE(texts(DriverType::MsSql), (QStringList{"Server Name:|@@servername", "Login Attempts:|@@CONNECTIONS",
                                                    "Max Connections:|@@MAX_CONNECTIONS", "Version:|@@version"}));
    QCOMPARE(texts(DriverType::Oracle), QStringList{"Version:|banner from v$version"});
    QCOMPARE(texts(DriverType::PostgreSql), (QStringList{"Version:|version()", "Database Name:|current_database()"}));
}

QTEST_GUILESS_MAIN(TestSqlDialect)
#include "test_sql_dialect.moc"
