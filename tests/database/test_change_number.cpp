// Change-history numbers on both backends: counted in RevTable so that they
// never come round again after deletes, never fall below the table's highest
// number, and are held by the writer's transaction until it ends.

#include "numbering_fixture.h"

#include "database/change_number.h"
#include "database/high_water_mark.h"
#include "database/unique_id.h"
#include "platform/engine/engine_error.h"

using namespace Engine;

using Numbers = QList<qint64>;

namespace {

// The change table of a client with its numbering, as the global data module sets it up.
struct ChangeWriter
{
    explicit ChangeWriter(NumberingClient &client)
        : client(client), changes(client.database, client.table(CatalogTable::LogChg)), uniqueId(client.catalog)
    {
        setUpChangeNumbers(uniqueId, &changes, client.catalog);
        changes.open();
    }

    qint64 write(int workRequest)
    {
        changes.insert();
        changes.fieldByName(client.f().id)->setValue(workRequest);
        changes.fieldByName(client.f().changeInfo)->setValue(QStringLiteral("[Log.Edits]\r\n"));
        changes.post();
        return changes.fieldByName(client.f().changeId)->asInteger();
    }

    NumberingClient &client;
    Table changes;
    TQuilUniqueID uniqueId;
};

QVariant counterValue(NumberingClient &client)
{
    Query query(client.database, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :name")
                                     .arg(client.f().revision, client.table(CatalogTable::RevTable),
                                          client.f().revisionName));
    query.setParam(QStringLiteral("name"), changeNumberCounterName());
    query.open();
    return query.isEmpty() ? QVariant() : QVariant(query.field(0)->asInteger());
}

void deleteChanges(NumberingClient &client, qint64 from)
{
    Query remove(client.database, QStringLiteral("DELETE FROM %1 WHERE %2 >= :from")
                                      .arg(client.table(CatalogTable::LogChg), client.f().changeId));
    remove.setParam(QStringLiteral("from"), from);
    remove.execSql();
}

} // namespace

class TestChangeNumber : public QObject
{
    Q_OBJECT

private slots:
    BACKEND_ROWS(numbersNeverComeRoundAfterDeletes)
    void numbersNeverComeRoundAfterDeletes();
    void counterStartsAboveTheTable_data();
    void counterStartsAboveTheTable();
    BACKEND_ROWS(numberIsHeldByTheWritersTransaction)
    void numberIsHeldByTheWritersTransaction();
    BACKEND_ROWS(failedWriteTakesNoNumber)
    void failedWriteTakesNoNumber();
    BACKEND_ROWS(knownCounterStillStepsOverTheTable)
    void knownCounterStillStepsOverTheTable();
};

void TestChangeNumber::numbersNeverComeRoundAfterDeletes()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    NumberingClient client(*db);
    client.createTables({CatalogTable::LogChg, CatalogTable::RevTable});
    ChangeWriter writer(client);

    QCOMPARE(writer.write(7), 1);
    QCOMPARE(writer.write(8), 2);
    QCOMPARE(writer.write(7), 3);
    deleteChanges(client, 2); // a work request deleted with its history
    QCOMPARE(writer.uniqueId.nextID(), 3);
    QCOMPARE(writer.write(9), 4);
    deleteChanges(client, 1);
    QCOMPARE(writer.write(9), 5);
    QCOMPARE(client.numbers(CatalogTable::LogChg, client.f().changeId), Numbers({5}));
    QCOMPARE(counterValue(client), QVariant(5));
    QVERIFY(!client.database->inTransaction()); // the writer's own transaction is over
}

void TestChangeNumber::counterStartsAboveTheTable_data()
{
    addBackendColumn();
    QTest::addColumn<bool>("revTableExists");
    QTest::addColumn<QVariant>("counter"); // null: no counter row yet
    QTest::addColumn<Numbers>("existing");
    QTest::addColumn<qint64>("expected");
    const auto rows = [](const char *name, bool revTableExists, const QVariant &counter, const Numbers &existing,
                         qint64 expected) {
        for (Backend b : testBackends())
            QTest::addRow("%s: %s", qPrintable(backendName(b)), name) << b << revTableExists << counter << existing
                                                                       << expected;
    };
    rows("no RevTable yet: made on first use", false, QVariant(), {}, 1);
    rows("rows written without the counter", true, QVariant(), {3, 10}, 11);
    rows("counter ahead of the table", true, 20, {3, 10}, 21);
    rows("counter behind the table", true, 4, {3, 10}, 11);
}

void TestChangeNumber::counterStartsAboveTheTable()
{
    QFETCH(Backend, backend);
    QFETCH(bool, revTableExists);
    QFETCH(QVariant, counter);
    QFETCH(Numbers, existing);
    QFETCH(qint64, expected);
    KEST_TEST_DATABASE(db, backend);
    NumberingClient client(*db);
    client.createTables({CatalogTable::LogChg});
    if (revTableExists)
        client.createTables({CatalogTable::RevTable});
    if (!counter.isNull())
        client.addRows(CatalogTable::RevTable, {client.f().revisionName, client.f().revision},
                       {{changeNumberCounterName(), counter.toDouble()}});
    for (qint64 number : existing)
        client.addRows(CatalogTable::LogChg, {client.f().id, client.f().changeId}, {{1, number}});

    ChangeWriter writer(client);
    writer.changes.insert();
    QCOMPARE(writer.uniqueId.nextID(), expected); // the proposal already knows
    writer.changes.cancel();
    QCOMPARE(writer.write(2), expected);
    QCOMPARE(counterValue(client), QVariant(expected));
    QCOMPARE(writer.write(2), expected + 1);
}

void TestChangeNumber::numberIsHeldByTheWritersTransaction()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    NumberingClient first(*db);
    NumberingClient second(*db, 300); // gives up on a held lock soon
    first.createTables({CatalogTable::LogChg, CatalogTable::RevTable});
    if (backend == Backend::PostgreSQL)
        second.database->connection().execute(QStringLiteral("SET lock_timeout = '300ms'"));
    ChangeWriter a(first);
    QCOMPARE(a.write(1), 1);

    // A writer that takes a number in its own transaction keeps it locked
    // until the end: nobody can take the next number and commit it first.
    first.database->startTransaction();
    QCOMPARE(a.write(1), 2);
    QVERIFY(first.database->inTransaction()); // the caller's transaction is left to the caller
    THighWaterMark counter(second.database, changeNumberCounterName(), second.table(CatalogTable::LogChg),
                           second.f().changeId, second.catalog);
    try {
        counter.take();
        QFAIL("a second writer took a number while the first one held the counter");
    } catch (const EngineError &error) {
        QCOMPARE(error.code(), ErrorCode::LockTimeout);
    }
    // Rolled back, the number was never seen, and is given again without a gap.
    first.database->rollback();
    QCOMPARE(counter.take(), 2);
    QCOMPARE(a.write(1), 3);
    QCOMPARE(first.numbers(CatalogTable::LogChg, first.f().changeId), Numbers({1, 3}));
}

void TestChangeNumber::failedWriteTakesNoNumber()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    NumberingClient client(*db);
    client.createTables({CatalogTable::LogChg, CatalogTable::RevTable});
    ChangeWriter writer(client);
    QCOMPARE(writer.write(1), 1);

    // Refused by the database for another reason: the number goes back, the
    // component's own transaction ends, the row stays in insert state.
    writer.changes.insert();
    writer.changes.fieldByName(client.f().id)->setRequired(false);
    QVERIFY_THROWS_EXCEPTION(EngineError, writer.changes.post());
    QVERIFY(!client.database->inTransaction());
    QCOMPARE(writer.changes.state(), DatasetState::Insert);
    QCOMPARE(counterValue(client), QVariant(1));

    // A row the dataset refuses before writing opens no transaction at all.
    writer.changes.fieldByName(client.f().id)->setRequired(true);
    QVERIFY_THROWS_EXCEPTION(EngineError, writer.changes.post());
    QVERIFY(!client.database->inTransaction());

    writer.changes.fieldByName(client.f().id)->setValue(1);
    writer.changes.post();
    QCOMPARE(writer.changes.fieldByName(client.f().changeId)->asInteger(), 2);
}

// Once a counter has found its row it raises it in one statement inside the
// writer's transaction; rows written without the counter meanwhile, and a
// counter row removed meanwhile, are still stepped over.
void TestChangeNumber::knownCounterStillStepsOverTheTable()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    NumberingClient client(*db);
    client.createTables({CatalogTable::LogChg, CatalogTable::RevTable});
    const QStringList columns{client.f().id, client.f().changeId};
    THighWaterMark counter(client.database, changeNumberCounterName(), client.table(CatalogTable::LogChg),
                           client.f().changeId, client.catalog);
    const auto takeInTransaction = [&] {
        client.database->startTransaction();
        const qint64 number = counter.take();
        client.addRows(CatalogTable::LogChg, columns, {{1, number}});
        client.database->commit();
        return number;
    };
    QCOMPARE(takeInTransaction(), 1); // makes the counter row
    QCOMPARE(takeInTransaction(), 2); // finds it

    client.addRows(CatalogTable::LogChg, columns, {{2, 10}}); // an older client's row
    QCOMPARE(takeInTransaction(), 11);
    QCOMPARE(counterValue(client), QVariant(11));

    Query remove(client.database, QStringLiteral("DELETE FROM %1 WHERE %2 = :name")
                                      .arg(client.table(CatalogTable::RevTable), client.f().revisionName));
    remove.setParam(QStringLiteral("name"), changeNumberCounterName());
    remove.execSql();
    QCOMPARE(takeInTransaction(), 12); // made anew above the table
    QCOMPARE(takeInTransaction(), 13);
    QCOMPARE(counterValue(client), QVariant(13));
    QCOMPARE(client.numbers(CatalogTable::LogChg, client.f().changeId), Numbers({1, 2, 10, 11, 12, 13}));
}

QTEST_GUILESS_MAIN(TestChangeNumber)
#include "test_change_number.moc"
