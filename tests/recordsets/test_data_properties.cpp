// The Data Properties state on both backends: the sort outline's texts and
// edits, what each kind of change applies to the record set and tells the
// owner, the refusal without columns, and the prompt on leaving with changes.

#include "data_prop_fixture.h"

#include "core/kest_error.h"
#include "recordsets/data_properties.h"
#include "support/message_box_recorder.h"

#include <QtTest>

#include <algorithm>

using Engine::Backend;
using LogFixtureData::walkedIds;

namespace {

// Servers may fold the case of field names; the lists are compared without it.
QStringList lowered(const QStringList &names)
{
    // Each name is lowered in place and the order is kept, so a comparison still checks count and
    // order and ignores only case.
    QStringList result;
    for (const QString &name : names)
        result << name.toLower();
    return result;
}

// The list is taken by value and the copy is sorted ascending, with duplicates kept. Callers use
// it to compare walked ids as a set where the walk order is not fixed.
QList<int> sortedIds(QList<int> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot with a matching _data slot
// runs once per row, and every row carries a backend, so each check repeats on each backend.
class TestDataProperties : public QObject
{
    Q_OBJECT

private slots:
    // The current user is fixed to ME before any test runs. The owner-record base set of
    // KestViewMine therefore selects ME's records, ids 2 and 1 in priority order.
    void initTestCase() { TDataProperties::setUserName([] { return QStringLiteral("ME"); }); }
    void sortOutline_data() { addBackendColumn(); addBackendRows("sort outline"); }
    void sortOutline();
    void applyTellsTheOwnerWhatChanged_data();
    void applyTellsTheOwnerWhatChanged();
    void applyWithoutOwnerLeavesTheSetApplied_data();
    void applyWithoutOwnerLeavesTheSetApplied();
    void failedReadKeepsTheChanges_data() { addBackendColumn(); addBackendRows("failed read"); }
    void failedReadKeepsTheChanges();
    void noColumnsIsRefused_data() { addBackendColumn(); addBackendRows("no columns"); }
    void noColumnsIsRefused();
    void leavingWithChangesAsks_data();
    void leavingWithChangesAsks();
    void recordsPage_data() { addBackendColumn(); addBackendRows("records page"); }
    void recordsPage();
};

void TestDataProperties::sortOutline()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LogFixture fixture(*db);
    TabRecordSet set(fixture, true);
    TDataProperties properties;
    // Loaded with no owner window, no shared column list and no crosstab. The outline starts from
    // the table's own sorts, which hold only Priority.
    properties.load(nullptr, QStringLiteral("KestViewMine"), &set.table);
    // The label has two spaces before the quoted field name. The first entry alone reads "Sort
    // by".
    QCOMPARE(properties.sortTexts(), QStringList{"Sort by  \"Priority\""});
    // Fields already in the outline are not offered, so Priority is missing here.
    QCOMPARE(properties.availableSortFields(), (QStringList{set.id, set.title, set.owner}));

    // Added after the selected entry; the first entry keeps "Sort by".
    QVERIFY(properties.addSort(set.owner));
    // Index 0 inserts after the first entry, between Priority and the Owner added just before.
    // That gives Priority, Title, Owner.
    QVERIFY(properties.addSort(set.title, 0));
    // A field already in the outline is refused and returns false, as is a name the table does not
    // have.
    QVERIFY(!properties.addSort(set.title));
    QVERIFY(!properties.addSort(QStringLiteral("NoSuchField")));
    QCOMPARE(properties.sorts(), (QStringList{set.priority, set.title, set.owner}));
    QCOMPARE(properties.sortTexts(),
             (QStringList{"Sort by  \"Priority\"", "then sort by  \"Title\"", "then sort by  \"Owner\""}));
    // Priority, Title and Owner are all in use, so only Id remains available.
    QCOMPARE(properties.availableSortFields(), QStringList{set.id});

    // Removing the first moves the rest up: its successor now reads "Sort by".
    properties.removeSort(0);
    QCOMPARE(properties.sortTexts(), (QStringList{"Sort by  \"Title\"", "then sort by  \"Owner\""}));
    // After the removal the outline is Title, Owner. Moving entry 1 to 0 swaps them to Owner,
    // Title.
    properties.moveSort(1, 0);
    QCOMPARE(properties.sorts(), (QStringList{set.owner, set.title}));
    // changes() is a bit set; edits to the sorts set SortsChanged.
    QVERIFY(properties.changes() & TDataProperties::SortsChanged);
    properties.clearSorts();
    // After clearing, the outline is empty but the table still holds its old sort. Edits stay in
    // the properties until apply.
    QVERIFY(properties.sorts().isEmpty());
    // Nothing reached the table before apply.
    QCOMPARE(lowered(set.table.Sorts), lowered({set.priority}));
}

void TestDataProperties::applyTellsTheOwnerWhatChanged_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("change");
    QTest::addColumn<KestMessage>("code");
    // Columns-only and crosstab changes apply without reading the record set, so they expect 0
    // scans. The other kinds expect one scan.
    QTest::addColumn<int>("scans"); // the dialog reads the record set itself, once
    for (Backend backend : testBackends()) {
        // The lowered backend name prefixes each row label. It is kept as UTF-8 bytes because
        // addRow formats with %s.
        const QByteArray prefix = Engine::backendName(backend).toLower().toUtf8();
        QTest::addRow("%s: columns only", prefix.constData()) << backend << "columns" << KestMessage::ColumnsChanged << 0;
        QTest::addRow("%s: sorts", prefix.constData()) << backend << "sorts" << KestMessage::SortsChanged << 1;
        QTest::addRow("%s: filter", prefix.constData()) << backend << "filter" << KestMessage::FilterChanged << 1;
        // A base-set change reports FilterChanged, the same code as a filter change.
        QTest::addRow("%s: base set", prefix.constData()) << backend << "base set" << KestMessage::FilterChanged << 1;
        QTest::addRow("%s: crosstab", prefix.constData()) << backend << "crosstab" << KestMessage::CrosstabChanged << 0;
    }
}

void TestDataProperties::applyTellsTheOwnerWhatChanged()
{
    QFETCH(Backend, backend);
    QFETCH(QString, change);
    QFETCH(KestMessage, code);
    QFETCH(int, scans);
    KEST_TEST_DATABASE(db, backend);
    LogFixture fixture(*db);
    TabRecordSet set(fixture, true);
    OwnerWindow owner;
    // The shared list starts with a value no real column has. After apply it must equal the chosen
    // columns, which shows it was overwritten.
    QStringList shared{QStringLiteral("Old")};
    TCrosstabTableDef crosstab;
    crosstab.functions = {QStringLiteral("Count"), QStringLiteral("Sum")};
    crosstab.function = QStringLiteral("Count");
    QList<TCrosstabTableDef> applied;
    // The apply callback records each definition it receives. This shows whether apply passed the
    // crosstab on, and how many times.
    crosstab.apply = [&applied](const TCrosstabTableDef &def) { applied << def; };
    TDataProperties properties;
    // This load wires the owner, the shared list and the crosstab, so every kind of change has
    // somewhere to report.
    properties.load(&owner, QStringLiteral("KestViewMine"), &set.table, &shared, &crosstab);

    // The visible columns are captured before the edit so the cases that do not touch columns can
    // check that they are unchanged.
    const QStringList columnsBefore = set.table.visibleColumns();
    if (change == QLatin1String("columns")) {
        // Moving index 3 to the front and then removing the column now at index 3 drops the old
        // third column. The result is Owner, Id, Title.
        properties.moveColumn(3, 0);
        properties.removeColumn(3);
    } else if (change == QLatin1String("sorts")) {
        // Index -1 appends Title after the existing Priority sort.
        properties.addSort(set.title, -1);
    } else if (change == QLatin1String("filter")) {
        TFilterList filter;
        // Only one record has the whole title "Request 2", so RecNum is expected to be 1 below.
        filter.AddValue(set.title, QStringLiteral("Request 2"))->matchWhole = true;
        properties.setFilter(filter);
    } else if (change == QLatin1String("base set")) {
        // All records clears the owner range and the index, so all seven fixture records are read.
        properties.setBaseSet(BaseSets::AllRecords);
    } else {
        // The current crosstab is copied, edited and handed back. The bound definition changes
        // only when apply runs.
        TCrosstabTableDef edited = properties.crosstab();
        edited.rowField = set.owner;
        edited.function = QStringLiteral("Sum");
        edited.blanksAsZeros = true;
        properties.setCrosstab(edited);
    }
    QVERIFY(properties.hasChanges());
    // apply returns the one code for the change, and the owner receives exactly that code once.
    // Afterwards no changes are pending.
    QCOMPARE(properties.apply(), std::optional<KestMessage>(code));
    QCOMPARE(owner.codes, QList<KestMessage>{code});
    QVERIFY(!properties.hasChanges());
    QCOMPARE(set.scans, scans);
    // The table is flagged with ColumnsChanged for every kind of change, not only for column
    // edits.
    QVERIFY(set.table.changeFlags() & TFilterTable::ColumnsChanged);

    // The columns and the shared list follow the chosen columns in every case.
    QCOMPARE(set.table.visibleColumns(), properties.columns());
    QCOMPARE(shared, properties.columns());
    if (change == QLatin1String("columns")) {
        QCOMPARE(set.table.visibleColumns(), (QStringList{set.owner, set.id, set.title}));
        // A columns-only apply does not re-read the records. The set keeps its sort and its two
        // records.
        QVERIFY(set.table.SortOrFilter()); // the record set stays as it was
        QCOMPARE(set.table.keyList().size(), 2);
    } else {
        // A server may return field names in another case, so the lists are compared lowered.
        QCOMPARE(lowered(set.table.visibleColumns()), lowered(columnsBefore));
    }
    if (change == QLatin1String("sorts")) {
        QCOMPARE(lowered(set.table.Sorts), lowered({set.priority, set.title}));
        QVERIFY(set.table.SortOrFilter());
    }
    if (change == QLatin1String("filter")) {
        QCOMPARE(set.table.filter().count(), 1);
        QCOMPARE(set.table.filter().item(0).values, QStringList{"Request 2"});
        QVERIFY(set.table.SortOrFilter());
        QCOMPARE(set.table.RecNum(), qint64(1));
    }
    if (change == QLatin1String("base set")) {
        QVERIFY(!set.table.RangeActive());
        QVERIFY(set.table.IndexName().isEmpty());
        // With no range and no index, all seven records are counted.
        QCOMPARE(set.table.RecNum(), qint64(7));
    }
    if (change == QLatin1String("crosstab")) {
        // The callback runs once with the edited row field. The bound definition takes the new
        // function and the blanks flag, and its list of two functions is left alone.
        QCOMPARE(applied.size(), 1);
        QCOMPARE(applied.first().rowField, set.owner);
        QCOMPARE(crosstab.function, QStringLiteral("Sum"));
        QVERIFY(crosstab.blanksAsZeros);
        QCOMPARE(crosstab.functions.size(), 2);
    } else {
        QVERIFY(applied.isEmpty());
    }

    // Applying again without changes does nothing.
    QCOMPARE(properties.apply(), std::nullopt);
    QCOMPARE(owner.codes.size(), 1);
    QCOMPARE(set.scans, scans);
}

void TestDataProperties::applyWithoutOwnerLeavesTheSetApplied_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QList<int>>("ids"); // the records walked after apply
    QTest::addColumn<bool>("ordered"); // in that order (else only the same records)
    QTest::addColumn<bool>("sortOrFilter");
    for (Backend backend : testBackends()) {
        const QByteArray prefix = Engine::backendName(backend).toLower().toUtf8();
        // The set starts as ME's records sorted by priority: 2, 1.
        QTest::addRow("%s: all records, by priority and title", prefix.constData())
            << backend << "all, sorted" << QList<int>{2, 5, 6, 3, 4, 1, 7} << true << true;
        // The filter is Priority equal to 1 inside ME's set, which leaves only record 2.
        QTest::addRow("%s: filter", prefix.constData()) << backend << "filter" << QList<int>{2} << true << true;
        // With the sorts cleared, ME's records 1 and 2 come in no fixed order, so they are
        // compared sorted and SortOrFilter is false.
        QTest::addRow("%s: nothing left to sort by", prefix.constData())
            << backend << "unsorted" << QList<int>{1, 2} << false << false;
        QTest::addRow("%s: all records, unsorted", prefix.constData())
            << backend << "all, unsorted" << QList<int>{1, 2, 3, 4, 5, 6, 7} << true << false;
    }
}

// Nobody listens for the message: the record set is complete all the same,
// read once with every change in force.
void TestDataProperties::applyWithoutOwnerLeavesTheSetApplied()
{
    QFETCH(Backend, backend);
    QFETCH(QString, change);
    QFETCH(QList<int>, ids);
    QFETCH(bool, ordered);
    QFETCH(bool, sortOrFilter);
    KEST_TEST_DATABASE(db, backend);
    LogFixture fixture(*db);
    TabRecordSet set(fixture, false);
    TDataProperties properties;
    properties.load(nullptr, QStringLiteral("KestViewMine"), &set.table);
    // The prefix "all" covers both all-records rows.
    if (change.startsWith(QLatin1String("all")))
        properties.setBaseSet(BaseSets::AllRecords);
    if (change == QLatin1String("all, sorted"))
        QVERIFY(properties.addSort(set.title));
    // The suffix "unsorted" covers both "unsorted" and "all, unsorted".
    if (change.endsWith(QLatin1String("unsorted")))
        properties.clearSorts();
    if (change == QLatin1String("filter")) {
        TFilterList filter;
        filter.AddValue(set.priority, QStringLiteral("1"))->matchWhole = true;
        properties.setFilter(filter);
    }

    // apply still returns a code when no owner window is loaded.
    QVERIFY(properties.apply().has_value());
    QVERIFY(!properties.hasChanges());
    QCOMPARE(set.table.SortOrFilter(), sortOrFilter);
    // The server reads a range by scanning.
    const bool rangeRead = set.table.isIndexEmulated() && set.table.RangeActive();
    // For example, "all, unsorted" has no range and no sort or filter, so it expects 0 scans.
    // "Unsorted" keeps ME's range and expects one scan only on an emulated index.
    QCOMPARE(set.scans, (sortOrFilter || rangeRead) ? 1 : 0);
    const QList<int> walked = walkedIds(set.table);
    QCOMPARE(ordered ? walked : sortedIds(walked), ids);
    QCOMPARE(set.table.RecNum(), qint64(ids.size()));
}

// A read that fails is shown; the changes stay pending and apply once the
// read succeeds.
void TestDataProperties::failedReadKeepsTheChanges()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LogFixture fixture(*db);
    TabRecordSet set(fixture, false);
    OwnerWindow owner;
    TDataProperties properties;
    properties.load(&owner, QStringLiteral("KestViewMine"), &set.table);
    TFilterList filter;
    // Only record 1 has the whole title "Request 1", which the successful second apply walks.
    filter.AddValue(set.title, QStringLiteral("Request 1"))->matchWhole = true;
    properties.setFilter(filter);

    bool fail = true;
    // Every scan runs this hook, and it throws while fail is set. This makes the first apply's
    // read fail.
    set.table.BeforeScan = [&fail](TFilterTable &) {
        if (fail)
            throw KestError(QStringLiteral("The server went away."));
    };
    MessageBoxRecorder recorder;
    // The failed read returns nullopt and shows the error text under the "Data Properties"
    // caption. The owner is not told, the changes stay pending, and BlockScanning is cleared
    // again.
    QCOMPARE(properties.apply(), std::nullopt);
    QCOMPARE(recorder.captions(), QStringList{"Data Properties"});
    QCOMPARE(recorder.requests().first().text, QStringLiteral("The server went away."));
    QVERIFY(owner.codes.isEmpty());
    QVERIFY(properties.hasChanges());
    QVERIFY(!set.table.BlockScanning);

    // Once the hook stops throwing, the same pending filter applies and reports FilterChanged.
    fail = false;
    QCOMPARE(properties.apply(), std::optional<KestMessage>(KestMessage::FilterChanged));
    QCOMPARE(owner.codes, QList<KestMessage>{KestMessage::FilterChanged});
    QCOMPARE(walkedIds(set.table), QList<int>{1});
    QCOMPARE(set.table.RecNum(), qint64(1));
}

void TestDataProperties::noColumnsIsRefused()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LogFixture fixture(*db);
    TabRecordSet set(fixture, true);
    OwnerWindow owner;
    TDataProperties properties;
    properties.load(&owner, QStringLiteral("KestViewMine"), &set.table);
    // The added sort is a pending change besides the columns. The checks below show that it is not
    // applied either.
    properties.addSort(set.title);
    properties.clearColumns();
    MessageBoxRecorder recorder;
    // With no columns, apply is refused before anything reaches the table. The sort stays
    // Priority, the four columns remain, and the changes are still pending.
    QCOMPARE(properties.apply(), std::nullopt);
    QCOMPARE(recorder.requests().size(), 1);
    QCOMPARE(recorder.requests().first().caption, QStringLiteral("No Columns Selected"));
    QCOMPARE(recorder.requests().first().text, QStringLiteral("Select at least one column."));
    QVERIFY(owner.codes.isEmpty());
    QCOMPARE(lowered(set.table.Sorts), lowered({set.priority}));
    QCOMPARE(set.table.visibleColumns().size(), 4);
    QVERIFY(properties.hasChanges());

    // Closing is refused the same way; the changes stay for the user to mend.
    QVERIFY(!properties.confirmLeave(true));
    QCOMPARE(recorder.captions(), (QStringList{"No Columns Selected", "No Columns Selected"}));
    // Restoring the default columns gives a non-empty selection, so a later apply can proceed.
    properties.defaultColumns();
    QVERIFY(!properties.columns().isEmpty());
}

void TestDataProperties::leavingWithChangesAsks_data()
{
    QTest::addColumn<Backend>("backend");
    // Closing offers Cancel. Re-targeting offers only Yes and No, so there are no cancel rows for
    // it.
    QTest::addColumn<bool>("cancellable"); // closing; re-targeting cannot be cancelled
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("leaves");
    QTest::addColumn<bool>("applied");
    for (Backend backend : testBackends()) {
        const QByteArray prefix = Engine::backendName(backend).toLower().toUtf8();
        QTest::addRow("%s: close, yes applies", prefix.constData()) << backend << true << int(IdYes) << true << true;
        QTest::addRow("%s: close, no drops", prefix.constData()) << backend << true << int(IdNo) << true << false;
        QTest::addRow("%s: close, cancel stays", prefix.constData()) << backend << true << int(IdCancel) << false << false;
        QTest::addRow("%s: re-target, yes applies", prefix.constData()) << backend << false << int(IdYes) << true << true;
        QTest::addRow("%s: re-target, no drops", prefix.constData()) << backend << false << int(IdNo) << true << false;
    }
}

void TestDataProperties::leavingWithChangesAsks()
{
    QFETCH(Backend, backend);
    QFETCH(bool, cancellable);
    QFETCH(int, answer);
    QFETCH(bool, leaves);
    QFETCH(bool, applied);
    KEST_TEST_DATABASE(db, backend);
    LogFixture fixture(*db);
    TabRecordSet set(fixture, true);
    OwnerWindow owner;
    TDataProperties properties;
    properties.load(&owner, QStringLiteral("KestViewMine"), &set.table);
    // The recorder answers the prompt with the row's button id.
    MessageBoxRecorder recorder({answer});
    // Without changes nothing is asked.
    QVERIFY(properties.confirmLeave(cancellable));
    QVERIFY(recorder.requests().isEmpty());

    properties.addSort(set.title);
    // Yes applies and leaves, No drops the changes and leaves, Cancel stays.
    QCOMPARE(properties.confirmLeave(cancellable), leaves);
    QCOMPARE(recorder.requests().size(), 1);
    const MessageBoxRequest &asked = recorder.requests().first();
    QCOMPARE(asked.caption, QStringLiteral("Confirm Save Changes"));
    QCOMPARE(asked.text, QStringLiteral("Save changes to 'KestViewMine' data properties?"));
    // The buttons depend only on whether leaving can be cancelled.
    QCOMPARE(asked.buttons, cancellable ? MsgButtons::YesNoCancel : MsgButtons::YesNo);
    QCOMPARE(owner.codes, applied ? QList<KestMessage>{KestMessage::SortsChanged} : QList<KestMessage>{});
    QCOMPARE(lowered(set.table.Sorts), lowered(applied ? QStringList{set.priority, set.title} : QStringList{set.priority}));
    // Changes remain only when the user stayed. After Yes they were applied, and after No they
    // were discarded.
    QCOMPARE(properties.hasChanges(), !leaves);
}

void TestDataProperties::recordsPage()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LogFixture fixture(*db);
    TabRecordSet set(fixture, true);
    TDataProperties properties;
    properties.load(nullptr, QStringLiteral("KestViewMine"), &set.table);
    // KestViewMine starts on the owner-record base set, and that set can be changed.
    QCOMPARE(properties.baseSet(), int(BaseSets::OwnerRecords));
    QVERIFY(properties.baseSetEditable());
    properties.setBaseSet(BaseSets::OpenRecords);
    QCOMPARE(properties.recordsDescription(),
             QStringLiteral("This selection determines the initial set of records displayed before filters are "
                            "applied.\n\nThe record set includes all records that are not closed."));
    // The value 9 is not taken, and the base set stays OpenRecords.
    properties.setBaseSet(9);
    QCOMPARE(properties.baseSet(), int(BaseSets::OpenRecords));

    // Another table's single set cannot be changed, and says so.
    TFilterTable other(fixture.database(), fixture.logTable() + QStringLiteral("X"));
    // The same properties object is reloaded onto another table. The new target decides whether
    // the base set can be edited.
    properties.load(nullptr, QStringLiteral("Other"), &other);
    QVERIFY(!properties.baseSetEditable());
    QVERIFY(properties.recordsDescription().endsWith(
        QStringLiteral("records.\n\nNote: The data source for this item cannot be modified.")));
}

// Generates main(), which runs every slot above. The message box recorder stands in for the
// dialogs the slots raise.
QTEST_MAIN(TestDataProperties)
#include "test_data_properties.moc"
