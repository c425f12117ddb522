// The client program on a demo installation laid out by kest-setup, on the
// embedded database and on PostgreSQL: an automatic login through the
// start-up steps to the main window, the connection it records, and a
// shutdown by the administrator that ends a running client by itself.

#include "core/ini_memo.h"
#include "database/engine_setup.h"
#include "platform/engine/driver.h"
#include "support/test_databases.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using Engine::Backend;

namespace {

// The demo user who logs in automatically. The demo's ADMIN cannot: the
// administrator logs in automatically only while it is the installation's
// only user.
const QString DemoUser = QStringLiteral("JSMITH");

// A demo installation, its database reachable from the test, and a per-user
// store that logs the demo user in without the dialog.
class Installation
{
public:
    bool layOut(Backend backend, const TestDatabase &db)
    {
        m_params = db.params();
        QStringList args{m_server};
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (backend == Backend::PostgreSQL) {
            args << "--postgresql" << QStringLiteral("%1:%2").arg(m_params.host).arg(m_params.port) << "--database"
                 << m_params.databaseName << "--user" << m_params.userName << "--schema" << m_params.schema;
            env.insert("KEST_DB_PASSWORD", m_params.password);
        } else {
            m_params.databaseFile = m_server + "/Database/Kest.db";
            m_params.createIfMissing = false;
        }
        args << "--demo" << "50";
        QProcess setup;
        setup.setProcessEnvironment(env);
        setup.start(QStringLiteral(KEST_SETUP_BINARY), args);
        if (!setup.waitForFinished(120000) || setup.exitCode() != 0) {
            qWarning() << setup.readAllStandardError();
            return false;
        }
        // Automatic login for the account this test runs under.
        execute(QStringLiteral("UPDATE People SET Net_Login_ = '%1' WHERE Person_ = '%2'")
                    .arg(EngineSetup::networkUserName(), DemoUser));
        QSettings registry(m_dir.filePath("config/Morvane/Kest.conf"), QSettings::IniFormat);
        registry.setValue("Login/LoginID", DemoUser);
        registry.setValue("Login/AutomaticLogin", 1);
        registry.setValue("Settings/ShowIntro", 0);
        return true;
    }

    void setRegistryValue(const QString &key, const QVariant &value)
    {
        QSettings registry(m_dir.filePath("config/Morvane/Kest.conf"), QSettings::IniFormat);
        registry.setValue(key, value);
    }

    void execute(const QString &sql) const { Engine::openConnection(m_params)->execute(sql); }

    // "person|network user" of each Login row, and the SysInfo counts of the demo user.
    QStringList loginRows() const { return rows(QStringLiteral("SELECT Person_, Net_User_ FROM Login ORDER BY Person_")); }
    QStringList sysInfoRows() const
    {
        return rows(QStringLiteral("SELECT Person_, Net_User_, Connected_, Connects_ FROM SysInfo ORDER BY Person_"));
    }

    QStringList rows(const QString &sql) const
    {
        auto connection = Engine::openConnection(m_params);
        auto statement = connection->prepare(sql);
        statement->execute();
        QStringList result;
        while (statement->next()) {
            QStringList values;
            for (int i = 0; i < statement->columnCount(); ++i)
                values << statement->value(i).toString().trimmed();
            result << values.join(u'|');
        }
        return result;
    }

    void start(QProcess &process, const QStringList &extra)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KEST_AUTOMATION", boxesFile());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TMPDIR", m_dir.path());
        env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
        env.remove("KEST_ANSWERS");
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(KEST_BINARY), QStringList{"/P", m_server} + extra);
    }

    QStringList boxes() const
    {
        QFile file(boxesFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    QString settingsFile() const { return m_server + "/KestSys.ini"; }

private:
    QString boxesFile() const { return m_dir.filePath("boxes.txt"); }

    QTemporaryDir m_dir;
    QString m_server = m_dir.filePath("server");
    Engine::ConnectionParams m_params;
};

} // namespace

class TestKestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void haltAfterTheMainWindowLogsInAndOut_data() { addBackendColumn(); addBackendRows("halt 5"); }
    void haltAfterTheMainWindowLogsInAndOut();
    void administratorsShutdownEndsARunningClient_data() { addBackendColumn(); addBackendRows("shutdown"); }
    void administratorsShutdownEndsARunningClient();
    void shutdownInForceBeforeTheLoginEndsAtOnce_data() { addBackendColumn(); addBackendRows("shut down"); }
    void shutdownInForceBeforeTheLoginEndsAtOnce();
};

void TestKestEndToEnd::haltAfterTheMainWindowLogsInAndOut()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Installation installation;
    QVERIFY(installation.layOut(backend, *db));
    // The backup reminder belongs to closing the window, which a halted run never does.
    QProcess kest;
    installation.start(kest, {"/Halt", "5"});
    QVERIFY(kest.waitForFinished(60000));
    QCOMPARE(kest.exitStatus(), QProcess::NormalExit);
    QCOMPARE(kest.exitCode(), 0);
    // A fresh installation starts without a single message: help file, default tabs and database are all there.
    QCOMPARE(installation.boxes(), QStringList());
    // The login was recorded and the logout removed the connection again.
    QCOMPARE(installation.loginRows(), QStringList());
    if (backend == Backend::SQLite) {
        QCOMPARE(installation.sysInfoRows(),
                 QStringList{DemoUser + u'|' + EngineSetup::networkUserName() + QStringLiteral("|0|1")});
    }
}

void TestKestEndToEnd::administratorsShutdownEndsARunningClient()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Installation installation;
    QVERIFY(installation.layOut(backend, *db));
    // Ticks of 100 ms: the schedule is checked every 400 ms.
    installation.setRegistryValue("Settings/WatchInterval", 100);

    QProcess kest;
    installation.start(kest, {});
    const QString connection = DemoUser + u'|' + EngineSetup::networkUserName();
    QTRY_COMPARE_WITH_TIMEOUT(installation.loginRows(), QStringList{connection}, 30000);
    QCOMPARE(kest.state(), QProcess::Running);

    TIniMemo(installation.settingsFile()).WriteInteger("Database Admin", "ShutDown", 1);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(kest.waitForFinished(10000));
    // One warning at the next check, the end at the check after it.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(kest.exitStatus(), QProcess::NormalExit);
    QCOMPARE(kest.exitCode(), 0);
    QCOMPARE(installation.boxes(),
             QStringList{"System Shutdown\tMorvane Kest is currently shutdown for administration.\\r"
                         "Kest will shutdown in one minute.\\r\\r\\r"
                         "Contact your database administrator for more information.\\r"});
    QCOMPARE(installation.loginRows(), QStringList());
}

void TestKestEndToEnd::shutdownInForceBeforeTheLoginEndsAtOnce()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Installation installation;
    QVERIFY(installation.layOut(backend, *db));
    TIniMemo(installation.settingsFile()).WriteInteger("Database Admin", "ShutDown", 1);
    QProcess kest;
    installation.start(kest, {});
    QVERIFY(kest.waitForFinished(30000));
    QCOMPARE(kest.exitCode(), 0);
    // Nobody is logged in: no minute's grace, and no login happens.
    QCOMPARE(installation.boxes(),
             QStringList{"System Shutdown\tMorvane Kest is currently shutdown for administration.\\r\\r"
                         "Contact your database administrator for more information.\\r"});
    QCOMPARE(installation.loginRows(), QStringList());
    if (backend == Backend::SQLite)
        QCOMPARE(installation.sysInfoRows(), QStringList());
}

QTEST_GUILESS_MAIN(TestKestEndToEnd)
#include "test_kest_end_to_end.moc"
