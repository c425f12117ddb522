// The calculated work-request fields as a record set shows them, on a fixed
// clock (10 March 2026, noon) for the user ME: due dates from next actions
// and targets, overdue marks, discussion and flag notes, roots, child counts
// and effort totals through the relation rows (a planted loop included), and
// a record set filtered and sorted on calculated fields.

#include "core/day_number.h"
#include "database/catalog.h"
#include "database/catalog_table_defs.h"
#include "database/work_request_calc.h"
#include "database/work_request_links.h"
#include "platform/engine/database.h"
#include "platform/engine/field.h"
#include "platform/engine/session.h"
#include "platform/engine/table.h"
#include "recordsets/catalog_open_handler.h"
#include "recordsets/filter_catalog_hooks.h"
#include "recordsets/filter_list.h"
#include "recordsets/filter_table.h"
#include "recordsets/filter_table_hooks.h"
#include "support/test_databases.h"

#include <QtTest>

using Engine::Backend;

namespace {

const QDateTime Now(QDate(2026, 3, 10), QTime(12, 0));

double day(int month, int dayOfMonth, int hour = 0)
{
    return DayNumber::fromDateTime(QDateTime(QDate(2026, month, dayOfMonth), QTime(hour, 0)));
}

struct Request
{
    int id;
    QVariant openDate, closeDate, nextAction;
    QString target;
    QVariant targetDate;
    int discussNote = 0, flagNote = 0;
    double actual = 0, estimated = 0;
};

// The requests of the cases; each case names the one it looks at.
QList<Request> requests()
{
    const QVariant none;
    return {
        // open, next action yesterday, no target
        {1, day(2, 1, 9), none, day(3, 9), {}, none},
        // closed on 1 March, next action on 5 March: due after the close
        {2, day(2, 1, 9), day(3, 1, 16), day(3, 5), {}, none},
        // target delivered in 10 days, next action in 3
        {3, day(3, 1, 9), none, day(3, 13), QStringLiteral("Release A"), none},
        // a target typed as a date: its target date counts, not the Target table
        {4, day(3, 1, 9), none, none, QStringLiteral("2026-03-01"), day(3, 2)},
        // a parent with two children, one of which has a child
        {10, day(3, 1, 9), none, none, {}, none, 0, 0, 0.5, 1},
        {11, day(3, 1, 9), none, none, {}, none, 0, 0, 1, 2},
        {12, day(3, 1, 9), none, none, {}, none, 0, 0, 0, 3},
        {13, day(3, 1, 9), none, none, {}, none, 0, 0, 2, 4},
        // a loop planted in the relation rows: 20 -> 21 -> 20
        {20, day(3, 1, 9), none, none, {}, none, 0, 0, 0, 1},
        {21, day(3, 1, 9), none, none, {}, none, 0, 0, 0, 2},
        // flag notes: to ME among others, and to someone else
        {30, day(3, 1, 9), none, none, {}, none, 0, -2},
        {31, day(3, 1, 9), none, none, {}, none, 0, -1},
        // discussion notes: one that exists, one deleted since
        {40, day(3, 1, 9), none, none, {}, none, -1},
        {41, day(3, 1, 9), none, none, {}, none, -3},
    };
}

} // namespace

class TestWorkRequestFields : public QObject
{
    Q_OBJECT

private slots:
    void calculatedValues_data();
    void calculatedValues();
    void filterAndSortOnCalculatedFields_data() { addBackendColumn(); addBackendRows("tab"); }
    void filterAndSortOnCalculatedFields();
    void showsSmallIntegersAsYesAndNo_data() { addBackendColumn(); addBackendRows("tab"); }
    void showsSmallIntegersAsYesAndNo();
    void blockReadsItsLinksTogether_data() { addBackendColumn(); addBackendRows("block"); }
    void blockReadsItsLinksTogether();
    void recordAloneReadsItsRelationsOnce_data() { addBackendColumn(); addBackendRows("alone"); }
    void recordAloneReadsItsRelationsOnce();

private:
    struct Fixture;
};

struct TestWorkRequestFields::Fixture
{
    explicit Fixture(const TestDatabase &db)
        : catalog(db.backend() != Backend::SQLite, DriverType::PostgreSql), hooks(makeHooks())
    {
        session.setUserName(QStringLiteral("ME"));
        session.addAlias(QStringLiteral("Kest"), db.params());
        database = session.database(QStringLiteral("Kest"));
        for (CatalogTable table : {CatalogTable::Log, CatalogTable::LogRel, CatalogTable::LogCmt})
            database->createTable(catalogTableDef(catalog, table));
        fill();
    }

    FilterTableHooks::Hooks makeHooks()
    {
        FilterTableHooks::Hooks made;
        WorkRequestFields::TContext context;
        context.catalog = &catalog;
        context.clock = [] { return Now; };
        context.userId = [] { return QStringLiteral("ME"); };
        context.deliveryDates = [](const QString &target) {
            return target == QLatin1String("Release A") ? QDate(2026, 3, 20) : QDate();
        };
        CatalogOpenHandler::addTo(made, context);
        return made;
    }

    const TFieldNames &f() const { return catalog.fields(); }

    void insert(CatalogTable t, const QStringList &fields, const QVariantList &values)
    {
        Engine::Table table(database, catalog.tableName(t));
        table.open();
        table.insert();
        for (qsizetype i = 0; i < fields.size(); ++i)
            table.fieldByName(fields.at(i))->setValue(values.at(i));
        table.post();
    }

    void fill()
    {
        for (const Request &r : requests()) {
            insert(CatalogTable::Log,
                   {f().id, f().title, f().openDate, f().closeDate, f().closed, f().nxtAction, f().target, f().targetDate,
                    f().discussCmt, f().flagCmt, f().actEffort, f().estEffort},
                   {r.id, QStringLiteral("Request %1").arg(r.id), r.openDate, r.closeDate, r.closeDate.isNull() ? 0 : 1,
                    r.nextAction, r.target.isEmpty() ? QVariant() : QVariant(r.target), r.targetDate, r.discussNote,
                    r.flagNote, r.actual, r.estimated});
        }
        const QStringList relation{f().id, f().relation, f().otherId};
        for (const auto &[parent, child] : {std::pair{10, 11}, {10, 12}, {12, 13}, {20, 21}, {21, 20}}) {
            insert(CatalogTable::LogRel, relation, {parent, 2, child});
            insert(CatalogTable::LogRel, relation, {child, 1, parent});
        }
        const QStringList note{f().id, f().commentId, f().commentType, f().rowUpdatedBy, f().recipients};
        insert(CatalogTable::LogCmt, note, {30, -2, 100, QStringLiteral("BOB"), QStringLiteral("ALICE\r\nme")});
        insert(CatalogTable::LogCmt, note, {31, -1, 100, QStringLiteral("BOB"), QStringLiteral("ALICE")});
        insert(CatalogTable::LogCmt, note, {40, -1, 1, QStringLiteral("CAROL"), QVariant()});
    }

    // Each record's calculated values, as a record set over the table computes them.
    QHash<int, QHash<QString, QString>> calculated(TFilterTable &table)
    {
        QHash<int, QHash<QString, QString>> values;
        for (table.GotoFirst(); !table.AtEnd(); table.GotoNext()) {
            QHash<QString, QString> &row = values[int(table.fieldByName(f().id)->asInteger())];
            for (const auto &field : table.fields()) {
                if (field->isCalculated())
                    row.insert(field->fieldName().toLower(), field->isNull() ? QStringLiteral("null") : field->value().toString());
            }
        }
        return values;
    }

    TCatalog catalog;
    FilterTableHooks::Scope hooks;
    Engine::Session session;
    Engine::Database *database = nullptr;
};

void TestWorkRequestFields::calculatedValues_data()
{
    addBackendColumn();
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    const struct
    {
        const char *name;
        int id;
        const char *field;
        QString expected;
    } cases[] = {
        {"next action yesterday: due", 1, "_Due_Date", QString::number(day(3, 9))},
        {"next action yesterday: days left", 1, "_Days_LEFT", "-1"},
        {"next action yesterday: days overdue", 1, "_Days_Overdue", "1"},
        {"next action yesterday: overdue", 1, "_OVERDUE", "1"},
        {"next action yesterday: days open", 1, "_Days_Open", "37"},
        {"closed before its due date: not overdue", 2, "_OVERDUE", "0"},
        {"closed before its due date: negative days overdue", 2, "_Days_Overdue", "-4"},
        {"closed: days open up to the close", 2, "_Days_Open", "28"},
        {"next action before the target's delivery", 3, "_Due_Date", QString::number(day(3, 13))},
        {"next action before the target's delivery: days left", 3, "_Days_LEFT", "3"},
        {"next action before the target's delivery: not overdue", 3, "_OVERDUE", "0"},
        {"target typed as a date", 4, "_Due_Date", QString::number(day(3, 2))},
        {"no due date: no days left", 10, "_Days_LEFT", "null"},
        {"no due date: not overdue", 10, "_OVERDUE", "0"},
        {"parent: three below it", 10, "_Children", "3"},
        {"parent: estimates of all four", 10, "_Tot_Est_Effort", "10"},
        {"parent: actuals of all four", 10, "_Tot_Act_Effort", "3.5"},
        {"parent: remaining of all four", 10, "_Tot_Rem_Effort", "6.5"},
        {"parent: own remaining effort", 10, "_Rem_Effort", "0.5"},
        {"parent is a root", 10, "_ROOT", "1"},
        {"child is no root", 12, "_ROOT", "0"},
        {"child with a child", 12, "_Children", "1"},
        {"no effort left: none shown", 13, "_Children", "0"},
        {"loop ends, each counted once", 20, "_Children", "1"},
        {"loop ends: totals", 20, "_Tot_Est_Effort", "3"},
        {"flag note naming the user among others", 30, "_Flag", "1"},
        {"flag note: who flagged", 30, "_Flagged_By", "BOB"},
        {"flag note to someone else", 31, "_Flag", "0"},
        {"flag note to someone else: still who flagged", 31, "_Flagged_By", "BOB"},
        {"no flag note", 1, "_Flagged_By", "null"},
        {"discussion note", 40, "_Discuss", "1"},
        {"discussion note: by", 40, "_DISCUSS_BY", "CAROL"},
        {"discussion note deleted since", 41, "_Discuss", "0"},
        {"discussion note deleted since: by", 41, "_DISCUSS_BY", "null"},
        {"the user", 1, "_Current_User", "ME"},
    };
    for (const Backend backend : testBackends()) {
        for (const auto &c : cases) {
            QTest::addRow("%s: %s", backend == Backend::SQLite ? "sqlite" : "postgresql", c.name)
                << backend << c.id << QString::fromLatin1(c.field) << c.expected;
        }
    }
}

void TestWorkRequestFields::calculatedValues()
{
    QFETCH(Backend, backend);
    QFETCH(int, id);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    // One database per backend computes the values of all its cases.
    static QHash<int, QHash<int, QHash<QString, QString>>> computed;
    if (!computed.contains(int(backend))) {
        KEST_TEST_DATABASE(db, backend);
        Fixture fixture(*db);
        TFilterTable table(fixture.database, fixture.catalog.tableName(CatalogTable::Log));
        table.open();
        computed.insert(int(backend), fixture.calculated(table));
    }
    // The cases name fields as the embedded database does; a server's tables name them their own way.
    const TCatalog names(backend != Backend::SQLite, DriverType::PostgreSql);
    const QString name = FilterHooks::storedFieldName(names, field).toLower();
    const QString found = computed.value(int(backend)).value(id).value(name, QStringLiteral("absent"));
    bool numeric = false;
    const double number = found.toDouble(&numeric);
    if (!numeric || number != expected.toDouble())
        QCOMPARE(found, expected);
}

void TestWorkRequestFields::filterAndSortOnCalculatedFields()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture fixture(*db);
    const TFieldNames &f = fixture.f();
    // The identifiers of a record set filtered on one value and sorted.
    const auto idsOf = [&](const QString &filterField, const QString &value, const QStringList &sorts) {
        TFilterTable table(fixture.database, fixture.catalog.tableName(CatalogTable::Log));
        table.filter().AddValue(filterField, value);
        table.Sorts = sorts;
        table.setSortOrFilter(true);
        table.open();
        QList<int> ids;
        for (table.GotoFirst(); !table.AtEnd(); table.GotoNext())
            ids << int(table.fieldByName(f.id)->asInteger());
        return ids;
    };
    // 4 is due on 2 March, 1 on 9 March; 2 is closed, 3 not yet due.
    QCOMPARE(idsOf(f.overdue, QStringLiteral("1"), {f.dueDate}), (QList<int>{4, 1}));
    // Requests with a parent, by their child count, ties in identifier order.
    QCOMPARE(idsOf(f.root, QStringLiteral("0"), {f.children, f.id}), (QList<int>{11, 13, 12, 20, 21}));
}

void TestWorkRequestFields::showsSmallIntegersAsYesAndNo()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture fixture(*db);
    const TFieldNames &f = fixture.f();
    TFilterTable table(fixture.database, fixture.catalog.tableName(CatalogTable::Log));
    table.open();
    table.GotoFirst();
    QCOMPARE(table.fieldByName(f.id)->asInteger(), 1);
    QCOMPARE(table.fieldByName(f.closed)->displayText(), QStringLiteral("No"));
    QCOMPARE(table.fieldByName(f.overdue)->displayText(), QStringLiteral("Yes"));
    // What a control edits stays a number.
    QCOMPARE(table.fieldByName(f.closed)->text(), QStringLiteral("0"));
    table.GotoNext();
    QCOMPARE(table.fieldByName(f.closed)->displayText(), QStringLiteral("Yes"));
    // The notes' markers are left out of grids; the close date is the program's.
    QVERIFY(table.fieldByName(f.discussCmt)->tag() & 0x8000);
    QVERIFY(table.fieldByName(f.closeDate)->tag() & 0x4000);
}

// A block's notes and relations come in a few statements, whatever its size;
// the calculation of its records then reads nothing more.
void TestWorkRequestFields::blockReadsItsLinksTogether()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture fixture(*db);
    TWorkRequestLinks links(fixture.database, fixture.catalog);
    QList<TWorkRequestLinks::TBlockRecord> block;
    for (const Request &r : requests())
        block.append({r.id, r.discussNote, r.flagNote});
    links.prefetch(block, TWorkRequestLinks::Notes | TWorkRequestLinks::Relations);
    const int afterPrefetch = links.statementsRun();
    // Notes once; relations and efforts once per level of the deepest tree (10 -> 12 -> 13).
    QVERIFY2(afterPrefetch <= 1 + 2 * 3, qPrintable(QString::number(afterPrefetch)));
    for (const Request &r : requests()) {
        WorkRequestCalc::TStored stored;
        stored.id = r.id;
        stored.discussNote = r.discussNote;
        stored.flagNote = r.flagNote;
        WorkRequestCalc::totals(stored, links);
        links.hasParent(r.id);
        WorkRequestCalc::discussion(stored, links);
        WorkRequestCalc::flag(stored, QStringLiteral("ME"), links);
    }
    QCOMPARE(links.statementsRun(), afterPrefetch);
    // A request outside the block is read on its own.
    QVERIFY(!links.note(99, -1).has_value());
    QCOMPARE(links.statementsRun(), afterPrefetch + 1);
}

// A record read on its own (the detail window moving to it) reads its Parent
// and Child rows once for both its root mark and its totals.
void TestWorkRequestFields::recordAloneReadsItsRelationsOnce()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture fixture(*db);
    TWorkRequestLinks links(fixture.database, fixture.catalog);
    // 12: a child of 10 and the parent of 13.
    QVERIFY(links.hasParent(12));
    QCOMPARE(links.children(12), QList<qint64>{13});
    QCOMPARE(links.statementsRun(), 1);
    // And the other way round, on a request with two children and no parent.
    QCOMPARE(links.children(10), (QList<qint64>{11, 12}));
    QVERIFY(!links.hasParent(10));
    QCOMPARE(links.statementsRun(), 2);
    // A request without relations is read once as well.
    QVERIFY(!links.hasParent(1));
    QVERIFY(links.children(1).isEmpty());
    QCOMPARE(links.statementsRun(), 3);
}

QTEST_GUILESS_MAIN(TestWorkRequestFields)
#include "test_work_request_fields.moc"
