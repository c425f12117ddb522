// Streaming reads (Connection::prepareStreaming, Database::streamingStatement)
// on every backend: rows across many small chunks read exactly as the ordinary
// statement reads them, and a read in progress never gets in the way of the
// connection's other work nor holds anything once it ends.

#include "platform/engine/backends.h"
#include "platform/engine/database.h"
#include "platform/engine/driver.h"
#include "platform/engine/engine_error.h"
#include "statement_reading.h"
#include "support/test_databases.h"

#include <QTest>

#include <algorithm>

using namespace Engine;

namespace {

constexpr int RowCount = 50;

// Rows with NULLs among the names, fractions, day numbers with a time and bytes with zeros.
void createStreamedTable(Connection &connection)
{
    TableDef def;
    def.name = QStringLiteral("STREAMED");
    def.fields = {{QStringLiteral("ID"), FieldType::Integer, 0, true},
                  {QStringLiteral("NAME"), FieldType::String, 20, false},
                  {QStringLiteral("RATIO"), FieldType::Float, 0, false},
                  {QStringLiteral("DUE"), FieldType::DateTime, 0, false},
                  {QStringLiteral("DATA"), FieldType::Blob, 0, false}};
    IndexDef primary;
    primary.fields = {QStringLiteral("ID")};
    primary.primary = true;
    primary.unique = true;
    def.indexes = {primary};
    connection.createTable(def);

    auto insert = connection.prepare(QStringLiteral("INSERT INTO STREAMED (ID, NAME, RATIO, DUE, DATA) VALUES (?, ?, ?, ?, ?)"));
    connection.begin();
    for (int id = 1; id <= RowCount; ++id) {
        insert->bind(0, id);
        insert->bind(1, id % 5 == 0 ? QVariant() : QVariant(QStringLiteral("name %1").arg(id)));
        insert->bind(2, id / 4.0);
        insert->bind(3, 36526.5 + id, FieldType::DateTime);
        insert->bind(4, QByteArray("\0\xff", 2) + QByteArray::number(id));
        insert->execute();
    }
    connection.commit();
}

// Another connection renames the table and back, which waits for any read
// still open on it: a read left holding a lock (or, on the server, its
// transaction) makes this fail with a lock time-out.
void requireNothingHeld(const TestDatabase &db)
{
    ConnectionParams params = db.params();
    params.busyTimeoutMs = 2000;
    auto other = openConnection(params);
    other->renameTable(QStringLiteral("STREAMED"), QStringLiteral("STREAMED_MOVED"));
    other->renameTable(QStringLiteral("STREAMED_MOVED"), QStringLiteral("STREAMED"));
}

// Every row after an id: an integer and bytes (a binary parameter on the server) to bind.
const QString SelectAfter = QStringLiteral("SELECT ID, NAME, RATIO, DUE, DATA FROM STREAMED WHERE ID > ? AND DATA <> ? ORDER BY ID");

QVariantList after(int id)
{
    return {id, QByteArray("\0", 1)};
}

} // namespace

class TestStreamingStatement : public QObject
{
    Q_OBJECT

private slots:
    void readsLikeTheOrdinaryStatement_data();
    void readsLikeTheOrdinaryStatement();
    void resetAndExecuteAgain_data();
    void resetAndExecuteAgain();
    void otherStatementsRunBetweenRows_data();
    void otherStatementsRunBetweenRows();
    void callerTransactionStaysOpen_data();
    void callerTransactionStaysOpen();
    void serverReadKeepsToItsOwnTransaction_data();
    void serverReadKeepsToItsOwnTransaction();
    void sqlErrorLeavesConnectionUsable_data();
    void sqlErrorLeavesConnectionUsable();
};

void TestStreamingStatement::readsLikeTheOrdinaryStatement_data()
{
    addBackendColumn();
    QTest::addColumn<int>("rowsPerFetch");
    QTest::addColumn<int>("afterId");
    const struct
    {
        const char *name;
        int rowsPerFetch;
        int afterId;
    } cases[] = {
        {"several chunks, the last one short", 7, 0}, // 50 rows: 7 x 7 + 1
        {"chunks ending with the last row", 7, 1},    // 49 rows
        {"a row a chunk", 1, RowCount - 3},
        {"one chunk holds everything", Connection::DefaultRowsPerFetch, 0},
        {"empty result", 7, RowCount},
    };
    for (const auto &c : cases) {
        for (Backend backend : testBackends()) {
            const QByteArray name = backendName(backend).toLower().toUtf8() + ": " + c.name;
            QTest::newRow(name.constData()) << backend << c.rowsPerFetch << c.afterId;
        }
    }
}

void TestStreamingStatement::readsLikeTheOrdinaryStatement()
{
    QFETCH(Backend, backend);
    QFETCH(int, rowsPerFetch);
    QFETCH(int, afterId);
    KEST_TEST_DATABASE(db, backend);
    auto connection = db->connect();
    createStreamedTable(*connection);

    auto stream = connection->prepareStreaming(SelectAfter, rowsPerFetch);
    auto ordinary = connection->prepare(SelectAfter);
    // Columns are known before the first execute, as with the ordinary statement.
    QCOMPARE(stream->parameterCount(), 2);
    QCOMPARE(stream->columnCount(), 5);
    for (int column = 0; column < 5; ++column) {
        QCOMPARE(stream->columnName(column), ordinary->columnName(column));
        QCOMPARE(stream->columnType(column), ordinary->columnType(column));
    }

    execute(*stream, after(afterId));
    execute(*ordinary, after(afterId));
    QList<qlonglong> ids;
    while (stream->next()) {
        QVERIFY(ordinary->next());
        const qlonglong id = stream->value(0).toLongLong();
        ids << id;
        QCOMPARE(stream->value(1), id % 5 == 0 ? QVariant() : QVariant(QStringLiteral("name %1").arg(id)));
        QCOMPARE(stream->value(2).toDouble(), id / 4.0);
        QCOMPARE(stream->value(4).toByteArray(), QByteArray("\0\xff", 2) + QByteArray::number(id));
        for (int column = 0; column < 5; ++column) {
            QCOMPARE(stream->isNull(column), ordinary->isNull(column));
            QCOMPARE(stream->value(column).typeId(), ordinary->value(column).typeId());
            QCOMPARE(stream->value(column), ordinary->value(column));
        }
    }
    QVERIFY(!ordinary->next());
    QCOMPARE(ids, idRange(afterId + 1, RowCount));
    QVERIFY(!stream->next());
    QVERIFY_THROWS_EXCEPTION(EngineError, stream->value(0));

    // Reading to the end let go of everything: on the server, the read's own transaction ended.
    QVERIFY(!connection->inTransaction());
    requireNothingHeld(*db);
}

void TestStreamingStatement::resetAndExecuteAgain_data()
{
    addBackendColumn();
    addBackendRows("reset in the middle");
}

void TestStreamingStatement::resetAndExecuteAgain()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    auto connection = db->connect();
    createStreamedTable(*connection);

    auto stream = connection->prepareStreaming(SelectAfter, 7);
    execute(*stream, after(0));
    QCOMPARE(readIds(*stream, 10), idRange(1, 10)); // into the second chunk
    stream->reset();
    QVERIFY(!stream->next());
    QVERIFY(!connection->inTransaction());
    requireNothingHeld(*db);

    // Bound anew, run again: from the first row of the new result.
    execute(*stream, after(RowCount - 10));
    QCOMPARE(readIds(*stream), idRange(RowCount - 9, RowCount));

    // An execute in the middle starts over.
    execute(*stream, after(0));
    QCOMPARE(readIds(*stream, 3), idRange(1, 3));
    stream->execute();
    QCOMPARE(readIds(*stream, 9), idRange(1, 9));

    // A statement dropped in the middle of a read lets go as well.
    stream = nullptr;
    QVERIFY(!connection->inTransaction());
    requireNothingHeld(*db);
}

void TestStreamingStatement::otherStatementsRunBetweenRows_data()
{
    addBackendColumn();
    addBackendRows("lookups and a second read");
}

// Reports look rows up by key while they stream; a second streaming read may
// start under the first and outlive it.
void TestStreamingStatement::otherStatementsRunBetweenRows()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    auto connection = db->connect();
    createStreamedTable(*connection);

    auto outer = connection->prepareStreaming(QStringLiteral("SELECT ID, NAME FROM STREAMED ORDER BY ID"), 7);
    auto inner = connection->prepareStreaming(QStringLiteral("SELECT ID FROM STREAMED ORDER BY ID DESC"), 7);
    auto lookup = connection->prepare(QStringLiteral("SELECT NAME FROM STREAMED WHERE ID = ?"));
    outer->execute();
    QList<qlonglong> outerIds;
    QList<qlonglong> innerIds;
    while (outer->next()) {
        const qlonglong id = outer->value(0).toLongLong();
        outerIds << id;
        execute(*lookup, {id});
        QVERIFY(lookup->next());
        QCOMPARE(lookup->value(0), outer->value(1));
        lookup->reset();
        if (id == 10)
            inner->execute();
        if (id >= 10)
            innerIds << readIds(*inner, 1);
    }
    QCOMPARE(outerIds, idRange(1, RowCount));
    QCOMPARE(innerIds.size(), RowCount - 9);
    innerIds << readIds(*inner);
    QList<qlonglong> descending = idRange(1, RowCount);
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(innerIds, descending);
    QVERIFY(!connection->inTransaction());
    requireNothingHeld(*db);
}

void TestStreamingStatement::callerTransactionStaysOpen_data()
{
    addBackendColumn();
    addBackendRows("read and write in the caller's transaction");
}

// A streaming read inside the caller's transaction sees its work, takes
// writes between rows, and ends without ending the transaction.
void TestStreamingStatement::callerTransactionStaysOpen()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    createStreamedTable(*db->connect());
    Database database(nullptr, QStringLiteral("Kest"), db->params());
    const QString selectNames = QStringLiteral("SELECT ID, NAME FROM STREAMED ORDER BY ID");

    database.startTransaction();
    database.runWrite([&] {
        Statement &insert = *database.statement(QStringLiteral("INSERT INTO STREAMED (ID, NAME) VALUES (?, ?)"));
        execute(insert, {RowCount + 1, QStringLiteral("added")});
    });
    auto stream = database.streamingStatement(selectNames, 7);
    stream->execute();
    int rows = 0;
    while (stream->next()) {
        if (++rows == 20) {
            database.runWrite([&] {
                Statement &rename = *database.statement(QStringLiteral("UPDATE STREAMED SET NAME = ? WHERE ID = ?"));
                execute(rename, {QStringLiteral("renamed"), 1});
            });
        }
    }
    QCOMPARE(rows, RowCount + 1);
    QVERIFY(database.inTransaction());

    // A second read dropped halfway closes its cursor and leaves the transaction alone.
    auto partial = database.streamingStatement(selectNames, 7);
    partial->execute();
    QCOMPARE(readIds(*partial, 9), idRange(1, 9));
    partial = nullptr;
    stream->reset();
    QVERIFY(database.inTransaction());
    database.commit();

    auto other = db->connect();
    auto check = other->prepare(QStringLiteral("SELECT COUNT(*), MAX(CASE WHEN ID = 1 THEN NAME END) FROM STREAMED"));
    check->execute();
    QVERIFY(check->next());
    QCOMPARE(check->value(0).toLongLong(), RowCount + 1);
    QCOMPARE(check->value(1).toString(), QStringLiteral("renamed"));
}

void TestStreamingStatement::serverReadKeepsToItsOwnTransaction_data()
{
    addBackendColumn();
    QTest::newRow("postgresql: outside the caller's transaction") << Backend::PostgreSQL;
}

// On the server a read outside the caller's transaction runs in a read-only
// one of its own. Work that would have to share its fate fails clearly
// instead: a transaction begun under it, a write. (SQLite needs no
// transaction for a read, so all of this simply works there.)
void TestStreamingStatement::serverReadKeepsToItsOwnTransaction()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    auto connection = db->connect();
    createStreamedTable(*connection);
    auto stream = connection->prepareStreaming(SelectAfter, 7);
    auto update = connection->prepare(QStringLiteral("UPDATE STREAMED SET NAME = ? WHERE ID = ?"));

    execute(*stream, after(0));
    QVERIFY(stream->next());
    QVERIFY(!connection->inTransaction());
    QCOMPARE(EngineError::codeText(errorCodeOf([&] { connection->begin(); })),
             EngineError::codeText(ErrorCode::InvalidState));
    QCOMPARE(EngineError::codeText(errorCodeOf([&] { connection->commit(); })),
             EngineError::codeText(ErrorCode::InvalidState));
    QVERIFY(errorCodeOf([&] { execute(*update, {QStringLiteral("lost"), 1}); }) != 0);
    // The failed write spoilt the read's transaction: the read ends with an error, and takes it along.
    QVERIFY(errorCodeOf([&] { readIds(*stream); }) != 0);
    QVERIFY(!connection->inTransaction());
    requireNothingHeld(*db);

    // The caller ending the transaction a read runs in ends the read.
    connection->begin();
    execute(*stream, after(0));
    QCOMPARE(readIds(*stream, 3), idRange(1, 3));
    execute(*update, {QStringLiteral("kept"), 1});
    connection->commit();
    QCOMPARE(EngineError::codeText(errorCodeOf([&] { readIds(*stream); })),
             EngineError::codeText(ErrorCode::InvalidState));
    QVERIFY(!connection->inTransaction());

    auto other = db->connect();
    auto check = other->prepare(QStringLiteral("SELECT NAME FROM STREAMED WHERE ID = 1"));
    check->execute();
    QVERIFY(check->next());
    QCOMPARE(check->value(0).toString(), QStringLiteral("kept"));
    requireNothingHeld(*db);
}

void TestStreamingStatement::sqlErrorLeavesConnectionUsable_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("expectedCode");
    QTest::addColumn<bool>("failsWhilePreparing");
    for (Backend backend : testBackends()) {
        const QByteArray prefix = backendName(backend).toLower().toUtf8() + ": ";
        QTest::newRow(prefix + "missing table")
            << backend << QStringLiteral("SELECT ID FROM NO_SUCH_TABLE WHERE ID > ?") << ErrorCode::TableNotFound
            << true;
        // abs() of the smallest 64-bit integer overflows on every backend, at the chosen row.
        QTest::newRow(prefix + "overflow in the third chunk")
            << backend
            << QStringLiteral("SELECT ID, abs(CASE WHEN ID = ? THEN -9223372036854775807 - 1 ELSE ID END) "
                              "FROM STREAMED ORDER BY ID")
            << ErrorCode::GeneralSql << false;
    }
}

void TestStreamingStatement::sqlErrorLeavesConnectionUsable()
{
    QFETCH(Backend, backend);
    QFETCH(QString, sql);
    QFETCH(int, expectedCode);
    QFETCH(bool, failsWhilePreparing);
    KEST_TEST_DATABASE(db, backend);
    auto connection = db->connect();
    createStreamedTable(*connection);

    std::unique_ptr<Statement> stream;
    QList<qlonglong> ids;
    const int code = errorCodeOf([&] {
        stream = connection->prepareStreaming(sql, 7);
        execute(*stream, {20});
        while (stream->next())
            ids << stream->value(0).toLongLong();
    });
    QCOMPARE(EngineError::codeText(code), EngineError::codeText(expectedCode));
    QCOMPARE(stream == nullptr, failsWhilePreparing);
    // SQLite fails on the row itself; the server on fetching its chunk, after handing out the chunks before.
    const int rowsBefore = failsWhilePreparing ? 0 : backend == Backend::SQLite ? 19 : 14;
    QCOMPARE(ids, idRange(1, rowsBefore));

    QVERIFY(!connection->inTransaction());
    requireNothingHeld(*db);
    if (stream) {
        // The same statement reads again once no row fails.
        execute(*stream, {0});
        QCOMPARE(readIds(*stream), idRange(1, RowCount));
    }
    auto other = connection->prepareStreaming(SelectAfter, 7);
    execute(*other, after(0));
    QCOMPARE(readIds(*other).size(), RowCount);
}

QTEST_GUILESS_MAIN(TestStreamingStatement)
#include "test_streaming_statement.moc"
