/*
 * Checks the per-lookup revision counter on every test backend. Two fixture clients, a and b,
 * share one database and a clock that each test moves. IsCurrent returns a TCheck: whether it read
 * the stored row (checked), whether that row still matches the revision last passed to Loaded
 * (current), and the stored value (latest). Touch raises the stored value. Between reads, a client
 * keeps its last answer for up to a minute, unless ForceCheck asks it to read on every call. So a
 * Touch from b reaches a only once a reads the row.
 */
#include "mainview/quil_revisions.h"

#include "mainview/lookup_fixture.h"

using Engine::Backend;

class TestQuilRevisions : public QObject
{
    Q_OBJECT

private slots:
    // The _data functions defined in the class add the backend column and its rows through the
    // shared helpers, and each test fetches that column as "backend".
    void missingRevTableIsCreatedAndCountsZero_data()
    {
        addBackendColumn();
        addBackendRows("lookups");
    }
    void missingRevTableIsCreatedAndCountsZero();
    void checkedAtMostOncePerMinute_data();
    void checkedAtMostOncePerMinute();
    void forceCheckReadsEveryTime_data()
    {
        addBackendColumn();
        addBackendRows("lookups");
    }
    void forceCheckReadsEveryTime();
    void bumpAlwaysChangesTheStoredValue_data()
    {
        addBackendColumn();
        addBackendRows("lookups");
    }
    void bumpAlwaysChangesTheStoredValue();
    void bumpGoesWithTheCallersTransaction_data()
    {
        addBackendColumn();
        addBackendRows("lookups");
    }
    void bumpGoesWithTheCallersTransaction();
    void writerAndOtherClientSeeTheBump_data()
    {
        addBackendColumn();
        addBackendRows("lookups");
    }
    void writerAndOtherClientSeeTheBump();
};

void TestQuilRevisions::missingRevTableIsCreatedAndCountsZero()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    // Only this test passes false here, and the next check confirms that the rev table does not
    // exist yet at the start.
    LookupFixture f(*db, false);
    TQuilRevisions &revisions = f.a.cache->revisions();
    QVERIFY(!f.a.database->tableExists(f.table(CatalogTable::RevTable)));

    // The first check on a missing table creates the table. It reports that a read happened, with
    // latest 0, and it is not current because Loaded was never called.
    const TQuilRevisions::TCheck check = revisions.IsCurrent(QStringLiteral("Priority"));
    QVERIFY(check.checked);
    QVERIFY(!check.current); // never loaded
    QCOMPARE(check.latest, 0.0);
    QVERIFY(f.a.database->tableExists(f.table(CatalogTable::RevTable)));
    // A lookup without a row counts as revision 0 too, and a bump makes its row.
    QCOMPARE(revisions.readRevision(QStringLiteral("it's")), 0.0);
    revisions.Touch(QStringLiteral("it's"));
    QVERIFY(f.storedRevision(QStringLiteral("it's")) > 0);
}

// Each row gives how far the clock moves after b's bump, and whether a's next IsCurrent reads the
// row again.
void TestQuilRevisions::checkedAtMostOncePerMinute_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("read");
    for (Backend b : testBackends()) {
        // Names each row "backend: case", so the same five cases run once for each backend.
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::addRow("%s: %s", qPrintable(Engine::backendName(b)), name);
        };
        row("same instant") << b << 0 << false;
        // Exactly sixty seconds is still inside the minute, so the cached answer stands.
        row("one minute later") << b << 60 << false;
        row("a minute and a second later") << b << 61 << true;
        // A clock that moves backwards forces a read instead of keeping the cached answer.
        row("clock set back") << b << -1 << true;
        row("next day") << b << 24 * 3600 << true;
    }
}

void TestQuilRevisions::checkedAtMostOncePerMinute()
{
    QFETCH(Backend, backend);
    QFETCH(int, seconds);
    QFETCH(bool, read);
    KEST_TEST_DATABASE(db, backend);
    LookupFixture f(*db);
    TQuilRevisions &revisions = f.a.cache->revisions();
    const QString name = QStringLiteral("priority");
    const TQuilRevisions::TCheck first = revisions.IsCurrent(name);
    // Recording the revision just read makes a's cache current before b bumps it.
    revisions.Loaded(name, first.latest);

    // Another client's change is seen only when the row is read.
    f.b.cache->revisions().Touch(name);
    // Only a's elapsed time matters here. b's bump has already been written.
    f.clock = f.clock.addSecs(seconds);
    const TQuilRevisions::TCheck later = revisions.IsCurrent(name);
    // When a reads, it sees b's bump and reports not current. When it does not read, the stale
    // "current" answer stays. For example, a 60-second offset gives checked false and current
    // true.
    QCOMPARE(later.checked, read);
    QCOMPARE(later.current, !read);
}

void TestQuilRevisions::forceCheckReadsEveryTime()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LookupFixture f(*db);
    TQuilRevisions &revisions = f.a.cache->revisions();
    const QString name = QStringLiteral("status");
    revisions.Loaded(name, revisions.IsCurrent(name).latest);
    // With the force on, two checks in a row both read the row, even though no time passes between
    // them.
    revisions.ForceCheck(name, true);
    QVERIFY(revisions.IsCurrent(name).checked);
    QVERIFY(revisions.IsCurrent(name).current);
    // Because of the force, b's bump is seen at once, without moving the clock.
    f.b.cache->revisions().Touch(name);
    QVERIFY(!revisions.IsCurrent(name).current);
    revisions.ForceCheck(name, false);
    revisions.Loaded(name, revisions.readRevision(name));
    QVERIFY(!revisions.IsCurrent(name).checked);
}

void TestQuilRevisions::bumpAlwaysChangesTheStoredValue()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LookupFixture f(*db);
    TQuilRevisions &a = f.a.cache->revisions();
    const QString name = QStringLiteral("priority");

    // Two bumps in the same instant, from two clients.
    a.Touch(name);
    const double first = f.storedRevision(name);
    QVERIFY(first > 0);
    f.b.cache->revisions().Touch(name);
    const double second = f.storedRevision(name);
    QVERIFY(second > first);

    // A stored revision ahead of this writer's clock (another client's clock runs fast).
    f.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
               .arg(f.table(CatalogTable::RevTable), f.f().revision, f.f().revisionName),
           {second + 1.0, name});
    a.Touch(name);
    // The bump still goes above the stored value, even though that value is ahead of the writer's
    // clock.
    QVERIFY(f.storedRevision(name) > second + 1.0);
}

void TestQuilRevisions::bumpGoesWithTheCallersTransaction()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LookupFixture f(*db);
    TQuilRevisions &revisions = f.a.cache->revisions();
    const QString name = QStringLiteral("priority");
    revisions.Touch(name);
    const double before = f.storedRevision(name);

    // The bump runs inside a's open transaction. After the rollback the stored value is back where
    // it was, so Touch does not commit on its own.
    f.a.database->startTransaction();
    f.clock = f.clock.addSecs(5);
    revisions.Touch(name);
    f.a.database->rollback();
    QCOMPARE(f.storedRevision(name), before);

    f.a.database->startTransaction();
    revisions.Touch(name);
    // Once committed, the same bump stays.
    f.a.database->commit();
    QVERIFY(f.storedRevision(name) > before);
}

void TestQuilRevisions::writerAndOtherClientSeeTheBump()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LookupFixture f(*db);
    const QString name = QStringLiteral("priority");
    for (LookupClient *client : {&f.a, &f.b}) {
        TQuilRevisions &revisions = client->cache->revisions();
        // Both clients load the current revision, so both start out current.
        revisions.Loaded(name, revisions.IsCurrent(name).latest);
    }
    f.a.cache->revisions().Touch(name);
    // The writer checks again at once; the other client within the minute.
    QVERIFY(!f.a.cache->revisions().IsCurrent(name).current);
    QVERIFY(f.b.cache->revisions().IsCurrent(name).current);
    // Moves the shared clock past the minute, so b reads the row on its next check.
    f.minutePasses();
    QVERIFY(!f.b.cache->revisions().IsCurrent(name).current);
}

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestQuilRevisions)
#include "test_quil_revisions.moc"
