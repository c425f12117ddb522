// The demo data's dates that due dates are made of, on both backends: the
// targets' delivery dates around the demo's day, and next-action dates on a
// share of the open work requests only, close to that day and never before the
// request was opened.

#include "database/catalog.h"
#include "database/catalog_table_defs.h"
#include "database/demo_data.h"
#include "platform/engine/database.h"
#include "platform/engine/query.h"
#include "platform/engine/session.h"
#include "support/test_databases.h"

#include <QtTest>

using namespace Engine;

namespace {

// Number of work requests the demo generates for each backend. The share check in nextActionDates
// needs a sample this large, since it expects only one open request in six to twelve to carry a
// next action.
constexpr int WorkRequests = 450;

// Reads the field as a day count from 30 December 1899, which is what asDateTime returns, and
// drops the time of day. Using floor rather than truncation keeps negative values on the right
// day: 45000.75 and 45000.0 give the same date, and -0.5 becomes day -1.
QDate dateOf(const Field &field)
{
    return QDate(1899, 12, 30).addDays(qint64(std::floor(field.asDateTime())));
}

// A database of the backend with the catalog's tables, filled with demo data.
struct DemoDatabase
{
    // The catalog's first flag is set on every backend except SQLite, and the driver argument is
    // PostgreSql in both cases. The catalog is constructed first so that its table definitions and
    // names are ready for the body.
    explicit DemoDatabase(const TestDatabase &db) : catalog(db.backend() != Backend::SQLite, DriverType::PostgreSql)
    {
        // The alias registers the test database's parameters under one name, and the same name
        // then looks up the database. The pointer comes from the session, so it is only usable
        // while this struct's session lives.
        session.addAlias(QStringLiteral("Kest"), db.params());
        database = session.database(QStringLiteral("Kest"));
        // Every catalog table has to exist before generate runs, because generate fills the tables
        // rather than creating them.
        for (const TableDef &def : allCatalogTableDefs(catalog))
            database->createTable(def);
        // Only the request count differs from the default demo options, so every other part of the
        // demo comes out as generate makes it by default.
        DemoData::TDemoOptions demo;
        demo.workRequests = WorkRequests;
        DemoData::generate(*database, catalog, demo);
    }

    TCatalog catalog;
    Session session;
    Database *database = nullptr;
};

} // namespace

class TestDemoData : public QObject
{
    Q_OBJECT

private slots:
    void targetDeliveryDates_data();
    void targetDeliveryDates();
    void nextActionDates_data();
    void nextActionDates();
};

void TestDemoData::targetDeliveryDates_data()
{
    addBackendColumn();
    addBackendRows("targets");
}

// Targets are read by name into a hash, so the ORDER BY has no effect on the comparison. Comparing
// whole hashes fails on any missing target, any extra target, or any shifted date.
void TestDemoData::targetDeliveryDates()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    DemoDatabase demo(*db);
    const TFieldNames &f = demo.catalog.fields();
    Query query(demo.database,
                QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %4")
                    .arg(f.target, f.deliveryDate, demo.catalog.tableName(CatalogTable::Target), f.sortOrder));
    query.open();
    QHash<QString, QDate> delivery;
    for (; !query.eof(); query.next())
        delivery.insert(query.field(0)->asString(), query.field(1)->isNull() ? QDate() : dateOf(*query.field(1)));
    // Every expected date is an offset from the demo's own day, so the test passes whatever day it
    // is run on.
    const QDate today = DemoData::today();
    const QHash<QString, QDate> expected{
        {QStringLiteral("Release 4.0"), today.addDays(-60)},
        {QStringLiteral("Release 4.1"), today.addDays(-10)},
        {QStringLiteral("Release 4.2"), today.addDays(20)},
        {QStringLiteral("Release 5.0"), today.addDays(120)},
        {QStringLiteral("Backlog"), QDate()},
    };
    QCOMPARE(delivery, expected);
}

void TestDemoData::nextActionDates_data()
{
    addBackendColumn();
    addBackendRows("next actions");
}

void TestDemoData::nextActionDates()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    DemoDatabase demo(*db);
    const TFieldNames &f = demo.catalog.fields();
    Query query(demo.database,
                QStringLiteral("SELECT %1, %2, %3, %4 FROM %5 ORDER BY %1")
                    .arg(f.id, f.closed, f.openDate, f.nxtAction, demo.catalog.tableName(CatalogTable::Log)));
    query.open();
    const QDate today = DemoData::today();
    int open = 0, withNextAction = 0, beforeToday = 0, afterToday = 0;
    for (; !query.eof(); query.next()) {
        // Any nonzero value in the closed column counts as closed. Every open row is counted,
        // including rows with no next action, because open is the denominator of the share check.
        const bool closed = query.field(1)->asInteger() != 0;
        open += closed ? 0 : 1;
        // Rows without a next action need no further checks. The only thing they still have to
        // show is that closed rows are among them.
        if (query.field(3)->isNull())
            continue;
        const qint64 id = query.field(0)->asInteger();
        QVERIFY2(!closed, qPrintable(QStringLiteral("closed work request %1 has a next action").arg(id)));
        const QDate next = dateOf(*query.field(3)), opened = dateOf(*query.field(2));
        QVERIFY2(next >= opened, qPrintable(QStringLiteral("%1: next action before it was opened").arg(id)));
        // The check allows seven days on either side of the demo's day. For example, an action 8
        // days ahead fails, and one 7 days ago passes.
        QVERIFY2(qAbs(today.daysTo(next)) <= 7,
                 qPrintable(QStringLiteral("%1: next action %2").arg(id).arg(next.toString())));
        ++withNextAction;
        beforeToday += next < today ? 1 : 0;
        afterToday += next > today ? 1 : 0;
    }
    // Without at least one open request the share check below would pass with nothing to check,
    // since 0 * 12 >= 0 and 0 * 6 <= 0. With 300 open requests, the check accepts from 25 to 50
    // next actions.
    QVERIFY(open > 0);
    // About one open request in nine; some of them already due, some not yet.
    QVERIFY2(withNextAction * 12 >= open && withNextAction * 6 <= open,
             qPrintable(QStringLiteral("%1 next actions on %2 open requests").arg(withNextAction).arg(open)));
    // A next action dated on the demo's day itself counts in neither total, so these two checks
    // require at least one action strictly on each side.
    QVERIFY(beforeToday > 0);
    QVERIFY(afterToday > 0);
}

QTEST_GUILESS_MAIN(TestDemoData)
#include "test_demo_data.moc"
