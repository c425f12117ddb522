// What only the PostgreSQL backend does: placeholder numbering, the session's
// schema, connection failures and lost connections, server-side time-outs,
// server-inferred parameter types, and the state of a transaction after a
// failed statement. What every backend does alike is in test_backend_conformance.

#include "platform/engine/backends.h"
#include "platform/engine/day_text.h"
#include "platform/engine/driver.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/database.h"
#include "platform/engine/postgres/postgres_connect_options.h"
#include "platform/engine/postgres/postgres_sessions.h"
#include "platform/engine/postgres/postgres_sql_text.h"
#include "platform/engine/session.h"
#include "platform/engine/table.h"
#include "support/test_databases.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTest>
#include <QTime>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

using namespace Engine;

// Exercises the PostgreSQL backend. The SQL-text and connect-option helpers are tested on their
// own, while most slots run against a live server through the test-database macros. The helpers in
// the anonymous namespace carry most of the work: errorFrom turns a thrown EngineError into an
// optional value, and run and selectOne prepare a statement, bind values by position and execute
// it. SilentListener and closedPort supply ports for failed connects, and notesTable defines the
// two-field table that most tests create. Slots that need two sessions open a second connection
// and act on the first from there, for example to hold a lock or to end a backend.
Q_DECLARE_METATYPE(Engine::FieldType)
Q_DECLARE_METATYPE(Engine::ConnectionParams)

namespace {

// The error `work` throws; fails the test when it throws none.
std::optional<EngineError> errorFrom(const std::function<void()> &work)
{
    // Only EngineError is caught. Any other exception passes on to the caller.
    try {
        work();
    } catch (const EngineError &error) {
        return error;
    }
    // A call that returns normally gives nullopt, which callers check with QVERIFY or QVERIFY2.
    return std::nullopt;
}

// Lets checks and failure messages show code names rather than numbers.
QString codeText(int code)
{
    return EngineError::codeText(code);
}

// Copies only host, port, user, password and database. Schema, time-outs and SSL fields keep their
// defaults, which single tests then change.
ConnectionParams serverParams(const PostgresSettings &settings)
{
    ConnectionParams params;
    params.backend = Backend::PostgreSQL;
    params.host = settings.host;
    params.port = settings.port;
    params.userName = settings.user;
    params.password = settings.password;
    params.databaseName = settings.database;
    return params;
}

// A TCP port on 127.0.0.1 that accepts connections but never says a word: the
// kernel completes the handshake, nobody reads. Shows that the connect
// time-out covers a server that hangs, not just one that refuses.
class SilentListener
{
public:
    // sin_port is left at 0 so the kernel picks a free port, and getsockname then reads that port
    // back. If any step fails, the constructor returns early and port() stays 0, which the check
    // in connectFailures rejects.
    SilentListener()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // listen with a backlog of 4 lets the kernel complete handshakes into its queue. Nothing
        // ever calls accept, so a client gets a connection and then silence.
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_socket, 4) != 0
            || ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    // Closing the socket frees the port again, which closedPort depends on.
    ~SilentListener()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    int port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
};

// A port nothing listens on: bound, read and let go again.
int closedPort()
{
    // The listener closes when the function returns, so the port number handed back has nothing
    // listening on it.
    SilentListener listener;
    return listener.port();
}

// Gives the first column of the first row, or an invalid QVariant when the query yields no row.
// Parameters bind to positions 0, 1, and so on, in list order.
QVariant selectOne(Connection &connection, const QString &sql, const QVariantList &params = {})
{
    auto statement = connection.prepare(sql);
    for (int i = 0; i < params.size(); ++i)
        statement->bind(i, params.at(i));
    statement->execute();
    return statement->next() ? statement->value(0) : QVariant();
}

// Like selectOne, but for statements whose result is not read. A failing prepare or execute
// reaches the caller as the thrown exception.
void run(Connection &connection, const QString &sql, const QVariantList &params = {})
{
    auto statement = connection.prepare(sql);
    for (int i = 0; i < params.size(); ++i)
        statement->bind(i, params.at(i));
    statement->execute();
}

// Always adds the time fraction. For example, noon on 17 May 2024 is that day's number plus 0.5.
// Every date passed in this file is on or after day 0.
double dayNumber(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0)
{
    return double(DayText::daysFromCivil(year, month, day))
        + double(((hour * 60 + minute) * 60 + second) * 1000 + msec) / 86400000.0;
}

// ID carries true as its fourth FieldDef value, and leaving ID out gives RequiredField in
// serverErrorsMapToEngineCodes. The primary, unique index on ID is what the duplicate-key tests
// run into.
TableDef notesTable()
{
    TableDef def;
    def.name = QStringLiteral("NOTES");
    def.fields = {FieldDef{QStringLiteral("ID"), FieldType::Integer, 0, true},
                  FieldDef{QStringLiteral("BODY"), FieldType::String, 40, false}};
    IndexDef primary;
    primary.fields = {QStringLiteral("ID")};
    primary.primary = true;
    primary.unique = true;
    def.indexes = {primary};
    return def;
}

} // namespace

// Each slot builds the tables and connections it needs itself, so no slot depends on another
// having run first.
class TestPostgresDriver : public QObject
{
    Q_OBJECT

private slots:
    // SQL text
    void placeholderTranslation_data();
    void placeholderTranslation();
    void placeholdersInQuotesReachTheServerAsText();

    // Connecting
    void connectFailures_data();
    void connectFailures();
    void lostConnectionFailsEveryLaterCall();
    void statementOutlivingItsConnectionFails();
    void connectKeywords_data();
    void connectKeywords();
    void sessionNamesSurviveTheServersLimit_data();
    void sessionNamesSurviveTheServersLimit();
    void lostConnectionIsNoticedAndReconnected();
    void statementTimeOutEndsALongStatement();

    // Schemas
    void schemaIsCreatedAndIsolatesTables();
    void unsafeSchemaNameIsRefused();

    // Errors and time-outs
    void serverErrorsMapToEngineCodes_data();
    void serverErrorsMapToEngineCodes();
    void lockWaitsEndInLockTimeout_data();
    void lockWaitsEndInLockTimeout();

    // Values
    void parameterTypesComeFromTheServer_data();
    void parameterTypesComeFromTheServer();
    void resultColumnTypes_data();
    void resultColumnTypes();

    // Transactions and statements
    void commitAfterFailedStatementIsNoSilentRollback();
    void failedPrepareKeepsTransactionUsable();
    void statementSurvivesTableRecreation();
    void droppedStatementsAreDeallocated();
    void packRefusedInsideTransaction();
    void describeKeepsForeignIndexNames();
};

// ---- SQL text

void TestPostgresDriver::placeholderTranslation_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("count");

    QTest::newRow("plain") << "SELECT * FROM t WHERE a = ? AND b > ?"
                           << "SELECT * FROM t WHERE a = $1 AND b > $2" << 2;
    QTest::newRow("none") << "SELECT 1" << "SELECT 1" << 0;
    QTest::newRow("string literal") << "SELECT 'why?', ? FROM t" << "SELECT 'why?', $1 FROM t" << 1;
    QTest::newRow("doubled quote in literal") << "SELECT 'it''s ?', ?" << "SELECT 'it''s ?', $1" << 1;
    // In an E string a backslash escapes the quote, so the literal carries on past \' and the ?
    // inside it stays as text.
    QTest::newRow("E string with escaped quote") << "SELECT E'a\\'?', ?" << "SELECT E'a\\'?', $1" << 1;
    // In a standard string the backslash is plain text, so the quote after it closes the literal
    // and the later ? is a parameter.
    QTest::newRow("backslash in a standard string ends nothing")
        << "SELECT 'C:\\', ?" << "SELECT 'C:\\', $1" << 1;
    // An identifier that ends in e is not an E-string prefix, so the literal after it is a
    // standard one.
    QTest::newRow("name ending in e before a literal") << "SELECT type'x', ?" << "SELECT type'x', $1" << 1;
    QTest::newRow("quoted identifier") << "SELECT \"what?\" FROM t WHERE x = ?"
                                       << "SELECT \"what?\" FROM t WHERE x = $1" << 1;
    QTest::newRow("doubled quote in identifier") << "SELECT \"a\"\"?\", ?" << "SELECT \"a\"\"?\", $1" << 1;
    QTest::newRow("line comment") << "SELECT ? -- really?\n, ?" << "SELECT $1 -- really?\n, $2" << 2;
    QTest::newRow("line comment at the end") << "SELECT ? -- why?" << "SELECT $1 -- why?" << 1;
    QTest::newRow("block comment") << "SELECT /* ? */ ?" << "SELECT /* ? */ $1" << 1;
    QTest::newRow("nested block comment") << "SELECT /* a /* ? */ ? */ ?" << "SELECT /* a /* ? */ ? */ $1" << 1;
    QTest::newRow("dollar quotes") << "SELECT $$a?b$$, ?" << "SELECT $$a?b$$, $1" << 1;
    // A tagged dollar quote ends only at the same tag, so the $$ inside it does not close it.
    QTest::newRow("tagged dollar quotes") << "SELECT $x$ $$ ? $x$, ?" << "SELECT $x$ $$ ? $x$, $1" << 1;
    // A $ inside an identifier starts no dollar quote.
    QTest::newRow("dollar inside a name") << "SELECT a$b, ?" << "SELECT a$b, $1" << 1;
    // An unterminated literal runs to the end of the text, so only the ? before it is numbered.
    QTest::newRow("unterminated literal") << "SELECT ?, 'open ?" << "SELECT $1, 'open ?" << 1;
    // Eleven placeholders show that numbering goes past one digit.
    QTest::newRow("ten and more") << "VALUES (?,?,?,?,?,?,?,?,?,?,?)"
                                  << "VALUES ($1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11)" << 11;
}

void TestPostgresDriver::placeholderTranslation()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QFETCH(int, count);
    // Only a ? outside literals, quoted identifiers, comments and dollar quotes becomes $n,
    // numbered from 1 in the order it appears. parameterCount is the highest n given.
    const PostgresSqlText::Translated translated = PostgresSqlText::translatePlaceholders(sql);
    QCOMPARE(translated.text, expected);
    QCOMPARE(translated.parameterCount, count);
}

void TestPostgresDriver::placeholdersInQuotesReachTheServerAsText()
{
    KEST_TEST_DATABASE(db, Backend::PostgreSQL);
    auto connection = db->connect();
    auto statement = connection->prepare(
        QStringLiteral("SELECT 'why?' || ?, \"q?\" /* ? */ FROM (SELECT ? AS \"q?\") s -- ?"));
    // The ? in the literal, in the quoted alias, in the block comment and in the trailing line
    // comment are not parameters, which leaves two.
    QCOMPARE(statement->parameterCount(), 2);
    statement->bind(0, QStringLiteral(" because"));
    statement->bind(1, 7);
    statement->execute();
    QVERIFY(statement->next());
    QCOMPARE(statement->value(0).toString(), QStringLiteral("why? because"));
    // The alias reaches the server with its ? untouched and comes back as the column name.
    QCOMPARE(statement->columnName(1), QStringLiteral("q?"));
    QCOMPARE(statement->value(1).toString(), QStringLiteral("7"));
}

// ---- connecting

void TestPostgresDriver::connectFailures_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("expectedCode");
    QTest::addColumn<int>("maxMs");

    QTest::newRow("wrong password") << "password" << ErrorCode::LoginRefused << 5000;
    QTest::newRow("unknown user") << "user" << ErrorCode::LoginRefused << 5000;
    QTest::newRow("missing database") << "database" << ErrorCode::ConnectionFailed << 5000;
    // A closed port is refused at once, hence the tighter bound.
    QTest::newRow("closed port") << "closed port" << ErrorCode::ConnectionFailed << 3000;
    // Ends with the 2 s connect time-out, with room for a loaded machine.
    QTest::newRow("server that never answers") << "silent server" << ErrorCode::ConnectionFailed << 6000;
}

void TestPostgresDriver::connectFailures()
{
    QFETCH(QString, change);
    QFETCH(int, expectedCode);
    QFETCH(int, maxMs);
    KEST_REQUIRE_POSTGRES(settings);

    ConnectionParams params = serverParams(settings);
    params.connectTimeoutSeconds = 2;
    // Created for every row so that it stays alive across openConnection. Only the silent-server
    // row uses its port.
    SilentListener silent;
    if (change == QLatin1String("password"))
        params.password = settings.password + QStringLiteral("-wrong");
    else if (change == QLatin1String("user"))
        params.userName = QStringLiteral("kest_nobody");
    else if (change == QLatin1String("database"))
        params.databaseName = QStringLiteral("kest_no_such_database");
    else if (change == QLatin1String("closed port"))
        params.port = closedPort();
    else if (change == QLatin1String("silent server"))
        params.port = silent.port();
    // Catches a SilentListener that failed to set up, whose port would be 0.
    QVERIFY(params.port > 0);

    QElapsedTimer timer;
    timer.start();
    const auto error = errorFrom([&] { openConnection(params); });
    const qint64 elapsed = timer.elapsed();
    QVERIFY2(error, "the connection was opened");
    QVERIFY2(error->code() == expectedCode,
             qPrintable(QStringLiteral("%1: %2").arg(codeText(error->code()), error->message())));
    QVERIFY2(elapsed < maxMs, qPrintable(QStringLiteral("took %1 ms").arg(elapsed)));
    // Says where it tried, never with which password.
    QVERIFY2(error->message().contains(params.databaseName), qPrintable(error->message()));
    QVERIFY2(error->message().contains(params.host), qPrintable(error->message()));
    QVERIFY2(!error->message().contains(params.password), "the message holds the password");
}

void TestPostgresDriver::lostConnectionFailsEveryLaterCall()
{
    KEST_TEST_DATABASE(db, Backend::PostgreSQL);
    auto victim = db->connect();
    auto admin = db->connect();
    victim->createTable(notesTable());
    auto prepared = victim->prepare(QStringLiteral("SELECT COUNT(*) FROM NOTES"));
    // The server process id of this session, so that the admin session can end exactly that
    // backend.
    const qlonglong pid = selectOne(*victim, QStringLiteral("SELECT pg_backend_pid()")).toLongLong();

    // What a server restart does to a session: its backend goes away under it.
    QVERIFY(selectOne(*admin, QStringLiteral("SELECT pg_terminate_backend(?)"), {pid}).toBool());

    // The calls are tried in turn after the loss. Executing the prepared statement both first and
    // last shows that the failure neither wears off nor turns into another code.
    const std::function<void()> calls[] = {
        [&] { prepared->execute(); },
        [&] { victim->prepare(QStringLiteral("SELECT 1")); },
        [&] { victim->begin(); },
        // An error handler's rollback names the lost connection, not a missing transaction.
        [&] { victim->rollback(); },
        [&] { victim->tableNames(); },
        [&] { prepared->execute(); },
    };
    QElapsedTimer timer;
    timer.start();
    for (const auto &call : calls) {
        const auto error = errorFrom(call);
        QVERIFY2(error, "a call on a lost connection succeeded");
        QVERIFY2(error->code() == ErrorCode::ConnectionFailed,
                 qPrintable(QStringLiteral("%1: %2").arg(codeText(error->code()), error->message())));
        QVERIFY2(error->message().contains(QStringLiteral("lost")), qPrintable(error->message()));
    }
    // All six calls together must fail within 5 s, so none may wait out a network time-out.
    QVERIFY(timer.elapsed() < 5000);
    // begin failed, so no transaction is left marked as open.
    QVERIFY(!victim->inTransaction());
    // The other session goes on.
    QCOMPARE(selectOne(*admin, QStringLiteral("SELECT COUNT(*) FROM NOTES")).toLongLong(), 0);
}

void TestPostgresDriver::statementOutlivingItsConnectionFails()
{
    KEST_TEST_DATABASE(db, Backend::PostgreSQL);
    auto connection = db->connect();
    auto statement = connection->prepare(QStringLiteral("SELECT 1"));
    statement->execute();
    QVERIFY(statement->next());
    // Destroys the connection while the statement still refers to it.
    connection.reset();

    const auto error = errorFrom([&] { statement->execute(); });
    QVERIFY(error);
    QCOMPARE(codeText(error->code()), codeText(ErrorCode::ConnectionFailed));
    // After the failed execute the statement has no row to give.
    QVERIFY(!statement->next());
    statement.reset(); // releasing it after its connection must not crash either
}

void TestPostgresDriver::connectKeywords_data()
{
    QTest::addColumn<ConnectionParams>("params");
    QTest::addColumn<QStringList>("keywords"); // application_name aside
    QTest::addColumn<QString>("error");

    ConnectionParams base;
    base.backend = Backend::PostgreSQL;
    base.host = QStringLiteral("db1");
    base.databaseName = QStringLiteral("kest");
    base.userName = QStringLiteral("kestclient");
    // Sent for every connection. connect_timeout=10 applies when no connect time-out is set, and
    // the keepalive keywords are libpq's TCP keepalive settings.
    const QStringList always = {"connect_timeout=10", "keepalives=1", "keepalives_idle=30", "keepalives_interval=10",
                                "keepalives_count=3"};
    const QStringList start = {"host=db1", "dbname=kest", "user=kestclient"};

    ConnectionParams withPassword = base;
    withPassword.password = QStringLiteral("pw");
    withPassword.port = 5433;
    // The keywords come in a fixed order: host, port, dbname, user, password, then SSL, time-out,
    // keepalive, options and client_encoding. port and password appear only when they are set.
    QTest::newRow("password and port") << withPassword
                                       << QStringList{"host=db1", "port=5433", "dbname=kest", "user=kestclient",
                                                      "password=pw"}
                                              + always + QStringList{"client_encoding=UTF8"}
                                       << "";
    // No password at all: libpq's password file, peer, GSSAPI or a client certificate.
    QTest::newRow("no password") << base << start + always + QStringList{"client_encoding=UTF8"} << "";

    ConnectionParams verified = base;
    // The mode is accepted in mixed case and sent in lower case.
    verified.sslMode = QStringLiteral("Verify-Full");
    verified.sslRootCert = QStringLiteral("/etc/kest/root.crt");
    QTest::newRow("verify-full with a root certificate")
        << verified
        << start + QStringList{"sslmode=verify-full", "sslrootcert=/etc/kest/root.crt"} + always
               + QStringList{"client_encoding=UTF8"}
        << "";
    ConnectionParams timed = base;
    // Seconds become milliseconds inside a server option: 60 × 1000 = 60000.
    timed.statementTimeoutSeconds = 60;
    timed.connectTimeoutSeconds = 1; // libpq would read 1 as 2 anyway
    QTest::newRow("statement time-out")
        << timed
        << start
               + QStringList{"connect_timeout=2", "keepalives=1", "keepalives_idle=30", "keepalives_interval=10",
                             "keepalives_count=3", "options=-c statement_timeout=60000", "client_encoding=UTF8"}
        << "";
    ConnectionParams unknownMode = base;
    unknownMode.sslMode = QStringLiteral("always");
    // An unknown mode throws InvalidValue with exactly this text, and no keywords are compared.
    QTest::newRow("unknown sslmode") << unknownMode << QStringList{}
                                     << "Unknown PostgreSQL SSL mode \"always\" (one of disable, allow, prefer, "
                                        "require, verify-ca, verify-full).";
}

void TestPostgresDriver::connectKeywords()
{
    QFETCH(ConnectionParams, params);
    QFETCH(QStringList, keywords);
    QFETCH(QString, error);
    try {
        QStringList built;
        QByteArray applicationName;
        // application_name is pulled out and checked on its own. Every other pair is compared in
        // order as key=value.
        for (const auto &[key, value] : PostgresConnectOptions::keywords(params)) {
            if (key == "application_name")
                applicationName = value;
            else
                built.append(QString::fromUtf8(key + '=' + value));
        }
        // Reached only when keywords did not throw, so a row that expects an error fails here.
        QVERIFY2(error.isEmpty(), "no error raised");
        QCOMPARE(built, keywords);
        QCOMPARE(applicationName, QByteArray("kest"));
    } catch (const EngineError &raised) {
        QCOMPARE(codeText(raised.code()), codeText(ErrorCode::InvalidValue));
        QCOMPARE(raised.message(), error);
    }
}

void TestPostgresDriver::sessionNamesSurviveTheServersLimit_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("expectedHost"); // what is left after the cut

    QTest::newRow("plain") << "RPATEL" << "ws12" << "ws12";
    QTest::newRow("separator and non-ASCII in names") << "R|PÄTEL" << "ws|1" << "ws|1";
    // 80 characters of host are cut to 34 so that the encoded name stays within 63 bytes.
    QTest::newRow("long host is cut, the rest kept") << "RPATEL" << QString(80, u'h') << QString(34, u'h');
    // A 60-character user name uses up the room the host would need. The user name is also cut, to
    // a non-empty prefix of itself.
    QTest::newRow("long user leaves no host") << QString(60, u'U') << "ws12" << "";
}

void TestPostgresDriver::sessionNamesSurviveTheServersLimit()
{
    QFETCH(QString, user);
    QFETCH(QString, host);
    QFETCH(QString, expectedHost);
    PostgresSessions::SessionName name;
    name.installation = PostgresSessions::installationKey(QStringLiteral("Site2"));
    name.userName = user;
    name.hostName = host;
    name.processId = 4194304;
    const QByteArray encoded = PostgresSessions::encodeName(name);
    // 63 bytes is PostgreSQL's limit for names such as application_name.
    QVERIFY(encoded.size() <= 63);
    // Decoding reads the bytes as Latin-1, so the row with a | and a non-ASCII letter shows that
    // both survive the round trip.
    const auto decoded = PostgresSessions::decodeName(QString::fromLatin1(encoded));
    QVERIFY(decoded);
    // The installation key ignores case: Site2 and site2 give the same key.
    QCOMPARE(decoded->installation, PostgresSessions::installationKey(QStringLiteral("site2")));
    QCOMPARE(decoded->processId, 4194304);
    QVERIFY2(user.startsWith(decoded->userName) && !decoded->userName.isEmpty(), qPrintable(decoded->userName));
    QCOMPARE(decoded->hostName, expectedHost);
    // An empty installation gets the same key as public.
    QVERIFY(PostgresSessions::installationKey(QString()) == PostgresSessions::installationKey("public"));
    QVERIFY(PostgresSessions::installationKey("site1") != PostgresSessions::installationKey("site2"));
    // Plain application names that did not come from encodeName decode to nothing.
    QVERIFY(!PostgresSessions::decodeName(QStringLiteral("kest")));
    QVERIFY(!PostgresSessions::decodeName(QStringLiteral("psql")));
}

void TestPostgresDriver::lostConnectionIsNoticedAndReconnected()
{
    KEST_TEST_DATABASE(db, Backend::PostgreSQL);
    Session session;
    session.setUserName(QStringLiteral("TESTER"));
    session.addAlias(QStringLiteral("Kest"), db->params());
    Database *database = session.database(QStringLiteral("Kest"));
    database->createTable(notesTable());
    // A row with ID 1, posted through the session's Table, gives both data and an open table to
    // carry across the reconnect.
    Table notes(database, QStringLiteral("NOTES"));
    notes.open();
    notes.insert();
    notes.fieldByName(QStringLiteral("ID"))->setValue(1);
    notes.post();
    // The statement is reset after reading so that it does not stay open on the connection.
    const auto backendPid = [&] {
        const auto statement = database->statement(QStringLiteral("SELECT pg_backend_pid()"));
        statement->execute();
        statement->next();
        const qlonglong pid = statement->value(0).toLongLong();
        statement->reset();
        return pid;
    };
    const qlonglong before = backendPid();
    QVERIFY(!database->connectionLost());

    auto admin = db->connect();
    QVERIFY(selectOne(*admin, QStringLiteral("SELECT pg_terminate_backend(?)"), {before}).toBool());
    // The first call after the loss throws and marks the database as lost. The reconnect only
    // happens on the explicit call below.
    const auto error = errorFrom([&] { backendPid(); });
    QVERIFY(error);
    QCOMPARE(codeText(error->code()), codeText(ErrorCode::ConnectionFailed));
    QVERIFY(database->connectionLost());

    database->reconnect();
    QVERIFY(!database->connectionLost());
    // A new pid proves a new server backend.
    QVERIFY(backendPid() != before);
    // The table opened before goes on over the new connection, its claim held again.
    notes.refresh();
    notes.first();
    QCOMPARE(notes.fieldByName(QStringLiteral("ID"))->asInteger(), 1);
    notes.insert();
    notes.fieldByName(QStringLiteral("ID"))->setValue(2);
    notes.post();
    QCOMPARE(selectOne(*admin, QStringLiteral("SELECT COUNT(*) FROM NOTES")).toLongLong(), 2);
    // The counts the engine reports for NOTES after the reconnect: none under users and one under
    // sessions.
    QCOMPARE(database->users(QStringLiteral("NOTES")).size(), 0);
    QCOMPARE(database->sessions(QStringLiteral("NOTES")).size(), 1);

    // A server that is still away leaves the database as it was, to be tried again.
    ConnectionParams away = db->params();
    away.host = QStringLiteral("127.0.0.1");
    away.port = 1; // nothing listens there
    away.connectTimeoutSeconds = 2;
    // An alias pointing at port 1 on the loopback address, so its reconnect fails within the 2 s
    // connect time-out.
    session.addAlias(QStringLiteral("Away"), away);
    Database *unreachable = session.database(QStringLiteral("Away"));
    QVERIFY_THROWS_EXCEPTION(EngineError, unreachable->reconnect());
    QVERIFY(!unreachable->isOpen());
}

void TestPostgresDriver::statementTimeOutEndsALongStatement()
{
    KEST_TEST_DATABASE(db, Backend::PostgreSQL);
    ConnectionParams params = db->params();
    // A 1 s limit against a 5 s sleep: the server cancels the statement, and the check below
    // requires this within 4 s.
    params.statementTimeoutSeconds = 1;
    const std::unique_ptr<Connection> connection = openConnection(params);
    QElapsedTimer timer;
    timer.start();
    const auto error = errorFrom([&] { run(*connection, QStringLiteral("SELECT pg_sleep(5)")); });
    QVERIFY(error);
    // A statement cancelled by statement_timeout maps to the same engine code as a lock wait.
    QCOMPARE(codeText(error->code()), codeText(ErrorCode::LockTimeout));
    QVERIFY2(timer.elapsed() < 4000, qPrintable(QString::number(timer.elapsed())));
    // The connection goes on; maintenance runs without the limit and gets it back after.
    QCOMPARE(selectOne(*connection, QStringLiteral("SELECT 1")).toInt(), 1);
    connection->createTable(notesTable());
    // pack and executeLong run without the 1 s limit. Under it, the 1.5 s sleep would be
    // cancelled.
    connection->pack(QStringLiteral("NOTES"));
    connection->executeLong(QStringLiteral("SELECT pg_sleep(1.5)"));
    // Reading 1s again shows that the limit was put back after executeLong.
    QCOMPARE(selectOne(*connection, QStringLiteral("SELECT current_setting('statement_timeout')")).toString(),
             QStringLiteral("1s"));
    // Inside a transaction the lifted limit ends with it.
    connection->begin();
    connection->executeLong(QStringLiteral("SELECT pg_sleep(1.5)"));
    connection->commit();
    QCOMPARE(selectOne(*connection, QStringLiteral("SELECT current_setting('statement_timeout')")).toString(),
             QStringLiteral("1s"));
}

// ---- schemas

void TestPostgresDriver::schemaIsCreatedAndIsolatesTables()
{
    KEST_TEST_DATABASE(first, Backend::PostgreSQL);
    KEST_TEST_DATABASE(second, Backend::PostgreSQL);
    auto a = first->connect();
    auto b = second->connect();
    // Unquoted names fold to lower case in PostgreSQL, hence the lower-cased schema name.
    QCOMPARE(selectOne(*a, QStringLiteral("SELECT current_schema()")).toString(), first->params().schema.toLower());

    // The same table name in each schema, each with its own rows and index names.
    for (Connection *connection : {a.get(), b.get()})
        connection->createTable(notesTable());
    run(*a, QStringLiteral("INSERT INTO NOTES (ID, BODY) VALUES (?, ?)"), {1, QStringLiteral("in a")});
    QCOMPARE(selectOne(*a, QStringLiteral("SELECT COUNT(*) FROM NOTES")).toLongLong(), 1);
    QCOMPARE(selectOne(*b, QStringLiteral("SELECT COUNT(*) FROM NOTES")).toLongLong(), 0);
    // Only this schema's table is listed, in the server's lower case.
    QCOMPARE(a->tableNames(), QStringList{QStringLiteral("notes")});

    // A table only the other schema has is not there.
    TableDef onlyB = notesTable();
    onlyB.name = QStringLiteral("ONLY_B");
    b->createTable(onlyB);
    QVERIFY(!a->tableExists(QStringLiteral("ONLY_B")));
    // describeTable throws for a table that only the other schema has. Any error code passes.
    QVERIFY(errorFrom([&] { a->describeTable(QStringLiteral("ONLY_B")); }));

    // A second session on an existing schema finds its tables.
    auto again = first->connect();
    QCOMPARE(selectOne(*again, QStringLiteral("SELECT BODY FROM NOTES")).toString(), QStringLiteral("in a"));
}

void TestPostgresDriver::unsafeSchemaNameIsRefused()
{
    KEST_REQUIRE_POSTGRES(settings);
    ConnectionParams params = serverParams(settings);
    // A semicolon and spaces in the schema name make openConnection throw InvalidValue.
    params.schema = QStringLiteral("kest; DROP SCHEMA public");
    const auto error = errorFrom([&] { openConnection(params); });
    QVERIFY(error);
    QCOMPARE(codeText(error->code()), codeText(ErrorCode::InvalidValue));
}

// ---- errors and time-outs

void TestPostgresDriver::serverErrorsMapToEngineCodes_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("expectedCode");

    // NOTES holds (1, 'first'); the Word field SMALL takes 0..65535. The value
    // 'kest-secret-value' is bound and must not show in the message.
    QTest::newRow("duplicate key") << "INSERT INTO NOTES (ID, BODY) VALUES (1, ?)" << ErrorCode::KeyViolation;
    QTest::newRow("NULL in a required field") << "INSERT INTO NOTES (BODY) VALUES (?)" << ErrorCode::RequiredField;
    QTest::newRow("check constraint") << "INSERT INTO NOTES (ID, BODY, SMALL) VALUES (2, ?, 70000)"
                                      << ErrorCode::ConstraintViolation;
    // The code of the engine's own check of a text's length.
    QTest::newRow("too long for its field") << "INSERT INTO NOTES (ID, BODY) VALUES (3, ? || repeat('x', 50))"
                                            << ErrorCode::InvalidValue;
    // Each row has exactly one ?, because the single bound value always goes to position 0.
    QTest::newRow("missing table") << "SELECT * FROM NO_SUCH_TABLE WHERE BODY = ?" << ErrorCode::TableNotFound;
    QTest::newRow("syntax error") << "SELEKT ?" << ErrorCode::GeneralSql;
    // A failed cast of the bound text falls under GeneralSql, just like the syntax error.
    QTest::newRow("bad value for a type") << "SELECT CAST(? AS integer)" << ErrorCode::GeneralSql;
}

void TestPostgresDriver::serverErrorsMapToEngineCodes()
{
    QFETCH(QString, sql);
    QFETCH(int, expectedCode);
    KEST_TEST_DATABASE(db, Backend::PostgreSQL);
    auto connection = db->connect();
    TableDef notes = notesTable();
    // SMALL is added only here, for the check-constraint row.
    notes.fields.append(FieldDef{QStringLiteral("SMALL"), FieldType::Word, 0, false});
    connection->createTable(notes);
    // Row 1 is inserted first so the duplicate-key row has something to collide with.
    run(*connection, QStringLiteral("INSERT INTO NOTES (ID, BODY) VALUES (?, ?)"), {1, QStringLiteral("first")});

    const auto error = errorFrom([&] { run(*connection, sql, {QStringLiteral("kest-secret-value")}); });
    QVERIFY2(error, "the statement succeeded");
    QVERIFY2(error->code() == expectedCode,
             qPrintable(QStringLiteral("%1: %2").arg(codeText(error->code()), error->message())));
    QVERIFY2(!error->message().contains(QStringLiteral("kest-secret")), qPrintable(error->message()));
    // The message names the database the statement failed in.
    QVERIFY2(error->message().contains(db->params().databaseName), qPrintable(error->message()));
    // The connection is fine afterwards.
    QCOMPARE(selectOne(*connection, QStringLiteral("SELECT COUNT(*) FROM NOTES")).toLongLong(), 1);
}

void TestPostgresDriver::lockWaitsEndInLockTimeout_data()
{
    QTest::addColumn<QString>("waiter");
    QTest::newRow("row lock past the busy time-out") << "busy time-out";
    QTest::newRow("statement past statement_timeout") << "statement_timeout";
}

void TestPostgresDriver::lockWaitsEndInLockTimeout()
{
    QFETCH(QString, waiter);
    KEST_TEST_DATABASE(db, Backend::PostgreSQL);
    ConnectionParams params = db->params();
    auto holder = openConnection(params);
    holder->createTable(notesTable());
    run(*holder, QStringLiteral("INSERT INTO NOTES (ID, BODY) VALUES (?, ?)"), {1, QStringLiteral("held")});
    holder->begin();
    // The holder keeps the lock on the row until its transaction ends at the commit below.
    run(*holder, QStringLiteral("UPDATE NOTES SET BODY = ? WHERE ID = ?"), {QStringLiteral("mine"), 1});

    // A 300 ms busy time-out ends the wait. In the statement_timeout row it is raised to 60 s, so
    // only the server's 300 ms statement_timeout can end the wait.
    params.busyTimeoutMs = 300;
    if (waiter == QLatin1String("statement_timeout"))
        params.busyTimeoutMs = 60000;
    auto other = openConnection(params);
    if (waiter == QLatin1String("statement_timeout"))
        other->execute(QStringLiteral("SET statement_timeout = 300"));

    QElapsedTimer timer;
    timer.start();
    const auto error = errorFrom([&] {
        run(*other, QStringLiteral("UPDATE NOTES SET BODY = ? WHERE ID = ?"), {QStringLiteral("theirs"), 1});
    });
    QVERIFY2(error, "the update did not wait for the lock");
    QVERIFY2(error->code() == ErrorCode::LockTimeout,
             qPrintable(QStringLiteral("%1: %2").arg(codeText(error->code()), error->message())));
    // At least 250 ms proves the update really waited for the lock rather than failing at once.
    QVERIFY2(timer.elapsed() >= 250 && timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));

    // Once the holder is done, the waiter gets through.
    holder->commit();
    // The same update succeeds now that the lock is gone.
    run(*other, QStringLiteral("UPDATE NOTES SET BODY = ? WHERE ID = ?"), {QStringLiteral("theirs"), 1});
    QCOMPARE(selectOne(*holder, QStringLiteral("SELECT BODY FROM NOTES")).toString(), QStringLiteral("theirs"));
}

// ---- values

void TestPostgresDriver::parameterTypesComeFromTheServer_data()
{
    QTest::addColumn<FieldType>("fieldType");
    QTest::addColumn<QVariant>("bound");
    QTest::addColumn<QVariant>("expected");

    // Bound without a field type: the placeholder's type, as the server
    // inferred it from the column, decides how the value is written.
    const double noon = dayNumber(2024, 5, 17, 12, 0);
    QTest::newRow("day number into a date") << FieldType::Date << QVariant(dayNumber(2024, 5, 17)) << QVariant(dayNumber(2024, 5, 17));
    QTest::newRow("day number into a date-time") << FieldType::DateTime << QVariant(noon) << QVariant(noon);
    // 0.75 of a day is 18:00.
    QTest::newRow("fraction into a time") << FieldType::Time << QVariant(0.75) << QVariant(0.75);
    QTest::newRow("QDate into a date") << FieldType::Date << QVariant(QDate(2024, 5, 17)) << QVariant(dayNumber(2024, 5, 17));
    QTest::newRow("QDateTime into a date-time")
        << FieldType::DateTime << QVariant(QDateTime(QDate(2024, 5, 17), QTime(12, 0))) << QVariant(noon);
    QTest::newRow("text into a date") << FieldType::Date << QVariant(QStringLiteral("2024-05-17")) << QVariant(dayNumber(2024, 5, 17));
    QTest::newRow("flag into an integer") << FieldType::Integer << QVariant(true) << QVariant(qlonglong(1));
    QTest::newRow("number into a boolean") << FieldType::Boolean << QVariant(0) << QVariant(false);
    // 42.0 is a whole number, so it is written as integer 42 and read back as a qlonglong.
    QTest::newRow("whole float into an integer") << FieldType::Integer << QVariant(42.0) << QVariant(qlonglong(42));
    QTest::newRow("number into a string") << FieldType::String << QVariant(12.5) << QVariant(QStringLiteral("12.5"));
}

void TestPostgresDriver::parameterTypesComeFromTheServer()
{
    QFETCH(FieldType, fieldType);
    QFETCH(QVariant, bound);
    QFETCH(QVariant, expected);
    KEST_TEST_DATABASE(db, Backend::PostgreSQL);
    auto connection = db->connect();
    TableDef def;
    def.name = QStringLiteral("VALS");
    // The single column takes the row's field type. The size of 20 matters only for the string
    // row.
    def.fields = {FieldDef{QStringLiteral("V"), fieldType, 20, false}};
    connection->createTable(def);

    auto insert = connection->prepare(QStringLiteral("INSERT INTO VALS (V) VALUES (?)"));
    insert->bind(0, bound);
    insert->execute();
    const QVariant read = selectOne(*connection, QStringLiteral("SELECT V FROM VALS"));
    QCOMPARE(read.typeId(), expected.typeId());
    // Day numbers are compared within 1e-9 to absorb rounding of the fraction. Every other value
    // must match exactly.
    if (expected.typeId() == QMetaType::Double)
        QVERIFY2(qAbs(read.toDouble() - expected.toDouble()) < 1e-9, qPrintable(QString::number(read.toDouble(), 'f', 10)));
    else
        QCOMPARE(read, expected);
    // The same binding finds the row again.
    QCOMPARE(selectOne(*connection, QStringLiteral("SELECT COUNT(*) FROM VALS WHERE V = ?"), {bound}).toLongLong(), 1);
}

void TestPostgresDriver::resultColumnTypes_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("count") << "COUNT(*)" << FieldType::Integer << QVariant(qlonglong(1));
    // text without a length reads as Memo, and varchar with a length reads as String.
    QTest::newRow("text literal") << "'abc'::text" << FieldType::Memo << QVariant(QStringLiteral("abc"));
    QTest::newRow("varchar") << "'abc'::varchar(5)" << FieldType::String << QVariant(QStringLiteral("abc"));
    // numeric maps to BCD, yet its value comes back as the double 2.5.
    QTest::newRow("numeric expression") << "1.25::numeric * 2" << FieldType::BCD << QVariant(2.5);
    QTest::newRow("float4") << "0.5::real" << FieldType::Float << QVariant(0.5);
    // With the +00 offset, the value read is noon on that day, as a day number.
    QTest::newRow("timestamp with zone") << "TIMESTAMPTZ '2024-05-17 12:00:00+00'" << FieldType::DateTime
                                         << QVariant(dayNumber(2024, 5, 17, 12, 0));
    QTest::newRow("bytea") << "'\\x00ff'::bytea" << FieldType::Blob << QVariant(QByteArray("\x00\xff", 2));
    QTest::newRow("NULL of a type") << "NULL::integer" << FieldType::Integer << QVariant();
    // infinity has no day number, so it is read as text even though the column type stays
    // DateTime.
    QTest::newRow("infinity stays text") << "'infinity'::timestamp" << FieldType::DateTime << QVariant(QStringLiteral("infinity"));
    QTest::newRow("other types read as text") << "'{1,2}'::int[]" << FieldType::Memo << QVariant(QStringLiteral("{1,2}"));
}

void TestPostgresDriver::resultColumnTypes()
{
    QFETCH(QString, expression);
    QFETCH(FieldType, type);
    QFETCH(QVariant, value);
    KEST_TEST_DATABASE(db, Backend::PostgreSQL);
    auto connection = db->connect();
    // The VALUES list gives exactly one row, so COUNT(*) is 1 and each expression is evaluated
    // once.
    auto statement = connection->prepare(QStringLiteral("SELECT %1 FROM (VALUES (1)) v").arg(expression));
    // Known from the prepared statement, before it runs.
    QCOMPARE(statement->columnType(0), type);
    statement->execute();
    QVERIFY(statement->next());
    QCOMPARE(statement->isNull(0), !value.isValid());
    QCOMPARE(statement->value(0), value);
}

// ---- transactions and statements

void TestPostgresDriver::commitAfterFailedStatementIsNoSilentRollback()
{
    KEST_TEST_DATABASE(db, Backend::PostgreSQL);
    auto connection = db->connect();
    connection->createTable(notesTable());
    connection->begin();
    run(*connection, QStringLiteral("INSERT INTO NOTES (ID, BODY) VALUES (?, ?)"), {1, QStringLiteral("kept?")});
    // Reusing ID 1 breaks the primary key and leaves the server-side transaction aborted.
    QVERIFY(errorFrom([&] { run(*connection, QStringLiteral("INSERT INTO NOTES (ID) VALUES (?)"), {1}); }));

    // PostgreSQL would answer COMMIT with a rollback; the caller hears of it.
    const auto error = errorFrom([&] { connection->commit(); });
    QVERIFY2(error, "commit of a failed transaction reported success");
    QVERIFY(error->message().contains(QStringLiteral("rolled back")));
    QVERIFY(!connection->inTransaction());
    // Nothing is kept: the first insert went with the rollback, so the count is 0.
    QCOMPARE(selectOne(*connection, QStringLiteral("SELECT COUNT(*) FROM NOTES")).toLongLong(), 0);
}

void TestPostgresDriver::failedPrepareKeepsTransactionUsable()
{
    KEST_TEST_DATABASE(db, Backend::PostgreSQL);
    auto connection = db->connect();
    connection->createTable(notesTable());
    connection->begin();
    run(*connection, QStringLiteral("INSERT INTO NOTES (ID, BODY) VALUES (?, ?)"), {1, QStringLiteral("a")});

    // The failed prepare must leave the transaction going, or the insert before it would be lost.
    const auto error = errorFrom([&] { connection->prepare(QStringLiteral("SELECT * FROM NO_SUCH_TABLE")); });
    QVERIFY(error);
    QCOMPARE(codeText(error->code()), codeText(ErrorCode::TableNotFound));
    // A placeholder the server cannot type on its own is prepared as text, also inside the transaction.
    QCOMPARE(selectOne(*connection, QStringLiteral("SELECT COUNT(*) FROM NOTES WHERE ? IS NULL OR BODY = ?"),
                       {QVariant(), QVariant()}).toLongLong(), 1);

    run(*connection, QStringLiteral("INSERT INTO NOTES (ID, BODY) VALUES (?, ?)"), {2, QStringLiteral("b")});
    connection->commit();
    // A count of 2 proves that the insert made before the failed prepare survived to the commit.
    QCOMPARE(selectOne(*connection, QStringLiteral("SELECT COUNT(*) FROM NOTES")).toLongLong(), 2);
}

void TestPostgresDriver::statementSurvivesTableRecreation()
{
    KEST_TEST_DATABASE(db, Backend::PostgreSQL);
    auto connection = db->connect();
    connection->createTable(notesTable());
    run(*connection, QStringLiteral("INSERT INTO NOTES (ID, BODY) VALUES (?, ?)"), {1, QStringLiteral("old")});
    auto select = connection->prepare(QStringLiteral("SELECT * FROM NOTES"));
    select->execute();
    QCOMPARE(select->columnCount(), 2);

    // The table comes back with another column: the prepared plan is stale.
    connection->dropTable(QStringLiteral("NOTES"));
    TableDef wider = notesTable();
    wider.fields.append(FieldDef{QStringLiteral("EXTRA"), FieldType::Integer, 0, false});
    connection->createTable(wider);
    run(*connection, QStringLiteral("INSERT INTO NOTES (ID, BODY, EXTRA) VALUES (?, ?, ?)"), {2, QStringLiteral("new"), 5});

    // Executing the same statement object again picks up the new table's three columns. Its only
    // row is the one inserted after the table was recreated, with EXTRA 5.
    select->execute();
    QCOMPARE(select->columnCount(), 3);
    QVERIFY(select->next());
    QCOMPARE(select->value(2).toLongLong(), 5);
}

void TestPostgresDriver::droppedStatementsAreDeallocated()
{
    KEST_TEST_DATABASE(db, Backend::PostgreSQL);
    auto connection = db->connect();
    // Fifty different statement texts, each statement destroyed at the end of its pass through the
    // loop.
    for (int i = 0; i < 50; ++i) {
        auto statement = connection->prepare(QStringLiteral("SELECT ?::integer + %1").arg(i));
        statement->bind(0, i);
        statement->execute();
    }
    // A long session preparing statements over and over must not pile them up on the server.
    const qlonglong held = selectOne(*connection, QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements")).toLongLong();
    // A bound of 3 against the 50 prepared shows that the dropped statements were released on the
    // server.
    QVERIFY2(held <= 3, qPrintable(QStringLiteral("%1 prepared statements held").arg(held)));
}

void TestPostgresDriver::packRefusedInsideTransaction()
{
    KEST_TEST_DATABASE(db, Backend::PostgreSQL);
    auto connection = db->connect();
    connection->createTable(notesTable());
    connection->begin();
    const auto error = errorFrom([&] { connection->pack(QStringLiteral("NOTES")); });
    QVERIFY(error);
    QCOMPARE(codeText(error->code()), codeText(ErrorCode::InvalidState));
    // The transaction is untouched.
    run(*connection, QStringLiteral("INSERT INTO NOTES (ID) VALUES (?)"), {1});
    connection->commit();
    // After commit, pack runs and keeps the row.
    connection->pack(QStringLiteral("NOTES"));
    QCOMPARE(selectOne(*connection, QStringLiteral("SELECT COUNT(*) FROM NOTES")).toLongLong(), 1);
}

void TestPostgresDriver::describeKeepsForeignIndexNames()
{
    KEST_TEST_DATABASE(db, Backend::PostgreSQL);
    auto connection = db->connect();
    connection->createTable(notesTable());
    // Made by hand, not by the engine: no "table__" prefix.
    connection->execute(QStringLiteral("CREATE INDEX body_by_hand ON NOTES (BODY DESC)"));

    // Looked up by the lower-case name under which the server stores the unquoted table name.
    const TableDef described = connection->describeTable(QStringLiteral("notes"));
    const IndexDef *index = described.index(QStringLiteral("body_by_hand"));
    QVERIFY(index);
    // Field names come back in lower case, and DESC shows up as descending.
    QCOMPARE(index->fields, QStringList{QStringLiteral("body")});
    QVERIFY(index->descending);
    QVERIFY(!index->unique);

    // Names PostgreSQL would cut short are refused instead.
    IndexDef longName;
    longName.name = QString(60, u'x');
    longName.fields = {QStringLiteral("BODY")};
    const auto error = errorFrom([&] { connection->createIndex(QStringLiteral("NOTES"), longName); });
    QVERIFY(error);
    QCOMPARE(codeText(error->code()), codeText(ErrorCode::InvalidValue));
}

QTEST_GUILESS_MAIN(TestPostgresDriver)
#include "test_postgres_driver.moc"
