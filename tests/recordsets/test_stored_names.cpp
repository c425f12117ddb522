// Record-set definitions stored with logical names ("_OWNER", "_OWNER_IDX",
// as older tab, list and analysis files have them) read as the tables name
// them on both backends, with the name hooks start-up installs: the base
// set, sorts, columns, range lines and filter survive, and saving writes the
// names the rest of the system writes.

#include "log_fixture.h"

#include "core/ini_memo.h"
#include "core/settings_file.h"
#include "recordsets/filter_catalog_hooks.h"
#include "recordsets/filter_table.h"

#include <QtTest>

#include <algorithm>

using Engine::Backend;
using LogFixtureData::walkedIds;

namespace {

QString fixtureText(const QString &name)
{
    const QString root = qEnvironmentVariable("KEST_TEST_FIXTURES");
    if (root.isEmpty())
        qFatal("KEST_TEST_FIXTURES is not set: run the test through ctest");
    // Joins the fixture's lines with newlines, so TIniMemo::SetText reads the file as one text. An
    // unset KEST_TEST_FIXTURES aborts the whole run instead of failing a single case.
    return TSettingsFile(root + QStringLiteral("/tabs/") + name).read().lines.join(u'\n');
}

QStringList keysOf(TIniMemo &ini, const QString &section)
{
    // Lists the key names of one section of a memo. The checks after saving use it to see which
    // names SaveDefinition wrote.
    QStringList keys;
    ini.ReadSectionKeys(section, keys);
    return keys;
}

QStringList lower(QStringList names)
{
    // Case is dropped from both sides of each comparison, so only the spelling of a name is
    // checked, not how a backend capitalises it.
    for (QString &name : names)
        name = name.toLower();
    return names;
}

// The hooks start-up installs for the fixture's catalog and the user ME.
struct StartupHooks
{
    // The filter hooks and the table hooks, with ranges resolved for the user ME, are both built
    // from the fixture's catalog. Each test builds this object before LoadDefinition, so stored
    // names are translated while the definition is read.
    explicit StartupHooks(const TCatalog &catalog)
        : filters(FilterHooks::catalogHooks(catalog))
        , tables(FilterHooks::withCatalogNames(logRangeHooks(catalog, [] { return QStringLiteral("ME"); }), catalog))
    {
    }
    // Both members are scopes, and they keep the hooks in place only while a StartupHooks object
    // lives.
    FilterHooks::Scope filters;
    FilterTableHooks::Scope tables;
};

} // namespace

class TestStoredNames : public QObject
{
    Q_OBJECT

private slots:
    void logicalNamesKeepTheDefinition_data() { addBackendColumn(); addBackendRows("logical names"); }
    void logicalNamesKeepTheDefinition();
    void physicalNamesStillRead_data() { addBackendColumn(); addBackendRows("physical names"); }
    void physicalNamesStillRead();
    void hookReadsStoredNames_data();
    void hookReadsStoredNames();
};

void TestStoredNames::logicalNamesKeepTheDefinition()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LogFixture fixture(*db);
    StartupHooks hooks(fixture.catalog());
    const TFieldNames &f = fixture.catalog().fields();
    TIniMemo ini;
    ini.SetText(fixtureText(QStringLiteral("logical_names.atp")));

    // The owner's open records, by priority and title.
    TFilterTable mine(fixture.database());
    QVERIFY(mine.LoadDefinition(ini, QStringLiteral("Tab1")));
    QCOMPARE(BaseSetOf(mine), int(BaseSets::OwnerRecords));
    // The stored sort and column names arrive as the catalog's field names, in stored order.
    QCOMPARE(lower(mine.Sorts), lower({f.priority, f.title}));
    QCOMPARE(lower(mine.Columns), lower({f.id, f.title, f.priority, f.owner}));
    QVERIFY(mine.RangeActive());
    mine.open();
    // Walking the set follows its sorts, so the order 2, 1 shows the priority-then-title sort in
    // effect within the owner's range.
    QCOMPARE(walkedIds(mine), (QList<int>{2, 1}));

    // An index field list, a range line and a filter in logical names.
    TFilterTable urgent(fixture.database());
    QVERIFY(urgent.LoadDefinition(ini, QStringLiteral("Tab2")));
    // The index field list is one text joined with ';', so it is split before being compared.
    QCOMPARE(lower(urgent.indexFieldNames().split(u';')), lower({f.priority, f.id}));
    QCOMPARE(lower(urgent.Sorts), lower({f.coOwner}));
    QCOMPARE(lower(urgent.Columns), lower({f.id, f.title, f.closed}));
    QCOMPARE(urgent.RangeList.size(), 1);
    // A range line reads field=from=to. Here both ends are the user, so the range admits only ME's
    // records.
    QCOMPARE(urgent.RangeList.first().toLower(), f.owner.toLower() + QStringLiteral("=me=me"));
    QCOMPARE(urgent.filter().count(), 1);
    QCOMPARE(urgent.filter().item(0).fieldName.toLower(), f.priority.toLower());
    urgent.open();
    QList<int> ids = walkedIds(urgent);
    // The ids are sorted because this case checks which records pass the range and filter, not
    // their order.
    std::sort(ids.begin(), ids.end());
    QCOMPARE(ids, (QList<int>{2, 5, 6}));

    // Saved again, the definition names what the tables name.
    TIniMemo saved;
    // SaveDefinition writes one section per part, named "<section>:Table", ":Sorts", ":Fields",
    // ":Filters" and ":Range". The checks below read those back.
    mine.SaveDefinition(&saved, QStringLiteral("Tab1"));
    urgent.SaveDefinition(&saved, QStringLiteral("Tab2"));
    QCOMPARE(saved.ReadString(QStringLiteral("Tab1:Table"), QStringLiteral("IndexName"), QString()).toLower(),
             fixture.catalog().indexes().ownerIdx.toLower());
    QCOMPARE(lower(keysOf(saved, QStringLiteral("Tab1:Sorts"))), lower({f.priority, f.title}));
    QCOMPARE(lower(keysOf(saved, QStringLiteral("Tab1:Fields"))), lower({f.id, f.title, f.priority, f.owner}));
    // A filter key is the field name followed by ".1".
    QCOMPARE(lower(keysOf(saved, QStringLiteral("Tab2:Filters"))), QStringList{f.priority.toLower() + QStringLiteral(".1")});
    QCOMPARE(lower(keysOf(saved, QStringLiteral("Tab2:Range"))), lower({f.owner}));
}

void TestStoredNames::physicalNamesStillRead()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LogFixture fixture(*db);
    StartupHooks hooks(fixture.catalog());
    const TFieldNames &f = fixture.catalog().fields();
    TIniMemo ini;
    // The definition is built inline with names as the tables have them. %1 is the table, %2 the
    // closer index, %3 the priority field and %4 the id field. The Fields section lists id before
    // priority, which is the column order expected below.
    ini.SetText(QStringLiteral("[T:Table]\nTableName=%1\nIndexName=%2\nSortOrFilter=1\nRange=1\n"
                               "[T:Sorts]\n%3=\n[T:Fields]\n%4=1\n%3=1\n[T:Filters]\n%3.1=1\n")
                    .arg(fixture.logTable(), fixture.catalog().indexes().closerIdx, f.priority, f.id));
    TFilterTable table(fixture.database());
    QVERIFY(table.LoadDefinition(ini, QStringLiteral("T")));
    QCOMPARE(BaseSetOf(table), int(BaseSets::CloserRecords));
    QCOMPARE(lower(table.Sorts), lower({f.priority}));
    QCOMPARE(lower(table.Columns), lower({f.id, f.priority}));
    QCOMPARE(table.filter().item(0).fieldName.toLower(), f.priority.toLower());
    table.open();
    QCOMPARE(walkedIds(table), QList<int>{6});

    // Names the naming scheme would change, of a table of the installation's
    // own, are read as they stand.
    Engine::TableDef extras;
    extras.name = QStringLiteral("Extras");
    extras.fields = {{QStringLiteral("Code"), Engine::FieldType::Integer, 0}, {QStringLiteral("Label"), Engine::FieldType::String, 20}};
    extras.indexes = {{QStringLiteral("ExtrasKey"), {QStringLiteral("Code")}, true, true},
                      {QStringLiteral("ByLabel"), {QStringLiteral("Label")}}};
    fixture.database()->createTable(extras);
    ini.SetText(QStringLiteral("[T:Table]\nTableName=Extras\nIndexName=ByLabel\nSortOrFilter=1\n"
                               "[T:Sorts]\nCode=\n[T:Fields]\nLabel=1\n[T:Filters]\nLabel.1=x\n"));
    QVERIFY(table.LoadDefinition(ini, QStringLiteral("T")));
    QCOMPARE(table.tableName().toLower(), QStringLiteral("extras"));
    QCOMPARE(table.IndexName().toLower(), QStringLiteral("bylabel"));
    QCOMPARE(lower(table.Sorts), QStringList{"code"});
    QCOMPARE(lower(table.Columns), QStringList{"label"});
    QCOMPARE(table.filter().item(0).fieldName.toLower(), QStringLiteral("label"));
}

void TestStoredNames::hookReadsStoredNames_data()
{
    // Each row holds a stored name and the field name the hooks should give for it. "renamed"
    // first applies an installation rename of the logical owner field to the catalog.
    QTest::addColumn<bool>("renamed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("logical") << false << "_OWNER" << "OWNER_";
    QTest::newRow("physical") << false << "OWNER_" << "OWNER_";
    QTest::newRow("old customer field") << false << "Customer_" << "Company_";
    QTest::newRow("renamed by the map") << false << "Perm" << "User_Perm_";
    QTest::newRow("blanks") << false << " Due Date " << "Due_Date_";
    // An installation's rename reaches the logical name.
    QTest::newRow("installation rename") << true << "_OWNER" << "Responsible_";
}

void TestStoredNames::hookReadsStoredNames()
{
    QFETCH(bool, renamed);
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    TCatalog catalog;
    if (renamed)
        catalog.renameField(QStringLiteral("_OWNER"), QStringLiteral("Responsible_"));
    // The base hooks are empty, so only the catalog names apply. The hooks are built before
    // setTableName is called below, yet they report the new name, so they consult the catalog each
    // time they are called. The catalog must therefore outlive them.
    const FilterTableHooks::Hooks hooks = FilterHooks::withCatalogNames({}, catalog);
    QCOMPARE(hooks.sortName(QStringLiteral("Log"), stored), expected);
    QCOMPARE(hooks.columnName(QStringLiteral("Log"), stored), expected);
    QCOMPARE(hooks.indexName(QStringLiteral("Log"), QStringLiteral("_OWNER_IDX")), QStringLiteral("OWNER_IDX_"));
    // Table names are matched without regard to case: "LOG" resolves to the catalog's "Log".
    QCOMPARE(hooks.tableName(QStringLiteral("LOG")), QStringLiteral("Log"));
    catalog.setTableName(CatalogTable::Log, QStringLiteral("Requests"));
    QCOMPARE(hooks.tableName(QStringLiteral("Log")), QStringLiteral("Requests"));
    // A table the catalog does not name passes through as given.
    QCOMPARE(hooks.tableName(QStringLiteral("Elsewhere")), QStringLiteral("Elsewhere"));
}

QTEST_GUILESS_MAIN(TestStoredNames)
#include "test_stored_names.moc"
