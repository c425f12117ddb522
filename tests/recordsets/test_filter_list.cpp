// Filter definitions as lists: how conditions are added, removed, copied and
// appended with their levels; the combined list (range conditions, user
// restriction, own conditions); "changed" conditions; value providers,
// variables and the other hooks; descriptions.

#include "filter_fixture.h"

#include "recordsets/filter_hooks.h"
#include "recordsets/filter_table_interface.h"

using namespace FilterFixtureData;
using Engine::Backend;

namespace {

// A table that acts as a filtered table: range conditions and a snapshot.
class FakeFilterTable : public Engine::Table, public TFilterTableInterface
{
public:
    using Engine::Table::Table;

    // An empty range list is reported as no range conditions at all.
    const TFilterList *emulatedRangeConditions() const override { return range.isEmpty() ? nullptr : &range; }
    bool UseOrigValues() const override { return useOrigValues; }
    std::optional<QString> originalText(const QString &fieldName) const override
    {
        // Fields missing from the snapshot give no original text.
        return snapshot.contains(fieldName) ? std::optional<QString>(snapshot.value(fieldName)) : std::nullopt;
    }

    TFilterList range;
    bool useOrigValues = false;
    QHash<QString, QString> snapshot;
};

// Four rows. Each row holds a name, a null note, a number and a flag. Rows 1 and 3 are flagged,
// and Num_ runs 10 to 40.
QList<FilterRow> records()
{
    const QVariant null;
    return {
        {1, {"Alpha", null, 10, 1}},
        {2, {"alpha two", null, 20, 0}},
        {3, {"Beta", null, 30, 1}},
        {4, {"gamma", null, 40, 0}},
    };
}

// Matches takes no record, so the list tests the dataset's current record. The loop moves through
// every record and collects ids in dataset order.
QList<int> matchingIds(Engine::Dataset &dataset, const TFilterList &list)
{
    QList<int> ids;
    for (dataset.first(); !dataset.eof(); dataset.next()) {
        if (list.Matches())
            ids << int(dataset.fieldByName(QStringLiteral("Id_"))->asInteger());
    }
    return ids;
}

// The list is bound to the dataset before it is returned, so its conditions can find their fields.
TFilterList listOf(const Definition &definition, Engine::Dataset *dataset)
{
    TFilterList list = definitionList(definition);
    list.Bind(dataset);
    return list;
}

} // namespace

class TestFilterList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void addingSetsLevels();
    void removeFieldRaisesItsSubConditions_data();
    void removeFieldRaisesItsSubConditions();
    void copiesAndAppends();
    void combinedListAndsItsPartsAsWholes_data();
    void combinedListAndsItsPartsAsWholes();
    void changedConditionsUseTheSnapshot();
    void valueProviderAndVariables();
    void hasConditionsAndFieldNames();
    void bindResolvesFieldsAndTypes();
    void describesConditions_data();
    void describesConditions();

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<FilterFixture> m_fixture;
};

void TestFilterList::init()
{
    // Runs before each test function, so every test starts from a fresh SQLite database holding
    // the four records.
    m_db = TestDatabase::create(Backend::SQLite, nullptr);
    m_fixture = std::make_unique<FilterFixture>(*m_db);
    m_fixture->fill(records());
}

void TestFilterList::addingSetsLevels()
{
    TFilterList list;
    // The first condition in an empty list starts at level 1. It is cleared so the next checks
    // start from an empty list again.
    QCOMPARE(list.NewCondition()->level, 1);
    list.clear();
    // AddValue places each value one level below the condition before it: "a" at 1, then "b" at 2.
    QCOMPARE(list.AddValue("Name_", "a")->level, 1);
    QCOMPARE(list.AddValue("Name_", "b")->level, 2);
    // AddValueTopLevel resets to level 1, and the range that follows goes one deeper, to 2, with
    // its start and end as its two values and the list as its owner.
    QCOMPARE(list.AddValueTopLevel("Num_", "3")->level, 1);
    TFilteritem *range = list.AddRange("Num_", "1", "9");
    QCOMPARE(range->level, 2);
    QCOMPARE(range->type, TFilteritem::Range);
    QCOMPARE(range->values, QStringList({"1", "9"}));
    QCOMPARE(range->owner, &list);
    QCOMPARE(list.NewCondition()->level, 4);
    QCOMPARE(list.levels(), QList<int>({1, 2, 1, 2, 4}));
}

void TestFilterList::removeFieldRaisesItsSubConditions_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QList<int>>("levels");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QStringList>("fieldsAfter");
    QTest::addColumn<QList<int>>("levelsAfter");
    // Removing B (matched without regard to case) lifts its sub-condition C from 3 to 2. D and E,
    // at or above B's level, keep their levels.
    QTest::newRow("sub-conditions up to the next sibling")
        << QStringList{"A", "B", "C", "D", "E"} << QList<int>{1, 2, 3, 2, 1} << "b" << QStringList{"A", "C", "D", "E"}
        << QList<int>{1, 2, 2, 1};
    // Only the first A is removed; B and the second A each rise one level.
    QTest::newRow("only the first on the field")
        << QStringList{"A", "B", "A"} << QList<int>{1, 2, 3} << "A" << QStringList{"B", "A"} << QList<int>{1, 2};
    QTest::newRow("unknown field") << QStringList{"A"} << QList<int>{1} << "Z" << QStringList{"A"} << QList<int>{1};
}

void TestFilterList::removeFieldRaisesItsSubConditions()
{
    QFETCH(QStringList, fields);
    QFETCH(QList<int>, levels);
    QFETCH(QString, removed);
    QFETCH(QStringList, fieldsAfter);
    QFETCH(QList<int>, levelsAfter);
    TFilterList list;
    for (int i = 0; i < fields.size(); ++i)
        list.add(Cond(fields.at(i), "x").level(levels.at(i)));
    list.RemoveField(removed);
    QStringList names;
    for (int i = 0; i < list.count(); ++i)
        names << list.item(i).fieldName;
    QCOMPARE(names, fieldsAfter);
    QCOMPARE(list.levels(), levelsAfter);
}

void TestFilterList::copiesAndAppends()
{
    TFilterList list;
    list.AddValue("Name_", "a");
    list.AddValue("Num_", "1");
    TFilterList copy;
    // Assign copies the conditions: changing the copy leaves the original's value "a", and each
    // copied condition belongs to the copy.
    copy.Assign(list);
    copy.item(0).values = {"changed"};
    QCOMPARE(list.item(0).value(0), "a");
    QCOMPARE(copy.item(0).owner, &copy);

    TFilterList target;
    // Appending to an empty list raises the levels 1 and 2 by 1, to 2 and 3.
    target.Append(list); // empty: raised by 1
    QCOMPARE(target.levels(), QList<int>({2, 3}));
    // Appended conditions are raised by the target's last level, here 3, so 2 and 3 become 5 and
    // 6.
    target.Append(target); // its own conditions, raised by the last level
    QCOMPARE(target.levels(), QList<int>({2, 3, 5, 6}));
    // Field lookup ignores case and gives -1 for a field not in the list.
    QCOMPARE(target.IndexOfField("NUM_"), 1);
    QCOMPARE(target.IndexOfField("Other_"), -1);
}

void TestFilterList::combinedListAndsItsPartsAsWholes_data()
{
    addBackendColumn();
    for (Backend backend : testBackends())
        QTest::newRow(qPrintable(Engine::backendName(backend))) << backend;
}

void TestFilterList::combinedListAndsItsPartsAsWholes()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    FilterFixture fixture(*db);
    fixture.fill(records());
    FakeFilterTable table(fixture.database(), QStringLiteral("FltRec"));
    table.open();

    // Restriction: flagged records; range: Num_ up to 30.
    TFilterList restriction = definitionList({Cond("Flag_", "Yes")});
    // An empty start makes the range open below: Num_ up to 30, which keeps rows 1 to 3.
    table.range = definitionList({Cond::range("Num_", "", "30")});
    FilterHooks::Hooks hooks;
    // The restriction applies only to FltRec, compared without regard to case; other tables get
    // none.
    hooks.restrictionProvider = [&restriction](const Engine::Dataset *, const QString &tableName) -> const TFilterList * {
        return tableName.compare(QLatin1String("FltRec"), Qt::CaseInsensitive) == 0 ? &restriction : nullptr;
    };
    FilterHooks::Scope scope(hooks);

    // Own conditions with a level going down: (alpha and Num_ 20) or gamma. Appended
    // level by level, the restriction would only reach the last segment.
    TFilterList own = listOf({Cond("Name_", "alpha"), Cond("Num_", "20").level(2), Cond("Name_", "gamma")}, &table);
    // Trace: alpha with Num_ 20 is row 2, which is unflagged, and gamma is row 4, which is
    // unflagged and above 30. So with range and restriction ANDed as wholes, no row matches.
    QCOMPARE(matchingIds(table, own), QList<int>());
    // With 10, row 1 (Alpha, 10, flagged, within the range) is the only match.
    own.item(1).values = {"10"};
    QCOMPARE(matchingIds(table, own), QList<int>({1}));
    QCOMPARE(own.IndexOfField("Name_"), 2); // after the range and the restriction
    // Field names come out lower-cased, once each, with the range's and the restriction's fields
    // first.
    QCOMPARE(own.FieldNames(), QStringList({"num_", "flag_", "name_"}));

    // The text is built with the PostgreSQL dialect for every backend, but it is only run on
    // PostgreSQL.
    const QString where = own.BuildWhere(Engine::postgresDialect());
    QCOMPARE(where.count(QStringLiteral(" AND \r")), 3);
    if (backend == Backend::PostgreSQL)
        QCOMPARE(fixture.selectedIds(where), QList<int>({1}));

    // A range list and a combined list never combine again.
    own.setRangeList(true);
    // As a range list, neither the range nor the restriction is added, so (alpha AND 10) OR gamma
    // gives rows 1 and 4.
    QCOMPARE(matchingIds(table, own), QList<int>({1, 4}));
    own.setRangeList(false);
    table.range.clear();
    // Without the range the restriction still drops unflagged row 4. Once the restriction is
    // cleared as well, row 4 comes back.
    QCOMPARE(matchingIds(table, own), QList<int>({1}));
    restriction.clear();
    QCOMPARE(matchingIds(table, own), QList<int>({1, 4}));
}

void TestFilterList::changedConditionsUseTheSnapshot()
{
    FakeFilterTable table(m_fixture->database(), QStringLiteral("FltRec"));
    table.open();
    // whenChanged matches on change alone (its value matches no row); changedToAlpha needs the
    // value to match and the field to have changed.
    table.first(); // Alpha, 10

    TFilteritem whenChanged = Cond("Name_", "nothing like it");
    whenChanged.changed = TFilteritem::MatchChanged;
    TFilteritem changedToAlpha = Cond("Name_", "alpha");
    changedToAlpha.changed = TFilteritem::MatchConditionAndChanged;
    TFilterList changed = listOf({whenChanged}, &table);
    TFilterList changedAndValue = listOf({changedToAlpha}, &table);
    TFilterList notChangedToBeta = listOf({Cond("Name_", "beta").negated()}, &table);
    notChangedToBeta.item(0).changed = TFilteritem::MatchConditionAndChanged;

    // Without a snapshot the values decide.
    QVERIFY(!changed.Matches());
    QVERIFY(changedAndValue.Matches());

    table.useOrigValues = true;
    // A snapshot equal to the current "Alpha" means unchanged, so every list fails, including the
    // negated one.
    table.snapshot.insert("Name_", "Alpha");
    QVERIFY(!changed.Matches());
    QVERIFY(!changedAndValue.Matches());
    QVERIFY(!notChangedToBeta.Matches()); // unchanged: MatchNot does not turn that around

    // A snapshot differing from the record counts as changed, so all three match on row 1 (Alpha
    // is not beta).
    table.snapshot.insert("Name_", "Before");
    QVERIFY(changed.Matches());
    QVERIFY(changedAndValue.Matches());
    QVERIFY(notChangedToBeta.Matches());
    table.next(); // "alpha two" still matches alpha; "Beta" would not
    table.next();
    // Two steps on reach row 3, Beta: it fails alpha, but it still differs from the snapshot
    // "Before", so the change-only list matches.
    QVERIFY(!changedAndValue.Matches());
    QVERIFY(changed.Matches());
}

void TestFilterList::valueProviderAndVariables()
{
    Engine::Table &table = m_fixture->table();
    table.first(); // Alpha, 10, flag 1
    // Entered values replace the record's own values in the test: "being typed" contains TYPED
    // without regard to case, and 77 lies in 70..80.
    QHash<QString, QString> entered{{"Name_", "being typed"}, {"Num_", "77"}, {"Flag_", ""}};
    TFilterList list = listOf({Cond("Name_", "TYPED"), Cond::range("Num_", "70", "80").level(2)}, &table);
    list.setValueProvider([&entered](const Engine::Dataset *, const QString &field) { return entered.value(field); });
    QVERIFY(list.Matches());
    entered["Num_"] = "not a number";
    // A non-numeric entry fails the numeric range.
    QVERIFY(!list.Matches());
    TFilterList flag = listOf({Cond("Flag_", "")}, &table);
    flag.setValueProvider(list.valueProvider());
    QVERIFY(flag.Matches()); // the stored 1 does not count, the empty entry does

    FilterHooks::Hooks hooks;
    // Only "current user", compared without regard to case and with a dataset given, resolves (to
    // "beta"); every other name gives no value.
    hooks.variableResolver = [](const QString &name, const Engine::Dataset *dataset) -> std::optional<QString> {
        if (dataset && name.compare(QLatin1String("current user"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("beta");
        return std::nullopt;
    };
    FilterHooks::Scope scope(hooks);
    // The variable resolves to beta and matches row 3, Beta. An unresolved variable matches no
    // row.
    QCOMPARE(matchingIds(table, listOf({Cond("Name_", "[$Current User]")}, &table)), QList<int>({3}));
    QCOMPARE(matchingIds(table, listOf({Cond("Name_", "[$Other]")}, &table)), QList<int>());
    // In the SQL Server text the resolved value appears upper-cased.
    QVERIFY(listOf({Cond("Name_", "[$CURRENT USER]")}, &table).BuildWhere(Engine::sqlServerDialect())
                .contains(QLatin1String("'BETA'")));
}

void TestFilterList::hasConditionsAndFieldNames()
{
    Engine::Table &table = m_fixture->table();
    TFilterList empty;
    empty.Bind(&table);
    // An empty list has no conditions, builds an empty WHERE text and matches all four rows.
    QVERIFY(!empty.HasConditions());
    QCOMPARE(empty.BuildWhere(Engine::postgresDialect()), QString());
    QCOMPARE(matchingIds(table, empty), QList<int>({1, 2, 3, 4}));

    TFilterList restriction = definitionList({Cond("Flag_", "Yes")});
    FilterHooks::Hooks hooks;
    // This provider returns the restriction for every table.
    hooks.restrictionProvider = [&restriction](const Engine::Dataset *, const QString &) { return &restriction; };
    FilterHooks::Scope scope(hooks);
    // With a restriction in place, even the empty list reports conditions and keeps only flagged
    // rows 1 and 3.
    QVERIFY(empty.HasConditions());
    QCOMPARE(matchingIds(table, empty), QList<int>({1, 3}));
    // The restriction itself is not restricted again by itself.
    restriction.Bind(&table);
    QCOMPARE(matchingIds(table, restriction), QList<int>({1, 3}));

    Engine::Table withCalculated(m_fixture->database(), QStringLiteral("FltRec"));
    withCalculated.addCalculatedField(QStringLiteral("Label_"), Engine::FieldType::String, 20);
    withCalculated.open();
    TFilterList list = listOf({Cond("Label_", "x"), Cond("NAME_", "a"), Cond("name_", "b")}, &withCalculated);
    // Names are lower-cased and listed once each, including flag_ from the restriction.
    // FieldNames(true) leaves out the calculated label_.
    QCOMPARE(list.FieldNames(), QStringList({"flag_", "label_", "name_"}));
    QCOMPARE(list.FieldNames(true), QStringList({"flag_", "name_"}));
    // Calculated fields are left to the in-memory test.
    QVERIFY(list.BuildWhere(Engine::postgresDialect()).contains(QLatin1String("(1 > 0)")));
}

void TestFilterList::bindResolvesFieldsAndTypes()
{
    TFilterList list;
    list.AddValue("name_", "x");
    list.AddValue("Gone_", "y");
    // A condition has no field until the list is bound.
    QVERIFY(!list.item(0).field);
    list.Bind(&m_fixture->table());
    QVERIFY(list.item(0).field);
    QCOMPARE(list.item(0).dataType, Engine::FieldType::String);
    // A field the table lacks stays unresolved after Bind.
    QVERIFY(!list.item(1).field);
    QCOMPARE(list.tableName(), "FltRec");
    QVERIFY(!list.isFilterTable());
    // Binding to nothing clears the resolved fields again.
    list.Bind(nullptr);
    QVERIFY(!list.item(0).field);
    QVERIFY(list.Matches()); // no fields: nothing to test
}

void TestFilterList::describesConditions_data()
{
    QTest::addColumn<TFilteritem>("condition");
    QTest::addColumn<QString>("shortForm");
    QTest::addColumn<QString>("longForm");
    TFilteritem changedOnly = Cond("Name_", "x");
    changedOnly.changed = TFilteritem::MatchChanged;
    TFilteritem andChanged = Cond("Name_", "x").matchCase();
    andChanged.changed = TFilteritem::MatchConditionAndChanged;
    QTest::newRow("value") << TFilteritem(Cond("Name_", "abc")) << "= abc" << "Value: abc";
    // An empty value is described as Blank.
    QTest::newRow("blank") << TFilteritem(Cond("Name_", "")) << "= Blank" << "Value: Blank";
    QTest::newRow("list, not") << TFilteritem(Cond("Name_", QStringList{"a", "b"}).negated()) << "Not = a, b"
                               << "Not List: a, b";
    QTest::newRow("range with options")
        << TFilteritem(Cond::range("Num_", "1", "5").matchCase().whole().excludeStart().excludeEnd())
        << "= 1 to 5 [Match Case, Complete, Exclude Start, End]" << "Range: 1 to 5 [Match Case, Complete, Exclude Start, End]";
    QTest::newRow("complete only") << TFilteritem(Cond("Name_", "x").whole()) << "= x [Match Complete]"
                                   << "Value: x [Match Complete]";
    // Exclude options belong to ranges and are not described on a single value.
    QTest::newRow("exclude on a value is not shown") << TFilteritem(Cond("Name_", "x").excludeEnd()) << "= x"
                                                     << "Value: x";
    QTest::newRow("and changed") << andChanged << "= x and Changed [Match Case]" << "Value: x and Changed [Match Case]";
    // A change-only condition is described by " Changed" alone, with a leading space and no value.
    QTest::newRow("changed only") << changedOnly << " Changed" << " Changed";
}

void TestFilterList::describesConditions()
{
    QFETCH(TFilteritem, condition);
    QFETCH(QString, shortForm);
    QFETCH(QString, longForm);
    QCOMPARE(condition.Description(), shortForm);
    QCOMPARE(condition.Description(true), longForm);
}

QTEST_GUILESS_MAIN(TestFilterList)
#include "test_filter_list.moc"
