// A real round trip to PostgreSQL through Qt SQL's QPSQL driver: the ground the
// PostgreSQL engine backend stands on.

#include "support/test_servers.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {

// The connection that initTestCase opens, the round-trip rows reuse and cleanupTestCase closes.
// The temporary table exists only on it.
const QString kConnectionName = QStringLiteral("test_postgres_connection");
// A separate name, because addDatabase under an existing name would replace the open connection in
// Qt's registry.
const QString kWrongPasswordConnectionName = QStringLiteral("test_postgres_connection_wrong_password");

// Registers and returns a QPSQL connection but does not open it. The password is a separate
// argument so that a wrong one can be tried.
QSqlDatabase postgresConnection(const QString &name, const PostgresSettings &settings, const QString &password)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(settings.host);
    db.setPort(settings.port);
    db.setUserName(settings.user);
    db.setPassword(password);
    db.setDatabaseName(settings.database);
    // A server that does not answer must fail the test, not hang it.
    db.setConnectOptions(QStringLiteral("connect_timeout=10"));
    return db;
}

} // namespace

class TestPostgresConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void boundTextsRoundTrip_data();
    void boundTextsRoundTrip();
    void wrongPasswordIsRefused();
    void cleanupTestCase();

private:
    PostgresSettings m_settings;
};

void TestPostgresConnection::initTestCase()
{
    KEST_REQUIRE_POSTGRES(settings);
    // Kept in the member so later slots can build connections from it.
    m_settings = settings;
    QVERIFY2(QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")),
             "Qt's QPSQL driver is missing (package libqt6sql6-psql)");

    QSqlDatabase db = postgresConnection(kConnectionName, m_settings, m_settings.password);
    // If the connection fails, the driver's error text becomes the failure message.
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));

    // Temporary: gone with the session, so runs never see each other's rows.
    QSqlQuery create(db);
    // id is the primary key, so each data row carries its own id. A repeated id would make the
    // insert fail.
    QVERIFY2(create.exec(QStringLiteral("CREATE TEMPORARY TABLE request_note "
                                        "(id integer PRIMARY KEY, body text, hours integer)")),
             qPrintable(create.lastError().text()));
}

void TestPostgresConnection::boundTextsRoundTrip_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("body");

    QTest::newRow("plain") << 1 << QStringLiteral("Printer on floor 2 jams");
    // Sent as a bound value, this text must come back unchanged, and the table must still exist
    // for the rows after it.
    QTest::newRow("quotes") << 2 << QStringLiteral("It's \"broken\"'; DROP TABLE request_note; --");
    QTest::newRow("backslashes") << 3 << QStringLiteral("C:\\Kest\\new\\table.db \\x41");
    QTest::newRow("non-ASCII") << 4 << QStringLiteral("Größe ändern: naïve café, Łódź, 日本語, €, 😀");
    QTest::newRow("line breaks") << 5 << QStringLiteral("first line\r\nsecond line\nthird\ttabbed");
    // An empty text is a value, not NULL; the engine relies on telling them apart.
    QTest::newRow("empty") << 6 << QStringLiteral("");
    // 20000 characters that are each two bytes in UTF-8, well past any short-text path.
    QTest::newRow("long") << 7 << QString(20000, QChar(0x00e9));
}

// Inserts through placeholders, then reads the row back by id. hours is id × 10, so an integer is
// checked beside the text. For the "long" row that is 7 and 70.
void TestPostgresConnection::boundTextsRoundTrip()
{
    QFETCH(int, id);
    QFETCH(QString, body);
    QSqlDatabase db = QSqlDatabase::database(kConnectionName);

    QSqlQuery insert(db);
    QVERIFY(insert.prepare(QStringLiteral("INSERT INTO request_note (id, body, hours) VALUES (?, ?, ?)")));
    insert.addBindValue(id);
    insert.addBindValue(body);
    insert.addBindValue(id * 10);
    QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));

    QSqlQuery select(db);
    QVERIFY(select.prepare(QStringLiteral("SELECT body, hours, body IS NULL FROM request_note WHERE id = ?")));
    select.addBindValue(id);
    QVERIFY2(select.exec(), qPrintable(select.lastError().text()));
    QVERIFY(select.next());
    QCOMPARE(select.value(0).toString(), body);
    QCOMPARE(select.value(1).toInt(), id * 10);
    // The server computes IS NULL itself, so on the "empty" row this proves '' was stored rather
    // than NULL.
    QCOMPARE(select.value(2).toBool(), false);
    // The id must select exactly one row.
    QVERIFY(!select.next());
}

void TestPostgresConnection::wrongPasswordIsRefused()
{
    QElapsedTimer timer;
    timer.start();
    {
        QSqlDatabase db = postgresConnection(kWrongPasswordConnectionName, m_settings,
                                             m_settings.password + QStringLiteral("-wrong"));
        QVERIFY(!db.open());
        const QString error = db.lastError().text();
        QVERIFY2(error.contains(QStringLiteral("password authentication failed"), Qt::CaseInsensitive),
                 qPrintable(error));
        // The message names the user, never the password that was tried.
        QVERIFY2(!error.contains(m_settings.password), "the error text contains the password");
    }
    // Called after the block has dropped the only QSqlDatabase handle. Qt complains when a
    // connection is removed while a handle is still alive.
    QSqlDatabase::removeDatabase(kWrongPasswordConnectionName);
    // The bound equals connect_timeout=10, so a refusal that waits out the timeout fails the test.
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QStringLiteral("refusal took %1 ms").arg(timer.elapsed())));
}

void TestPostgresConnection::cleanupTestCase()
{
    // The connection is registered only if initTestCase got past the driver check.
    if (QSqlDatabase::contains(kConnectionName)) {
        QSqlDatabase::database(kConnectionName).close();
        QSqlDatabase::removeDatabase(kConnectionName);
    }
}

QTEST_GUILESS_MAIN(TestPostgresConnection)
#include "test_postgres_connection.moc"
