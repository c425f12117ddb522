/*
 * Drives the main window, TTimForm, offscreen against a seeded test database on each backend given
 * by testBackends or addBackendRows. Each test writes an installation tab file with writeTabs and
 * builds the window from MainViewFixture's environment. It then works the window through its
 * actions, grid and dialogs, checking the tab bar, the status bar panels and what reaches the
 * database or the stored settings. Message boxes are caught by MessageBoxRecorder, which also
 * answers them in the order it is given. Modal dialogs are filled by whenShown, which is queued
 * before the action that opens them, and countScans counts how often a record set is read.
 */
#include "mainview/ui/tim_form.h"

#include "core/changed_records_notice.h"
#include "core/connection_notice.h"
#include "core/kest_error.h"
#include "core/window_message.h"
#include "main_view_fixture.h"
#include "mainview/lookup_editor.h"
#include "mainview/quick_sort_filter.h"
#include "mainview/quil_lookup_cache.h"
#include "mainview/quil_table_cache.h"
#include "mainview/ui/lookup_form.h"
#include "mainview/quil_tab_list.h"
#include "mainview/ui/new_tab_form.h"
#include "recordsets/data_properties.h"
#include "recordsets/ui/data_prop_form.h"
#include "recordsets/user_restriction.h"
#include "recordsets/base_sets.h"
#include "recordsets/filter_table.h"
#include "recordsets/ui/filter_db_grid.h"
#include "support/message_box_recorder.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QToolBar>
#include <QtTest>

namespace {

// One tab of an installation file: its label and the index of its base set.
struct TabLayout
{
    QString label;
    int baseSet;
};

// A tab settings file as an installation ships it.
void writeTabs(MainViewFixture &fixture, const QString &path, const QList<TabLayout> &layouts)
{
    // The list is built on the fixture's database over the Log table. Each tab is appended last,
    // takes its base set for ADMIN and gets the title "<label> title", for example My Records
    // title, which opensOnTheUsersTabs reads back.
    TQuilTabList tabs(fixture.database);
    tabs.setTableName(fixture.catalog.tableName(CatalogTable::Log));
    for (const TabLayout &layout : layouts) {
        TFilterTable &table = tabs.AddTab(layout.label, tabs.Count());
        SelectBaseSet(table, layout.baseSet, QStringLiteral("ADMIN"));
        table.SetTitle(layout.label + QStringLiteral(" title"));
    }
    // The old file is removed first, so the ini opened on the path starts from nothing.
    QFile::remove(path);
    TIniMemo ini(path);
    tabs.SaveTabs(ini);
}

// Three tabs in this order: the user's own records, all open records and all records. Most tests
// switch to index 2 to see the whole table.
const QList<TabLayout> DefaultTabs = {{QStringLiteral("My Records"), BaseSets::OwnerRecords},
                                    {QStringLiteral("All Open Records"), BaseSets::OpenRecords},
                                    {QStringLiteral("All Records"), BaseSets::AllRecords}};

QStringList tabLabels(const QTabBar *bar)
{
    QStringList labels;
    // Labels are trimmed, so padding in the tab text does not count.
    for (int k = 0; k < bar->count(); ++k)
        labels << bar->tabText(k).trimmed();
    return labels;
}

// The grid column showing the field; -1 when none does.
int columnOf(const TGridPage &page, const QString &fieldName)
{
    // Names are compared without regard to case, because a backend may report field names in other
    // letters.
    for (int column = 0; column < page.columnCount(); ++column)
        if (page.columnFieldName(column).compare(fieldName, Qt::CaseInsensitive) == 0)
            return column;
    return -1;
}

// A condition the field's whole value must match.
TFilteritem whole(const QString &fieldName, const QString &value)
{
    TFilteritem condition;
    condition.fieldName = fieldName;
    condition.values = {value};
    condition.matchWhole = true;
    return condition;
}

// Narrows the window's current record set as the Filter dialog would, and
// tells the window as the Data Properties dialog does.
void filterCurrentTab(TTimForm &form, const TFilteritem &condition)
{
    // The condition is added to the filter and the table is marked as sorted or filtered. Only
    // then is FilterChanged sent, so the window finds the new definition when it handles the
    // message.
    form.currentTable()->filter().add(condition);
    form.currentTable()->setSortOrFilter(true);
    sendKestMessage(&form, KestMessage::FilterChanged);
}

// The identifiers the grid shows, top to bottom.
QList<qint64> shownIds(const TFilterDBGrid &grid)
{
    QList<qint64> ids;
    const TGridPage &page = grid.page();
    for (int row = 0; row < page.rowCount(); ++row)
        ids << page.rows().at(size_t(row)).id.toLongLong();
    return ids;
}

// Counts the reads of the table's record set, keeping what the window does on each.
int &countScans(TFilterTable &table)
{
    // The count lives on the heap, shared with the handler, because the handler outlives this
    // function; the returned reference stays valid while the table keeps the handler. Any handler
    // that was already set is still called after counting, so the window's own work on each scan
    // goes on.
    auto scans = std::make_shared<int>(0);
    const TFilterTable::NotifyEvent before = table.BeforeScan;
    table.BeforeScan = [scans, before](TFilterTable &scanned) {
        ++*scans;
        if (before)
            before(scanned);
    };
    return *scans;
}

// Runs `fill` on the next modal dialog of the type once it is shown.
template<typename Dialog>
void whenShown(std::function<void(Dialog &)> fill)
{
    // A zero-delay timer fires once the event loop runs, which is inside the modal loop that the
    // triggering action starts. The first visible top-level widget of the type is then filled. If
    // none is visible, the test fails.
    QTimer::singleShot(0, [fill] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<Dialog *>(widget); dialog && dialog->isVisible()) {
                fill(*dialog);
                return;
            }
        }
        QFAIL("the dialog did not open");
    });
}

} // namespace

class TestTimForm : public QObject
{
    Q_OBJECT

private slots:
    void opensOnTheUsersTabs_data() { addBackendColumn(); addBackendRows("open"); }
    void opensOnTheUsersTabs();
    void headerClicksSort_data() { addBackendColumn(); addBackendRows("header"); }
    void headerClicksSort();
    void quickSortAndFilter_data() { addBackendColumn(); addBackendRows("quick"); }
    void quickSortAndFilter();
    void otherUsersChangesReachTheGrid_data() { addBackendColumn(); addBackendRows("changes"); }
    void otherUsersChangesReachTheGrid();
    void statusBarSaysWhileTheConnectionIsLost();
    void exportsTheCurrentTab_data() { addBackendColumn(); addBackendRows("export"); }
    void exportsTheCurrentTab();
    void closingAsksToSaveChangedTabs_data();
    void closingAsksToSaveChangedTabs();
    void adminItemsOpenTheLookupEditor_data() { addBackendColumn(); addBackendRows("lookup editor"); }
    void adminItemsOpenTheLookupEditor();
    void commandsFollowTheUser_data() { addBackendColumn(); addBackendRows("rights"); }
    void commandsFollowTheUser();
    void dataPropertiesReachTheTab_data() { addBackendColumn(); addBackendRows("data properties"); }
    void dataPropertiesReachTheTab();
    void newModifyAndDeleteTabs_data() { addBackendColumn(); addBackendRows("tabs"); }
    void newModifyAndDeleteTabs();
    void tabSettingsSaveAndReload_data();
    void tabSettingsSaveAndReload();
    void userRestrictionNarrowsEveryTab_data() { addBackendColumn(); addBackendRows("restriction"); }
    void userRestrictionNarrowsEveryTab();
    void toolbarButtonsShowDistinctPictures();
    void tabThatCannotOpenSaysWhy_data() { addBackendColumn(); addBackendRows("cannot open"); }
    void tabThatCannotOpenSaysWhy();
    void failedAutomaticSaveStillLetsTheWindowClose_data();
    void failedAutomaticSaveStillLetsTheWindowClose();
    void backupReminderOnlyForAdministrators_data();
    void backupReminderOnlyForAdministrators();
    void changeHistoryFollowsTheCurrentRow();
};

void TestTimForm::opensOnTheUsersTabs()
{
    QFETCH(Engine::Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    MainViewFixture fixture(*db);
    writeTabs(fixture, fixture.defaultTabFile(), DefaultTabs);
    MessageBoxRecorder boxes;

    TTimForm form(fixture.environment);
    QVERIFY(form.isReady());
    QCOMPARE(tabLabels(form.tabBar()), (QStringList{"My Records", "All Open Records", "All Records"}));
    QCOMPARE(form.currentTab(), 0);
    // The window title is the current tab's label followed by the application name.
    QCOMPARE(form.windowTitle(), QStringLiteral("My Records - Morvane Kest"));
    QCOMPARE(form.titleLine()->text(), QStringLiteral("My Records title"));

    const TFieldNames &f = fixture.catalog.fields();
    const QString open = f.closed + QStringLiteral(" = 0");
    // My Records counts ADMIN's records that are not closed: owner and closed = 0 together.
    const qint64 mine = fixture.count(f.owner + QStringLiteral(" = 'ADMIN' AND ") + open);
    QCOMPARE(form.currentTable()->RecNum(), mine);

    QVERIFY(form.switchToTab(2));
    QCOMPARE(form.windowTitle(), QStringLiteral("All Records - Morvane Kest"));
    // The unfiltered All Records tab shows its whole set as N Records, and the base set panel
    // reads All.
    QCOMPARE(form.countPanelText(), QStringLiteral("120 Records"));
    QCOMPARE(form.baseSetPanelText(), QStringLiteral("All"));
    QVERIFY(!form.filterIndicatorLit());
    QVERIFY(form.grid()->page().rowCount() > 0);

    QVERIFY(form.switchToTab(1));
    QCOMPARE(form.baseSetPanelText(), QStringLiteral("All Open"));
    // All Open Records counts every record with closed = 0, whoever owns it.
    QCOMPARE(form.currentTable()->RecNum(), fixture.count(open));
    // On a server only the shown tab keeps its table open.
    if (fixture.sqlMode)
        QVERIFY(!form.tabList().TableAt(2)->isActive());
    // Any unexpected box fails the test, and its captions are printed.
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.captions().join(QLatin1Char(','))));
}

// A click makes the column the only sort field, a second click unsorts, a
// shift-click adds a second field.
void TestTimForm::headerClicksSort()
{
    QFETCH(Engine::Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    MainViewFixture fixture(*db);
    writeTabs(fixture, fixture.defaultTabFile(), DefaultTabs);
    MessageBoxRecorder boxes;
    TTimForm form(fixture.environment);
    QVERIFY(form.switchToTab(2));
    TFilterDBGrid *grid = form.grid();
    const QList<qint64> unsorted = shownIds(*grid);

    const TFieldNames &f = fixture.catalog.fields();
    // These are the grid's column indexes for the priority and owner fields; both must be shown
    // for the clicks below.
    const int priority = columnOf(grid->page(), f.priority);
    const int owner = columnOf(grid->page(), f.owner);
    QVERIFY(priority >= 0 && owner >= 0);

    // The second argument is the shift state: false makes this column the only sort, true adds it
    // to the sort.
    grid->headerButtonClick(priority, false);
    QCOMPARE(form.currentTable()->Sorts, QStringList{grid->columnFieldName(priority)});
    QVERIFY(form.sortIndicatorLit());
    // A sort change marks the tab settings as changed.
    QVERIFY(form.tabSettingsChanged());
    grid->headerButtonClick(owner, true);
    QCOMPARE(form.currentTable()->Sorts.size(), 2);
    // Clicking priority again without shift leaves no sort at all, even though owner was added.
    // The grid then shows the ids in their unsorted order again.
    grid->headerButtonClick(priority, false);
    QVERIFY(form.currentTable()->Sorts.isEmpty());
    QVERIFY(!form.sortIndicatorLit());
    QCOMPARE(shownIds(*grid), unsorted);
}

void TestTimForm::quickSortAndFilter()
{
    QFETCH(Engine::Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    MainViewFixture fixture(*db);
    writeTabs(fixture, fixture.defaultTabFile(), DefaultTabs);
    MessageBoxRecorder boxes;
    TTimForm form(fixture.environment);
    QVERIFY(form.switchToTab(2));
    const TFieldNames &f = fixture.catalog.fields();

    // The menu is returned owned by the caller. Its first action sorts and its second filters, and
    // their texts follow the field's current state.
    std::unique_ptr<QMenu> menu(form.quickSortFilterMenu(f.title));
    QCOMPARE(menu->actions().value(0)->text(), QStringLiteral("Add Sort"));
    QCOMPARE(menu->actions().value(1)->text(), QStringLiteral("Add Filter"));
    // Counting starts after the menu is built, so only the reads caused by the quick sort count.
    const int &scans = countScans(*form.currentTable());
    form.quickSort(f.title);
    QVERIFY(form.currentTable()->IsSortField(f.title));
    QVERIFY(form.sortIndicatorLit());
    QCOMPARE(scans, 1); // the quick sort reads the set; the window only shows it
    menu.reset(form.quickSortFilterMenu(f.title));
    // Once the title is a sort field, the first item offers to remove it.
    QCOMPARE(menu->actions().value(0)->text(), QStringLiteral("Remove Sort"));

    filterCurrentTab(form, whole(f.status, QStringLiteral("New")));
    const qint64 fresh = fixture.count(f.status + QStringLiteral(" = 'New'"));
    QCOMPARE(form.currentTable()->RecNum(), fresh);
    // A filter shows the narrowed count against the whole set: if 15 records are New, the panel
    // reads 15 of 120 Selected.
    QCOMPARE(form.countPanelText(), QStringLiteral("%1 of 120 Selected").arg(fresh));
    QVERIFY(form.filterIndicatorLit());
    menu.reset(form.quickSortFilterMenu(f.status));
    QCOMPARE(menu->actions().value(1)->text(), QStringLiteral("Remove Filter"));
    // Removing the only filter brings back the unfiltered panel.
    form.quickRemoveFilter(f.status);
    QCOMPARE(form.countPanelText(), QStringLiteral("120 Records"));
}

// Another user's change reaches the grid through message 6.
void TestTimForm::otherUsersChangesReachTheGrid()
{
    QFETCH(Engine::Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    MainViewFixture fixture(*db);
    writeTabs(fixture, fixture.defaultTabFile(), DefaultTabs);
    MessageBoxRecorder boxes;
    TTimForm form(fixture.environment);
    QVERIFY(form.switchToTab(2));
    const TFieldNames &f = fixture.catalog.fields();
    // The id of the grid's first row on the All Records tab.
    const qint64 first = form.grid()->page().rows().at(0).id.toLongLong();

    // A second session under its own user name changes that record's title through a separate
    // connection, so the window learns of it only through the notice.
    Engine::Session other;
    other.setUserName(QStringLiteral("WS2"));
    other.addAlias(QStringLiteral("Kest"), db->params());
    Engine::Query update(other.database(QStringLiteral("Kest")),
                         QStringLiteral("UPDATE %1 SET %2 = 'Changed elsewhere' WHERE %3 = %4")
                             .arg(fixture.catalog.tableName(CatalogTable::Log), f.title, f.id)
                             .arg(first));
    update.execSql();

    // The changed id is put into the shared notice before the message is sent. After handling the
    // message, the main window's role must have taken it.
    changedRecordsNotice().add({first});
    sendKestMessage(&form, KestMessage::RecordsChanged);
    QVERIFY(changedRecordsNotice().takenBy(KestWindows::Role::Main));
    const TGridPage &page = form.grid()->page();
    const int titleColumn = columnOf(page, f.title);
    QVERIFY(titleColumn >= 0);
    QCOMPARE(page.rows().at(0).texts.value(titleColumn), QStringLiteral("Changed elsewhere"));
    // emptyWhenTaken clears the notice once it has been taken, so later tests start with it empty.
    changedRecordsNotice().emptyWhenTaken();
    QVERIFY(changedRecordsNotice().isEmpty());
}

// The connection watch's word reaches the status bar, and goes with the loss.
void TestTimForm::statusBarSaysWhileTheConnectionIsLost()
{
    KEST_TEST_DATABASE(db, Engine::Backend::SQLite);
    MainViewFixture fixture(*db);
    writeTabs(fixture, fixture.defaultTabFile(), DefaultTabs);
    const QString lost = QStringLiteral("Connection to the database server lost: the data shown may be out of date.");
    // The notice is process-wide and is set before the window is built.
    connectionNotice().setText(lost);
    {
        // A window opened during the loss says so from the start.
        TTimForm late(fixture.environment);
        QVERIFY(late.connectionPanelShown());
        QCOMPARE(late.connectionPanelText(), lost);
    }
    // The text is cleared before the second window is built. That window must start without the
    // panel and then follow each later change of the text.
    connectionNotice().setText(QString());
    TTimForm form(fixture.environment);
    QVERIFY(!form.connectionPanelShown());
    connectionNotice().setText(lost);
    QVERIFY(form.connectionPanelShown());
    QCOMPARE(form.connectionPanelText(), lost);
    // Data never reads as markup: the panel shows plain text.
    QCOMPARE(form.findChild<QLabel *>(QStringLiteral("ConnectionPanel"))->textFormat(), Qt::PlainText);
    connectionNotice().setText(QString());
    QVERIFY(!form.connectionPanelShown());
}

void TestTimForm::exportsTheCurrentTab()
{
    QFETCH(Engine::Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    MainViewFixture fixture(*db);
    writeTabs(fixture, fixture.defaultTabFile(), DefaultTabs);
    MessageBoxRecorder boxes;
    TTimForm form(fixture.environment);
    // The export is taken from tab 1, All Open Records.
    QVERIFY(form.switchToTab(1));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("open.csv"));
    // Format 2 writes the file checked below; format 9 is refused by throwing KestError.
    QVERIFY(form.saveAs(path, 2));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Header, one line per record, and the empty rest after the last CR LF.
    QCOMPARE(qint64(lines.size()), form.currentTable()->RecNum() + 2);
    // The first line starts with a quote, so the header fields are quoted.
    QVERIFY(lines.first().startsWith('"'));
    QVERIFY_THROWS_EXCEPTION(KestError, form.saveAs(path, 9));
}

void TestTimForm::closingAsksToSaveChangedTabs_data()
{
    QTest::addColumn<Engine::Backend>("backend");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("saved");
    for (Engine::Backend backend : testBackends()) {
        // Row names are the backend name in small letters, followed by the answer.
        const QByteArray name = Engine::backendName(backend).toLower().toUtf8();
        // Yes closes and saves, No closes without saving, and Cancel keeps the window open and
        // saves nothing.
        QTest::newRow((name + ": yes").constData()) << backend << int(IdYes) << true << true;
        QTest::newRow((name + ": no").constData()) << backend << int(IdNo) << true << false;
        QTest::newRow((name + ": cancel").constData()) << backend << int(IdCancel) << false << false;
    }
}

// The default tabs of a user with a private profile: saving puts them into
// the user's row; Cancel keeps the window open.
void TestTimForm::closingAsksToSaveChangedTabs()
{
    QFETCH(Engine::Backend, backend);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(bool, saved);
    KEST_TEST_DATABASE(db, backend);
    MainViewFixture fixture(*db);
    writeTabs(fixture, fixture.defaultTabFile(), DefaultTabs);
    // Automatic saving is the default: turned off, closing asks.
    fixture.userSettings.WriteBool(QStringLiteral("Settings"), QStringLiteral("AutoSaveTabs"), false);
    TTimForm form(fixture.environment);
    // Shown so that close() has a visible window to close.
    form.show();
    QVERIFY(form.switchToTab(2));
    // setText does not emit editingFinished, so the signal is sent by hand, as the end of an edit
    // would send it.
    form.titleLine()->setText(QStringLiteral("Everything"));
    emit form.titleLine()->editingFinished();
    QVERIFY(form.tabSettingsChanged());

    // The recorder is made after the edit, so only the close question is recorded; it answers with
    // the row's choice.
    MessageBoxRecorder boxes({answer});
    QCOMPARE(form.close(), closes);
    QCOMPARE(boxes.captions(), QStringList{QStringLiteral("Confirm Save Tab Settings")});
    const TFieldNames &f = fixture.catalog.fields();
    // The ADMIN row's profile text holds the new title only when Yes was answered.
    const QString stored = fixture.value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 'ADMIN'")
                                             .arg(f.profileInfo, fixture.catalog.tableName(CatalogTable::People), f.person));
    QCOMPARE(stored.contains(QStringLiteral("Everything")), saved);
}

void TestTimForm::commandsFollowTheUser()
{
    QFETCH(Engine::Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    MainViewFixture fixture(*db);
    // A single tab, so commands that need a second tab stay off.
    writeTabs(fixture, fixture.defaultTabFile(), {{QStringLiteral("Nothing"), BaseSets::AllRecords}});
    MessageBoxRecorder boxes;
    TTimForm form(fixture.environment);

    // Windows that do not exist yet keep their commands disabled.
    for (const char *name : {"NewWorkRequestItem", "ListItem", "CrosstabItem", "FindItem", "AboutItem"})
        QVERIFY2(form.action(QString::fromLatin1(name)) && !form.action(QString::fromLatin1(name))->isEnabled(), name);
    QVERIFY(form.action(QStringLiteral("SaveAsItem"))->isEnabled());
    QVERIFY(!form.action(QStringLiteral("DeleteTabItem"))->isEnabled()); // one tab only

    // A record set without rows: the row commands read "Open..." and are disabled.
    filterCurrentTab(form, whole(fixture.catalog.fields().title, QStringLiteral("no such title at all")));
    QCOMPARE(form.currentTable()->RecNum(), qint64(0));
    // The popup's commands are refreshed from the empty set before they are read.
    form.updateGridPopup();
    QCOMPARE(form.action(QStringLiteral("PopupOpenItem"))->text(), QStringLiteral("Open..."));
    QVERIFY(!form.action(QStringLiteral("PopupOpenItem"))->isEnabled());
    QCOMPARE(form.countPanelText(), QStringLiteral("0 of 120 Selected"));
}

// Admin > Priority..., the Set Up Table button and the People button open the
// one lookup editor on their table.
void TestTimForm::adminItemsOpenTheLookupEditor()
{
    QFETCH(Engine::Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    MainViewFixture fixture(*db, 5);
    writeTabs(fixture, fixture.defaultTabFile(), {{QStringLiteral("Nothing"), BaseSets::AllRecords}});
    // The lookup cache is put into the environment before the window is built, so the window can
    // reach it.
    TQuilLookupCache lookups(fixture.database, fixture.catalog);
    fixture.environment.lookupCache = &lookups;
    MessageBoxRecorder boxes;
    TTimForm form(fixture.environment);

    QAction *priority = form.action(QStringLiteral("Lookup_Priority"));
    QVERIFY(priority && priority->isEnabled());
    // The People button is on because the user is ADMIN.
    QVERIFY(form.action(QStringLiteral("PeopleButton"))->isEnabled()); // ADMIN
    priority->trigger();
    // The editor is a single instance. Later triggers reuse it: Field Setup keeps the Priority
    // table, and the People button switches it to people.
    TLookupForm *editor = TLookupForm::instance();
    QVERIFY(editor);
    QCOMPARE(editor->editor().cache()->TableName(), QStringLiteral("Priority"));
    form.action(QStringLiteral("FieldSetupButton"))->trigger();
    QCOMPARE(TLookupForm::instance(), editor);
    QCOMPARE(editor->editor().cache()->TableName(), QStringLiteral("Priority"));
    form.action(QStringLiteral("PeopleButton"))->trigger();
    QVERIFY(editor->editor().isPeople());
    // Deleting the editor clears the instance.
    delete editor;
    QVERIFY(!TLookupForm::instance());
}

// The dialog's filter, sort, base set and columns reach the shown tab: the
// dialog reads the record set once, and the window on its message shows it.
void TestTimForm::dataPropertiesReachTheTab()
{
    QFETCH(Engine::Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    MainViewFixture fixture(*db);
    writeTabs(fixture, fixture.defaultTabFile(), DefaultTabs);
    MessageBoxRecorder boxes;
    TTimForm form(fixture.environment);
    QVERIFY(form.switchToTab(2));
    const TFieldNames &f = fixture.catalog.fields();

    // Opens Data Properties on its filter page; the dialog is then reached through
    // TDataPropForm::instance().
    form.showDataProperties(DataPropFilters);
    TDataPropForm *dialog = TDataPropForm::instance();
    QVERIFY(dialog && dialog->isVisible());
    // Counting starts after the dialog opens, so each applyChanges should add exactly one read.
    const int &scans = countScans(*form.currentTable());
    TFilterList filter;
    filter.add(whole(f.status, QStringLiteral("Open")));
    dialog->properties().setFilter(filter);
    QVERIFY(dialog->applyChanges());
    // The dialog read the set; the window showed it without reading it again.
    QCOMPARE(scans, 1);
    const qint64 open = fixture.count(f.status + QStringLiteral(" = 'Open'"));
    QCOMPARE(form.currentTable()->RecNum(), open);
    QCOMPARE(form.countPanelText(), QStringLiteral("%1 of 120 Selected").arg(open));
    QVERIFY(form.filterIndicatorLit());
    // The applied filter also marks the tab settings as changed.
    QVERIFY(form.tabSettingsChanged());
    // The grid shows the narrowed set from its top.
    QStringList shown;
    for (qint64 id : shownIds(*form.grid()))
        shown << QString::number(id);
    QVERIFY(!shown.isEmpty());
    // A top position of 1 means the grid shows the set from its first record.
    QCOMPARE(form.grid()->page().topPosition(), qint64(1));
    // Every shown id must be an Open record: the count over those ids must equal their number.
    QCOMPARE(fixture.count(f.id + QStringLiteral(" IN (") + shown.join(QLatin1Char(',')) + QStringLiteral(") AND ")
                           + f.status + QStringLiteral(" = 'Open'")),
             qint64(shown.size()));

    // A sort from the dialog: the set comes in the new order, and the grid
    // starts at its first record.
    dialog->properties().clearSorts();
    QVERIFY(dialog->properties().addSort(f.title));
    QVERIFY(dialog->applyChanges());
    // The second apply reads the set once more, bringing the count to two.
    QCOMPARE(scans, 2);
    QVERIFY(form.sortIndicatorLit());
    QCOMPARE(form.grid()->page().topPosition(), qint64(1));
    const qint64 top = shownIds(*form.grid()).value(0);
    TFilterTable &table = *form.currentTable();
    // Moving the table to its first record must give the id that the grid shows on top.
    table.first();
    QCOMPARE(table.idField()->asInteger(), top);
    // The set sorts without regard to case.
    QString previous = table.fieldByName(f.title)->asString().toLower();
    // Up to ten records are walked while comparing their titles in small letters, so the order
    // must hold without regard to case.
    for (int k = 0; k < 10 && !table.eof(); ++k, table.next()) {
        const QString title = table.fieldByName(f.title)->asString().toLower();
        QVERIFY2(previous <= title, qPrintable(previous + QStringLiteral(" > ") + title));
        previous = title;
    }
    // Walking the records leaves the record count as it was.
    QCOMPARE(table.RecNum(), open);

    dialog->properties().setBaseSet(BaseSets::OpenRecords);
    QVERIFY(dialog->applyChanges());
    QCOMPARE(form.baseSetPanelText(), QStringLiteral("All Open"));
    // The Open Records base set combines with the filter: Open status and closed = 0.
    QCOMPARE(form.currentTable()->RecNum(),
             fixture.count(f.status + QStringLiteral(" = 'Open' AND ") + f.closed + QStringLiteral(" = 0")));

    dialog->properties().clearColumns();
    dialog->properties().addColumn(f.title);
    dialog->properties().addColumn(f.status);
    // Two columns, title first, replace the grid's columns.
    QVERIFY(dialog->applyChanges());
    QCOMPARE(form.grid()->columnCount(), 2);
    QCOMPARE(form.grid()->columnFieldName(0).toUpper(), f.title.toUpper());
    dialog->close();
}

void TestTimForm::newModifyAndDeleteTabs()
{
    QFETCH(Engine::Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    MainViewFixture fixture(*db);
    writeTabs(fixture, fixture.defaultTabFile(), DefaultTabs);
    TTimForm form(fixture.environment);
    // Shown so the dialogs open over a visible window.
    form.show();

    // A new tab over the open records goes after the last and is shown.
    whenShown<TNewTabForm>([](TNewTabForm &dialog) {
        dialog.labelEdit()->setText(QStringLiteral("Open Work"));
        dialog.descriptionEdit()->setText(QStringLiteral("Everything still open"));
        // The record set is chosen as the source, with Open Records, so the panel later reads All
        // Open.
        dialog.recordSetButton()->setChecked(true);
        dialog.recordSetBox()->setCurrentIndex(BaseSets::OpenRecords);
        dialog.okButton()->click();
    });
    // The dialog queued above is filled while this trigger runs it modally; trigger returns only
    // once the dialog closes.
    form.action(QStringLiteral("NewTabItem"))->trigger();
    // The new tab goes after the last of the three, at index 3, and becomes current.
    QCOMPARE(tabLabels(form.tabBar()).value(3), QStringLiteral("Open Work"));
    QCOMPARE(form.currentTab(), 3);
    QCOMPARE(form.titleLine()->text(), QStringLiteral("Everything still open"));
    QCOMPARE(form.baseSetPanelText(), QStringLiteral("All Open"));
    QVERIFY(form.tabSettingsChanged());

    // A label another tab has is refused, and the dialog stays.
    MessageBoxRecorder refusal;
    whenShown<TNewTabForm>([](TNewTabForm &dialog) {
        dialog.labelEdit()->setText(QStringLiteral("All Records"));
        dialog.okButton()->click();
        // The refusal keeps the dialog open; reject then closes it so that trigger returns.
        QVERIFY(dialog.isVisible());
        dialog.reject();
    });
    form.action(QStringLiteral("NewTabItem"))->trigger();
    QCOMPARE(refusal.captions(), QStringList{QStringLiteral("Duplicate Tab Name")});
    // There are still four tabs, because the refused label added nothing.
    QCOMPARE(form.tabBar()->count(), 4);

    whenShown<TNewTabForm>([](TNewTabForm &dialog) {
        dialog.labelEdit()->setText(QStringLiteral("Still Open"));
        dialog.okButton()->click();
    });
    // Modify works on the current tab, the one at index 3.
    form.action(QStringLiteral("ModifyTabItem"))->trigger();
    QCOMPARE(tabLabels(form.tabBar()).value(3), QStringLiteral("Still Open"));
    QCOMPARE(form.tabBar()->count(), 4);

    // The delete confirmation is answered Yes.
    MessageBoxRecorder confirm({IdYes});
    whenShown<TNewTabForm>([](TNewTabForm &dialog) { dialog.okButton()->click(); });
    form.action(QStringLiteral("DeleteTabItem"))->trigger();
    QCOMPARE(confirm.captions(), QStringList{QStringLiteral("Confirm Delete Tab")});
    QCOMPARE(tabLabels(form.tabBar()), (QStringList{"My Records", "All Open Records", "All Records"}));
    // With the last tab deleted, the tab before it becomes current and its table is open.
    QCOMPARE(form.currentTab(), 2);
    QVERIFY(form.currentTable()->isActive());
}

void TestTimForm::tabSettingsSaveAndReload_data()
{
    QTest::addColumn<Engine::Backend>("backend");
    QTest::addColumn<int>("profileType");
    for (Engine::Backend backend : testBackends()) {
        const QByteArray name = Engine::backendName(backend).toLower().toUtf8();
        // Profile type 1 is default tabs, 2 is private tabs and 3 is a tab file.
        QTest::newRow((name + ": default tabs").constData()) << backend << 1;
        QTest::newRow((name + ": private tabs").constData()) << backend << 2;
        QTest::newRow((name + ": tab file").constData()) << backend << 3;
    }
}

// Saved tabs come back on reload from where the profile keeps them; saving
// default tabs makes them the user's private ones.
void TestTimForm::tabSettingsSaveAndReload()
{
    QFETCH(Engine::Backend, backend);
    QFETCH(int, profileType);
    KEST_TEST_DATABASE(db, backend);
    MainViewFixture fixture(*db);
    writeTabs(fixture, fixture.defaultTabFile(), DefaultTabs);
    const QString ownFile = fixture.serverDir.filePath(QStringLiteral("Mine.atp"));
    if (profileType == 3)
        writeTabs(fixture, ownFile, DefaultTabs);
    // The login info is process-wide. A file profile names Mine.atp; the other types name the
    // installation's default file.
    loginInfo().profile.type = profileType;
    loginInfo().profile.file = profileType == 3 ? ownFile : fixture.defaultTabFile();
    MessageBoxRecorder boxes;
    TTimForm form(fixture.environment);
    QVERIFY(form.switchToTab(1));
    form.titleLine()->setText(QStringLiteral("Renamed set"));
    emit form.titleLine()->editingFinished();
    // A successful save clears the changed flag.
    QVERIFY(form.saveTabSettings());
    QVERIFY(!form.tabSettingsChanged());

    // Reloading reads the tabs back from where the profile keeps them, so tab 1's title must come
    // back renamed.
    form.action(QStringLiteral("ReloadTabsItem"))->trigger();
    QVERIFY(form.switchToTab(1));
    QCOMPARE(form.titleLine()->text(), QStringLiteral("Renamed set"));

    const TFieldNames &f = fixture.catalog.fields();
    const QString people = fixture.catalog.tableName(CatalogTable::People);
    const QString stored = fixture.value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 'ADMIN'").arg(f.profileInfo, people, f.person));
    const QString type = fixture.value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 'ADMIN'").arg(f.profileType, people, f.person));
    QFile file(profileType == 3 ? ownFile : fixture.defaultTabFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const bool inFile = file.readAll().contains("Renamed set");
    // A file profile writes to the file and not to the row.
    if (profileType == 3) {
        QVERIFY(inFile);
        QVERIFY(!stored.contains(QStringLiteral("Renamed set")));
    } else {
        QVERIFY(stored.contains(QStringLiteral("Renamed set")));
        // Saving default tabs moves the user to the private type 2.
        QCOMPARE(type, QStringLiteral("2"));
        QVERIFY(!inFile); // the shared default tabs stay as shipped
    }
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.captions().join(QLatin1Char(','))));
}

// The restriction kept in the user's settings narrows every tab, and the
// status bar says the set is filtered.
void TestTimForm::userRestrictionNarrowsEveryTab()
{
    QFETCH(Engine::Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    MainViewFixture fixture(*db);
    writeTabs(fixture, fixture.defaultTabFile(), DefaultTabs);
    const TFieldNames &f = fixture.catalog.fields();
    const QString logTable = fixture.catalog.tableName(CatalogTable::Log);

    // An Open-status restriction is stored in the user settings under Restriction, loaded for the
    // Log table, and handed to the filter hooks as their restriction provider.
    TFilterList restriction;
    restriction.AddValue(f.status, QStringLiteral("Open"));
    restriction.SaveToIni(fixture.userSettings, QStringLiteral("Restriction"));
    UserRestriction::load(fixture.userSettings, logTable);
    FilterHooks::Hooks hooks = FilterHooks::catalogHooks(fixture.catalog);
    hooks.restrictionProvider = UserRestriction::provider(logTable);
    // Kept as a local until the test ends, so the hooks are in place for the window built below.
    const FilterHooks::Scope scope(hooks);

    MessageBoxRecorder boxes;
    TTimForm form(fixture.environment);
    QVERIFY(form.switchToTab(2));
    const qint64 open = fixture.count(f.status + QStringLiteral(" = 'Open'"));
    QCOMPARE(form.currentTable()->RecNum(), open);
    QVERIFY(form.filterIndicatorLit());
    // The total is what the user may see, never the whole table's count.
    QCOMPARE(form.countPanelText(), QStringLiteral("%1 of %1 Selected").arg(open));
    // The quick filter offers only values of records inside the restriction.
    QCOMPARE(QuickSortFilter::addFilterRequest(*form.currentTable(), f.status).lookupValues,
             QStringList{QStringLiteral("Open")});

    // A restriction that cannot be read admits nothing rather than everything.
    UserRestriction::admitNothing(f.id);
    // Reapplying the definition picks up the changed restriction on the current tab.
    form.refreshView(TTimForm::ReapplyDefinition);
    QCOMPARE(form.currentTable()->RecNum(), qint64(0));
    // The global restriction is cleared so it does not reach later tests.
    UserRestriction::global().clear();
}

// Each toolbar button is told apart by its picture alone, and a disabled one
// is drawn without colour.
void TestTimForm::toolbarButtonsShowDistinctPictures()
{
    KEST_TEST_DATABASE(db, Engine::Backend::SQLite);
    MainViewFixture fixture(*db);
    writeTabs(fixture, fixture.defaultTabFile(), {{QStringLiteral("Nothing"), BaseSets::AllRecords}});
    MessageBoxRecorder boxes;
    TTimForm form(fixture.environment);

    auto *toolBar = form.findChild<QToolBar *>(QStringLiteral("ToolPanel"));
    QVERIFY(toolBar);
    // Pictures are keyed by the raw pixel bytes of each icon drawn at 24 pixels. A key seen twice
    // names the two buttons that look alike.
    QHash<QByteArray, QString> pictures;
    for (QAction *button : toolBar->actions()) {
        if (button->isSeparator())
            continue;
        const QImage picture = button->icon().pixmap(24).toImage();
        QVERIFY2(!picture.isNull(), qPrintable(button->objectName()));
        const QByteArray bytes(reinterpret_cast<const char *>(picture.constBits()), picture.sizeInBytes());
        QVERIFY2(!pictures.contains(bytes),
                 qPrintable(button->objectName() + QStringLiteral(" looks like ") + pictures.value(bytes)));
        pictures.insert(bytes, button->objectName());
    }
    // Separators are skipped, and more than twenty distinct pictures must be found.
    QVERIFY(pictures.size() > 20);

    QAction *list = form.action(QStringLiteral("ListButton"));
    QVERIFY(!list->isEnabled());
    // The List button is disabled. Every pixel of its disabled picture must be either transparent
    // or have an HSV saturation below 16 out of 255.
    const QImage greyed = list->icon().pixmap(24, QIcon::Disabled).toImage();
    for (int y = 0; y < greyed.height(); ++y)
        for (int x = 0; x < greyed.width(); ++x) {
            const QColor pixel = greyed.pixelColor(x, y);
            QVERIFY2(pixel.alpha() == 0 || pixel.hsvSaturation() < 16, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
}

// A tab whose table the database no longer has: the database layer's box
// says why, the tab stays unbound, and once the table is back the tab shows.
void TestTimForm::tabThatCannotOpenSaysWhy()
{
    QFETCH(Engine::Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    MainViewFixture fixture(*db, 20);
    writeTabs(fixture, fixture.defaultTabFile(), DefaultTabs);
    TTimForm form(fixture.environment);
    QVERIFY(form.grid()->table());

    const QString logTable = fixture.catalog.tableName(CatalogTable::Log);
    // Renames a table through SQL on the fixture's connection; it takes the Log table away and
    // later brings it back.
    auto rename = [&](const QString &from, const QString &to) {
        Engine::Query(fixture.database, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(from, to)).execSql();
    };
    rename(logTable, QStringLiteral("LogAway"));
    {
        MessageBoxRecorder boxes;
        // Switching fails with one stop box from the database layer. The grid is left with no
        // table, yet tab 2 is current and Save As is off.
        QVERIFY(!form.switchToTab(2));
        QCOMPARE(boxes.captions(), QStringList{QStringLiteral("Cannot Open Database")});
        QVERIFY2(boxes.requests().first().text.startsWith(QStringLiteral("Cannot open Table.\r\r")),
                 qPrintable(boxes.requests().first().text));
        QCOMPARE(boxes.requests().first().icon, MsgIconStop);
        QVERIFY(!form.grid()->table());
        QCOMPARE(form.currentTab(), 2);
        QVERIFY(!form.action(QStringLiteral("SaveAsItem"))->isEnabled());
    }

    rename(QStringLiteral("LogAway"), logTable);
    MessageBoxRecorder boxes;
    // With the table back, the same tab binds its grid and counts the fixture's twenty records.
    QVERIFY(form.switchToTab(2));
    QCOMPARE(form.grid()->table(), form.currentTable());
    QCOMPARE(form.countPanelText(), QStringLiteral("20 Records"));
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.captions().join(QLatin1Char(','))));
}

void TestTimForm::failedAutomaticSaveStillLetsTheWindowClose_data()
{
    QTest::addColumn<Engine::Backend>("backend");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    for (Engine::Backend backend : testBackends()) {
        const QByteArray name = Engine::backendName(backend).toLower().toUtf8();
        // Yes to the question closes without saving; No keeps the window open.
        QTest::newRow((name + ": close without saving").constData()) << backend << int(IdYes) << true;
        QTest::newRow((name + ": stay").constData()) << backend << int(IdNo) << false;
    }
}

// With automatic saving on, a save that fails on closing (the user's row is
// gone) is told, and the user chooses between closing without it and staying.
void TestTimForm::failedAutomaticSaveStillLetsTheWindowClose()
{
    QFETCH(Engine::Backend, backend);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    KEST_TEST_DATABASE(db, backend);
    MainViewFixture fixture(*db, 20);
    writeTabs(fixture, fixture.defaultTabFile(), DefaultTabs);
    // A private profile, so the save writes to the user's row.
    loginInfo().profile.type = ProfilePrivate;
    TTimForm form(fixture.environment);
    form.show();
    form.titleLine()->setText(QStringLiteral("Mine"));
    emit form.titleLine()->editingFinished();
    QVERIFY(form.tabSettingsChanged());

    const TFieldNames &f = fixture.catalog.fields();
    // Deleting ADMIN's people row makes the automatic save on closing fail.
    Engine::Query(fixture.database, QStringLiteral("DELETE FROM %1 WHERE %2 = 'ADMIN'")
                                        .arg(fixture.catalog.tableName(CatalogTable::People), f.person))
        .execSql();
    // OK dismisses the error box, and the row's answer goes to the close question that follows.
    MessageBoxRecorder boxes({IdOk, answer});
    QCOMPARE(form.close(), closes);
    QCOMPARE(boxes.captions(),
             (QStringList{QStringLiteral("Cannot Save Tab Settings"), QStringLiteral("Confirm Save Tab Settings")}));
    QCOMPARE(boxes.requests().first().text, QStringLiteral("The user is not found: ADMIN."));
    const MessageBoxRequest &question = boxes.requests().last();
    QCOMPARE(question.text, QStringLiteral("The tab settings could not be saved.\r\rClose without saving the changes?"));
    QCOMPARE(question.buttons, MsgButtons::YesNo);
    // The window stays visible exactly when the user chose to stay.
    QCOMPARE(form.isVisible(), !closes);
}

void TestTimForm::backupReminderOnlyForAdministrators_data()
{
    QTest::addColumn<Engine::Backend>("backend");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("nextUser");
    QTest::addColumn<bool>("offered"); // to the first user; the next user is the other kind
    // System and admin users are offered the reminder; ordinary users and guests are not.
    QTest::newRow("sqlite: system") << Engine::Backend::SQLite << "ADMIN" << "RPATEL" << true;
    QTest::newRow("sqlite: admin") << Engine::Backend::SQLite << "JSMITH" << "GUEST" << true;
    QTest::newRow("sqlite: user") << Engine::Backend::SQLite << "RPATEL" << "EJOHNSON" << false;
    QTest::newRow("sqlite: guest") << Engine::Backend::SQLite << "GUEST" << "ADMIN" << false;
    // A server database has no reminder: the administration utility backs up the embedded one.
    QTest::newRow("postgresql: system") << Engine::Backend::PostgreSQL << "ADMIN" << "RPATEL" << false;
}

// "Backup Reminder..." is there for administrators only, and follows a
// change of user.
void TestTimForm::backupReminderOnlyForAdministrators()
{
    QFETCH(Engine::Backend, backend);
    QFETCH(QString, user);
    QFETCH(QString, nextUser);
    QFETCH(bool, offered);
    KEST_TEST_DATABASE(db, backend);
    MainViewFixture fixture(*db, 5, user);
    writeTabs(fixture, fixture.defaultTabFile(), {{QStringLiteral("Everything"), BaseSets::AllRecords}});
    int reminders = 0;
    // Counts the reminders shown instead of opening one.
    fixture.environment.showBackupReminder = [&reminders](QWidget *, bool) { ++reminders; };
    // Changing user logs the next user in with the password demo; the callback returns 1 when that
    // succeeds and 2 otherwise.
    fixture.environment.changeUser = [&fixture, nextUser] {
        return fixture.login->changeUser([&fixture, nextUser] {
            fixture.login->beginDialog();
            fixture.login->setLoginId(nextUser);
            return fixture.login->validate(QStringLiteral("demo")) == TLoginSession::Outcome::LoggedIn ? 1 : 2;
        });
    };
    MessageBoxRecorder boxes;
    TTimForm form(fixture.environment);

    QAction *reminder = form.action(QStringLiteral("BackupReminderItem"));
    // A server database builds no reminder item at all.
    if (fixture.sqlMode) {
        QVERIFY(!reminder);
        return;
    }
    QVERIFY(reminder);
    QCOMPARE(reminder->isEnabled(), offered);
    // A disabled QAction ignores trigger, so the count stays 0 when the reminder is not offered.
    reminder->trigger();
    QCOMPARE(reminders, offered ? 1 : 0);

    // Log In changes the user through the hook. The item is then looked up again, and its state
    // follows the new user.
    form.action(QStringLiteral("LogInItem"))->trigger();
    QCOMPARE(loginInfo().userId, nextUser);
    reminder = form.action(QStringLiteral("BackupReminderItem"));
    QVERIFY(reminder);
    QCOMPARE(reminder->isEnabled(), !offered);
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.captions().join(QLatin1Char(','))));
}

// Tools > Change History opens the history of the current row; moving to
// another row asks an open history window to follow, without opening one.
void TestTimForm::changeHistoryFollowsTheCurrentRow()
{
    KEST_TEST_DATABASE(db, Engine::Backend::SQLite);
    MainViewFixture fixture(*db, 5, QStringLiteral("ADMIN"));
    writeTabs(fixture, fixture.defaultTabFile(), {{QStringLiteral("Everything"), BaseSets::AllRecords}});
    {
        // Without a showChangeHistory hook, the item is disabled.
        TTimForm without(fixture.environment);
        QVERIFY(!without.action(QStringLiteral("ChangeHistoryItem"))->isEnabled());
    }
    QList<std::pair<qint64, bool>> calls;
    fixture.environment.showChangeHistory = [&calls](QWidget *, qint64 id, bool show) { calls.append({id, show}); };
    TTimForm form(fixture.environment);
    QAction *item = form.action(QStringLiteral("ChangeHistoryItem"));
    QVERIFY(item->isEnabled());
    // The move to the first row may already report a call, so the list is cleared and only the
    // item's call counts.
    form.grid()->first();
    calls.clear();
    item->trigger();
    QCOMPARE(calls.size(), 1);
    const qint64 first = form.grid()->currentId().toLongLong();
    QVERIFY(first > 0);
    // The item asks to show the history of the current row, so show is true.
    QCOMPARE(calls.last(), std::make_pair(first, true));
    form.grid()->last();
    QVERIFY(!calls.isEmpty());
    QVERIFY(calls.last().first != first);
    // The report carries the new row's id, and false for show.
    QCOMPARE(calls.last(), std::make_pair(qint64(form.grid()->currentId().toLongLong()), false));
}

QTEST_MAIN(TestTimForm)
#include "test_tim_form.moc"
