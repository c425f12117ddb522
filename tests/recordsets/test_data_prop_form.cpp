// The Data Properties window offscreen on both backends, driven through its
// own widgets: one instance opened on a page and re-targeted, the pages'
// buttons, double-click and drag, Apply, OK, Cancel and closing, the Table
// page of crosstabs, and the disabling while the owner scans.

#include "data_prop_fixture.h"

#include "recordsets/ui/data_prop_form.h"
#include "recordsets/ui/field_drop_list.h"
#include "recordsets/ui/quil_condition.h"
#include "support/message_box_recorder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using Engine::Backend;

namespace {

// Looks a widget up by object name in the single form, so ShowDataProperties must have created the
// form first. A missing child aborts the whole run with qFatal, because every caller dereferences
// the result.
template<typename T>
T *child(const char *name)
{
    T *widget = TDataPropForm::instance()->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no child %s", name);
    return widget;
}

// A real left click, so the button's clicked signal fires as it would for the user.
void click(const char *buttonName)
{
    QTest::mouseClick(child<QPushButton>(buttonName), Qt::LeftButton);
}

// Returns the display texts of the rows, top to bottom.
QStringList texts(const QListWidget *list)
{
    QStringList result;
    for (int row = 0; row < list->count(); ++row)
        result << list->item(row)->text();
    return result;
}

// Selects the item carrying the field (any case).
bool selectField(QListWidget *list, const QString &field)
{
    // Matches on the field name stored under Qt::UserRole, not on the shown label. A false result
    // is also how tests check that a field has left a list.
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->data(Qt::UserRole).toString().compare(field, Qt::CaseInsensitive) == 0) {
            list->setCurrentRow(row);
            return true;
        }
    }
    return false;
}

// Drops a field dragged from the list named `from` on `target`, before the
// line `row` (the count: below the last line), as the user's drag ends.
void dropField(QListWidget *target, const char *from, const QString &field, int row)
{
    QMimeData mime;
    // The payload is the source list's object name and the field name, separated by a newline. The
    // receiving list can judge the source from it and refuse drags from other lists.
    mime.setData(TFieldDropList::FieldMimeType, QByteArray(from) + '\n' + field.toUtf8());
    // When the row exists, the point is just inside the top-left corner of that row. For row ==
    // count, it is near the bottom of the viewport, below the last line.
    const QPoint at = row < target->count() ? target->visualItemRect(target->item(row)).topLeft() + QPoint(2, 1)
                                            : QPoint(2, target->viewport()->height() - 2);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    // Qt delivers a drop only to the widget that accepted the drag's entry.
    QDragEnterEvent enter(at, actions, &mime, Qt::LeftButton, {});
    // Item views take drag and drop events on their viewport, not on the view itself.
    QCoreApplication::sendEvent(target->viewport(), &enter);
    QDragMoveEvent move(at, actions, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target->viewport(), &move);
    QDropEvent drop(at, actions, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target->viewport(), &drop);
    QCoreApplication::processEvents(); // the window lists the fields anew once the drag has ended
}

} // namespace

class TestDataPropForm : public QObject
{
    Q_OBJECT

private slots:
    // Sets the user once for every test, to ME, which matches the fixture's records.
    void initTestCase() { TDataProperties::setUserName([] { return QStringLiteral("ME"); }); }
    void opensOneInstanceAndRetargets_data() { addBackendColumn(); addBackendRows("instance"); }
    void opensOneInstanceAndRetargets();
    void columnsPage_data() { addBackendColumn(); addBackendRows("columns"); }
    void columnsPage();
    void sortsPage_data() { addBackendColumn(); addBackendRows("sorts"); }
    void sortsPage();
    void filtersPage_data() { addBackendColumn(); addBackendRows("filters"); }
    void filtersPage();
    void allRecordsTurnsTheRangeOff_data() { addBackendColumn(); addBackendRows("all records"); }
    void allRecordsTurnsTheRangeOff();
    void noColumnsKeepsTheDialogOpen_data() { addBackendColumn(); addBackendRows("no columns"); }
    void noColumnsKeepsTheDialogOpen();
    void closingWithChangesAsks_data();
    void closingWithChangesAsks();
    void crosstabTablePage_data() { addBackendColumn(); addBackendRows("crosstab"); }
    void crosstabTablePage();
};

void TestDataPropForm::opensOneInstanceAndRetargets()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LogFixture fixture(*db);
    // Two record sets on one fixture. The second is switched to the open set, so the base-set list
    // has something to follow when the form is retargeted.
    TabRecordSet mine(fixture, false);
    TabRecordSet open(fixture, false);
    SelectBaseSet(open.table, BaseSets::OpenRecords, QStringLiteral("ME"));
    OwnerWindow owner;
    QStringList shared;
    // The arguments are the owner, the name in the title, no page flags, Columns as the first
    // page, the list that receives applied columns, no crosstab definition and the record set.
    ShowDataProperties(&owner, QStringLiteral("KestViewMine"), 0, DataPropColumns, &shared, nullptr, &mine.table);
    TDataPropForm *form = TDataPropForm::instance();
    QVERIFY(form && form->isVisible());
    QCOMPARE(form->windowTitle(), QStringLiteral("Data Properties - KestViewMine"));
    QCOMPARE(form->currentPage(), int(DataPropColumns));
    QVERIFY(form->isPageShown(DataPropSorts) && form->isPageShown(DataPropColumns));
    // No crosstab definition was passed, and the Table page is hidden.
    QVERIFY(!form->isPageShown(DataPropTable));
    QCOMPARE(child<QListWidget>("BaseSets")->currentRow(), int(BaseSets::OwnerRecords));

    // The owner scanning disables it; another owner's scans do not.
    OwnerWindow stranger;
    TDataPropForm::setOwnerScanning(&stranger, true);
    QVERIFY(form->isEnabled());
    // Only the owner the form was opened for disables it, and ending its scan enables it again.
    TDataPropForm::setOwnerScanning(&owner, true);
    QVERIFY(!form->isEnabled());
    TDataPropForm::setOwnerScanning(&owner, false);
    QVERIFY(form->isEnabled());

    // The owner switching tabs with a change pending: asked, Yes applies to the old tab.
    click("ColumnClearButton");
    // Clearing the columns and adding the title leaves a change pending, so the retarget below
    // must ask about it.
    QVERIFY(selectField(child<QListWidget>("ColumnAvailable"), mine.title));
    click("ColumnAddButton");
    // The recorder answers Yes to the first message box.
    MessageBoxRecorder recorder({IdYes});
    TDataPropForm::retarget(&owner, QStringLiteral("KestViewOpen"), &open.table);
    QCOMPARE(recorder.captions(), QStringList{"Confirm Save Changes"});
    QCOMPARE(recorder.requests().first().text, QStringLiteral("Save changes to 'KestViewMine' data properties?"));
    // Yes applied the change to mine, the old record set: the owner got one ColumnsChanged, and
    // both the table and the shared list now hold only the title.
    QCOMPARE(owner.codes, QList<KestMessage>{KestMessage::ColumnsChanged});
    QCOMPARE(mine.table.visibleColumns(), QStringList{mine.title});
    QCOMPARE(shared, QStringList{mine.title});
    // The same instance stays open. Its title and base-set row follow the new record set, while
    // the current page is kept.
    QCOMPARE(TDataPropForm::instance(), form);
    QCOMPARE(form->windowTitle(), QStringLiteral("Data Properties - KestViewOpen"));
    QCOMPARE(form->currentPage(), int(DataPropColumns));
    QCOMPARE(child<QListWidget>("BaseSets")->currentRow(), int(BaseSets::OpenRecords));

    // A crosstab's call hides the sorts and columns and opens on the first page left.
    ShowDataProperties(&owner, QStringLiteral("Crosstab"), DataPropHideSortsAndColumns, DataPropSorts, nullptr,
                       nullptr, &mine.table);
    // The call reuses the instance rather than creating a second one. With Sorts hidden, the first
    // page still shown is Filters.
    QCOMPARE(TDataPropForm::instance(), form);
    QVERIFY(!form->isPageShown(DataPropSorts) && !form->isPageShown(DataPropColumns));
    QCOMPARE(form->currentPage(), int(DataPropFilters));
    QCOMPARE(recorder.requests().size(), 1); // nothing was pending this time
}

void TestDataPropForm::columnsPage()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LogFixture fixture(*db);
    TabRecordSet set(fixture, false);
    OwnerWindow owner;
    ShowDataProperties(&owner, QStringLiteral("KestViewMine"), 0, DataPropColumns, nullptr, nullptr, &set.table);
    QListWidget *available = child<QListWidget>("ColumnAvailable");
    QListWidget *chosen = child<QListWidget>("ColumnList");
    // Apply stays disabled until something changes.
    QVERIFY(!child<QPushButton>("ApplyButton")->isEnabled());

    // Double-click adds after the selected column.
    chosen->setCurrentRow(0);
    QVERIFY(selectField(available, set.owner));
    // Scrolls first, so the item's rectangle is on screen and the clicks land on it.
    available->scrollToItem(available->currentItem());
    const QRect rect = available->visualItemRect(available->currentItem());
    // A double-click arrives as a click and then the double-click event.
    QTest::mouseClick(available->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(available->viewport(), Qt::LeftButton, {}, rect.center());
    // The label "Owner" lands at row 1, just after the selected row 0, and the field leaves the
    // available list.
    QCOMPARE(texts(chosen).at(1), QStringLiteral("Owner"));
    QVERIFY(!selectField(available, set.owner));

    // Move Down, then a drag that puts the last column first.
    chosen->setCurrentRow(1);
    click("ColumnDownButton");
    // Worked through: id, title, priority becomes id, owner, title, priority after the
    // double-click. Move Down on row 1 then gives id, title, owner, priority.
    QCOMPARE(TDataPropForm::instance()->properties().columns(),
             (QStringList{set.id, set.title, set.owner, set.priority}));
    // Moving the row in the model stands for an internal drag. QTRY_COMPARE keeps processing
    // events until the properties show priority first, or until it times out.
    QVERIFY(chosen->model()->moveRow(QModelIndex(), 3, QModelIndex(), 0));
    QTRY_COMPARE(TDataPropForm::instance()->properties().columns(),
                 (QStringList{set.priority, set.id, set.title, set.owner}));

    QVERIFY(child<QPushButton>("ApplyButton")->isEnabled());
    // Apply sends ColumnsChanged and writes the columns without a scan. The window stays open, and
    // Apply is disabled again.
    click("ApplyButton");
    QCOMPARE(owner.codes, QList<KestMessage>{KestMessage::ColumnsChanged});
    QCOMPARE(set.table.visibleColumns(), (QStringList{set.priority, set.id, set.title, set.owner}));
    QCOMPARE(set.scans, 0);
    QVERIFY(TDataPropForm::instance()->isVisible());
    QVERIFY(!child<QPushButton>("ApplyButton")->isEnabled());

    // A field dragged in lands where it is dropped; dragged back out, it leaves the columns.
    const QString dragged = available->item(0)->data(Qt::UserRole).toString();
    dropField(chosen, "ColumnAvailable", dragged, 1);
    QCOMPARE(TDataPropForm::instance()->properties().columns(),
             (QStringList{set.priority, dragged, set.id, set.title, set.owner}));
    QCOMPARE(chosen->currentRow(), 1);
    QVERIFY(!selectField(available, dragged));
    // Dropped back on the available list, the field leaves the columns and can be selected there
    // again.
    dropField(available, "ColumnList", dragged, 0);
    QCOMPARE(TDataPropForm::instance()->properties().columns(),
             (QStringList{set.priority, set.id, set.title, set.owner}));
    QVERIFY(selectField(available, dragged));
    // Below the last line appends; a drag from any other list is refused.
    dropField(chosen, "ColumnAvailable", dragged, chosen->count());
    QCOMPARE(TDataPropForm::instance()->properties().columns().last(), dragged);
    // Neither drop changes anything: the first comes from the sorts' list, and the second names
    // the available list as its own source.
    dropField(chosen, "SortAvailable", set.title, 0);
    dropField(available, "ColumnAvailable", dragged, 0);
    QCOMPARE(TDataPropForm::instance()->properties().columns(),
             (QStringList{set.priority, set.id, set.title, set.owner, dragged}));

    // Add All empties the available list, and Default brings back more than four columns.
    click("ColumnAddAllButton");
    QCOMPARE(available->count(), 0);
    click("ColumnDefaultButton");
    QVERIFY(chosen->count() > 4);
    // Cancel hides the window and drops the unapplied edits. The table keeps the four applied
    // columns, and the owner saw no message beyond the one Apply sent.
    click("CancelButton");
    QVERIFY(!TDataPropForm::instance()->isVisible());
    QCOMPARE(set.table.visibleColumns().size(), 4);
    QCOMPARE(owner.codes.size(), 1);
}

void TestDataPropForm::sortsPage()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LogFixture fixture(*db);
    TabRecordSet set(fixture, false);
    OwnerWindow owner;
    ShowDataProperties(&owner, QStringLiteral("KestViewMine"), 0, DataPropSorts, nullptr, nullptr, &set.table);
    QListWidget *sorts = child<QListWidget>("SortList");
    // An entry reads "Sort by", two spaces, then the quoted label. Later entries begin with "then
    // sort by".
    QCOMPARE(texts(sorts), QStringList{"Sort by  \"" + set.table.fieldByName(set.priority)->displayLabel() + "\""});
    QVERIFY(selectField(child<QListWidget>("SortAvailable"), set.title));
    click("SortAddButton");
    QCOMPARE(texts(sorts).at(1), QStringLiteral("then sort by  \"Title\""));

    // Dragging the new entry to the top makes it the first sort.
    QVERIFY(sorts->model()->moveRow(QModelIndex(), 1, QModelIndex(), 0));
    QTRY_COMPARE(texts(sorts).first(), QStringLiteral("Sort by  \"Title\""));

    // A column dragged onto the outline's first line becomes the first sort; dragged back, it leaves.
    dropField(sorts, "SortAvailable", set.id, 0);
    // The identifier goes in before the first line, ahead of title and priority.
    QCOMPARE(TDataPropForm::instance()->properties().sorts(), (QStringList{set.id, set.title, set.priority}));
    dropField(child<QListWidget>("SortAvailable"), "SortList", set.id, 0);
    QCOMPARE(TDataPropForm::instance()->properties().sorts(), (QStringList{set.title, set.priority}));

    // OK applies and closes. The owner is told SortsChanged, and the table's sorts follow the
    // edited order.
    click("OKButton");
    QVERIFY(!TDataPropForm::instance()->isVisible());
    QCOMPARE(owner.codes, QList<KestMessage>{KestMessage::SortsChanged});
    QCOMPARE(set.table.Sorts, (QStringList{set.title, set.priority}));
}

void TestDataPropForm::filtersPage()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LogFixture fixture(*db);
    TabRecordSet set(fixture, false);
    OwnerWindow owner;
    ShowDataProperties(&owner, QStringLiteral("KestViewMine"), 0, DataPropFilters, nullptr, nullptr, &set.table);
    QList<TFilterDefRequest> asked;
    // Replaces the condition editor with a lambda. It records each request and returns a
    // whole-value match on "Request 2" for the requested field.
    child<TQuilCondition>("Conditions")->setConditionEditor(
        [&asked](const TFilterDefRequest &request) -> std::optional<TFilterDefResult> {
            asked << request;
            TFilterDefResult result;
            result.condition.fieldName = request.fieldName;
            result.condition.values = {QStringLiteral("Request 2")};
            result.condition.matchWhole = true;
            return result;
        });
    QVERIFY(selectField(child<QListWidget>("FilterFields"), set.title));
    // Adding asks the editor once, passing the field's label, and the returned condition appears
    // in the list.
    click("FilterAddButton");
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().fieldLabel, QStringLiteral("Title"));
    QCOMPARE(child<TQuilCondition>("Conditions")->count(), 1);
    click("ApplyButton");
    // Apply reports FilterChanged and gives the table one filter item on the title field. The
    // field name is compared ignoring case.
    QCOMPARE(owner.codes, QList<KestMessage>{KestMessage::FilterChanged});
    QCOMPARE(set.table.filter().count(), 1);
    QCOMPARE(set.table.filter().item(0).fieldName.toLower(), set.title.toLower());
    // The dialog read the record set again: the owner has nothing left to do.
    QCOMPARE(set.table.RecNum(), qint64(1));
}

void TestDataPropForm::allRecordsTurnsTheRangeOff()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LogFixture fixture(*db);
    TabRecordSet set(fixture, false);
    OwnerWindow owner;
    ShowDataProperties(&owner, QStringLiteral("KestViewMine"), 0, DataPropRecords, nullptr, nullptr, &set.table);
    QListWidget *sets = child<QListWidget>("BaseSets");
    QVERIFY(sets->isEnabled());
    // The list holds the five base sets of the log table.
    QCOMPARE(sets->count(), 5);
    sets->setCurrentRow(BaseSets::AllRecords);
    // The description is a fixed lead-in, a blank line and then the chosen set's own description.
    QCOMPARE(child<QPlainTextEdit>("Description")->toPlainText(),
             QStringLiteral("This selection determines the initial set of records displayed before filters are "
                            "applied.\n\nThe record set includes all records."));
    click("OKButton");
    // A change of base set is reported as FilterChanged. It removes the range, and all seven
    // records show.
    QCOMPARE(owner.codes, QList<KestMessage>{KestMessage::FilterChanged});
    QVERIFY(!set.table.RangeActive());
    QVERIFY(set.table.IndexName().isEmpty());
    QCOMPARE(set.table.RecNum(), qint64(7));
}

void TestDataPropForm::noColumnsKeepsTheDialogOpen()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LogFixture fixture(*db);
    TabRecordSet set(fixture, false);
    OwnerWindow owner;
    ShowDataProperties(&owner, QStringLiteral("KestViewMine"), 0, DataPropColumns, nullptr, nullptr, &set.table);
    click("ColumnClearButton");
    MessageBoxRecorder recorder;
    // OK with no columns shows a message and keeps the window open. close() is refused the same
    // way, so two identical boxes are recorded.
    click("OKButton");
    QVERIFY(TDataPropForm::instance()->isVisible());
    QVERIFY(TDataPropForm::instance()->close() == false);
    QVERIFY(TDataPropForm::instance()->isVisible());
    QCOMPARE(recorder.captions(), (QStringList{"No Columns Selected", "No Columns Selected"}));
    QCOMPARE(recorder.requests().first().text, QStringLiteral("Select at least one column."));
    // Nothing reached the owner or the table, which keeps its three columns. Cancel still closes.
    QVERIFY(owner.codes.isEmpty());
    QCOMPARE(set.table.visibleColumns().size(), 3);
    click("CancelButton");
    QVERIFY(!TDataPropForm::instance()->isVisible());
}

void TestDataPropForm::closingWithChangesAsks_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QList<KestMessage>>("codes");
    for (Backend backend : testBackends()) {
        const QByteArray prefix = Engine::backendName(backend).toLower().toUtf8();
        // Yes applies the cleared sorts and closes. No drops them and closes. Cancel keeps the
        // window open with the edit in place.
        QTest::addRow("%s: yes applies", prefix.constData())
            << backend << int(IdYes) << true << QList<KestMessage>{KestMessage::SortsChanged};
        QTest::addRow("%s: no drops", prefix.constData()) << backend << int(IdNo) << true << QList<KestMessage>{};
        QTest::addRow("%s: cancel stays", prefix.constData())
            << backend << int(IdCancel) << false << QList<KestMessage>{};
    }
}

void TestDataPropForm::closingWithChangesAsks()
{
    QFETCH(Backend, backend);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(QList<KestMessage>, codes);
    KEST_TEST_DATABASE(db, backend);
    LogFixture fixture(*db);
    TabRecordSet set(fixture, false);
    OwnerWindow owner;
    ShowDataProperties(&owner, QStringLiteral("KestViewMine"), 0, DataPropSorts, nullptr, nullptr, &set.table);
    // Clearing the sorts leaves a change pending, so closing must ask.
    click("SortClearButton");
    MessageBoxRecorder recorder({answer});
    QCOMPARE(TDataPropForm::instance()->close(), closes);
    QCOMPARE(recorder.captions(), QStringList{"Confirm Save Changes"});
    QCOMPARE(TDataPropForm::instance()->isVisible(), !closes);
    QCOMPARE(owner.codes, codes);
    // The table's sorts are empty only when the answer applied the change.
    QCOMPARE(set.table.Sorts.isEmpty(), !codes.isEmpty());
    if (!closes)
        QVERIFY(child<QListWidget>("SortList")->count() == 0); // the edit is still there
}

void TestDataPropForm::crosstabTablePage()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LogFixture fixture(*db);
    TabRecordSet set(fixture, false);
    OwnerWindow owner;
    TCrosstabTableDef crosstab;
    crosstab.rowField = set.owner;
    // The crosstab definition offers two functions. Its apply callback counts its calls, so the
    // test can see that Apply reached it exactly once.
    crosstab.functions = {QStringLiteral("Count"), QStringLiteral("Sum")};
    crosstab.function = QStringLiteral("Count");
    int applied = 0;
    crosstab.apply = [&applied](const TCrosstabTableDef &) { ++applied; };
    ShowDataProperties(&owner, QStringLiteral("Crosstab"), DataPropHideSortsAndColumns, DataPropTable, nullptr,
                       &crosstab, &set.table);
    TDataPropForm *form = TDataPropForm::instance();
    QVERIFY(form->isPageShown(DataPropTable));
    QCOMPARE(form->currentPage(), int(DataPropTable));
    // The row field's combo box shows the field's label, not its name.
    QCOMPARE(child<QComboBox>("RowField")->currentText(), QStringLiteral("Owner"));
    QComboBox *function = child<QComboBox>("Function");
    function->setCurrentIndex(function->findText(QStringLiteral("Sum")));
    child<QCheckBox>("BlanksAsZeros")->setChecked(true);
    QCOMPARE(child<QCheckBox>("BlanksAsZeros")->text(), QStringLiteral("  Include blanks as zeros"));
    // Apply reports CrosstabChanged and calls the callback once. It writes the chosen function and
    // the blanks flag back into the definition and leaves the row field as it was.
    click("ApplyButton");
    QCOMPARE(owner.codes, QList<KestMessage>{KestMessage::CrosstabChanged});
    QCOMPARE(applied, 1);
    QCOMPARE(crosstab.function, QStringLiteral("Sum"));
    QVERIFY(crosstab.blanksAsZeros);
    QCOMPARE(crosstab.rowField, set.owner);
}

// Needs a full application, because the form shows widgets (offscreen).
QTEST_MAIN(TestDataPropForm)
#include "test_data_prop_form.moc"
