// Note and change numbers proposed by TQuilUniqueID on both backends: the
// first number of a group, the highest + 1 within the master's rows, downwards
// numbering, two clients racing for one number (inside a transaction too),
// the bound on refused numbers, chained handlers and bad set-ups.

#include "numbering_fixture.h"

#include "database/unique_id.h"
#include "platform/engine/engine_error.h"

#include <optional>

using namespace Engine;

using Rows = QList<QVariantList>;
// Registers the CatalogTable enum with Qt's meta-type system, so it can be a QTest data column and
// be read back with QFETCH.
Q_DECLARE_METATYPE(CatalogTable)

namespace {

// A note table numbered per work request, as the detail window sets it up.
struct NoteNumbering
{
    // Builds a master table over Log and a notes table over LogCmt, and counts notes per work
    // request: the number goes into commentId, the index runs over id then commentId, and id ties
    // each note to the master's current row. The component is attached before either table opens,
    // so its open-time checks run on the notes table (see badSetUpsAreReported). With negative
    // set, the numbering runs downwards from -1.
    NoteNumbering(NumberingClient &client, bool negative = false)
        : client(client),
          master(client.database, client.table(CatalogTable::Log)),
          notes(client.database, client.table(CatalogTable::LogCmt)),
          uniqueId(client.catalog)
    {
        uniqueId.setFieldName(client.f().commentId);
        uniqueId.setIndexFieldNames(client.f().id + u';' + client.f().commentId);
        uniqueId.setMasterFieldName(client.f().id);
        uniqueId.setMasterDataset(&master);
        uniqueId.setNegativeID(negative);
        uniqueId.setDataset(&notes);
        master.open();
        notes.open();
    }

    // Starts a note of the saved work request `id`.
    void insertNote(int id, const QString &text = QString())
    {
        // The master must stand on the work request, since the number is counted within the
        // master's current row. A failed QVERIFY here leaves only this helper, but the failure is
        // still recorded for the test.
        QVERIFY(master.findKey({id}));
        // The insert itself proposes the number: by afterInsert the number field already holds it
        // (see chainedHandlersRunAndOutliveTheComponent).
        notes.insert();
        notes.fieldByName(client.f().id)->setValue(id);
        notes.fieldByName(client.f().comments)->setValue(text);
    }

    // A reference: the client must outlive this struct.
    NumberingClient &client;
    Table master;
    Table notes;
    // Declared after both tables, so it is destroyed before the tables it is attached to.
    TQuilUniqueID uniqueId;
};

} // namespace

// Each slot runs once per test backend: the _data functions add one row per backend, and the
// others take their rows from BACKEND_ROWS.
class TestUniqueId : public QObject
{
    Q_OBJECT

private slots:
    void proposesTheNextNumber_data();
    void proposesTheNextNumber();
    void twoClientsRaceForOneNumber_data();
    void twoClientsRaceForOneNumber();
    BACKEND_ROWS(refusedNumbersEndAfterTheBound)
    void refusedNumbersEndAfterTheBound();
    BACKEND_ROWS(chainedHandlersRunAndOutliveTheComponent)
    void chainedHandlersRunAndOutliveTheComponent();
    BACKEND_ROWS(badSetUpsAreReported)
    void badSetUpsAreReported();
};

// Each row gives the existing (work request, number) pairs, the master to number under and the
// number expected at insert.
void TestUniqueId::proposesTheNextNumber_data()
{
    addBackendColumn();
    QTest::addColumn<CatalogTable>("table");
    QTest::addColumn<Rows>("existing"); // (work request, number)
    QTest::addColumn<QVariant>("master"); // the master's number; null: a new, unsaved work request
    QTest::addColumn<bool>("negative");
    QTest::addColumn<qint64>("expected");

    const auto rows = [](const char *name, CatalogTable table, const Rows &existing, const QVariant &master,
                         bool negative, qint64 expected) {
        for (Backend b : testBackends())
            QTest::addRow("%s: %s", qPrintable(backendName(b)), name) << b << table << existing << master << negative
                                                                       << expected;
    };
    // A null master makes the test insert a new Log row, which has no number yet.
    const QVariant unsaved;
    // The new work request has no notes of its own, so the notes of work request 7 do not count,
    // and the result is 1.
    rows("first note of a new work request", CatalogTable::LogCmt, {{7, 1}, {7, 2}}, unsaved, false, 1);
    rows("first note of a saved work request", CatalogTable::LogCmt, {{7, 3}}, 8, false, 1);
    // Only work request 8 counts: its highest note is 5, so 5 + 1 = 6. The 40 of work request 9 is
    // ignored.
    rows("notes 1, 2 and 5 give 6", CatalogTable::LogCmt, {{8, 1}, {8, 2}, {8, 5}, {9, 40}}, 8, false, 6);
    rows("empty change table gives 1", CatalogTable::LogChg, {}, unsaved, false, 1);
    // LogChg has no master, so the highest over every row counts: 9 gives 10.
    rows("changes count over the whole table", CatalogTable::LogChg, {{1, 3}, {2, 9}}, unsaved, false, 10);
    // Work request 8 has no notes, and the -7 belongs to 9, so downwards numbering starts at -1.
    rows("downwards: empty gives -1", CatalogTable::LogCmt, {{9, -7}}, 8, true, -1);
    // The lowest note of work request 8 is -4, so the next is -5. The -30 of work request 9 is
    // ignored.
    rows("downwards: lowest -4 gives -5", CatalogTable::LogCmt, {{8, -1}, {8, -4}, {9, -30}}, 8, true, -5);
    rows("downwards: new work request gives -1", CatalogTable::LogCmt, {{7, -3}}, unsaved, true, -1);
}

void TestUniqueId::proposesTheNextNumber()
{
    QFETCH(Backend, backend);
    QFETCH(CatalogTable, table);
    QFETCH(Rows, existing);
    QFETCH(QVariant, master);
    QFETCH(bool, negative);
    QFETCH(qint64, expected);
    KEST_TEST_DATABASE(db, backend);
    NumberingClient client(*db);
    // All three tables exist in every row, but only the table in the row is numbered.
    client.createTables({CatalogTable::Log, CatalogTable::LogCmt, CatalogTable::LogChg});
    const QString numberField = table == CatalogTable::LogCmt ? client.f().commentId : client.f().changeId;
    client.addRows(table, {client.f().id, numberField}, existing);
    // Saved masters 7, 8 and 9, so findKey can position on any master the rows name.
    client.addRows(CatalogTable::Log, {client.f().id}, {{7}, {8}, {9}});

    Table masterTable(client.database, client.table(CatalogTable::Log));
    masterTable.open();
    Table rows(client.database, client.table(table));
    TQuilUniqueID uniqueId(client.catalog);
    uniqueId.setFieldName(numberField);
    uniqueId.setNegativeID(negative);
    // Notes are numbered per work request through the master. Change rows are numbered over the
    // whole table, indexed only on their number.
    if (table == CatalogTable::LogCmt) {
        uniqueId.setIndexFieldNames(client.f().id + u';' + numberField);
        uniqueId.setMasterFieldName(client.f().id);
        uniqueId.setMasterDataset(&masterTable);
    } else {
        uniqueId.setIndexFieldNames(numberField);
    }
    // The component is attached before rows opens, as in NoteNumbering.
    uniqueId.setDataset(&rows);
    rows.open();
    if (master.isNull())
        masterTable.insert();
    else
        QVERIFY(masterTable.findKey({master}));

    // The insert writes the proposal into the number field. nextID then reports that same number.
    rows.insert();
    QCOMPARE(uniqueId.nextID(), expected);
    QCOMPARE(rows.fieldByName(numberField)->asInteger(), expected);
    // Posting here would need the master's number, which an unsaved master does not have yet.
    if (master.isNull() && table == CatalogTable::LogCmt)
        return; // a note of an unsaved work request is saved after it
    // A change row with no master gets id 1, so it carries an id when posted.
    rows.fieldByName(client.f().id)->setValue(master.isNull() ? QVariant(1) : master);
    rows.post();
    // The proposed number is the one saved.
    QVERIFY(client.numbers(table, numberField).contains(expected));
}

void TestUniqueId::twoClientsRaceForOneNumber_data()
{
    addBackendColumn();
    QTest::addColumn<bool>("inTransaction");
    // These rows are saved by the first client after its own post and before the second client
    // posts.
    QTest::addColumn<Rows>("savedMeanwhile"); // further notes others save before the loser posts
    QTest::addColumn<qint64>("expected");
    using Numbers = QList<qint64>;
    QTest::addColumn<Numbers>("finalNumbers");
    for (Backend b : testBackends()) {
        const QByteArray name = backendName(b).toUtf8();
        QTest::addRow("%s: one saves 6, the other retries and saves 7", name.constData())
            << b << false << Rows() << qint64(7) << Numbers({1, 2, 5, 6, 7});
        QTest::addRow("%s: the loser inside a transaction", name.constData())
            << b << true << Rows() << qint64(7) << Numbers({1, 2, 5, 6, 7});
        // After 6, 7, 8 and 9 are taken, the single retry goes straight to 10, not to 7.
        QTest::addRow("%s: others kept saving: straight to the next free number", name.constData())
            << b << false << Rows({{8, 7}, {8, 8}, {8, 9}}) << qint64(10) << Numbers({1, 2, 5, 6, 7, 8, 9, 10});
    }
}

void TestUniqueId::twoClientsRaceForOneNumber()
{
    using Numbers = QList<qint64>;
    QFETCH(Backend, backend);
    QFETCH(bool, inTransaction);
    QFETCH(Rows, savedMeanwhile);
    QFETCH(qint64, expected);
    QFETCH(Numbers, finalNumbers);
    KEST_TEST_DATABASE(db, backend);
    // Two clients over the same test database play two users saving notes on one work request.
    NumberingClient first(*db);
    NumberingClient second(*db);
    first.createTables({CatalogTable::Log, CatalogTable::LogCmt, CatalogTable::LogChg});
    first.addRows(CatalogTable::Log, {first.f().id}, {{8}});
    // Work request 8 has notes 1, 2 and 5, so both clients will propose 6.
    first.addRows(CatalogTable::LogCmt, {first.f().id, first.f().commentId}, {{8, 1}, {8, 2}, {8, 5}});

    NoteNumbering a(first);
    NoteNumbering b(second);
    b.uniqueId.setMaxRetries(1); // one refusal, however many notes were saved meanwhile
    a.insertNote(8, "first");
    b.insertNote(8, "second");
    // Neither client has posted yet, so both see 5 as the highest and propose 6.
    QCOMPARE(a.uniqueId.nextID(), 6);
    QCOMPARE(b.uniqueId.nextID(), 6);
    // The first client wins 6.
    a.notes.post();
    first.addRows(CatalogTable::LogCmt, {first.f().id, first.f().commentId}, savedMeanwhile);
    // The change row is written in the second client's transaction before its refused insert. The
    // final check finds it only if the refusal left the transaction intact.
    if (inTransaction) {
        // Work done earlier in the loser's transaction must survive its refused insert.
        second.database->startTransaction();
        second.addRows(CatalogTable::LogChg, {second.f().id, second.f().changeId}, {{8, 1}});
    }
    // With one retry allowed, the second client must land on the next free number at its second
    // try.
    b.notes.post(); // refused as 6, saved as the next free number
    // After the retry, nextID reports the number that was saved.
    QCOMPARE(b.uniqueId.nextID(), expected);
    QCOMPARE(b.notes.fieldByName(second.f().commentId)->asInteger(), expected);
    if (inTransaction)
        second.database->commit();

    // Every note of work request 8 appears once, the winner's 6 and the loser's retried number
    // included.
    QCOMPARE(first.numbers(CatalogTable::LogCmt, first.f().commentId, 8), finalNumbers);
    QCOMPARE(first.numbers(CatalogTable::LogChg, first.f().changeId).size(), inTransaction ? 1 : 0);
}

// When every number is refused, the post stops after the initial try plus the allowed retries. It
// fails with a KeyViolation, and the inserted row and the open transaction are left as they were.
void TestUniqueId::refusedNumbersEndAfterTheBound()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    NumberingClient client(*db);
    // A key violation that no number mends: a second unique index, here on the author.
    TableDef notesDef = catalogTableDef(client.catalog, CatalogTable::LogCmt);
    // Per the comment above, the appended index is unique on rowUpdatedBy, so a second "TWIN"
    // collides whatever number it gets.
    notesDef.indexes.append({QStringLiteral("AUTHOR_IDX"), {client.f().rowUpdatedBy}, false, true, false, false});
    // LogCmt is created from the extended definition, not through createTables.
    client.database->createTable(notesDef);
    client.createTables({CatalogTable::Log});
    client.addRows(CatalogTable::Log, {client.f().id}, {{8}});
    client.addRows(CatalogTable::LogCmt, {client.f().id, client.f().commentId, client.f().rowUpdatedBy},
                   {{8, 5, "TWIN"}});

    NoteNumbering numbering(client);
    // Two retries mean 3 numbers in all. With highest 5, they are 6, 7 and 8, so the error reports
    // the last one as "was 8".
    numbering.uniqueId.setMaxRetries(2);
    numbering.insertNote(8, "late");
    numbering.notes.fieldByName(client.f().rowUpdatedBy)->setValue(QStringLiteral("TWIN"));
    // The posts are attempted inside a transaction to show it stays usable after the refusals.
    client.database->startTransaction();
    try {
        numbering.notes.post();
        QFAIL("a post went on past the bound on refused numbers");
    } catch (const EngineError &error) {
        QCOMPARE(error.code(), ErrorCode::KeyViolation);
        QVERIFY2(error.message().contains(client.f().commentId) && error.message().contains("3 numbers")
                     && error.message().contains("was 8"),
                 qPrintable(error.message()));
    }
    // Nothing lost: the note is still being inserted, the transaction still usable.
    QCOMPARE(numbering.notes.state(), DatasetState::Insert);
    // The text typed into the note survives the refused posts.
    QCOMPARE(numbering.notes.fieldByName(client.f().comments)->asString(), QStringLiteral("late"));
    // Changing the author to a free value removes the only cause of the collision.
    numbering.notes.fieldByName(client.f().rowUpdatedBy)->setValue(QStringLiteral("OTHER"));
    numbering.notes.post();
    client.database->commit();
    // The note is saved as 8, the number last proposed, not 6.
    QCOMPARE(client.numbers(CatalogTable::LogCmt, client.f().commentId, 8), QList<qint64>({5, 8}));
}

// Handlers set on the table itself run alongside the component, in the order recorded below. After
// the component is destroyed, only they remain.
void TestUniqueId::chainedHandlersRunAndOutliveTheComponent()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    NumberingClient client(*db);
    client.createTables({CatalogTable::Log, CatalogTable::LogCmt});
    client.addRows(CatalogTable::Log, {client.f().id}, {{8}});
    const QString commentId = client.f().commentId;

    Table master(client.database, client.table(CatalogTable::Log));
    master.open();
    QVERIFY(master.findKey({8}));
    Table notes(client.database, client.table(CatalogTable::LogCmt));
    QStringList calls;
    // Every handler only appends to calls, so the list shows which ran and in what order.
    notes.beforeInsert = [&](Dataset &) { calls << "before insert"; };
    notes.afterOpen = [&](Dataset &) { calls << "after open"; };
    notes.afterInsert = [&](Dataset &d) { calls << "after insert " + d.fieldByName(commentId)->asString(); };
    notes.onPostError = [&](Dataset &, const EngineError &error) {
        calls << "post error " + EngineError::codeText(error.code());
        // Fail makes the post throw after the handler has heard the error.
        return DataAction::Fail;
    };
    // Held in an optional so the component can be destroyed while the notes table stays open.
    std::optional<TQuilUniqueID> uniqueId(std::in_place, client.catalog);
    uniqueId->setFieldName(commentId);
    uniqueId->setMasterFieldName(client.f().id);
    uniqueId->setMasterDataset(&master);
    uniqueId->setDataset(&notes);
    notes.open();
    notes.insert();
    // A post the database refuses for another reason than the number: the table's own handler hears it.
    notes.fieldByName(client.f().id)->setRequired(false);
    QVERIFY_THROWS_EXCEPTION(EngineError, notes.post());
    // The component's number 1 is already in place when the table's own afterInsert runs.
    QCOMPARE(calls, QStringList({"after open", "before insert", "after insert 1", "post error 0x2604"}));

    notes.fieldByName(client.f().id)->setValue(8);
    notes.post();
    // Destroys the component while notes is still open and attached to it.
    uniqueId.reset();
    calls.clear();
    notes.insert(); // no number any more, but the table's own handlers still run
    // The number field stays empty, because nothing proposes a number any more.
    QCOMPARE(calls, QStringList({"before insert", "after insert "}));
    notes.cancel();
}

void TestUniqueId::badSetUpsAreReported()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    NumberingClient client(*db);
    client.createTables({CatalogTable::LogCmt});
    // Returns the EngineError code thrown by work, or 0 when nothing is thrown.
    const auto codeOf = [](const std::function<void()> &work) {
        try {
            work();
        } catch (const EngineError &error) {
            return error.code();
        }
        return 0;
    };

    Table notes(client.database, client.table(CatalogTable::LogCmt));
    TQuilUniqueID uniqueId(client.catalog);
    uniqueId.setFieldName(QStringLiteral("Note_Number_"));
    uniqueId.setDataset(&notes);
    // A number field missing from the table is reported when the table opens.
    QCOMPARE(codeOf([&] { notes.open(); }), ErrorCode::FieldNotFound);

    uniqueId.setFieldName(client.f().commentId);
    uniqueId.setMasterFieldName(client.f().id); // but no master dataset
    notes.open();
    // A master field without a master dataset is refused at insert time.
    QCOMPARE(codeOf([&] { notes.insert(); }), ErrorCode::InvalidState);
    // The refused insert leaves the table browsing, not half inserted.
    QCOMPARE(notes.state(), DatasetState::Browse);

    uniqueId.setMasterFieldName(QString());
    uniqueId.setCounterName(QStringLiteral("LogCmt._Comment_ID"));
    uniqueId.setNegativeID(true); // a counter only counts upwards
    QCOMPARE(codeOf([&] { notes.insert(); }), ErrorCode::InvalidState);
    // Per its own text, this counter name is longer than forty characters and is refused as an
    // invalid value.
    uniqueId.setCounterName(QStringLiteral("A counter name longer than forty characters"));
    uniqueId.setNegativeID(false);
    QCOMPARE(codeOf([&] { notes.insert(); }), ErrorCode::InvalidValue);
}

QTEST_GUILESS_MAIN(TestUniqueId)
#include "test_unique_id.moc"
