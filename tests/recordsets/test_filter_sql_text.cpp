// The SQL text of conditions for each server: the forms MS SQL Server and
// Oracle are given (these servers are not run here), the PostgreSQL forms, and
// the errors. What the PostgreSQL text selects is tested on the server.

#include "filter_fixture.h"

#include "core/kest_error.h"

using namespace FilterFixtureData;

// Registers DriverType as a meta-type so it can be a QTest data column.
Q_DECLARE_METATYPE(DriverType)

class TestFilterSqlText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void writesTheServersForms_data();
    void writesTheServersForms();
    void neverComparesWithEqualsNull();
    void rangeOnAFieldWithoutOrderIsRefused();
    void groupsAndJoinsConditions();

private:
    // The fixture's table, on an SQLite database, supplies the field names and types the lists
    // bind to; no server of the written dialects is connected.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<FilterFixture> m_fixture;
};

void TestFilterSqlText::initTestCase()
{
    m_db = TestDatabase::create(Engine::Backend::SQLite, nullptr);
    m_fixture = std::make_unique<FilterFixture>(*m_db);
}

void TestFilterSqlText::writesTheServersForms_data()
{
    QTest::addColumn<DriverType>("driver");
    QTest::addColumn<TFilteritem>("condition");
    QTest::addColumn<QString>("expected");
    const DriverType ms = DriverType::MsSql, ora = DriverType::Oracle, pg = DriverType::PostgreSql;

    // Contains-searches without match case uppercase both the field and the value and double the
    // quote, so "O'b" becomes 'O''B'; each server has its own position function.
    QTest::newRow("ms: contains") << ms << TFilteritem(Cond("Name_", "O'b")) << "( CHARINDEX( 'O''B', UPPER(Name_) ) > 0 )";
    QTest::newRow("oracle: contains") << ora << TFilteritem(Cond("Name_", "O'b")) << "( INSTR( UPPER(Name_), 'O''B' ) > 0 )";
    QTest::newRow("pg: contains") << pg << TFilteritem(Cond("Name_", "O'b")) << "( STRPOS( UPPER(Name_), 'O''B' ) > 0 )";
    // On PostgreSQL a value holding a backslash is written as an E'' string, with the backslash
    // doubled and the quote doubled.
    QTest::newRow("pg: backslash") << pg << TFilteritem(Cond("Name_", "a\\'b").matchCase().whole())
                                   << "( Name_ = E'a\\\\''b' )";
    QTest::newRow("ms: whole, case") << ms << TFilteritem(Cond("Name_", "Ab").matchCase().whole()) << "( Name_ = 'Ab' )";
    // An empty value matches NULL as well as the empty text; Oracle tests the length instead of
    // comparing with ''.
    QTest::newRow("ms: empty value") << ms << TFilteritem(Cond("Name_", "")) << "( Name_ is NULL OR Name_ = '' )";
    QTest::newRow("oracle: empty value") << ora << TFilteritem(Cond("Name_", ""))
                                         << "( Name_ is NULL OR LENGTH(Name_) = 0 )";
    QTest::newRow("ms: empty number") << ms << TFilteritem(Cond("Num_", "")) << "( Num_ is NULL )";
    QTest::newRow("integer value") << ms << TFilteritem(Cond("Num_", "12")) << "( Num_ = 12 )";
    QTest::newRow("yes on a yes/no field") << ora << TFilteritem(Cond("Flag_", "yes")) << "( Flag_ = 1 )";
    // A value that does not read as an integer is written as 0, so none of its text reaches the
    // SQL.
    QTest::newRow("unreadable integer is 0") << pg << TFilteritem(Cond("Num_", "1; DROP")) << "( Num_ = 0 )";
    // Negated, the Oracle form also admits NULL fields; the listed values are ORed, joined by a
    // carriage return.
    QTest::newRow("oracle: not") << ora << TFilteritem(Cond("Num_", QStringList{"1", "2"}).negated())
                                 << "( NOT ( ( Num_ = 1 ) OR \r( Num_ = 2 ) ) OR Num_ is NULL )";
    // With an empty value in the list, is NULL is one of the ORed terms, and this MS form of the
    // negation adds no further NULL term.
    QTest::newRow("ms: not with an empty value")
        << ms << TFilteritem(Cond("Num_", QStringList{"1", ""}).negated()) << "( NOT ( ( Num_ = 1 ) OR \r( Num_ is NULL ) ) )";
    // A non-text field searched as text is converted to text first, in a form that differs by
    // server, as the next two rows show.
    QTest::newRow("ms: float as text") << ms << TFilteritem(Cond("Amount_", "1.5"))
                                       << "( CHARINDEX( '1.5', UPPER(CONVERT( varchar(40),Amount_ )) ) > 0 )";
    QTest::newRow("oracle: word as text") << ora << TFilteritem(Cond("Qty_", "7").whole()) << "( UPPER(TO_CHAR( Qty_ )) = '7' )";
    QTest::newRow("pg: currency as text") << pg << TFilteritem(Cond("Price_", "2.5").matchCase().whole())
                                          << "( CAST( CAST( Price_ AS double precision ) AS varchar(40) ) = '2.5' )";
    // Memo fields are searched with LIKE and '!' as the escape: each %, _, ! and [ in the value
    // gets a '!' before it, and a contains search wraps the value in %.
    QTest::newRow("ms: memo escapes LIKE wildcards")
        << ms << TFilteritem(Cond("Note_", "100%_![")) << "( Note_ LIKE '%100!%!_!!![%' ESCAPE '!' )";
    QTest::newRow("ms: memo whole") << ms << TFilteritem(Cond("Note_", "a%").whole()) << "( Note_ LIKE 'a!%' ESCAPE '!' )";
    QTest::newRow("oracle: memo with case") << ora << TFilteritem(Cond("Note_", "Ab").matchCase())
                                            << "( DBMS_LOB.INSTR(Note_,'Ab',1,1) > 0 )";
    // Without match case, Oracle memos longer than 4000 characters pass outright, and shorter ones
    // are searched uppercased through a 4000-character substring.
    QTest::newRow("oracle: memo") << ora << TFilteritem(Cond("Note_", "Ab"))
                                  << "( (DBMS_LOB.GETLENGTH(Note_) > 4000) OR (INSTR(UPPER(DBMS_LOB.SUBSTR(Note_, 4000)), 'AB') > 0) )";
    // A date value names its whole day: at or after its start and before the start of the next
    // day.
    QTest::newRow("ms: date names a day") << ms << TFilteritem(Cond("Day_", "2000-03-05"))
                                          << "( Day_ >= '2000-03-05' AND Day_ < '2000-03-06' )";
    // The end day of a range counts in full, so the bound becomes before the next day, 2000-03-06.
    QTest::newRow("oracle: date range to the end of the day")
        << ora << TFilteritem(Cond::range("Stamp_", "2000-03-01", "2000-03-05"))
        << "( Stamp_ >= to_date('2000-03-01','yyyy-mm-dd') AND Stamp_ < to_date('2000-03-06','yyyy-mm-dd') )";
    // An end with a time counts its whole second, so 12:00 becomes before 12:00:01.
    QTest::newRow("ms: date range ending at a time")
        << ms << TFilteritem(Cond::range("Stamp_", "", "2000-03-05 12:00"))
        << "( Stamp_ < '2000-03-05T12:00:01' )";
    // An excluded start with a time moves on to the next second.
    QTest::newRow("oracle: date range starting after a time")
        << ora << TFilteritem(Cond::range("Stamp_", "2000-03-05 12:00", "").excludeStart())
        << "( Stamp_ >= to_date('2000-03-05 12:00:01','yyyy-mm-dd hh24:mi:ss') )";
    // Excluding the start day of a one-day range leaves no day, so the condition is always false.
    QTest::newRow("pg: excluded start day")
        << pg << TFilteritem(Cond::range("Day_", "2000-03-05", "2000-03-05").excludeStart()) << "(1 = 0)";
    QTest::newRow("pg: date range without bounds") << pg << TFilteritem(Cond::range("Day_", "", "")) << "( Day_ is not NULL )";
    // 9999-12-31 has no next day, so only the lower bound is written.
    QTest::newRow("pg: last day of the calendar") << pg << TFilteritem(Cond::range("Day_", "9999-12-31", "9999-12-31"))
                                                  << "( Day_ >= DATE '9999-12-31' )";
    // The field is compared on only as many characters as the end text has: "bc" is two long,
    // hence SUBSTRING(...,1,2); NULL fields pass the end side.
    QTest::newRow("ms: text range cut to the end's length")
        << ms << TFilteritem(Cond::range("Name_", "a", "bc"))
        << "( UPPER(Name_) >= 'A' AND ( Name_ is NULL OR SUBSTRING(UPPER(Name_), 1, 2) <= 'BC' ) )";
    // With match case, PostgreSQL compares under the "C" collation, and the excluded start gives
    // >.
    QTest::newRow("pg: text range compares binary")
        << pg << TFilteritem(Cond::range("Name_", "a", "").matchCase().excludeStart())
        << "( Name_ COLLATE \"C\" > 'a' )";
    QTest::newRow("ms: text range, not, without a start")
        << ms << TFilteritem(Cond::range("Name_", "", "b").negated())
        << "( NOT ( Name_ is NULL OR SUBSTRING(UPPER(Name_), 1, 1) <= 'B' ) )";
    QTest::newRow("integer range") << ms << TFilteritem(Cond::range("Num_", "3", "").excludeStart()) << "( Num_ > 3 )";
    QTest::newRow("pg: boolean range") << pg << TFilteritem(Cond::range("Done_", "1", "1"))
                                       << "( CAST( Done_ AS integer ) >= 1 AND CAST( Done_ AS integer ) <= 1 )";
    // Float bounds are read as numbers: 1e20 is written as 1e+20, and the unreadable "x" as 0.
    QTest::newRow("float range") << ora << TFilteritem(Cond::range("Amount_", "1e20", "x")) << "( Amount_ >= 1e+20 AND Amount_ <= 0 )";
    // Binary fields and fields missing from the table give a condition that holds for no record,
    // negated as well.
    QTest::newRow("binary field: a value never matches") << ms << TFilteritem(Cond("Data_", "x")) << "(1 = 0)";
    QTest::newRow("unknown field admits nothing") << ms << TFilteritem(Cond("Gone_", "x")) << "(1 = 0)";
    QTest::newRow("unknown field admits nothing, negated too")
        << pg << TFilteritem(Cond("Gone_", "x").negated()) << "(1 = 0)";
}

void TestFilterSqlText::writesTheServersForms()
{
    QFETCH(DriverType, driver);
    QFETCH(TFilteritem, condition);
    QFETCH(QString, expected);
    // Binding to the fixture's table gives each condition the field type that BuildWhere chooses
    // its form by.
    TFilterList list = definitionList({condition});
    list.Bind(&m_fixture->table());
    QCOMPARE(list.BuildWhere(SqlDialect::forDriver(driver).sql()), expected);
}

void TestFilterSqlText::neverComparesWithEqualsNull()
{
    // Every driver, every value field and both senses are tried: an empty value must always become
    // is NULL.
    for (const DriverType driver : {DriverType::MsSql, DriverType::Oracle, DriverType::PostgreSql}) {
        for (const QString &field : valueFields()) {
            for (bool negated : {false, true}) {
                TFilteritem condition = Cond(field, QStringList{"", "1"});
                condition.matchNot = negated;
                TFilterList list = definitionList({condition});
                list.Bind(&m_fixture->table());
                const QString where = list.BuildWhere(SqlDialect::forDriver(driver).sql());
                QVERIFY2(!where.contains(QLatin1String("= NULL"), Qt::CaseInsensitive), qPrintable(where));
                QVERIFY2(where.contains(QLatin1String(" is NULL")), qPrintable(where));
            }
        }
    }
}

void TestFilterSqlText::rangeOnAFieldWithoutOrderIsRefused()
{
    TFilterList list = definitionList({Cond::range("Data_", "a", "b")});
    list.Bind(&m_fixture->table());
    // BuildWhere throws KestError for a range on a field without order, here the binary Data_.
    try {
        list.BuildWhere(Engine::postgresDialect());
        QFAIL("no error");
    } catch (const KestError &error) {
        QCOMPARE(error.message(), "Invalid SQL field: Data_");
    }
    // In memory such a range holds for no record.
    m_fixture->fill({{1, {"x"}}});
    QCOMPARE(m_fixture->matchingIds(list), QList<int>());
}

void TestFilterSqlText::groupsAndJoinsConditions()
{
    // Conditions at one level are ORed and the levels are ANDed: the two Num_ conditions share a
    // level, and Flag_ is at level 2.
    TFilterList list = definitionList({Cond("Num_", "1"), Cond("Num_", "2"), Cond("Flag_", "1").level(2)});
    list.Bind(&m_fixture->table());
    QCOMPARE(list.BuildWhere(Engine::sqlServerDialect()),
             "( ( ( Num_ = 1 ) OR \r( Num_ = 2 ) ) AND \r( Flag_ = 1 ) )");
    // Callers AND further conditions behind it: the text is one parenthesised term.
    TFilterList single = definitionList({Cond("Num_", "1")});
    single.Bind(&m_fixture->table());
    QCOMPARE(single.BuildWhere(Engine::sqlServerDialect()), "( Num_ = 1 )");
}

QTEST_GUILESS_MAIN(TestFilterSqlText)
#include "test_filter_sql_text.moc"
