// The filter grid on both backends: the page read through the table's
// navigation in the table's own order and in a sorted key list, what one move
// costs, records other users delete while paging, the row marks read from the
// mark fields, and the window itself offscreen: header buttons that sort,
// keys, wheel, scroll bar, counter label, the user's settings, selecting and
// copying rows, typing to find a value, tooltips on cut-off cells and what a
// screen reader hears.

#include "grid_fixture.h"

#include "core/kest_error.h"
#include "recordsets/filter_grid_model.h"
#include "recordsets/filter_table.h"
#include "recordsets/grid_page.h"
#include "recordsets/ui/filter_db_grid.h"
#include "support/memory_settings_store.h"
#include "support/message_box_recorder.h"

#include <QAccessible>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QToolTip>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

using Engine::Backend;
using namespace GridFixtureData;

namespace {

enum class Mode { Plain, KeyList };

// The records of the set from the 1-based place on: plain mode keeps the
// identifier order, the key list sorts by rank, which runs backwards.
QList<int> expectedIds(Mode mode, int total, int from, int count)
{
    QList<int> ids;
    for (int place = from; place < from + count && place <= total; ++place)
        ids << (mode == Mode::Plain ? place : total - place + 1);
    return ids;
}

QList<int> pageIds(const TGridPage &page)
{
    QList<int> ids;
    for (const TGridPage::Row &row : page.rows())
        ids << row.id.toInt();
    return ids;
}

// Sort field names as the database spells them (PostgreSQL folds them to lower case).
QStringList lower(const QStringList &names)
{
    QStringList result;
    for (const QString &name : names)
        result << name.toLower();
    return result;
}

QStringList sortsFor(Mode mode)
{
    return mode == Mode::KeyList ? QStringList{QStringLiteral("Rank_")} : QStringList();
}

void addModeRows(const char *name)
{
    for (const Backend backend : testBackends()) {
        for (const Mode mode : {Mode::Plain, Mode::KeyList}) {
            const QString label = QStringLiteral("%1 %2: %3")
                                      .arg(backend == Backend::SQLite ? "sqlite" : "postgresql",
                                           mode == Mode::Plain ? "plain" : "key list", QLatin1String(name));
            QTest::newRow(qPrintable(label)) << backend << mode;
        }
    }
}

// The records whose rows are selected, top to bottom.
QList<int> selectedIds(const TFilterDBGrid &grid)
{
    QList<int> rows;
    for (const QModelIndex &index : grid.selectionModel()->selectedIndexes()) {
        if (!rows.contains(index.row()))
            rows << index.row();
    }
    std::sort(rows.begin(), rows.end());
    QList<int> ids;
    for (int row : rows)
        ids << grid.gridModel()->index(row, 0).data(TFilterGridModel::RowIdRole).toInt();
    return ids;
}

QList<int> idRange(int from, int to)
{
    QList<int> ids;
    for (int id = from; id <= to; ++id)
        ids << id;
    return ids;
}

void addModeColumns()
{
    addBackendColumn();
    QTest::addColumn<Mode>("mode");
}

} // namespace

Q_DECLARE_METATYPE(Mode)

class TestFilterDBGrid : public QObject
{
    Q_OBJECT

private slots:
    void pagingThroughTheSet_data() { addModeColumns(); addModeRows("paging"); }
    void pagingThroughTheSet();
    void shiftsByOneRowPastAnEdge_data() { addModeColumns(); addModeRows("shift"); }
    void shiftsByOneRowPastAnEdge();
    void readsAboutAPagePerMove_data() { addModeColumns(); addModeRows("reads"); }
    void readsAboutAPagePerMove();
    void vanishedRecordsAreSkipped_data() { addModeColumns(); addModeRows("vanished"); }
    void vanishedRecordsAreSkipped();
    void emptyFilteredSet_data() { addBackendColumn(); addBackendRows("empty"); }
    void emptyFilteredSet();
    void rowsCarryMarksAndCellTexts_data() { addBackendColumn(); addBackendRows("marks"); }
    void rowsCarryMarksAndCellTexts();
    void followsTheTable_data() { addBackendColumn(); addBackendRows("follows"); }
    void followsTheTable();

    void headerButtonsSort_data() { addBackendColumn(); addBackendRows("header"); }
    void headerButtonsSort();
    void keysWheelAndScrollBar_data() { addBackendColumn(); addBackendRows("keys"); }
    void keysWheelAndScrollBar();
    void paintsRowMarks_data() { addBackendColumn(); addBackendRows("paint"); }
    void paintsRowMarks();
    void readErrorsAreReported_data() { addBackendColumn(); addBackendRows("errors"); }
    void readErrorsAreReported();
    void settingsRoundTrip();
    void selectsAndCopiesRows_data() { addBackendColumn(); addBackendRows("select"); }
    void selectsAndCopiesRows();
    void markerFramesWithoutSelecting_data() { addBackendColumn(); addBackendRows("marker"); }
    void markerFramesWithoutSelecting();
    void typingFindsTheNearestValue_data() { addBackendColumn(); addBackendRows("typing"); }
    void typingFindsTheNearestValue();
    void tooltipsShowCutOffCells_data() { addBackendColumn(); addBackendRows("tooltips"); }
    void tooltipsShowCutOffCells();
    void currentCellReachesScreenReaders_data() { addBackendColumn(); addBackendRows("accessible"); }
    void currentCellReachesScreenReaders();
};

void TestFilterDBGrid::pagingThroughTheSet()
{
    QFETCH(Backend, backend);
    QFETCH(Mode, mode);
    KEST_TEST_DATABASE(db, backend);
    GridFixture fixture(*db);
    fixture.fillSeries(47);
    auto table = fixture.open(sortsFor(mode));
    TGridPage page;
    page.setRecordsPerPage(10);
    page.setTable(table.get());

    QCOMPARE(pageIds(page), expectedIds(mode, 47, 1, 10));
    QCOMPARE(page.currentRow(), 0);
    QCOMPARE(page.topPosition(), qint64(1));
    QCOMPARE(page.counterText(), QStringLiteral("  47 records, 10 records per page"));

    // Page by page to the end: the last page stays full and says so.
    for (int i = 0; i < 4; ++i)
        page.nextPage();
    QCOMPARE(pageIds(page), expectedIds(mode, 47, 38, 10));
    QVERIFY(page.lastRecordShown());
    QCOMPARE(page.topPosition(), qint64(38));
    QCOMPARE(page.counterText(), QStringLiteral("  47 records, 10 records per page (EOF)"));
    page.nextPage(); // at the end: the current row goes to the last record
    QCOMPARE(pageIds(page), expectedIds(mode, 47, 38, 10));
    QCOMPARE(page.currentRow(), 9);

    page.priorPage();
    QCOMPARE(pageIds(page), expectedIds(mode, 47, 28, 10));
    QVERIFY(!page.lastRecordShown());
    page.first();
    page.priorPage(); // at the top: the first record becomes current
    QCOMPARE(pageIds(page), expectedIds(mode, 47, 1, 10));
    QCOMPARE(page.currentRow(), 0);

    page.last();
    QCOMPARE(pageIds(page), expectedIds(mode, 47, 38, 10));
    QCOMPARE(page.currentRow(), 9);
    QCOMPARE(page.currentId().toInt(), expectedIds(mode, 47, 47, 1).front());
    QVERIFY(page.lastRecordShown());

    // A page that exactly reaches the end knows it without a count.
    page.jumpTo(28);
    QCOMPARE(pageIds(page), expectedIds(mode, 47, 28, 10));
    QCOMPARE(page.topPosition(), qint64(28));
    page.setRecordsPerPage(20);
    QCOMPARE(pageIds(page), expectedIds(mode, 47, 28, 20));
    QVERIFY(page.lastRecordShown());
    page.setRecordsPerPage(5);
    QCOMPARE(pageIds(page), expectedIds(mode, 47, 28, 5));
    QVERIFY(!page.lastRecordShown());
}

void TestFilterDBGrid::shiftsByOneRowPastAnEdge()
{
    QFETCH(Backend, backend);
    QFETCH(Mode, mode);
    KEST_TEST_DATABASE(db, backend);
    GridFixture fixture(*db);
    fixture.fillSeries(12);
    auto table = fixture.open(sortsFor(mode));
    TGridPage page;
    page.setRecordsPerPage(5);
    page.setTable(table.get());

    for (int i = 0; i < 4; ++i)
        page.next(); // within the page: only the current row moves
    QCOMPARE(pageIds(page), expectedIds(mode, 12, 1, 5));
    QCOMPARE(page.currentRow(), 4);
    page.next();
    QCOMPARE(pageIds(page), expectedIds(mode, 12, 2, 5));
    QCOMPARE(page.currentRow(), 4);
    QCOMPARE(page.topPosition(), qint64(2));
    page.next();
    QCOMPARE(page.currentId().toInt(), expectedIds(mode, 12, 7, 1).front());

    for (int i = 0; i < 4; ++i)
        page.prior();
    QCOMPARE(page.currentRow(), 0);
    page.prior();
    QCOMPARE(pageIds(page), expectedIds(mode, 12, 2, 5));
    page.prior();
    page.prior(); // before the first record nothing moves
    QCOMPARE(pageIds(page), expectedIds(mode, 12, 1, 5));
    QCOMPARE(page.topPosition(), qint64(1));
    QCOMPARE(page.currentRow(), 0);

    // The wheel shifts the page and the current record stays current.
    page.setCurrentRow(2);
    const QVariant current = page.currentId();
    page.scrollBy(2);
    QCOMPARE(pageIds(page), expectedIds(mode, 12, 3, 5));
    QCOMPARE(page.currentId(), current);
    QCOMPARE(page.currentRow(), 0);
    page.scrollBy(3); // the current record leaves the page: the top row takes over
    QCOMPARE(pageIds(page), expectedIds(mode, 12, 6, 5));
    QCOMPARE(page.currentRow(), 0);
    page.scrollBy(100); // stops at the end
    QCOMPARE(pageIds(page), expectedIds(mode, 12, 8, 5));
    QVERIFY(page.lastRecordShown());
    page.scrollBy(-100);
    QCOMPARE(pageIds(page), expectedIds(mode, 12, 1, 5));
}

// The page never walks the set: every move costs about one page of records
// read through the table, however large the set. Counted, not timed.
void TestFilterDBGrid::readsAboutAPagePerMove()
{
    QFETCH(Backend, backend);
    QFETCH(Mode, mode);
    KEST_TEST_DATABASE(db, backend);
    GridFixture fixture(*db);
    const int total = 3000;
    fixture.fillSeries(total);
    auto table = fixture.open(sortsFor(mode));
    TGridPage page;
    const int perPage = 25;
    page.setRecordsPerPage(perPage);
    page.resetRowsRead();
    page.setTable(table.get());
    const qint64 bound = perPage + 4;
    QVERIFY2(page.rowsRead() <= bound, qPrintable(QString::number(page.rowsRead())));

    const auto costOf = [&](const char *what, const std::function<void()> &move) {
        page.resetRowsRead();
        move();
        QVERIFY2(page.rowsRead() <= bound, qPrintable(QStringLiteral("%1 read %2").arg(what).arg(page.rowsRead())));
    };
    costOf("next page", [&] { page.nextPage(); });
    costOf("next page", [&] { page.nextPage(); });
    costOf("shift down", [&] {
        page.setCurrentRow(perPage - 1);
        page.next();
    });
    costOf("prior page", [&] { page.priorPage(); });
    costOf("shift up", [&] {
        page.setCurrentRow(0);
        page.prior();
    });
    costOf("last", [&] { page.last(); });
    QCOMPARE(pageIds(page), expectedIds(mode, total, total - perPage + 1, perPage));
    costOf("jump to the middle", [&] { page.jumpTo(1501); });
    QCOMPARE(pageIds(page), expectedIds(mode, total, 1501, perPage));
    costOf("refresh", [&] { page.refresh(); });
    QCOMPARE(pageIds(page), expectedIds(mode, total, 1501, perPage));
    costOf("first", [&] { page.first(); });
    QCOMPARE(page.recordCount(), qint64(total));
}

void TestFilterDBGrid::vanishedRecordsAreSkipped()
{
    QFETCH(Backend, backend);
    QFETCH(Mode, mode);
    KEST_TEST_DATABASE(db, backend);
    GridFixture fixture(*db);
    fixture.fillSeries(30);
    auto table = fixture.open(sortsFor(mode));
    // Rows read earlier than now are read again, as for a user paging slowly;
    // the pauses below keep the deletes out of the millisecond of the last read.
    table->setRowLifetime(0);
    TGridPage page;
    page.setRecordsPerPage(5);
    page.setTable(table.get());
    const QList<int> order = expectedIds(mode, 30, 1, 30);

    // Two records of the next page and the first record of this one go.
    fixture.runAsOther(QStringLiteral("DELETE FROM GridLog WHERE Id_ IN (%1, %2, %3)")
                           .arg(order.at(6))
                           .arg(order.at(8))
                           .arg(order.at(0)));
    QTest::qSleep(3);
    page.nextPage();
    QCOMPARE(pageIds(page), (QList<int>{order.at(5), order.at(7), order.at(9), order.at(10), order.at(11)}));

    // The page read again starts at its first record still there.
    fixture.runAsOther(QStringLiteral("DELETE FROM GridLog WHERE Id_ IN (%1, %2)").arg(order.at(5)).arg(order.at(9)));
    QTest::qSleep(3);
    page.setCurrentRow(3);
    const QVariant current = page.currentId();
    page.refresh();
    QCOMPARE(pageIds(page), (QList<int>{order.at(7), order.at(10), order.at(11), order.at(12), order.at(13)}));
    QCOMPARE(page.currentId(), current);

    // Every record of the page gone: the page starts at the top.
    QStringList gone;
    for (int id : pageIds(page))
        gone << QString::number(id);
    fixture.runAsOther(QStringLiteral("DELETE FROM GridLog WHERE Id_ IN (%1)").arg(gone.join(u',')));
    QTest::qSleep(3);
    page.refresh();
    QCOMPARE(pageIds(page), (QList<int>{order.at(1), order.at(2), order.at(3), order.at(4), order.at(14)}));
    QCOMPARE(page.topPosition(), qint64(1));
}

void TestFilterDBGrid::emptyFilteredSet()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    GridFixture fixture(*db);
    fixture.fillSeries(20);
    TFilterTable table(fixture.database(), QStringLiteral("GridLog"));
    TFilteritem nothing;
    nothing.fieldName = QStringLiteral("Title_");
    nothing.values = {QStringLiteral("no such title")};
    table.filter().add(nothing);
    table.setSortOrFilter(true);
    table.open();

    TFilterDBGrid grid;
    QLabel counter;
    grid.setCounterLabel(&counter);
    grid.resize(400, 200);
    grid.setTable(&table);
    QCOMPARE(grid.page().rowCount(), 0);
    QVERIFY(!grid.currentId().isValid());
    QCOMPARE(grid.currentRow(), -1);
    QVERIFY(counter.text().startsWith(QStringLiteral("  0 records, ")));
    QCOMPARE(grid.verticalScrollBar()->maximum(), 0);
    for (const auto move : {&TFilterDBGrid::next, &TFilterDBGrid::prior, &TFilterDBGrid::nextPage,
                            &TFilterDBGrid::priorPage, &TFilterDBGrid::last, &TFilterDBGrid::first}) {
        (grid.*move)();
        QCOMPARE(grid.page().rowCount(), 0);
    }
    QVERIFY(grid.columnCount() > 0); // the columns show over the empty set
}

void TestFilterDBGrid::rowsCarryMarksAndCellTexts()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    GridFixture fixture(*db);
    fixture.fill({
        {1, "plain", 2.5},
        {2, "overdue", 0.0, 1, 0, 0, 0},
        {3, "discussed and flagged", QVariant(), 0, 1, 1, 0},
        {4, "inactive", -1.26, 0, 0, 0, 1},
        {5, "inactive twice", 12345.678, 0, 0, 0, 2},
    });
    auto table = fixture.open();
    table->Columns = {QStringLiteral("Id_"), QStringLiteral("Title_"), QStringLiteral("Effort_")};
    table->ApplyColumns();
    TGridPage page;
    page.OverDueFieldName = QStringLiteral("Overdue_");
    page.DiscussFieldName = QStringLiteral("Discuss_");
    page.FlagFieldName = QStringLiteral("Flag_");
    page.InactiveFieldName = QStringLiteral("Inactive_");
    QList<int> displayed;
    page.BeforeDisplay = [&](TFilterTable &t) { displayed << int(t.fieldByName(QStringLiteral("Id_"))->asInteger()); };
    page.setRecordsPerPage(10);
    page.setTable(table.get());

    QCOMPARE(displayed, (QList<int>{1, 2, 3, 4, 5}));
    QCOMPARE(page.columnCount(), 3);
    QCOMPARE(page.columnFieldName(2).toLower(), QStringLiteral("effort_")); // PostgreSQL names fold to lower case
    QStringList efforts;
    QList<TGridRowMarks> marks;
    for (const TGridPage::Row &row : page.rows()) {
        efforts << row.texts.at(2);
        marks << row.marks;
    }
    // Floats as "%3.1f", nothing for zero and NULL.
    QCOMPARE(efforts, (QStringList{"2.5", "", "", "-1.3", "12345.7"}));
    QCOMPARE(marks.at(0), TGridRowMarks{});
    QCOMPARE(marks.at(1), (TGridRowMarks{false, true, false, 0}));
    QCOMPARE(marks.at(2), (TGridRowMarks{true, false, true, 0}));
    QCOMPARE(marks.at(3), (TGridRowMarks{false, false, false, 1}));
    QCOMPARE(marks.at(4), (TGridRowMarks{false, false, false, 2}));

    // The identifier: the first column, or the table's IDFieldName.
    page.setCurrentRow(3);
    QCOMPARE(page.currentId().toInt(), 4);
    table->IDFieldName = QStringLiteral("Rank_");
    page.refresh();
    QCOMPARE(page.currentId().toInt(), 100000 - 4);
}

// The page hears of new scans, ranges and refreshes through its data link.
void TestFilterDBGrid::followsTheTable()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    GridFixture fixture(*db);
    fixture.fillSeries(20);
    auto table = fixture.open();
    TGridPage page;
    page.setRecordsPerPage(4);
    page.setTable(table.get());
    int changes = 0;
    page.Changed = [&] { ++changes; };
    page.nextPage();

    table->Sorts = {QStringLiteral("Rank_")};
    table->setSortOrFilter(true); // a new scan: the page starts at the top
    QCOMPARE(pageIds(page), (QList<int>{20, 19, 18, 17}));
    QCOMPARE(changes, 1);

    page.BlockRefresh = true;
    table->setSortOrFilter(false);
    QCOMPARE(pageIds(page), (QList<int>{20, 19, 18, 17})); // blocked: the owner re-reads later
    page.BlockRefresh = false;
    page.first();
    QCOMPARE(pageIds(page), (QList<int>{1, 2, 3, 4}));

    table->close();
    QCOMPARE(page.rowCount(), 0);
    table->open();
    QCOMPARE(pageIds(page), (QList<int>{1, 2, 3, 4}));

    page.setTable(nullptr);
    QCOMPARE(page.rowCount(), 0);
    QCOMPARE(page.recordCount(), qint64(0));

    // A table that goes before the page leaves an empty page, not a dangling one.
    page.setTable(table.get());
    table.reset();
    page.refresh();
    QCOMPARE(page.rowCount(), 0);
}

void TestFilterDBGrid::headerButtonsSort()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    GridFixture fixture(*db);
    fixture.fill({{1, "delta", 1.0}, {2, "alpha", 2.0}, {3, "charlie", 2.0}, {4, "bravo", 1.0}});
    auto table = fixture.open();
    table->Columns = {QStringLiteral("Id_"), QStringLiteral("Title_"), QStringLiteral("Effort_")};
    table->ApplyColumns();
    TFilterDBGrid grid;
    grid.setOptions(grid.Options() | TFDBGridOption::gridButtonsActive);
    grid.resize(500, 300);
    grid.show();
    grid.setTable(table.get());
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCOMPARE(pageIds(grid.page()), (QList<int>{1, 2, 3, 4}));

    QStringList events;
    connect(&grid, &TFilterDBGrid::beforeScan, this, [&] { events << "before"; });
    connect(&grid, &TFilterDBGrid::afterScan, this, [&] { events << "after:" + lower(table->Sorts).join(u','); });
    QSignalSpy headerDown(&grid, &TFilterDBGrid::headerMouseDown);
    const auto headerPoint = [&](int column) {
        return QPoint(grid.horizontalHeader()->sectionViewportPosition(column) + 3, grid.headerHeight() / 2);
    };
    const auto click = [&](int column, Qt::KeyboardModifiers modifiers = {}, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(grid.headerWidget(), button, modifiers, headerPoint(column));
    };

    click(1);
    QCOMPARE(lower(table->Sorts), QStringList{"title_"});
    QVERIFY(table->SortOrFilter());
    QVERIFY(table->changeFlags() & TFilterTable::SortChanged);
    QCOMPARE(pageIds(grid.page()), (QList<int>{2, 4, 3, 1}));
    QCOMPARE(events, (QStringList{"before", "after:title_"}));
    QCOMPARE(headerDown.size(), 1);
    QCOMPARE(headerDown.front().at(1).toString().toLower(), QStringLiteral("title_"));

    click(1); // the sort field again: back to the table's own order
    QVERIFY(table->Sorts.isEmpty());
    QVERIFY(!table->SortOrFilter());
    QCOMPARE(pageIds(grid.page()), (QList<int>{1, 2, 3, 4}));

    click(2, Qt::ShiftModifier); // unsorted: a shift-click sorts as a click does
    QCOMPARE(lower(table->Sorts), QStringList{"effort_"});
    click(1, Qt::ShiftModifier);
    QCOMPARE(lower(table->Sorts), (QStringList{"effort_", "title_"}));
    QCOMPARE(pageIds(grid.page()), (QList<int>{4, 1, 2, 3}));
    click(2, Qt::ShiftModifier);
    QCOMPARE(lower(table->Sorts), QStringList{"title_"});
    click(2); // a click on an unsorted column replaces every sort field
    QCOMPARE(lower(table->Sorts), QStringList{"effort_"});

    // A right click is for the owner's menu; it does not sort.
    headerDown.clear();
    click(1, {}, Qt::RightButton);
    QCOMPARE(lower(table->Sorts), QStringList{"effort_"});
    QCOMPARE(headerDown.size(), 1);
    QCOMPARE(headerDown.front().at(2).value<Qt::MouseButton>(), Qt::RightButton);

    // Without active buttons the header only reports.
    grid.setOptions(grid.Options() & ~TFDBGridOptions(TFDBGridOption::gridButtonsActive));
    click(1);
    QCOMPARE(lower(table->Sorts), QStringList{"effort_"});
}

void TestFilterDBGrid::keysWheelAndScrollBar()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    GridFixture fixture(*db);
    fixture.fillSeries(100);
    auto table = fixture.open();
    TFilterDBGrid grid;
    QLabel counter;
    grid.setCounterLabel(&counter);
    grid.setOptions(grid.Options() | TFDBGridOption::gridMoveTableOnSelect);
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.setTable(table.get());

    const int perPage = grid.recordsPerPage();
    QCOMPARE(perPage, grid.bodyWidget()->height() / grid.rowHeight());
    QVERIFY(perPage > 3);
    QCOMPARE(grid.page().rowCount(), perPage);
    QCOMPARE(counter.text(), QStringLiteral("  100 records, %1 records per page").arg(perPage));
    QScrollBar *bar = grid.verticalScrollBar();
    QCOMPARE(bar->maximum() + bar->pageStep(), 100);
    QCOMPARE(bar->value(), 0);

    QSignalSpy rowChanged(&grid, &TFilterDBGrid::rowChanged);
    QSignalSpy opened(&grid, &TFilterDBGrid::doubleClicked);
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(grid.currentId().toInt(), 2);
    QCOMPARE(table->fieldByName(QStringLiteral("Id_"))->asInteger(), 2); // the table follows the selection
    QCOMPARE(rowChanged.size(), 1);
    QTest::keyClick(&grid, Qt::Key_Return);
    QCOMPARE(opened.size(), 1);

    QTest::keyClick(&grid, Qt::Key_End);
    QCOMPARE(grid.currentId().toInt(), 100);
    QVERIFY(counter.text().endsWith(QStringLiteral(" (EOF)")));
    QCOMPARE(bar->value(), 100 - perPage);
    QTest::keyClick(&grid, Qt::Key_PageUp);
    QCOMPARE(grid.page().topPosition(), qint64(100 - 2 * perPage + 1));
    QCOMPARE(bar->value(), 100 - 2 * perPage);
    QTest::keyClick(&grid, Qt::Key_Home);
    QCOMPARE(grid.currentId().toInt(), 1);
    QTest::keyClick(&grid, Qt::Key_PageDown);
    QCOMPARE(pageIds(grid.page()).front(), perPage + 1);
    QCOMPARE(grid.currentRow(), 0);
    QTest::keyClick(&grid, Qt::Key_Up);
    QCOMPARE(pageIds(grid.page()).front(), perPage); // shifted by one past the top edge
    QCOMPARE(grid.currentId().toInt(), perPage);
    QCOMPARE(grid.currentRow(), 0);

    // A click selects the row under the mouse; the table moves with it.
    QTest::mouseClick(grid.bodyWidget(), Qt::LeftButton, {}, QPoint(40, grid.rowHeight() * 2 + 2));
    QCOMPARE(grid.currentRow(), 2);
    QCOMPARE(table->fieldByName(QStringLiteral("Id_"))->asInteger(), grid.currentId().toLongLong());

    // The wheel shifts rows; the scroll bar's arrows and track page the same way.
    const int top = pageIds(grid.page()).front();
    QWheelEvent down(QPointF(20, 20), grid.mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.bodyWidget(), &down);
    QVERIFY(pageIds(grid.page()).front() > top);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    QCOMPARE(pageIds(grid.page()).front(), 1);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(pageIds(grid.page()).front(), 2);
    QCOMPARE(bar->value(), 1);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(pageIds(grid.page()).front(), 2 + perPage);
    bar->setSliderPosition(49);
    emit bar->sliderReleased();
    QCOMPARE(pageIds(grid.page()).front(), 50);
    QCOMPARE(bar->value(), 49);

    // A taller window holds more records and reads them.
    grid.resize(400, 600);
    QTRY_VERIFY(grid.recordsPerPage() > perPage);
    QCOMPARE(grid.page().rowCount(), grid.recordsPerPage());
    QVERIFY(grid.totalColumnWidth() > 0);
}

// The window draws what the row looks say: attention rows on their colour,
// the current row highlighted or, with the marker option, framed on its own colours.
void TestFilterDBGrid::paintsRowMarks()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    GridFixture fixture(*db);
    fixture.fill({{1, "flagged", 1.0, 0, 0, 1, 0}, {2, "overdue", 1.0, 1, 0, 0, 0}, {3, "plain", 1.0}});
    auto table = fixture.open();
    table->Columns = {QStringLiteral("Id_"), QStringLiteral("Title_")};
    table->ApplyColumns();
    TFilterDBGrid grid;
    grid.setOverDueFieldName(QStringLiteral("Overdue_"));
    grid.setFlagFieldName(QStringLiteral("Flag_"));
    grid.setAttentionColor(QColor(0x10, 0xE0, 0x30));
    grid.resize(400, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.setTable(table.get());

    // The middle of the identifier column: images stand at its left, numbers at its right.
    int left = 0;
    while (grid.columnAt(left) != 0)
        ++left;
    const auto colourAt = [&](int row) {
        const QImage image = grid.bodyWidget()->grab().toImage();
        const int x = left + grid.columnWidths().at(0) / 2;
        return QColor(image.pixel(x, row * grid.rowHeight() + grid.rowHeight() / 2));
    };
    const QPalette colours = grid.bodyWidget()->palette();
    QCOMPARE(colourAt(0), colours.color(QPalette::Highlight)); // current: highlighted, marks or not
    QCOMPARE(colourAt(1), QColor(0x10, 0xE0, 0x30));
    QCOMPARE(colourAt(2), colours.color(QPalette::Base));
    grid.setOptions(grid.Options() | TFDBGridOption::GridUseMarker);
    QCOMPARE(colourAt(0), QColor(0x10, 0xE0, 0x30));

    // A larger font makes taller rows: fewer of them fit.
    const int perPage = grid.recordsPerPage();
    const int rowHeight = grid.rowHeight();
    QFont large = grid.font();
    large.setPointSize(large.pointSize() * 3);
    grid.setFont(large);
    QVERIFY(grid.rowHeight() > rowHeight);
    QCOMPARE(grid.recordsPerPage(), std::max(1, grid.bodyWidget()->height() / grid.rowHeight()));
    QVERIFY(grid.recordsPerPage() < perPage);
}

// A table that fails while the grid reads: the user is told, the page keeps what it had.
void TestFilterDBGrid::readErrorsAreReported()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    GridFixture fixture(*db);
    fixture.fillSeries(50);
    auto table = fixture.open();
    TFilterDBGrid grid;
    grid.resize(300, 200);
    grid.setTable(table.get());
    const QList<int> before = pageIds(grid.page());
    QVERIFY(!before.isEmpty());
    QVERIFY(!grid.page().lastRecordShown()); // the next page has records to read

    MessageBoxRecorder recorder;
    grid.setBeforeDisplay([](TFilterTable &) { throw KestError(QStringLiteral("The disk is gone.")); });
    grid.nextPage();
    QCOMPARE(recorder.requests().size(), 1);
    QCOMPARE(recorder.requests().front().caption, QStringLiteral("Database Error"));
    QCOMPARE(recorder.requests().front().text, QStringLiteral("The disk is gone."));
    QCOMPARE(pageIds(grid.page()), before);
}

void TestFilterDBGrid::settingsRoundTrip()
{
    MemorySettingsStore store;
    TFilterDBGrid saved;
    saved.setOptions(TFDBGridOption::gridRowLines | TFDBGridOption::gridButtonsActive);
    saved.setSqueezeColumns(true);
    saved.IniSave(store, QStringLiteral("Grid"));
    QCOMPARE(store.values.value("Grid/RowLines"), QStringLiteral("1"));
    QCOMPARE(store.values.value("Grid/ColLines"), QStringLiteral("0"));
    QCOMPARE(store.values.value("Grid/FixedCol"), QStringLiteral("0"));
    QCOMPARE(store.values.value("Grid/SizeColumns"), QStringLiteral("1"));

    // Lines, indicator column and sizing are read; how the grid reacts stays the window's.
    TFilterDBGrid opened;
    const TFDBGridOptions own = TFDBGridOption::gridColLines | TFDBGridOption::gridFixedCol
        | TFDBGridOption::gridMoveTableOnSelect | TFDBGridOption::RowSelect | TFDBGridOption::GridUseMarker;
    opened.setOptions(own);
    opened.IniOpen(store, QStringLiteral("Grid"));
    QCOMPARE(opened.Options(), TFDBGridOption::gridRowLines | TFDBGridOption::gridMoveTableOnSelect
                                   | TFDBGridOption::RowSelect | TFDBGridOption::GridUseMarker);
    QVERIFY(opened.SqueezeColumns());

    // Keys not written keep what the grid has.
    TFilterDBGrid untouched;
    untouched.IniOpen(store, QStringLiteral("Other"));
    QCOMPARE(untouched.Options(), defaultGridOptions());
    QVERIFY(!untouched.SqueezeColumns());
}

// Clicks, shift and control select rows; shift with the keys extends the
// selection from its anchor, also past the page's edges; Ctrl+C copies the
// selected rows as text and HTML.
void TestFilterDBGrid::selectsAndCopiesRows()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    GridFixture fixture(*db);
    fixture.fillSeries(100);
    auto table = fixture.open();
    table->Columns = {QStringLiteral("Id_"), QStringLiteral("Title_")};
    table->ApplyColumns();
    TFilterDBGrid grid;
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.setTable(table.get());
    // The columns' widths decide whether a horizontal scroll bar takes room from the rows.
    QCoreApplication::processEvents();
    const int perPage = grid.recordsPerPage();
    QVERIFY(perPage >= 6);
    QCOMPARE(grid.page().rowCount(), perPage);
    const auto rowPoint = [&](int row) { return grid.visualRect(grid.gridModel()->index(row, 1)).center(); };
    QCOMPARE(selectedIds(grid), QList<int>{1}); // the current row is highlighted

    QTest::mouseClick(grid.bodyWidget(), Qt::LeftButton, {}, rowPoint(1));
    QCOMPARE(selectedIds(grid), QList<int>{2});
    QTest::mouseClick(grid.bodyWidget(), Qt::LeftButton, Qt::ShiftModifier, rowPoint(3));
    QCOMPARE(selectedIds(grid), (QList<int>{2, 3, 4}));
    QCOMPARE(grid.currentId().toInt(), 4);
    QTest::mouseClick(grid.bodyWidget(), Qt::LeftButton, Qt::ControlModifier, rowPoint(5));
    QCOMPARE(selectedIds(grid), (QList<int>{2, 3, 4, 6}));
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    QVERIFY(copied);
    QCOMPARE(copied->text(), QStringLiteral("2\tR2\n3\tR3\n4\tR4\n6\tR6"));
    QCOMPARE(copied->html(), QStringLiteral("<table>\n<tr><td>2</td><td>R2</td></tr>\n<tr><td>3</td><td>R3</td></tr>\n"
                                            "<tr><td>4</td><td>R4</td></tr>\n<tr><td>6</td><td>R6</td></tr>\n</table>\n"));

    // Shift and the arrow keys extend from the anchor; past the bottom edge
    // the page moves and the anchor, scrolled out, holds from the top row.
    QTest::mouseClick(grid.bodyWidget(), Qt::LeftButton, {}, rowPoint(1));
    for (int i = 0; i < perPage - 2; ++i)
        QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(selectedIds(grid), idRange(2, perPage));
    QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(pageIds(grid.page()).front(), 2);
    QCOMPARE(selectedIds(grid), idRange(2, perPage + 1));
    QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(pageIds(grid.page()).front(), 3);
    QCOMPARE(grid.currentId().toInt(), perPage + 2);
    QCOMPARE(selectedIds(grid), idRange(3, perPage + 2));
    QCOMPARE(grid.rowViewportPosition(0), 0); // the rows stand from the top whatever the scroll bar shows
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text().split(u'\n').size(), perPage);
    // Back to the top: the anchor shows again and the selection runs to it.
    QTest::keyClick(&grid, Qt::Key_Home, Qt::ShiftModifier);
    QCOMPARE(grid.currentId().toInt(), 1);
    QCOMPARE(selectedIds(grid), (QList<int>{1, 2}));

    // A plain move selects the new current row alone; Ctrl+A the whole page.
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(selectedIds(grid), QList<int>{2});
    QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(selectedIds(grid), idRange(1, perPage));
    // Paging to other records starts afresh on the new current row.
    QTest::keyClick(&grid, Qt::Key_PageDown);
    QCOMPARE(selectedIds(grid), QList<int>{grid.currentId().toInt()});

    // Moving to a value for the user (the lookup editor after a save, its
    // index bar) takes the selection along.
    QTest::keyClick(&grid, Qt::Key_Home);
    QCOMPARE(selectedIds(grid), QList<int>{1});
    QVERIFY(grid.locateNearest(QStringLiteral("4")));
    QCOMPARE(grid.currentId().toInt(), 4);
    QCOMPARE(selectedIds(grid), QList<int>{4});
}

// With the marker option the current row is framed: a click moves the frame
// and selects nothing (Ctrl+C then copies the current row), shift selects.
void TestFilterDBGrid::markerFramesWithoutSelecting()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    GridFixture fixture(*db);
    fixture.fillSeries(30);
    auto table = fixture.open();
    table->Columns = {QStringLiteral("Id_"), QStringLiteral("Title_")};
    table->ApplyColumns();
    TFilterDBGrid grid;
    grid.setOptions(grid.Options() | TFDBGridOption::GridUseMarker);
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.setTable(table.get());
    const auto rowPoint = [&](int row) { return grid.visualRect(grid.gridModel()->index(row, 1)).center(); };
    QCOMPARE(selectedIds(grid), QList<int>());

    QTest::mouseClick(grid.bodyWidget(), Qt::LeftButton, {}, rowPoint(2));
    QCOMPARE(grid.currentId().toInt(), 3);
    QCOMPARE(selectedIds(grid), QList<int>());
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("3\tR3"));
    QTest::mouseClick(grid.bodyWidget(), Qt::LeftButton, Qt::ShiftModifier, rowPoint(4));
    QCOMPARE(selectedIds(grid), (QList<int>{3, 4, 5}));
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(grid.currentId().toInt(), 6);
    QCOMPARE(selectedIds(grid), QList<int>());
}

// Keys typed one after another find the nearest value of the sort field; a
// pause starts a new search. Without sorts the table's order decides.
void TestFilterDBGrid::typingFindsTheNearestValue()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    GridFixture fixture(*db);
    fixture.fillSeries(300);
    auto table = fixture.open({QStringLiteral("Title_")});
    TFilterDBGrid grid;
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.setTable(table.get());
    QSignalSpy rowChanged(&grid, &TFilterDBGrid::rowChanged);

    QTest::keyClicks(&grid, QStringLiteral("r25"));
    QCOMPARE(grid.currentId().toInt(), 25);
    QCOMPARE(selectedIds(grid), QList<int>{25});
    QVERIFY(!rowChanged.isEmpty());
    QTest::keyClicks(&grid, QStringLiteral("0")); // "r250"
    QCOMPARE(grid.currentId().toInt(), 250);
    QTest::qWait(QApplication::keyboardInputInterval() + 100);
    QTest::keyClicks(&grid, QStringLiteral("R3"));
    QCOMPARE(grid.currentId().toInt(), 3);
    QCOMPARE(grid.page().rows().at(size_t(grid.currentRow())).texts.contains(QStringLiteral("R3")), true);

    // In the table's own order the identifier is looked for.
    auto plain = fixture.open();
    grid.setTable(plain.get());
    QTest::qWait(QApplication::keyboardInputInterval() + 100);
    QTest::keyClicks(&grid, QStringLiteral("217"));
    QCOMPARE(grid.currentId().toInt(), 217);
    QCOMPARE(grid.verticalScrollBar()->value(), int(grid.page().topPosition() - 1));
}

// A cell narrower than its text shows the whole text as its tooltip; a
// cell that shows all of it has none.
void TestFilterDBGrid::tooltipsShowCutOffCells()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    GridFixture fixture(*db);
    const QString longTitle = QStringLiteral("A title far too long for its column");
    fixture.fill({{1, "ab", 1.0}, {2, longTitle, 2.0}});
    auto table = fixture.open();
    table->Columns = {QStringLiteral("Id_"), QStringLiteral("Title_")};
    table->ApplyColumns();
    TFilterDBGrid grid;
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.setTable(table.get());
    const QModelIndex shortCell = grid.gridModel()->index(0, 1);
    const QModelIndex longCell = grid.gridModel()->index(1, 1);
    QVERIFY(!grid.cellTextCut(longCell)); // the columns fit what the page shows

    grid.horizontalHeader()->resizeSection(1, grid.fontMetrics().horizontalAdvance(QStringLiteral("ab")) * 3);
    QVERIFY(grid.cellTextCut(longCell));
    QVERIFY(!grid.cellTextCut(shortCell));
    const auto hover = [&](const QModelIndex &index) {
        const QPoint pos = grid.visualRect(index).center();
        QHelpEvent help(QEvent::ToolTip, pos, grid.bodyWidget()->mapToGlobal(pos));
        QApplication::sendEvent(grid.bodyWidget(), &help);
    };
    hover(longCell);
    QTRY_COMPARE(QToolTip::text(), longTitle);
    hover(shortCell);
    QTRY_VERIFY(!QToolTip::isVisible());
}

// The grid is a table to assistive technology: its cells read as their
// texts, its columns by their labels, and the cell a screen reader is told
// has the focus is the current one, past the page's edges too.
void TestFilterDBGrid::currentCellReachesScreenReaders()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    GridFixture fixture(*db);
    fixture.fillSeries(40);
    auto table = fixture.open();
    table->Columns = {QStringLiteral("Id_"), QStringLiteral("Title_")};
    table->ApplyColumns();
    table->fieldByName(QStringLiteral("Title_"))->setDisplayLabel(QStringLiteral("Title"));
    TFilterDBGrid grid;
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.setTable(table.get());
    QCoreApplication::processEvents();

    // Without a screen reader attached the table's interface hears nothing of
    // the model's changes: it is asked afresh, as a notified reader would.
    const auto view = [&]() {
        if (QAccessibleInterface *cached = QAccessible::queryAccessibleInterface(&grid))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
        return QAccessible::queryAccessibleInterface(&grid);
    };
    QCOMPARE(view()->role(), QAccessible::Table);
    QAccessibleTableInterface *cells = view()->tableInterface();
    QVERIFY(cells);
    QCOMPARE(cells->rowCount(), grid.page().rowCount());
    QCOMPARE(cells->columnCount(), 2);
    QCOMPARE(cells->columnDescription(1), QStringLiteral("Title"));
    QCOMPARE(cells->cellAt(2, 1)->text(QAccessible::Name), QStringLiteral("R3"));

    const auto focused = [&]() -> QString {
        QAccessibleInterface *cell = view()->focusChild();
        if (!cell || !cell->state().focused)
            return QStringLiteral("(none)");
        return cell->text(QAccessible::Name);
    };
    QCOMPARE(focused(), QStringLiteral("1"));
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(focused(), QStringLiteral("2"));
    QTest::keyClick(&grid, Qt::Key_End);
    QCOMPARE(focused(), QStringLiteral("40"));
    QTest::keyClick(&grid, Qt::Key_PageUp);
    QCOMPARE(focused(), grid.currentId().toString());
    QTest::keyClick(&grid, Qt::Key_Home);
    QTest::keyClick(&grid, Qt::Key_Right); // whole rows are selected: the current cell stays in the first column
    QCOMPARE(focused(), QStringLiteral("1"));
    grid.setOptions(grid.Options() & ~TFDBGridOptions(TFDBGridOption::RowSelect));
    QTest::keyClick(&grid, Qt::Key_Right);
    QCOMPARE(focused(), QStringLiteral("R1"));
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(focused(), QStringLiteral("R2"));
    QCOMPARE(view()->tableInterface()->cellAt(grid.currentRow(), 1)->text(QAccessible::Name), QStringLiteral("R2"));
}

QTEST_MAIN(TestFilterDBGrid)
#include "test_filter_db_grid.moc"
