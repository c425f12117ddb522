// A restricted user sees no more than the restriction admits: a condition on
// a field the table does not have narrows instead of widening (in memory, in
// the server's SQL and in the embedded pre-selection), and neither the value
// lists of the filter dialogs nor the record total tell of records outside
// the restriction. On SQLite and on PostgreSQL.

#include "filter_fixture.h"

#include "recordsets/filter_hooks.h"
#include "recordsets/filter_value_source.h"

#include <map>

using namespace FilterFixtureData;
using Engine::Backend;

namespace {

QList<FilterRow> records()
{
    const QVariant null;
    return {
        {1, {"Alpha", "first note", 10, 1}},
        {2, {"alphabet soup", null, 20, 0}},
        {3, {"", "", null, null}},
        {4, {null, "Beta notes", -5, 1}},
        {5, {"O'Brien", "secret plan", 0, 0}},
        {6, {"BETA", null, 2147483647, 1}},
    };
}

// Installs `restriction` as the user restriction of the record table for a scope.
class RestrictionScope
{
public:
    explicit RestrictionScope(const TFilterList *restriction) : m_scope(hooksFor(restriction)) {}

private:
    static FilterHooks::Hooks hooksFor(const TFilterList *restriction)
    {
        FilterHooks::Hooks hooks;
        hooks.restrictionProvider = [restriction](const Engine::Dataset *, const QString &table) -> const TFilterList * {
            return table.compare(QLatin1String("FltRec"), Qt::CaseInsensitive) == 0 ? restriction : nullptr;
        };
        return hooks;
    }

    FilterHooks::Scope m_scope;
};

QStringList sorted(QStringList values)
{
    values.sort();
    return values;
}

} // namespace

class TestRestrictionFailsClosed : public QObject
{
    Q_OBJECT

private slots:
    void unknownFieldsNeverWiden_data();
    void unknownFieldsNeverWiden();
    void valueListsStayInsideTheRestriction_data();
    void valueListsStayInsideTheRestriction();
    void totalIsTheRestrictedTotal_data() { addBackendColumn(); addBackendRows("total"); }
    void totalIsTheRestrictedTotal();

private:
    FilterFixture *fixture(Backend backend);

    std::map<Backend, std::unique_ptr<TestDatabase>> m_databases;
    std::map<Backend, std::unique_ptr<FilterFixture>> m_fixtures;
};

FilterFixture *TestRestrictionFailsClosed::fixture(Backend backend)
{
    if (!m_fixtures.count(backend)) {
        std::unique_ptr<TestDatabase> db;
        if (backend == Backend::PostgreSQL) {
            const auto server = testPostgres();
            if (!server)
                return nullptr;
            db = TestDatabase::create(backend, &*server);
        } else {
            db = TestDatabase::create(backend, nullptr);
        }
        auto created = std::make_unique<FilterFixture>(*db);
        created->fill(records());
        m_databases[backend] = std::move(db);
        m_fixtures[backend] = std::move(created);
    }
    return m_fixtures[backend].get();
}

void TestRestrictionFailsClosed::unknownFieldsNeverWiden_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<Definition>("definition");
    QTest::addColumn<QList<int>>("expected");

    const QList<std::tuple<const char *, Definition, QList<int>>> cases = {
        {"a misspelt field admits nothing", {Cond("Projct_", "Apollo")}, {}},
        {"nor does it negated", {Cond("Projct_", "Apollo").negated()}, {}},
        {"nor as an empty value", {Cond("Projct_", "")}, {}},
        {"nor as a range", {Cond::range("Projct_", "", "")}, {}},
        {"a condition without a field name admits nothing", {Cond("", "x")}, {}},
        {"ANDed, it narrows to nothing", {Cond("Flag_", "Yes"), Cond("Projct_", "Apollo").level(2)}, {}},
        {"ORed, only the known field counts", {Cond("Flag_", "Yes"), Cond("Projct_", "Apollo")}, {1, 4, 6}},
        {"ORed and negated, only the known field counts",
         {Cond("Projct_", "Apollo").negated(), Cond("Name_", "alpha")}, {1, 2}},
        {"(unknown or A) and B",
         {Cond("Projct_", "x"), Cond("Name_", "alpha"), Cond("Flag_", "Yes").level(2)}, {1}},
        {"A and (B or unknown)",
         {Cond("Flag_", "Yes"), Cond("Name_", "beta").level(2), Cond("Gone_", "x").negated().level(2)}, {6}},
        {"a known field alone still selects", {Cond("Flag_", "Yes")}, {1, 4, 6}},
    };
    for (const Backend backend : testBackends()) {
        for (const auto &[name, definition, expected] : cases) {
            const QByteArray row = Engine::backendName(backend).toLower().toUtf8() + ": " + name;
            QTest::newRow(row.constData()) << backend << definition << expected;
        }
    }
}

// As a record set's own filter and as the user restriction; in memory, in
// the server's SQL text and through the filtered table's scan (pre-selection
// on SQLite).
void TestRestrictionFailsClosed::unknownFieldsNeverWiden()
{
    QFETCH(Backend, backend);
    QFETCH(Definition, definition);
    QFETCH(QList<int>, expected);
    FilterFixture *f = fixture(backend);
    if (!f) {
        KEST_REQUIRE_POSTGRES(server);
        Q_UNUSED(server);
    }

    TFilterList list = definitionList(definition);
    QCOMPARE(f->matchingIds(list), expected);
    if (backend == Backend::PostgreSQL)
        QCOMPARE(f->serverIds(list), expected);
    QCOMPARE(f->filterTableIds(list), expected);

    const TFilterList restriction = definitionList(definition);
    const RestrictionScope scope(&restriction);
    TFilterList nothing;
    QCOMPARE(f->matchingIds(nothing), expected);
    QCOMPARE(f->filterTableIds(nothing), expected);
    // The restriction is ANDed with the set's own filter as a whole.
    TFilterList own = definitionList({Cond("Num_", "").negated()});
    QList<int> both;
    for (const int id : expected) {
        if (id != 3)
            both << id;
    }
    QCOMPARE(f->filterTableIds(own), both);
}

void TestRestrictionFailsClosed::valueListsStayInsideTheRestriction_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<Definition>("restriction");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("expected");

    const QList<std::tuple<const char *, Definition, QString, QStringList>> cases = {
        {"no restriction: every value", {}, "Name_", {"Alpha", "alphabet soup", "BETA", "O'Brien"}},
        {"titles of admitted records only", {Cond("Flag_", "Yes")}, "Name_", {"Alpha", "BETA"}},
        {"memo texts of admitted records only", {Cond("Flag_", "Yes")}, "Note_", {"Beta notes", "first note"}},
        {"numbers of admitted records only", {Cond("Flag_", "No")}, "Num_", {"0", "20"}},
        {"a restriction on the listed field itself", {Cond("Name_", "alpha")}, "Name_", {"Alpha", "alphabet soup"}},
        {"a restriction with a misspelt field: nothing", {Cond("Projct_", "Apollo")}, "Name_", {}},
        {"ORed with a misspelt field: the known part",
         {Cond("Projct_", "Apollo"), Cond("Num_", "10")}, "Note_", {"first note"}},
    };
    for (const Backend backend : testBackends()) {
        for (const auto &[name, restriction, field, expected] : cases) {
            const QByteArray row = Engine::backendName(backend).toLower().toUtf8() + ": " + name;
            QTest::newRow(row.constData()) << backend << restriction << field << expected;
        }
    }
}

void TestRestrictionFailsClosed::valueListsStayInsideTheRestriction()
{
    QFETCH(Backend, backend);
    QFETCH(Definition, restriction);
    QFETCH(QString, field);
    QFETCH(QStringList, expected);
    FilterFixture *f = fixture(backend);
    if (!f) {
        KEST_REQUIRE_POSTGRES(server);
        Q_UNUSED(server);
    }

    const TFilterList restrictionList = definitionList(restriction);
    const RestrictionScope scope(&restrictionList);
    // The record set a quick filter or the condition editor works on.
    TFilterTable records(f->database(), QStringLiteral("FltRec"));
    records.filter().Assign(definitionList({Cond("Name_", "zzz")}));
    records.setSortOrFilter(true);
    records.open();
    QCOMPARE(sorted(FilterValueSource::valuesFor(&records, field)), sorted(expected));
    // At most the limit, in the database's order.
    const QStringList limited = FilterValueSource::valuesFor(&records, field, 1);
    QCOMPARE(limited.size(), qMin(1, int(expected.size())));
    if (!limited.isEmpty())
        QCOMPARE(limited.first(), FilterValueSource::valuesFor(&records, field).first());

    // Any other dataset of a restricted table offers nothing.
    Engine::Table plain(f->database(), QStringLiteral("FltRec"));
    plain.open();
    if (restriction.isEmpty())
        QCOMPARE(sorted(FilterValueSource::valuesFor(&plain, field)), sorted(expected));
    else
        QCOMPARE(FilterValueSource::valuesFor(&plain, field), QStringList());
}

// The status bar's total of a filtered set: what the user may see, read
// through a table that never scans (as the main window's own table).
void TestRestrictionFailsClosed::totalIsTheRestrictedTotal()
{
    QFETCH(Backend, backend);
    FilterFixture *f = fixture(backend);
    if (!f) {
        KEST_REQUIRE_POSTGRES(server);
        Q_UNUSED(server);
    }

    TFilterTable all(f->database(), QStringLiteral("FltRec"));
    all.BlockScanning = true;
    all.UseCountCache = false;
    all.open();
    QCOMPARE(all.RestrictedCount(), qint64(6));

    const TFilterList restriction = definitionList({Cond("Flag_", "Yes")});
    {
        const RestrictionScope scope(&restriction);
        QCOMPARE(all.RestrictedCount(), qint64(3));
        QCOMPARE(all.RecNum(), qint64(6)); // the table itself is not scanned
    }
    const TFilterList misspelt = definitionList({Cond("Projct_", "Apollo")});
    {
        const RestrictionScope scope(&misspelt);
        QCOMPARE(all.RestrictedCount(), qint64(0));
    }
    QCOMPARE(all.RestrictedCount(), qint64(6));

    // Kept for a while, as the record count is, but never across restrictions.
    all.UseCountCache = true;
    {
        const RestrictionScope scope(&misspelt);
        QCOMPARE(all.RestrictedCount(), qint64(0));
    }
    const RestrictionScope scope(&restriction);
    QCOMPARE(all.RestrictedCount(), qint64(3));
    f->fill({{7, {"Gamma", QVariant(), 1, 1}}});
    QCOMPARE(all.RestrictedCount(), qint64(3));
    all.UseCountCache = false;
    QCOMPARE(all.RestrictedCount(), qint64(4));
}

QTEST_GUILESS_MAIN(TestRestrictionFailsClosed)
#include "test_restriction_fails_closed.moc"
