// The filtered table on both backends: sort order of values, filtered key
// lists, navigation while another session deletes and changes records,
// refreshing single records, change polling, bookmarks, seeking, counting,
// and the stored definition.

#include "filter_fixture.h"

#include "core/ini_memo.h"
#include "core/kest_error.h"
#include "recordsets/filter_table.h"
#include "recordsets/filter_table_hooks.h"

#include <QtTest>

using Engine::Backend;
using namespace FilterFixtureData;

namespace {

// id: name, note, num, flag, amount, price, day, stamp, done, qty
QList<FilterRow> sortRows()
{
    // The ten values follow the order in the comment above. An invalid QVariant is a NULL value,
    // and row 6 is NULL in every column.
    const QVariant null;
    // Ties are built into the rows: ids 2 and 3 share Num_ 3 and Flag_ 1 and differ only in the
    // case of Name_, while ids 1 and 7 share Name_ and Stamp_. Each sort row therefore checks both
    // value order and the fall-back to id.
    return {
        {1, {"beta", null, -5, 0, 2.5, null, null, day(2024, 1, 2, 10), null, null}},
        {2, {"Alpha", null, 3, 1, -1.25, null, null, day(2024, 1, 2, 9), null, null}},
        {3, {"alpha", null, 3, 1, -10.0, null, null, day(1899, 12, 29), null, null}},
        {4, {"Gamma", null, 100000, 0, 0.0, null, null, day(2030, 5, 5), null, null}},
        {5, {"delta", null, -40000, 1, 1e9, null, null, null, null, null}},
        {6, {null, null, null, null, null, null, null, null, null, null}},
        {7, {"beta", null, -2000000000, 0, 7.0, null, null, day(2024, 1, 2, 10), null, null}},
    };
}

// Reads the ids straight from the key list the table built, without moving the cursor. Comparing
// the result with walkedIds shows whether navigation follows that list.
QList<int> keyListIds(const TFilterTable &table)
{
    QList<int> ids;
    for (int i = 0; i < table.keyList().size(); ++i)
        ids << table.keyList().identifier(i).toInt();
    return ids;
}

// The ids met walking the table with the dataset navigation.
QList<int> walkedIds(TFilterTable &table)
{
    QList<int> ids;
    // Moves the table's own cursor, so after the loop the table stands at its end.
    for (table.GotoFirst(); !table.AtEnd(); table.GotoNext())
        ids << int(table.idField()->asInteger());
    return ids;
}

// A second session on the same database, as another user.
class OtherUser
{
public:
    // Gives this object a session of its own with user name OTHER and the test database's
    // parameters under the alias Kest, so its statements do not go through the fixture's session.
    explicit OtherUser(const TestDatabase &db)
    {
        m_session.setUserName(QStringLiteral("OTHER"));
        m_session.addAlias(QStringLiteral("Kest"), db.params());
        m_database = m_session.database(QStringLiteral("Kest"));
    }
    // The table under test is not told about these statements; the tests check what it notices on
    // its own when it reads again.
    void run(const QString &sql) { m_database->connection().execute(sql); }

private:
    Engine::Session m_session;
    Engine::Database *m_database = nullptr;
};

// Conditions are added and setSortOrFilter(true) is set before open(), so opening builds a key
// list. Tests that skip this (seekMatching, countCache) open in plain mode instead.
std::unique_ptr<TFilterTable> openTable(FilterFixture &fixture, const QStringList &sorts, const Definition &filter = {})
{
    auto table = std::make_unique<TFilterTable>(fixture.database(), QStringLiteral("FltRec"));
    table->Sorts = sorts;
    for (const TFilteritem &condition : filter)
        table->filter().add(condition);
    table->setSortOrFilter(true);
    table->open();
    return table;
}

} // namespace

class TestFilterTable : public QObject
{
    Q_OBJECT

private slots:
    void sortsValuesAsValues_data();
    void sortsValuesAsValues();
    void filtersAndSorts_data();
    void filtersAndSorts();
    void preselectionLetsThroughWhatMemoryMatches_data() { addBackendColumn(); addBackendRows("preselection"); }
    void preselectionLetsThroughWhatMemoryMatches();
    void emptyRecordSet_data() { addBackendColumn(); addBackendRows("empty"); }
    void emptyRecordSet();
    void navigationDropsVanishedRecords_data() { addBackendColumn(); addBackendRows("vanished"); }
    void navigationDropsVanishedRecords();
    void refreshRecordsFollowsOtherUsers_data() { addBackendColumn(); addBackendRows("refresh"); }
    void refreshRecordsFollowsOtherUsers();
    void changedRecordsReadsTheChangeTable_data() { addBackendColumn(); addBackendRows("changes"); }
    void changedRecordsReadsTheChangeTable();
    void bookmarksAndLocating_data() { addBackendColumn(); addBackendRows("bookmarks"); }
    void bookmarksAndLocating();
    void seekMatching_data() { addBackendColumn(); addBackendRows("seek"); }
    void seekMatching();
    void countCache_data() { addBackendColumn(); addBackendRows("count"); }
    void countCache();
    void scanEventsInOrder_data() { addBackendColumn(); addBackendRows("events"); }
    void scanEventsInOrder();
    void emulatedRangeConditions_data() { addBackendColumn(); addBackendRows("range"); }
    void emulatedRangeConditions();
    void definitionRoundTrip_data() { addBackendColumn(); addBackendRows("definition"); }
    void definitionRoundTrip();
    void storedNamesAreChecked_data() { addBackendColumn(); addBackendRows("stored names"); }
    void storedNamesAreChecked();
    void labelsFromFieldNames_data();
    void labelsFromFieldNames();
};

// Each row is added once per backend, with the backend prefixed to its name, and every backend
// must give the same order.
void TestFilterTable::sortsValuesAsValues_data()
{
    addBackendColumn();
    QTest::addColumn<QStringList>("sorts");
    QTest::addColumn<QList<int>>("expected");
    for (const Backend backend : testBackends()) {
        const QString b = backend == Backend::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgresql");
        const auto row = [&](const char *name, const QStringList &sorts, const QList<int> &expected) {
            QTest::newRow(qPrintable(b + u' ' + QLatin1String(name))) << backend << sorts << expected;
        };
        // Flag_ 1 sorts first. NULL sorts together with the no values, so 6 falls between 4 and 7
        // by id rather than after 7.
        row("yes before no", {"Flag_"}, {2, 3, 5, 1, 4, 6, 7});
        // NULL comes first, then -2000000000 (7) up to 100000 (4). Ids 2 and 3 tie at 3 and keep
        // id order.
        row("integers: NULL, negatives, any size", {"Num_"}, {6, 7, 5, 1, 2, 3, 4});
        // 6 (NULL) comes first, then -10, -1.25, 0, 2.5, 7 and 1e9. Negatives compare by value,
        // not as text.
        row("floats: negatives in numeric order", {"Amount_"}, {6, 3, 2, 4, 1, 7, 5});
        // Alpha (2) and alpha (3) compare equal and fall back to id, as do the two beta rows 1 and
        // 7. Gamma (4) sorting after delta (5) shows that case is ignored.
        row("texts without regard to case, ties by id", {"Name_"}, {6, 2, 3, 1, 7, 5, 4});
        // Amount_ reorders the alpha tie so that 3 (-10) comes before 2 (-1.25). The beta tie, 1
        // (2.5) and 7 (7.0), already agrees with id order.
        row("second sort field breaks ties", {"Name_", "Amount_"}, {6, 3, 2, 1, 7, 5, 4});
        // 5 and 6 have no stamp and come first by id. 1899-12-29 (3) sorts before the 2024 stamps,
        // and 9:00 on id 2 sorts before 10:00 on ids 1 and 7.
        row("date-times by time, before 1900 too", {"Stamp_"}, {5, 6, 3, 2, 1, 7, 4});
        row("no sort: identifier order", {}, {1, 2, 3, 4, 5, 6, 7});
    }
}

void TestFilterTable::sortsValuesAsValues()
{
    QFETCH(Backend, backend);
    QFETCH(QStringList, sorts);
    QFETCH(QList<int>, expected);
    KEST_TEST_DATABASE(db, backend);
    FilterFixture fixture(*db);
    fixture.fill(sortRows());
    auto table = openTable(fixture, sorts);
    // keyListIds is only meaningful in key-list mode, so this guards the comparisons below.
    QVERIFY(table->isKeyListMode());
    QCOMPARE(keyListIds(*table), expected);
    QCOMPARE(walkedIds(*table), expected);
    QCOMPARE(table->RecNum(), qint64(expected.size()));
    // Backwards as well.
    QList<int> backwards;
    // The backwards walk prepends each id, so it equals expected only if GotoPrior visits the list
    // exactly in reverse.
    for (table->GotoLast(); !table->AtStart(); table->GotoPrior())
        backwards.prepend(int(table->idField()->asInteger()));
    QCOMPARE(backwards, expected);
}

void TestFilterTable::filtersAndSorts_data()
{
    addBackendColumn();
    QTest::addColumn<Definition>("filter");
    QTest::addColumn<QList<int>>("expected");
    for (const Backend backend : testBackends()) {
        const QString b = backend == Backend::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgresql");
        const auto row = [&](const char *name, const Definition &filter, const QList<int> &expected) {
            QTest::newRow(qPrintable(b + u' ' + QLatin1String(name))) << backend << filter << expected;
        };
        // Results are sorted by Amount_ (see filtersAndSorts), so the yes rows 2, 3 and 5 come
        // back as 3 (-10), 2 (-1.25), 5 (1e9).
        row("yes/no list", {Cond("Flag_", "Yes")}, {3, 2, 5});
        // ALP matches inside both Alpha and alpha, whatever their case.
        row("text contains, any case", {Cond("Name_", "ALP")}, {3, 2});
        // With whole, a value must equal the entire name, case ignored. Gamma (4) and both beta
        // rows match; alpha and delta do not.
        row("text list OR'd, whole", {Cond("Name_", QStringList{"beta", "gamma"}).whole()}, {4, 1, 7});
        // Every non-null name contains an a, so only id 6, whose name is NULL, passes the negated
        // condition.
        row("negated text", {Cond("Name_", "a").negated()}, {6});
        // Both bounds are inclusive: -40000 (5) and 3 (2 and 3) are in, as is -5 (1). -2000000000
        // and 100000 fall outside.
        row("integer range", {Cond::range("Num_", "-40000", "3")}, {3, 2, 1, 5});
        // Conditions on different levels are combined with AND: of the no rows, only 1 and 7 also
        // contain bet.
        row("two levels AND", {Cond("Flag_", "No"), Cond("Name_", "bet").level(2)}, {1, 7});
    }
}

void TestFilterTable::filtersAndSorts()
{
    QFETCH(Backend, backend);
    QFETCH(Definition, filter);
    QFETCH(QList<int>, expected);
    KEST_TEST_DATABASE(db, backend);
    FilterFixture fixture(*db);
    fixture.fill(sortRows());
    auto table = openTable(fixture, {"Amount_"}, filter);
    QCOMPARE(keyListIds(*table), expected);
    QCOMPARE(walkedIds(*table), expected);
}

// Characters outside ASCII that upper-case into ASCII letters, and wildcard
// characters in values: the embedded pre-selection must not lose them.
void TestFilterTable::preselectionLetsThroughWhatMemoryMatches()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    FilterFixture fixture(*db);
    const QVariant null;
    // Ids 3 and 4 differ where id 3 holds the LIKE wildcards % and _. A pattern that let them
    // through unescaped would match both rows.
    fixture.fill({{1, {QString::fromUtf8("\u017Fun"), null, 1}},   // long s: upper-cases to S
                  {2, {QStringLiteral("SUN"), null, 2}},
                  {3, {QStringLiteral("100%_done"), null, 3}},
                  {4, {QStringLiteral("100 done"), null, 4}},
                  {5, {QString::fromUtf8("d\u0131sk"), null, 5}}}); // dotless i: upper-cases to I
    TFilterList list;
    // Each pair is a one-condition definition and the ids filterTableIds must return. sun must
    // find the long-s row, %_ only the literal text, and matchCase must leave out ſun, which
    // equals SUN only after upper-casing.
    for (const auto &[condition, expected] : std::vector<std::pair<Definition, QList<int>>>{
             {{Cond("Name_", "sun")}, {1, 2}},
             {{Cond("Name_", "%_")}, {3}},
             {{Cond("Name_", "DISK").whole()}, {5}},
             {{Cond("Name_", "SUN").matchCase()}, {2}},
             {{Cond("Num_", QStringList{"2", "5"})}, {2, 5}},
         }) {
        // definitionList turns the condition list into the TFilterList that filterTableIds takes.
        const TFilterList definition = definitionList(condition);
        QCOMPARE(fixture.filterTableIds(definition), expected);
    }
}

void TestFilterTable::emptyRecordSet()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    FilterFixture fixture(*db);
    fixture.fill(sortRows());
    // No name contains this text, so the set is empty while the table stays open.
    auto table = openTable(fixture, {"Name_"}, {Cond("Name_", "no such name")});
    QVERIFY(table->AtStart());
    QVERIFY(table->AtEnd());
    QCOMPARE(table->RecNum(), qint64(0));
    // Position is 0 on an empty set; on a non-empty set it counts from 1 (see
    // navigationDropsVanishedRecords).
    QCOMPARE(table->Position(), qint64(0));
    table->GotoNext();
    // Stepping past either end of an empty set must leave both the start and the end state in
    // place.
    table->GotoPrior();
    QVERIFY(table->AtEnd() && table->AtStart());
}

void TestFilterTable::navigationDropsVanishedRecords()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    FilterFixture fixture(*db);
    fixture.fill(sortRows());
    // The set is the names containing an a, sorted by Name_; 6 has no name and is left out.
    auto table = openTable(fixture, {"Name_"}, {Cond("Name_", "a")});
    table->setRowLifetime(0); // every step reads again, as a user paging slowly does
    QCOMPARE(keyListIds(*table), (QList<int>{2, 3, 1, 7, 5, 4}));
    table->GotoFirst();
    QCOMPARE(table->idField()->asInteger(), 2);

    OtherUser other(*db);
    // The two changes hit the record right after the cursor (3) and the one after that (1), so a
    // single GotoNext has to skip both.
    other.run(QStringLiteral("DELETE FROM FltRec WHERE Id_ = 3"));
    other.run(QStringLiteral("UPDATE FltRec SET Name_ = 'zzz' WHERE Id_ = 1"));

    table->GotoNext();
    QCOMPARE(table->idField()->asInteger(), 7); // 3 deleted, 1 no longer matches
    // The stale ids are removed from the key list, not merely skipped during the step.
    QCOMPARE(keyListIds(*table), (QList<int>{2, 7, 5, 4}));
    QCOMPARE(table->RecNum(), qint64(4));
    // Position counts from 1: 7 is now second in 2, 7, 5, 4.
    QCOMPARE(table->Position(), qint64(2));
    QCOMPARE(walkedIds(*table), (QList<int>{2, 7, 5, 4}));

    // A block read more slowly than the rows' lifetime (here: every row is
    // past it as soon as it is read) still counts what it found: no record
    // that is there drops out.
    table->setRowLifetime(-1);
    QCOMPARE(walkedIds(*table), (QList<int>{2, 7, 5, 4}));
    QCOMPARE(keyListIds(*table), (QList<int>{2, 7, 5, 4}));
}

void TestFilterTable::refreshRecordsFollowsOtherUsers()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    FilterFixture fixture(*db);
    fixture.fill(sortRows());
    // The set is 2, 3, 1, 7, 5, 4, so two steps land on 3 at position 2.
    auto table = openTable(fixture, {"Name_"}, {Cond("Name_", "a")});
    table->GotoFirst();
    table->GotoNext();
    QCOMPARE(table->idField()->asInteger(), 3);

    OtherUser other(*db);
    other.run(QStringLiteral("UPDATE FltRec SET Name_ = 'aardvark' WHERE Id_ = 6"));   // joins the set, first
    other.run(QStringLiteral("UPDATE FltRec SET Name_ = 'zzz' WHERE Id_ = 1"));        // leaves it
    other.run(QStringLiteral("UPDATE FltRec SET Name_ = 'Zulu a' WHERE Id_ = 2"));     // moves to the end

    // The ids include a record that joins the set (6), one that leaves it (1), one that moves (2)
    // and one that does not exist (99). The call returns true because the set changed.
    QVERIFY(table->RefreshRecords({6, 1, 2, 99}));
    // aardvark (6) sorts first, 1 is gone, and Zulu a (2) sorts after Gamma because case is
    // ignored.
    QCOMPARE(keyListIds(*table), (QList<int>{6, 3, 7, 5, 4, 2}));
    QCOMPARE(table->idField()->asInteger(), 3); // the current record stays current
    // 3 keeps position 2 because 6 took the place at the front that 2 left.
    QCOMPARE(table->Position(), qint64(2));
    QVERIFY(!table->RefreshRecords({5})); // unchanged record: same set
    QCOMPARE(keyListIds(*table), (QList<int>{6, 3, 7, 5, 4, 2}));
}

void TestFilterTable::changedRecordsReadsTheChangeTable()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    FilterFixture fixture(*db);
    fixture.fill(sortRows());
    // Each row of this table names a changed FltRec record in Id_ and numbers the change in
    // Change_ID.
    Engine::TableDef changes;
    changes.name = QStringLiteral("FltChg");
    changes.fields = {{QStringLiteral("Id_"), Engine::FieldType::Integer, 0, true},
                      {QStringLiteral("Change_ID"), Engine::FieldType::Integer, 0, true}};
    changes.indexes = {{QString(), {QStringLiteral("Id_"), QStringLiteral("Change_ID")}, true, true, false, false}};
    fixture.database()->createTable(changes);
    OtherUser other(*db);
    // Change 1 is written before the table opens.
    other.run(QStringLiteral("INSERT INTO FltChg (Id_, Change_ID) VALUES (4, 1)"));

    Engine::Table changeTable(fixture.database(), QStringLiteral("FltChg"));
    TFilterTable table(fixture.database(), QStringLiteral("FltRec"));
    table.ChangeTable = &changeTable;
    table.ChangeFieldName = QStringLiteral("Change_ID");
    table.Sorts = {QStringLiteral("Name_")};
    table.setSortOrFilter(true);
    table.open();
    // Opening records the highest Change_ID already present, which is 1.
    QCOMPARE(table.lastChangeSeen(), qint64(1));

    QList<qint64> ids;
    qint64 last = 0;
    // Change 1 was taken in at open, so nothing is reported and last becomes 1 even though 0 was
    // passed in.
    table.ChangedRecords(ids, last);
    QCOMPARE(last, qint64(1));
    QVERIFY(ids.isEmpty());
    // Three new changes, two of them on record 5.
    other.run(QStringLiteral("INSERT INTO FltChg (Id_, Change_ID) VALUES (5, 2), (2, 3), (5, 4)"));
    table.ChangedRecords(ids, last);
    // Each changed record is reported once, in the order of its first change, and last is the
    // highest Change_ID read.
    QCOMPARE(ids, (QList<qint64>{5, 2}));
    QCOMPARE(last, qint64(4));
    table.ChangedRecords(ids, last);
    QCOMPARE(ids.size(), 2);
}

void TestFilterTable::bookmarksAndLocating()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    FilterFixture fixture(*db);
    fixture.fill(sortRows());
    auto table = openTable(fixture, {"Name_"}, {Cond("Name_", "a")});
    table->GotoFirst();
    // The set is 2, 3, 1, 7, 5, 4, so MoveBy(3) from the first record lands on the fourth, 7.
    table->MoveBy(3);
    QCOMPARE(table->idField()->asInteger(), 7);
    // The bookmark stays in use until FreeBookmark releases it at the end.
    TFilterBookMarkRec *mark = table->GetBookmark();
    table->GotoFirst();
    QVERIFY(table->GotoBookmark(mark));
    QCOMPARE(table->idField()->asInteger(), 7);
    // After the jump, Position reports 7 as the fourth record.
    QCOMPARE(table->Position(), qint64(4));

    // LocateID ignores the filter; LocateMatching does not move to a record outside it.
    QVERIFY(table->LocateID(6));
    QCOMPARE(table->idField()->asInteger(), 6);
    QVERIFY(table->GotoBookmark(mark));
    // 6 has no name and so lies outside the filter. The failed locate leaves the cursor where
    // GotoBookmark put it.
    QVERIFY(!table->LocateMatching(6));
    QCOMPARE(table->idField()->asInteger(), 7);
    QVERIFY(table->LocateMatching(4));
    QCOMPARE(table->idField()->asInteger(), 4);
    QVERIFY(!table->LocateID(99));

    // With a row lifetime of 0 the bookmarked row is read again, so the deletion is seen and the
    // jump fails.
    table->setRowLifetime(0);
    OtherUser other(*db);
    other.run(QStringLiteral("DELETE FROM FltRec WHERE Id_ = 7"));
    QVERIFY(!table->GotoBookmark(mark));
    // The bookmark is released even after a failed jump.
    table->FreeBookmark(mark);
}

void TestFilterTable::seekMatching()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    FilterFixture fixture(*db);
    fixture.fill(sortRows());
    TFilterTable table(fixture.database(), QStringLiteral("FltRec"));
    table.filter().add(Cond("Flag_", "Yes"));
    table.BlockScanning = true; // plain mode: the filter only guides seeking
    table.open();
    // Without setSortOrFilter(true) no key list is built, even though a filter is set.
    QVERIFY(!table.isKeyListMode());
    int tried = 0;
    // Adds up the counts passed to OnSeekRecord during the seeks; the total is checked at the end
    // to be above zero.
    table.OnSeekRecord = [&](TFilterTable &, int count) { tried += count; };
    // The yes rows in id order are 2, 3 and 5. Each seek steps only among these and skips 1, 4, 6
    // and 7.
    QVERIFY(table.SeekMatching(TFilterTable::SeekFirst));
    QCOMPARE(table.idField()->asInteger(), 2);
    QVERIFY(table.SeekMatching(TFilterTable::SeekNext));
    QCOMPARE(table.idField()->asInteger(), 3);
    QVERIFY(table.SeekMatching(TFilterTable::SeekLast));
    QCOMPARE(table.idField()->asInteger(), 5);
    QVERIFY(table.SeekMatching(TFilterTable::SeekPrior));
    QCOMPARE(table.idField()->asInteger(), 3);
    QVERIFY(table.SeekMatching(TFilterTable::SeekPrior));
    // There is no yes row before 2, so the seek fails and the cursor stays on 2.
    QVERIFY(!table.SeekMatching(TFilterTable::SeekPrior));
    QCOMPARE(table.idField()->asInteger(), 2);
    QVERIFY(tried > 0);
}

void TestFilterTable::countCache()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    FilterFixture fixture(*db);
    fixture.fill(sortRows());
    TFilterTable table(fixture.database(), QStringLiteral("FltRec"));
    // With no sort or filter the table opens in plain mode, and RecNum counts all seven rows.
    table.open();
    QVERIFY(!table.isKeyListMode());
    QCOMPARE(table.RecNum(), qint64(7));
    OtherUser other(*db);
    other.run(QStringLiteral("INSERT INTO FltRec (Id_, Name_) VALUES (8, 'eta')"));
    QCOMPARE(table.RecNum(), qint64(7)); // a recent count is reused
    // With the cache off, RecNum counts again and sees the other user's row 8.
    table.UseCountCache = false;
    QCOMPARE(table.RecNum(), qint64(8));
    // MaxID and MinID give the highest and lowest Id_, here 8 and 1.
    QCOMPARE(table.MaxID(), qint64(8));
    QCOMPARE(table.MinID(), qint64(1));
}

void TestFilterTable::scanEventsInOrder()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    FilterFixture fixture(*db);
    fixture.fill(sortRows());
    TFilterTable table(fixture.database(), QStringLiteral("FltRec"));
    QStringList events;
    table.BeforeScan = [&](TFilterTable &) { events << "BeforeScan"; };
    table.OnPercentStart = [&](TFilterTable &) { events << "Start"; };
    // OnPercentChange may fire any number of times, so repeated entries are merged into one and
    // the expected list does not depend on how often it fires.
    table.OnPercentChange = [&](TFilterTable &) {
        if (events.isEmpty() || events.back() != QLatin1String("Change"))
            events << "Change";
    };
    table.OnPercentStop = [&](TFilterTable &) { events << "Stop"; };
    table.AfterScan = [&](TFilterTable &t) {
        events << "AfterScan";
        // Scanning() is still true inside AfterScan; once open has returned it is false.
        QVERIFY(t.Scanning());
    };
    table.Sorts = {QStringLiteral("Name_")};
    table.setSortOrFilter(true);
    table.open();
    QCOMPARE(events, (QStringList{"BeforeScan", "Start", "Change", "Stop", "AfterScan"}));
    QVERIFY(!table.Scanning());
    // percentPosition ends at 7, the number of rows scanned.
    QCOMPARE(table.percentPosition(), qint64(7));

    // A report walking the set drives the same progress events.
    events.clear();
    // setScanning(true) makes the walk that follows report progress. Reaching the end stops the
    // scan, and no BeforeScan or AfterScan is raised.
    table.setScanning(true);
    int rows = 0;
    for (table.GotoFirst(); !table.AtEnd(); table.GotoNext())
        ++rows;
    QCOMPARE(rows, 7);
    QCOMPARE(events, (QStringList{"Start", "Change", "Stop"}));
    QVERIFY(!table.Scanning());
}

void TestFilterTable::emulatedRangeConditions()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    FilterFixture fixture(*db);
    fixture.fill(sortRows());
    FilterTableHooks::Hooks hooks;
    // indexEmulation returning true selects emulated indexes. The range hook then supplies the
    // range conditions for an index name, and only ByFlag gets any.
    hooks.indexEmulation = [](const TFilterTable &) { return true; };
    hooks.range = [](TFilterTable &table, const QString &index) {
        TFilterList conditions;
        if (index == QLatin1String("ByFlag"))
            conditions.add(Cond("Flag_", "Yes").whole());
        table.setRangeConditions(conditions);
    };
    // Scope is declared before the table, so it is destroyed after the table and covers the
    // table's whole lifetime.
    FilterTableHooks::Scope scope(hooks);
    TFilterTable table(fixture.database(), QStringLiteral("FltRec"));
    table.setIndexName(QStringLiteral("ByFlag"));
    // With the range active, the hook's Flag_ Yes condition applies, so the walk sees only 2, 3
    // and 5.
    table.setRangeActive(true);
    table.open();
    QCOMPARE(table.IndexName(), QStringLiteral("ByFlag"));
    QCOMPARE(walkedIds(table), (QList<int>{2, 3, 5}));
    // Dropping the range returns every row in id order.
    table.setRangeActive(false);
    QCOMPARE(walkedIds(table), (QList<int>{1, 2, 3, 4, 5, 6, 7}));
}

void TestFilterTable::definitionRoundTrip()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    FilterFixture fixture(*db);
    fixture.fill(sortRows());
    auto table = openTable(fixture, {"Name_", "Amount_"}, {Cond("Name_", "a")});
    table->SetTitle(QStringLiteral("Names with an a"));
    table->Columns = {QStringLiteral("Id_"), QStringLiteral("Name_"), QStringLiteral("Amount_")};
    table->RangeList = {QStringLiteral("Num_=1=9")};
    TIniMemo ini;
    // The definition is written to sections named after the prefix, such as Tab1:Table, with the
    // first title line stored as TitleLine.0.
    table->SaveDefinition(&ini, QStringLiteral("Tab1"));
    QCOMPARE(ini.ReadString(QStringLiteral("Tab1:Table"), QStringLiteral("TableName"), QString()), QStringLiteral("FltRec"));
    QCOMPARE(ini.ReadString(QStringLiteral("Tab1:Table"), QStringLiteral("TitleLine.0"), QString()), QStringLiteral("Names with an a"));

    // Built without a table name; LoadDefinition takes it from the stored TableName.
    TFilterTable loaded(fixture.database());
    loaded.SetTitle(QStringLiteral("Kept title"));
    // excludeTitle makes loading keep the title the table already has.
    loaded.IniOptions = FiltSortIniOption::excludeTitle;
    QVERIFY(loaded.LoadDefinition(ini, QStringLiteral("Tab1")));
    QCOMPARE(loaded.Title(), QStringLiteral("Kept title"));
    QCOMPARE(loaded.Sorts, (QStringList{"Name_", "Amount_"}));
    QCOMPARE(loaded.RangeList, (QStringList{"Num_=1=9"}));
    QCOMPARE(loaded.Columns, (QStringList{"Id_", "Name_", "Amount_"}));
    QVERIFY(loaded.SortOrFilter());
    // The loaded definition reopens with the same filter and sorts, so its key list matches the
    // original's.
    QCOMPARE(keyListIds(loaded), keyListIds(*table));
    // Only the stored Columns stay visible, and Price_ is not one of them.
    QVERIFY(!loaded.fieldByName(QStringLiteral("Price_"))->isVisible());

    // EraseDefinition removes the prefix's sections; Table and Filters are checked here.
    loaded.EraseDefinition(ini, QStringLiteral("Tab1"));
    QVERIFY(!ini.SectionExists(QStringLiteral("Tab1:Table")));
    QVERIFY(!ini.SectionExists(QStringLiteral("Tab1:Filters")));
    // A null ini target makes SaveDefinition throw KestError.
    QVERIFY_THROWS_EXCEPTION(KestError, table->SaveDefinition(nullptr, QString()));
}

void TestFilterTable::storedNamesAreChecked()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    FilterFixture fixture(*db);
    fixture.fill(sortRows());
    TIniMemo ini;
    // Each stored index, sort and field name carries extra SQL text after a plain name.
    ini.SetText(QStringLiteral("[T:Table]\r\nTableName=FltRec\r\nIndexName=Nope; DROP TABLE FltRec\r\nSortOrFilter=1\r\n"
                               "[T:Sorts]\r\nName_ desc, (SELECT 1)=\r\nAmount_=\r\n"
                               "[T:Fields]\r\nId_=1\r\nName_; DELETE FROM FltRec=1\r\n"));
    TFilterTable table(fixture.database());
    QVERIFY(table.LoadDefinition(ini, QStringLiteral("T")));
    // Only plain names survive: the sort with desc and a subquery is dropped while Amount_ is
    // kept, the field list keeps Id_, and the index name is cleared.
    QCOMPARE(table.Sorts, (QStringList{"Amount_"}));
    QCOMPARE(table.Columns, (QStringList{"Id_"}));
    QCOMPARE(table.IndexName(), QString());
    // All seven rows are still there, so none of the extra statements ran.
    QCOMPARE(table.RecNum(), qint64(7));

    // A table name that is not a plain existing name makes LoadDefinition throw.
    ini.SetText(QStringLiteral("[T:Table]\r\nTableName=FltRec; DROP TABLE FltRec\r\n"));
    try {
        table.LoadDefinition(ini, QStringLiteral("T"));
        QFAIL("an unknown table was accepted");
    } catch (const KestError &error) {
        // Only this fixed prefix is checked; the text after File: is not.
        QVERIFY(error.message().startsWith(QStringLiteral("Unable to read table information: \rFile: ")));
    }
    // After the failed load the table is not active and FltRec still exists.
    QVERIFY(!table.isActive());
    QVERIFY(fixture.database()->tableExists(QStringLiteral("FltRec")));
}

void TestFilterTable::labelsFromFieldNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    // Underscores at the ends are dropped, and inner ones become spaces.
    QTest::newRow("leading and trailing _") << "_Closed_By_" << "Closed By";
    // Each word gets a capital first letter and the rest in lower case.
    QTest::newRow("words capitalised") << "EXT_status" << "Ext Status";
    // Desc is replaced by the full word.
    QTest::newRow("Desc") << "Desc" << "Description";
    // MI keeps both capitals, unlike EXT, which becomes Ext.
    QTest::newRow("Mi") << "_MI" << "MI";
    // A run of spaces becomes a single space.
    QTest::newRow("spaces") << "due  date" << "Due Date";
}

void TestFilterTable::labelsFromFieldNames()
{
    QFETCH(QString, name);
    QFETCH(QString, label);
    // labelFromFieldName is static and needs no table or database.
    QCOMPARE(TFilterTable::labelFromFieldName(name), label);
}

QTEST_GUILESS_MAIN(TestFilterTable)
#include "test_filter_table.moc"
