// The stored form of filter definitions: key names, what is written when,
// round trips (date values as day numbers), lenient loading of hand-edited or
// old texts, and refusal of values the text cannot hold before anything is lost.

#include "filter_fixture.h"

#include "core/ini_memo.h"
#include "core/kest_error.h"
#include "database/catalog.h"
#include "recordsets/filter_catalog_hooks.h"
#include "recordsets/filter_hooks.h"
#include "recordsets/filter_storage.h"
#include "recordsets/filter_values.h"

using Engine::FieldType;
using namespace FilterFixtureData;

namespace {

// Field types for lists saved and loaded without a dataset.
FilterHooks::Hooks typeHooks()
{
    // Types come from the field name alone, ignoring case: names beginning with Date are DateTime,
    // names beginning with Num are Integer, and all others are String.
    FilterHooks::Hooks hooks;
    hooks.fieldTypeResolver = [](const QString &, const QString &field) {
        if (field.startsWith(QLatin1String("Date"), Qt::CaseInsensitive))
            return FieldType::DateTime;
        if (field.startsWith(QLatin1String("Num"), Qt::CaseInsensitive))
            return FieldType::Integer;
        return FieldType::String;
    };
    return hooks;
}

TFilteritem condition(const QString &field, const QStringList &values, TFilteritem::ValueType type, int level)
{
    TFilteritem item;
    item.fieldName = field;
    item.values = values;
    item.type = type;
    item.level = level;
    // The data type comes from whatever hooks are in scope, with no table name given.
    item.dataType = FilterHooks::resolveFieldType(QString(), field);
    return item;
}

void compareConditions(const TFilterList &loaded, const TFilterList &saved)
{
    QCOMPARE(loaded.count(), saved.count());
    for (int i = 0; i < saved.count(); ++i) {
        const TFilteritem &a = loaded.item(i);
        const TFilteritem &b = saved.item(i);
        QCOMPARE(a.fieldName, b.fieldName);
        QCOMPARE(a.type, b.type);
        QCOMPARE(a.level, b.level);
        QCOMPARE(a.matchCase, b.matchCase);
        QCOMPARE(a.matchWhole, b.matchWhole);
        QCOMPARE(a.matchNot, b.matchNot);
        QCOMPARE(a.changed, b.changed);
        // Start and end exclusions are expected back only on ranges; on other kinds the loaded
        // flags must be false.
        QCOMPARE(a.excludeStart, b.type == TFilteritem::Range && b.excludeStart);
        QCOMPARE(a.excludeEnd, b.type == TFilteritem::Range && b.excludeEnd);
        QCOMPARE(a.dataType, b.dataType);
    }
}

} // namespace

class TestFilterStorage : public QObject
{
    Q_OBJECT

private slots:
    void listConditionWritesItsKeys();
    void sectionNamesFollowThePrefix_data();
    void sectionNamesFollowThePrefix();
    void roundTrips_data();
    void roundTrips();
    void dateValuesAreStoredAsDayNumbers_data();
    void dateValuesAreStoredAsDayNumbers();
    void loadsOldAndHandEditedTexts();
    void fieldNamesPassTheMapper();
    void catalogHooksMapNamesAndTypes();
    void unstorableValueLeavesTheStoredDefinitionAlone();
    void missingFieldLoadsWithoutField();
    void eraseRemovesBothSections();
};

void TestFilterStorage::listConditionWritesItsKeys()
{
    FilterHooks::Scope scope(typeHooks());
    TFilterList list;
    list.add(condition("Title_", {"x"}, TFilteritem::SingleValue, 1));
    list.add(condition("Title_", {"red", "green", "blue"}, TFilteritem::ValueList, 2));
    TIniMemo ini;
    // Saved without a prefix, the first value goes to the main section under field.position, and
    // the other values, the count and the type go to the Detail section.
    list.SaveToIni(ini, QString());

    QCOMPARE(ini.ReadString("Filters", "Title_.2", "?"), "red");
    QCOMPARE(ini.ReadString("Filters.Detail", "Title_.2.2", "?"), "green");
    QCOMPARE(ini.ReadString("Filters.Detail", "Title_.2.3", "?"), "blue");
    QCOMPARE(ini.ReadInteger("Filters.Detail", "Title_.2.Count", 0), 3);
    QCOMPARE(ini.ReadInteger("Filters.Detail", "Title_.2.Type", 0), 1);
    // Level 2 at position 2, level 1 at position 1: no Level keys; a single value has no Type.
    QStringList detailKeys;
    ini.ReadSectionKeys("Filters.Detail", detailKeys);
    // The keys come in the order they are written: Type, the values from 2 on, then Count.
    QCOMPARE(detailKeys, QStringList({"Title_.2.Type", "Title_.2.2", "Title_.2.3", "Title_.2.Count"}));

    TFilterList loaded;
    // Loading reassembles each condition from both sections.
    loaded.LoadFromIni(ini, QString());
    QCOMPARE(loaded.count(), 2);
    QCOMPARE(loaded.item(1).values, QStringList({"red", "green", "blue"}));
    QCOMPARE(loaded.item(1).type, TFilteritem::ValueList);
}

void TestFilterStorage::sectionNamesFollowThePrefix_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("main");
    QTest::addColumn<QString>("detail");
    QTest::newRow("no prefix") << QString() << "Filters" << "Filters.Detail";
    // A prefix names both sections with a colon: Tab3 gives Tab3:Filters and Tab3:Filters.Detail.
    QTest::newRow("prefix") << "Tab3" << "Tab3:Filters" << "Tab3:Filters.Detail";
}

void TestFilterStorage::sectionNamesFollowThePrefix()
{
    QFETCH(QString, prefix);
    QFETCH(QString, main);
    QFETCH(QString, detail);
    FilterHooks::Scope scope(typeHooks());
    TFilterList list;
    // AddRange stores the start under Num_.1 in the main section and the end under RangeEnd in
    // Detail.
    list.AddRange("Num_", "1", "5");
    TIniMemo ini;
    list.SaveToIni(ini, prefix);
    QCOMPARE(ini.ReadString(main, "Num_.1", "?"), "1");
    QCOMPARE(ini.ReadString(detail, "Num_.1.RangeEnd", "?"), "5");
}

void TestFilterStorage::roundTrips_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<Definition>("definition");

    // One range with every flag on and level 4 at position 1, plus a changed-only condition with
    // an empty value.
    TFilteritem everything = Cond::range("Num_", "3", "9").matchCase().whole().negated().excludeStart().excludeEnd().level(4);
    everything.changed = TFilteritem::MatchConditionAndChanged;
    TFilteritem changedOnly = Cond("Title_", "");
    changedOnly.changed = TFilteritem::MatchChanged;
    QTest::newRow("every option") << "Rule" << Definition{everything, changedOnly};
    // Levels 3 and 1 set at positions 2 and 3, where level and position differ.
    QTest::newRow("levels going down")
        << QString() << Definition{Cond("Title_", "a"), Cond("Title_", "b").level(3), Cond("Num_", "1").level(1)};
    // Values with quotes, outer spaces, = and ;, a bracketed placeholder and an empty value inside
    // a list must all come back exactly as written.
    QTest::newRow("texts the settings text treats specially")
        << QString()
        << Definition{Cond("Title_", "'quoted'"), Cond("Title_", " padded "), Cond("Title_", "a=b;c"),
                      Cond("Title_", QStringList{"[$Current User]", "", "x'y"}).level(2)};
    QTest::newRow("same field twice") << "P" << Definition{Cond("Title_", "a"), Cond("Title_", "b").level(2)};
}

void TestFilterStorage::roundTrips()
{
    QFETCH(QString, prefix);
    QFETCH(Definition, definition);
    FilterHooks::Scope scope(typeHooks());
    TFilterList list;
    // Each item takes its data type from the hooks before it is added, as condition() does.
    for (TFilteritem item : definition) {
        item.dataType = FilterHooks::resolveFieldType(QString(), item.fieldName);
        list.add(item);
    }
    TIniMemo ini;
    list.SaveToIni(ini, prefix);
    TFilterList loaded;
    loaded.LoadFromIni(ini, prefix);
    compareConditions(loaded, list);
    for (int i = 0; i < list.count(); ++i) {
        // A single-value condition comes back with only its first value.
        const QStringList expected = list.item(i).type == TFilteritem::SingleValue
            ? QStringList{list.item(i).value(0)}
            : list.item(i).values;
        QCOMPARE(loaded.item(i).values, expected);
    }

    // Saving again gives the same text.
    TIniMemo again;
    // Saving the loaded list must give the same text, so a load followed by a save leaves a stored
    // definition as it was.
    loaded.SaveToIni(again, prefix);
    QCOMPARE(again.Text(), ini.Text());
}

void TestFilterStorage::dateValuesAreStoredAsDayNumbers_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<double>("dayNumber");
    // Date values are stored as day numbers, so 2000-03-05 is stored as 36590, and a typed day
    // count stays as it is.
    QTest::newRow("ISO date") << "2000-03-05" << "36590" << day(2000, 3, 5);
    QTest::newRow("short date") << FilterValues::dateValueText(day(1999, 12, 31)) << "36525" << day(1999, 12, 31);
    QTest::newRow("day count") << "36590" << "36590" << day(2000, 3, 5);
    // A time is kept as a fraction of the day: 12:30:15 is 45015 of 86400 seconds, .52100694 to
    // eight places.
    QTest::newRow("date and time keeps its time")
        << "2000-03-05 12:30:15" << "36590.52100694" << day(2000, 3, 5, 12, 30, 15);
    // Texts that are not dates, and the empty text, are stored unchanged; a dayNumber of 0 marks
    // these rows.
    QTest::newRow("not a date is stored as typed") << "[$Today]" << "[$Today]" << 0.0;
    QTest::newRow("empty") << "" << "" << 0.0;
}

void TestFilterStorage::dateValuesAreStoredAsDayNumbers()
{
    QFETCH(QString, value);
    QFETCH(QString, stored);
    QFETCH(double, dayNumber);
    FilterHooks::Scope scope(typeHooks());
    TFilterList list;
    // With the same value at both ends, one row checks both the start key and the RangeEnd key.
    list.add(condition("Date_", {value, value}, TFilteritem::Range, 1));
    TIniMemo ini;
    list.SaveToIni(ini, QString());
    QCOMPARE(ini.ReadString("Filters", "Date_.1", "?"), stored);
    QCOMPARE(ini.ReadString("Filters.Detail", "Date_.1.RangeEnd", "?"), stored);

    TFilterList loaded;
    loaded.LoadFromIni(ini, QString());
    // After loading, both bounds must show the same text.
    const QString shown = loaded.item(0).rangeStart();
    QCOMPARE(loaded.item(0).rangeEnd(), shown);
    if (dayNumber == 0) {
        QCOMPARE(shown, value);
    } else {
        // Shown in the user's form, reading back as the same second.
        QCOMPARE(shown, FilterValues::dateValueText(dayNumber));
        QCOMPARE(FilterValues::dayToMsecs(FilterValues::readDateTime(shown).value()),
                 FilterValues::dayToMsecs(dayNumber));
    }
}

void TestFilterStorage::loadsOldAndHandEditedTexts()
{
    FilterHooks::Scope scope(typeHooks());
    TIniMemo ini;
    // A hand-edited text with an unknown type, a huge count, a level of 0, a key without a
    // position, an unknown key and a date of 0.
    ini.SetText(QStringLiteral("[Filters]\n"
                               "Title_.1=plain\n"
                               "Num_.2=4\n"
                               "Bare_=no dot\n"
                               "Title_.7=from position 7\n"
                               "Date_.5=0\n"
                               "[Filters.Detail]\n"
                               "Title_.1.Type=9\n"
                               "Title_.1.Count=2000000000\n"
                               "Title_.1.2=second\n"
                               "Num_.2.Type=2\n"
                               "Num_.2.RangeEnd=8\n"
                               "Num_.2.Level=0\n"
                               "Num_.2.Unknown=ignored\n"
                               "Title_.7.MatchNot=1\n"
                               "Title_.7.Changed=5\n"));
    TFilterList list;
    list.LoadFromIni(ini, QString());
    // Each key of the main section makes one condition, in the order written, five here;
    // Num_.2.Unknown is ignored.
    QCOMPARE(list.count(), 5);
    // An unknown type reads as a single value; a huge count stops at the keys there are.
    QCOMPARE(list.item(0).type, TFilteritem::SingleValue);
    QCOMPARE(list.item(0).values.value(1), "second");
    QVERIFY(list.item(0).values.size() <= 20);
    QCOMPARE(list.item(1).type, TFilteritem::Range);
    QCOMPARE(list.item(1).values, QStringList({"4", "8"}));
    // A stored level of 0 loads as 1.
    QCOMPARE(list.item(1).level, 1);
    QCOMPARE(list.item(2).fieldName, "Bare_");
    // Bare_, with no position in its key, gets level 3, the place it holds in the section.
    QCOMPARE(list.item(2).level, 3);
    // The level defaults to the position in the key.
    QCOMPARE(list.item(3).level, 7);
    QVERIFY(list.item(3).matchNot);
    // A Changed value of 5, outside the known ones, loads as MatchCondition.
    QCOMPARE(list.item(3).changed, TFilteritem::MatchCondition);
    // A stored day count of 0 is an empty date.
    QCOMPARE(list.item(4).value(0), QString());
}

void TestFilterStorage::fieldNamesPassTheMapper()
{
    FilterHooks::Hooks hooks;
    // The mapper turns stored names into current ones on load: Customer_ becomes Company_, and
    // _OWNER becomes OWNER_.
    hooks.fieldNameMapper = [](const QString &name) { return CatalogNames::storedFieldName(name); };
    FilterHooks::Scope scope(hooks);
    TIniMemo ini;
    ini.SetText(QStringLiteral("[Filters]\nCustomer_.1=Acme\n_OWNER.2=ME\n"));
    TFilterList list;
    list.LoadFromIni(ini, QString());
    QCOMPARE(list.item(0).fieldName, "Company_");
    QCOMPARE(list.item(1).fieldName, "OWNER_");
}

void TestFilterStorage::catalogHooksMapNamesAndTypes()
{
    // Catalog hooks set the dialect and supply field names and types; this catalog is for Oracle.
    TCatalog sql(true, DriverType::Oracle);
    TIniMemo ini;
    ini.SetText(QStringLiteral("[Filters]\nCustomer_.1=Acme\n_OPEN_DATE.2=36590\n"));
    {
        FilterHooks::Scope scope(FilterHooks::catalogHooks(sql));
        QCOMPARE(FilterHooks::dialect().driverType(), DriverType::Oracle);
        // A closed table: the types come from the catalog.
        Engine::Table closed(nullptr, sql.tableName(CatalogTable::Log));
        TFilterList list;
        list.Bind(&closed);
        list.LoadFromIni(ini, QString());
        QCOMPARE(list.item(0).fieldName, "Company_");
        QCOMPARE(list.item(1).fieldName, "OPEN_DATE_");
        QCOMPARE(list.item(1).value(0), FilterValues::dateValueText(day(2000, 3, 5)));
    }
    // The embedded database names its fields as the catalog does too.
    TCatalog embedded(false, DriverType::MsSql);
    FilterHooks::Scope scope(FilterHooks::catalogHooks(embedded));
    TFilterList list;
    list.LoadFromIni(ini, QString());
    QCOMPARE(list.item(0).fieldName, "Company_");
    QCOMPARE(list.item(1).fieldName, "OPEN_DATE_");
    // A name that is a field as stored, while its converted form is none, stays.
    ini.SetText(QStringLiteral("[Filters]\nPhone.1=1\nPerm.2=x\n"));
    // The last argument tells LoadFromIni which stored names are already fields: Phone stays
    // unchanged, while Perm is converted to User_Perm_.
    list.LoadFromIni(ini, QString(), [](const QString &name) { return name == QLatin1String("Phone"); });
    QCOMPARE(list.item(0).fieldName, "Phone");
    QCOMPARE(list.item(1).fieldName, "User_Perm_");
}

void TestFilterStorage::unstorableValueLeavesTheStoredDefinitionAlone()
{
    TIniMemo ini;
    TFilterList good;
    good.AddValue("Title_", "kept");
    good.SaveToIni(ini, QString());
    const QString before = ini.Text();

    TFilterList bad;
    bad.AddValue("Title_", "fine");
    bad.AddValue("Title_", "two\nlines");
    // A value with a line break cannot be written as one settings line, so SaveToIni throws
    // KestError.
    QVERIFY_THROWS_EXCEPTION(KestError, bad.SaveToIni(ini, QString()));
    TFilterList badName;
    // A field name containing a dot, the separator inside keys, is refused too.
    badName.AddValue("Title.Sub", "x");
    QVERIFY_THROWS_EXCEPTION(KestError, badName.SaveToIni(ini, QString()));
    // Both refusals come before any write, so the text saved from good is unchanged.
    QCOMPARE(ini.Text(), before);
}

void TestFilterStorage::missingFieldLoadsWithoutField()
{
    auto db = TestDatabase::create(Engine::Backend::SQLite, nullptr);
    FilterFixture fixture(*db);
    // Two records, and a stored definition naming Gone_, which the table lacks, and Name_, which
    // it has.
    fixture.fill({{1, {"one"}}, {2, {"two"}}});
    TIniMemo ini;
    ini.SetText(QStringLiteral("[Filters]\nGone_.1=x\nName_.2=two\n"));
    TFilterList list;
    list.Bind(&fixture.table());
    // Binding before loading lets each condition attach to its table field; Gone_ keeps its place
    // but loads with no field and with unknownField set.
    list.LoadFromIni(ini, QString());
    QCOMPARE(list.count(), 2);
    QVERIFY(!list.item(0).field);
    QVERIFY(list.item(1).field);
    QVERIFY(list.item(0).unknownField);
    // A field that is not there tests nothing: the condition admits no record
    // rather than all of them.
    QCOMPARE(fixture.matchingIds(list), QList<int>());
    QVERIFY(list.BuildWhere(Engine::postgresDialect()).contains(QLatin1String("(1 = 0)")));
}

void TestFilterStorage::eraseRemovesBothSections()
{
    TIniMemo ini;
    ini.WriteString("Other", "Key", "stays");
    TFilterList list;
    list.AddRange("Num_", "1", "2");
    list.SaveToIni(ini, "P");
    // Erasing removes both prefixed sections and leaves other sections alone.
    list.EraseFromIni(ini, "P");
    QVERIFY(!ini.SectionExists("P:Filters"));
    QVERIFY(!ini.SectionExists("P:Filters.Detail"));
    QCOMPARE(ini.ReadString("Other", "Key", QString()), "stays");
}

QTEST_GUILESS_MAIN(TestFilterStorage)
#include "test_filter_storage.moc"
