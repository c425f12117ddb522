// From KestSys.ini to a connection: the parameter lists of the three server
// kinds, the engine's connection settings, the checks that stop a start-up
// with unusable settings, KestAdm's saving, and a missing SQL client.

#include "core/ini_memo.h"
#include "core/kest_error.h"
#include "database/password_scrambler.h"
#include "database/sql_connect.h"
#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/session.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

// Exercises TQuilSQLConnect by feeding it settings text, fixture files or setter calls, then
// checking either its parameter list, the engine's ConnectionParams, or the exact KestError
// message it raises. Most checks go through connectFrom, which turns INI text into a TIniMemo and
// calls applySettings, the same step a start-up takes. The data-driven slots pair a _data table
// with a test that fetches its columns; in these tables an empty error column means the row must
// succeed. The save tests write through saveSettings and read the file back with a fresh TIniMemo.
// The last test swaps Qt's plugin search paths and puts them back through a scope guard.
Q_DECLARE_METATYPE(Engine::Backend)

namespace {

// Expected message whenever the chosen section leaves nothing to connect to.
const QString NotValid = QStringLiteral("SQL settings are not valid or not initialized.");

// Builds the connector from in-memory text only, so a relative path has no folder to resolve
// against; any KestError from applySettings reaches the caller.
TQuilSQLConnect connectFrom(const QString &text)
{
    TIniMemo settings;
    settings.SetText(text);
    TQuilSQLConnect connect;
    connect.applySettings(settings);
    return connect;
}

// Missing fixture root stops the whole run through qFatal instead of failing one test, since no
// fixture-based test could run without it.
QString fixture(const QString &name)
{
    const QString root = qEnvironmentVariable("KEST_TEST_FIXTURES");
    if (root.isEmpty())
        qFatal("KEST_TEST_FIXTURES is not set: run the test through ctest");
    return root + u'/' + name;
}

} // namespace

class TestSqlConnect : public QObject
{
    Q_OBJECT

private slots:
    void parameterLists_data();
    void parameterLists();
    void settingsFileWithAnEmptySqlSection();
    void postgresServerNames_data();
    void postgresServerNames();
    void postgresSafetySettings_data();
    void postgresSafetySettings();
    void odbcServersUseTheDataSource();
    void transactionsUsed_data();
    void transactionsUsed();
    void saveSettingsScramblesThePassword();
    void saveSettingsKeepsTheFileWhenThePasswordIsTooLong();
    void sessionGetsTheAlias();
    void missingSqlClientIsReportedAsSuch();
};

// Each row gives INI text, the parameter list expected on success, and the expected error text; a
// non-empty error means the list is never compared.
void TestSqlConnect::parameterLists_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QString>("error");

    // The file keeps the scrambled form while the expected list shows the plain text, so these
    // rows check unscrambling too; the '=' and the quote come back unchanged.
    const QString pw = scrambleText(QStringLiteral("pw=1'x"));
    // DatabaseName and LangDriver are read but not listed for MS SQL Server, and the order is
    // host, server, user, password.
    QTest::newRow("mssql: every setting")
        << "[Settings]\nDriverType=0\n[MSSQL]\nHostName=WS1\nServerName=KESTDSN\nUserName=sa\nPassword=" + pw
               + "\nDatabaseName=kest\nLangDriver=ignored\n"
        << QStringList{"HOST NAME=WS1", "SERVER NAME=KESTDSN", "USER NAME=sa", "PASSWORD=pw=1'x"} << "";
    QTest::newRow("mssql: no DriverType means MS SQL Server")
        << "[MSSQL]\nServerName=KESTDSN\n" << QStringList{"SERVER NAME=KESTDSN"} << "";
    // With UseLangDriver=1 and no LangDriver key, the default "Borland ENG Latin-1" is listed.
    QTest::newRow("mssql: UseLangDriver 1 without LangDriver")
        << "[Settings]\nDriverType=0\n[MSSQL]\nServerName=S\nUseLangDriver=1\n"
        << QStringList{"SERVER NAME=S", "LANGDRIVER=Borland ENG Latin-1"} << "";
    QTest::newRow("mssql: UseLangDriver 1 with LangDriver")
        << "[Settings]\nDriverType=0\n[MSSQL]\nServerName=S\nUseLangDriver=1\nLangDriver=ascii ANSI\n"
        << QStringList{"SERVER NAME=S", "LANGDRIVER=ascii ANSI"} << "";
    // Only the value 1 turns the language driver on; 2 behaves as if the key were absent.
    QTest::newRow("mssql: UseLangDriver other than 1")
        << "[Settings]\nDriverType=0\n[MSSQL]\nServerName=S\nUseLangDriver=2\n" << QStringList{"SERVER NAME=S"} << "";
    QTest::newRow("mssql: only HostName is enough")
        << "[MSSQL]\nHostName=WS1\n" << QStringList{"HOST NAME=WS1"} << "";
    // Oracle always adds the two ENABLE entries after the connection keys.
    QTest::newRow("oracle: only ServerName")
        << "[Settings]\nDriverType=1\n[ORACLE]\nServerName=ORCL\n"
        << QStringList{"SERVER NAME=ORCL", "ENABLE BCD=TRUE", "ENABLE INTEGERS=TRUE"} << "";
    QTest::newRow("oracle: user and password, HostName left out")
        << "[Settings]\nDriverType=1\n[ORACLE]\nServerName=ORCL\nHostName=WS1\nUserName=kest\nPassword=" + pw + "\n"
        << QStringList{"SERVER NAME=ORCL", "USER NAME=kest", "PASSWORD=pw=1'x", "ENABLE BCD=TRUE", "ENABLE INTEGERS=TRUE"}
        << "";
    // DriverType 1 reads only [ORACLE], so a filled [MSSQL] section still counts as no settings.
    QTest::newRow("oracle: reads its own section only")
        << "[Settings]\nDriverType=1\n[MSSQL]\nServerName=KESTDSN\n" << QStringList{} << NotValid;
    QTest::newRow("postgresql: every setting")
        << "[Settings]\nDriverType=2\n[PostgreSQL]\nServerName=db1:5433\nDatabaseName=kest\nUserName=kest\nPassword="
               + pw + "\n"
        << QStringList{"SERVER NAME=db1:5433", "DATABASE NAME=kest", "USER NAME=kest", "PASSWORD=pw=1'x"} << "";
    QTest::newRow("postgresql: a schema of its own")
        << "[Settings]\nDriverType=2\n[PostgreSQL]\nServerName=db1\nDatabaseName=kest\nSchema=site2\n"
        << QStringList{"SERVER NAME=db1", "DATABASE NAME=kest", "SCHEMA=site2"} << "";
    QTest::newRow("mssql: Schema is PostgreSQL's alone")
        << "[MSSQL]\nServerName=S\nSchema=site2\n" << QStringList{"SERVER NAME=S"} << "";
    QTest::newRow("postgresql: only DatabaseName (local server)")
        << "[Settings]\nDriverType=2\n[PostgreSQL]\nDatabaseName=kest\n" << QStringList{"DATABASE NAME=kest"} << "";
    // The port is checked while the list is built, so a bad port raises instead of producing a
    // list.
    QTest::newRow("postgresql: bad port")
        << "[Settings]\nDriverType=2\n[PostgreSQL]\nServerName=db1:54x\n" << QStringList{}
        << "The PostgreSQL server name \"db1:54x\" needs a port from 1 to 65535 after the colon.";
    QTest::newRow("empty section") << "[Settings]\nDriverType=0\n[MSSQL]\n" << QStringList{} << NotValid;
    // User name and password alone are not enough: a server, host or database name is needed.
    QTest::newRow("only user and password")
        << "[Settings]\nDriverType=0\n[MSSQL]\nUserName=sa\nPassword=" + pw + "\n" << QStringList{} << NotValid;
    QTest::newRow("unknown DriverType")
        << "[Settings]\nDriverType=3\n[MSSQL]\nServerName=S\n" << QStringList{}
        << "Unknown database driver type 3 (0 Microsoft SQL, 1 Oracle, 2 PostgreSQL).";
    // A raw 200-character password fails during unscrambling, and that error's message passes
    // through unchanged.
    QTest::newRow("password of 200 digits")
        << "[MSSQL]\nServerName=S\nPassword=" + QString(200, u'0') + "\n" << QStringList{}
        << "Encrypt ASCII string too long";
}

void TestSqlConnect::parameterLists()
{
    QFETCH(QString, settings);
    QFETCH(QStringList, params);
    QFETCH(QString, error);

    // Success must match an empty error column; a raised KestError must carry exactly the expected
    // text, so a row that raises unexpectedly fails on the comparison with "".
    try {
        const TQuilSQLConnect connect = connectFrom(settings);
        QVERIFY2(error.isEmpty(), "no error raised");
        QCOMPARE(connect.params(), params);
    } catch (const KestError &raised) {
        QCOMPARE(raised.message(), error);
    }
}

// Same empty-section case as the table, but read from a file on disk.
void TestSqlConnect::settingsFileWithAnEmptySqlSection()
{
    TIniMemo settings(fixture(QStringLiteral("sql/empty_sql_section.ini")));
    TQuilSQLConnect connect;
    try {
        connect.applySettings(settings);
        QFAIL("empty SQL settings were accepted");
    } catch (const KestError &error) {
        QCOMPARE(error.message(), NotValid);
    }
    // A failed applySettings leaves no partial parameters behind.
    QVERIFY(connect.params().isEmpty());
}

void TestSqlConnect::postgresServerNames_data()
{
    QTest::addColumn<QString>("serverName");
    QTest::addColumn<QString>("host");
    // Port 0 in the table means the name carried no port; the host column is unused on refused
    // rows.
    QTest::addColumn<int>("port"); // -1: refused

    QTest::newRow("host") << "db1" << "db1" << 0;
    QTest::newRow("host and port") << "db1.example.org:5433" << "db1.example.org" << 5433;
    QTest::newRow("IPv4 and port") << "127.0.0.1:65535" << "127.0.0.1" << 65535;
    // Brackets are stripped from an IPv6 host, so "[::1]:5433" splits into "::1" and 5433.
    QTest::newRow("bracketed IPv6 and port") << "[::1]:5433" << "::1" << 5433;
    QTest::newRow("bracketed IPv6") << "[::1]" << "::1" << 0;
    // Without brackets an IPv6 address is not split at its colons, so "fe80::1" stays whole with
    // port 0.
    QTest::newRow("bare IPv6") << "fe80::1" << "fe80::1" << 0;
    QTest::newRow("socket folder") << "/run/postgresql" << "/run/postgresql" << 0;
    // An empty host with a port is accepted, which leaves the host to libpq's defaults.
    QTest::newRow("port only") << ":5433" << "" << 5433;
    QTest::newRow("colon without port") << "db1:" << "" << -1;
    QTest::newRow("port 0") << "db1:0" << "" << -1;
    QTest::newRow("port too large") << "db1:65536" << "" << -1;
    // A leading sign is refused even though "+5433" would parse as a number.
    QTest::newRow("signed port") << "db1:+5433" << "" << -1;
    QTest::newRow("unclosed bracket") << "[::1:5433" << "" << -1;
    QTest::newRow("bracket without colon") << "[::1]5433" << "" << -1;
}

void TestSqlConnect::postgresServerNames()
{
    QFETCH(QString, serverName);
    QFETCH(QString, host);
    QFETCH(int, port);

    TQuilSQLConnect connect;
    connect.setDriverType(DriverType::PostgreSql);
    connect.setServerName(serverName);
    connect.setDatabaseName(QStringLiteral("kest"));
    connect.setUserName(QStringLiteral("kest"));
    connect.setPassword(QStringLiteral("pw"));
    connect.setSchema(QStringLiteral("site2"));
    // Refused names must fail both when the engine parameters are built and when the list is
    // built.
    if (port < 0) {
        QVERIFY_THROWS_EXCEPTION(KestError, connect.connectionParams());
        QVERIFY_THROWS_EXCEPTION(KestError, connect.buildParams());
        return;
    }
    const Engine::ConnectionParams params = connect.connectionParams();
    QCOMPARE(params.backend, Engine::Backend::PostgreSQL);
    QCOMPARE(params.host, host);
    QCOMPARE(params.port, port);
    QCOMPARE(params.databaseName, QStringLiteral("kest"));
    QCOMPARE(params.userName, QStringLiteral("kest"));
    QCOMPARE(params.password, QStringLiteral("pw"));
    QCOMPARE(params.schema, QStringLiteral("site2"));
    // PostgreSQL connects by host and port, so the ODBC data source stays empty.
    QVERIFY(params.dataSource.isEmpty());
}

void TestSqlConnect::postgresSafetySettings_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("sslMode");
    // The expected password is the unscrambled one; an empty value means no password is passed on.
    QTest::addColumn<QString>("sslRootCert"); // "<dir>/" stands for the settings file's folder
    QTest::addColumn<int>("timeout");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("error");

    const QString pw = scrambleText(QStringLiteral("s3cret"));
    // Without SslMode or StatementTimeout keys, the defaults prefer and 60 seconds apply.
    QTest::newRow("an installation from before: prefer, 60 s")
        << "Password=" + pw << "prefer" << "" << 60 << "s3cret" << "";
    QTest::newRow("verify-full with an absolute root certificate")
        << "SslMode=verify-full\nSslRootCert=/etc/kest/root.crt" << "verify-full" << "/etc/kest/root.crt" << 60 << ""
        << "";
    // The mode is matched without regard to case and stored in lower case; a relative certificate
    // path is resolved against the settings file's folder.
    QTest::newRow("root certificate beside KestSys.ini")
        << "SslMode=Verify-CA\nSslRootCert=certs/root.crt" << "verify-ca" << "<dir>/certs/root.crt" << 60 << "" << "";
    QTest::newRow("no password: libpq's own means") << "Password=" << "prefer" << "" << 60 << "" << "";
    QTest::newRow("statement time-out of 5 s") << "StatementTimeout=5" << "prefer" << "" << 5 << "" << "";
    // Zero is accepted and turns the statement time-out off.
    QTest::newRow("statement time-out off") << "StatementTimeout=0" << "prefer" << "" << 0 << "" << "";
    QTest::newRow("unknown SSL mode")
        << "SslMode=always" << "" << "" << 0 << ""
        << "[PostgreSQL] SslMode=always is not one of disable, allow, prefer, require, verify-ca, verify-full.";
    // Both a negative value and a value with a unit are refused with the same range message.
    QTest::newRow("negative time-out")
        << "StatementTimeout=-1" << "" << "" << 0 << ""
        << "[PostgreSQL] StatementTimeout=-1 is not a number of seconds from 0 to 2000000.";
    QTest::newRow("time-out that is no number")
        << "StatementTimeout=1m" << "" << "" << 0 << ""
        << "[PostgreSQL] StatementTimeout=1m is not a number of seconds from 0 to 2000000.";
}

void TestSqlConnect::postgresSafetySettings()
{
    QFETCH(QString, keys);
    QFETCH(QString, sslMode);
    QFETCH(QString, sslRootCert);
    QFETCH(int, timeout);
    QFETCH(QString, password);
    QFETCH(QString, error);

    // A real file is written because resolving the relative certificate path needs the settings
    // file's folder.
    QTemporaryDir dir;
    const QString file = dir.filePath("KestSys.ini");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(("[Settings]\nDriverType=2\n[PostgreSQL]\nServerName=db1\nDatabaseName=kest\nUserName=kest\n" + keys + "\n")
                  .toUtf8());
    out.close();
    TIniMemo settings(file);
    TQuilSQLConnect connect;
    try {
        connect.applySettings(settings);
        QVERIFY2(error.isEmpty(), "no error raised");
    } catch (const KestError &raised) {
        QCOMPARE(raised.message(), error);
        // Rows that expect an error have no parameters to check.
        return;
    }
    const Engine::ConnectionParams params = connect.connectionParams();
    QCOMPARE(params.sslMode, sslMode);
    // For example, "<dir>/certs/root.crt" becomes the temporary folder's absolute path followed by
    // "/certs/root.crt".
    QCOMPARE(params.sslRootCert, QString(sslRootCert).replace("<dir>", QFileInfo(dir.path()).absoluteFilePath()));
    QCOMPARE(params.statementTimeoutSeconds, timeout);
    QCOMPARE(params.password, password);
    // The server's safety settings are PostgreSQL's: nothing of them reaches ODBC.
    TIniMemo odbc;
    // An invalid SslMode under [MSSQL] raises nothing and is not forwarded, so the PostgreSQL
    // checks never run for ODBC.
    odbc.SetText("[MSSQL]\nServerName=S\nSslMode=bogus\n");
    TQuilSQLConnect other;
    other.applySettings(odbc);
    QVERIFY(other.connectionParams().sslMode.isEmpty());
}

void TestSqlConnect::odbcServersUseTheDataSource()
{
    // Driver types 0 and 1 both go through ODBC, with ServerName as the data source and HostName
    // unused as a host.
    for (int type : {0, 1}) {
        const TQuilSQLConnect connect = connectFrom(
            QStringLiteral("[Settings]\nDriverType=%1\n[%2]\nServerName=KESTDSN\nHostName=WS1\nDatabaseName=kest\n"
                           "UserName=sa\nPassword=%3\n")
                .arg(type)
                .arg(type == 0 ? "MSSQL" : "ORACLE", scrambleText(QStringLiteral("pw"))));
        const Engine::ConnectionParams params = connect.connectionParams();
        QCOMPARE(params.backend, Engine::Backend::ODBC);
        QCOMPARE(params.dataSource, QStringLiteral("KESTDSN"));
        QCOMPARE(params.databaseName, QStringLiteral("kest"));
        QCOMPARE(params.userName, QStringLiteral("sa"));
        QCOMPARE(params.password, QStringLiteral("pw"));
        QVERIFY(params.host.isEmpty());
    }
}

// MS SQL Server uses transactions only when ForceTransactions=1; Oracle and PostgreSQL use them
// whatever the key says.
void TestSqlConnect::transactionsUsed_data()
{
    QTest::addColumn<int>("driverType");
    QTest::addColumn<QString>("force");
    QTest::addColumn<bool>("used");

    QTest::newRow("mssql") << 0 << "" << false;
    QTest::newRow("mssql, forced") << 0 << "1" << true;
    QTest::newRow("mssql, not forced") << 0 << "0" << false;
    QTest::newRow("oracle") << 1 << "" << true;
    QTest::newRow("oracle, not forced") << 1 << "0" << true;
    QTest::newRow("postgresql") << 2 << "0" << true;
}

void TestSqlConnect::transactionsUsed()
{
    QFETCH(int, driverType);
    QFETCH(QString, force);
    QFETCH(bool, used);

    // The driver type indexes the section list, so 0, 1 and 2 map to MSSQL, ORACLE and PostgreSQL.
    const QString section = QStringList{"MSSQL", "ORACLE", "PostgreSQL"}.at(driverType);
    QString text = QStringLiteral("[Settings]\nDriverType=%1\n").arg(driverType);
    // An empty force value leaves the key out of [Settings] entirely.
    if (!force.isEmpty())
        text += QStringLiteral("ForceTransactions=%1\n").arg(force);
    text += QStringLiteral("[%1]\nServerName=S\n").arg(section);
    QCOMPARE(connectFrom(text).transactionsUsed(), used);
}

void TestSqlConnect::saveSettingsScramblesThePassword()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("KestSys.ini"));
    {
        TIniMemo file(path);
        // These keys were not set on the connector; they must survive the save untouched.
        file.SetText(QStringLiteral("[Settings]\nSQLLoaded=1\n[ORACLE]\nDatabaseName=keep\nUseLangDriver=1\n"));
    }

    TQuilSQLConnect connect;
    connect.setDriverType(DriverType::Oracle);
    connect.setServerName(QStringLiteral("ORCL"));
    connect.setUserName(QStringLiteral("kest"));
    connect.setHostName(QStringLiteral("WS1"));
    connect.setPassword(QStringLiteral("s3cret-pw"));
    // The Oracle save does not write DatabaseName, so the value read back later is the seeded
    // "keep".
    connect.setDatabaseName(QStringLiteral("not saved"));
    {
        TIniMemo file(path);
        connect.saveSettings(file);
    }

    TIniMemo file(path);
    // The plain password must not appear anywhere in the saved file; the file text is shown on
    // failure.
    QVERIFY2(!file.Text().contains(QLatin1String("s3cret")), qPrintable(file.Text()));
    QCOMPARE(file.ReadString("Settings", "Driver", QString()), QStringLiteral("ORACLE"));
    QCOMPARE(file.ReadInteger("Settings", "DriverType", -1), 1);
    QCOMPARE(file.ReadString("ORACLE", "DatabaseName", QString()), QStringLiteral("keep"));

    // Reading the saved file back must unscramble the password and keep the seeded keys.
    TQuilSQLConnect reread;
    reread.applySettings(file);
    QCOMPARE(reread.driverType(), DriverType::Oracle);
    QCOMPARE(reread.serverName(), QStringLiteral("ORCL"));
    QCOMPARE(reread.userName(), QStringLiteral("kest"));
    QCOMPARE(reread.hostName(), QStringLiteral("WS1"));
    QCOMPARE(reread.password(), QStringLiteral("s3cret-pw"));
    QCOMPARE(reread.databaseName(), QStringLiteral("keep"));
    QCOMPARE(reread.useLangDriver(), 1);
    QVERIFY(reread.sqlLoaded());
}

// A 100-character password cannot be scrambled, and the save must raise before the file changes.
void TestSqlConnect::saveSettingsKeepsTheFileWhenThePasswordIsTooLong()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TIniMemo file(dir.filePath(QStringLiteral("KestSys.ini")));
    const QString before = QStringLiteral("[Settings]\nDriverType=0\n[MSSQL]\nServerName=OLD\n");
    file.SetText(before);

    TQuilSQLConnect connect;
    connect.setDriverType(DriverType::PostgreSql);
    connect.setServerName(QStringLiteral("db1"));
    connect.setPassword(QString(100, u'p'));
    QVERIFY_THROWS_EXCEPTION(KestError, connect.saveSettings(file));
    // Reading the file again after the failed save shows that nothing of the new settings reached
    // it.
    file.MarkForReload();
    QCOMPARE(file.Text(), before);
}

void TestSqlConnect::sessionGetsTheAlias()
{
    // The alias name is fixed and static, so every session registers the same one.
    QCOMPARE(TQuilSQLConnect::aliasName(), QStringLiteral("Morvane_Kest_"));
    const TQuilSQLConnect connect =
        connectFrom(QStringLiteral("[Settings]\nDriverType=2\n[PostgreSQL]\nServerName=db1:5433\nDatabaseName=kest\n"));
    Engine::Session session;
    // configureSession registers the alias with the parsed host and port and returns a database
    // that is not yet open.
    Engine::Database *database = connect.configureSession(session);
    QVERIFY(database);
    QVERIFY(!database->isOpen());
    QVERIFY(session.hasAlias(QStringLiteral("Morvane_Kest_")));
    QCOMPARE(session.aliasParams(QStringLiteral("Morvane_Kest_")).host, QStringLiteral("db1"));
    QCOMPARE(session.aliasParams(QStringLiteral("Morvane_Kest_")).port, 5433);
}

void TestSqlConnect::missingSqlClientIsReportedAsSuch()
{
    // No plugin folder holds Qt's ODBC driver: the state of a workstation
    // without the SQL client.
    QTemporaryDir noPlugins;
    QVERIFY(noPlugins.isValid());
    // The guard restores the saved paths on every exit, including the early return QFAIL makes.
    struct PluginPaths
    {
        const QStringList saved = QCoreApplication::libraryPaths();
        ~PluginPaths() { QCoreApplication::setLibraryPaths(saved); }
    } restore;
    // Only the empty temporary folder is searched, so the ODBC driver plugin cannot be found.
    QCoreApplication::setLibraryPaths({noPlugins.path()});

    for (int type : {0, 1}) {
        const TQuilSQLConnect connect = connectFrom(
            QStringLiteral("[Settings]\nDriverType=%1\n[%2]\nServerName=KESTDSN\nUserName=sa\nPassword=%3\n")
                .arg(type)
                .arg(type == 0 ? "MSSQL" : "ORACLE", scrambleText(QStringLiteral("s3cret-pw"))));
        Engine::Session session;
        // Opening is where the missing client shows; configureSession itself succeeds.
        Engine::Database *database = connect.configureSession(session);
        try {
            database->open();
            QFAIL("opened without an SQL client");
        } catch (const Engine::EngineError &error) {
            // Comparing code texts rather than raw codes makes a mismatch print readable names.
            QCOMPARE(Engine::EngineError::codeText(error.code()),
                     Engine::EngineError::codeText(Engine::ErrorCode::SqlClientMissing));
            // The error message must not leak the password.
            QVERIFY2(!error.message().contains(QLatin1String("s3cret")), qPrintable(error.message()));
        }
    }
}

// The GUI-less main creates the QCoreApplication whose library paths the last test changes.
QTEST_GUILESS_MAIN(TestSqlConnect)
#include "test_sql_connect.moc"
