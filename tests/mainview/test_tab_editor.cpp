// The New/Modify/Delete Tab logic: a new tab from a base set, from the
// current tab and from a list file (both backends), what the dialog starts
// with, when OK may be pressed, refused labels, modifying in place or moving,
// unreadable list files, and deleting after the question.

#include "tab_fixture.h"

#include "core/kest_error.h"
#include "mainview/tab_editor.h"
#include "support/message_box_recorder.h"

using Engine::Backend;
using Source = TTabEditor::Source;
using Kind = TTabEditor::Kind;

namespace {

// Tabs "A" (all records, sorted by title), "B" (open records) and "C" (closed by me), A current.
void addTabs(TQuilTabList &tabs, const TFieldNames &f)
{
    const std::pair<const char *, int> made[] = {{"A", BaseSets::AllRecords}, {"B", BaseSets::OpenRecords},
                                                 {"C", BaseSets::CloserRecords}};
    for (const auto &[label, baseSet] : made) {
        TFilterTable &table = tabs.AddTab(QString::fromLatin1(label), tabs.Count());
        SelectBaseSet(table, baseSet, QStringLiteral("JSMITH"));
        table.SetTitle(QString::fromLatin1(label) + QStringLiteral(" described"));
    }
    // Only A and B are given sorts. C keeps none.
    tabs.TableAt(0)->Sorts = {f.title};
    tabs.TableAt(0)->setSortOrFilter(true);
    tabs.TableAt(1)->Sorts = {f.owner};
    tabs.TableAt(1)->setSortOrFilter(true);
    tabs.SetCurrent(0);
    // The fixture starts unmodified, so any later Modified comes from the editor alone.
    tabs.ClearModified();
}

} // namespace

// Needed so that Source can be used as a QTest column and fetched.
Q_DECLARE_METATYPE(TTabEditor::Source)

class TestTabEditor : public QObject
{
    Q_OBJECT

private slots:
    void newTabFromEachSource_data();
    void newTabFromEachSource();
    void dialogStartsFromTheTab();
    void okNeedsLabelAndListFile_data();
    void okNeedsLabelAndListFile();
    void labelOfAnotherTabIsRefused();
    TAB_BACKEND_ROWS(modifyReplacesOrMovesTheTab)
    void modifyReplacesOrMovesTheTab();
    void unreadableListFileChangesNothing_data();
    void unreadableListFileChangesNothing();
    void deleteAsksFirstAndKeepsTheLastTab();
};

// Each row gives where the new tab comes from, the base set it must end up with, and whether it
// carries sorts.
void TestTabEditor::newTabFromEachSource_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<Source>("source");
    QTest::addColumn<int>("baseSet");
    QTest::addColumn<bool>("sorted");
    for (Backend b : testBackends()) {
        const QString name = Engine::backendName(b) + QStringLiteral(": ");
        // From the main table: filter and sorts start empty.
        QTest::newRow(qPrintable(name + "base set")) << b << Source::RecordSet << int(BaseSets::OwnerRecords) << false;
        // Copying the current tab copies A: all records, sorted by title.
        QTest::newRow(qPrintable(name + "current tab")) << b << Source::CurrentTab << int(BaseSets::AllRecords) << true;
        QTest::newRow(qPrintable(name + "list file")) << b << Source::ListFile << int(BaseSets::OpenRecords) << true;
    }
}

void TestTabEditor::newTabFromEachSource()
{
    QFETCH(Backend, backend);
    QFETCH(Source, source);
    QFETCH(int, baseSet);
    QFETCH(bool, sorted);
    KEST_TEST_DATABASE(db, backend);
    TabFixture fx(*db);
    const TFieldNames &f = fx.f();
    auto tabs = fx.tabList();
    addTabs(*tabs, f);
    TFilterTable main(fx.database, fx.catalog.tableName(CatalogTable::Log));
    // The main table is sorted, so the base-set row proves that its sorts are not copied into the
    // new tab.
    main.Sorts = {f.status};
    main.setSortOrFilter(true);

    // A list file: a definition without prefix, as list windows save it.
    TFilterTable list(fx.database, fx.catalog.tableName(CatalogTable::Log));
    SelectBaseSet(list, BaseSets::OpenRecords, QStringLiteral("JSMITH"));
    list.Sorts = {f.title};
    list.setSortOrFilter(true);
    TIniMemo listText(fx.dir.filePath(QStringLiteral("open.atl")));
    // An empty prefix writes the definition in the form used by a list file.
    list.SaveDefinition(&listText, QString());

    TTabEditor editor(*tabs, Kind::New, -1, main, QStringLiteral("JSMITH"));
    editor.label = QStringLiteral("Fresh");
    editor.description = QStringLiteral("Made for the test");
    editor.source = source;
    editor.baseSet = BaseSets::OwnerRecords;
    editor.listFile = listText.FileName();
    // Position after A, so the new tab lands at index 1. apply returns that index and makes it
    // current.
    editor.positionAfter = 0;
    QVERIFY(editor.checkLabel());
    QCOMPARE(editor.apply(), 1);

    QCOMPARE(tabs->Labels(), QStringList({"A", "Fresh", "B", "C"}));
    QCOMPARE(tabs->Current(), 1);
    QVERIFY(tabs->Modified());
    TFilterTable &made = *tabs->TableAt(1);
    QCOMPARE(made.Title(), QStringLiteral("Made for the test"));
    // The description also becomes the single title line.
    QCOMPARE(made.TitleLines, QStringList{"Made for the test"});
    QCOMPARE(BaseSetOf(made), baseSet);
    QCOMPARE(made.SortOrFilter(), sorted);
    QCOMPARE(made.Sorts.isEmpty(), !sorted);
    // The copy is a table of its own that opens on the records.
    made.open();
    QVERIFY(made.isActive());
}

void TestTabEditor::dialogStartsFromTheTab()
{
    TQuilTabList tabs;
    addTabs(tabs, TCatalog().fields());
    // No database is passed, and the checks in this test only read names and labels.
    const Engine::Table main(nullptr, TCatalog().tableName(CatalogTable::Log));

    const TTabEditor fresh(tabs, Kind::New, -1, main, QStringLiteral("JSMITH"));
    QCOMPARE(fresh.caption(), QStringLiteral("New Tab Properties"));
    QCOMPARE(fresh.okText(), QStringLiteral("OK"));
    QCOMPARE(fresh.baseSetNames().size(), 5);
    // A new tab starts on open records, placed after the last tab, with an empty label.
    QCOMPARE(fresh.baseSet, int(BaseSets::OpenRecords));
    QCOMPARE(fresh.positionLabels(), QStringList({"A", "B", "C"}));
    QCOMPARE(fresh.positionAfter, 2);
    QVERIFY(fresh.label.isEmpty());

    // Modifying C fills the fields from C itself and adds its label to the caption.
    const TTabEditor modify(tabs, Kind::Modify, 2, main, QStringLiteral("JSMITH"));
    QCOMPARE(modify.caption(), QStringLiteral("Modify Tab Properties - C"));
    QCOMPARE(modify.label, QStringLiteral("C"));
    QCOMPARE(modify.description, QStringLiteral("C described"));
    QCOMPARE(modify.baseSet, int(BaseSets::CloserRecords));
    QCOMPARE(modify.positionAfter, 2);

    const TTabEditor remove(tabs, Kind::Delete, 1, main, QStringLiteral("JSMITH"));
    QCOMPARE(remove.caption(), QStringLiteral("Delete Tab"));
    QCOMPARE(remove.okText(), QStringLiteral("Delete"));

    // Index 3 is past the three tabs, so constructing the editor throws.
    QVERIFY_THROWS_EXCEPTION(KestError, TTabEditor(tabs, Kind::Modify, 3, main, QString()));
}

void TestTabEditor::okNeedsLabelAndListFile_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<Source>("source");
    QTest::addColumn<QString>("listFile");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("no label") << "" << Source::RecordSet << "" << false;
    // The label is trimmed, so spaces alone do not enable OK.
    QTest::newRow("blank label") << "   " << Source::CurrentTab << "" << false;
    QTest::newRow("label, base set") << "X" << Source::RecordSet << "" << true;
    QTest::newRow("label, current tab") << "X" << Source::CurrentTab << "" << true;
    QTest::newRow("list file without path") << "X" << Source::ListFile << " " << false;
    // Any non-blank path enables OK, and the file does not have to exist for this check.
    QTest::newRow("list file with path") << "X" << Source::ListFile << "/lists/open.atl" << true;
}

void TestTabEditor::okNeedsLabelAndListFile()
{
    QFETCH(QString, label);
    QFETCH(Source, source);
    QFETCH(QString, listFile);
    QFETCH(bool, enabled);
    TQuilTabList tabs;
    addTabs(tabs, TCatalog().fields());
    const Engine::Table main(nullptr, TCatalog().tableName(CatalogTable::Log));
    TTabEditor editor(tabs, Kind::New, -1, main, QString());
    editor.label = label;
    editor.source = source;
    editor.listFile = listFile;
    QCOMPARE(editor.okEnabled(), enabled);
}

void TestTabEditor::labelOfAnotherTabIsRefused()
{
    TQuilTabList tabs;
    addTabs(tabs, TCatalog().fields());
    const Engine::Table main(nullptr, TCatalog().tableName(CatalogTable::Log));
    MessageBoxRecorder boxes;

    TTabEditor fresh(tabs, Kind::New, -1, main, QString());
    // "b " matches tab "B" once trimmed and compared without case. The message quotes the trimmed
    // label, with \r as the line break.
    fresh.label = QStringLiteral("b ");
    QVERIFY(!fresh.checkLabel());
    QCOMPARE(boxes.captions(), QStringList{"Duplicate Tab Name"});
    QCOMPARE(boxes.requests().first().text,
             QStringLiteral("There is already a tab named:  b.\r\rPlease choose another tab name."));

    // A modified tab may keep its own label.
    TTabEditor modify(tabs, Kind::Modify, 1, main, QString());
    QVERIFY(modify.checkLabel());
    modify.label = QStringLiteral("C");
    QVERIFY(!modify.checkLabel());
    QCOMPARE(boxes.requests().size(), 2);
}

void TestTabEditor::modifyReplacesOrMovesTheTab()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    TabFixture fx(*db);
    const TFieldNames &f = fx.f();
    auto tabs = fx.tabList();
    addTabs(*tabs, f);
    const Engine::Table main(fx.database, fx.catalog.tableName(CatalogTable::Log));

    TTabEditor modify(*tabs, Kind::Modify, 1, main, QStringLiteral("JSMITH"));
    modify.label = QStringLiteral("B mine");
    modify.baseSet = BaseSets::OwnerRecords;
    // apply returns the index of the modified tab, which stays in place and stays current.
    QCOMPARE(modify.apply(), 1);
    QCOMPARE(tabs->Labels(), QStringList({"A", "B mine", "C"}));
    // The tab keeps its own sorts and description; only the base set changed.
    QCOMPARE(BaseSetOf(*tabs->TableAt(1)), int(BaseSets::OwnerRecords));
    QCOMPARE(tabs->TableAt(1)->Sorts, QStringList{f.owner});
    QCOMPARE(tabs->TableAt(1)->Title(), QStringLiteral("B described"));
    QCOMPARE(tabs->Current(), 1);

    TTabEditor move(*tabs, Kind::Modify, 0, main, QStringLiteral("JSMITH"));
    // With A taken out, the list is "B mine", C. Inserting after C puts A at index 2, which apply
    // returns and makes current.
    move.positionAfter = 2; // after C
    QCOMPARE(move.apply(), 2);
    QCOMPARE(tabs->Labels(), QStringList({"B mine", "C", "A"}));
    QCOMPARE(BaseSetOf(*tabs->TableAt(2)), int(BaseSets::AllRecords));
    QCOMPARE(tabs->Current(), 2);
}

void TestTabEditor::unreadableListFileChangesNothing_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("text"); // "" for no file at all
    QTest::addColumn<QString>("message");
    // Prefix shared by the messages about a definition that cannot be read. \r breaks the line.
    const QString unreadable = QStringLiteral("Unable to read table information: \rFile: ");
    for (Backend b : testBackends()) {
        const QString name = Engine::backendName(b) + QStringLiteral(": ");
        QTest::newRow(qPrintable(name + "missing")) << b << "" << "File not found: ";
        QTest::newRow(qPrintable(name + "unknown table")) << b << "[Table]\nTableName=Nothing\n" << unreadable;
        QTest::newRow(qPrintable(name + "users table"))
            << b << QStringLiteral("[Table]\nTableName=%1\n").arg(TCatalog().tableName(CatalogTable::People))
            << "A tab shows records of ";
    }
}

void TestTabEditor::unreadableListFileChangesNothing()
{
    QFETCH(Backend, backend);
    QFETCH(QString, text);
    QFETCH(QString, message);
    KEST_TEST_DATABASE(db, backend);
    TabFixture fx(*db);
    auto tabs = fx.tabList();
    addTabs(*tabs, fx.f());
    const Engine::Table main(fx.database, fx.catalog.tableName(CatalogTable::Log));
    // An empty text means that no file is written, so the path points at a file that does not
    // exist.
    const QString path = text.isEmpty() ? fx.dir.filePath(QStringLiteral("none.atl")) : fx.writeFile("bad.atl", text);

    // New and Modify must both fail in the same way on tab 1.
    for (Kind kind : {Kind::New, Kind::Modify}) {
        TTabEditor editor(*tabs, kind, 1, main, QString());
        editor.label = QStringLiteral("Z");
        editor.source = Source::ListFile;
        editor.listFile = path;
        try {
            editor.apply();
            QFAIL("the list file was taken");
        } catch (const KestError &error) {
            QVERIFY2(error.message().startsWith(message), qPrintable(error.message()));
        }
        // The failure comes before any change: the labels, the current tab and the Modified state
        // all stay as addTabs left them.
        QCOMPARE(tabs->Labels(), QStringList({"A", "B", "C"}));
        QCOMPARE(tabs->Current(), 0);
        QVERIFY(!tabs->Modified());
    }
}

void TestTabEditor::deleteAsksFirstAndKeepsTheLastTab()
{
    TQuilTabList tabs;
    addTabs(tabs, TCatalog().fields());
    const Engine::Table main(nullptr, TCatalog().tableName(CatalogTable::Log));
    {
        // The recorder answers No, so the question is asked and nothing is deleted.
        MessageBoxRecorder boxes({IdNo});
        TTabEditor remove(tabs, Kind::Delete, 2, main, QString());
        QVERIFY(!remove.confirmAndDelete());
        QCOMPARE(boxes.captions(), QStringList{"Confirm Delete Tab"});
        QCOMPARE(boxes.requests().first().text, QStringLiteral("Delete this tab?"));
        QCOMPARE(boxes.requests().first().buttons, MsgButtons::YesNo);
        QCOMPARE(tabs.Count(), 3);
    }
    {
        MessageBoxRecorder boxes({IdYes});
        // Makes the tab to be deleted current, to check which tab takes over.
        tabs.SetCurrent(2);
        TTabEditor remove(tabs, Kind::Delete, 2, main, QString());
        QVERIFY(remove.confirmAndDelete());
        QCOMPARE(tabs.Labels(), QStringList({"A", "B"}));
        QCOMPARE(tabs.Current(), 1); // the last tab went: the one before it is shown
        QVERIFY(tabs.Modified());
        TTabEditor first(tabs, Kind::Delete, 0, main, QString());
        // Deleting A leaves B at index 0, and B becomes current.
        QVERIFY(first.confirmAndDelete());
        QCOMPARE(tabs.Labels(), QStringList({"B"}));
        QCOMPARE(tabs.Current(), 0);
    }
    {
        MessageBoxRecorder boxes;
        TTabEditor last(tabs, Kind::Delete, 0, main, QString());
        // The only tab left cannot be deleted: OK is off, and confirmAndDelete refuses without
        // asking.
        QVERIFY(!last.okEnabled());
        QVERIFY(!last.confirmAndDelete());
        QVERIFY(boxes.requests().isEmpty());
        QCOMPARE(tabs.Count(), 1);
    }
}

QTEST_MAIN(TestTabEditor)
#include "test_tab_editor.moc"
