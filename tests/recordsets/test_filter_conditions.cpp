// The edge cases of filter conditions on a small table: the in-memory test on
// SQLite and on PostgreSQL, and the SQL text run on PostgreSQL, must all
// select the expected records.

#include "filter_fixture.h"

#include <map>

using namespace FilterFixtureData;
using Engine::Backend;

namespace {

// The six records every case runs against, keyed by the identifier that matchingIds and
// selectedIds report; record 3 holds empty texts and NULL everywhere else, and the empty-value and
// negation cases probe exactly that mix.
QList<FilterRow> records()
{
    // One invalid QVariant, written wherever a record needs NULL, kept apart from the empty
    // strings "" that record 3 stores in its first two values.
    const QVariant null;
    return {
        {1, {"Alpha", "first note", 10, 1, 1.5, 2.5, day(2000, 3, 1), day(2000, 3, 5), true, 12}},
        {2, {"alphabet soup", null, 20, 0, 2.25, 10.0, day(2000, 3, 5), day(2000, 3, 5, 23, 59, 59), false, 0}},
        {3, {"", "", null, null, null, null, null, null, null, null}},
        {4, {null, "Beta notes", -5, 1, 100000.0, 0.1, day(2000, 3, 6), day(2000, 3, 6), true, 120}},
        {5, {"O'Brien", "100% sure_ok", 0, 0, 0.0, 0.0, day(1999, 12, 31), day(2000, 3, 4, 12, 30), false, 7}},
        {6, {"BETA", null, 2147483647, 1, -1.0, -3.75, day(2000, 3, 5), day(2000, 3, 5, 12), null, 65535}},
    };
}

} // namespace

class TestFilterConditions : public QObject
{
    Q_OBJECT

private slots:
    void selectsTheExpectedRecords_data();
    void selectsTheExpectedRecords();

private:
    // Builds and fills one database per backend on first use and hands the same fixture to every
    // later row of that backend; returns nullptr when no PostgreSQL server can be reached.
    FilterFixture *fixture(Backend backend);

    // Members are destroyed in reverse order, so m_fixtures goes before these databases, which the
    // fixtures were built from by reference.
    std::map<Backend, std::unique_ptr<TestDatabase>> m_databases;
    std::map<Backend, std::unique_ptr<FilterFixture>> m_fixtures;
};

FilterFixture *TestFilterConditions::fixture(Backend backend)
{
    if (!m_fixtures.count(backend)) {
        // SQLite needs no server; for PostgreSQL this database is replaced below by one made on
        // the test server.
        std::unique_ptr<TestDatabase> db = TestDatabase::create(backend, nullptr);
        if (backend == Backend::PostgreSQL) {
            const auto server = testPostgres();
            // Nothing is cached here, so each PostgreSQL row asks for a server again and ends up
            // in the test's own handling.
            if (!server)
                return nullptr;
            db = TestDatabase::create(backend, &*server);
        }
        // Both maps get their entry only after fill has run, so later calls find either nothing or
        // a filled fixture.
        auto created = std::make_unique<FilterFixture>(*db);
        created->fill(records());
        m_databases[backend] = std::move(db);
        m_fixtures[backend] = std::move(created);
    }
    return m_fixtures[backend].get();
}

// Each row pairs a filter definition with the identifiers it must select, in ascending order,
// because QCOMPARE compares the lists element by element.
void TestFilterConditions::selectsTheExpectedRecords_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<Definition>("definition");
    QTest::addColumn<QList<int>>("expected");

    // Worked example for "levels 1, 1, 2": alpha matches 1 and 2, beta matches 4 and 6, and Num_
    // from 15 up matches 2 (20) and 6 (2147483647); (A or B) and C therefore leaves {2, 6}.
    // Likewise "not lets empty and NULL texts through": alpha matches 1 and 2, and the negation
    // returns 3, 4, 5 and 6, including record 4 whose Name_ is NULL.
    const QList<std::tuple<const char *, Definition, QList<int>>> cases = {
        {"empty definition matches all", {}, {1, 2, 3, 4, 5, 6}},
        {"empty value: empty or NULL text", {Cond("Name_", "")}, {3, 4}},
        {"empty value: NULL number", {Cond("Num_", "")}, {3}},
        {"empty value: NULL date", {Cond("Stamp_", "")}, {3}},
        {"not empty", {Cond("Name_", "").negated()}, {1, 2, 5, 6}},
        {"inside a longer text, any case", {Cond("Name_", "alpha")}, {1, 2}},
        {"whole text only", {Cond("Name_", "alpha").whole()}, {1}},
        {"match case", {Cond("Name_", "alpha").matchCase()}, {2}},
        {"match case and whole", {Cond("Name_", "Alpha").matchCase().whole()}, {1}},
        {"not lets empty and NULL texts through", {Cond("Name_", "alpha").negated()}, {3, 4, 5, 6}},
        {"not lets a NULL number through", {Cond("Num_", "10").negated()}, {2, 3, 4, 5, 6}},
        {"list of values with an empty one", {Cond("Name_", QStringList{"beta", "", "o'b"})}, {3, 4, 5, 6}},
        {"not a list with an empty value", {Cond("Name_", QStringList{"beta", ""}).negated()}, {1, 2, 5}},
        {"Yes on a yes/no field", {Cond("Flag_", "Yes")}, {1, 4, 6}},
        {"No reads as 0, NULL is no number", {Cond("Flag_", "No")}, {2, 5}},
        {"integer list", {Cond("Num_", QStringList{"10", "-5"})}, {1, 4}},
        {"integer range from the start up", {Cond::range("Num_", "10", "")}, {1, 2, 6}},
        {"integer range up to the end", {Cond::range("Num_", "", "0")}, {4, 5}},
        {"integer range exclusive", {Cond::range("Num_", "0", "20").excludeStart().excludeEnd()}, {1}},
        {"float range", {Cond::range("Amount_", "0", "2.25")}, {1, 2, 5}},
        {"float range exclusive", {Cond::range("Amount_", "0", "2.25").excludeStart().excludeEnd()}, {1}},
        {"float as text", {Cond("Amount_", "1")}, {1, 4, 6}},
        {"currency as text", {Cond("Price_", "0.1")}, {4}},
        {"currency whole text", {Cond("Price_", "10").whole()}, {2}},
        {"boolean as 1", {Cond("Done_", "1")}, {1, 4}},
        {"word as text", {Cond("Qty_", "12")}, {1, 4}},
        {"a date value names a whole day", {Cond("Stamp_", "2000-03-05")}, {1, 2, 6}},
        {"a date on a date field", {Cond("Day_", "2000-03-05")}, {2, 6}},
        {"date range includes the whole end day", {Cond::range("Stamp_", "2000-03-05", "2000-03-05")}, {1, 2, 6}},
        {"date range ExcludeEnd leaves the end day out",
         {Cond::range("Stamp_", "2000-03-04", "2000-03-05").excludeEnd()}, {5}},
        {"date range ExcludeStart leaves the start day out",
         {Cond::range("Stamp_", "2000-03-05", "2000-03-06").excludeStart()}, {4}},
        {"date range ending at a time", {Cond::range("Stamp_", "2000-03-04", "2000-03-05 12:00")}, {1, 5, 6}},
        {"date range ending before a time", {Cond::range("Stamp_", "2000-03-04", "2000-03-05 12:00").excludeEnd()}, {1, 5}},
        {"date range starting after a time", {Cond::range("Stamp_", "2000-03-05 12:00", "").excludeStart()}, {2, 4}},
        {"date range without an end", {Cond::range("Day_", "2000-03-05", "")}, {2, 4, 6}},
        {"not a date range lets NULL through", {Cond::range("Day_", "2000-03-05", "").negated()}, {1, 3, 5}},
        {"text range cut to the end's length", {Cond::range("Name_", "A", "B")}, {1, 2, 6}},
        {"text range without a start includes empty texts", {Cond::range("Name_", "", "B")}, {1, 2, 3, 4, 6}},
        {"text range with an exclusive empty end", {Cond::range("Name_", "A", "").excludeEnd()}, {}},
        {"not a text range without a start", {Cond::range("Name_", "", "B").negated()}, {5}},
        {"levels 1, 1, 2: (A or B) and C",
         {Cond("Name_", "alpha"), Cond("Name_", "beta"), Cond::range("Num_", "15", "").level(2)}, {2, 6}},
        {"levels 1, 2, 1: (A and B) or C",
         {Cond("Name_", "alpha"), Cond("Num_", "10").level(2), Cond("Flag_", "Yes")}, {1, 4, 6}},
        {"levels 1, 2, 3, 2: A and ((B and C) or D)",
         {Cond("Flag_", "Yes"), Cond("Name_", "alpha").level(2), Cond("Num_", "20").level(3),
          Cond::range("Amount_", "-10", "0").level(2)},
         {6}},
        {"memo contains a percent sign", {Cond("Note_", "100%")}, {5}},
        {"memo contains an underscore", {Cond("Note_", "_")}, {5}},
        {"memo any case", {Cond("Note_", "NOTE")}, {1, 4}},
        {"memo whole text", {Cond("Note_", "beta notes").whole()}, {4}},
    };
    // Every case runs once for each backend that testBackends returns.
    for (const Backend backend : testBackends()) {
        for (const auto &[name, definition, expected] : cases) {
            // Row names read like "sqlite: match case", so a failure names both the backend and
            // the case.
            const QByteArray row = Engine::backendName(backend).toLower().toUtf8() + ": " + name;
            QTest::newRow(row.constData()) << backend << definition << expected;
        }
    }
}

void TestFilterConditions::selectsTheExpectedRecords()
{
    QFETCH(Backend, backend);
    QFETCH(Definition, definition);
    QFETCH(QList<int>, expected);
    FilterFixture *f = fixture(backend);
    // Reached only when fixture() found no PostgreSQL server; the macro decides what the row does,
    // and server goes unused because no fixture was built from it.
    if (!f) {
        KEST_REQUIRE_POSTGRES(server);
        Q_UNUSED(server);
    }

    // The same filter list feeds both paths below, so the in-memory test and the SQL text are
    // judged against one expected list.
    TFilterList list = definitionList(definition);
    QCOMPARE(f->matchingIds(list), expected);
    // The SQL text is checked only on PostgreSQL: it must be empty exactly when the definition is,
    // and running it must select the same identifiers that the in-memory test chose.
    if (backend == Backend::PostgreSQL) {
        const QString where = list.BuildWhere(Engine::postgresDialect());
        QCOMPARE(where.isEmpty(), definition.isEmpty());
        QCOMPARE(f->selectedIds(where), expected);
    }
}

// No widgets are involved, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestFilterConditions)
#include "test_filter_conditions.moc"
