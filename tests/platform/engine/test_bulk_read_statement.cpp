// Bulk reads (Database::bulkReadStatement) on every backend: a whole result
// read front to back comes out exactly as the ordinary statement reads it. On
// the server the read runs on a second connection of the database's own; the
// database's connection goes on serving lookups and transactions meanwhile,
// a read dropped halfway or failed frees that connection for the next one,
// and a read begun while another has it falls back to a streaming read.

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

constexpr int RowCount = 300;

// Every column type, each with NULLs in rows of its own, texts beyond ASCII and bytes with zeros.
void createBulkTable(Connection &connection)
{
    TableDef def;
    def.name = QStringLiteral("BULK");
    def.fields = {{QStringLiteral("ID"), FieldType::Integer, 0, true},
                  {QStringLiteral("TITLE"), FieldType::String, 40, false},
                  {QStringLiteral("SMALL"), FieldType::SmallInt, 0, false},
                  {QStringLiteral("UNSIGNED16"), FieldType::Word, 0, false},
                  {QStringLiteral("DONE"), FieldType::Boolean, 0, false},
                  {QStringLiteral("RATIO"), FieldType::Float, 0, false},
                  {QStringLiteral("PRICE"), FieldType::Currency, 0, false},
                  {QStringLiteral("AMOUNT"), FieldType::BCD, 0, false},
                  {QStringLiteral("DUE"), FieldType::Date, 0, false},
                  {QStringLiteral("AT_TIME"), FieldType::Time, 0, false},
                  {QStringLiteral("CHANGED"), FieldType::DateTime, 0, false},
                  {QStringLiteral("BODY"), FieldType::Memo, 0, false},
                  {QStringLiteral("PICTURE"), FieldType::Blob, 0, false}};
    IndexDef primary;
    primary.fields = {QStringLiteral("ID")};
    primary.primary = true;
    primary.unique = true;
    def.indexes = {primary};
    connection.createTable(def);

    auto insert = connection.prepare(QStringLiteral(
        "INSERT INTO BULK (ID, TITLE, SMALL, UNSIGNED16, DONE, RATIO, PRICE, AMOUNT, DUE, AT_TIME, CHANGED, BODY, "
        "PICTURE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    connection.begin();
    for (int id = 1; id <= RowCount; ++id) {
        const QVariantList values = {
            id,
            QStringLiteral("title %1: Größe, 日本語").arg(id),
            id - 150,
            id * 217 % 65536,
            id % 2 == 0,
            id / 8.0,
            id * 1.25,
            id + 0.5,
            36526 + id,
            (id % 96) / 96.0,
            36526.25 + id,
            QStringLiteral("line %1\r\n").repeated(id % 4 + 1).arg(id),
            QByteArray("\0\xff", 2) + QByteArray::number(id),
        };
        const FieldType types[] = {FieldType::Integer, FieldType::String, FieldType::SmallInt, FieldType::Word,
                                   FieldType::Boolean, FieldType::Float, FieldType::Currency, FieldType::BCD,
                                   FieldType::Date, FieldType::Time, FieldType::DateTime, FieldType::Memo,
                                   FieldType::Blob};
        for (int column = 0; column < values.size(); ++column) {
            // Each column but the key is NULL in one row out of thirteen, a different one for each column.
            const bool null = column > 0 && id % 13 == column;
            insert->bind(column, null ? QVariant() : values.at(column), types[column]);
        }
        insert->execute();
    }
    connection.commit();
}

const QString SelectAfter = QStringLiteral("SELECT ID, TITLE, SMALL, UNSIGNED16, DONE, RATIO, PRICE, AMOUNT, DUE, "
                                           "AT_TIME, CHANGED, BODY, PICTURE FROM BULK WHERE ID > ? ORDER BY ID");
constexpr int SelectAfterColumns = 13;

// Another connection renames the table and back, which waits for any read
// still running on it: a query left running on the server (not cancelled, or
// not read to its end) makes this fail with a lock time-out.
void requireNothingHeld(const TestDatabase &db)
{
    ConnectionParams params = db.params();
    params.busyTimeoutMs = 2000;
    auto other = openConnection(params);
    other->renameTable(QStringLiteral("BULK"), QStringLiteral("BULK_MOVED"));
    other->renameTable(QStringLiteral("BULK_MOVED"), QStringLiteral("BULK"));
}

// A column naming the server process that runs the query, so a test can tell
// which connection read it; SQLite has one connection, and 0 there.
QString connectionColumn(Backend backend)
{
    return backend == Backend::PostgreSQL ? QStringLiteral("pg_backend_pid()") : QStringLiteral("0");
}

qlonglong mainConnectionId(Database &database)
{
    Statement &statement =
        *database.statement(QStringLiteral("SELECT %1 FROM BULK WHERE ID = 1").arg(connectionColumn(database.backend())));
    statement.execute();
    const qlonglong id = statement.next() ? statement.value(0).toLongLong() : -1;
    statement.reset();
    return id;
}

// Ids and the connection id of the read "SELECT ID, <connection> FROM BULK ORDER BY ID".
const QString OrderedWithConnection = QStringLiteral("SELECT ID, %1 FROM BULK ORDER BY ID %2");

} // namespace

class TestBulkReadStatement : public QObject
{
    Q_OBJECT

private slots:
    void readsLikeTheOrdinaryStatement_data();
    void readsLikeTheOrdinaryStatement();
    void mainConnectionWorksMidRead_data();
    void mainConnectionWorksMidRead();
    void readInsideTransactionSeesItsWork_data();
    void readInsideTransactionSeesItsWork();
    void droppedReadFreesTheConnection_data();
    void droppedReadFreesTheConnection();
    void sqlErrorLeavesReadsUsable_data();
    void sqlErrorLeavesReadsUsable();
    void nestedReadFallsBack_data();
    void nestedReadFallsBack();
    void serverReadEndsWithItsDatabase_data();
    void serverReadEndsWithItsDatabase();
};

void TestBulkReadStatement::readsLikeTheOrdinaryStatement_data()
{
    addBackendColumn();
    QTest::addColumn<int>("afterId");
    const struct
    {
        const char *name;
        int afterId;
    } cases[] = {
        {"every row", 0},
        {"the last rows", RowCount - 7},
        {"empty result", RowCount},
    };
    for (const auto &c : cases) {
        for (Backend backend : testBackends()) {
            const QByteArray name = backendName(backend).toLower().toUtf8() + ": " + c.name;
            QTest::newRow(name.constData()) << backend << c.afterId;
        }
    }
}

void TestBulkReadStatement::readsLikeTheOrdinaryStatement()
{
    QFETCH(Backend, backend);
    QFETCH(int, afterId);
    KEST_TEST_DATABASE(db, backend);
    createBulkTable(*db->connect());
    Database database(nullptr, QStringLiteral("Kest"), db->params());

    auto bulk = database.bulkReadStatement(SelectAfter);
    Statement &ordinary = *database.statement(SelectAfter);
    // Columns are known before the first execute, as with the ordinary statement.
    QCOMPARE(bulk->parameterCount(), 1);
    QCOMPARE(bulk->columnCount(), SelectAfterColumns);
    for (int column = 0; column < SelectAfterColumns; ++column) {
        QCOMPARE(bulk->columnName(column), ordinary.columnName(column));
        QCOMPARE(bulk->columnType(column), ordinary.columnType(column));
    }

    execute(*bulk, {afterId});
    execute(ordinary, {afterId});
    QList<qlonglong> ids;
    int nulls = 0;
    while (bulk->next()) {
        QVERIFY(ordinary.next());
        ids << bulk->value(0).toLongLong();
        for (int column = 0; column < SelectAfterColumns; ++column) {
            QCOMPARE(bulk->isNull(column), ordinary.isNull(column));
            nulls += bulk->isNull(column) ? 1 : 0;
            QCOMPARE(bulk->value(column).typeId(), ordinary.value(column).typeId());
            QCOMPARE(bulk->value(column), ordinary.value(column));
        }
    }
    QVERIFY(!ordinary.next());
    ordinary.reset();
    QCOMPARE(ids, idRange(afterId + 1, RowCount));
    if (afterId == 0)
        QVERIFY(nulls > 0);
    QVERIFY(!bulk->next());
    QVERIFY_THROWS_EXCEPTION(EngineError, bulk->value(0));

    QVERIFY(!database.inTransaction());
    requireNothingHeld(*db);
}

void TestBulkReadStatement::mainConnectionWorksMidRead_data()
{
    addBackendColumn();
    addBackendRows("lookups and a transaction half way");
}

// Lookups, and a transaction begun, written and committed, while a bulk read
// is half read; the read goes on to its end afterwards.
void TestBulkReadStatement::mainConnectionWorksMidRead()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    createBulkTable(*db->connect());
    Database database(nullptr, QStringLiteral("Kest"), db->params());

    auto bulk = database.bulkReadStatement(QStringLiteral("SELECT ID, TITLE FROM BULK ORDER BY ID"));
    bulk->execute();
    QList<qlonglong> ids = readIds(*bulk, RowCount / 2);
    QCOMPARE(ids, idRange(1, RowCount / 2));

    Statement &lookup = *database.statement(QStringLiteral("SELECT TITLE FROM BULK WHERE ID = ?"));
    execute(lookup, {7});
    QVERIFY(lookup.next());
    QCOMPARE(lookup.value(0).toString(), QStringLiteral("title 7: Größe, 日本語"));
    lookup.reset();

    // SQLite cannot commit while a read of its one connection is in progress;
    // there a bulk read is that streaming read, and a transaction belongs
    // before it (as the streaming tests show).
    if (backend == Backend::PostgreSQL) {
        database.startTransaction();
        database.runWrite([&] {
            execute(*database.statement(QStringLiteral("UPDATE BULK SET TITLE = ? WHERE ID = ?")),
                    {QStringLiteral("renamed"), RowCount - 1});
        });
        database.runWrite([&] {
            execute(*database.statement(QStringLiteral("INSERT INTO BULK (ID, TITLE) VALUES (?, ?)")),
                    {RowCount + 1, QStringLiteral("added")});
        });
        database.commit();
        QVERIFY(!database.inTransaction());
    }

    QString lastButOneTitle;
    while (bulk->next()) {
        ids << bulk->value(0).toLongLong();
        if (ids.constLast() == RowCount - 1)
            lastButOneTitle = bulk->value(1).toString();
    }
    QCOMPARE(ids, idRange(1, RowCount));
    if (backend == Backend::SQLite)
        return;
    // One query, one snapshot: the read sees the table as it was when it began.
    QCOMPARE(lastButOneTitle, QStringLiteral("title %1: Größe, 日本語").arg(RowCount - 1));
    auto other = db->connect();
    auto check = other->prepare(QStringLiteral("SELECT COUNT(*), MAX(CASE WHEN ID = ? THEN TITLE END) FROM BULK"));
    execute(*check, {RowCount - 1});
    QVERIFY(check->next());
    QCOMPARE(check->value(0).toLongLong(), RowCount + 1);
    QCOMPARE(check->value(1).toString(), QStringLiteral("renamed"));
    requireNothingHeld(*db);
}

void TestBulkReadStatement::readInsideTransactionSeesItsWork_data()
{
    addBackendColumn();
    addBackendRows("a row added in the transaction");
}

// A read begun inside a transaction reads on the database's own connection,
// where the transaction's work is seen.
void TestBulkReadStatement::readInsideTransactionSeesItsWork()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    createBulkTable(*db->connect());
    Database database(nullptr, QStringLiteral("Kest"), db->params());
    const qlonglong mainId = mainConnectionId(database);

    database.startTransaction();
    database.runWrite([&] {
        execute(*database.statement(QStringLiteral("INSERT INTO BULK (ID, TITLE) VALUES (?, ?)")),
                {RowCount + 1, QStringLiteral("added")});
    });
    auto bulk = database.bulkReadStatement(OrderedWithConnection.arg(connectionColumn(backend), QString()));
    bulk->execute();
    QVERIFY(bulk->next());
    QCOMPARE(bulk->value(1).toLongLong(), mainId);
    QCOMPARE(QList<qlonglong>{1} + readIds(*bulk), idRange(1, RowCount + 1));
    database.commit();
}

void TestBulkReadStatement::droppedReadFreesTheConnection_data()
{
    addBackendColumn();
    addBackendRows("reset and dropped mid-read");
}

void TestBulkReadStatement::droppedReadFreesTheConnection()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    createBulkTable(*db->connect());
    Database database(nullptr, QStringLiteral("Kest"), db->params());
    const qlonglong mainId = mainConnectionId(database);

    // 27 million rows: dropped after a few, the server stops at once instead of sending them all.
    auto huge = database.bulkReadStatement(QStringLiteral("SELECT A.ID, B.ID, C.ID FROM BULK A, BULK B, BULK C"));
    huge->execute();
    QCOMPARE(readIds(*huge, 5).size(), 5);
    huge = nullptr;
    requireNothingHeld(*db);

    // The next read has the connection again, and starts afresh.
    auto bulk = database.bulkReadStatement(OrderedWithConnection.arg(connectionColumn(backend), QString()));
    bulk->execute();
    QCOMPARE(readIds(*bulk, 10), idRange(1, 10));
    if (backend == Backend::PostgreSQL)
        QVERIFY(bulk->value(1).toLongLong() != mainId);
    bulk->reset();
    QVERIFY(!bulk->next());
    requireNothingHeld(*db);

    // Run again after a reset, and again in the middle: from the first row each time.
    bulk->execute();
    QCOMPARE(readIds(*bulk, 3), idRange(1, 3));
    bulk->execute();
    QCOMPARE(readIds(*bulk), idRange(1, RowCount));
    QVERIFY(!database.inTransaction());
}

void TestBulkReadStatement::sqlErrorLeavesReadsUsable_data()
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
        // Refused before it runs on the server; on SQLite a bulk read is the ordinary statement, which runs it.
        if (backend == Backend::PostgreSQL)
            QTest::newRow(prefix + "a statement without rows")
                << backend << QStringLiteral("UPDATE BULK SET TITLE = NULL WHERE ID > ?") << ErrorCode::InvalidValue
                << true;
        // abs() of the smallest 64-bit integer overflows on every backend, at the chosen row.
        QTest::newRow(prefix + "overflow half way")
            << backend
            << QStringLiteral("SELECT ID, abs(CASE WHEN ID = ? THEN -9223372036854775807 - 1 ELSE ID END) "
                              "FROM BULK ORDER BY ID")
            << ErrorCode::GeneralSql << false;
    }
}

void TestBulkReadStatement::sqlErrorLeavesReadsUsable()
{
    QFETCH(Backend, backend);
    QFETCH(QString, sql);
    QFETCH(int, expectedCode);
    QFETCH(bool, failsWhilePreparing);
    KEST_TEST_DATABASE(db, backend);
    createBulkTable(*db->connect());
    Database database(nullptr, QStringLiteral("Kest"), db->params());
    const qlonglong mainId = mainConnectionId(database);

    std::unique_ptr<Statement> bulk;
    QList<qlonglong> ids;
    const int failingRow = RowCount / 2;
    const int code = errorCodeOf([&] {
        bulk = database.bulkReadStatement(sql);
        execute(*bulk, {failingRow});
        while (bulk->next())
            ids << bulk->value(0).toLongLong();
    });
    QCOMPARE(EngineError::codeText(code), EngineError::codeText(expectedCode));
    QCOMPARE(bulk == nullptr, failsWhilePreparing);
    // The rows before the failing one came out in order (how many the server
    // computed before failing is its own affair); none after it.
    QVERIFY(ids.size() < failingRow);
    QCOMPARE(ids, idRange(1, ids.size()));
    QVERIFY(!database.inTransaction());
    requireNothingHeld(*db);

    if (bulk) {
        // The same statement reads again once no row fails.
        execute(*bulk, {0});
        QCOMPARE(readIds(*bulk), idRange(1, RowCount));
        bulk = nullptr;
    }
    // Nothing was changed (the TITLEs of rows 1, 14, 27, ... 287 and 300
    // alone are NULL), and the next read has the read connection to itself.
    auto next = database.bulkReadStatement(
        QStringLiteral("SELECT ID, %1, TITLE FROM BULK ORDER BY ID").arg(connectionColumn(backend)));
    next->execute();
    QVERIFY(next->next());
    if (backend == Backend::PostgreSQL)
        QVERIFY(next->value(1).toLongLong() != mainId);
    int rows = 1;
    int nullTitles = next->isNull(2) ? 1 : 0;
    while (next->next()) {
        ++rows;
        nullTitles += next->isNull(2) ? 1 : 0;
    }
    QCOMPARE(rows, RowCount);
    QCOMPARE(nullTitles, 24);
}

void TestBulkReadStatement::nestedReadFallsBack_data()
{
    addBackendColumn();
    addBackendRows("a read inside a read");
}

// A scan inside a scan: the inner read finds the read connection taken and
// streams on the database's own; both read their rows.
void TestBulkReadStatement::nestedReadFallsBack()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    createBulkTable(*db->connect());
    Database database(nullptr, QStringLiteral("Kest"), db->params());
    const qlonglong mainId = mainConnectionId(database);
    const QString column = connectionColumn(backend);

    auto outer = database.bulkReadStatement(OrderedWithConnection.arg(column, QString()));
    auto inner = database.bulkReadStatement(OrderedWithConnection.arg(column, QStringLiteral("DESC")));
    outer->execute();
    QList<qlonglong> outerIds = readIds(*outer, 10);
    inner->execute();
    QList<qlonglong> innerIds;
    while (outer->next()) {
        outerIds << outer->value(0).toLongLong();
        innerIds << readIds(*inner, 1);
        if (backend == Backend::PostgreSQL && !innerIds.isEmpty()) {
            QVERIFY(outer->value(1).toLongLong() != mainId);
            QCOMPARE(inner->value(1).toLongLong(), mainId);
        }
    }
    innerIds << readIds(*inner);
    QCOMPARE(outerIds, idRange(1, RowCount));
    QList<qlonglong> descending = idRange(1, RowCount);
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(innerIds, descending);

    // The outer read gone, the next read has the read connection again.
    outer = nullptr;
    inner = nullptr;
    auto again = database.bulkReadStatement(OrderedWithConnection.arg(column, QString()));
    again->execute();
    QCOMPARE(readIds(*again, 1), QList<qlonglong>{1});
    if (backend == Backend::PostgreSQL)
        QVERIFY(again->value(1).toLongLong() != mainId);
    QVERIFY(!database.inTransaction());
}

void TestBulkReadStatement::serverReadEndsWithItsDatabase_data()
{
    addBackendColumn();
    QTest::newRow("postgresql: database closed mid-read") << Backend::PostgreSQL;
}

// Closing the database closes the read connection too: a read still alive
// reports the closed connection, and the reopened database reads anew.
void TestBulkReadStatement::serverReadEndsWithItsDatabase()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    createBulkTable(*db->connect());
    Database database(nullptr, QStringLiteral("Kest"), db->params());

    auto bulk = database.bulkReadStatement(SelectAfter);
    execute(*bulk, {0});
    QCOMPARE(readIds(*bulk, 10), idRange(1, 10));
    database.close();
    QCOMPARE(EngineError::codeText(errorCodeOf([&] { readIds(*bulk); })),
             EngineError::codeText(ErrorCode::ConnectionFailed));
    QCOMPARE(EngineError::codeText(errorCodeOf([&] { execute(*bulk, {0}); })),
             EngineError::codeText(ErrorCode::ConnectionFailed));
    bulk = nullptr;
    requireNothingHeld(*db);

    auto reopened = database.bulkReadStatement(SelectAfter);
    execute(*reopened, {RowCount - 3});
    QCOMPARE(readIds(*reopened), idRange(RowCount - 2, RowCount));
}

QTEST_GUILESS_MAIN(TestBulkReadStatement)
#include "test_bulk_read_statement.moc"
