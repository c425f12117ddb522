// The work requests as a tree on both backends: the parent and descendant
// walks (planted loops end), relation pairs with their refusals and change
// rows, the permanent delete with what it takes along, and the open and
// close checks of a save.

#include "detail/work_data.h"
#include "detail/work_request_tree_checks.h"

#include "core/kest_error.h"
#include "platform/engine/engine_error.h"
#include "work_request_fixture.h"

#include <QtTest>

#include <chrono>
#include <future>

using namespace Engine;

namespace {

// A database with the work-request tables, items 1 to 6 ("Open" unless a
// case says otherwise) and the work data over it.
struct Fixture : WorkRequestData
{
    // `lockWaitMs` (when set) is how long this client waits for another's
    // locks; a second client finds the tables made by the first.
    explicit Fixture(const TestDatabase &db, int lockWaitMs = -1)
        : WorkRequestData(db, lockWaitMs < 0 ? WorkRequestDbOptions()
                                            : WorkRequestDbOptions().waitingForLocks(lockWaitMs).withoutTables())
    {
        // Records each id the work data announces through relationsChanged, in call order and with
        // repeats kept, so cases can check which item was reported after a write.
        data.relationsChanged = [this](qint64 id) { changedIds << id; };
        // A client built with a lock wait uses the tables and items the first fixture already
        // made, so it returns here without planting items 1 to 6.
        if (lockWaitMs >= 0)
            return;
        // Every item starts "Open"; setStatuses then overrides the ones a case needs.
        for (int id = 1; id <= 6; ++id)
            addRequest(id, {{f().status, QStringLiteral("Open")}});
    }

    // Statuses "id=text;...".
    void setStatuses(const QString &statuses)
    {
        // Each non-empty entry must read "id=text": "2=Closed;4=Closed" gives two updates, 2 and 4
        // to "Closed". Empty pieces from a trailing ';' are skipped.
        for (const QString &entry : statuses.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList parts = entry.split(QLatin1Char('='));
            // The status goes into the Log table's row whose id column matches; the id text is
            // converted with toLongLong before binding.
            exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(table(CatalogTable::Log), f().status, f().id),
                 {parts.at(1), parts.at(0).toLongLong()});
        }
    }

    // Counts the rows of table t that belong to the item by selecting its id column for that id
    // and taking the size of the result.
    int rowCount(CatalogTable t, qint64 id)
    {
        return strings(QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?").arg(f().id, table(t)), {id}).size();
    }

    // Filled only by the relationsChanged callback set in the constructor.
    QList<qint64> changedIds;
};

// Joins the ids with bare commas in list order, so {3,2,4,1} becomes "3,2,4,1" and an empty list
// becomes "", matching the case tables' strings.
QString idsText(const QList<qint64> &ids)
{
    QStringList parts;
    for (const qint64 id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

// The cases append the id where the loop was found, as in corrupted + "1".
const QString corrupted = QStringLiteral("Links are corrupted.\rDelete the parent relationship for ");

// 2 and 4 are children of 1, 3 a child of 2.
const QString tree = QStringLiteral("2 1 1;1 2 2;4 1 1;1 2 4;3 1 2;2 2 3");

// Gives a test one row per backend when it has no data columns of its own; caseName is handed on
// to addBackendRows.
void backendRows(const char *caseName)
{
    addBackendColumn();
    addBackendRows(caseName);
}

} // namespace

class TestWorkData : public QObject
{
    Q_OBJECT

private slots:
    void walks_data();
    void walks();
    void createRelation_data();
    void createRelation();
    void relationChangeRows_data() { backendRows("change rows"); }
    void relationChangeRows();
    void relationJoinsCallersTransaction_data() { backendRows("caller's transaction"); }
    void relationJoinsCallersTransaction();
    void twoClientsGiveOneParent_data() { backendRows("two clients"); }
    void twoClientsGiveOneParent();
    void deleteTakesDependentsAlong_data() { backendRows("delete"); }
    void deleteTakesDependentsAlong();
    void failedDeleteLeavesEverything_data() { backendRows("failed delete"); }
    void failedDeleteLeavesEverything();
    void openCloseChecks_data();
    void openCloseChecks();
};

void TestWorkData::walks_data()
{
    addBackendColumn();
    // In relation rows "a k b", k 1 makes b the parent of a, 2 makes b a child of a and 0 makes
    // them peers; each link is planted as a reciprocal pair.
    QTest::addColumn<QString>("rows");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<bool>("hasParent");
    QTest::addColumn<QString>("chain");
    // root is -1 whenever the upward walk fails; chain is the ids from the root down, joined by
    // "->".
    QTest::addColumn<qint64>("root");
    QTest::addColumn<QString>("chainError");
    QTest::addColumn<QString>("descendants");
    QTest::addColumn<QString>("descendantsError");
    struct Row
    {
        const char *name;
        QString rows;
        qint64 start;
        bool hasParent;
        QString chain;
        qint64 root;
        QString chainError;
        QString descendants;
        QString descendantsError;
    };
    // descendants lists the start item last, after everything under it ("3,2,4,1" for the root of
    // tree), and is empty when the downward walk fails.
    const QList<Row> cases = {
        {"a root alone", "", 1, false, "1", 1, "", "1", ""},
        {"peers are no parents", "1 0 2;2 0 1", 1, false, "1", 1, "", "1", ""},
        {"the root of a tree", tree, 1, false, "1", 1, "", "3,2,4,1", ""},
        {"a leaf deep down", tree, 3, true, "1->2->3", 1, "", "3", ""},
        {"two parents", "3 1 1;3 1 2;1 2 3;2 2 3", 3, true, "3", -1, "Item 3 has more than one parent.", "3", ""},
        {"a loop of two", "1 1 2;2 2 1;2 1 1;1 2 2", 1, true, "", -1, corrupted + "1", "", corrupted + "1"},
        {"a loop of three met from outside", "1 1 2;2 1 3;3 1 1;2 2 1;3 2 2;1 2 3;4 1 1;1 2 4", 4, true, "", -1,
         corrupted + "1", "4", ""},
    };
    // Every case runs once per backend under the name "backend: case".
    for (Backend b : testBackends())
        for (const Row &r : cases)
            QTest::addRow("%s: %s", qPrintable(backendName(b)), r.name)
                << b << r.rows << r.start << r.hasParent << r.chain << r.root << r.chainError << r.descendants
                << r.descendantsError;
}

void TestWorkData::walks()
{
    QFETCH(Backend, backend);
    QFETCH(QString, rows);
    QFETCH(qint64, start);
    QFETCH(bool, hasParent);
    QFETCH(QString, chain);
    QFETCH(qint64, root);
    QFETCH(QString, chainError);
    QFETCH(QString, descendants);
    QFETCH(QString, descendantsError);
    KEST_TEST_DATABASE(db, backend);
    Fixture fx(*db);
    // The planted rows can hold shapes that createRelation refuses, such as second parents and
    // loops, so the walks are checked against them directly.
    fx.plantRelations(rows);

    // hasParent only looks for a parent row, so it stays true for item 3 with two parents and for
    // items in a loop, even where the chain walk fails.
    QCOMPARE(fx.data.hasParent(start), hasParent);
    const TWorkData::TParentChain up = fx.data.parentChain(start);
    QCOMPARE(up.error, chainError);
    QCOMPARE(up.root, root);
    // The chain text is compared only when the walk succeeded, because on failure only error and
    // root carry meaning.
    if (up.ok())
        QCOMPARE(up.text(), chain);
    const TWorkData::TDescendants down = fx.data.descendants(start);
    QCOMPARE(down.error, descendantsError);
    // In "a loop of three met from outside", the upward walk from 4 fails at 1, while the downward
    // walk from 4 ends at once with "4".
    if (down.ok())
        QCOMPARE(idsText(down.ids), descendants);
}

void TestWorkData::createRelation_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("rows");
    QTest::addColumn<qint64>("thisId");
    QTest::addColumn<qint64>("otherId");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    // Kinds follow the relation rows: 0 peer, 1 the other item is the parent, 2 the other item is
    // a child.
    QTest::addColumn<QString>("after"); // every relation row afterwards ("" when unchanged)
    QTest::addColumn<int>("changeRows"); // change rows written
    const QString refuse = QStringLiteral("Cannot Relate");
    const QString items = QStringLiteral("Cannot relate items.\r");
    const QString chain123 = QStringLiteral("2 1 1;1 2 2;3 1 2;2 2 3");
    struct Row
    {
        const char *name;
        QString rows;
        qint64 thisId, otherId;
        int kind;
        QString caption, text, after;
        int changeRows;
    };
    // "a half pair is completed" writes only the missing reciprocal row, so one change row; "a
    // whole pair again" writes none. A refusal leaves the rows untouched and writes no change row.
    const QList<Row> cases = {
        {"peers", "", 1, 2, 0, "", "", "1 0 2;2 0 1", 2},
        {"the other becomes the parent", "", 1, 2, 1, "", "", "1 1 2;2 2 1", 2},
        {"the other becomes the child", "", 1, 2, 2, "", "", "1 2 2;2 1 1", 2},
        {"a half pair is completed", "1 0 2", 1, 2, 0, "", "", "1 0 2;2 0 1", 1},
        {"a whole pair again writes nothing", "1 0 2;2 0 1", 1, 2, 0, "", "", "", 0},
        {"a child under the bottom of a chain", chain123, 3, 4, 2, "", "", chain123 + ";3 2 4;4 1 3", 2},
        {"to itself", "", 2, 2, 0, refuse, "Cannot relate an item to itself.", "", 0},
        {"a missing item", "", 1, 99, 0, "Not Found", items + "Record does not exist: 99.", "", 0},
        {"a second parent of this item", "1 1 3;3 2 1", 1, 2, 1, refuse, items + "Work Request 1 already has a parent.",
         "", 0},
        {"a second parent of the other item", "2 1 3;3 2 2", 1, 2, 2, refuse,
         items + "Work Request 2 already has a parent.", "", 0},
        {"the root of its own tree as a child", chain123, 3, 1, 2, refuse,
         items + "Work Request 3 is already a child in this tree.\r\rLinkage: 1->2->3", "", 0},
        {"a descendant as the parent closes a loop", chain123, 1, 3, 1, refuse,
         items + "Work Request 1 is already a child in this tree.\r\rLinkage: 1->2->3", "", 0},
        {"a planted loop above this item", "1 1 2;2 2 1;2 1 1;1 2 2", 1, 3, 2, refuse, items + corrupted + "1", "", 0},
        {"a planted loop above the new parent", "4 1 5;5 2 4;5 1 4;4 2 5", 1, 4, 1, refuse, items + corrupted + "4", "",
         0},
    };
    for (Backend b : testBackends())
        for (const Row &r : cases)
            QTest::addRow("%s: %s", qPrintable(backendName(b)), r.name)
                << b << r.rows << r.thisId << r.otherId << r.kind << r.caption << r.text << r.after << r.changeRows;
}

void TestWorkData::createRelation()
{
    QFETCH(Backend, backend);
    QFETCH(QString, rows);
    QFETCH(qint64, thisId);
    QFETCH(qint64, otherId);
    QFETCH(int, kind);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(QString, after);
    QFETCH(int, changeRows);
    KEST_TEST_DATABASE(db, backend);
    Fixture fx(*db);
    fx.plantRelations(rows);
    const QString before = fx.relations();

    // An accepted relation comes back with an empty caption and text.
    const TWorkData::TRefusal refusal = fx.data.createRelation(thisId, otherId, kind);
    QCOMPARE(refusal.caption, caption);
    QCOMPARE(refusal.text, text);
    // after is written in any order, so it is sorted to match fx.relations(); an empty after means
    // the planted rows must come back exactly as snapshotted.
    QStringList expected = after.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    std::sort(expected.begin(), expected.end()); // one-digit items: text order is key order
    QCOMPARE(fx.relations(), after.isEmpty() ? before : expected.join(QLatin1Char(';')));
    // Change rows are summed over both items, since each side of the pair records its own row.
    QCOMPARE(fx.changes(thisId).size() + fx.changes(otherId).size(), changeRows);
    // Only thisId is announced, once, even though both items got rows; nothing is announced when
    // no row was written.
    QCOMPARE(fx.changedIds, changeRows ? QList<qint64>{thisId} : QList<qint64>{});
    // createRelation leaves no transaction open, whether it wrote, refused, or found the pair
    // already whole.
    QVERIFY(!fx.database->inTransaction());
}

void TestWorkData::relationChangeRows()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture fx(*db);
    // OtherIsParent on (1, 2) writes row 1 1 2 and its reciprocal 2 2 1, one change row on each
    // item.
    QVERIFY(!fx.data.createRelation(1, 2, TWorkData::OtherIsParent).refused());

    // Each row is recorded on its own work request's history.
    const auto row = [&fx](qint64 id, int kind, qint64 other) {
        // The expected change text is a "[LogRel.Edits]" section with the id, relation and
        // other-id fields, each keyed "<field>.2". Both sides are lowercased, so the case of field
        // names does not count.
        return QStringLiteral("[LogRel.Edits]\r\n%1.2=%2\r\n%3.2=%4\r\n%5.2=%6\r\n")
            .arg(fx.f().id)
            .arg(id)
            .arg(fx.f().relation)
            .arg(kind)
            .arg(fx.f().otherId)
            .arg(other)
            .toLower();
    };
    QCOMPARE(fx.changes(1).size(), 1);
    QCOMPARE(fx.changes(1).first().toLower(), row(1, 1, 2));
    QCOMPARE(fx.changes(2).size(), 1);
    QCOMPARE(fx.changes(2).first().toLower(), row(2, 2, 1));
}

void TestWorkData::relationJoinsCallersTransaction()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture fx(*db);
    // The caller opens the transaction; createRelation must join it and leave it open instead of
    // committing.
    fx.database->startTransaction();
    QVERIFY(!fx.data.createRelation(1, 2, TWorkData::Peer).refused());
    QVERIFY(fx.database->inTransaction());
    // A refusal inside it leaves the caller's transaction usable.
    QCOMPARE(fx.data.createRelation(1, 99, TWorkData::Peer).caption, QStringLiteral("Not Found"));
    QCOMPARE(fx.relations(), QStringLiteral("1 0 2;2 0 1"));
    // Rolling back removes the relation rows and their change rows together, which shows
    // createRelation did not commit them on its own.
    fx.database->rollback();
    QCOMPARE(fx.relations(), QString());
    QCOMPARE(fx.changes(1), QStringList());
}

void TestWorkData::twoClientsGiveOneParent()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture first(*db);
    // The second client waits up to 5000 ms for locks held by the first, which is longer than the
    // 300 ms probe below.
    Fixture second(*db, 5000);

    // The first client's relation is written, not committed yet, when the
    // second client (on a thread of its own) relates the same item: its
    // checks wait for the first client's commit rather than read around it.
    first.database->startTransaction();
    QVERIFY(!first.data.createRelation(1, 2, TWorkData::OtherIsParent).refused());
    auto secondRelation =
        std::async(std::launch::async, [&second] { return second.data.createRelation(1, 3, TWorkData::OtherIsParent); });
    // After 300 ms the second relation must still be running, blocked on the first client's
    // uncommitted rows rather than reading past them.
    QCOMPARE(secondRelation.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    first.database->commit();

    // Once the first client commits, the second one's checks see 2 as item 1's parent and refuse;
    // only the first client's pair remains.
    const TWorkData::TRefusal refusal = secondRelation.get();
    QCOMPARE(refusal.text, QStringLiteral("Cannot relate items.\rWork Request 1 already has a parent."));
    QCOMPARE(second.relations(), QStringLiteral("1 1 2;2 2 1"));
    QVERIFY(!second.database->inTransaction());
}

namespace {

// Item 1 with two notes, one parent (2) and two change rows; item 3 also a
// child of 2, with a note of its own.
void deleteFixture(Fixture &fx)
{
    // Item 1 is a child of 2 and so is 3; notes -1 and -2 belong to item 1 and note -1 to item 3;
    // change rows 1 and 2 belong to item 1 and row 3 to item 2.
    fx.plantRelations(QStringLiteral("1 1 2;2 2 1;3 1 2;2 2 3"));
    for (const auto &[id, note] : QList<QPair<int, int>>{{1, -1}, {1, -2}, {3, -1}})
        fx.exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)")
                    .arg(fx.table(CatalogTable::LogCmt), fx.f().id, fx.f().commentId),
                {id, note});
    for (const auto &[id, change] : QList<QPair<int, int>>{{1, 1}, {1, 2}, {2, 3}})
        fx.exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
                    .arg(fx.table(CatalogTable::LogChg), fx.f().id, fx.f().changeId, fx.f().changeInfo),
                {id, change, QStringLiteral("edit %1").arg(change)});
}

} // namespace

void TestWorkData::deleteTakesDependentsAlong()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture fx(*db);
    deleteFixture(fx);

    // Item 1 has one relation row, 1 1 2, so relations is 1; no attachment rows were planted.
    const TWorkData::TDependentCounts counts = fx.data.dependentCounts(1);
    QCOMPARE(counts.notes, 2);
    QCOMPARE(counts.relations, 1);
    QCOMPARE(counts.attachments, 0);
    QVERIFY(counts.any());
    // Item 4 has no notes, relations or attachments, so any() is false.
    QVERIFY(!fx.data.dependentCounts(4).any());

    fx.data.deleteWorkRequest(1);
    QVERIFY(!fx.data.exists(1));
    // Item 1's pair with 2 is gone, including 2's row 2 2 1, while 2's pair with 3 stays.
    QCOMPARE(fx.relations(), QStringLiteral("2 2 3;3 1 2")); // the other item's reciprocal row went too
    QCOMPARE(fx.rowCount(CatalogTable::LogCmt, 1), 0);
    // Item 1's history is replaced by a single "Deleted" row, so "edit 1" and "edit 2" are gone.
    QCOMPARE(fx.changes(1), QStringList{QStringLiteral("Deleted")});
    // The other items keep what is theirs.
    QCOMPARE(fx.changes(2), QStringList{QStringLiteral("edit 3")});
    QCOMPARE(fx.rowCount(CatalogTable::LogCmt, 3), 1);
    QCOMPARE(fx.data.statusOf(2), std::optional<QString>(QStringLiteral("Open")));
    // The item on the other side of the removed relation, 2, is announced; the deleted item is
    // not.
    QCOMPARE(fx.changedIds, QList<qint64>{2});
    QVERIFY(!fx.database->inTransaction());

    // Deleted meanwhile (by another user): an error, and nothing written.
    QVERIFY_THROWS_EXCEPTION(KestError, fx.data.deleteWorkRequest(1));
    QCOMPARE(fx.changes(1), QStringList{QStringLiteral("Deleted")});
    QVERIFY(!fx.database->inTransaction());
}

void TestWorkData::failedDeleteLeavesEverything()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture fx(*db);
    deleteFixture(fx);
    // Snapshot before the delete, to show the failed delete puts every relation row back.
    const QString relations = fx.relations();
    // The attachment rows go after the history and the relations: the delete
    // fails half-way.
    fx.database->deleteTable(fx.table(CatalogTable::LogAtt));

    // The dropped attachment table makes the delete throw EngineError after it has already removed
    // history and relations; everything below must read as before.
    QVERIFY_THROWS_EXCEPTION(EngineError, fx.data.deleteWorkRequest(1));
    QVERIFY(!fx.database->inTransaction());
    QVERIFY(fx.data.exists(1));
    QCOMPARE(fx.relations(), relations);
    QCOMPARE(fx.rowCount(CatalogTable::LogCmt, 1), 2);
    QCOMPARE(fx.changes(1), QStringList({QStringLiteral("edit 1"), QStringLiteral("edit 2")}));
    // A failed delete announces no relation change.
    QVERIFY(fx.changedIds.isEmpty());
}

void TestWorkData::openCloseChecks_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("statuses");
    QTest::addColumn<bool>("closing");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    const QString openChild = QStringLiteral("A Child of this item is open: Work Request %1.\r"
                                             "You cannot close this item until all child items are closed.");
    const QString closedParent = QStringLiteral("A Parent of this item is closed: Work Request %1.\r"
                                                "You must open all Parents of this item before you can\r"
                                                " open the Work Request.");
    const QString missing = QStringLiteral("Cannot find related record: 99.\r\r"
                                           "Delete the relationship before trying to close this item.");
    // The same two-item loop in both directions, 1 under 2 and 2 under 1.
    const QString loop = QStringLiteral("1 1 2;2 2 1;2 1 1;1 2 2");
    struct Row
    {
        const char *name;
        QString rows, statuses;
        bool closing;
        qint64 id;
        QString caption, text;
    };
    // Closing needs every descendant closed (the open grandchild 3 is named); reopening needs
    // every parent open, and with 1 and 2 both closed above 3 the root 1 is the one reported.
    const QList<Row> cases = {
        {"closing with no children", "", "", true, 1, "", ""},
        {"closing with closed descendants", tree, "2=Closed;3=Closed;4=Closed", true, 1, "", ""},
        {"closing with an open grandchild", tree, "2=Closed;4=Closed", true, 1, "Cannot Close", openChild.arg(3)},
        {"closing an open item's child", tree, "3=Closed", true, 2, "", ""},
        {"closing with a missing child", "1 2 99;99 1 1", "", true, 1, "Not Found", missing},
        {"closing in a loop", loop, "2=Closed", true, 1, "Not Found", "Cannot find items children.\r\r" + corrupted + "1"},
        {"closing when a status cannot be read", tree, "3=Closed;2=Broken", true, 1, "Cannot Close", "broken status"},
        {"reopening a root", tree, "1=Closed", false, 1, "", ""},
        {"reopening under open parents", tree, "", false, 3, "", ""},
        {"reopening under a closed parent", tree, "1=Closed", false, 2, "Cannot Open", closedParent.arg(1)},
        {"reopening under a closed root and parent", tree, "1=Closed;2=Closed", false, 3, "Cannot Open",
         closedParent.arg(1)},
        {"reopening under a missing parent", "1 1 99;99 2 1", "", false, 1, "Not Found", missing},
        {"reopening with two parents", "3 1 1;3 1 2;1 2 3;2 2 3", "", false, 3, "Not Found",
         "Cannot find items parents.\r\rItem 3 has more than one parent."},
        {"reopening in a loop", loop, "", false, 1, "Not Found", "Cannot find items parents.\r\r" + corrupted + "1"},
    };
    for (Backend b : testBackends())
        for (const Row &r : cases)
            QTest::addRow("%s: %s", qPrintable(backendName(b)), r.name)
                << b << r.rows << r.statuses << r.closing << r.id << r.caption << r.text;
}

void TestWorkData::openCloseChecks()
{
    QFETCH(Backend, backend);
    QFETCH(QString, rows);
    QFETCH(QString, statuses);
    QFETCH(bool, closing);
    QFETCH(qint64, id);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    KEST_TEST_DATABASE(db, backend);
    Fixture fx(*db);
    fx.plantRelations(rows);
    fx.setStatuses(statuses);
    // Only "Closed" counts as closed; "Broken" throws so a case can show how a failing status read
    // is reported; every other status counts as open.
    const WorkRequestTreeChecks::IsClosedStatus isClosed = [](const QString &status) {
        if (status == QLatin1String("Broken"))
            throw KestError(QStringLiteral("broken status"));
        return status == QLatin1String("Closed");
    };

    // No failure means the change is allowed; it is compared as an empty caption and text.
    const std::optional<WorkRequestTreeChecks::TFailure> failure = closing
        ? WorkRequestTreeChecks::closing(fx.data, id, isClosed)
        : WorkRequestTreeChecks::opening(fx.data, id, isClosed);
    QCOMPARE(failure ? failure->caption : QString(), caption);
    QCOMPARE(failure ? failure->text : QString(), text);
}

QTEST_GUILESS_MAIN(TestWorkData)
#include "test_work_data.moc"
