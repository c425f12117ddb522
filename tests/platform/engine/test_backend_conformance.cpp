// What every backend behind the engine must do alike. Each case runs on SQLite
// and on PostgreSQL: the datasets above the backend interface are written once
// and rely on exactly these behaviours.

#include "platform/engine/backends.h"
#include "platform/engine/day_text.h"
#include "platform/engine/driver.h"
#include "platform/engine/engine_error.h"
#include "support/test_databases.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace Engine;

// Registering both types with the meta-type system lets QTest::addColumn and QFETCH carry TableDef
// and FieldType values as test data.
Q_DECLARE_METATYPE(Engine::TableDef)
Q_DECLARE_METATYPE(Engine::FieldType)

// Fails the test unless `statement` throws an EngineError whose first code is `expected`.
#define EXPECT_ENGINE_ERROR(statement, expected)                                                          \
    do {                                                                                                  \
        bool thrown_ = false;                                                                             \
        try {                                                                                             \
            statement;                                                                                    \
        } catch (const Engine::EngineError &error_) {                                                     \
            thrown_ = true;                                                                               \
            QVERIFY2(error_.code() == (expected),                                                         \
                     qPrintable(QStringLiteral("expected %1, got %2: %3")                                 \
                                    .arg(EngineError::codeText(expected), EngineError::codeText(error_.code()), \
                                         error_.message())));                                             \
        }                                                                                                 \
        QVERIFY2(thrown_, "no error from: " #statement);                                                  \
    } while (false)

namespace {

// An exception leaving a test function ends the whole QtTest run, and with it
// the rows of the other backend; this makes it a failure of its own row only.
void failOnException(const std::function<void()> &body)
{
    // Inside the lambda, QFETCH, QVERIFY and QCOMPARE return from the lambda only. Nothing follows
    // the call in any test, so a failed check still ends that row.
    try {
        body();
    } catch (const EngineError &error) {
        // The placeholders take the error's code text and then its message.
        const QString text = QStringLiteral("engine error %1: %2");
        // The failure is reported at this helper's file and line, not where the error was thrown,
        // so the row name and message have to identify the case.
        QTest::qFail(qPrintable(text.arg(EngineError::codeText(error.code()), error.message())), __FILE__, __LINE__);
    } catch (const std::exception &error) {
        // Other standard exceptions fail the row with their what() text. Anything not derived from
        // std::exception still escapes.
        QTest::qFail(error.what(), __FILE__, __LINE__);
    }
}

// One row per backend for a case; `fill` streams the case's own columns after the backend.
void addCase(const QByteArray &name, const std::function<void(QTestData &)> &fill = {})
{
    // Every case is repeated for each backend that testBackends() returns. Row names join the
    // lower-cased backend name, a colon and the case name, so each row name is unique within a
    // test function.
    for (Backend backend : testBackends()) {
        const QByteArray rowName = backendName(backend).toLower().toUtf8() + ": " + name;
        // The backend is always the first value in a row. Every _data function therefore adds the
        // backend column before its own, and fill must stream the remaining columns in the order
        // they were added.
        QTestData &row = QTest::newRow(rowName.constData()) << backend;
        // Cases with no columns of their own, such as "tables" or "rename", pass no fill. fill
        // runs before addCase returns, so lambdas that capture the caller's locals by reference
        // still see live objects.
        if (fill)
            fill(row);
    }
}

// Builds a FieldDef with a Latin-1 name. Size defaults to 0 and the field is optional unless
// required is passed.
FieldDef field(const char *name, FieldType type, int size = 0, bool required = false)
{
    // The four values follow FieldDef's member order: name, type, size, required.
    return FieldDef{QString::fromLatin1(name), type, size, required};
}

// The primary index is left without a name. createAndDescribe expects a described primary index to
// come back unnamed too.
IndexDef primaryKey(const QStringList &fields)
{
    IndexDef index;
    index.fields = fields;
    // Both primary and unique are set, so canonicalText prints " primary unique" for every key
    // made here.
    index.primary = true;
    index.unique = true;
    return index;
}

// The flags follow the order unique, caseInsensitive, descending. For example,
// secondaryIndex("CREATED_IDX", fields, false, false, true) gives a non-unique, case-sensitive,
// descending index.
IndexDef secondaryIndex(const char *name, const QStringList &fields, bool unique = false, bool caseInsensitive = false,
                        bool descending = false)
{
    IndexDef index;
    index.name = QString::fromLatin1(name);
    index.fields = fields;
    index.unique = unique;
    index.caseInsensitive = caseInsensitive;
    index.descending = descending;
    return index;
}

// A definition in a form two backends can agree on: names upper-cased (the
// servers fold case), indexes in name order after the primary one.
QString canonicalText(TableDef def)
{
    // def is taken by value, so sorting its indexes below leaves the caller's definition
    // untouched. Only names are upper-cased; field types, sizes and flags are compared as they
    // are.
    QStringList lines{QStringLiteral("table %1").arg(def.name.toUpper())};
    // Fields keep their table order. field("ID", FieldType::Integer, 0, true) prints as "  field
    // ID", then the type's name from fieldTypeName with "(0)", then " required".
    for (const FieldDef &f : def.fields)
        lines << QStringLiteral("  field %1 %2(%3)%4")
                     .arg(f.name.toUpper(), fieldTypeName(f.type))
                     .arg(f.size)
                     .arg(f.required ? QStringLiteral(" required") : QString());
    // When exactly one of the two is primary, the comparator returns a.primary, which puts the
    // primary index first. All others sort by upper-cased name, so backends that list indexes in
    // different orders still compare equal.
    std::sort(def.indexes.begin(), def.indexes.end(), [](const IndexDef &a, const IndexDef &b) {
        return a.primary != b.primary ? a.primary : a.name.toUpper() < b.name.toUpper();
    });
    // The primary index prints as "<primary>", so whatever name a backend reports for it does not
    // matter. Index field lists stay in key order, which is what makes a three-field key in a
    // different order show up.
    for (const IndexDef &index : def.indexes)
        lines << QStringLiteral("  index %1 (%2)%3%4%5%6")
                     .arg(index.primary ? QStringLiteral("<primary>") : index.name.toUpper(),
                          index.fields.join(u',').toUpper(), index.primary ? QStringLiteral(" primary") : QString(),
                          index.unique ? QStringLiteral(" unique") : QString(),
                          index.caseInsensitive ? QStringLiteral(" case-insensitive") : QString(),
                          index.descending ? QStringLiteral(" descending") : QString());
    // One definition part per line, so a mismatch in QCOMPARE shows which field or index differs.
    return lines.join(u'\n');
}

// Binds the parameters positionally from 0, executes, and discards any rows. Errors from prepare
// or execute propagate to the caller.
void run(Connection &connection, const QString &sql, const QVariantList &params = {})
{
    // Each call prepares a fresh statement, so run suits one-off statements rather than loops that
    // reuse one.
    auto statement = connection.prepare(sql);
    for (int i = 0; i < params.size(); ++i)
        statement->bind(i, params.at(i));
    statement->execute();
}

// Reads every row to the end, each as a list of all its columns.
QList<QVariantList> selectRows(Connection &connection, const QString &sql, const QVariantList &params = {})
{
    auto statement = connection.prepare(sql);
    for (int i = 0; i < params.size(); ++i)
        statement->bind(i, params.at(i));
    statement->execute();
    QList<QVariantList> rows;
    // next() returning false marks the end of the result. An empty result gives an empty list.
    while (statement->next()) {
        QVariantList row;
        // Columns are read with the engine's own conversions, so integer columns arrive as
        // qlonglong and text as QString.
        for (int column = 0; column < statement->columnCount(); ++column)
            row << statement->value(column);
        rows << row;
    }
    return rows;
}

// The first column of every row, as integers: the ids a query found, in its order.
QList<qlonglong> selectIds(Connection &connection, const QString &sql, const QVariantList &params = {})
{
    // Relies on selectRows, so each id is read with the engine's type for that column and then
    // converted.
    QList<qlonglong> ids;
    // A row with no columns yields an invalid QVariant here, which converts to 0.
    for (const QVariantList &row : selectRows(connection, sql, params))
        ids << row.value(0).toLongLong();
    return ids;
}

// The table name is appended to the SQL as given. With no rows returned, the two value(0) calls
// fall back to defaults and the count reads as 0.
qlonglong rowCount(Connection &connection, const QString &table)
{
    return selectRows(connection, QStringLiteral("SELECT COUNT(*) FROM ") + table).value(0).value(0).toLongLong();
}

// KEYS (ID primary, CODE required, NOTE) with one row (1, 'abc').
void createKeysTable(Connection &connection, bool uniqueCode, bool caseInsensitiveCode)
{
    // Every test that uses KEYS starts from this one-row state, and several expected id lists
    // begin with 1 because of it.
    TableDef def;
    def.name = QStringLiteral("KEYS");
    def.fields = {field("ID", FieldType::Integer, 0, true), field("CODE", FieldType::String, 10, true),
                  field("NOTE", FieldType::String, 20)};
    def.indexes = {primaryKey({QStringLiteral("ID")})};
    // CODE_IDX exists only when uniqueCode is set. caseInsensitiveCode has no effect without it.
    if (uniqueCode)
        def.indexes << secondaryIndex("CODE_IDX", {QStringLiteral("CODE")}, true, caseInsensitiveCode);
    connection.createTable(def);
    // The NOTE value "first" is what commitAndRollback expects to see after a rollback.
    run(connection, QStringLiteral("INSERT INTO KEYS (ID, CODE, NOTE) VALUES (?, ?, ?)"),
        {1, QStringLiteral("abc"), QStringLiteral("first")});
}

// NAMES (ID, NAME) with mixed case and a NULL, for ordering and comparisons.
void createNamesTable(Connection &connection)
{
    // NAMES is used by orderingPutsNullFirst and nullSafeEquals, whose expected id lists depend on
    // exactly these five rows.
    TableDef def;
    def.name = QStringLiteral("NAMES");
    def.fields = {field("ID", FieldType::Integer, 0, true), field("NAME", FieldType::String, 20)};
    // NAME_IDX is non-unique and case-insensitive.
    def.indexes = {primaryKey({QStringLiteral("ID")}),
                   secondaryIndex("NAME_IDX", {QStringLiteral("NAME")}, false, true)};
    connection.createTable(def);
    // Case-insensitive order is Alpha, beta, Delta, gamma (ids 3, 1, 5, 4). Byte order would put
    // both capitalised names first (3, 5, 1, 4), so a backend ignoring case-insensitivity gives a
    // different list.
    const QList<QVariantList> rows = {{1, QStringLiteral("beta")}, {2, QVariant()}, {3, QStringLiteral("Alpha")},
                                      {4, QStringLiteral("gamma")}, {5, QStringLiteral("Delta")}};
    for (const QVariantList &row : rows)
        run(connection, QStringLiteral("INSERT INTO NAMES (ID, NAME) VALUES (?, ?)"), row);
}

// Turns a calendar date and time into a day number with the time as a fractional part, the form
// the date tests bind and compare.
double dayNumber(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0)
{
    // The whole-day part comes from DayText::daysFromCivil. Its day zero and sign follow that
    // function.
    const double days = double(DayText::daysFromCivil(year, month, day));
    // Milliseconds since midnight over 86 400 000. For example, 13:45:30.123 is 49 530 123 ms,
    // about 0.5733 of a day. The largest value, 86 399 999, still fits in int.
    const double fraction = double(((hour * 60 + minute) * 60 + second) * 1000 + msec) / 86400000.0;
    // Before day zero the fraction is subtracted, so the time moves the value further from zero:
    // day -1 at 06:00 gives -1.25, not -0.75. Day zero itself takes the first branch and adds.
    return days >= 0 ? days + fraction : days - fraction;
}

// The Qt type a read value must have for each field type. All integer kinds, including Word and
// AutoInc, read as qlonglong.
QMetaType::Type expectedMetaType(FieldType type)
{
    switch (type) {
    case FieldType::String:
    case FieldType::Memo: return QMetaType::QString;
    case FieldType::Blob: return QMetaType::QByteArray;
    case FieldType::Boolean: return QMetaType::Bool;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc: return QMetaType::LongLong;
    // The default covers every type not listed: Float, Currency, BCD and the date and time types
    // all read back as double.
    default: return QMetaType::Double;
    }
}

} // namespace

// QtTest runs each private slot as a test function. For every X it first calls X_data to build the
// rows, then runs X once per row, which here means once per case per backend.
class TestBackendConformance : public QObject
{
    Q_OBJECT

private slots:
    // Schema
    void createAndDescribe_data();
    void createAndDescribe();
    void failedCreateLeavesNothing_data();
    void failedCreateLeavesNothing();
    void tableNamesListOnlyTables_data();
    void tableNamesListOnlyTables();
    void renameKeepsRowsAndIndexes_data();
    void renameKeepsRowsAndIndexes();
    void dropIndexAndTable_data();
    void dropIndexAndTable();

    // Values
    void valueRoundTrip_data();
    void valueRoundTrip();
    void autoIncAssignsKeys_data();
    void autoIncAssignsKeys();

    // Errors
    void keyViolation_data();
    void keyViolation();
    void requiredField_data();
    void requiredField();
    void missingObjects_data();
    void missingObjects();

    // Transactions
    void commitAndRollback_data();
    void commitAndRollback();
    void savepointRollbackKeepsOuterWork_data();
    void savepointRollbackKeepsOuterWork();
    void transactionMisuse_data();
    void transactionMisuse();
    void resetReleasesReadLock_data();
    void resetReleasesReadLock();
    void executeStartsOver_data();
    void executeStartsOver();

    // Queries and dialect
    void rowValueComparison_data();
    void rowValueComparison();
    void orderingPutsNullFirst_data();
    void orderingPutsNullFirst();
    void nullSafeEquals_data();
    void nullSafeEquals();

    // Maintenance
    void maintenanceKeepsRows_data();
    void maintenanceKeepsRows();
};

// ---- schema

void TestBackendConformance::createAndDescribe_data()
{
    // Must come before the case's own columns, because addCase streams the backend first.
    addBackendColumn();
    // This column relies on the TableDef meta-type declared near the top of the file.
    QTest::addColumn<TableDef>("table");

    // Declares one field of every FieldType, with a mix of sizes and required flags, so
    // describeTable must return each type, size and required flag unchanged.
    TableDef allTypes;
    allTypes.name = QStringLiteral("ALL_TYPES");
    // FLAG1 is a one-character required string, and CHANGED is a required DateTime. Both check
    // that the required flag survives on types other than integer.
    allTypes.fields = {field("ID", FieldType::Integer, 0, true), field("TITLE", FieldType::String, 40),
                       field("FLAG1", FieldType::String, 1, true), field("SMALL", FieldType::SmallInt),
                       field("COUNTER", FieldType::Integer), field("UNSIGNED16", FieldType::Word),
                       field("DONE", FieldType::Boolean), field("RATIO", FieldType::Float),
                       field("PRICE", FieldType::Currency), field("AMOUNT", FieldType::BCD),
                       field("DUE", FieldType::Date), field("AT_TIME", FieldType::Time),
                       field("CHANGED", FieldType::DateTime, 0, true), field("BODY", FieldType::Memo),
                       field("PICTURE", FieldType::Blob)};
    allTypes.indexes = {primaryKey({QStringLiteral("ID")})};
    // The lambda captures allTypes by reference. That is valid because addCase runs fill before it
    // returns.
    addCase("every field type", [&](QTestData &row) { row << allTypes; });

    TableDef autoInc;
    autoInc.name = QStringLiteral("NUMBERED");
    // The AutoInc key must be described back as AutoInc, not as the plain integer the value reads
    // as in autoIncAssignsKeys.
    autoInc.fields = {field("ID", FieldType::AutoInc, 0, true), field("NAME", FieldType::String, 30, true)};
    autoInc.indexes = {primaryKey({QStringLiteral("ID")})};
    addCase("auto-increment key", [&](QTestData &row) { row << autoInc; });

    // The key order differs from the field order on purpose.
    TableDef threeFieldKey;
    threeFieldKey.name = QStringLiteral("RELATION");
    threeFieldKey.fields = {field("FROM_ID", FieldType::Integer, 0, true), field("TO_ID", FieldType::Integer, 0, true),
                            field("KIND", FieldType::String, 10, true), field("NOTE", FieldType::Memo)};
    // canonicalText keeps the index field order, so a backend that reports key fields in table
    // order (FROM_ID, TO_ID, KIND) fails this case.
    threeFieldKey.indexes = {primaryKey({QStringLiteral("KIND"), QStringLiteral("TO_ID"), QStringLiteral("FROM_ID")})};
    addCase("three-field primary key", [&](QTestData &row) { row << threeFieldKey; });

    TableDef indexed;
    // The mixed-case table name checks that creation, tableExists and describeTable agree when
    // names are looked up in another case.
    indexed.name = QStringLiteral("Users");
    indexed.fields = {field("ID", FieldType::Integer, 0, true), field("LOGIN", FieldType::String, 20, true),
                      field("FULL_NAME", FieldType::String, 60), field("CREATED", FieldType::DateTime)};
    // NAME_IDX and NAME_LOGIN both start with FULL_NAME. CREATED_IDX is the only descending index,
    // and LOGIN_IDX is unique and case-insensitive at once.
    indexed.indexes = {primaryKey({QStringLiteral("ID")}),
                       secondaryIndex("LOGIN_IDX", {QStringLiteral("LOGIN")}, true, true),
                       secondaryIndex("NAME_IDX", {QStringLiteral("FULL_NAME")}, false, true),
                       secondaryIndex("CREATED_IDX", {QStringLiteral("CREATED"), QStringLiteral("ID")}, false, false,
                                      true),
                       secondaryIndex("NAME_LOGIN", {QStringLiteral("FULL_NAME"), QStringLiteral("LOGIN")}, true)};
    addCase("unique, case-insensitive and descending indexes", [&](QTestData &row) { row << indexed; });

    TableDef keyless;
    keyless.name = QStringLiteral("TRACE_LOG");
    keyless.fields = {field("LOGGED", FieldType::DateTime, 0, true), field("LINE", FieldType::Memo)};
    // Without a primary key, primaryIndex() yields nothing. createAndDescribe then skips marking
    // fields required, and canonicalText prints no <primary> line.
    keyless.indexes = {secondaryIndex("LOGGED_IDX", {QStringLiteral("LOGGED")})};
    addCase("no primary key", [&](QTestData &row) { row << keyless; });

    // A key field is never NULL on any backend, whatever the definition says.
    TableDef optionalKey;
    optionalKey.name = QStringLiteral("OPTIONAL_KEY");
    // CODE is declared without the required flag. The expected definition in createAndDescribe
    // sets it, because it is a key field.
    optionalKey.fields = {field("CODE", FieldType::String, 8), field("LABEL", FieldType::String, 30)};
    optionalKey.indexes = {primaryKey({QStringLiteral("CODE")})};
    addCase("key field declared optional", [&](QTestData &row) { row << optionalKey; });
}

// Each row creates one table on a database of its own and compares the backend's description of it
// with the definition, with names folded and primary key fields marked required.
void TestBackendConformance::createAndDescribe()
{
    failOnException([&] {
        QFETCH(Backend, backend);
        QFETCH(TableDef, table);
        // The test database is made per row, so every case starts with no tables.
        KEST_TEST_DATABASE(db, backend);
        auto connection = db->connect();

        connection->createTable(table);
        QVERIFY(connection->tableExists(table.name));
        // Table names are matched without regard to case, so the lower-cased name must be found as
        // well.
        QVERIFY(connection->tableExists(table.name.toLower()));

        // The expected definition is a copy with every primary key field made required. The match
        // against key field names ignores case.
        TableDef expected = table;
        if (const IndexDef *primary = expected.primaryIndex()) {
            for (FieldDef &f : expected.fields) {
                if (primary->fields.contains(f.name, Qt::CaseInsensitive))
                    f.required = true;
            }
        }
        // Describing by the lower-cased name also checks that describeTable finds the table
        // regardless of case.
        const TableDef described = connection->describeTable(table.name.toLower());
        QCOMPARE(canonicalText(described), canonicalText(expected));
        // Fields come in table order and primary key fields in key order, which
        // canonicalText keeps; the primary index is the one without a name.
        QVERIFY(!described.primaryIndex() || described.primaryIndex()->name.isEmpty());
    });
}

// Each row is a definition that createTable must refuse, leaving the database as it was before the
// call.
void TestBackendConformance::failedCreateLeavesNothing_data()
{
    addBackendColumn();
    QTest::addColumn<TableDef>("table");
    // An index on a missing field may be reported with different codes by different backends, so
    // only the injection cases name one.
    QTest::addColumn<int>("expectedCode"); // 0: any engine error

    TableDef base;
    base.name = QStringLiteral("BROKEN");
    base.fields = {field("ID", FieldType::Integer, 0, true), field("NAME", FieldType::String, 20)};
    base.indexes = {primaryKey({QStringLiteral("ID")}), secondaryIndex("NAME_IDX", {QStringLiteral("NAME")})};

    TableDef missingField = base;
    missingField.indexes << secondaryIndex("GONE_IDX", {QStringLiteral("NO_SUCH_FIELD")});
    addCase("index on a missing field", [&](QTestData &row) { row << missingField << 0; });

    TableDef unsafeIndex = base;
    // Index, field and table names containing SQL punctuation must be refused with InvalidValue,
    // not passed on to the backend.
    unsafeIndex.indexes << secondaryIndex("X; DROP TABLE BROKEN", {QStringLiteral("NAME")});
    addCase("index name with SQL in it", [&](QTestData &row) { row << unsafeIndex << ErrorCode::InvalidValue; });

    TableDef unsafeField = base;
    unsafeField.fields << field("NOTE TEXT, EVIL", FieldType::String, 10);
    addCase("field name with SQL in it", [&](QTestData &row) { row << unsafeField << ErrorCode::InvalidValue; });

    TableDef unsafeTable = base;
    unsafeTable.name = QStringLiteral("BROKEN(X INTEGER); --");
    addCase("table name with SQL in it", [&](QTestData &row) { row << unsafeTable << ErrorCode::InvalidValue; });
}

// Checks that the refused definition left no table, and no transaction still open.
void TestBackendConformance::failedCreateLeavesNothing()
{
    failOnException([&] {
        QFETCH(Backend, backend);
        QFETCH(TableDef, table);
        QFETCH(int, expectedCode);
        KEST_TEST_DATABASE(db, backend);
        auto connection = db->connect();

        // If createTable returns at all, the row fails.
        try {
            connection->createTable(table);
            QFAIL("the definition was accepted");
        } catch (const EngineError &error) {
            // Codes are compared as text so a mismatch shows both names rather than two numbers.
            if (expectedCode)
                QCOMPARE(EngineError::codeText(error.code()), EngineError::codeText(expectedCode));
        }
        // tableNames() being empty also covers half-created objects under other names, not just
        // the table BROKEN.
        QVERIFY(!connection->tableExists(QStringLiteral("BROKEN")));
        QVERIFY(connection->tableNames().isEmpty());
        QVERIFY(!connection->inTransaction());
    });
}

void TestBackendConformance::tableNamesListOnlyTables_data()
{
    addBackendColumn();
    addCase("tables");
}

// tableNames() must report the tables the test created and nothing else, whatever the backend
// keeps for itself.
void TestBackendConformance::tableNamesListOnlyTables()
{
    failOnException([&] {
        QFETCH(Backend, backend);
        KEST_TEST_DATABASE(db, backend);
        auto connection = db->connect();
        QVERIFY(connection->tableNames().isEmpty());

        // An auto-increment table makes SQLite add its own bookkeeping table.
        TableDef numbered;
        numbered.name = QStringLiteral("NUMBERED");
        numbered.fields = {field("ID", FieldType::AutoInc, 0, true), field("NAME", FieldType::String, 10)};
        numbered.indexes = {primaryKey({QStringLiteral("ID")}), secondaryIndex("NAME_IDX", {QStringLiteral("NAME")})};
        connection->createTable(numbered);
        // Inserting one row into the auto-increment table means the backend has assigned a key at
        // least once before the names are listed.
        run(*connection, QStringLiteral("INSERT INTO NUMBERED (NAME) VALUES (?)"), {QStringLiteral("x")});
        TableDef plain;
        plain.name = QStringLiteral("Plain");
        // Plain has no index and a mixed-case name.
        plain.fields = {field("ID", FieldType::Integer)};
        connection->createTable(plain);

        // Names are upper-cased and sorted before comparing, because backends may report them in
        // their own case and order.
        QStringList names = connection->tableNames();
        for (QString &name : names)
            name = name.toUpper();
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("NUMBERED"), QStringLiteral("PLAIN")}));
        QVERIFY(connection->tableExists(QStringLiteral("plain")));
        // Index names must not count as tables.
        QVERIFY(!connection->tableExists(QStringLiteral("NAME_IDX")));
        // A name that only starts with an existing table's name must not be found.
        QVERIFY(!connection->tableExists(QStringLiteral("PLAIN2")));
    });
}

void TestBackendConformance::renameKeepsRowsAndIndexes_data()
{
    addBackendColumn();
    addCase("rename");
}

// Renames KEYS to KEYS_OLD. It then checks that rows, index definitions and index enforcement move
// with the table, and that the old names can be used again.
void TestBackendConformance::renameKeepsRowsAndIndexes()
{
    failOnException([&] {
        QFETCH(Backend, backend);
        KEST_TEST_DATABASE(db, backend);
        auto connection = db->connect();
        // KEYS gets a unique case-insensitive CODE_IDX, which the KeyViolation check below depends
        // on.
        createKeysTable(*connection, true, true);
        run(*connection, QStringLiteral("INSERT INTO KEYS (ID, CODE) VALUES (?, ?)"), {2, QStringLiteral("def")});
        const TableDef before = connection->describeTable(QStringLiteral("KEYS"));

        connection->renameTable(QStringLiteral("KEYS"), QStringLiteral("KEYS_OLD"));
        QVERIFY(!connection->tableExists(QStringLiteral("KEYS")));
        QVERIFY(connection->tableExists(QStringLiteral("KEYS_OLD")));
        // Both rows, (1, "abc") and (2, "def"), must be readable under the new name.
        QCOMPARE(selectIds(*connection, QStringLiteral("SELECT ID FROM KEYS_OLD ORDER BY ID")),
                 (QList<qlonglong>{1, 2}));

        // The indexes keep their own names under the new table name, and still work.
        TableDef expected = before;
        expected.name = QStringLiteral("KEYS_OLD");
        QCOMPARE(canonicalText(connection->describeTable(QStringLiteral("KEYS_OLD"))), canonicalText(expected));
        // "ABC" clashes with "abc" only under the case-insensitive unique index, so this error
        // shows CODE_IDX still works after the rename.
        EXPECT_ENGINE_ERROR(run(*connection, QStringLiteral("INSERT INTO KEYS_OLD (ID, CODE) VALUES (?, ?)"),
                                {3, QStringLiteral("ABC")}),
                            ErrorCode::KeyViolation);

        // The old name is free again, index names included.
        createKeysTable(*connection, true, true);
        // The new KEYS holds only the row createKeysTable inserts, so the old table's rows did not
        // come back with the name.
        QCOMPARE(rowCount(*connection, QStringLiteral("KEYS")), 1);

        // Renaming onto an existing name fails with TableExists, and the counts below show neither
        // table changed.
        EXPECT_ENGINE_ERROR(connection->renameTable(QStringLiteral("KEYS"), QStringLiteral("KEYS_OLD")),
                            ErrorCode::TableExists);
        QCOMPARE(rowCount(*connection, QStringLiteral("KEYS")), 1);
        QCOMPARE(rowCount(*connection, QStringLiteral("KEYS_OLD")), 2);
    });
}

void TestBackendConformance::dropIndexAndTable_data()
{
    addBackendColumn();
    addCase("drop");
}

// Drops and recreates an index, then drops the table and reuses its index name on a new table.
void TestBackendConformance::dropIndexAndTable()
{
    failOnException([&] {
        QFETCH(Backend, backend);
        KEST_TEST_DATABASE(db, backend);
        auto connection = db->connect();
        createKeysTable(*connection, true, false);

        // The index is named in lower case but was created as CODE_IDX, so index names must also
        // be matched regardless of case.
        connection->dropIndex(QStringLiteral("KEYS"), QStringLiteral("code_idx"));
        const TableDef described = connection->describeTable(QStringLiteral("KEYS"));
        // After the drop only the primary index remains.
        QCOMPARE(described.indexes.size(), 1);
        QVERIFY(described.indexes.first().primary);
        // Without the unique index the same code goes in twice.
        run(*connection, QStringLiteral("INSERT INTO KEYS (ID, CODE) VALUES (?, ?)"), {2, QStringLiteral("abc")});

        // The index is recreated under the same name, now non-unique and descending.
        connection->createIndex(QStringLiteral("KEYS"),
                                secondaryIndex("CODE_IDX", {QStringLiteral("CODE")}, false, false, true));
        // index() returns a pointer that is null when no index has that name.
        QVERIFY(connection->describeTable(QStringLiteral("KEYS")).index(QStringLiteral("CODE_IDX")));
        QVERIFY(connection->describeTable(QStringLiteral("KEYS")).index(QStringLiteral("CODE_IDX"))->descending);

        // The table is dropped by its lower-case name.
        connection->dropTable(QStringLiteral("keys"));
        QVERIFY(!connection->tableExists(QStringLiteral("KEYS")));
        QVERIFY(connection->tableNames().isEmpty());
        // The index went with its table: a new table may use the name again.
        createKeysTable(*connection, true, false);
        // The new table's CODE_IDX is unique while the dropped one was not, so this reads the new
        // index and not a leftover.
        QVERIFY(connection->describeTable(QStringLiteral("KEYS")).index(QStringLiteral("CODE_IDX"))->unique);
    });
}

// ---- values

void TestBackendConformance::valueRoundTrip_data()
{
    // Each row is one value of one field type. It is bound, written and read back to see whether
    // it survives unchanged.
    addBackendColumn();
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<QVariant>("value");

    // The inner lambda captures add's parameters by reference. They stay valid because addCase
    // runs it before add returns.
    const auto add = [](const char *name, FieldType type, int size, const QVariant &value) {
        addCase(name, [&](QTestData &row) { row << type << size << value; });
    };

    add("string", FieldType::String, 40, QStringLiteral("Printer on floor 2 jams"));
    add("string, non-ASCII", FieldType::String, 40, QStringLiteral("Größe ändern: Łódź, 日本語, €, 😀"));
    add("string with quotes and semicolons", FieldType::String, 60,
        QStringLiteral("It's \"broken\"'; DROP TABLE VALS; --"));
    // An empty but non-null string, which must not read back as NULL.
    add("string, empty (not NULL)", FieldType::String, 10, QString(QLatin1String("")));
    add("string, NULL", FieldType::String, 10, QVariant());
    add("memo with line breaks", FieldType::Memo, 0, QStringLiteral("first line\r\nsecond\n\ttabbed\\n"));
    // Each step adds five characters (two ASCII letters, an accented letter, a CJK character and a
    // space), so 20 000 steps make 100 000 characters.
    QString longText;
    for (int i = 0; i < 20000; ++i)
        longText += QStringLiteral("ab\u00e9\u4e2d ");
    add("memo, 100 000 characters", FieldType::Memo, 0, longText);
    add("smallint, minimum", FieldType::SmallInt, 0, qlonglong(-32768));
    add("smallint, maximum", FieldType::SmallInt, 0, qlonglong(32767));
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit in int.
    add("integer, minimum", FieldType::Integer, 0, qlonglong(-2147483647 - 1));
    add("integer, maximum", FieldType::Integer, 0, qlonglong(2147483647));
    add("integer, NULL", FieldType::Integer, 0, QVariant());
    add("word, maximum", FieldType::Word, 0, qlonglong(65535));
    add("boolean, true", FieldType::Boolean, 0, true);
    add("boolean, false", FieldType::Boolean, 0, false);
    add("boolean, NULL", FieldType::Boolean, 0, QVariant());
    add("float, negative", FieldType::Float, 0, -12345.678901);
    add("float, whole", FieldType::Float, 0, 12.0);
    // A value close to the smallest normal double, so a backend that stores floats with less range
    // or precision fails.
    add("float, tiny", FieldType::Float, 0, 1.5e-300);
    add("currency", FieldType::Currency, 0, 1234.56);
    add("currency, whole", FieldType::Currency, 0, 100.0);
    add("currency, negative cent", FieldType::Currency, 0, -0.01);
    add("bcd, negative", FieldType::BCD, 0, -98765.4321);
    add("date", FieldType::Date, 0, dayNumber(2024, 2, 29));
    add("date before 1900", FieldType::Date, 0, dayNumber(1850, 3, 1));
    add("date, NULL", FieldType::Date, 0, QVariant());
    // dayNumber gives the date's day number plus 13:45:30.123 as a fraction of a day.
    add("time with milliseconds", FieldType::Time, 0, dayNumber(1899, 12, 30, 13, 45, 30, 123));
    add("time, midnight", FieldType::Time, 0, 0.0);
    add("date-time with milliseconds", FieldType::DateTime, 0, dayNumber(2024, 3, 31, 23, 59, 59, 999));
    add("date-time before 1900 with time", FieldType::DateTime, 0, dayNumber(1850, 6, 15, 12, 30, 15, 250));
    add("date-time the day before day 0", FieldType::DateTime, 0, dayNumber(1899, 12, 29, 6, 0));
    // The byte at i is (7i + i/256) & 0xFF. Because 7 is odd, each block of 256 bytes holds every
    // byte value once: i = 1 gives 7, and i = 256 gives 1.
    QByteArray largeBlob(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < largeBlob.size(); ++i)
        largeBlob[i] = char((i * 7 + i / 256) & 0xFF);
    add("blob, 1 MiB of every byte value", FieldType::Blob, 0, largeBlob);
    // The explicit length 4 keeps the zero bytes at the start and end, which a C-string
    // constructor would cut off.
    add("blob with zero bytes", FieldType::Blob, 0, QByteArray("\0\x01\xff\0", 4));
    // An empty but non-null byte array, which must not read back as NULL.
    add("blob, empty (not NULL)", FieldType::Blob, 0, QByteArray(""));
    add("blob, NULL", FieldType::Blob, 0, QVariant());
}

// Writes the value as row 1 with its field type, and as row 2 without a type where possible. It
// reads both back, then checks that the value bound in a WHERE finds row 1.
void TestBackendConformance::valueRoundTrip()
{
    failOnException([&] {
        QFETCH(Backend, backend);
        QFETCH(FieldType, type);
        QFETCH(int, size);
        QFETCH(QVariant, value);
        KEST_TEST_DATABASE(db, backend);
        auto connection = db->connect();

        TableDef def;
        def.name = QStringLiteral("VALS");
        // V is optional, so the NULL cases can be stored.
        def.fields = {field("ID", FieldType::Integer, 0, true), FieldDef{QStringLiteral("V"), type, size, false}};
        def.indexes = {primaryKey({QStringLiteral("ID")})};
        connection->createTable(def);

        auto insert = connection->prepare(QStringLiteral("INSERT INTO VALS (ID, V) VALUES (?, ?)"));
        // The two placeholders must be counted before anything is bound.
        QCOMPARE(insert->parameterCount(), 2);
        insert->bind(0, 1);
        // Row 1 is bound with the field type stated explicitly.
        insert->bind(1, value, type);
        insert->execute();
        QCOMPARE(insert->rowsAffected(), 1);
        // Without a type the value's own type decides; dates need theirs.
        const bool inferable = !isDateType(type);
        if (inferable) {
            // The same prepared insert is rebound and executed again for row 2.
            insert->bind(0, 2);
            insert->bind(1, value);
            insert->execute();
        }

        auto select = connection->prepare(QStringLiteral("SELECT V FROM VALS WHERE ID = ?"));
        // Reads row 1, and row 2 when it was written, with one prepared select rebound per id.
        for (int id = 1; id <= (inferable ? 2 : 1); ++id) {
            select->bind(0, id);
            select->execute();
            QVERIFY(select->next());
            // columnType must report the declared field type, not the storage type a backend uses.
            QCOMPARE(select->columnType(0), type);
            const QVariant read = select->value(0);
            // isNull must agree with whether the bound value was NULL.
            QCOMPARE(select->isNull(0), !value.isValid());
            // Each id matches exactly one row.
            QVERIFY(!select->next());

            // A NULL must read back as an invalid QVariant. continue then skips the type checks,
            // which do not apply.
            if (!value.isValid()) {
                QVERIFY2(!read.isValid(), qPrintable(read.toString()));
                continue;
            }
            // For example, SmallInt must read as qlonglong and Currency as double, whatever the
            // backend stores.
            QCOMPARE(read.typeId(), int(expectedMetaType(type)));
            if (isDateType(type)) {
                // The absolute tolerance of 1e-9 day is about 0.09 ms, below the 1 ms resolution
                // of the values, so any lost millisecond fails.
                QVERIFY2(std::fabs(read.toDouble() - value.toDouble()) < 1e-9,
                         qPrintable(QStringLiteral("%1 read back as %2")
                                        .arg(value.toDouble(), 0, 'f', 10)
                                        .arg(read.toDouble(), 0, 'f', 10)));
            } else if (expectedMetaType(type) == QMetaType::Double) {
                // The tolerance is relative to the value. 1.5e-300 may be off by about 1.5e-312,
                // and a zero would have to match exactly.
                QVERIFY2(std::fabs(read.toDouble() - value.toDouble()) <= 1e-12 * std::fabs(value.toDouble()),
                         qPrintable(QString::number(read.toDouble(), 'g', 17)));
            } else if (type == FieldType::Blob) {
                // Blobs must match byte for byte, length included.
                QCOMPARE(read.toByteArray(), value.toByteArray());
            } else if (type == FieldType::Boolean) {
                QCOMPARE(read.toBool(), value.toBool());
            } else if (isTextType(type)) {
                QCOMPARE(read.toString(), value.toString());
            } else {
                // Every remaining type is an integer kind, compared as qlonglong.
                QCOMPARE(read.toLongLong(), value.toLongLong());
            }
        }

        // The same value bound in a condition finds the row: stored and bound forms agree.
        if (value.isValid() && type != FieldType::Memo && type != FieldType::Blob) {
            auto find = connection->prepare(QStringLiteral("SELECT ID FROM VALS WHERE V = ? ORDER BY ID"));
            // The condition value is bound with the field type, the same way row 1 was written.
            find->bind(0, value, type);
            find->execute();
            QVERIFY(find->next());
            // Row 2, when written, holds the same value too. ORDER BY ID makes row 1 come first.
            QCOMPARE(find->value(0).toLongLong(), 1);
        }
    });
}

void TestBackendConformance::autoIncAssignsKeys_data()
{
    addBackendColumn();
    addCase("auto-increment");
}

// Inserts without ID and checks which keys are assigned, including after the highest key is
// deleted.
void TestBackendConformance::autoIncAssignsKeys()
{
    failOnException([&] {
        QFETCH(Backend, backend);
        KEST_TEST_DATABASE(db, backend);
        auto connection = db->connect();
        TableDef def;
        def.name = QStringLiteral("NUMBERED");
        def.fields = {field("ID", FieldType::AutoInc, 0, true), field("NAME", FieldType::String, 10)};
        def.indexes = {primaryKey({QStringLiteral("ID")})};
        connection->createTable(def);

        // ID is left out of the insert, so the backend assigns it.
        auto insert = connection->prepare(QStringLiteral("INSERT INTO NUMBERED (NAME) VALUES (?)"));
        // "a", "b" and "c" get keys 1, 2 and 3.
        for (const char *name : {"a", "b", "c"}) {
            insert->bind(0, QString::fromLatin1(name));
            insert->execute();
        }
        // Deleting 3, the highest key so far, checks whether the next insert reuses it.
        run(*connection, QStringLiteral("DELETE FROM NUMBERED WHERE ID = ?"), {3});
        insert->bind(0, QStringLiteral("d"));
        insert->execute();
        // Keys of deleted rows are not handed out again.
        QCOMPARE(selectIds(*connection, QStringLiteral("SELECT ID FROM NUMBERED ORDER BY ID")),
                 (QList<qlonglong>{1, 2, 4}));
        auto select = connection->prepare(QStringLiteral("SELECT ID FROM NUMBERED"));
        // columnType is asked before execute. An AutoInc column reports Integer in a result, even
        // though describeTable reports AutoInc.
        QCOMPARE(select->columnType(0), FieldType::Integer);
    });
}

// ---- errors

void TestBackendConformance::keyViolation_data()
{
    // Each case inserts (id, code) into KEYS holding (1, "abc"), either with autocommit or inside
    // a transaction behind a savepoint.
    addBackendColumn();
    QTest::addColumn<bool>("uniqueCode");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("violates");
    QTest::addColumn<bool>("inTransaction");

    struct Case
    {
        const char *name;
        bool uniqueCode, caseInsensitive;
        int id;
        const char *code;
        bool violates;
    };
    // The table holds (1, "abc").
    const Case cases[] = {
        {"primary key", false, false, 1, "xyz", true},
        {"unique index", true, false, 2, "abc", true},
        {"case-insensitive unique index", true, true, 2, "ABC", true},
        {"case-sensitive unique index takes another case", true, false, 2, "ABC", false},
    };
    // Each case appears twice, with the suffix ", autocommit" or ", in a transaction" on the case
    // name.
    for (const Case &c : cases) {
        for (bool inTransaction : {false, true}) {
            const QByteArray name = QByteArray(c.name) + (inTransaction ? ", in a transaction" : ", autocommit");
            // c and inTransaction are captured by reference, which holds because addCase uses them
            // before the loops move on.
            addCase(name, [&](QTestData &row) {
                row << c.uniqueCode << c.caseInsensitive << c.id << QString::fromLatin1(c.code) << c.violates
                    << inTransaction;
            });
        }
    }
}

// After a key violation, the connection and the same prepared insert must keep working. Inside a
// transaction, only the work after the savepoint may be lost.
void TestBackendConformance::keyViolation()
{
    failOnException([&] {
        QFETCH(Backend, backend);
        QFETCH(bool, uniqueCode);
        QFETCH(bool, caseInsensitive);
        QFETCH(int, id);
        QFETCH(QString, code);
        QFETCH(bool, violates);
        QFETCH(bool, inTransaction);
        KEST_TEST_DATABASE(db, backend);
        auto connection = db->connect();
        createKeysTable(*connection, uniqueCode, caseInsensitive);

        // One prepared insert serves every row, including the one that fails, so its reuse after
        // an error is part of the check.
        auto insert = connection->prepare(QStringLiteral("INSERT INTO KEYS (ID, CODE) VALUES (?, ?)"));
        const auto insertRow = [&](int rowId, const QString &rowCode) {
            insert->bind(0, rowId);
            insert->bind(1, rowCode);
            insert->execute();
        };

        // Row 10 is written before the savepoint, so it must survive the rollback to it.
        if (inTransaction) {
            connection->begin();
            insertRow(10, QStringLiteral("t10"));
            connection->savepoint(QStringLiteral("before_insert"));
        }
        if (violates) {
            EXPECT_ENGINE_ERROR(insertRow(id, code), ErrorCode::KeyViolation);
        } else {
            insertRow(id, code);
        }
        if (inTransaction) {
            // The failed insert is undone, the work before it stays and the transaction goes on.
            connection->rollbackToSavepoint(QStringLiteral("before_insert"));
            QVERIFY(connection->inTransaction());
            insertRow(11, QStringLiteral("t11"));
            connection->commit();
        }
        // The connection and the prepared statement are still usable.
        insertRow(20, QStringLiteral("t20"));

        // Examples of the expected ids: violating with autocommit gives 1, 20. Not violating with
        // autocommit gives 1, id, 20. Any case in a transaction gives 1, 10, 11, 20, because the
        // savepoint rollback undid the insert.
        QList<qlonglong> expected{1};
        if (inTransaction)
            expected << 10 << 11;
        else if (!violates)
            expected << id;
        expected << 20;
        QCOMPARE(selectIds(*connection, QStringLiteral("SELECT ID FROM KEYS ORDER BY ID")), expected);
    });
}

// Four statements that each leave a required field NULL, against KEYS with no unique CODE index.
void TestBackendConformance::requiredField_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("params");

    addCase("insert NULL", [](QTestData &row) {
        row << QStringLiteral("INSERT INTO KEYS (ID, CODE) VALUES (?, ?)") << QVariantList{2, QVariant()};
    });
    // CODE is left out of the column list, so it gets no value.
    addCase("insert leaving the field out", [](QTestData &row) {
        row << QStringLiteral("INSERT INTO KEYS (ID, NOTE) VALUES (?, ?)") << QVariantList{2, QStringLiteral("x")};
    });
    addCase("update to NULL", [](QTestData &row) {
        row << QStringLiteral("UPDATE KEYS SET CODE = ? WHERE ID = ?") << QVariantList{QVariant(), 1};
    });
    // ID is the required primary key, so a NULL key must give RequiredField as well, not some
    // other error.
    addCase("NULL key", [](QTestData &row) {
        row << QStringLiteral("INSERT INTO KEYS (ID, CODE) VALUES (?, ?)")
            << QVariantList{QVariant(), QStringLiteral("n")};
    });
}

void TestBackendConformance::requiredField()
{
    failOnException([&] {
        QFETCH(Backend, backend);
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        KEST_TEST_DATABASE(db, backend);
        auto connection = db->connect();
        createKeysTable(*connection, false, false);

        // Every row must fail with RequiredField specifically.
        EXPECT_ENGINE_ERROR(run(*connection, sql, params), ErrorCode::RequiredField);
        const QList<QVariantList> rows = selectRows(*connection, QStringLiteral("SELECT ID, CODE FROM KEYS"));
        // The id is written as qlonglong because integer columns read back as qlonglong. The list
        // comparison would otherwise differ.
        QCOMPARE(rows, (QList<QVariantList>{{qlonglong(1), QStringLiteral("abc")}}));
    });
}

// Each row is one call on a missing table or index, or one creation under a name already in use,
// with the error code it must raise.
void TestBackendConformance::missingObjects_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("expectedCode");

    const auto add = [](const char *action, int code) {
        addCase(action, [&](QTestData &row) { row << QString::fromLatin1(action) << code; });
    };
    add("select", ErrorCode::TableNotFound);
    add("insert", ErrorCode::TableNotFound);
    add("describe", ErrorCode::TableNotFound);
    add("drop", ErrorCode::TableNotFound);
    add("rename", ErrorCode::TableNotFound);
    add("create index", ErrorCode::TableNotFound);
    add("pack", ErrorCode::TableNotFound);
    add("regenerate indexes", ErrorCode::TableNotFound);
    add("verify", ErrorCode::TableNotFound);
    add("drop missing index", ErrorCode::IndexNotFound);
    // Creating an index under a name already in use gives TableExists as well, the same code as an
    // existing table.
    add("create existing table", ErrorCode::TableExists);
    add("create existing index", ErrorCode::TableExists);
}

// Runs the named action against a missing table or index, or against names already in use in KEYS,
// then checks that KEYS is unchanged.
void TestBackendConformance::missingObjects()
{
    failOnException([&] {
        QFETCH(Backend, backend);
        QFETCH(QString, action);
        QFETCH(int, expectedCode);
        KEST_TEST_DATABASE(db, backend);
        auto connection = db->connect();
        // KEYS gets CODE_IDX, so it has two indexes, which the last check counts.
        createKeysTable(*connection, true, false);

        const QString missing = QStringLiteral("NO_SUCH_TABLE");
        // Maps each action name from the data to a call. Every lambda captures the connection by
        // reference and runs once, inside EXPECT_ENGINE_ERROR.
        const QHash<QString, std::function<void()>> actions = {
            {QStringLiteral("select"), [&] { selectRows(*connection, QStringLiteral("SELECT * FROM ") + missing); }},
            {QStringLiteral("insert"),
             [&] { run(*connection, QStringLiteral("INSERT INTO %1 (ID) VALUES (?)").arg(missing), {1}); }},
            {QStringLiteral("describe"), [&] { connection->describeTable(missing); }},
            {QStringLiteral("drop"), [&] { connection->dropTable(missing); }},
            {QStringLiteral("rename"), [&] { connection->renameTable(missing, QStringLiteral("OTHER")); }},
            {QStringLiteral("create index"),
             [&] { connection->createIndex(missing, secondaryIndex("ID_IDX", {QStringLiteral("ID")})); }},
            {QStringLiteral("pack"), [&] { connection->pack(missing); }},
            {QStringLiteral("regenerate indexes"), [&] { connection->regenerateIndexes(missing); }},
            {QStringLiteral("verify"), [&] { connection->verify(missing); }},
            {QStringLiteral("drop missing index"),
             [&] { connection->dropIndex(QStringLiteral("KEYS"), QStringLiteral("NO_SUCH_IDX")); }},
            {QStringLiteral("create existing table"),
             [&] { connection->createTable(connection->describeTable(QStringLiteral("KEYS"))); }},
            {QStringLiteral("create existing index"),
             [&] {
                 // CODE_IDX already exists on CODE. Putting it on NOTE shows that the name clash
                 // alone must fail.
                 connection->createIndex(QStringLiteral("KEYS"), secondaryIndex("CODE_IDX", {QStringLiteral("NOTE")}));
             }},
        };
        // A misspelt action in the data fails here rather than by calling an empty function.
        QVERIFY(actions.contains(action));
        EXPECT_ENGINE_ERROR(actions.value(action)(), expectedCode);
        // Nothing changed, and the connection still works.
        QVERIFY(!connection->inTransaction());
        QCOMPARE(rowCount(*connection, QStringLiteral("KEYS")), 1);
        QCOMPARE(connection->describeTable(QStringLiteral("KEYS")).indexes.size(), 2);
    });
}

// ---- transactions

void TestBackendConformance::commitAndRollback_data()
{
    addBackendColumn();
    QTest::addColumn<bool>("commit");
    addCase("commit", [](QTestData &row) { row << true; });
    addCase("rollback", [](QTestData &row) { row << false; });
}

// A writer and a reader on the same database check that uncommitted work is visible only to the
// writer, and that the outcome after commit or rollback is the same for both.
void TestBackendConformance::commitAndRollback()
{
    failOnException([&] {
        QFETCH(Backend, backend);
        QFETCH(bool, commit);
        KEST_TEST_DATABASE(db, backend);
        auto writer = db->connect();
        auto reader = db->connect();
        createKeysTable(*writer, false, false);

        writer->begin();
        // Each connection has its own transaction state, so the reader is not in one.
        QVERIFY(writer->inTransaction());
        QVERIFY(!reader->inTransaction());
        // Both an insert and an update are made, so rollback must undo both kinds of change.
        run(*writer, QStringLiteral("INSERT INTO KEYS (ID, CODE) VALUES (?, ?)"), {2, QStringLiteral("new")});
        run(*writer, QStringLiteral("UPDATE KEYS SET NOTE = ? WHERE ID = ?"), {QStringLiteral("changed"), 1});
        // The writer sees its own uncommitted row.
        QCOMPARE(rowCount(*writer, QStringLiteral("KEYS")), 2);
        // Another session sees committed rows only.
        QCOMPARE(rowCount(*reader, QStringLiteral("KEYS")), 1);
        // The reader still sees the committed NOTE.
        QCOMPARE(selectRows(*reader, QStringLiteral("SELECT NOTE FROM KEYS")).value(0).value(0).toString(),
                 QStringLiteral("first"));

        if (commit)
            writer->commit();
        else
            writer->rollback();
        QVERIFY(!writer->inTransaction());

        const QString note = commit ? QStringLiteral("changed") : QStringLiteral("first");
        // After commit or rollback, both connections must agree on the row count and on the NOTE
        // of row 1.
        for (Connection *connection : {writer.get(), reader.get()}) {
            QCOMPARE(rowCount(*connection, QStringLiteral("KEYS")), commit ? 2 : 1);
            const QList<QVariantList> notes
                = selectRows(*connection, QStringLiteral("SELECT NOTE FROM KEYS WHERE ID = ?"), {1});
            QCOMPARE(notes.value(0).value(0).toString(), note);
        }
    });
}

void TestBackendConformance::savepointRollbackKeepsOuterWork_data()
{
    addBackendColumn();
    addCase("savepoints");
}

// Steps through nested savepoints within a single transaction, rolling back to some and releasing
// others.
void TestBackendConformance::savepointRollbackKeepsOuterWork()
{
    failOnException([&] {
        QFETCH(Backend, backend);
        KEST_TEST_DATABASE(db, backend);
        auto connection = db->connect();
        createKeysTable(*connection, false, false);
        auto insert = connection->prepare(QStringLiteral("INSERT INTO KEYS (ID, CODE) VALUES (?, ?)"));
        const auto insertRow = [&](int id) {
            insert->bind(0, id);
            insert->bind(1, QStringLiteral("c%1").arg(id));
            insert->execute();
        };

        connection->begin();
        // Rows written before the first savepoint: 2.
        insertRow(2);
        connection->savepoint(QStringLiteral("outer_sp"));
        // Row 3 is written after outer_sp and before inner_sp.
        insertRow(3);
        connection->savepoint(QStringLiteral("inner_sp"));
        insertRow(4);
        // Only row 4 is undone, and the transaction continues.
        connection->rollbackToSavepoint(QStringLiteral("inner_sp"));
        insertRow(5);
        // Releasing outer_sp keeps rows 3 and 5; releasing does not undo anything.
        connection->releaseSavepoint(QStringLiteral("outer_sp"));
        connection->savepoint(QStringLiteral("last_sp"));
        insertRow(6);
        // Row 6 is undone, leaving 1, 2, 3 and 5 to commit.
        connection->rollbackToSavepoint(QStringLiteral("last_sp"));
        QVERIFY(connection->inTransaction());
        connection->commit();

        QCOMPARE(selectIds(*connection, QStringLiteral("SELECT ID FROM KEYS ORDER BY ID")),
                 (QList<qlonglong>{1, 2, 3, 5}));
    });
}

// Transaction calls that must be refused, one row each per backend. action is captured by
// reference and used before the loop moves on.
void TestBackendConformance::transactionMisuse_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("action");
    for (const char *action : {"begin twice", "commit without transaction", "rollback without transaction",
                               "savepoint without transaction", "savepoint with SQL in its name"})
        addCase(action, [&](QTestData &row) { row << QString::fromLatin1(action); });
}

// Each refused call must raise its code and leave the transaction state as it was.
void TestBackendConformance::transactionMisuse()
{
    failOnException([&] {
        QFETCH(Backend, backend);
        QFETCH(QString, action);
        KEST_TEST_DATABASE(db, backend);
        auto connection = db->connect();
        createKeysTable(*connection, false, false);

        if (action == QLatin1String("begin twice")) {
            connection->begin();
            run(*connection, QStringLiteral("INSERT INTO KEYS (ID, CODE) VALUES (?, ?)"), {2, QStringLiteral("b")});
            // begin() while a transaction is open must fail with InvalidState.
            EXPECT_ENGINE_ERROR(connection->begin(), ErrorCode::InvalidState);
            // The open transaction is untouched by the refused call.
            QVERIFY(connection->inTransaction());
            connection->commit();
            // Row 2 from before the refused begin() is committed, so the first transaction was
            // kept.
            QCOMPARE(rowCount(*connection, QStringLiteral("KEYS")), 2);
        } else if (action == QLatin1String("commit without transaction")) {
            EXPECT_ENGINE_ERROR(connection->commit(), ErrorCode::InvalidState);
        } else if (action == QLatin1String("rollback without transaction")) {
            EXPECT_ENGINE_ERROR(connection->rollback(), ErrorCode::InvalidState);
        } else if (action == QLatin1String("savepoint without transaction")) {
            EXPECT_ENGINE_ERROR(connection->savepoint(QStringLiteral("sp")), ErrorCode::InvalidState);
            QVERIFY(!connection->inTransaction());
        } else if (action == QLatin1String("savepoint with SQL in its name")) {
            connection->begin();
            // A savepoint name containing SQL is refused with InvalidValue, and the transaction
            // stays open.
            EXPECT_ENGINE_ERROR(connection->savepoint(QStringLiteral("sp; COMMIT")), ErrorCode::InvalidValue);
            QVERIFY(connection->inTransaction());
            connection->rollback();
        } else {
            // An action name that matches no branch fails rather than passing silently.
            QFAIL("unknown action");
        }
    });
}

void TestBackendConformance::resetReleasesReadLock_data()
{
    addBackendColumn();
    addCase("reset between pages");
}

// A reader that stops after the first page must not block writers: reset()
// ends its read, so a commit elsewhere does not wait for the busy time-out.
void TestBackendConformance::resetReleasesReadLock()
{
    // Checks that reset() ends an unfinished read, so another connection can commit, and that the
    // same statement can run again afterwards.
    failOnException([&] {
        QFETCH(Backend, backend);
        KEST_TEST_DATABASE(db, backend);
        ConnectionParams params = db->params();
        // With a 3 s busy time-out and a 2 s limit below, a commit that waited for the time-out
        // fails the row.
        params.busyTimeoutMs = 3000;
        // Two connections opened with the changed parameters, one to write and one to read.
        auto writer = openConnection(params);
        auto reader = openConnection(params);
        createKeysTable(*writer, false, false);
        for (int id = 2; id <= 5; ++id)
            run(*writer, QStringLiteral("INSERT INTO KEYS (ID, CODE) VALUES (?, ?)"), {id, QStringLiteral("c")});

        auto page = reader->prepare(QStringLiteral("SELECT ID FROM KEYS ORDER BY ID"));
        page->execute();
        QVERIFY(page->next());
        QCOMPARE(page->value(0).toLongLong(), 1);
        // Rows 2 to 5 are still unread when the statement is reset.
        page->reset();

        QElapsedTimer timer;
        timer.start();
        writer->begin();
        run(*writer, QStringLiteral("INSERT INTO KEYS (ID, CODE) VALUES (?, ?)"), {6, QStringLiteral("c")});
        writer->commit();
        // Only the begin, insert and commit are timed.
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QStringLiteral("the commit waited %1 ms").arg(timer.elapsed())));

        // The same statement reads again, now with the new row.
        page->execute();
        int rows = 0;
        while (page->next())
            ++rows;
        // The five earlier rows plus row 6 from the writer.
        QCOMPARE(rows, 6);
        // next() keeps returning false after the end.
        QVERIFY(!page->next());
    });
}

void TestBackendConformance::executeStartsOver_data()
{
    addBackendColumn();
    addCase("execute in the middle of a result");
}

// Datasets run the same prepared seek again before reading its rows to the
// end: each execute() starts from the first row, with the values bound now.
void TestBackendConformance::executeStartsOver()
{
    // Runs the same prepared seek again before its rows are read to the end: once with the same
    // bound value, and once after rebinding.
    failOnException([&] {
        QFETCH(Backend, backend);
        KEST_TEST_DATABASE(db, backend);
        auto connection = db->connect();
        createKeysTable(*connection, false, false);
        for (int id = 2; id <= 5; ++id)
            run(*connection, QStringLiteral("INSERT INTO KEYS (ID, CODE) VALUES (?, ?)"), {id, QStringLiteral("c")});

        auto seek = connection->prepare(QStringLiteral("SELECT ID FROM KEYS WHERE ID >= ? ORDER BY ID"));
        // With ID >= 2, the first two rows read are 2 and 3.
        seek->bind(0, 2);
        seek->execute();
        QVERIFY(seek->next());
        QVERIFY(seek->next());
        QCOMPARE(seek->value(0).toLongLong(), 3);

        // No new bind is made, so the value 2 stays bound and the result starts again at row 2.
        seek->execute();
        QVERIFY(seek->next());
        QCOMPARE(seek->value(0).toLongLong(), 2);

        // Rebinding to 4 before the next execute gives only 4 and 5.
        seek->bind(0, 4);
        seek->execute();
        QList<qlonglong> ids;
        while (seek->next())
            ids << seek->value(0).toLongLong();
        QCOMPARE(ids, (QList<qlonglong>{4, 5}));
        QVERIFY(!seek->next());
    });
}

// ---- queries and dialect

void TestBackendConformance::rowValueComparison_data()
{
    // Each row is a position (afterA, afterB) after which rows are read, ordered by A and B, with
    // an optional limit.
    addBackendColumn();
    QTest::addColumn<int>("afterA");
    QTest::addColumn<QString>("afterB");
    QTest::addColumn<int>("limit"); // 0: none
    QTest::addColumn<QList<qlonglong>>("expected");

    // Rows (A, B, ID): (1,a,1) (1,b,2) (2,a,3) (2,c,4) (3,a,5) and (2,NULL,6), in key order
    // 1 2 6 3 4 5. Row 6 is after (1,a), but its NULL is not after (2,b).
    const auto add = [](const char *name, int a, const char *b, int limit, QList<qlonglong> expected) {
        addCase(name, [&](QTestData &row) { row << a << QString::fromLatin1(b) << limit << expected; });
    };
    add("before the first key", 0, "z", 0, {1, 2, 6, 3, 4, 5});
    add("after the first key", 1, "a", 0, {2, 6, 3, 4, 5});
    // For (2, "b"): (2, "a") is not after it, (2, "c") and the A = 3 row are, and row 6's NULL
    // comparison is not true, so 4 and 5 remain.
    add("second field decides", 2, "b", 0, {4, 5});
    // For (1, "c"): no A = 1 row is after it, and row 6 qualifies on A alone, so it comes first
    // among the A = 2 rows.
    add("between keys", 1, "c", 0, {6, 3, 4, 5});
    add("after the last key", 3, "a", 0, {});
    // The same position as "after the first key", limited to the first two rows.
    add("one page", 1, "a", 2, {2, 6});
}

// Reads PAGED after a position given as a row value, in the order of the dialect's ascending terms
// for A and B.
void TestBackendConformance::rowValueComparison()
{
    failOnException([&] {
        QFETCH(Backend, backend);
        QFETCH(int, afterA);
        QFETCH(QString, afterB);
        QFETCH(int, limit);
        QFETCH(QList<qlonglong>, expected);
        KEST_TEST_DATABASE(db, backend);
        auto connection = db->connect();
        TableDef def;
        def.name = QStringLiteral("PAGED");
        // B is optional so row 6 can hold a NULL.
        def.fields = {field("A", FieldType::Integer, 0, true), field("B", FieldType::String, 10),
                      field("ID", FieldType::Integer, 0, true)};
        def.indexes = {primaryKey({QStringLiteral("ID")}),
                       secondaryIndex("AB_IDX", {QStringLiteral("A"), QStringLiteral("B")})};
        connection->createTable(def);
        const QList<QVariantList> rows = {{1, QStringLiteral("a"), 1}, {1, QStringLiteral("b"), 2},
                                          {2, QStringLiteral("a"), 3}, {2, QStringLiteral("c"), 4},
                                          {3, QStringLiteral("a"), 5}, {2, QVariant(), 6}};
        for (const QVariantList &row : rows)
            run(*connection, QStringLiteral("INSERT INTO PAGED (A, B, ID) VALUES (?, ?, ?)"), row);

        // (A, B) > (?, ?) is written as plain SQL. Only the ORDER BY terms and the limit come from
        // the dialect, and the expected orders need a NULL B to sort first.
        QString sql = QStringLiteral("SELECT ID FROM PAGED WHERE (A, B) > (?, ?) ORDER BY ")
            + connection->dialect().orderTerm(QStringLiteral("A"), false) + QStringLiteral(", ")
            + connection->dialect().orderTerm(QStringLiteral("B"), false);
        // The limit clause is added only when the row asks for one.
        if (limit)
            sql += connection->dialect().limitClause(limit);
        // The two parameters are bound in the order afterA, afterB.
        QCOMPARE(selectIds(*connection, sql, {afterA, afterB}), expected);
    });
}

// Each row orders NAMES case-insensitively, ascending or descending, with an optional limit.
void TestBackendConformance::orderingPutsNullFirst_data()
{
    addBackendColumn();
    QTest::addColumn<bool>("descending");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QList<qlonglong>>("expected");

    // NAMES: 1 beta, 2 NULL, 3 Alpha, 4 gamma, 5 Delta.
    addCase("ascending, NULL first", [](QTestData &row) { row << false << 0 << QList<qlonglong>{2, 3, 1, 5, 4}; });
    // The descending order is the exact reverse of the ascending one, so the NULL moves to the
    // end.
    addCase("descending, NULL last", [](QTestData &row) { row << true << 0 << QList<qlonglong>{4, 5, 1, 3, 2}; });
    // With a limit of 2, the ascending order stops after the NULL and "Alpha".
    addCase("first page", [](QTestData &row) { row << false << 2 << QList<qlonglong>{2, 3}; });
}

// Orders NAMES through the dialect and compares the ids read with the expected order.
void TestBackendConformance::orderingPutsNullFirst()
{
    failOnException([&] {
        QFETCH(Backend, backend);
        QFETCH(bool, descending);
        QFETCH(int, limit);
        QFETCH(QList<qlonglong>, expected);
        KEST_TEST_DATABASE(db, backend);
        auto connection = db->connect();
        createNamesTable(*connection);

        // The sort key is the dialect's case-insensitive form of NAME, wrapped in its order term.
        QString sql = QStringLiteral("SELECT ID FROM NAMES ORDER BY ")
            + connection->dialect().orderTerm(connection->dialect().caseInsensitive(QStringLiteral("NAME")), descending);
        if (limit)
            sql += connection->dialect().limitClause(limit);
        QCOMPARE(selectIds(*connection, sql), expected);
    });
}

// Each row is a value compared with NAME through the dialect's null-safe equality.
void TestBackendConformance::nullSafeEquals_data()
{
    addBackendColumn();
    QTest::addColumn<QVariant>("name");
    QTest::addColumn<QList<qlonglong>>("expected");

    // Only the dialect's null-safe equality matches the NULL row 2. Plain "=" would match nothing.
    addCase("NULL equals NULL", [](QTestData &row) { row << QVariant() << QList<qlonglong>{2}; });
    addCase("text", [](QTestData &row) { row << QVariant(QStringLiteral("beta")) << QList<qlonglong>{1}; });
    // The comparison is case-sensitive even though NAME_IDX is case-insensitive, so "BETA" does
    // not find "beta".
    addCase("other case is another value",
            [](QTestData &row) { row << QVariant(QStringLiteral("BETA")) << QList<qlonglong>{}; });
}

// Selects the NAMES rows that the dialect's null-safe equality matches with the bound value, in id
// order.
void TestBackendConformance::nullSafeEquals()
{
    failOnException([&] {
        QFETCH(Backend, backend);
        QFETCH(QVariant, name);
        QFETCH(QList<qlonglong>, expected);
        KEST_TEST_DATABASE(db, backend);
        auto connection = db->connect();
        createNamesTable(*connection);

        const QString sql = QStringLiteral("SELECT ID FROM NAMES WHERE ")
            + connection->dialect().nullSafeEquals(QStringLiteral("NAME"), QStringLiteral("?")) + QStringLiteral(" ORDER BY ID");
        auto statement = connection->prepare(sql);
        // The type is stated because an invalid QVariant for NULL carries no type of its own.
        statement->bind(0, name, FieldType::String);
        statement->execute();
        QList<qlonglong> ids;
        while (statement->next())
            ids << statement->value(0).toLongLong();
        QCOMPARE(ids, expected);
    });
}

// ---- maintenance

void TestBackendConformance::maintenanceKeepsRows_data()
{
    addBackendColumn();
    addCase("pack, regenerate indexes, verify");
}

// Runs pack, index regeneration and verify on a table with many deleted rows, then checks that
// rows, schema and the unique index are unchanged.
void TestBackendConformance::maintenanceKeepsRows()
{
    failOnException([&] {
        QFETCH(Backend, backend);
        KEST_TEST_DATABASE(db, backend);
        auto connection = db->connect();
        createKeysTable(*connection, true, true);
        auto insert = connection->prepare(QStringLiteral("INSERT INTO KEYS (ID, CODE, NOTE) VALUES (?, ?, ?)"));
        // All 299 inserts go into one transaction with a single commit.
        connection->begin();
        for (int id = 2; id <= 300; ++id) {
            insert->bind(0, id);
            insert->bind(1, QStringLiteral("c%1").arg(id));
            // NOTE is 15 copies of one letter chosen by id % 26. For example, id 2 gives
            // "ccccccccccccccc".
            insert->bind(2, QString(15, QChar(u'a' + id % 26)));
            insert->execute();
        }
        connection->commit();
        // Deleting ids 11 to 249 leaves 1 to 10 and 250 to 300, which is 61 rows.
        run(*connection, QStringLiteral("DELETE FROM KEYS WHERE ID > ? AND ID < ?"), {10, 250});
        const TableDef before = connection->describeTable(QStringLiteral("KEYS"));
        const QString allRows = QStringLiteral("SELECT * FROM KEYS ORDER BY ID");
        const QList<QVariantList> rowsBefore = selectRows(*connection, allRows);
        QCOMPARE(rowsBefore.size(), 10 + 51);

        connection->pack(QStringLiteral("KEYS"));
        // The table is named in lower case here, so these calls must also find it regardless of
        // case.
        connection->regenerateIndexes(QStringLiteral("keys"));
        // verify returns a list of problems, which must be empty after the rebuild.
        QCOMPARE(connection->verify(QStringLiteral("KEYS")), QStringList());

        // Rows must match value for value and in the same order.
        QCOMPARE(selectRows(*connection, allRows), rowsBefore);
        QCOMPARE(canonicalText(connection->describeTable(QStringLiteral("KEYS"))), canonicalText(before));
        // The unique index still holds after the rebuild.
        EXPECT_ENGINE_ERROR(run(*connection, QStringLiteral("INSERT INTO KEYS (ID, CODE) VALUES (?, ?)"),
                                {400, QStringLiteral("C2")}),
                            ErrorCode::KeyViolation);
    });
}

// Gives the test a main without a GUI application. Because the Q_OBJECT class is declared in this
// .cpp file, its moc output is included after main.
QTEST_GUILESS_MAIN(TestBackendConformance)
#include "test_backend_conformance.moc"
