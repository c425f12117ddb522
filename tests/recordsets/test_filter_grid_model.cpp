// The filter grid's item model on both backends, in the table's own order
// and in a sorted key list: Qt's model tester watching every page move, rows
// that scroll in and out announced as such (so selections follow their
// records), the roles that carry texts, marks, colours and images, copying
// cells as text and HTML, and typing a value to find the nearest record.

#include "grid_fixture.h"

#include "recordsets/filter_grid_model.h"
#include "recordsets/filter_table.h"

#include <QAbstractItemModelTester>
#include <QFont>
#include <QMimeData>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QSignalSpy>
#include <QtTest>

using Engine::Backend;
using namespace GridFixtureData;

namespace {

enum class Mode { Plain, KeyList };

QStringList sortsFor(Mode mode)
{
    return mode == Mode::KeyList ? QStringList{QStringLiteral("Rank_")} : QStringList();
}

// The records of the set from the 1-based place on (see test_filter_db_grid).
QList<int> expectedIds(Mode mode, int total, int from, int count)
{
    QList<int> ids;
    for (int place = from; place < from + count && place <= total; ++place)
        ids << (mode == Mode::Plain ? place : total - place + 1);
    return ids;
}

// What the model shows, top to bottom.
QList<int> modelIds(const TFilterGridModel &model)
{
    QList<int> ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids << model.index(row, 0).data(TFilterGridModel::RowIdRole).toInt();
    return ids;
}

QList<int> pageIds(const TGridPage &page)
{
    QList<int> ids;
    for (const TGridPage::Row &row : page.rows())
        ids << row.id.toInt();
    return ids;
}

void addModeColumns()
{
    addBackendColumn();
    QTest::addColumn<Mode>("mode");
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

QPixmap square(int size, const QColor &colour)
{
    QPixmap pixmap(size, size);
    pixmap.fill(colour);
    return pixmap;
}

} // namespace

Q_DECLARE_METATYPE(Mode)

class TestFilterGridModel : public QObject
{
    Q_OBJECT

private slots:
    void passesTheModelTester_data() { addModeColumns(); addModeRows("tester"); }
    void passesTheModelTester();
    void scrolledRowsAreMovedNotReset_data() { addModeColumns(); addModeRows("shift"); }
    void scrolledRowsAreMovedNotReset();
    void rolesCarryMarksAndLooks_data() { addBackendColumn(); addBackendRows("roles"); }
    void rolesCarryMarksAndLooks();
    void headerCarriesLabelsAndMarkers_data() { addBackendColumn(); addBackendRows("header"); }
    void headerCarriesLabelsAndMarkers();
    void copiesCellsAsTextAndHtml_data() { addBackendColumn(); addBackendRows("copy"); }
    void copiesCellsAsTextAndHtml();
    void typedValueFindsNearestRecord_data();
    void typedValueFindsNearestRecord();
};

// Qt's model tester checks every signal and answer of the model while the
// page moves every way it can, the table rescans and closes; after each move
// the model shows exactly the page's records.
void TestFilterGridModel::passesTheModelTester()
{
    QFETCH(Backend, backend);
    QFETCH(Mode, mode);
    KEST_TEST_DATABASE(db, backend);
    GridFixture fixture(*db);
    fixture.fillSeries(60);
    auto table = fixture.open(sortsFor(mode));
    TFilterGridModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    TGridPage &page = model.page();
    page.setRecordsPerPage(10);
    model.setTable(table.get());
    QCOMPARE(modelIds(model), expectedIds(mode, 60, 1, 10));
    QCOMPARE(model.columnCount(), table->visibleColumns().size());

    const QList<std::pair<const char *, std::function<void()>>> moves = {
        {"next within the page", [&] { page.next(); }},
        {"to the bottom edge", [&] { page.setCurrentRow(9); }},
        {"next past the edge", [&] { page.next(); }},
        {"prior past the top edge", [&] { page.setCurrentRow(0); page.prior(); }},
        {"next page", [&] { page.nextPage(); }},
        {"prior page", [&] { page.priorPage(); }},
        {"scroll down", [&] { page.scrollBy(3); }},
        {"scroll up", [&] { page.scrollBy(-2); }},
        {"last", [&] { page.last(); }},
        {"next page at the end", [&] { page.nextPage(); }},
        {"jump", [&] { page.jumpTo(30); }},
        {"fewer per page", [&] { page.setRecordsPerPage(4); }},
        {"more per page", [&] { page.setRecordsPerPage(15); }},
        {"typed value", [&] { page.locateNearest(mode == Mode::Plain ? QStringLiteral("52") : QStringLiteral("99990")); }},
        {"refresh", [&] { page.refresh(); }},
        {"fewer columns", [&] {
             table->Columns = {QStringLiteral("Id_"), QStringLiteral("Title_")};
             table->ApplyColumns();
             page.redisplay();
         }},
        {"first", [&] { page.first(); }},
    };
    for (const auto &[what, move] : moves) {
        move();
        model.sync();
        QVERIFY2(modelIds(model) == pageIds(page), what);
        QCOMPARE(model.rowCount(), page.rowCount());
    }
    QCOMPARE(model.columnCount(), 2);

    // The table's own notices reach the model without a sync from outside.
    QSignalSpy changed(&model, &TFilterGridModel::tableChanged);
    table->Sorts = {QStringLiteral("Title_")};
    table->setSortOrFilter(true);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(modelIds(model), pageIds(page));
    table->close();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);
    table->open();
    QCOMPARE(modelIds(model), pageIds(page));
    QVERIFY(model.rowCount() > 0);
    model.setTable(nullptr);
    QCOMPARE(model.rowCount(), 0);
}

// One row past an edge is one row out and one row in: a view's current index
// and selection stay on their records. A page of other records resets.
void TestFilterGridModel::scrolledRowsAreMovedNotReset()
{
    QFETCH(Backend, backend);
    QFETCH(Mode, mode);
    KEST_TEST_DATABASE(db, backend);
    GridFixture fixture(*db);
    fixture.fillSeries(40);
    auto table = fixture.open(sortsFor(mode));
    TFilterGridModel model;
    TGridPage &page = model.page();
    page.setRecordsPerPage(5);
    model.setTable(table.get());
    const QList<int> order = expectedIds(mode, 40, 1, 40);

    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const QPersistentModelIndex third = model.index(2, 1);
    page.setCurrentRow(4);
    page.next();
    model.sync();
    QCOMPARE(modelIds(model), order.mid(1, 5));
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.front().at(1).toInt(), 0); // the top row went
    QCOMPARE(removed.front().at(2).toInt(), 0);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted.front().at(1).toInt(), 4); // one came in at the bottom
    QCOMPARE(reset.size(), 0);
    QCOMPARE(third.row(), 1);
    QCOMPARE(third.data(TFilterGridModel::RowIdRole).toInt(), order.at(2));

    // Up past the top edge: the bottom row goes, one comes in at the top.
    removed.clear();
    inserted.clear();
    page.setCurrentRow(0);
    page.prior();
    model.sync();
    QCOMPARE(modelIds(model), order.mid(0, 5));
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.front().at(1).toInt(), 4);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted.front().at(1).toInt(), 0);
    QCOMPARE(third.row(), 2);

    // Reading the same records again changes nothing the views must hear of.
    changed.clear();
    page.refresh();
    model.sync();
    QCOMPARE(changed.size(), 0);
    // Another user's change to a shown record is a change of its row only.
    table->setRowLifetime(0); // rows read earlier are read again, as for a user paging slowly
    QTest::qSleep(3);
    fixture.runAsOther(QStringLiteral("UPDATE GridLog SET Title_ = 'changed' WHERE Id_ = %1").arg(order.at(3)));
    QTest::qSleep(3);
    page.refresh();
    model.sync();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.front().at(0).toModelIndex().row(), 3);
    QCOMPARE(changed.front().at(1).toModelIndex().row(), 3);
    QCOMPARE(model.index(3, 1).data().toString(), QStringLiteral("changed"));
    QCOMPARE(reset.size(), 0);

    // A page of other records altogether: the views start afresh.
    page.nextPage();
    page.nextPage();
    model.sync();
    QCOMPARE(modelIds(model), order.mid(10, 5));
    QCOMPARE(reset.size(), 1);
    QVERIFY(!third.isValid());
}

void TestFilterGridModel::rolesCarryMarksAndLooks()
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
    TFilterGridModel model;
    TGridPage &page = model.page();
    page.OverDueFieldName = QStringLiteral("Overdue_");
    page.DiscussFieldName = QStringLiteral("Discuss_");
    page.FlagFieldName = QStringLiteral("Flag_");
    page.InactiveFieldName = QStringLiteral("Inactive_");
    model.setImages(TGridImage::Clock, {square(10, Qt::red)});
    model.setImages(TGridImage::Discuss, {square(12, Qt::blue)});
    model.setImages(TGridImage::Flag, {square(8, Qt::green)});
    model.setAttentionColor(QColor(0x10, 0xE0, 0x30));
    page.setRecordsPerPage(10);
    model.setTable(table.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    const auto cell = [&](int row, int column, int role) { return model.index(row, column).data(role); };
    QCOMPARE(cell(0, 1, Qt::DisplayRole).toString(), QStringLiteral("plain"));
    QCOMPARE(cell(3, 2, Qt::DisplayRole).toString(), QStringLiteral("-1.3"));
    QCOMPARE(cell(1, 2, Qt::DisplayRole).toString(), QString()); // zero shows nothing
    // Numbers stand at the right, texts at the left.
    QCOMPARE(cell(0, 0, Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, int(Qt::AlignRight));
    QCOMPARE(cell(0, 1, Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, int(Qt::AlignLeft));

    // Attention rows on the attention colour in maroon, inactive ones struck out in maroon.
    QVERIFY(!cell(0, 1, Qt::BackgroundRole).isValid());
    QVERIFY(!cell(0, 1, Qt::ForegroundRole).isValid());
    QVERIFY(!cell(0, 1, Qt::FontRole).isValid());
    for (int row : {1, 2}) {
        QCOMPARE(cell(row, 1, Qt::BackgroundRole).value<QColor>(), QColor(0x10, 0xE0, 0x30));
        QCOMPARE(cell(row, 1, Qt::ForegroundRole).value<QColor>(), gridMaroon());
    }
    QVERIFY(!cell(3, 1, Qt::BackgroundRole).isValid());
    QCOMPARE(cell(3, 1, Qt::ForegroundRole).value<QColor>(), gridMaroon());
    QVERIFY(cell(3, 1, Qt::FontRole).value<QFont>().strikeOut());
    QVERIFY(!cell(4, 1, Qt::FontRole).isValid()); // inactive value 2 is not struck out
    QCOMPARE(cell(2, 0, TFilterGridModel::MarksRole).value<TGridRowMarks>(), (TGridRowMarks{true, false, true, 0}));

    // The first column carries the row's images side by side; the others none.
    QVERIFY(!cell(0, 0, Qt::DecorationRole).isValid());
    QCOMPARE(cell(1, 0, Qt::DecorationRole).value<QPixmap>().size(), QSize(10, 10));
    QCOMPARE(cell(2, 0, Qt::DecorationRole).value<QPixmap>().size(), QSize(12 + 1 + 8, 12));
    QVERIFY(!cell(1, 1, Qt::DecorationRole).isValid());
    // Check images only with a list: inactive value 2 shows the list's second image.
    QVERIFY(!cell(4, 0, Qt::DecorationRole).isValid());
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setImages(TGridImage::Check, {square(6, Qt::black), square(7, Qt::black)});
    QCOMPARE(changed.size(), 1);
    QCOMPARE(cell(4, 0, Qt::DecorationRole).value<QPixmap>().size(), QSize(7, 7));
    QCOMPARE(cell(3, 0, Qt::DecorationRole).value<QPixmap>().size(), QSize(6, 6));

    // The attention colour changes every row's background at once.
    changed.clear();
    model.setAttentionColor(Qt::yellow);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(cell(1, 1, Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
}

void TestFilterGridModel::headerCarriesLabelsAndMarkers()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    GridFixture fixture(*db);
    fixture.fillSeries(12);
    auto table = fixture.open();
    table->Columns = {QStringLiteral("Id_"), QStringLiteral("Title_"), QStringLiteral("Effort_")};
    table->ApplyColumns();
    table->fieldByName(QStringLiteral("Title_"))->setDisplayLabel(QStringLiteral("Title"));
    TFilterGridModel model;
    model.setImages(TGridImage::RecordMark, {square(9, Qt::black)});
    model.page().setRecordsPerPage(5);
    model.setTable(table.get());

    const auto header = [&](int section, int role) { return model.headerData(section, Qt::Horizontal, role); };
    QCOMPARE(header(1, Qt::DisplayRole).toString(), QStringLiteral("Title"));
    QCOMPARE(header(2, TFilterGridModel::FieldNameRole).toString().toLower(), QStringLiteral("effort_"));
    QCOMPARE(header(1, TFilterGridModel::SortPlaceRole).toInt(), 0);
    QVERIFY(!header(1, TFilterGridModel::FilteredRole).toBool());

    // Sort places and filters are read again with the page; the views hear of it.
    QSignalSpy headerChanged(&model, &QAbstractItemModel::headerDataChanged);
    table->Sorts = {QStringLiteral("Effort_"), QStringLiteral("Title_")};
    TFilteritem condition;
    condition.fieldName = QStringLiteral("Title_");
    condition.values = {QStringLiteral("R1")};
    table->filter().add(condition);
    table->setSortOrFilter(true);
    QCOMPARE(header(2, TFilterGridModel::SortPlaceRole).toInt(), 1);
    QCOMPARE(header(1, TFilterGridModel::SortPlaceRole).toInt(), 2);
    QCOMPARE(header(0, TFilterGridModel::SortPlaceRole).toInt(), 0);
    QVERIFY(header(1, TFilterGridModel::FilteredRole).toBool());
    QVERIFY(!header(2, TFilterGridModel::FilteredRole).toBool());
    QVERIFY(!headerChanged.isEmpty());

    // The record mark stands beside the current row only.
    model.page().setCurrentRow(1);
    model.sync();
    for (int row = 0; row < model.rowCount(); ++row) {
        QCOMPARE(model.headerData(row, Qt::Vertical, TFilterGridModel::CurrentRowRole).toBool(), row == 1);
        QCOMPARE(model.headerData(row, Qt::Vertical, Qt::DecorationRole).isValid(), row == 1);
    }
    QVERIFY(model.headerData(0, Qt::Vertical, Qt::DisplayRole).toString().isEmpty()); // no row numbers
}

// Copied cells keep their rows and columns: cells left out stay empty, tabs
// and line breaks inside a cell do not break the text's layout, and the HTML
// shows markup in a value as text.
void TestFilterGridModel::copiesCellsAsTextAndHtml()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    GridFixture fixture(*db);
    fixture.fill({
        {1, "<b>bold</b> & co", 1.0},
        {2, "tab\there", 2.0},
        {3, "two\nlines", 3.0},
    });
    auto table = fixture.open();
    table->Columns = {QStringLiteral("Id_"), QStringLiteral("Title_")};
    table->ApplyColumns();
    TFilterGridModel model;
    model.page().setRecordsPerPage(10);
    model.setTable(table.get());
    QCOMPARE(model.mimeTypes(), (QStringList{"text/plain", "text/html"}));

    std::unique_ptr<QMimeData> all(model.mimeData({model.index(2, 1), model.index(0, 0), model.index(0, 1),
                                                   model.index(1, 0), model.index(1, 1), model.index(2, 0)}));
    QVERIFY(all);
    QCOMPARE(all->text(), QStringLiteral("1\t<b>bold</b> & co\n2\ttab here\n3\ttwo lines"));
    QCOMPARE(all->html(), QStringLiteral("<table>\n"
                                         "<tr><td>1</td><td>&lt;b&gt;bold&lt;/b&gt; &amp; co</td></tr>\n"
                                         "<tr><td>2</td><td>tab\there</td></tr>\n"
                                         "<tr><td>3</td><td>two<br>lines</td></tr>\n"
                                         "</table>\n"));

    // Rows 1 and 3, the title of the first only.
    std::unique_ptr<QMimeData> some(model.mimeData({model.index(2, 0), model.index(2, 1), model.index(0, 1)}));
    QCOMPARE(some->text(), QStringLiteral("\t<b>bold</b> & co\n3\ttwo lines"));
    QVERIFY(some->html().startsWith(QStringLiteral("<table>\n<tr><td></td><td>&lt;b&gt;")));
    QVERIFY(!model.mimeData({}));
}

void TestFilterGridModel::typedValueFindsNearestRecord_data()
{
    addBackendColumn();
    QTest::addColumn<QStringList>("sorts");
    QTest::addColumn<bool>("filtered"); // a filter that keeps every record: a key list even unsorted
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("found");    // identifier of the record made current; 0: nothing moves
    for (const Backend backend : testBackends()) {
        const QString name = backend == Backend::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgresql");
        const auto row = [&](const char *what) -> QTestData & {
            return QTest::newRow(qPrintable(name + QStringLiteral(": ") + what)) << backend;
        };
        const QStringList title{QStringLiteral("Title_")};
        const QStringList rank{QStringLiteral("Rank_")};
        // Titles sort as texts without regard to case: r1, r10, r100, r101, ..., r99.
        row("title prefix") << title << false << QStringLiteral("r15") << 15;
        row("title in another case") << title << false << QStringLiteral("R150") << 150;
        row("title between values") << title << false << QStringLiteral("r1500") << 151;
        row("title after the last") << title << false << QStringLiteral("s") << 99;
        row("title on the first page") << title << false << QStringLiteral("r100") << 100;
        // Ranks count down from 99999: the nearest at or after the value.
        row("rank") << rank << false << QStringLiteral("99900") << 100;
        row("rank not a number") << rank << false << QStringLiteral("high") << 0;
        // Nothing sorted: the identifier order, in a key list for a filter or in the table's own order.
        row("identifier") << QStringList() << false << QStringLiteral("150") << 150;
        row("identifier after the last") << QStringList() << false << QStringLiteral("1000") << 200;
        row("identifier not a number") << QStringList() << false << QStringLiteral("abc") << 0;
        row("identifier in a key list") << QStringList() << true << QStringLiteral("150") << 150;
        row("identifier in a key list after the last") << QStringList() << true << QStringLiteral("1000") << 200;
    }
}

// Typing finds the first record at or after the typed value of the leading
// order field; the page moves there only when it does not show it already,
// and reads about a page doing so.
void TestFilterGridModel::typedValueFindsNearestRecord()
{
    QFETCH(Backend, backend);
    QFETCH(QStringList, sorts);
    QFETCH(bool, filtered);
    QFETCH(QString, typed);
    QFETCH(int, found);
    KEST_TEST_DATABASE(db, backend);
    GridFixture fixture(*db);
    fixture.fillSeries(200);
    auto table = fixture.open(sorts);
    if (filtered) {
        TFilteritem every;
        every.fieldName = QStringLiteral("Title_");
        every.values = {QStringLiteral("R")};
        table->filter().add(every);
        table->setSortOrFilter(true);
    }
    QCOMPARE(table->isKeyListMode(), filtered || !sorts.isEmpty());
    TFilterGridModel model;
    TGridPage &page = model.page();
    page.setRecordsPerPage(10);
    model.setTable(table.get());
    page.setCurrentRow(3);
    const QVariant before = page.currentId();
    const qint64 top = page.topPosition();

    page.resetRowsRead();
    QCOMPARE(page.locateNearest(typed), found != 0);
    model.sync();
    QVERIFY2(page.rowsRead() <= 10 + 4, qPrintable(QString::number(page.rowsRead())));
    if (found == 0) {
        QCOMPARE(page.currentId(), before);
        QCOMPARE(page.topPosition(), top);
        return;
    }
    QCOMPARE(page.currentId().toInt(), found);
    const int row = page.currentRow();
    QCOMPARE(model.index(row, 0).data(TFilterGridModel::RowIdRole).toInt(), found);
    QCOMPARE(model.rowCount(), 10);
    // The scroll bar's place: the page's first record is where the set has it.
    const qint64 place = table->isKeyListMode() ? qint64(table->keyList().indexOf(pageIds(page).front())) + 1
                                                : qint64(pageIds(page).front());
    QCOMPARE(page.topPosition(), place);
}

QTEST_MAIN(TestFilterGridModel)
#include "test_filter_grid_model.moc"
