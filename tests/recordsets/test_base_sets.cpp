// The base sets of the work-request table on both backends: what each admits
// (a real range over the index on the embedded database, range conditions on
// the server), whatever type the closed flag has, with and without a sort;
// their names from the field labels; and the single base set of other tables.

#include "log_fixture.h"

#include "core/kest_error.h"
#include "platform/engine/field.h"
#include "recordsets/filter_table.h"

#include <QtTest>

#include <algorithm>

using Engine::Backend;
using LogFixtureData::walkedIds;
using Engine::FieldType;

namespace {

// Returns its argument in ascending order. The list is taken by value, so the caller's copy is
// left as it was. Tests use it wherever the order of a walk is not what they check.
QList<int> sortedIds(QList<int> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

// Every slot fetches a backend, and each _data slot makes one row per test backend, so each check
// runs once on every backend that testBackends() yields.
class TestBaseSets : public QObject
{
    Q_OBJECT

private slots:
    void baseSetAdmitsItsRecords_data();
    void baseSetAdmitsItsRecords();
    void allRecordsTurnsTheRangeOff_data() { addBackendColumn(); addBackendRows("all records"); }
    void allRecordsTurnsTheRangeOff();
    void rangeLinesAreWrittenForTheUser_data();
    void rangeLinesAreWrittenForTheUser();
    void namesFollowTheFieldLabels_data() { addBackendColumn(); addBackendRows("names"); }
    void namesFollowTheFieldLabels();
    void unknownEntryIsRefused_data() { addBackendColumn(); addBackendRows("unknown entry"); }
    void unknownEntryIsRefused();
};

// Makes three rows for each backend and base set: two unsorted ones, one per type of closed flag,
// and one sorted by priority with a small-integer flag. That gives fifteen rows per backend. As a
// worked case, the owner set holds 1 and 2: request 2 is owned by "me", so the user match ignores
// case, and request 3 is owned by ME but closed. The open set leaves out 7, whose closed flag is
// NULL.
void TestBaseSets::baseSetAdmitsItsRecords_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<FieldType>("closedType");
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QList<int>>("ids"); // in priority order when sorted
    const struct
    {
        const char *name;
        int entry;
        QList<int> byPriority;
    } sets[] = {
        {"owner", BaseSets::OwnerRecords, {2, 1}},
        {"co-owner", BaseSets::CoOwnerRecords, {4}},
        {"closer", BaseSets::CloserRecords, {6}},
        {"open", BaseSets::OpenRecords, {2, 6, 4, 1}},
        {"all", BaseSets::AllRecords, {2, 5, 6, 3, 4, 1, 7}},
    };
    // The row names begin with the backend's name in lower case, so a failure shows which backend
    // it came from.
    for (Backend backend : testBackends()) {
        const QByteArray prefix = Engine::backendName(backend).toLower().toUtf8();
        for (const auto &set : sets) {
            // The unsorted rows expect the ascending list, because the test sorts the walk before
            // it compares.
            for (const FieldType type : {FieldType::SmallInt, FieldType::Boolean}) {
                const char *typeName = type == FieldType::Boolean ? "boolean" : "small integer";
                QTest::addRow("%s: %s, %s closed flag", prefix.constData(), set.name, typeName)
                    << backend << type << false << set.entry << sortedIds(set.byPriority);
            }
            // The sorted rows expect the priority order exactly as written. Priorities are
            // compared as text, and ties come in identifier order: 2, 5 and 6 all have priority
            // "1".
            QTest::addRow("%s: %s, sorted by priority", prefix.constData(), set.name)
                << backend << FieldType::SmallInt << true << set.entry << set.byPriority;
        }
    }
}

void TestBaseSets::baseSetAdmitsItsRecords()
{
    QFETCH(Backend, backend);
    QFETCH(FieldType, closedType);
    QFETCH(bool, sorted);
    QFETCH(int, entry);
    QFETCH(QList<int>, ids);
    KEST_TEST_DATABASE(db, backend);
    LogFixture fixture(*db, closedType);
    TFilterTable table(fixture.database(), fixture.logTable());
    // The sort must be set before open(), so that the table opens in key-list mode.
    if (sorted) {
        table.Sorts = {fixture.catalog().fields().priority};
        table.setSortOrFilter(true);
    }
    table.open();
    // Chosen on the open table: a changed index reopens it.
    SelectBaseSet(table, entry, QStringLiteral("ME"));
    QVERIFY(table.isActive());
    QCOMPARE(BaseSetOf(table), entry);
    // Every base set except All Records puts a range on the table.
    QCOMPARE(table.RangeActive(), entry != BaseSets::AllRecords);
    // Only the server backends emulate the index. The embedded database ranges over a real index.
    QCOMPARE(table.isIndexEmulated(), backend != Backend::SQLite);
    const QList<int> walked = walkedIds(table);
    // Only a sorted walk is compared as it stands. An unsorted walk is sorted first, because the
    // table's own order is not what is checked here.
    QCOMPARE(sorted ? walked : sortedIds(walked), ids);
    QCOMPARE(table.RecNum(), qint64(ids.size()));

    // Another base set on the same table leaves nothing of the first behind.
    const int other = entry == BaseSets::AllRecords ? BaseSets::OwnerRecords : BaseSets::AllRecords;
    // Switching away and back must reproduce the same records, which shows that the second set did
    // not inherit the first set's range.
    SelectBaseSet(table, other, QStringLiteral("ME"));
    SelectBaseSet(table, entry, QStringLiteral("ME"));
    QCOMPARE(sortedIds(walkedIds(table)), sortedIds(ids));
}

void TestBaseSets::allRecordsTurnsTheRangeOff()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LogFixture fixture(*db);
    TFilterTable table(fixture.database(), fixture.logTable());
    // Here the set is chosen while the table is still closed. The range then takes effect when the
    // table opens, which admits 1 and 2 for ME.
    SelectBaseSet(table, BaseSets::OwnerRecords, QStringLiteral("ME"));
    table.open();
    QCOMPARE(sortedIds(walkedIds(table)), (QList<int>{1, 2}));

    // Every trace of the range must go: both index-name accessors, the range lines, hasRange and
    // the server-side range conditions.
    SelectBaseSet(table, BaseSets::AllRecords, QStringLiteral("ME"));
    QVERIFY(!table.RangeActive());
    QVERIFY(table.IndexName().isEmpty());
    QVERIFY(table.indexName().isEmpty());
    QVERIFY(table.RangeList.isEmpty());
    QVERIFY(!table.hasRange());
    QVERIFY(table.rangeConditions().isEmpty());
    // This walk is compared unsorted: with the range gone, the records come back in identifier
    // order.
    QCOMPARE(walkedIds(table), (QList<int>{1, 2, 3, 4, 5, 6, 7}));
    QCOMPARE(BaseSetOf(table), int(BaseSets::AllRecords));

    // An order that is none of the base sets' belongs to none of them.
    table.close();
    // The table is closed first so that setting an index is a plain property change and does not
    // reopen it.
    table.setIndexName(fixture.catalog().indexes().allIdx);
    QCOMPARE(BaseSetOf(table), -1);
}

void TestBaseSets::rangeLinesAreWrittenForTheUser_data()
{
    // Each of the three user sets yields a line that names its field and the user, plus the
    // priority line. The open set has only the priority line, and All Records has no lines.
    QTest::addColumn<int>("entry");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("owner") << int(BaseSets::OwnerRecords) << QStringList{"OWNER_=ANN=ANN", "PRIORITY_==Z"};
    QTest::newRow("co-owner") << int(BaseSets::CoOwnerRecords) << QStringList{"CO_OWNER_=ANN=ANN", "PRIORITY_==Z"};
    QTest::newRow("closer") << int(BaseSets::CloserRecords) << QStringList{"CLOSED_BY_=ANN=ANN", "PRIORITY_==Z"};
    QTest::newRow("open") << int(BaseSets::OpenRecords) << QStringList{"PRIORITY_==Z"};
    QTest::newRow("all") << int(BaseSets::AllRecords) << QStringList{};
}

// The lines are stored with the record set; the range itself comes from the
// index and the logged-in user, not from them.
void TestBaseSets::rangeLinesAreWrittenForTheUser()
{
    QFETCH(int, entry);
    QFETCH(QStringList, lines);
    // Installs a default catalog, whose field and index names the expected lines use. The table
    // has no database and is never opened, so only the stored lines and the index name are
    // checked.
    BaseSets::useCatalog(TCatalog());
    TFilterTable table(nullptr, TCatalog().tableName(CatalogTable::Log));
    SelectBaseSet(table, entry, QStringLiteral("ANN"));
    QCOMPARE(table.RangeList, lines);
    // The entry number is used as an index into the catalog's list of record-set index names.
    QCOMPARE(table.IndexName(), TCatalog().recordSetIndexNames().at(entry));
}

void TestBaseSets::namesFollowTheFieldLabels()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LogFixture fixture(*db);
    TFilterTable table(fixture.database(), fixture.logTable());
    table.open();
    const TFieldNames &f = fixture.catalog().fields();
    table.fieldByName(f.owner)->setDisplayLabel(QStringLiteral("Owner"));
    table.fieldByName(f.coOwner)->setDisplayLabel(QStringLiteral("Co-Owner"));
    table.fieldByName(f.closedBy)->setDisplayLabel(QStringLiteral("Closed By"));
    // The first three names are the field labels followed by " Records". The last two do not
    // depend on any label.
    QCOMPARE(BaseSetNames(table), (QStringList{"Owner Records", "Co-Owner Records", "Closed By Records",
                                              "All Open Records", "All Records"}));
    const QStringList descriptions = BaseSetDescriptions(table);
    // There are five descriptions, one per set in the same order. The co-owner description quotes
    // the field's current label.
    QCOMPARE(descriptions.size(), 5);
    QCOMPARE(descriptions.at(1), QStringLiteral("The record set includes all open records where the 'Co-Owner' "
                                                "field matches the currently logged in user."));
    QCOMPARE(descriptions.at(3), QStringLiteral("The record set includes all records that are not closed."));
    QCOMPARE(descriptions.at(4), QStringLiteral("The record set includes all records."));

    // Rebuilt on every call: a relabelled field shows at once.
    table.fieldByName(f.owner)->setDisplayLabel(QStringLiteral("Assigned To"));
    QCOMPARE(BaseSetNames(table).first(), QStringLiteral("Assigned To Records"));

    // Every other table has the one set of all its records, and no range.
    TFilterTable people(fixture.database(), fixture.logTable() + QStringLiteral("X"));
    QCOMPARE(BaseSetNames(people), QStringList{"All records"});
    QCOMPARE(BaseSetDescriptions(people), QStringList{"The record set includes all records."});
    QCOMPARE(BaseSetOf(people), 0);
    SelectBaseSet(people, 0, QStringLiteral("ME"));
    QVERIFY(!people.RangeActive());
    QVERIFY(people.RangeList.isEmpty());
    // Entry 1 does not exist for such a table, so it is refused with a KestError.
    QVERIFY_THROWS_EXCEPTION(KestError, SelectBaseSet(people, 1, QStringLiteral("ME")));
}

void TestBaseSets::unknownEntryIsRefused()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LogFixture fixture(*db);
    TFilterTable table(fixture.database(), fixture.logTable());
    SelectBaseSet(table, BaseSets::CoOwnerRecords, QStringLiteral("ME"));
    table.open();
    // The entries -1 and 5 lie just outside 0 to 4. After each refusal the table must still have
    // the co-owner set, its range and its one record, 4.
    for (const int entry : {-1, 5}) {
        QVERIFY_THROWS_EXCEPTION(KestError, SelectBaseSet(table, entry, QStringLiteral("ME")));
        QCOMPARE(BaseSetOf(table), int(BaseSets::CoOwnerRecords));
        QVERIFY(table.RangeActive());
        QCOMPARE(walkedIds(table), QList<int>{4});
    }
}

// Runs without a GUI application, because nothing here shows a widget.
QTEST_GUILESS_MAIN(TestBaseSets)
#include "test_base_sets.moc"
