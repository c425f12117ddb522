// The SQL-mode pieces against real databases: the connection made from a
// KestSys.ini with a scrambled password, the server information block, the
// PostgreSQL dialect's texts run on the server, and the transaction and key
// padding handlers on both backends.

#include "core/ini_memo.h"
#include "core/kest_error.h"
#include "database/oracle_key_padding.h"
#include "database/password_scrambler.h"
#include "database/server_info.h"
#include "database/sql_connect.h"
#include "database/sql_dialect.h"
#include "database/sql_transactions.h"
#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/query.h"
#include "platform/engine/session.h"
#include "platform/engine/table.h"
#include "support/test_databases.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace Engine;

// Lets FieldType be carried inside a QVariant.
Q_DECLARE_METATYPE(Engine::FieldType)

namespace {

// Short accessor for the engine's PostgreSQL dialect, used where SQL text is built and checked.
const Engine::Dialect &postgres()
{
    return Engine::postgresDialect();
}

// A KestSys.ini in SQL mode on the test server, the password stored scrambled.
QString writeKestSysIni(const QString &folder, const ConnectionParams &server, const QString &password)
{
    // The file is always named KestSys.ini inside the given folder, and callers reopen it from the
    // returned path.
    const QString path = folder + QLatin1String("/KestSys.ini");
    TIniMemo ini(path);
    ini.WriteString("Settings", "UseSQL", "1");
    ini.WriteString("Settings", "DriverType", "2");
    // The mode and driver go under [Settings] and the connection under [PostgreSQL]. The server
    // name packs host and port as host:port.
    ini.WriteString("PostgreSQL", "ServerName", QStringLiteral("%1:%2").arg(server.host).arg(server.port));
    ini.WriteString("PostgreSQL", "DatabaseName", server.databaseName);
    ini.WriteString("PostgreSQL", "UserName", server.userName);
    // Only the scrambled form is stored. An empty password also goes through scrambleText, and
    // emptyPasswordLeavesTheLoginToLibpq expects it to read back empty.
    ini.WriteString("PostgreSQL", "Password", scrambleText(password));
    ini.WriteString("PostgreSQL", "Schema", server.schema);
    return path;
}

// The test database under the alias the client uses: on PostgreSQL reached
// through KestSys.ini as the client reaches it (the test's schema included).
Database *openAsClient(const TestDatabase &db, Session &session, const QString &folder)
{
    Database *database = nullptr;
    // On PostgreSQL the path is the client's own: settings file, then TQuilSQLConnect, then
    // session. Other backends get the test parameters registered directly under the same alias, so
    // every test reaches its database by one name.
    if (db.backend() == Backend::PostgreSQL) {
        TIniMemo ini(writeKestSysIni(folder, db.params(), db.params().password));
        TQuilSQLConnect connect;
        connect.applySettings(ini);
        database = connect.configureSession(session);
    } else {
        session.addAlias(TQuilSQLConnect::aliasName(), db.params());
        database = session.database(TQuilSQLConnect::aliasName());
    }
    // Opened before returning, so callers get a live connection, and a refused login surfaces
    // here.
    database->open();
    return database;
}

TableDef keyedTable(const QString &name, const QList<FieldDef> &fields, const QStringList &key)
{
    TableDef def;
    def.name = name;
    def.fields = fields;
    // A single index with an empty name over the key columns. The duplicate-key case in
    // transactionsSpanOnlyTheWrite relies on this key refusing a repeated Id_.
    def.indexes = {{QString(), key, true, true, false, false}};
    return def;
}

qlonglong count(Database &database, const QString &sql)
{
    // Reads the first column of the first row as an integer, suiting count(*) or a single literal
    // such as SELECT 7.
    Query query(&database, sql);
    query.open();
    return query.field(0)->asInteger();
}

double dayNumber(const QDate &date)
{
    // Whole days since 1899-12-30, the form in which the tests hand dates to date fields. For
    // example, 2000-03-05 gives 36590, and earlier dates come out negative.
    return double(QDate(1899, 12, 30).daysTo(date));
}

} // namespace

// QTest runs each private slot in turn; a slot with a _data partner runs once for every row that
// partner adds.
class TestSqlServer : public QObject
{
    Q_OBJECT

private slots:
    void postgresFromKestSysIni();
    void wrongPasswordIsRefusedWithoutShowingIt();
    void emptyPasswordLeavesTheLoginToLibpq();
    void sslModeAndStatementTimeoutReachTheServer_data();
    void sslModeAndStatementTimeoutReachTheServer();
    void serverQueryLines_data();
    void serverQueryLines();
    void failedServerQueryKeepsTheTransaction_data();
    void failedServerQueryKeepsTheTransaction();
    void quotedTextRoundTripsOnPostgres_data();
    void quotedTextRoundTripsOnPostgres();
    void postgresConditions_data();
    void postgresConditions();
    void postgresTypeNamesReadBackAsTheirTypes();
    void transactionsSpanOnlyTheWrite_data();
    void transactionsSpanOnlyTheWrite();
    void oracleKeyPadding_data();
    void oracleKeyPadding();
    void embeddedDatabaseInformation();
};

void TestSqlServer::postgresFromKestSysIni()
{
    KEST_TEST_DATABASE(db, Backend::PostgreSQL);
    QTemporaryDir dir;
    const ConnectionParams &server = db->params();
    TIniMemo ini(writeKestSysIni(dir.path(), server, server.password));
    // The scrambled text must not contain the clear password even as a substring.
    QVERIFY2(!ini.Text().contains(server.password), "the password is stored in the clear");

    TQuilSQLConnect connect;
    connect.applySettings(ini);
    // applySettings turns the ini keys into upper-case "NAME=value" parameters in a fixed order,
    // with the password restored to clear text.
    QCOMPARE(connect.params(), (QStringList{QStringLiteral("SERVER NAME=%1:%2").arg(server.host).arg(server.port),
                                            "DATABASE NAME=" + server.databaseName, "SCHEMA=" + server.schema,
                                            "USER NAME=" + server.userName, "PASSWORD=" + server.password}));
    // Transactions are on here without forcing, as the PostgreSQL dialect answers.
    QVERIFY(connect.transactionsUsed());

    Session session;
    Database *database = connect.configureSession(session);
    database->open();
    // Three entries, each a caption and a value split by a newline. Only the version's prefix is
    // checked, because the server's full version text varies.
    const QStringList info = ServerInfo::sqlServerInformation(*database, connect.dialect());
    QCOMPARE(info.size(), 3);
    QCOMPARE(info.at(0), QStringLiteral("Type:\nPOSTGRESQL"));
    QVERIFY2(info.at(1).startsWith(QLatin1String("Version:\nPostgreSQL ")), qPrintable(info.at(1)));
    QCOMPARE(info.at(2), "Database Name:\n" + server.databaseName);
}

void TestSqlServer::wrongPasswordIsRefusedWithoutShowingIt()
{
    KEST_TEST_DATABASE(db, Backend::PostgreSQL);
    QTemporaryDir dir;
    // The timestamp makes the password distinct enough to search for in the error message.
    const QString wrong = QStringLiteral("wrong-%1-pw").arg(QDateTime::currentMSecsSinceEpoch());
    TIniMemo ini(writeKestSysIni(dir.path(), db->params(), wrong));
    TQuilSQLConnect connect;
    connect.applySettings(ini);
    Session session;
    try {
        connect.configureSession(session)->open();
        QFAIL("a wrong password was accepted");
    } catch (const EngineError &error) {
        // Codes are compared through codeText so that a mismatch prints readable names.
        QCOMPARE(EngineError::codeText(error.code()), EngineError::codeText(ErrorCode::LoginRefused));
        // The refusal message must not echo the password that was tried.
        QVERIFY2(!error.message().contains(wrong), qPrintable(error.message()));
    }
}

void TestSqlServer::emptyPasswordLeavesTheLoginToLibpq()
{
    KEST_TEST_DATABASE(db, Backend::PostgreSQL);
    QTemporaryDir dir;
    const ConnectionParams &server = db->params();
    // KestSys.ini holds no password at all; the user's password file has it.
    TIniMemo ini(writeKestSysIni(dir.path(), server, QString()));
    // The default "x" comes back only for a missing key, so an empty result shows the key exists
    // but is blank.
    QVERIFY(ini.ReadString("PostgreSQL", "Password", "x").isEmpty());
    const QString passwordFile = dir.filePath("pgpass");
    QFile file(passwordFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One line in libpq's host:port:database:user:password format for PGPASSFILE.
    file.write(QStringLiteral("%1:%2:%3:%4:%5\n")
                   .arg(server.host)
                   .arg(server.port)
                   .arg(server.databaseName, server.userName, server.password)
                   .toUtf8());
    file.close();
    // libpq ignores a password file others may read.
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    // PGPASSFILE is process-wide, so the guard restores it on every exit path, or unsets it again
    // if it was absent before.
    const QByteArray saved = qgetenv("PGPASSFILE");
    const auto restore = qScopeGuard([&] {
        if (saved.isNull())
            qunsetenv("PGPASSFILE");
        else
            qputenv("PGPASSFILE", saved);
    });
    TQuilSQLConnect connect;
    connect.applySettings(ini);
    // An empty stored password reaches the connection empty, leaving libpq to look the password
    // up.
    QVERIFY(connect.password().isEmpty());

    // Pointing libpq at a file that does not exist must make the login fail. This shows that the
    // later success comes from the password file.
    qputenv("PGPASSFILE", QFile::encodeName(dir.filePath("none")));
    {
        Session session;
        try {
            connect.configureSession(session)->open();
            QFAIL("logged in without any password");
        } catch (const EngineError &error) {
            QCOMPARE(EngineError::codeText(error.code()), EngineError::codeText(ErrorCode::LoginRefused));
        }
    }
    // Same settings, now with the real password file: the login succeeds and a trivial query
    // answers.
    qputenv("PGPASSFILE", QFile::encodeName(passwordFile));
    Session session;
    Database *database = connect.configureSession(session);
    database->open();
    QCOMPARE(count(*database, "SELECT 7"), 7);
}

void TestSqlServer::sslModeAndStatementTimeoutReachTheServer_data()
{
    // keys are raw ini lines added to [PostgreSQL]. timeout is the server's statement_timeout as
    // current_setting shows it, checked only when a connection is made.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("connects");
    QTest::addColumn<QString>("timeout");

    // The test server speaks no SSL: a mode that insists on it cannot connect.
    QTest::newRow("prefer by default, 60 s") << "" << true << "1min";
    QTest::newRow("disable, no time-out") << "SslMode=disable\nStatementTimeout=0" << true << "0";
    QTest::newRow("require") << "SslMode=require" << false << "";
    QTest::newRow("verify-full with a root certificate") << "SslMode=verify-full\nSslRootCert=root.crt" << false << "";
}

void TestSqlServer::sslModeAndStatementTimeoutReachTheServer()
{
    QFETCH(QString, keys);
    QFETCH(bool, connects);
    QFETCH(QString, timeout);
    KEST_TEST_DATABASE(db, Backend::PostgreSQL);
    QTemporaryDir dir;
    TIniMemo ini(writeKestSysIni(dir.path(), db->params(), db->params().password));
    TIniMemo extra;
    // A second TIniMemo parses the row's lines from text, and each key is then copied into the
    // real settings. This lets a row carry several keys without writing a file.
    extra.SetText("[PostgreSQL]\n" + keys + "\n");
    QStringList names;
    extra.ReadSectionKeys("PostgreSQL", names);
    // std::as_const keeps the range loop from detaching the QStringList.
    for (const QString &name : std::as_const(names))
        ini.WriteString("PostgreSQL", name, extra.ReadString("PostgreSQL", name, QString()));
    TQuilSQLConnect connect;
    connect.applySettings(ini);
    Session session;
    Database *database = connect.configureSession(session);
    try {
        database->open();
        // Getting here with connects false means the SSL demand was ignored.
        QVERIFY2(connects, "connected although the SSL mode asks for what the server lacks");
    } catch (const EngineError &error) {
        QVERIFY2(!connects, qPrintable(error.message()));
        QCOMPARE(EngineError::codeText(error.code()), EngineError::codeText(ErrorCode::ConnectionFailed));
        // A refused connection ends the row, because the timeout check needs a session.
        return;
    }
    Query query(database, "SELECT current_setting('statement_timeout')");
    query.open();
    QCOMPARE(query.field(0)->asString(), timeout);
}

void TestSqlServer::serverQueryLines_data()
{
    // Each case is repeated for every backend that testBackends lists, and its row is named
    // "backend: case".
    addBackendColumn();
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QStringList>("entries");

    const auto rows = [](const char *caseName, const QString &expression, const QStringList &entries) {
        for (Backend backend : testBackends())
            QTest::addRow("%s: %s", qPrintable(backendName(backend).toLower()), caseName)
                << backend << expression << entries;
    };
    // The caption prefixes only the first entry; later rows and lines start with a bare newline.
    // Tabs and carriage returns are dropped, and the trailing empty line adds nothing. A failing
    // query adds no entry.
    rows("one value", "'v1'", {"Cap:\nv1"});
    rows("two rows", "'a' union all select 'b'", {"Cap:\na", "\nb"});
    rows("lines of one value, tabs removed", "'first\n\tsecond\r\nthird\n'", {"Cap:\nfirst", "\nsecond", "\nthird"});
    rows("a query that fails", "no_such_column_", {});
}

void TestSqlServer::serverQueryLines()
{
    QFETCH(Backend, backend);
    QFETCH(QString, expression);
    QFETCH(QStringList, entries);
    KEST_TEST_DATABASE(db, backend);
    QTemporaryDir dir;
    Session session;
    Database *database = openAsClient(*db, session, dir.path());

    // Starting with an entry proves that serverQuery appends to the list rather than replacing it.
    QStringList collected{"before"};
    ServerInfo::serverQuery(*database, QStringLiteral("Cap:"), expression, collected);
    QCOMPARE(collected, QStringList{"before"} + entries);
}

void TestSqlServer::failedServerQueryKeepsTheTransaction_data()
{
    addBackendColumn();
    addBackendRows("failed query inside a transaction");
}

void TestSqlServer::failedServerQueryKeepsTheTransaction()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    QTemporaryDir dir;
    Session session;
    Database *database = openAsClient(*db, session, dir.path());
    database->createTable(keyedTable("Probe", {{"Id_", FieldType::Integer, 0, true}}, {"Id_"}));

    // On PostgreSQL an error inside a transaction aborts it until rollback. The good query
    // answering and the commit keeping the row show that serverQuery contains the failure.
    database->startTransaction();
    Query(database, "insert into Probe (Id_) values (1)").execSql();
    QStringList entries;
    ServerInfo::serverQuery(*database, "Bad:", "no_such_column_", entries);
    ServerInfo::serverQuery(*database, "Good:", "'still usable'", entries);
    // The bad query leaves no entry at all.
    QCOMPARE(entries, QStringList{"Good:\nstill usable"});
    QVERIFY(database->inTransaction());
    database->commit();
    QCOMPARE(count(*database, "select count(*) from Probe"), 1);
}

void TestSqlServer::quotedTextRoundTripsOnPostgres_data()
{
    QTest::addColumn<bool>("standardStrings");
    QTest::newRow("standard_conforming_strings on") << true;
    // An older server setting that reads backslashes as escapes in '...'.
    QTest::newRow("standard_conforming_strings off") << false;
}

void TestSqlServer::quotedTextRoundTripsOnPostgres()
{
    QFETCH(bool, standardStrings);
    KEST_TEST_DATABASE(db, Backend::PostgreSQL);
    QTemporaryDir dir;
    Session session;
    Database *database = openAsClient(*db, session, dir.path());
    // The setting is per session and is set on the test's own connection, so quotedText is checked
    // under both readings of backslashes.
    database->connection().execute(QStringLiteral("SET standard_conforming_strings = %1").arg(standardStrings ? "on" : "off"));

    // Quotes, doubled quotes, backslashes, control characters and non-ASCII text must each come
    // back unchanged.
    const QStringList values{"plain", "", "O'Brien", "''", "a\\' OR 1=1 --", "back\\slash\\", "\\'; DROP TABLE x; --",
                             "tab\tnew\nline", QString::fromUtf8("Grüße €")};
    for (const QString &value : values) {
        const QString sql = QLatin1String("select ") + postgres().quotedText(value);
        QString read;
        try {
            Query query(database, sql);
            query.open();
            read = query.field(0)->asString();
        } catch (const EngineError &error) {
            // A rejected statement is reported together with its SQL text.
            QFAIL(qPrintable(sql + QLatin1String(": ") + error.message()));
        }
        QCOMPARE(read, value);
    }
    // A count of 0 shows the backslash and quotes stayed inside one literal compared with 'x',
    // instead of closing it and letting the or-clause match.
    const QString typed = postgres().valueLiteral(QStringLiteral("x\\' or 'a'='a"), FieldType::String);
    QCOMPARE(count(*database, "select count(*) from (select 1) t where 'x' = " + typed), 0);
}

void TestSqlServer::postgresConditions_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<int>("rows");

    // Each condition is counted against the three rows that postgresConditions inserts; rows is
    // how many of them match.
    const Engine::Dialect &d = postgres();
    // Row 2 holds NULL text and the number 0. emptyTest matches it for text, and for integers it
    // treats 0 as empty.
    QTest::newRow("empty text") << d.emptyTest("T_", FieldType::String) << 1;
    QTest::newRow("empty integer") << d.emptyTest("N_", FieldType::Integer) << 1;
    QTest::newRow("integer literal") << "N_ = " + d.valueLiteral("42", FieldType::Integer) << 1;
    QTest::newRow("float literal") << "F_ = " + d.valueLiteral("1.5", FieldType::Float) << 1;
    // F_ = NULL would match nothing, so one match means the empty float literal equals row 2's
    // 0.0.
    QTest::newRow("empty float literal") << "F_ = " + d.valueLiteral("", FieldType::Float) << 1;
    QTest::newRow("text literal with quotation marks")
        << "T_ = " + d.valueLiteral("Bug in O'Brien's form", FieldType::String) << 1;
    QTest::newRow("date literal") << "D_ = " + d.dateLiteral(QDate(2000, 3, 5)) << 1;
    // Rows 1 and 3 fall on or after 2000-03-05, and row 2's NULL date drops out.
    QTest::newRow("date range") << "D_ >= " + d.dateLiteral(QDate(2000, 3, 5)) << 2;
    // Upper-casing the column lets the upper-case pattern find the apostrophe name, which is in
    // row 1 only.
    QTest::newRow("containment") << d.containment("UPPER(T_)", d.quotedText("O'BRIEN")) << 1;
    // Row 3's 2.25 must convert to exactly '2.25'.
    QTest::newRow("float as text") << d.textConversion("F_", FieldType::Float) + " = '2.25'" << 1;
    // True converts to '1', and only row 1 is true.
    QTest::newRow("boolean as text") << d.textConversion("B_", FieldType::Boolean) + " = '1'" << 1;
    // N_ > 0 keeps rows 1 and 3, and only row 3 contains "feature".
    QTest::newRow("joined conditions")
        << SqlDialect::joinConditions("N_ > 0", d.containment("T_", d.quotedText("feature"))) << 1;
}

void TestSqlServer::postgresConditions()
{
    QFETCH(QString, condition);
    QFETCH(int, rows);
    KEST_TEST_DATABASE(db, Backend::PostgreSQL);
    QTemporaryDir dir;
    Session session;
    Database *database = openAsClient(*db, session, dir.path());
    database->createTable(keyedTable("Probe",
                                     {{"Id_", FieldType::Integer, 0, true},
                                      {"T_", FieldType::String, 40, false},
                                      {"N_", FieldType::Integer, 0, false},
                                      {"F_", FieldType::Float, 0, false},
                                      {"D_", FieldType::Date, 0, false},
                                      {"B_", FieldType::Boolean, 0, false}},
                                     {"Id_"}));
    Table table(database, "Probe");
    table.open();
    // Values follow the column order of the definition, with dates given as day numbers.
    const QVariantList data[] = {
        {1, "Bug in O'Brien's form", 42, 1.5, dayNumber(QDate(2000, 3, 5)), true},
        {2, QVariant(), 0, 0.0, QVariant(), false},
        {3, "feature", 7, 2.25, dayNumber(QDate(2000, 3, 6)), false},
    };
    for (const QVariantList &row : data) {
        table.insert();
        for (int i = 0; i < row.size(); ++i)
            table.field(i)->setValue(row.at(i));
        table.post();
    }
    QCOMPARE(count(*database, "select count(*) from Probe where " + condition), qlonglong(rows));
}

void TestSqlServer::postgresTypeNamesReadBackAsTheirTypes()
{
    KEST_TEST_DATABASE(db, Backend::PostgreSQL);
    QTemporaryDir dir;
    Session session;
    Database *database = openAsClient(*db, session, dir.path());

    // What CREATE TABLE text written with the dialect's names gives the engine.
    const QList<std::pair<FieldType, FieldType>> types = {
        {FieldType::String, FieldType::String},     {FieldType::SmallInt, FieldType::SmallInt},
        {FieldType::Integer, FieldType::Integer},   {FieldType::Boolean, FieldType::Boolean},
        {FieldType::Float, FieldType::Float},       {FieldType::Currency, FieldType::Currency},
        {FieldType::BCD, FieldType::BCD},           {FieldType::Date, FieldType::Date},
        {FieldType::DateTime, FieldType::DateTime}, {FieldType::AutoInc, FieldType::Integer},
        {FieldType::Blob, FieldType::Blob},         {FieldType::Memo, FieldType::Memo},
    };
    QStringList columns;
    // Columns are named C0_ to C11_ in list order, so described field i pairs with types[i].
    // AutoInc is expected back as a plain Integer.
    for (int i = 0; i < types.size(); ++i) {
        // Only String gets a length appended; every other type goes in under the dialect's bare
        // name.
        QString typeName = postgres().typeName(types.at(i).first);
        if (types.at(i).first == FieldType::String)
            typeName += QLatin1String("(20)");
        columns << QStringLiteral("C%1_ %2").arg(i).arg(typeName);
    }
    database->connection().execute("CREATE TABLE Typed (" + columns.join(", ") + ")");
    const TableDef def = database->describeTable("Typed");
    // The comparison below relies on describeTable keeping the CREATE order of the columns.
    QCOMPARE(def.fields.size(), types.size());
    for (int i = 0; i < types.size(); ++i)
        QVERIFY2(def.fields.at(i).type == types.at(i).second,
                 qPrintable(QStringLiteral("%1 reads back as %2")
                                .arg(postgres().typeName(types.at(i).first), fieldTypeName(def.fields.at(i).type))));
}

void TestSqlServer::transactionsSpanOnlyTheWrite_data()
{
    addBackendColumn();
    addBackendRows("transaction handlers");
}

void TestSqlServer::transactionsSpanOnlyTheWrite()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    QTemporaryDir dir;
    Session session;
    Database *database = openAsClient(*db, session, dir.path());
    database->createTable(keyedTable("Prob", {{"Id_", FieldType::Integer, 0, true}, {"Title_", FieldType::String, 40, false}},
                                     {"Id_"}));
    database->createTable(keyedTable("Chg", {{"Id_", FieldType::Integer, 0, true}, {"Text_", FieldType::String, 40, false}},
                                     {"Id_"}));
    // Another client: a connection of its own, which gives up on a lock soon.
    ConnectionParams otherParams = database->params();
    // Half a second before the other client gives up on a lock. A transaction held open while a
    // row is typed would make otherWrites fail quickly instead of hanging.
    otherParams.busyTimeoutMs = 500;
    Session otherSession;
    otherSession.addAlias("Other", otherParams);
    Database *other = otherSession.database("Other");
    int otherRows = 0;
    // Each call bumps otherRows, and the final check of 2 confirms that both writes made while a
    // row was being typed went through.
    const auto otherWrites = [&] {
        Query(other, QStringLiteral("insert into Chg (Id_, Text_) values (%1, 'other')").arg(++otherRows)).execSql();
    };
    // Reads go through the other connection, so only committed rows are counted.
    const auto stored = [&](const QString &table, const QString &text) {
        const QString field = table == QLatin1String("Prob") ? QStringLiteral("Title_") : QStringLiteral("Text_");
        return count(*other, QStringLiteral("select count(*) from %1 where %2 = '%3'").arg(table, field, text));
    };

    Table prob(database, "Prob");
    // install makes each post and delete of prob run in a transaction of its own, opened for the
    // write only.
    SqlTransactions::install(prob, *database);
    // Set after install, as a change history is: it still writes inside the post's transaction.
    int nextChange = 100;
    bool failAfterWrite = false;
    bool writtenOutsideTransaction = false;
    const auto writeChange = [&](const QString &text) {
        // Records whether any change-history write ran with no transaction open; the flag is
        // checked near the end.
        writtenOutsideTransaction = writtenOutsideTransaction || !database->inTransaction();
        Query(database, QStringLiteral("insert into Chg (Id_, Text_) values (%1, '%2')").arg(nextChange++).arg(text)).execSql();
        // Throwing after the insert fails the whole post, so its transaction must also take back
        // the Chg row just written.
        if (failAfterWrite)
            throw KestError(QStringLiteral("The change history could not be written."));
    };
    prob.afterPost = [&](Dataset &d) { writeChange(d.fieldByName("Title_")->asString()); };
    prob.afterDelete = [&](Dataset &) { writeChange(QStringLiteral("deleted")); };
    bool openWhileAsked = false;
    // Returning Fail lets the error propagate. The handler notes whether a transaction was open
    // while it was asked.
    prob.onPostError = [&](Dataset &, const EngineError &) {
        openWhileAsked = openWhileAsked || database->inTransaction();
        return DataAction::Fail;
    };
    prob.open();

    // Nothing is open while a row is typed: another client writes meanwhile.
    prob.insert();
    QVERIFY(!database->inTransaction());
    otherWrites();
    prob.fieldByName("Id_")->setValue(1);
    prob.fieldByName("Title_")->setValue("first");
    prob.post();
    QVERIFY(!database->inTransaction());
    // Once post returns, both the row and its history entry are committed.
    QCOMPARE(stored("Prob", "first"), 1);
    QCOMPARE(stored("Chg", "first"), 1);

    prob.edit();
    QVERIFY(!database->inTransaction());
    otherWrites();
    prob.fieldByName("Title_")->setValue("second");

    // A failing after-post write takes the row with it; the edit is back as typed.
    failAfterWrite = true;
    QVERIFY_THROWS_EXCEPTION(KestError, prob.post());
    QVERIFY(!database->inTransaction());
    // After the rollback the dataset stays in Edit with the typed value, ready to post again.
    QCOMPARE(prob.state(), DatasetState::Edit);
    QCOMPARE(prob.fieldByName("Title_")->asString(), QStringLiteral("second"));
    // The database still holds "first", and the Chg entry written for "second" went with the
    // rollback.
    QCOMPARE(stored("Prob", "first"), 1);
    QCOMPARE(stored("Chg", "second"), 0);
    failAfterWrite = false;
    prob.post();
    QCOMPARE(stored("Prob", "second"), 1);
    QCOMPARE(stored("Chg", "second"), 1);

    // A failing insert leaves no row; a cancel then returns to the record before it.
    prob.insert();
    prob.fieldByName("Id_")->setValue(2);
    prob.fieldByName("Title_")->setValue("third");
    failAfterWrite = true;
    QVERIFY_THROWS_EXCEPTION(KestError, prob.post());
    failAfterWrite = false;
    QCOMPARE(prob.state(), DatasetState::Insert);
    QCOMPARE(prob.fieldByName("Title_")->asString(), QStringLiteral("third"));
    // Only the row with Id_ 1 exists.
    QCOMPARE(count(*other, "select count(*) from Prob"), 1);
    QCOMPARE(stored("Chg", "third"), 0);
    // recordCount of 1 shows the failed insert left no row behind in the dataset either.
    prob.cancel();
    QCOMPARE(prob.fieldByName("Id_")->asInteger(), 1);
    QCOMPARE(prob.recordCount(), 1);

    // A refused row: the post-error handler asks with nothing open, and the
    // row can be corrected and posted.
    prob.insert();
    // Id_ 1 is taken, so the server refuses the key.
    prob.fieldByName("Id_")->setValue(1);
    prob.fieldByName("Title_")->setValue("fourth");
    try {
        prob.post();
        QFAIL("a duplicate key was posted");
    } catch (const EngineError &error) {
        QCOMPARE(EngineError::codeText(error.code()), EngineError::codeText(ErrorCode::KeyViolation));
    }
    QVERIFY(!openWhileAsked);
    QVERIFY(!database->inTransaction());
    QCOMPARE(prob.state(), DatasetState::Insert);
    // From the same Insert state, a free key posts normally.
    prob.fieldByName("Id_")->setValue(2);
    prob.post();
    QCOMPARE(stored("Prob", "fourth"), 1);

    // A delete likewise: its after-delete write goes with it, and a failing one keeps the row.
    QVERIFY(prob.locate({"Id_"}, {2}));
    failAfterWrite = true;
    QVERIFY_THROWS_EXCEPTION(KestError, prob.remove());
    failAfterWrite = false;
    QVERIFY(!database->inTransaction());
    // After the failed remove, the cursor still stands on row 2.
    QCOMPARE(prob.fieldByName("Id_")->asInteger(), 2);
    QCOMPARE(stored("Prob", "fourth"), 1);
    QCOMPARE(stored("Chg", "deleted"), 0);
    prob.remove();
    QCOMPARE(stored("Prob", "fourth"), 0);
    QCOMPARE(stored("Chg", "deleted"), 1);
    // Every change-history write above ran inside a transaction.
    QVERIFY(!writtenOutsideTransaction);

    // Inside a transaction of the caller's, the post joins it and leaves it open.
    database->startTransaction();
    prob.edit();
    prob.fieldByName("Title_")->setValue("undone");
    prob.post();
    // post does not commit a transaction opened by the caller. The rollback undoes the edit and
    // its history entry, and row 1 keeps "second".
    QVERIFY(database->inTransaction());
    database->rollback();
    QCOMPARE(stored("Prob", "undone"), 0);
    QCOMPARE(stored("Prob", "second"), 1);
    QCOMPARE(otherRows, 2);
}

void TestSqlServer::oracleKeyPadding_data()
{
    addBackendColumn();
    addBackendRows("oracle key padding");
}

void TestSqlServer::oracleKeyPadding()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    QTemporaryDir dir;
    Session session;
    Database *database = openAsClient(*db, session, dir.path());
    database->createTable(keyedTable("Code",
                                     {{"Code_", FieldType::String, 10, false},
                                      {"Sub_", FieldType::String, 10, false},
                                      {"Seq_", FieldType::Integer, 0, false},
                                      {"Note_", FieldType::String, 20, false}},
                                     {"Code_", "Sub_", "Seq_"}));

    Table untouched(database, "Code");
    // Under the MsSql dialect, install adds no handler at all.
    OracleKeyPadding::install(untouched, SqlDialect::forDriver(DriverType::MsSql));
    QVERIFY(!untouched.beforePost);

    Table table(database, "Code");
    // Set before install, so the padding sees keys this handler has emptied.
    table.beforePost = [](Dataset &dataset) {
        // The table's own handler runs first and may leave a key empty.
        if (dataset.fieldByName("Code_")->asString() == QLatin1String("clear"))
            dataset.fieldByName("Code_")->setValue(QString());
    };
    // With the Oracle dialect the padding is chained after the table's own beforePost.
    OracleKeyPadding::install(table, SqlDialect::forDriver(DriverType::Oracle));
    table.open();
    // A NULL Sub_, an empty Sub_ and a Code_ cleared by the handler must each be stored as a
    // single space.
    const QVariantList rows[] = {{"A", QVariant(), 1}, {"B", "", 2}, {"clear", "x", 3}};
    for (const QVariantList &row : rows) {
        table.insert();
        table.fieldByName("Code_")->setValue(row.at(0));
        table.fieldByName("Sub_")->setValue(row.at(1));
        table.fieldByName("Seq_")->setValue(row.at(2));
        table.post();
    }
    QCOMPARE(count(*database, "select count(*) from Code where Code_ = 'A' and Sub_ = ' '"), 1);
    QCOMPARE(count(*database, "select count(*) from Code where Code_ = 'B' and Sub_ = ' '"), 1);
    QCOMPARE(count(*database, "select count(*) from Code where Code_ = ' ' and Sub_ = 'x'"), 1);
    // Fields outside the key stay empty.
    QCOMPARE(count(*database, "select count(*) from Code where Note_ is NULL"), 3);

    // An edit that empties a key field is padded too.
    QVERIFY(table.locate({"Seq_"}, {1}));
    table.edit();
    table.fieldByName("Code_")->setValue(QString());
    table.post();
    QCOMPARE(count(*database, "select count(*) from Code where Code_ = ' ' and Seq_ = 1"), 1);
}

void TestSqlServer::embeddedDatabaseInformation()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto makeFile = [&dir](const QString &name, qint64 size) {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.resize(size); // sparse: no disk space used
    };
    // A 1536 MB database file. The hidden journal and notes.txt count toward the size as well,
    // while the file inside sub does not, so only top-level files are summed.
    QVERIFY(makeFile("kest.db", 1536LL * 1024 * 1024));
    QVERIFY(makeFile(".kest.db-journal", 1000));
    QVERIFY(makeFile("notes.txt", 600));
    QVERIFY(QDir(dir.path()).mkpath("sub"));
    QVERIFY(makeFile("sub/not-counted.bin", 1024 * 1024));

    // Thousands separators follow the default locale, so it is pinned to US English and then
    // restored.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The trailing "/./" must disappear from the reported path, which uses native separators. The
    // block ends with an entry holding only a newline.
    const QStringList info = ServerInfo::embeddedDatabaseInformation(dir.path() + QLatin1String("/./"));
    QLocale::setDefault(saved);
    // 1536 MB + 1600 bytes = 1572865.56 KB, rounded.
    QCOMPARE(info, (QStringList{"Type:\nPARADOX Tables", "Database Path:\n" + QDir::toNativeSeparators(dir.path()),
                                "Database Size:\n1,572,866 KB", "\n"}));
}

QTEST_GUILESS_MAIN(TestSqlServer)
#include "test_sql_server.moc"
