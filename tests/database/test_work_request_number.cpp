// Numbers of new work requests on both backends: the highest + 1 at the first
// attempt, two clients saving at once (inside a transaction too), the bound on
// refused numbers, and the dataset's own post-error handler kept.

#include "numbering_fixture.h"

#include "database/work_request_number.h"
#include "platform/engine/engine_error.h"

using namespace Engine;

using Numbers = QList<qint64>;

// Each slot runs once per test backend, either from its _data rows or from BACKEND_ROWS.
class TestWorkRequestNumber : public QObject
{
    Q_OBJECT

private slots:
    void savesTheHighestPlusOne_data();
    void savesTheHighestPlusOne();
    void concurrentSavesGetConsecutiveNumbers_data();
    void concurrentSavesGetConsecutiveNumbers();
    BACKEND_ROWS(refusedNumbersEndAfterTheBound)
    void refusedNumbersEndAfterTheBound();
    BACKEND_ROWS(otherSavesAreLeftAlone)
    void otherSavesAreLeftAlone();
};

void TestWorkRequestNumber::savesTheHighestPlusOne_data()
{
    addBackendColumn();
    QTest::addColumn<Numbers>("existing");
    QTest::addColumn<qint64>("expected");
    const auto rows = [](const char *name, const Numbers &existing, qint64 expected) {
        for (Backend b : testBackends())
            QTest::addRow("%s: %s", qPrintable(backendName(b)), name) << b << existing << expected;
    };
    rows("empty table gives 1", {}, 1);
    // The highest number counts, whatever the row order: 41 gives 42.
    rows("highest 41 gives 42", {3, 41, 17}, 42);
    // Zero and negative numbers give no higher start, so numbering begins at 1.
    rows("stray zero and negative numbers start at 1", {-3, 0}, 1);
}

void TestWorkRequestNumber::savesTheHighestPlusOne()
{
    QFETCH(Backend, backend);
    QFETCH(Numbers, existing);
    QFETCH(qint64, expected);
    KEST_TEST_DATABASE(db, backend);
    NumberingClient client(*db);
    client.createTables({CatalogTable::Log});
    for (qint64 id : existing)
        client.addRows(CatalogTable::Log, {client.f().id}, {{id}});

    Table log(client.database, client.table(CatalogTable::Log));
    log.open();
    log.insert();
    log.fieldByName(client.f().title)->setValue(QStringLiteral("new"));
    TWorkRequestNumber numbers(client.database, client.catalog);
    // post numbers the inserted row and saves it. Afterwards the table is browsing again.
    numbers.post(log);
    QCOMPARE(log.fieldByName(client.f().id)->asInteger(), expected);
    QCOMPARE(numbers.attempts(), 1); // the first number proposed was free
    QCOMPARE(log.state(), DatasetState::Browse);
    QVERIFY(client.numbers(CatalogTable::Log, client.f().id).contains(expected));
}

void TestWorkRequestNumber::concurrentSavesGetConsecutiveNumbers_data()
{
    addBackendColumn();
    QTest::addColumn<bool>("inTransaction");
    QTest::addColumn<Numbers>("savedMeanwhile"); // further work requests others save before the loser posts
    QTest::addColumn<qint64>("expected");
    for (Backend b : testBackends()) {
        const QByteArray name = backendName(b).toUtf8();
        QTest::addRow("%s: one saves 42, the other 43", name.constData()) << b << false << Numbers() << qint64(43);
        QTest::addRow("%s: the loser inside a transaction", name.constData()) << b << true << Numbers() << qint64(43);
        QTest::addRow("%s: others kept saving: straight to the next free number", name.constData())
            << b << false << Numbers({43, 44, 45}) << qint64(46);
    }
}

void TestWorkRequestNumber::concurrentSavesGetConsecutiveNumbers()
{
    QFETCH(Backend, backend);
    QFETCH(bool, inTransaction);
    QFETCH(Numbers, savedMeanwhile);
    QFETCH(qint64, expected);
    KEST_TEST_DATABASE(db, backend);
    NumberingClient first(*db);
    NumberingClient second(*db);
    first.createTables({CatalogTable::Log, CatalogTable::LogChg});
    first.addRows(CatalogTable::Log, {first.f().id}, {{41}});

    // The two tables belong to separate clients, so client a can save while client b is about to
    // post.
    Table a(first.database, first.table(CatalogTable::Log));
    Table b(second.database, second.table(CatalogTable::Log));
    a.open();
    b.open();
    TWorkRequestNumber aNumbers(first.database, first.catalog);
    TWorkRequestNumber bNumbers(second.database, second.catalog);

    // The other client saves between the proposal and the post of this one.
    b.beforePost = [&](Dataset &) {
        QCOMPARE(b.fieldByName(second.f().id)->asInteger(), 42);
        a.insert();
        // Client a's table has no beforePost hook, so this nested save cannot re-enter the hook.
        aNumbers.post(a);
        for (qint64 id : savedMeanwhile)
            first.addRows(CatalogTable::Log, {first.f().id}, {{id}});
        if (inTransaction) {
            // Work done earlier in the loser's transaction must survive its refused insert.
            second.database->startTransaction();
            second.addRows(CatalogTable::LogChg, {second.f().id, second.f().changeId}, {{41, 1}});
        }
    };
    b.insert();
    bNumbers.post(b);
    if (inTransaction)
        second.database->commit();

    QCOMPARE(a.fieldByName(first.f().id)->asInteger(), 42);
    QCOMPARE(b.fieldByName(second.f().id)->asInteger(), expected);
    // One refused number and one saved, even when three more were saved meanwhile.
    QCOMPARE(bNumbers.attempts(), 2);
    // The numbers run 41 through the expected number with no gap, for example 41, 42, 43.
    QCOMPARE(first.numbers(CatalogTable::Log, first.f().id), oneTo(expected).mid(40));
    QCOMPARE(first.numbers(CatalogTable::LogChg, first.f().changeId).size(), inTransaction ? 1 : 0);
}

void TestWorkRequestNumber::refusedNumbersEndAfterTheBound()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    NumberingClient client(*db);
    // A key violation that no number mends: a second unique index, here on the title.
    TableDef logDef = catalogTableDef(client.catalog, CatalogTable::Log);
    logDef.indexes.append({QStringLiteral("TITLE_IDX"), {client.f().title}, false, true, false, false});
    client.database->createTable(logDef);
    client.addRows(CatalogTable::Log, {client.f().id, client.f().title}, {{41, "twin"}});

    Table log(client.database, client.table(CatalogTable::Log));
    log.open();
    QList<int> codesHeard;
    // Records every code the table's own handler hears. Returning Fail lets the error reach the
    // caller.
    log.onPostError = [&](Dataset &, const EngineError &error) {
        codesHeard << error.code();
        return DataAction::Fail;
    };
    TWorkRequestNumber numbers(client.database, client.catalog);
    // Two retries mean 3 attempts: 42, 43 and 44, so the error reports "was 44".
    numbers.setMaxRetries(2);
    log.insert();
    log.fieldByName(client.f().title)->setValue(QStringLiteral("twin"));
    log.fieldByName(client.f().owner)->setValue(QStringLiteral("KEPT"));
    try {
        numbers.post(log);
        QFAIL("a save went on past the bound on refused numbers");
    } catch (const EngineError &error) {
        QCOMPARE(error.code(), ErrorCode::KeyViolation);
        QVERIFY2(error.message().contains(client.f().id) && error.message().contains("3 numbers")
                     && error.message().contains("was 44"),
                 qPrintable(error.message()));
    }
    QCOMPARE(numbers.attempts(), 3);
    // Nothing lost: the work request is still being inserted, and was not written.
    QCOMPARE(log.state(), DatasetState::Insert);
    QCOMPARE(log.fieldByName(client.f().owner)->asString(), QStringLiteral("KEPT"));
    QCOMPARE(client.numbers(CatalogTable::Log, client.f().id), Numbers({41}));
    // The refused numbers never reach the table's own handler.
    QVERIFY(codesHeard.isEmpty()); // key violations are the numbering's own business

    // Another error reaches the dataset's own handler, which is in place again afterwards.
    log.fieldByName(client.f().title)->setValue(QStringLiteral("unique"));
    // With id not required, a missing id is caught as RequiredField and not as a key violation.
    log.fieldByName(client.f().id)->setRequired(false);
    // The hook runs after the number is set and clears it again, so the post fails for a reason
    // other than the number.
    log.beforePost = [&](Dataset &) { log.fieldByName(client.f().id)->clear(); };
    QVERIFY_THROWS_EXCEPTION(EngineError, numbers.post(log));
    QCOMPARE(codesHeard, QList<int>({ErrorCode::RequiredField}));
    // The table's own handler is back in place after post, so calling it directly still records
    // the code.
    QVERIFY(log.onPostError);
    log.onPostError(log, EngineError(ErrorCode::LockTimeout, QStringLiteral("probe")));
    QCOMPARE(codesHeard.size(), 2);
    log.beforePost = nullptr;
    // With the hook gone, the save gets 42, because none of 42, 43 or 44 was written.
    numbers.post(log);
    QCOMPARE(log.fieldByName(client.f().id)->asInteger(), 42);
}

// A row being edited is posted as it is: no number is proposed and attempts stays 0.
void TestWorkRequestNumber::otherSavesAreLeftAlone()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    NumberingClient client(*db);
    client.createTables({CatalogTable::Log});
    client.addRows(CatalogTable::Log, {client.f().id}, {{5}, {9}});

    Table log(client.database, client.table(CatalogTable::Log));
    log.open();
    QVERIFY(log.findKey({5}));
    log.edit();
    log.fieldByName(client.f().title)->setValue(QStringLiteral("changed"));
    TWorkRequestNumber numbers(client.database, client.catalog);
    numbers.post(log);
    QCOMPARE(log.fieldByName(client.f().id)->asInteger(), 5); // a saved work request keeps its number
    QCOMPARE(numbers.attempts(), 0);
    QCOMPARE(client.numbers(CatalogTable::Log, client.f().id), Numbers({5, 9}));
}

QTEST_GUILESS_MAIN(TestWorkRequestNumber)
#include "test_work_request_number.moc"
