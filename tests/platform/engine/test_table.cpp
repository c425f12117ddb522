// Tables over every backend: paging in index order with NULLs and case,
// ranges, searching, bookmarks, editing with events and retries, lost-update
// protection between sessions, calculated fields, master-detail, links.

#include "engine_fixture.h"
#include "platform/engine/data_source.h"
#include "platform/engine/day_text.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/query.h"

using namespace Engine;

namespace {

// The same names in mixed case and with NULLs, on two teams.
const QList<std::tuple<int, QString, int>> Rows = {
    {1, "delta", 1}, {2, "Alpha", 2}, {3, QString(), 1}, {4, "charlie", 2}, {5, "Bravo", 1},
    {6, "alpha", 1}, {7, "echo", 2},  {8, QString(), 2}, {9, "Foxtrot", 1}, {10, "golf", 2},
    {11, "hotel", 1}, {12, "India", 2},
};

// Counts every notification a data link receives, one counter per kind, so a test can check how
// many of each a table sent. Nothing else is kept: not the field passed to recordChanged, and not
// the order the calls came in.
class RecordingLink : public DataLink
{
public:
    // Every counter starts at zero and only grows. A test that wants to count from a later point
    // zeroes one by hand, as the link test does with active after attaching.
    int active = 0, changed = 0, scrolled = 0, record = 0, editing = 0, updates = 0;
    void activeChanged() override { ++active; }
    void dataSetChanged() override { ++changed; }
    void dataSetScrolled() override { ++scrolled; }
    void recordChanged(Field *) override { ++record; }
    void editingChanged() override { ++editing; }
    void updateData() override { ++updates; }
};

// Two sessions with the filled person table open, as two users have it.
struct TwoSessions
{
    // Both fixtures open the same test database. The person table is created and filled through
    // the first only, and the second session sees those rows because they share the database.
    // Members are built in declaration order, so both fixtures exist before the tables that take
    // their databases.
    explicit TwoSessions(const TestDatabase &db) : first(db), second(db)
    {
        first.database->createTable(peopleTable());
        first.fill(Rows);
        mine.open();
        theirs.open();
    }

    // Both on the record with this Id_.
    bool bothOn(int id) { return mine.locate({"Id_"}, {id}) && theirs.locate({"Id_"}, {id}); }

    // The session that creates and fills the table; the second only reads and writes what is
    // already there.
    EngineFixture first;
    EngineFixture second;
    // Declared after the fixtures, so the tables are built after them and destroyed before them.
    // Each table works through its own session's database.
    Table mine{first.database, "Person"};
    Table theirs{second.database, "Person"};
};

} // namespace

// Defines a _data function named after the test. It adds the backend column and one row per test
// backend, each row named after its backend. Because the macro is used inside the private slots
// section, the generated function is itself a slot, and QTest runs it as that test's data
// function.
#define BACKEND_ROWS(function)                                                                       \
    void function##_data()                                                                           \
    {                                                                                                \
        addBackendColumn();                                                                          \
        for (Engine::Backend b : testBackends())                                                     \
            QTest::newRow(qPrintable(Engine::backendName(b))) << b;                                  \
    }

// Each test runs once per backend and builds its own fixture and tables. No state carries from one
// test or backend row to the next.
class TestTable : public QObject
{
    Q_OBJECT

private slots:
    BACKEND_ROWS(walksEveryPageBothWays)
    void walksEveryPageBothWays();
    BACKEND_ROWS(nextPageSeesWritesMadeWhileReadingThePageBefore)
    void nextPageSeesWritesMadeWhileReadingThePageBefore();
    BACKEND_ROWS(secondaryIndexOrdersWithoutCaseAndNullsFirst)
    void secondaryIndexOrdersWithoutCaseAndNullsFirst();
    BACKEND_ROWS(rangesCountsAndPositions)
    void rangesCountsAndPositions();
    BACKEND_ROWS(findKeyNearestLocateAndLookup)
    void findKeyNearestLocateAndLookup();
    BACKEND_ROWS(bookmarksSurviveMoves)
    void bookmarksSurviveMoves();
    BACKEND_ROWS(rowsByKeyAloneAndInBlocks)
    void rowsByKeyAloneAndInBlocks();
    BACKEND_ROWS(insertEditDeleteWithEvents)
    void insertEditDeleteWithEvents();
    BACKEND_ROWS(keyViolationKeepsTheRecordAndRetries)
    void keyViolationKeepsTheRecordAndRetries();
    BACKEND_ROWS(requiredFieldAndBadValues)
    void requiredFieldAndBadValues();
    BACKEND_ROWS(datesSurviveAnEdit)
    void datesSurviveAnEdit();
    BACKEND_ROWS(textsFitTheirFieldAlikeOnEveryBackend)
    void textsFitTheirFieldAlikeOnEveryBackend();
    BACKEND_ROWS(concurrentChangesAreNeverLost)
    void concurrentChangesAreNeverLost();
    BACKEND_ROWS(changedRecordIsOverwrittenOnlyWhenAsked)
    void changedRecordIsOverwrittenOnlyWhenAsked();
    BACKEND_ROWS(aValueWrittenUnderAnEditIsNoConflict)
    void aValueWrittenUnderAnEditIsNoConflict();
    BACKEND_ROWS(editingHoldsNoLock)
    void editingHoldsNoLock();
    BACKEND_ROWS(firstReadsAnewOnceTheOpenedPageWasLeft)
    void firstReadsAnewOnceTheOpenedPageWasLeft();
    BACKEND_ROWS(explicitTransactionsAndSavepoints)
    void explicitTransactionsAndSavepoints();
    BACKEND_ROWS(calculatedFieldsAndMasterDetail)
    void calculatedFieldsAndMasterDetail();
    BACKEND_ROWS(linksHearStateAndMoves)
    void linksHearStateAndMoves();
    BACKEND_ROWS(queriesBindByNameAndPosition)
    void queriesBindByNameAndPosition();
    BACKEND_ROWS(statementCacheKeepsOnlyRecentTexts)
    void statementCacheKeepsOnlyRecentTexts();
    BACKEND_ROWS(servicesCopyRenamePackVerify)
    void servicesCopyRenamePackVerify();
    BACKEND_ROWS(missingTableAndIndex)
    void missingTableAndIndex();
    BACKEND_ROWS(fieldsFirstReadMidWalk)
    void fieldsFirstReadMidWalk();
    BACKEND_ROWS(emptyFieldsTakeColumnDefaults)
    void emptyFieldsTakeColumnDefaults();
};

// Walks a table of 700 rows page by page, forward and back, and counts moves at both ends.
void TestTable::walksEveryPageBothWays()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EngineFixture f(*db);
    f.database->createTable(peopleTable());
    QList<std::tuple<int, QString, int>> many;
    QStringList ids;
    // Ids 1 to 700, with teams 0, 1 and 2 by id % 3.
    for (int i = 1; i <= 700; ++i) {
        many.append({i, QStringLiteral("n%1").arg(i), i % 3});
        ids.append(QString::number(i));
    }
    f.fill(many);

    Table table(f.database, "Person");
    // Seven rows a page: 700 rows make exactly 100 pages, so both walks cross every page boundary.
    table.setPageSize(7);
    table.open();
    QVERIFY(table.bof());
    QCOMPARE(walk(table, "Id_"), ids);
    QVERIFY(table.eof());
    QCOMPARE(table.fieldByName("Id_")->asInteger(), 700); // Eof keeps the last record
    // The backward walk is checked against the same ascending id list as the forward one.
    QCOMPARE(walkBackwards(table, "Id_"), ids);
    QCOMPARE(table.recordCount(), 700);

    table.first();
    // From the first record, 300 steps forward land on id 301, and recNo counts from one, giving
    // 301 as well.
    QCOMPARE(table.moveBy(300), 300);
    QCOMPARE(table.fieldByName("Id_")->asInteger(), 301);
    QCOMPARE(table.recNo(), 301);
    // From 301 only 300 steps back exist, so moveBy reports -300, stops on the first record and
    // sets bof.
    QCOMPARE(table.moveBy(-500), -300);
    QVERIFY(table.bof());
    QCOMPARE(table.fieldByName("Id_")->asInteger(), 1);
}

void TestTable::nextPageSeesWritesMadeWhileReadingThePageBefore()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EngineFixture f(*db);
    f.database->createTable(peopleTable());
    QList<std::tuple<int, QString, int>> odd;
    // Odd ids 1 to 1401 make 701 rows and leave even ids free, so new rows fall between existing
    // ones.
    for (int i = 1; i <= 1401; i += 2)
        odd.append({i, QStringLiteral("n%1").arg(i), 0});
    f.fill(odd);

    // Far enough into the scan that the pages come at full size, and the
    // server may be asked for the next one before it is needed.
    Table table(f.database, "Person");
    // Pages of fifty; the loop reads up to id 799 and stops with 801 current.
    table.setPageSize(50);
    table.open();
    QStringList seen;
    while (!table.eof() && table.fieldByName("Id_")->asInteger() < 801) {
        seen.append(table.fieldByName("Id_")->asString());
        table.next();
    }
    // Rows written meanwhile on the same connection, on the pages still to come.
    Table writer(f.database, "Person");
    writer.open();
    // 840 and 900 fall on pages not yet read, and 1402 lies past the last stored row. The removal
    // takes out 1001, also on a page still to come.
    for (int id : {840, 900, 1402}) {
        writer.insert();
        writer.fieldByName("Id_")->setValue(id);
        writer.post();
    }
    QVERIFY(writer.locate({"Id_"}, {1001}));
    writer.remove();

    while (!table.eof()) {
        seen.append(table.fieldByName("Id_")->asString());
        table.next();
    }
    QVERIFY(seen.contains("840"));
    QVERIFY(seen.contains("900"));
    QVERIFY(seen.contains("1402"));
    QVERIFY(!seen.contains("1001"));
    // 701 stored, three inserted and one removed: 703 ids seen, and the containment checks show
    // the new ones arrive and the removed one does not.
    QCOMPARE(seen.size(), 701 + 3 - 1);
}

void TestTable::secondaryIndexOrdersWithoutCaseAndNullsFirst()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EngineFixture f(*db);
    f.database->createTable(peopleTable());
    f.fill(Rows);

    Table table(f.database, "Person");
    table.setPageSize(2);
    table.setIndexName("NAME_IDX");
    table.open();
    // In NAME_IDX the NULL names of ids 3 and 8 come first. The names then follow without case:
    // Alpha(2) and alpha(6), Bravo, charlie, delta, echo, Foxtrot, golf, hotel, India. With two
    // rows a page, this order must hold across five page boundaries.
    const QStringList expected = {"3", "8", "2", "6", "5", "4", "1", "7", "9", "10", "11", "12"};
    QCOMPARE(walk(table, "Id_"), expected);
    QCOMPARE(walkBackwards(table, "Id_"), expected);

    // TEAM_IDX covers these fields and compares names with case: capitals first.
    table.setIndexFieldNames("Team_;Name_");
    // Team 1 gives NULL(3), then the capitals Bravo(5) and Foxtrot(9), then alpha(6), delta(1) and
    // hotel(11). Team 2 gives NULL(8), Alpha(2), India(12), charlie(4), echo(7) and golf(10).
    QCOMPARE(walk(table, "Id_"), (QStringList{"3", "5", "9", "6", "1", "11", "8", "2", "12", "4", "7", "10"}));
    // After setIndexFieldNames, indexFields reports the two fields under the table's own spelling
    // of their names.
    QCOMPARE(table.indexFields(), (QStringList{table.fieldByName("Team_")->fieldName(), table.fieldByName("Name_")->fieldName()}));
}

void TestTable::rangesCountsAndPositions()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EngineFixture f(*db);
    f.database->createTable(peopleTable());
    f.fill(Rows);

    Table table(f.database, "Person");
    table.setIndexName("TEAM_IDX");
    table.open();
    // A range on the first index field alone takes all six people of team 2, in TEAM_IDX order.
    table.setRange({2}, {2});
    QCOMPARE(walk(table, "Id_"), (QStringList{"8", "2", "12", "4", "7", "10"}));
    QCOMPARE(table.recordCount(), 6);
    table.last();
    // recNo counts within the range, so the last of the six is number 6.
    QCOMPARE(table.recNo(), 6);

    table.setRange({1, "c"}, {2, "b"}); // from team 1 name "c" to team 2 name "b"
    // Case matters in TEAM_IDX. Team 1 keeps delta and hotel, which sort at or after "c", and
    // drops Bravo, Foxtrot and alpha, which sort before it. Team 2 keeps NULL, Alpha and India,
    // which sort at or before "b", and drops charlie and the rest.
    QCOMPARE(walk(table, "Id_"), (QStringList{"1", "11", "8", "2", "12"}));

    // No team lies between 5 and 9, so the range is empty: eof and bof together, with count and
    // recNo both zero.
    table.setRange({5}, {9});
    QVERIFY(table.isEmpty());
    QVERIFY(table.eof() && table.bof());
    QCOMPARE(table.recordCount(), 0);
    QCOMPARE(table.recNo(), 0);
    // A new record cancelled in an empty range leaves it empty: no record of
    // the range read before comes back.
    table.insert();
    table.cancel();
    QVERIFY(table.isEmpty());
    table.edit(); // an empty range inserts
    QCOMPARE(table.state(), Engine::DatasetState::Insert);
    table.cancel();
    QVERIFY(table.isEmpty());

    table.cancelRange();
    QCOMPARE(table.recordCount(), 12);
    // Three bound values are refused on an index of two fields.
    QVERIFY_THROWS_EXCEPTION(EngineError, table.setRange({1, "a", 3}, {1, "a", 3}));
}

// Records read by their keys, as sorted record sets read them: one key alone
// (a record located by its identifier) and blocks, on a single-field and on a
// two-field key; missing keys are left out.
void TestTable::rowsByKeyAloneAndInBlocks()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EngineFixture f(*db);
    f.database->createTable(peopleTable());
    f.fill(Rows);
    TableDef pairs;
    pairs.name = QStringLiteral("Pair");
    pairs.fields = {{QStringLiteral("Team_"), FieldType::Integer, 0, true},
                    {QStringLiteral("Seat_"), FieldType::Integer, 0, true},
                    {QStringLiteral("Name_"), FieldType::String, 20, false}};
    pairs.indexes = {{QString(), {QStringLiteral("Team_"), QStringLiteral("Seat_")}, true, true, false, false}};
    f.database->createTable(pairs);
    for (const auto &[team, seat, name] : {std::tuple{1, 1, "one-one"}, {1, 2, "one-two"}, {2, 1, "two-one"}}) {
        Query insert(f.database, QStringLiteral("INSERT INTO Pair (Team_, Seat_, Name_) VALUES (?, ?, ?)"));
        insert.setParam(0, team);
        insert.setParam(1, seat);
        insert.setParam(2, QString::fromLatin1(name));
        insert.execSql();
    }

    // Derives from Table only to bring fetchByKeys and KeyBlockRows into reach of the test. It
    // adds a helper that turns fetched rows into sorted key texts.
    struct KeyReader : Table
    {
        using Table::Table;
        using Table::fetchByKeys;
        using Table::KeyBlockRows;
        // The keys of the rows read, as text ("1/2" for two fields), sorted.
        QStringList keysOf(const std::vector<QVariantList> &rows) const
        {
            QStringList keys;
            for (const QVariantList &row : rows) {
                QStringList parts;
                for (const QVariant &value : primaryKeyOfRow(row))
                    parts << value.toString();
                keys << parts.join(u'/');
            }
            // Sorting makes every check independent of the order in which fetchByKeys returns its
            // rows.
            keys.sort();
            return keys;
        }
    };
    KeyReader people(f.database, "Person");
    people.open();
    QCOMPARE(people.keysOf(people.fetchByKeys({{4}})), QStringList{"4"});
    // A key with no row gives an empty result, not an error.
    QVERIFY(people.fetchByKeys({{99}}).empty());
    // Key 99 is dropped while 2 and 12 are found. Sorted as text, "12" comes before "2".
    QCOMPARE(people.keysOf(people.fetchByKeys({{2}, {99}, {12}})), (QStringList{"12", "2"}));
    QList<QVariantList> block;
    // A full block of keys counting up from 1. Keys past the twelve stored ids match nothing, so
    // the size equals the stored rows.
    for (int id = 1; id <= KeyReader::KeyBlockRows; ++id)
        block << QVariantList{id};
    QCOMPARE(people.fetchByKeys(block).size(), size_t(Rows.size()));

    KeyReader seats(f.database, "Pair");
    seats.open();
    QCOMPARE(seats.keysOf(seats.fetchByKeys({{1, 2}})), QStringList{"1/2"});
    // On the two-field key a row is found only when both parts match, and team 2 has only seat 1.
    QVERIFY(seats.fetchByKeys({{2, 2}}).empty());
    QCOMPARE(seats.keysOf(seats.fetchByKeys({{2, 1}, {1, 1}})), (QStringList{"1/1", "2/1"}));
}

void TestTable::findKeyNearestLocateAndLookup()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EngineFixture f(*db);
    f.database->createTable(peopleTable());
    f.fill(Rows);

    Table table(f.database, "Person");
    table.setIndexName("NAME_IDX");
    table.open();
    // NAME_IDX ignores case, so "ECHO" finds echo, id 7.
    QVERIFY(table.findKey({"ECHO"}));
    QCOMPARE(table.fieldByName("Id_")->asInteger(), 7);
    table.next();
    QCOMPARE(table.fieldByName("Id_")->asInteger(), 9); // the pages continue from the found record
    QVERIFY(!table.findKey({"zulu"}));
    QCOMPARE(table.fieldByName("Id_")->asInteger(), 9); // not found: the position stays

    // The nearest key at or after "d" is delta, id 1.
    table.findNearest({"d"});
    QCOMPARE(table.fieldByName("Id_")->asInteger(), 1);
    table.findNearest({"zz"});
    QCOMPARE(table.fieldByName("Id_")->asInteger(), 12); // nothing beyond: the last record

    // With case, only the lower-case alpha, id 6, matches.
    QVERIFY(table.locate({"Name_"}, {"alpha"}));
    QCOMPARE(table.fieldByName("Id_")->asInteger(), 6);
    QVERIFY(table.locate({"Name_"}, {"ALPHA"}, LocateCaseInsensitive));
    QCOMPARE(table.fieldByName("Id_")->asInteger(), 2); // first in index order
    // With a partial key and no case, "fox" matches the start of Foxtrot, id 9.
    QVERIFY(table.locate({"Name_"}, {"fox"}, LocateCaseInsensitive | LocatePartialKey));
    QCOMPARE(table.fieldByName("Id_")->asInteger(), 9);
    // A NULL in the values matches a NULL name: in team 2 that is id 8.
    QVERIFY(table.locate({"Team_", "Name_"}, {2, QVariant()}));
    QCOMPARE(table.fieldByName("Id_")->asInteger(), 8);
    // The quotes and SQL text are compared as plain data: nothing matches, and the table keeps its
    // twelve rows.
    QVERIFY(!table.locate({"Name_"}, {"x'; DROP TABLE Person; --"}));
    QCOMPARE(table.recordCount(), 12);

    QCOMPARE(table.lookup({"Id_"}, {4}, "Name_").toString(), QStringLiteral("charlie"));
    // lookup returns a null variant for a key with no row, while locate on an unknown field name
    // throws.
    QVERIFY(table.lookup({"Id_"}, {99}, "Name_").isNull());
    QVERIFY_THROWS_EXCEPTION(EngineError, table.locate({"Nope_"}, {1}));
}

void TestTable::bookmarksSurviveMoves()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EngineFixture f(*db);
    f.database->createTable(peopleTable());
    f.fill(Rows);

    Table table(f.database, "Person");
    table.setIndexName("NAME_IDX");
    table.setPageSize(2);
    table.open();
    // Five steps from the first record in NAME_IDX order (3, 8, 2, 6, 5, 4) land on id 4, on the
    // third page of two.
    table.moveBy(5);
    const Dataset::Bookmark mark = table.bookmark();
    const qint64 id = table.fieldByName("Id_")->asInteger();
    // last() leaves the pages near the mark, so going back has to find the marked record again.
    table.last();
    QVERIFY(table.gotoBookmark(mark));
    QCOMPARE(table.fieldByName("Id_")->asInteger(), id);

    Table other(f.database, "Person");
    other.open();
    QVERIFY(other.locate({"Id_"}, {id}));
    // Once another table deletes the marked record, gotoBookmark reports false rather than moving.
    other.remove();
    QVERIFY(!table.gotoBookmark(mark));
}

void TestTable::insertEditDeleteWithEvents()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EngineFixture f(*db);
    f.database->createTable(peopleTable());
    f.fill(Rows);

    Table table(f.database, "Person");
    QStringList events;
    table.beforeInsert = [&](Dataset &) { events << "beforeInsert"; };
    // onNewRecord sets Team_ to 7 before anything is typed, and the post below keeps it.
    table.onNewRecord = [&](Dataset &d) {
        events << "newRecord";
        d.fieldByName("Team_")->setValue(7);
    };
    table.afterInsert = [&](Dataset &) { events << "afterInsert"; };
    table.beforeEdit = [&](Dataset &) { events << "beforeEdit"; };
    table.beforePost = [&](Dataset &) { events << "beforePost"; };
    table.afterPost = [&](Dataset &) { events << "afterPost"; };
    table.beforeCancel = [&](Dataset &) { events << "beforeCancel"; };
    table.beforeDelete = [&](Dataset &) { events << "beforeDelete"; };
    table.afterDelete = [&](Dataset &) { events << "afterDelete"; };
    table.open();

    table.insert();
    QCOMPARE(table.state(), DatasetState::Insert);
    table.fieldByName("Id_")->setValue(50);
    // Quotes, a semicolon, a comment marker and non-ASCII letters must come back unchanged. Note_
    // takes a text of twenty thousand characters.
    table.fieldByName("Name_")->setValue("O'Neil; \"quoted\" -- ünïcode");
    table.fieldByName("Note_")->setValue(QString(20000, u'n'));
    table.post();
    // insert() alone sends beforeInsert, newRecord and afterInsert; beforePost and afterPost come
    // only with post.
    QCOMPARE(events, (QStringList{"beforeInsert", "newRecord", "afterInsert", "beforePost", "afterPost"}));
    QCOMPARE(table.state(), DatasetState::Browse);
    QCOMPARE(table.fieldByName("Id_")->asInteger(), 50);
    QCOMPARE(table.fieldByName("Team_")->asInteger(), 7);
    QCOMPARE(table.fieldByName("Name_")->asString(), QStringLiteral("O'Neil; \"quoted\" -- ünïcode"));
    QCOMPARE(table.recordCount(), 13);

    events.clear();
    table.edit();
    table.fieldByName("Score_")->setValue(2.5);
    table.fieldByName("Born_")->setValue(QStringLiteral("1899-12-29 06:00:00"));
    table.post();
    QCOMPARE(events, (QStringList{"beforeEdit", "beforePost", "afterPost"}));
    QCOMPARE(table.lookup({"Id_"}, {50}, "Score_").toDouble(), 2.5);
    // Day numbers count from 1899-12-30. The 29th at 06:00 reads back as -1.25: one whole day
    // back, with the quarter day of the time on the same side.
    QCOMPARE(table.lookup({"Id_"}, {50}, "Born_").toDouble(), -1.25);

    table.edit();
    table.fieldByName("Name_")->setValue("changed");
    table.cancel();
    QCOMPARE(table.fieldByName("Name_")->asString(), QStringLiteral("O'Neil; \"quoted\" -- ünïcode"));

    // Inserting then cancelling returns to the record that was current.
    table.insert();
    table.cancel();
    QCOMPARE(table.fieldByName("Id_")->asInteger(), 50);

    events.clear();
    table.first();
    // In primary key order the second record is id 2.
    table.next(); // id 2
    table.remove();
    QCOMPARE(events, (QStringList{"beforeDelete", "afterDelete"}));
    // After the removal the table holds the twelve fill rows less id 2, plus id 50.
    QCOMPARE(table.fieldByName("Id_")->asInteger(), 3); // the next record becomes current
    QCOMPARE(table.recordCount(), 12);

    // Changing the key moves the record to its new place.
    table.edit();
    table.fieldByName("Id_")->setValue(99);
    table.post();
    // 99 is larger than every other id, so the record now sits last and the next step reaches eof.
    QCOMPARE(table.fieldByName("Id_")->asInteger(), 99);
    table.next();
    QVERIFY(table.eof());
}

void TestTable::keyViolationKeepsTheRecordAndRetries()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EngineFixture f(*db);
    f.database->createTable(peopleTable());
    f.fill(Rows);

    Table table(f.database, "Person");
    table.open();
    table.insert();
    // Id 5 is taken, so post fails with KeyViolation and leaves the record in Insert state with
    // what was typed.
    table.fieldByName("Id_")->setValue(5);
    table.fieldByName("Name_")->setValue("typed");
    try {
        table.post();
        QFAIL("a duplicate key was accepted");
    } catch (const EngineError &error) {
        QCOMPARE(error.code(), ErrorCode::KeyViolation);
    }
    QCOMPARE(table.state(), DatasetState::Insert);
    QCOMPARE(table.fieldByName("Name_")->asString(), QStringLiteral("typed"));

    // The post-error handler raises the number and asks for a retry, inside an open transaction.
    int retries = 0;
    // Each key violation moves Id_ up by one and asks for a retry. The post tries 5, then 6, and
    // so on through 12, and lands on 13.
    table.onPostError = [&](Dataset &d, const EngineError &error) {
        if (error.code() != ErrorCode::KeyViolation)
            return DataAction::Fail;
        ++retries;
        d.fieldByName("Id_")->setValue(d.fieldByName("Id_")->asInteger() + 1);
        return DataAction::Retry;
    };
    // The retries run inside the caller's transaction, which is committed only after post returns.
    f.database->startTransaction();
    table.post();
    f.database->commit();
    QCOMPARE(retries, 8); // 5 .. 12 are taken
    QCOMPARE(table.fieldByName("Id_")->asInteger(), 13);
    QCOMPARE(table.recordCount(), 13);

    // Abort turns the error into AbortOperation instead of EngineError, and the record stays in
    // Insert state.
    table.onPostError = [](Dataset &, const EngineError &) { return DataAction::Abort; };
    table.insert();
    table.fieldByName("Id_")->setValue(1);
    bool aborted = false;
    try {
        table.post();
    } catch (const AbortOperation &) {
        aborted = true;
    }
    QVERIFY(aborted);
    QCOMPARE(table.state(), DatasetState::Insert);
}

void TestTable::requiredFieldAndBadValues()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EngineFixture f(*db);
    f.database->createTable(peopleTable());

    Table table(f.database, "Person");
    table.open();
    QVERIFY(table.isEmpty());
    table.insert();
    // Id_ is left empty, so post fails with RequiredField.
    table.fieldByName("Name_")->setValue("no key");
    try {
        table.post();
        QFAIL("a record without its key was accepted");
    } catch (const EngineError &error) {
        QCOMPARE(error.code(), ErrorCode::RequiredField);
    }
    // Each value is checked as it is set, even while inserting: a name past forty characters, a
    // team number out of range, and texts that are neither a number nor a date are all refused.
    QVERIFY_THROWS_EXCEPTION(EngineError, table.fieldByName("Name_")->setValue(QString(41, u'x')));
    QVERIFY_THROWS_EXCEPTION(EngineError, table.fieldByName("Team_")->setValue(40000));
    QVERIFY_THROWS_EXCEPTION(EngineError, table.fieldByName("Score_")->setValue("twelve"));
    QVERIFY_THROWS_EXCEPTION(EngineError, table.fieldByName("Born_")->setValue("soon"));
    table.cancel();
    // After cancel the table browses, and setting a value in browse state is refused.
    QVERIFY_THROWS_EXCEPTION(EngineError, table.fieldByName("Name_")->setValue("browse state"));
}

void TestTable::datesSurviveAnEdit()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EngineFixture f(*db);
    TableDef dated;
    dated.name = "Dated";
    dated.fields = {{"Id_", FieldType::Integer, 0, true},
                    {"Day_", FieldType::Date, 0, false},
                    {"At_", FieldType::Time, 0, false},
                    {"When_", FieldType::DateTime, 0, false},
                    {"Name_", FieldType::String, 20, false}};
    dated.indexes = {{QString(), {"Id_"}, true, true, false, false}};
    f.database->createTable(dated);
    // A locale whose short forms have two-digit years and no seconds: "3/4/26 1:05 PM".
    const QLocale previous;
    // The default locale is process-wide. The scope guard puts the previous one back even when a
    // check fails and the test returns early.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restoreLocale = qScopeGuard([&] { QLocale::setDefault(previous); });

    const qint64 march4 = DayText::daysFromCivil(2026, 3, 4);
    // 13:05:07.250 in milliseconds: (13*60+5)*60+7 is 47107 seconds, and times 1000 plus 250 gives
    // 47107250.
    const qint64 afternoon = ((13 * 60 + 5) * 60 + 7) * 1000 + 250;
    Table table(f.database, "Dated");
    table.open();
    table.insert();
    table.fieldByName("Id_")->setValue(1);
    // Day_ gets the day at midnight, At_ the time on day zero, and When_ both.
    table.fieldByName("Day_")->setValue(DayText::join(march4, 0));
    table.fieldByName("At_")->setValue(DayText::join(0, afternoon));
    table.fieldByName("When_")->setValue(DayText::join(march4, afternoon));
    table.post();
    // refresh reads the stored row again, so later checks see what the backend kept.
    table.refresh();
    const auto stored = [&](const char *field) {
        return DayText::fromDayNumber(table.fieldByName(field)->asDateTime(), FieldType::DateTime);
    };

    // What the controls show, written back unchanged, changes nothing.
    table.edit();
    // text() shows four-digit years and milliseconds despite the locale's short forms. Writing it
    // back therefore loses nothing, and isModified stays false.
    for (const char *field : {"Day_", "At_", "When_"})
        table.fieldByName(field)->setText(table.fieldByName(field)->text());
    QVERIFY(!table.isModified());
    table.fieldByName("Name_")->setValue("renamed");
    table.post();
    table.refresh();
    QCOMPARE(stored("Day_"), QStringLiteral("2026-03-04 00:00:00"));
    QCOMPARE(stored("At_"), QStringLiteral("1899-12-30 13:05:07.250"));
    QCOMPARE(stored("When_"), QStringLiteral("2026-03-04 13:05:07.250"));

    // An edited text is written as it reads, four-digit year and seconds.
    QCOMPARE(table.fieldByName("When_")->text(), QStringLiteral("3/4/2026 1:05:07.250 PM"));
    table.edit();
    // Texts are read in the United States order month/day/year, on a twelve-hour clock.
    table.fieldByName("When_")->setText(QStringLiteral("3/5/2026 1:05:08 PM"));
    table.fieldByName("Day_")->setText(QStringLiteral("3/4/2027"));
    table.fieldByName("At_")->setText(QStringLiteral("11:05:07 PM"));
    table.post();
    table.refresh();
    QCOMPARE(stored("When_"), QStringLiteral("2026-03-05 13:05:08"));
    QCOMPARE(stored("Day_"), QStringLiteral("2027-03-04 00:00:00"));
    // A time entered alone keeps the zero day, 1899-12-30.
    QCOMPARE(stored("At_"), QStringLiteral("1899-12-30 23:05:07"));
}

void TestTable::textsFitTheirFieldAlikeOnEveryBackend()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EngineFixture f(*db);
    f.database->createTable(peopleTable());
    f.fill(Rows);
    // PostgreSQL reports its field names in lower case; the text is the same otherwise.
    const QString tooLong = QStringLiteral("invalid value for field 'name_': the text is longer than 40 characters.");

    Table table(f.database, "Person");
    table.open();
    QVERIFY(table.locate({"Id_"}, {1}));

    // Forty characters outside the Basic Multilingual Plane fit a string(40)
    // field, as the server counts them; a forty-first does not.
    const QString faces = QString::fromUcs4(std::u32string(40, U'\U0001F600').c_str(), 40);
    table.edit();
    table.fieldByName("Name_")->setValue(faces);
    table.post();
    table.refresh();
    QCOMPARE(table.fieldByName("Name_")->asString(), faces);
    table.edit();
    try {
        table.fieldByName("Name_")->setValue(faces + QStringLiteral("x"));
        QFAIL("a text longer than its field was taken");
    } catch (const EngineError &error) {
        // The message is compared in lower case, so the field name reads the same on every
        // backend.
        QCOMPARE(error.message().toLower(), tooLong);
    }

    // A value put into the record past the field's own check is refused
    // before anything is written, with the same code and text on every backend.
    table.setRecordValue(table.fieldByName("Name_")->index(), QString(41, u'x'));
    try {
        table.post();
        QFAIL("a text longer than its field was written");
    } catch (const EngineError &error) {
        QCOMPARE(EngineError::codeText(error.code()), EngineError::codeText(ErrorCode::InvalidValue));
        QCOMPARE(error.message().toLower(), tooLong);
    }
    table.cancel();
    // A direct count confirms the refused post stored no name longer than forty.
    Query counted(f.database, "select count(*) from Person where length(Name_) > 40");
    counted.open();
    QCOMPARE(counted.field(0)->asInteger(), 0);

    // Plain SQL: PostgreSQL refuses the long text with the engine's code for
    // it; SQLite takes it, and such a record, stored before the check, stays
    // readable and can still be edited in its other fields.
    Query longer(f.database, "update Person set Name_ = '" + QString(50, u'y') + "' where Id_ = 2");
    // The PostgreSQL case returns here; what follows runs only on SQLite.
    if (backend == Backend::PostgreSQL) {
        try {
            longer.execSql();
            QFAIL("PostgreSQL took a text longer than its column");
        } catch (const EngineError &error) {
            QCOMPARE(EngineError::codeText(error.code()), EngineError::codeText(ErrorCode::InvalidValue));
        }
        return;
    }
    longer.execSql();
    QVERIFY(table.locate({"Id_"}, {2}));
    QCOMPARE(table.fieldByName("Name_")->asString(), QString(50, u'y'));
    table.edit();
    // Setting the long name back as it reads must not trip the length check, so the Score_ change
    // posts and the fifty characters stay.
    table.fieldByName("Name_")->setText(table.fieldByName("Name_")->text());
    table.fieldByName("Score_")->setValue(8.5);
    table.post();
    table.refresh();
    QCOMPARE(table.fieldByName("Score_")->asFloat(), 8.5);
    QCOMPARE(table.fieldByName("Name_")->asString(), QString(50, u'y'));
}

void TestTable::firstReadsAnewOnceTheOpenedPageWasLeft()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EngineFixture f(*db);
    EngineFixture other(*db);
    f.database->createTable(peopleTable());
    f.fill(Rows);
    // Each insert goes through the second fixture's own table, so mine learns of it only by
    // reading the database again.
    const auto insertFirst = [&](int id) {
        Table theirs(other.database, "Person");
        theirs.open();
        theirs.insert();
        theirs.fieldByName("Id_")->setValue(id);
        theirs.fieldByName("Name_")->setValue(QStringLiteral("new"));
        theirs.post();
    };

    // open() reads the first page; a first() straight after it may take that
    // page, but once the table moved, read, wrote or refreshed, first() reads anew.
    Table mine(f.database, "Person");
    mine.open();
    QCOMPARE(mine.fieldByName("Id_")->asInteger(), 1);
    // Id 0 sorts before 1, so it shows only if first() reads the table again.
    insertFirst(0);
    mine.next();
    mine.prior();
    QCOMPARE(mine.fieldByName("Id_")->asInteger(), 1); // the page in hand
    mine.first();
    QCOMPARE(mine.fieldByName("Id_")->asInteger(), 0);

    mine.close();
    // Each case reopens mine first, so the page read by open is again the one in hand when the
    // next change lands.
    mine.open();
    insertFirst(-1);
    mine.refresh();
    mine.first();
    QCOMPARE(mine.fieldByName("Id_")->asInteger(), -1);

    mine.close();
    mine.open();
    insertFirst(-2);
    mine.edit();
    mine.fieldByName("Name_")->setValue(QStringLiteral("edited"));
    mine.post();
    mine.first();
    QCOMPARE(mine.fieldByName("Id_")->asInteger(), -2);

    // An empty table has no page to keep.
    Engine::TableDef nobody = peopleTable();
    nobody.name = QStringLiteral("Nobody");
    f.database->createTable(nobody);
    Table empty(f.database, "Nobody");
    empty.open();
    QVERIFY(empty.eof());
    empty.first();
    // first() on an empty table sets eof and bof together.
    QVERIFY(empty.eof() && empty.bof());
}

void TestTable::concurrentChangesAreNeverLost()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    TwoSessions sessions(*db);
    Table &mine = sessions.mine;
    Table &theirs = sessions.theirs;
    // Both tables stand on id 4 before either edits.
    QVERIFY(sessions.bothOn(4));

    // Different fields: both changes land.
    mine.edit();
    theirs.edit();
    mine.fieldByName("Name_")->setValue("mine");
    theirs.fieldByName("Score_")->setValue(99.5);
    // Theirs posts Score_ first. Mine's later post writes only Name_, so Score_ 99.5 survives.
    theirs.post();
    mine.post();
    mine.refresh();
    QCOMPARE(mine.fieldByName("Name_")->asString(), QStringLiteral("mine"));
    QCOMPARE(mine.fieldByName("Score_")->asFloat(), 99.5);

    // The same field: the second writer is told, the first one's value stays.
    theirs.refresh();
    mine.edit();
    theirs.edit();
    theirs.fieldByName("Name_")->setValue("theirs");
    theirs.post();
    mine.fieldByName("Name_")->setValue("mine again");
    try {
        mine.post();
        QFAIL("an edit overwrote another session's change");
    } catch (const EngineError &error) {
        // "Record Changed", which callers tell apart from a record that is gone.
        QCOMPARE(EngineError::codeText(error.code()), QStringLiteral("0x2813"));
    }
    // The refused post leaves mine in Edit with its typed value, so the caller can still cancel or
    // try again.
    QCOMPARE(mine.state(), DatasetState::Edit);
    mine.cancel();
    mine.refresh();
    QCOMPARE(mine.fieldByName("Name_")->asString(), QStringLiteral("theirs"));

    // A record deleted meanwhile.
    mine.edit();
    // Theirs deletes id 4 while mine is editing, so mine's post finds no row.
    theirs.remove();
    mine.fieldByName("Name_")->setValue("too late");
    try {
        mine.post();
        QFAIL("an edit of a deleted record succeeded");
    } catch (const EngineError &error) {
        QCOMPARE(error.code(), ErrorCode::RecordDeleted);
    }
    mine.cancel();
    // With the record gone, mine cannot delete it either.
    QVERIFY_THROWS_EXCEPTION(EngineError, mine.remove());
}

// A field this client wrote to the row itself (another statement, same
// client) while the record was edited: the record takes it as stored, and
// the post neither writes it back nor takes it for another user's change.
void TestTable::aValueWrittenUnderAnEditIsNoConflict()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    TwoSessions sessions(*db);
    Table &mine = sessions.mine;
    Table &theirs = sessions.theirs;
    QVERIFY(sessions.bothOn(4));
    mine.edit();
    mine.fieldByName("Name_")->setValue("mine");
    Field *team = mine.fieldByName("Team_");
    team->setValue(5); // without the call below the post would meet "Record Changed"
    theirs.edit();
    theirs.fieldByName("Team_")->setValue(9);
    theirs.post();
    // Tells mine that 9 is now stored for Team_. The field takes 9 as its value and as the stored
    // value the post compares against, replacing the 5 typed before.
    mine.storedValueWritten(team->index(), 9);
    QCOMPARE(team->asInteger(), qint64(9));
    // The post writes Name_ only. Team_ is neither written back nor taken for another user's
    // change.
    mine.post();
    theirs.refresh();
    QCOMPARE(theirs.fieldByName("Name_")->asString(), QStringLiteral("mine"));
    QCOMPARE(theirs.fieldByName("Team_")->asInteger(), qint64(9));
    // Only in edit state.
    QVERIFY_THROWS_EXCEPTION(EngineError, mine.storedValueWritten(team->index(), 1));
}

void TestTable::changedRecordIsOverwrittenOnlyWhenAsked()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    TwoSessions sessions(*db);
    Table &mine = sessions.mine;
    Table &theirs = sessions.theirs;
    QVERIFY(sessions.bothOn(4));
    mine.edit();
    mine.fieldByName("Name_")->setValue("mine");
    mine.fieldByName("Score_")->setValue(1.5);
    theirs.edit();
    theirs.fieldByName("Name_")->setValue("theirs");
    theirs.fieldByName("Team_")->setValue(7);
    theirs.post();

    // A plain retry meets the same guard again: it ends with the error at once.
    QList<int> codes;
    // Records each error code and always asks for a plain retry.
    mine.onPostError = [&](Dataset &, const EngineError &error) {
        codes.append(error.code());
        return DataAction::Retry;
    };
    try {
        mine.post();
        QFAIL("a plain retry overwrote another session's change");
    } catch (const EngineError &error) {
        QCOMPARE(error.code(), ErrorCode::RecordChanged);
    }
    // The handler ran once: the retry met RecordChanged again, and post threw at once instead of
    // asking again.
    QCOMPARE(codes, QList<int>{ErrorCode::RecordChanged});
    QCOMPARE(mine.state(), DatasetState::Edit);
    theirs.refresh();
    QCOMPARE(theirs.fieldByName("Name_")->asString(), QStringLiteral("theirs"));

    // "No, overwrite": the retry reads what is stored now and writes this
    // edit's fields over it; their change to a field this edit left alone stays.
    codes.clear();
    // Answers RecordChanged with an overwriting retry and anything else with Fail.
    mine.onPostError = [&](Dataset &, const EngineError &error) {
        codes.append(error.code());
        return error.code() == ErrorCode::RecordChanged ? DataAction::RetryOverwriting : DataAction::Fail;
    };
    mine.post();
    QCOMPARE(codes, QList<int>{ErrorCode::RecordChanged});
    QCOMPARE(mine.state(), DatasetState::Browse);
    theirs.refresh();
    QCOMPARE(theirs.fieldByName("Name_")->asString(), QStringLiteral("mine"));
    // Mine's Name_ and Score_ replace theirs, while the Team_ of 7, which mine left alone, stays.
    QCOMPARE(theirs.fieldByName("Score_")->asFloat(), 1.5);
    QCOMPARE(theirs.fieldByName("Team_")->asInteger(), 7);

    // Deleted while the question was on screen: overwriting finds nothing, "Record Deleted".
    mine.edit();
    mine.fieldByName("Name_")->setValue("mine again");
    theirs.edit();
    theirs.fieldByName("Name_")->setValue("theirs again");
    theirs.post();
    codes.clear();
    // Deletes the row through theirs before answering, so the overwriting retry finds nothing.
    mine.onPostError = [&](Dataset &, const EngineError &error) {
        codes.append(error.code());
        if (error.code() != ErrorCode::RecordChanged)
            return DataAction::Fail;
        theirs.remove();
        return DataAction::RetryOverwriting;
    };
    QVERIFY_THROWS_EXCEPTION(EngineError, mine.post());
    // The second call carries RecordDeleted and is answered with Fail, so post throws and mine
    // stays in Edit.
    QCOMPARE(codes, (QList<int>{ErrorCode::RecordChanged, ErrorCode::RecordDeleted}));
    QCOMPARE(mine.state(), DatasetState::Edit);
    mine.cancel();
    // The twelve rows less id 4, deleted by theirs, leave eleven.
    QCOMPARE(mine.recordCount(), 11);
}

void TestTable::editingHoldsNoLock()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Engine::ConnectionParams params = db->params();
    // A two-second busy wait: a lock held by the reader would make the writer fail after it.
    params.busyTimeoutMs = 2000;
    EngineFixture first(*db);
    first.database->createTable(peopleTable());
    first.fill(Rows);

    Table reader(first.database, "Person");
    reader.setPageSize(3);
    reader.open();
    reader.next();
    // Pages of three; the reader stands on its second record with an unposted change.
    reader.edit();
    reader.fieldByName("Name_")->setValue("being typed");

    // Another session writes and commits while the first one is paging and editing.
    Engine::Session otherSession;
    // A session of its own for the same database, so its writes go through another connection.
    otherSession.addAlias("Kest", params);
    Table writer(otherSession.database("Kest"), "Person");
    writer.open();
    writer.insert();
    writer.fieldByName("Id_")->setValue(77);
    // This post and its commit must get through while the reader is paging with an edit open.
    writer.post();
    QCOMPARE(writer.recordCount(), 13);

    reader.post();
    // The reader's post succeeds after the other write, and its count includes id 77.
    QCOMPARE(reader.recordCount(), 13);
}

void TestTable::explicitTransactionsAndSavepoints()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EngineFixture f(*db);
    f.database->createTable(peopleTable());
    f.fill(Rows);

    Table table(f.database, "Person");
    table.open();
    f.database->startTransaction();
    QVERIFY(f.database->inTransaction());
    table.insert();
    table.fieldByName("Id_")->setValue(20);
    table.post();
    table.insert();
    table.fieldByName("Id_")->setValue(1); // refused, in a savepoint of its own
    QVERIFY_THROWS_EXCEPTION(EngineError, table.post());
    table.cancel();
    table.insert();
    table.fieldByName("Id_")->setValue(21);
    table.post();
    // Rolling back removes 20 and 21, so after refresh the table again has its twelve rows.
    f.database->rollback();
    table.refresh();
    QCOMPARE(table.recordCount(), 12);

    // A refused row between two accepted ones takes neither with it.
    f.database->startTransaction();
    table.insert();
    table.fieldByName("Id_")->setValue(20);
    table.post();
    table.insert();
    table.fieldByName("Id_")->setValue(20);
    // The duplicate 20 is refused in its own savepoint, which leaves the first 20 in place.
    QVERIFY_THROWS_EXCEPTION(EngineError, table.post());
    table.cancel();
    table.insert();
    table.fieldByName("Id_")->setValue(21);
    table.post();
    f.database->commit();
    // Twelve rows plus the committed 20 and 21 make fourteen.
    QCOMPARE(table.recordCount(), 14);
}

void TestTable::calculatedFieldsAndMasterDetail()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EngineFixture f(*db);
    f.database->createTable(peopleTable());
    f.fill(Rows);
    TableDef teams;
    teams.name = "Team";
    teams.fields = {{"Team_", FieldType::SmallInt, 0, true}, {"Title_", FieldType::String, 40, false}};
    teams.indexes = {{QString(), {"Team_"}, true, true, false, false}};
    f.database->createTable(teams);
    Table teamTable(f.database, "Team");
    teamTable.open();
    for (int t = 1; t <= 3; ++t) {
        teamTable.insert();
        teamTable.fieldByName("Team_")->setValue(t);
        teamTable.fieldByName("Title_")->setValue(QStringLiteral("Team %1").arg(t));
        teamTable.post();
    }

    Table people(f.database, "Person");
    // A calculated field of sixty characters, added before open. Its value is set by onCalcFields.
    Field *label = people.addCalculatedField("Label_", FieldType::String, 60);
    int calculations = 0;
    people.onCalcFields = [&](Dataset &d) {
        ++calculations;
        // Confirms the handler is called in CalcFields state.
        QCOMPARE(d.state(), DatasetState::CalcFields);
        d.fieldByName("Label_")->setValue(d.fieldByName("Name_")->asString().toUpper() + "/"
                                          + d.fieldByName("Team_")->asString());
    };
    DataSource teamSource(&teamTable);
    people.setIndexName("TEAM_IDX");
    // People shows only the rows whose Team_ matches the current team record, in TEAM_IDX order.
    people.setMasterSource(&teamSource);
    people.setMasterFields("Team_");
    people.open();
    teamTable.first();
    QCOMPARE(walk(people, "Id_"), (QStringList{"3", "5", "9", "6", "1", "11"}));
    people.first();
    // Id 3 has no name, so its label is an empty name, a slash and team 1.
    QCOMPARE(label->asString(), QStringLiteral("/1"));
    people.next();
    QCOMPARE(label->asString(), QStringLiteral("BRAVO/1"));
    QVERIFY(calculations > 0);
    // The sixty-character limit applies to a calculated field too.
    QVERIFY_THROWS_EXCEPTION(EngineError, label->setValue(QString(61, u'x')));

    teamTable.next();
    QCOMPARE(walk(people, "Id_"), (QStringList{"8", "2", "12", "4", "7", "10"}));
    teamTable.next();
    // Team 3 has no people, so the detail is empty.
    QVERIFY(people.isEmpty());
    people.close();
    // A calculated field named like the stored column Id_ is refused.
    QVERIFY_THROWS_EXCEPTION(EngineError, people.addCalculatedField("Id_", FieldType::Integer));
}

void TestTable::linksHearStateAndMoves()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EngineFixture f(*db);
    f.database->createTable(peopleTable());
    f.fill(Rows);

    Table table(f.database, "Person");
    DataSource source(&table);
    RecordingLink link;
    link.setDataSource(&source);
    // Zeroed after attaching, so only notifications sent from open on are counted.
    link.active = 0;
    table.open();
    QCOMPARE(link.active, 1);
    table.next();
    QCOMPARE(link.scrolled, 1);
    table.edit();
    table.fieldByName("Name_")->setValue("x");
    // The edit and its first field change bring one editingChanged and one recordChanged.
    QCOMPARE(link.editing, 1);
    QCOMPARE(link.record, 1);
    table.post();
    QCOMPARE(link.updates, 1);
    // post sends one updateData and a second editingChanged as the table leaves Edit.
    QCOMPARE(link.editing, 2);

    table.disableControls();
    table.next();
    table.next();
    // With controls disabled, the two moves send no scroll notice.
    QCOMPARE(link.scrolled, 1);
    table.enableControls();
    // enableControls sends at least one dataSetChanged after the moves made while disabled.
    QVERIFY(link.changed >= 1);
}

void TestTable::queriesBindByNameAndPosition()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EngineFixture f(*db);
    f.database->createTable(peopleTable());
    f.fill(Rows);

    Query query(f.database, "SELECT Id_, Name_, Born_ FROM Person WHERE Team_ = :team AND Id_ > :low "
                            "AND Name_ <> ':not_a_param' ORDER BY Id_");
    // Names are listed in order of appearance; ':not_a_param' inside quotes is no parameter.
    QCOMPARE(query.paramNames(), (QStringList{"team", "low"}));
    query.setParam("team", 2);
    // Names match without case, so "LOW" binds :low.
    query.setParam("LOW", 4);
    query.open();
    // Team 2 with an id above 4: 7, 10 and 12.
    QCOMPARE(walk(query, "Id_"), (QStringList{"7", "10", "12"}));
    QCOMPARE(walkBackwards(query, "Id_"), (QStringList{"7", "10", "12"}));
    query.first();
    // Born_ of id 7 is 36526 plus its id, as for id 9 further down.
    QCOMPARE(query.fieldByName("Born_")->asDateTime(), 36533.0);
    QCOMPARE(query.recordCount(), 3);
    // A query's result cannot be edited.
    QVERIFY_THROWS_EXCEPTION(EngineError, query.edit());

    Query update(f.database, "UPDATE Person SET Name_ = ? WHERE Team_ = ?");
    update.setParam(0, "renamed");
    update.setParam(1, 1);
    // execSql returns the number of rows changed: six people are on team 1.
    QCOMPARE(update.execSql(), 6);
    QVERIFY_THROWS_EXCEPTION(EngineError, update.setParam("missing", 1));

    Query bad(f.database, "SELECT nothing FROM nowhere");
    QVERIFY_THROWS_EXCEPTION(EngineError, bad.open());
    // A failed open leaves the query inactive.
    QVERIFY(!bad.isActive());
}

void TestTable::statementCacheKeepsOnlyRecentTexts()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EngineFixture f(*db);
    f.database->createTable(peopleTable());
    f.fill(Rows);
    // At most four prepared statements are kept.
    f.database->setStatementCacheSize(4);

    // Runs one COUNT text through the database's statement for it. It resets the statement so it
    // can be taken again, and returns -1 if no row came back.
    const auto countOf = [&](const QString &sql) {
        Engine::Statement &statement = *f.database->statement(sql);
        statement.execute();
        const qint64 count = statement.next() ? statement.value(0).toLongLong() : -1;
        statement.reset();
        return count;
    };
    // A statement held while many other texts pass through the cache stays usable.
    const std::shared_ptr<Engine::Statement> held = f.database->statement("SELECT COUNT(*) FROM Person WHERE Team_ = ?");
    // Forty texts, each counting ids above low: 12 less low while that is positive, zero from low
    // 12 on.
    for (int low = 0; low < 40; ++low)
        QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM Person WHERE Id_ > %1").arg(low)),
                 qint64(std::max(0, int(Rows.size()) - low)));
    QVERIFY(f.database->cachedStatementCount() <= 4);
    // Forty other texts have passed through the four-slot cache since, yet the held pointer still
    // runs: team 1 counts six.
    held->bind(0, 1, Engine::FieldType::Integer);
    held->execute();
    QVERIFY(held->next());
    QCOMPARE(held->value(0).toLongLong(), qint64(6));
    held->reset();

    // A table paging while other texts push its page statements out reads on correctly.
    Table table(f.database, "Person");
    table.setPageSize(2);
    table.open();
    QStringList ids;
    for (table.first(); !table.eof(); table.next()) {
        ids.append(table.fieldByName("Id_")->asString());
        // Each step runs a new COUNT text, pushing statements out of the cache while the table
        // pages two rows at a time.
        countOf(QStringLiteral("SELECT COUNT(*) FROM Person WHERE Team_ = %1").arg(ids.size()));
    }
    QCOMPARE(ids.size(), Rows.size());
    QVERIFY(f.database->cachedStatementCount() <= 4);

    // The server forgets what the cache let go.
    if (backend == Backend::PostgreSQL)
        QVERIFY(countOf("SELECT COUNT(*) FROM pg_prepared_statements") <= 6);
}

void TestTable::servicesCopyRenamePackVerify()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EngineFixture f(*db);
    f.database->createTable(peopleTable());
    f.fill(Rows);

    // The copy carries the indexes: NAME_IDX opens on it and puts id 3, a NULL name, first.
    f.database->copyTable("Person", "PersonCopy");
    Table copy(f.database, "PersonCopy");
    copy.setIndexName("NAME_IDX");
    copy.open();
    QCOMPARE(copy.recordCount(), 12);
    QCOMPARE(walk(copy, "Id_").constFirst(), QStringLiteral("3"));
    copy.close();
    // Copying onto a name already in use is refused.
    QVERIFY_THROWS_EXCEPTION(EngineError, f.database->copyTable("Person", "PersonCopy"));

    f.database->renameTable("PersonCopy", "PersonOld");
    QVERIFY(f.database->tableExists("PersonOld"));
    QVERIFY(!f.database->tableExists("PersonCopy"));
    f.database->packTable("PersonOld");
    f.database->regenerateIndexes("PersonOld");
    // verifyTable reports nothing on the packed table with rebuilt indexes.
    QVERIFY(f.database->verifyTable("PersonOld").isEmpty());
    f.database->emptyTable("PersonOld");
    f.database->deleteTable("PersonOld");
    QVERIFY(!f.database->tableExists("PersonOld"));
    // A new name holding a semicolon and a comment marker is refused.
    QVERIFY_THROWS_EXCEPTION(EngineError, f.database->renameTable("Person", "bad name; --"));
}

void TestTable::missingTableAndIndex()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EngineFixture f(*db);
    f.database->createTable(peopleTable());

    Table missing(f.database, "Nothing");
    try {
        missing.open();
        QFAIL("a missing table opened");
    } catch (const EngineError &error) {
        QCOMPARE(error.code(), ErrorCode::TableNotFound);
    }
    // A failed open leaves the table inactive.
    QVERIFY(!missing.isActive());

    Table table(f.database, "Person");
    table.setIndexName("NO_SUCH_IDX");
    try {
        table.open();
        QFAIL("a missing index was accepted");
    } catch (const EngineError &error) {
        QCOMPARE(error.code(), ErrorCode::IndexNotFound);
    }
    Table hostile(f.database, "Person; DROP TABLE Person");
    // The whole text is refused as a table name, and Person still exists.
    QVERIFY_THROWS_EXCEPTION(EngineError, hostile.open());
    QVERIFY(f.database->tableExists("Person"));
}

// Pages carry only the fields read so far: a field first read in the middle of
// a page, or only after a post, must still show every record's own value, and
// an edit must still change nothing but the fields it set.
void TestTable::fieldsFirstReadMidWalk()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EngineFixture f(*db);
    f.database->createTable(peopleTable());
    f.fill(Rows);

    Table table(f.database, "Person");
    // Pages of five: Name_ is first read at id 3 on the first page, and Score_ at id 7 on the
    // second.
    table.setPageSize(5);
    table.open();
    QStringList names, scores;
    for (table.first(); !table.eof(); table.next()) {
        const qint64 id = table.fieldByName("Id_")->asInteger();
        if (id >= 3)
            names.append(table.fieldByName("Name_")->asString());
        if (id >= 7)
            scores.append(table.fieldByName("Score_")->asString());
    }
    // Names for ids 3 to 12; the NULL names of 3 and 8 read as empty text.
    QCOMPARE(names, (QStringList{"", "charlie", "Bravo", "alpha", "echo", "", "Foxtrot", "golf", "hotel", "India"}));
    // Scores for ids 7 to 12, half of each id.
    QCOMPARE(scores, (QStringList{"3.5", "4", "4.5", "5", "5.5", "6"}));
    // First read at the last record, then backwards through pages read before and after.
    QCOMPARE(walkBackwards(table, "Team_"), (QStringList{"1", "2", "1", "2", "1", "1", "2", "2", "1", "2", "1", "2"}));

    // findKey on the primary index finds id 9.
    QVERIFY(table.findKey({9}));
    table.edit();
    table.fieldByName("Team_")->setValue(5);
    table.post();
    // After the post, fields never read before still show this record's stored values, and Team_
    // alone was changed.
    QCOMPARE(table.fieldByName("Note_")->isNull(), true);
    QCOMPARE(table.fieldByName("Name_")->asString(), QStringLiteral("Foxtrot"));
    QCOMPARE(table.fieldByName("Born_")->asDateTime(), 36526.0 + 9);
    QCOMPARE(table.lookup({"Id_"}, {9}, "Team_").toInt(), 5);

    table.insert();
    table.fieldByName("Id_")->setValue(40);
    // Note_ is set on insert and must read back after the post.
    table.fieldByName("Note_")->setValue("written, then read back");
    table.post();
    QCOMPARE(table.fieldByName("Note_")->asString(), QStringLiteral("written, then read back"));
    table.next();
    // Id 40 is the largest, so the next step from it reaches eof.
    QVERIFY(table.eof());
}

// A column with a default gets it when the record leaves the field empty.
void TestTable::emptyFieldsTakeColumnDefaults()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EngineFixture f(*db);
    // Plain SQL, so the default belongs to the column itself, not to a TableDef.
    f.database->connection().execute(
        "CREATE TABLE Stamp (Id_ integer NOT NULL PRIMARY KEY, Kind_ varchar(20) DEFAULT 'plain', Note_ varchar(20))");

    Table table(f.database, "Stamp");
    table.open();
    table.insert();
    table.fieldByName("Id_")->setValue(1);
    table.fieldByName("Note_")->setValue("first");
    // Kind_ is left empty, so the column default 'plain' is stored.
    table.post();
    table.insert();
    table.fieldByName("Id_")->setValue(2);
    table.fieldByName("Kind_")->setValue("special");
    table.post();
    QCOMPARE(walk(table, "Kind_"), (QStringList{"plain", "special"}));
    // Note_ has no default, so record 2 stores no note, and it reads as empty text.
    QCOMPARE(walk(table, "Note_"), (QStringList{"first", ""}));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestTable)
#include "test_table.moc"
