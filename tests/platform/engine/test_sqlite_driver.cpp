// What only the embedded backend has to get right: the database is a file in
// a folder that may be missing, damaged, foreign or locked by another session,
// and each of these must give its own error code quickly.

#include "platform/engine/backends.h"
#include "platform/engine/database.h"
#include "platform/engine/day_text.h"
#include "platform/engine/driver.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/field.h"
#include "platform/engine/session.h"
#include "platform/engine/table.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Engine;

// Registers FieldType with Qt's meta-type system so it can be a QTest data column
// (addColumn<FieldType>) and be read back with QFETCH in storedForms and badStatementsAndBinds.
Q_DECLARE_METATYPE(Engine::FieldType)

namespace {

// Builds embedded-backend parameters for one database file. createIfMissing defaults to true, so
// callers pass false only when the file must already exist, as a second session or a reopen does.
ConnectionParams paramsFor(const QString &file, bool create = true)
{
    ConnectionParams params;
    params.backend = Backend::SQLite;
    params.databaseFile = file;
    params.createIfMissing = create;
    return params;
}

// Prepares `sql`, binds each value by position from 0, then executes it. It reads no rows, so it
// suits INSERT and DELETE, and any EngineError thrown by prepare, bind or execute reaches the
// caller.
void run(Connection &connection, const QString &sql, const QVariantList &params = {})
{
    auto statement = connection.prepare(sql);
    for (int i = 0; i < params.size(); ++i)
        statement->bind(i, params.at(i));
    statement->execute();
}

// NOTES (ID primary, TEXT) with `rows` rows of some length, so the table spans pages.
void createNotes(Connection &connection, int rows)
{
    // The table is created before the transaction begins, so only the inserts share one
    // begin/commit pair and all `rows` rows are committed together.
    TableDef def;
    def.name = QStringLiteral("NOTES");
    def.fields = {{QStringLiteral("ID"), FieldType::Integer, 0, true},
                  {QStringLiteral("TEXT"), FieldType::Memo, 0, false}};
    // One unnamed index over ID alone; the same flags are used for the key in
    // autoIncMustBeTheWholeKey and on PEOPLE.
    def.indexes = {{QString(), {QStringLiteral("ID")}, true, true, false, false}};
    connection.createTable(def);
    connection.begin();
    auto insert = connection.prepare(QStringLiteral("INSERT INTO NOTES (ID, TEXT) VALUES (?, ?)"));
    for (int id = 1; id <= rows; ++id) {
        insert->bind(0, id);
        // Each text repeats "note N " eight times, so for id 400 it is 9 characters times 8, which
        // is 72 characters; enough rows of this size fill more than one page.
        insert->bind(1, QStringLiteral("note %1 ").arg(id).repeated(8));
        insert->execute();
    }
    connection.commit();
}

// The engine error `call` throws; a default EngineError with code 0 when it throws none.
template<typename Call>
EngineError errorOf(Call &&call)
{
    // Only EngineError is caught here; any other exception leaves errorOf and fails the test that
    // called it.
    try {
        call();
    } catch (const EngineError &error) {
        return error;
    }
    // Code 0 stands for "nothing thrown", so a QCOMPARE against an expected code also fails, with
    // a readable code text, when the call succeeds.
    return EngineError(0, QStringLiteral("no error"));
}

} // namespace

class TestSqliteDriver : public QObject
{
    Q_OBJECT

private slots:
    void openErrors_data();
    void openErrors();
    void createsTheFileAtOnce();
    void damagedTableGivesFileCorrupt();
    void lockedDatabaseTimesOut();
    void keepsRollbackJournal();
    void readOnlyRefusesWrites();
    void autoIncMustBeTheWholeKey_data();
    void autoIncMustBeTheWholeKey();
    void errorNamesStatementNotValues();
    void storedForms_data();
    void storedForms();
    void badStatementsAndBinds_data();
    void badStatementsAndBinds();
    void packInsideTransactionIsRefused();
    void bytesAnotherProgramLeftSurviveAnEdit_data();
    void bytesAnotherProgramLeftSurviveAnEdit();

private:
    // One temporary folder for the whole object; every test names its files under it, and Qt
    // deletes it together with its contents when the object is destroyed.
    QTemporaryDir m_dir;
};

void TestSqliteDriver::openErrors_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content"); // written to `file` first unless empty
    QTest::addColumn<bool>("create");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("expectedCode");
    QTest::addColumn<QString>("named"); // the path the message must name

    // 8192 filler bytes made by a fixed formula, so every run writes the same content: byte 0 is
    // 17 and byte 1 is (131 + 17) & 0xFF = 148.
    QByteArray garbage(8192, Qt::Uninitialized);
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 131 + 17) & 0xFF);

    // The folder is missing, so even with create set the open must fail, and the message must name
    // the folder rather than the file.
    QTest::newRow("missing folder") << "no_such_folder/kest.db" << QByteArray() << true << false
                                    << ErrorCode::InvalidDirectory << "no_such_folder";
    QTest::newRow("missing file without create") << "absent.db" << QByteArray() << false << false
                                                 << ErrorCode::InvalidDirectory << "absent.db";
    // Read-only wins over create here: the file is missing and must not be made.
    QTest::newRow("missing file, read-only") << "absent_ro.db" << QByteArray() << true << true
                                             << ErrorCode::InvalidDirectory << "absent_ro.db";
    // With `named` empty, the path the message is checked for is the one filePath builds from the
    // temporary folder alone.
    QTest::newRow("a folder in place of the file") << "." << QByteArray() << false << false
                                                   << ErrorCode::InvalidDirectory << "";
    QTest::newRow("garbage") << "garbage.db" << garbage << false << false << ErrorCode::HeaderCorrupt
                             << "garbage.db";
    // A file that is readable but too short to be a database must still give HeaderCorrupt, not a
    // general error.
    QTest::newRow("a short text file") << "settings.db" << QByteArray("[Kest]\nPath=x\n") << false << false
                                       << ErrorCode::HeaderCorrupt << "settings.db";
    QTest::newRow("garbage, read-only") << "garbage_ro.db" << garbage << false << true
                                        << ErrorCode::HeaderCorrupt << "garbage_ro.db";
}

void TestSqliteDriver::openErrors()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(bool, create);
    QFETCH(bool, readOnly);
    QFETCH(int, expectedCode);
    QFETCH(QString, named);

    const QString path = QDir(m_dir.path()).filePath(file);
    // Rows with empty content start with no file at that path, so the check at the end can prove
    // that opening created nothing.
    if (!content.isEmpty()) {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    ConnectionParams params = paramsFor(path, create);
    params.readOnly = readOnly;

    QElapsedTimer timer;
    timer.start();
    // The timer covers only openConnection. A refused open must fail quickly instead of waiting,
    // and the 2000 ms bound checks this.
    const EngineError error = errorOf([&] { openConnection(params); });
    // Comparing codeText instead of raw ints makes a failure print readable names for both codes.
    QCOMPARE(EngineError::codeText(error.code()), EngineError::codeText(expectedCode));
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QStringLiteral("took %1 ms").arg(timer.elapsed())));
    // The path is put into native separators, the form the message is expected to use on every
    // platform.
    QVERIFY2(error.message().contains(QDir::toNativeSeparators(QDir(m_dir.path()).filePath(named))),
             qPrintable(error.message()));
    // A refused file is left as it was, and no file appears where there was none.
    if (!content.isEmpty()) {
        QFile in(path);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), content);
    } else if (file != QLatin1String(".")) {
        QVERIFY(!QFile::exists(path));
    }
}

void TestSqliteDriver::createsTheFileAtOnce()
{
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("created.db"));
    // The creator is still open while the second session opens, so the file must be on disk as
    // soon as openConnection returns, not only after a first write or a close.
    auto creator = openConnection(paramsFor(path, true));
    QVERIFY(QFile::exists(path));
    // Another session that must not create the file finds it.
    auto other = openConnection(paramsFor(path, false));
    QVERIFY(other->tableNames().isEmpty());
    QVERIFY(creator->serverVersion().startsWith(QLatin1String("SQLite 3.")));
}

void TestSqliteDriver::damagedTableGivesFileCorrupt()
{
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("damaged.db"));
    // Both values are read inside the inner scope so that the connection is closed before the file
    // is damaged by hand.
    qint64 pageSize = 0;
    qint64 rootPage = 0;
    {
        auto connection = openConnection(paramsFor(path));
        createNotes(*connection, 400);
        auto info = connection->prepare(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'NOTES'"));
        info->execute();
        QVERIFY(info->next());
        rootPage = info->value(0).toLongLong();
        // The statement is reset so that it holds nothing open on the file before the next prepare
        // and the close.
        info->reset();
        auto size = connection->prepare(QStringLiteral("PRAGMA page_size"));
        size->execute();
        QVERIFY(size->next());
        pageSize = size->value(0).toLongLong();
    }
    // Page 1 holds the file header and the catalog, so a root page above 1 means overwriting it
    // leaves both intact; only the table itself is damaged.
    QVERIFY(rootPage > 1);
    {
        // The table's root page is overwritten; the file header and catalog stay sound.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Pages are numbered from 1, so page N starts at (N − 1) × pageSize; with root page 2 and
        // 4096-byte pages the write starts at byte 4096.
        QVERIFY(file.seek((rootPage - 1) * pageSize));
        file.write(QByteArray(int(pageSize), char(0xEE)));
    }

    auto connection = openConnection(paramsFor(path, false));
    // The catalog is still sound, so the table is listed; the damage shows only once the table's
    // pages are read.
    QVERIFY(connection->tableExists(QStringLiteral("NOTES")));
    const EngineError error = errorOf([&] {
        // MAX(TEXT) makes the query read every row's text as well as the count, so the damaged
        // pages are reached.
        auto count = connection->prepare(QStringLiteral("SELECT COUNT(*), MAX(TEXT) FROM NOTES"));
        count->execute();
    });
    QCOMPARE(EngineError::codeText(error.code()), EngineError::codeText(ErrorCode::FileCorrupt));
    QVERIFY2(error.message().contains(QStringLiteral("NOTES")), qPrintable(error.message()));
    QVERIFY2(error.message().contains(QDir::toNativeSeparators(path)), qPrintable(error.message()));

    // The check says what is wrong instead of "ok".
    QStringList problems;
    const EngineError verifyError = errorOf([&] { problems = connection->verify(QStringLiteral("NOTES")); });
    // Either result passes: verify may list the problems or throw FileCorrupt itself, but it must
    // not return an empty list without an error.
    QVERIFY2(!problems.isEmpty() || verifyError.code() == ErrorCode::FileCorrupt, qPrintable(verifyError.message()));
}

void TestSqliteDriver::lockedDatabaseTimesOut()
{
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("locked.db"));
    auto holder = openConnection(paramsFor(path));
    createNotes(*holder, 3);
    ConnectionParams impatient = paramsFor(path, false);
    // 300 ms is the wait the timing checks below rely on: the insert must give up after at least
    // 250 ms and well before 3000 ms.
    impatient.busyTimeoutMs = 300;
    auto waiter = openConnection(impatient);

    // Without the insert below, begin alone may not lock the file; the uncommitted row makes the
    // holder keep the write lock until commit.
    holder->begin(); // takes the write lock and keeps it
    run(*holder, QStringLiteral("INSERT INTO NOTES (ID, TEXT) VALUES (?, ?)"), {10, QStringLiteral("held")});

    // Runs one write through errorOf and returns its error together with the milliseconds it took,
    // so each attempt can be checked for both.
    const auto timedWrite = [&](const std::function<void()> &write) {
        QElapsedTimer timer;
        timer.start();
        const EngineError error = errorOf(write);
        return std::make_pair(error, timer.elapsed());
    };
    const auto [insertError, insertMs] = timedWrite(
        [&] { run(*waiter, QStringLiteral("INSERT INTO NOTES (ID, TEXT) VALUES (?, ?)"), {11, QStringLiteral("w")}); });
    QCOMPARE(EngineError::codeText(insertError.code()), EngineError::codeText(ErrorCode::LockTimeout));
    // The lower bound shows the busy timeout was waited out rather than failing at once; the upper
    // bound leaves room for a slow machine.
    QVERIFY2(insertMs >= 250 && insertMs < 3000, qPrintable(QStringLiteral("waited %1 ms").arg(insertMs)));
    QVERIFY2(insertError.message().contains(QDir::toNativeSeparators(path)), qPrintable(insertError.message()));

    // begin is checked separately: a failed begin must time out the same way and leave the waiter
    // outside any transaction.
    const auto [beginError, beginMs] = timedWrite([&] { waiter->begin(); });
    QCOMPARE(EngineError::codeText(beginError.code()), EngineError::codeText(ErrorCode::LockTimeout));
    QVERIFY2(beginMs < 3000, qPrintable(QStringLiteral("waited %1 ms").arg(beginMs)));
    QVERIFY(!waiter->inTransaction());

    // Readers are not held up by a writer that has not committed yet.
    auto count = waiter->prepare(QStringLiteral("SELECT COUNT(*) FROM NOTES"));
    count->execute();
    QVERIFY(count->next());
    // The reader sees the 3 committed rows, not the holder's uncommitted row 10.
    QCOMPARE(count->value(0).toLongLong(), 3);
    // The statement is reset so that the read it started does not stay open on the file before the
    // holder commits.
    count->reset();

    holder->commit();
    // The same insert that timed out now succeeds, because commit released the lock.
    run(*waiter, QStringLiteral("INSERT INTO NOTES (ID, TEXT) VALUES (?, ?)"), {11, QStringLiteral("w")});
    count->execute();
    QVERIFY(count->next());
    // 3 rows from createNotes, plus row 10 committed by the holder, plus row 11 from the waiter,
    // gives 5.
    QCOMPARE(count->value(0).toLongLong(), 5);
}

// A write-ahead log does not work on a network folder: a file left in that
// mode by another tool is switched back when the engine opens it.
void TestSqliteDriver::keepsRollbackJournal()
{
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("journal.db"));
    {
        auto connection = openConnection(paramsFor(path));
        createNotes(*connection, 2);
        // This first connection switches the file to WAL and is then closed, leaving the file in
        // that mode for the reopen below.
        connection->execute(QStringLiteral("PRAGMA journal_mode = WAL"));
    }
    auto connection = openConnection(paramsFor(path, false));
    auto mode = connection->prepare(QStringLiteral("PRAGMA journal_mode"));
    mode->execute();
    QVERIFY(mode->next());
    // SQLite reports the rollback-journal mode as "delete". Reading "delete" right after opening
    // shows the engine switched the file back.
    QCOMPARE(mode->value(0).toString(), QStringLiteral("delete"));
    mode->reset();
    run(*connection, QStringLiteral("INSERT INTO NOTES (ID, TEXT) VALUES (?, ?)"), {3, QStringLiteral("x")});
    // A write is needed because the -wal file would appear only when something is written in WAL
    // mode.
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
}

void TestSqliteDriver::readOnlyRefusesWrites()
{
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("readonly.db"));
    // The creating connection is a temporary, so it is closed at the end of this statement, before
    // the read-only session opens.
    openConnection(paramsFor(path)).get()->createTable(
        TableDef{QStringLiteral("T"), {{QStringLiteral("ID"), FieldType::Integer, 0, false}}, {}});

    ConnectionParams params = paramsFor(path, false);
    params.readOnly = true;
    auto connection = openConnection(params);
    // Reading still works in read-only mode; only the write below must be refused.
    QCOMPARE(connection->tableNames(), QStringList{QStringLiteral("T")});
    const EngineError error = errorOf([&] { run(*connection, QStringLiteral("INSERT INTO T (ID) VALUES (?)"), {1}); });
    QCOMPARE(EngineError::codeText(error.code()), EngineError::codeText(ErrorCode::GeneralSql));
    // The message names the statement kind and table in the spelling "INSERT into T".
    QVERIFY2(error.message().contains(QStringLiteral("INSERT into T")), qPrintable(error.message()));
}

void TestSqliteDriver::autoIncMustBeTheWholeKey_data()
{
    QTest::addColumn<QStringList>("keyFields");
    QTest::addColumn<bool>("secondAutoInc");

    // Every row below has one auto-increment field in a form the engine does not accept, and each
    // must give NotSupported without creating the table.
    QTest::newRow("no primary key") << QStringList() << false;
    QTest::newRow("another field is the key") << QStringList{QStringLiteral("CODE")} << false;
    QTest::newRow("part of a two-field key") << QStringList{QStringLiteral("ID"), QStringLiteral("CODE")} << false;
    QTest::newRow("two auto-increment fields") << QStringList{QStringLiteral("ID")} << true;
}

void TestSqliteDriver::autoIncMustBeTheWholeKey()
{
    QFETCH(QStringList, keyFields);
    QFETCH(bool, secondAutoInc);
    // All rows share autoinc.db; since no row's table is ever created, each row starts with
    // NUMBERED absent.
    auto connection = openConnection(paramsFor(QDir(m_dir.path()).filePath(QStringLiteral("autoinc.db"))));

    TableDef def;
    def.name = QStringLiteral("NUMBERED");
    def.fields = {{QStringLiteral("ID"), FieldType::AutoInc, 0, true},
                  {QStringLiteral("CODE"), secondAutoInc ? FieldType::AutoInc : FieldType::String, 8, true}};
    // With no key fields, no index is defined at all, so the table has no primary key.
    if (!keyFields.isEmpty())
        def.indexes = {{QString(), keyFields, true, true, false, false}};
    const EngineError error = errorOf([&] { connection->createTable(def); });
    QCOMPARE(EngineError::codeText(error.code()), EngineError::codeText(ErrorCode::NotSupported));
    QVERIFY(!connection->tableExists(def.name));
}

// A failed statement says which statement and table on which file, but never
// the values: they can be private, and they are in the row the user sees anyway.
void TestSqliteDriver::errorNamesStatementNotValues()
{
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("messages.db"));
    auto connection = openConnection(paramsFor(path));
    createNotes(*connection, 1);
    // NOTES already holds row 1, so inserting ID 1 again gives a key violation. The inline literal
    // checks that SQL text carrying values is not echoed either, not just bound values.
    const EngineError error = errorOf([&] {
        run(*connection, QStringLiteral("INSERT INTO NOTES (ID, TEXT) VALUES (?, 'literal secret')"),
            {1});
    });
    QCOMPARE(EngineError::codeText(error.code()), EngineError::codeText(ErrorCode::KeyViolation));
    QVERIFY2(error.message().contains(QStringLiteral("INSERT into NOTES")), qPrintable(error.message()));
    QVERIFY2(error.message().contains(QDir::toNativeSeparators(path)), qPrintable(error.message()));
    QVERIFY2(!error.message().contains(QStringLiteral("secret")), qPrintable(error.message()));
}

// Dates are kept as readable texts, booleans as 0 and 1: other tools reading
// the file and the day-number sort keys depend on these forms.
void TestSqliteDriver::storedForms_data()
{
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("storageClass");
    QTest::addColumn<QString>("stored");

    // Day numbers come from DayText, so the expected texts rest on its count of days and not on a
    // count written out here.
    const double day = double(DayText::daysFromCivil(2024, 3, 31));
    const double oldDay = double(DayText::daysFromCivil(1850, 3, 1));
    // 86399999 / 86400000 of a day is one millisecond before midnight, which must render as
    // 23:59:59.999 rather than rounding up to the next day.
    const double lastMilli = (86400000.0 - 1) / 86400000.0;
    QTest::newRow("date") << FieldType::Date << QVariant(day) << "text" << "2024-03-31";
    QTest::newRow("date before 1900") << FieldType::Date << QVariant(oldDay) << "text" << "1850-03-01";
    // Half a day is noon, and 1/86400 of a day is one second, so the stored text is 12:00:01.
    QTest::newRow("time") << FieldType::Time << QVariant(0.5 + 1.0 / 86400.0) << "text" << "12:00:01";
    QTest::newRow("date-time, last millisecond") << FieldType::DateTime << QVariant(day + lastMilli) << "text"
                                                 << "2024-03-31 23:59:59.999";
    // A date bound as text that is already in the stored form must be kept as that same text.
    QTest::newRow("date from its text") << FieldType::Date << QVariant(QStringLiteral("2024-03-31")) << "text"
                                        << "2024-03-31";
    QTest::newRow("boolean true") << FieldType::Boolean << QVariant(true) << "integer" << "1";
    QTest::newRow("boolean false") << FieldType::Boolean << QVariant(false) << "integer" << "0";
}

void TestSqliteDriver::storedForms()
{
    QFETCH(FieldType, type);
    QFETCH(QVariant, value);
    QFETCH(QString, storageClass);
    QFETCH(QString, stored);
    auto connection = openConnection(paramsFor(QDir(m_dir.path()).filePath(QStringLiteral("forms.db"))));
    // Every data row uses forms.db, so the table from the previous row is dropped first and each
    // row reads back exactly one row.
    connection->execute(QStringLiteral("DROP TABLE IF EXISTS FORMS"));
    connection->createTable(TableDef{QStringLiteral("FORMS"), {{QStringLiteral("V"), type, 0, false}}, {}});

    auto insert = connection->prepare(QStringLiteral("INSERT INTO FORMS (V) VALUES (?)"));
    // The field type is passed to bind, so the conversion to the stored form is chosen by that
    // type, not by the QVariant's own type.
    insert->bind(0, value, type);
    insert->execute();
    // Expressions have no declared type, so they show what the file holds.
    auto raw = connection->prepare(QStringLiteral("SELECT typeof(V), V || '' FROM FORMS"));
    raw->execute();
    QVERIFY(raw->next());
    QCOMPARE(raw->value(0).toString(), storageClass);
    QCOMPARE(raw->value(1).toString(), stored);
}

void TestSqliteDriver::badStatementsAndBinds_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("parameter");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<int>("expectedCode");

    const QString insert = QStringLiteral("INSERT INTO NOTES (ID, TEXT) VALUES (?, ?)");
    // A parameter of −1 means the row only prepares the statement and binds nothing.
    QTest::newRow("two statements in one") << QStringLiteral("DELETE FROM NOTES; DROP TABLE NOTES") << -1 << QVariant()
                                           << FieldType::Unknown << ErrorCode::InvalidValue;
    QTest::newRow("empty statement") << QStringLiteral("  -- nothing") << -1 << QVariant() << FieldType::Unknown
                                     << ErrorCode::InvalidValue;
    QTest::newRow("syntax error") << QStringLiteral("SELEKT * FROM NOTES") << -1 << QVariant() << FieldType::Unknown
                                  << ErrorCode::GeneralSql;
    // The insert has two placeholders, at positions 0 and 1, so position 2 is past the end.
    QTest::newRow("parameter past the end") << insert << 2 << QVariant(1) << FieldType::Unknown
                                            << ErrorCode::InvalidValue;
    QTest::newRow("text for an integer") << insert << 0 << QVariant(QStringLiteral("12a")) << FieldType::Integer
                                         << ErrorCode::InvalidValue;
    QTest::newRow("smallint out of range") << insert << 0 << QVariant(40000) << FieldType::SmallInt
                                           << ErrorCode::InvalidValue;
    QTest::newRow("negative word") << insert << 0 << QVariant(-1) << FieldType::Word << ErrorCode::InvalidValue;
    QTest::newRow("not a day number") << insert << 1 << QVariant(QStringLiteral("soon")) << FieldType::Date
                                      << ErrorCode::InvalidValue;
    // A QDate is not accepted even for a date column; dates are bound as day numbers or as text.
    QTest::newRow("a type the engine does not store") << insert << 1 << QVariant(QDate(2024, 1, 1))
                                                      << FieldType::Unknown << ErrorCode::InvalidValue;
}

void TestSqliteDriver::badStatementsAndBinds()
{
    QFETCH(QString, sql);
    QFETCH(int, parameter);
    QFETCH(QVariant, value);
    QFETCH(FieldType, type);
    QFETCH(int, expectedCode);
    auto connection = openConnection(paramsFor(QDir(m_dir.path()).filePath(QStringLiteral("bad.db"))));
    // Rows share bad.db, so NOTES with its single row is created only by the first row that finds
    // it missing.
    if (!connection->tableExists(QStringLiteral("NOTES")))
        createNotes(*connection, 1);

    // Only prepare and bind run; execute is never called, so every expected error must come from
    // these two steps.
    const EngineError error = errorOf([&] {
        auto statement = connection->prepare(sql);
        if (parameter >= 0)
            statement->bind(parameter, value, type);
    });
    QCOMPARE(EngineError::codeText(error.code()), EngineError::codeText(expectedCode));
    // Nothing ran: the table and its row are still there.
    auto count = connection->prepare(QStringLiteral("SELECT COUNT(*) FROM NOTES"));
    count->execute();
    QVERIFY(count->next());
    // One row after every data row shows that no bad statement ran, including the one that would
    // delete and drop NOTES.
    QCOMPARE(count->value(0).toLongLong(), 1);
}

void TestSqliteDriver::packInsideTransactionIsRefused()
{
    auto connection = openConnection(paramsFor(QDir(m_dir.path()).filePath(QStringLiteral("pack.db"))));
    createNotes(*connection, 5);
    connection->begin();
    // Inside the transaction this leaves rows 1 and 2 of the 5.
    run(*connection, QStringLiteral("DELETE FROM NOTES WHERE ID > ?"), {2});
    const EngineError error = errorOf([&] { connection->pack(QStringLiteral("NOTES")); });
    // pack is refused while a transaction is open, and the transaction stays open.
    QCOMPARE(EngineError::codeText(error.code()), EngineError::codeText(ErrorCode::InvalidState));
    QVERIFY(connection->inTransaction());
    connection->rollback();
    // After rollback restores all 5 rows, pack runs outside a transaction and does not throw.
    connection->pack(QStringLiteral("NOTES"));
    auto count = connection->prepare(QStringLiteral("SELECT COUNT(*) FROM NOTES"));
    count->execute();
    QVERIFY(count->next());
    QCOMPARE(count->value(0).toLongLong(), 5);
}

// In hex: "caf" + a Latin-1 e-acute, a lone continuation byte, a cut-off
// three-byte sequence, an overlong "/", an encoded surrogate, a character
// outside the basic plane followed by a byte that never starts one, and a
// real replacement character.
const QString ForeignBytes =
    QStringLiteral("636166E9" "2080" "20E282" "20C0AF" "20EDA080" "20F09F9880FF" "20EFBFBD");

// Another program wrote bytes that are not UTF-8 into a text column. The
// record must stay editable (the lost-update check compares what was read
// with what is stored), and the bytes stay as they are unless edited.
void TestSqliteDriver::bytesAnotherProgramLeftSurviveAnEdit_data()
{
    QTest::addColumn<QString>("column");   // where the bytes are
    QTest::addColumn<QString>("action");   // what the user does
    // Each row pairs the column that holds the foreign bytes with one user action, and gives that
    // column's hex as expected afterwards.
    QTest::addColumn<QString>("expected"); // the column's bytes in hex afterwards; empty: the row is gone

    const QString bytes = ForeignBytes;
    QTest::newRow("another field edited") << "NOTE" << "city" << bytes;
    QTest::newRow("the field itself edited") << "NOTE" << "append" << bytes + "21";
    // Replacing the whole value stores only the new text's bytes, and none of the foreign ones
    // remain.
    QTest::newRow("the field replaced") << "NOTE" << "replace" << "636C65616E";
    QTest::newRow("the key holds the bytes, another field edited") << "NAME" << "city" << bytes;
    // The record must be found and deleted even though its key is the text that is not UTF-8.
    QTest::newRow("the key holds the bytes, record deleted") << "NAME" << "delete" << QString();
}

void TestSqliteDriver::bytesAnotherProgramLeftSurviveAnEdit()
{
    QFETCH(QString, column);
    QFETCH(QString, action);
    QFETCH(QString, expected);
    const QString file = QDir(m_dir.path()).filePath(QStringLiteral("bytes.db"));
    // Every data row rebuilds bytes.db from scratch, so no row sees the previous row's edit.
    QFile::remove(file);
    const QString bytes = ForeignBytes;
    {
        auto connection = openConnection(paramsFor(file));
        TableDef def;
        def.name = QStringLiteral("PEOPLE");
        def.fields = {{QStringLiteral("NAME"), FieldType::String, 40, true},
                      {QStringLiteral("CITY"), FieldType::String, 40, false},
                      {QStringLiteral("NOTE"), FieldType::Memo, 0, false}};
        def.indexes = {{QString(), {QStringLiteral("NAME")}, true, true, false, false}};
        connection->createTable(def);
        // As another program would: the bytes go in as text, unchecked.
        const QString raw = QStringLiteral("CAST(X'%1' AS TEXT)").arg(bytes);
        // Only the column named by the row gets the raw bytes; the other column gets an ordinary
        // literal.
        run(*connection, QStringLiteral("INSERT INTO PEOPLE (NAME, CITY, NOTE) VALUES (%1, 'Oslo', %2)")
                             .arg(column == QLatin1String("NAME") ? raw : QStringLiteral("'Ann'"),
                                  column == QLatin1String("NOTE") ? raw : QStringLiteral("'plain'")));
    }

    Session session;
    session.addAlias(QStringLiteral("Kest"), paramsFor(file, false));
    // The table is reached through a session alias rather than a direct connection, so the edit
    // goes through Table, Field and post, the path that includes the lost-update check.
    Table table(session.database(QStringLiteral("Kest")), QStringLiteral("PEOPLE"));
    table.open();
    QVERIFY(!table.eof());
    if (action == QLatin1String("delete")) {
        table.remove();
    } else {
        table.edit();
        Field *note = table.fieldByName(QStringLiteral("NOTE"));
        if (action == QLatin1String("city"))
            table.fieldByName(QStringLiteral("CITY"))->setValue(QStringLiteral("Bergen"));
        else if (action == QLatin1String("append"))
            note->setValue(note->asString() + u'!');
        else
            note->setValue(QStringLiteral("clean"));
        // post must not report a lost update: the value read and the value stored have to compare
        // equal even though they are not UTF-8.
        table.post();
    }
    // The table is closed before a separate connection reads the file, so that connection sees
    // what was posted.
    table.close();

    auto check = openConnection(paramsFor(file, false));
    // hex() shows the exact bytes, and typeof() shows that they are still stored as text rather
    // than blob.
    auto read = check->prepare(QStringLiteral("SELECT hex(%1), typeof(%1), CITY FROM PEOPLE").arg(column));
    read->execute();
    if (expected.isEmpty()) {
        // An empty `expected` means the row was deleted, so the query must return no row at all.
        QVERIFY(!read->next());
        return;
    }
    QVERIFY(read->next());
    QCOMPARE(read->value(0).toString(), expected);
    QCOMPARE(read->value(1).toString(), QStringLiteral("text"));
    // CITY is Bergen only after the "city" action. After the other edits it stays Oslo, which
    // shows that the post changed only the field that was edited.
    QCOMPARE(read->value(2).toString(), action == QLatin1String("city") ? QStringLiteral("Bergen") : QStringLiteral("Oslo"));
}

// Qt Test's main without a GUI application object; the moc include below supplies the code for the
// Q_OBJECT test class.
QTEST_GUILESS_MAIN(TestSqliteDriver)
#include "test_sqlite_driver.moc"
