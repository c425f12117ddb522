// The tab list: its stored form on both backends (round trip in both column
// modes, old tabs erased, unreadable definitions refused whole), what counts
// as a change, and which tab stays current as tabs come and go.

#include "tab_fixture.h"

#include "core/kest_error.h"

using Engine::Backend;

class TestQuilTabList : public QObject
{
    Q_OBJECT

private slots:
    void roundTripKeepsEveryTab_data();
    void roundTripKeepsEveryTab();
    TAB_BACKEND_ROWS(savingReplacesTheOldTabs)
    void savingReplacesTheOldTabs();
    void unreadableTextKeepsTheTabs_data();
    void unreadableTextKeepsTheTabs();
    void modifiedFollowsFlagsAndColumnMode_data();
    void modifiedFollowsFlagsAndColumnMode();
    void savingKeepsChangeFlags();
    void currentTabFollowsInsertAndDelete();
    void setCurrentGivesSharedColumns();
};

// Every backend runs twice, once with each tab's own column list stored and once with the shared
// columns.
void TestQuilTabList::roundTripKeepsEveryTab_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<bool>("privateColumns");
    for (Backend b : testBackends()) {
        QTest::newRow(qPrintable(Engine::backendName(b) + ": own columns")) << b << true;
        QTest::newRow(qPrintable(Engine::backendName(b) + ": shared columns")) << b << false;
    }
}

void TestQuilTabList::roundTripKeepsEveryTab()
{
    QFETCH(Backend, backend);
    QFETCH(bool, privateColumns);
    KEST_TEST_DATABASE(db, backend);
    TabFixture fx(*db);
    const TFieldNames &f = fx.f();

    auto tabs = fx.tabList();
    // The column mode is set before saving, and it decides whether the Fields sections are
    // written.
    tabs->setPrivateColumns(privateColumns);
    TFilterTable &mine = tabs->AddTab(QStringLiteral("Mine"), 0);
    SelectBaseSet(mine, BaseSets::OwnerRecords, QStringLiteral("JSMITH"));
    mine.SetTitle(QStringLiteral("My open work"));
    mine.Columns = {f.id, f.title};
    mine.Sorts = {f.title};
    mine.setSortOrFilter(true);
    // Position 5 with only one tab appends the new tab, so its stored Position is 1.
    TFilterTable &open = tabs->AddTab(QStringLiteral("Open = all"), 5);
    SelectBaseSet(open, BaseSets::OpenRecords, QStringLiteral("JSMITH"));
    open.SetTitle(QStringLiteral("Everything still open"));
    open.Columns = {f.priority};

    TIniMemo ini;
    tabs->SaveTabs(ini);
    QCOMPARE(ini.ReadInteger("Tabs", "Count", 0), 2);
    // A label containing "=" has to come back unchanged after being stored as an ini value.
    QCOMPARE(ini.ReadString("Tabs", "Tab2", ""), QStringLiteral("Open = all"));
    QCOMPARE(ini.ReadInteger("Tabs", "Tab2.Position", -1), 1);
    // Shared columns live in the user settings, not in each tab.
    QCOMPARE(ini.SectionExists("Tab1:Fields"), privateColumns);

    auto loaded = fx.tabList();
    loaded->setPrivateColumns(privateColumns);
    QVERIFY(loaded->LoadTabs(ini));
    QCOMPARE(loaded->Labels(), QStringList({"Mine", "Open = all"}));
    TFilterTable *first = loaded->TableAt(0);
    // Loading rebuilds the definition without opening the table.
    QVERIFY(!first->isActive());
    QCOMPARE(BaseSetOf(*first), int(BaseSets::OwnerRecords));
    QCOMPARE(BaseSetOf(*loaded->TableAt(1)), int(BaseSets::OpenRecords));
    QCOMPARE(first->Title(), QStringLiteral("My open work"));
    QCOMPARE(loaded->TableAt(1)->Title(), QStringLiteral("Everything still open"));
    QCOMPARE(first->Sorts, QStringList({f.title}));
    QVERIFY(first->SortOrFilter());
    // In shared mode, loading leaves Columns empty rather than restoring the list that was set
    // before saving.
    QCOMPARE(first->Columns, privateColumns ? QStringList({f.id, f.title}) : QStringList());
    // A list just loaded counts as unchanged, and it remembers the column mode it was loaded in.
    QVERIFY(!loaded->Modified());
    QCOMPARE(loaded->PrivateColumnsAtLoad(), privateColumns);

    // A loaded tab opens on the records of its base set.
    first->open();
    QVERIFY(first->isActive());
}

void TestQuilTabList::savingReplacesTheOldTabs()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    TabFixture fx(*db);

    TIniMemo ini;
    // The starting text holds three tabs plus an unrelated section, which saving must leave alone.
    ini.SetText(fx.tabsText({{"A", 0}, {"B", 3}, {"C", 4}}) + QStringLiteral("\n[Other]\nKeep=yes\n"));
    // A section of a tab that will no longer exist, which saving must erase too.
    ini.WriteString("Tab3:Filters", "Stale", "1");

    auto tabs = fx.tabList();
    tabs->AddTab(QStringLiteral("Only"), 0);
    // Saving a single tab removes the Tab2 and Tab3 keys and all of their sections, including the
    // stale Filters section.
    tabs->SaveTabs(ini);

    QCOMPARE(ini.ReadInteger("Tabs", "Count", 0), 1);
    QCOMPARE(ini.ReadString("Tabs", "Tab1", ""), QStringLiteral("Only"));
    QVERIFY(!ini.SectionExists("Tab2:Table"));
    QVERIFY(!ini.SectionExists("Tab3:Table"));
    QVERIFY(!ini.SectionExists("Tab3:Filters"));
    // A non-empty default tells an absent key apart from one stored empty.
    QVERIFY(ini.ReadString("Tabs", "Tab2", "<none>") == QStringLiteral("<none>"));
    QCOMPARE(ini.ReadString("Other", "Keep", ""), QStringLiteral("yes"));
    // "Count" comes last, so a reader never sees a count of tabs not yet written.
    QStringList keys;
    // Gets the Tabs keys in their stored order, so the last one can be checked.
    ini.ReadSectionKeys("Tabs", keys);
    QCOMPARE(keys.last(), QStringLiteral("Count"));
}

void TestQuilTabList::unreadableTextKeepsTheTabs_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("text");
    // Names a real table of the database that is not the log, to be refused as a tab's table.
    const QString people = TCatalog().tableName(CatalogTable::People);
    for (Backend b : testBackends()) {
        const QString name = Engine::backendName(b) + QStringLiteral(": ");
        QTest::newRow(qPrintable(name + "unknown table"))
            << b << QStringLiteral("[Tabs]\nCount=1\nTab1=X\n[Tab1:Table]\nTableName=NoSuchTable\n");
        QTest::newRow(qPrintable(name + "another table of the database"))
            << b << QStringLiteral("[Tabs]\nCount=1\nTab1=Users\n[Tab1:Table]\nTableName=%1\n").arg(people);
        QTest::newRow(qPrintable(name + "count beyond the tabs"))
            << b << QStringLiteral("[Tabs]\nCount=2000000000\nTab1=X\n[Tab1:Table]\nTableName=Log\n");
    }
}

void TestQuilTabList::unreadableTextKeepsTheTabs()
{
    QFETCH(Backend, backend);
    QFETCH(QString, text);
    KEST_TEST_DATABASE(db, backend);
    TabFixture fx(*db);

    auto tabs = fx.tabList();
    TIniMemo good;
    good.SetText(fx.tabsText({{"Kept", 4}}));
    // A good load first, so the refused load below has tabs that it must not disturb.
    QVERIFY(tabs->LoadTabs(good));

    TIniMemo bad;
    bad.SetText(text);
    // Loading is all or nothing: the error leaves the tabs from the good load in place.
    QVERIFY_THROWS_EXCEPTION(KestError, tabs->LoadTabs(bad));
    QCOMPARE(tabs->Labels(), QStringList({"Kept"}));
}

// Each row gives the column mode, a change flag to raise on the second tab, whether to switch
// modes or mark the list changed, and the Modified result expected.
void TestQuilTabList::modifiedFollowsFlagsAndColumnMode_data()
{
    QTest::addColumn<bool>("privateColumns");
    QTest::addColumn<int>("flag");        // raised on the second tab, 0 for none
    QTest::addColumn<bool>("switchMode");
    QTest::addColumn<bool>("tabsChanged");
    QTest::addColumn<bool>("modified");
    QTest::newRow("nothing") << true << 0 << false << false << false;
    QTest::newRow("sort") << true << int(TFilterTable::SortChanged) << false << false << true;
    QTest::newRow("filter") << false << int(TFilterTable::FilterChanged) << false << false << true;
    QTest::newRow("title") << false << int(TFilterTable::TitleChanged) << false << false << true;
    QTest::newRow("own columns") << true << int(TFilterTable::ColumnsChanged) << false << false << true;
    // A column change in shared mode is not a change to the tabs, since the columns are not stored
    // per tab.
    QTest::newRow("shared columns") << false << int(TFilterTable::ColumnsChanged) << false << false << false;
    // A layout change never counts as a modification in these rows.
    QTest::newRow("layout only") << true << int(TFilterTable::LayoutChanged) << false << false << false;
    QTest::newRow("column mode switched") << true << 0 << true << false << true;
    QTest::newRow("tab added or deleted") << true << 0 << false << true << true;
}

void TestQuilTabList::modifiedFollowsFlagsAndColumnMode()
{
    QFETCH(bool, privateColumns);
    QFETCH(int, flag);
    QFETCH(bool, switchMode);
    QFETCH(bool, tabsChanged);
    QFETCH(bool, modified);

    TQuilTabList tabs;
    tabs.setPrivateColumns(privateColumns);
    TIniMemo empty;
    // Because the load takes the current mode as the loaded one, switching it later shows up as a
    // change.
    QVERIFY(!tabs.LoadTabs(empty)); // takes the column mode as loaded
    tabs.AddTab(QStringLiteral("A"), 0);
    tabs.AddTab(QStringLiteral("B"), 1);
    if (flag)
        tabs.TableAt(1)->raiseChange(TFilterTable::ChangeFlag(flag));
    if (switchMode)
        tabs.setPrivateColumns(!privateColumns);
    if (tabsChanged)
        tabs.SetModified();
    QCOMPARE(tabs.Modified(), modified);
    // Clearing resets both the list's state and every tab's change flags.
    tabs.ClearModified();
    QVERIFY(!tabs.Modified());
    QVERIFY(!tabs.TableAt(1)->hasChanges());
}

void TestQuilTabList::savingKeepsChangeFlags()
{
    // An automatic save must not make unsaved-looking tabs look saved: the
    // caller clears the flags after an explicit save only.
    TQuilTabList tabs;
    // AddTab returns the new table, so a flag can be raised on it straight away.
    tabs.AddTab(QStringLiteral("A"), 0).raiseChange(TFilterTable::SortChanged);
    TIniMemo ini;
    tabs.SaveTabs(ini);
    QVERIFY(tabs.Modified());
    // The saved tab keeps exactly the flag that was raised on it.
    QCOMPARE(tabs.TableAt(0)->changeFlags(), int(TFilterTable::SortChanged));
}

void TestQuilTabList::currentTabFollowsInsertAndDelete()
{
    TQuilTabList tabs;
    // Adding each tab at Count() appends them in order A, B, C.
    for (const char *label : {"A", "B", "C"})
        tabs.AddTab(QString::fromLatin1(label), tabs.Count());
    tabs.SetCurrent(1);
    TFilterTable *b = tabs.TableAt(1);

    // Inserting at the front moves B to index 2, but B stays the current table.
    tabs.AddTab(QStringLiteral("Front"), 0);
    QCOMPARE(tabs.CurrentTable(), b);
    tabs.AddTab(QStringLiteral("Far"), 99); // out of range: appended
    QCOMPARE(tabs.Labels(), QStringList({"Front", "A", "B", "C", "Far"}));
    // Deleting the front tab moves B back to index 1, and it is still current.
    tabs.DeleteTab(0);
    QCOMPARE(tabs.CurrentTable(), b);

    // Index 3 is now "Far", the last tab.
    tabs.SetCurrent(3);
    tabs.DeleteTab(3); // the current and last tab: the one before takes over
    QCOMPARE(tabs.Current(), 2);
    QCOMPARE(tabs.LabelAt(2), QStringLiteral("C"));
    // An index past the end is ignored, and the count stays 3.
    tabs.DeleteTab(7); // no such tab
    QCOMPARE(tabs.Count(), 3);
    QVERIFY(!tabs.TableAt(3));
    // The label lookup ignores case, so "c" finds "C".
    QCOMPARE(tabs.IndexOfLabel(QStringLiteral("c")), 2);
}

void TestQuilTabList::setCurrentGivesSharedColumns()
{
    TQuilTabList tabs;
    tabs.AddTab(QStringLiteral("A"), 0).Columns = {QStringLiteral("Own_")};
    QList<int> told;
    // Records each index that the change callback reports.
    tabs.OnCurrentChanged = [&told](int k) { told << k; };

    tabs.SetCurrent(0);
    QCOMPARE(tabs.TableAt(0)->Columns, QStringList({"Own_"}));
    tabs.setPrivateColumns(false);
    // Shared columns come with widths, and only the names end up in the tab.
    tabs.setSharedColumns({{QStringLiteral("ID_"), 8}, {QStringLiteral("Title_"), 30}});
    tabs.SetCurrent(0);
    // In shared mode, making a tab current replaces its own columns with the shared names.
    QCOMPARE(tabs.TableAt(0)->Columns, QStringList({"ID_", "Title_"}));
    tabs.SetCurrent(4);
    // Both calls for tab 0 notify, even though it was already current, while the out-of-range
    // index 4 notifies nothing.
    QCOMPARE(told, QList<int>({0, 0}));
}

QTEST_MAIN(TestQuilTabList)
#include "test_quil_tab_list.moc"
