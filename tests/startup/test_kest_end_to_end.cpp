// The client program on a demo installation laid out by kest-setup, on the
// embedded database and on PostgreSQL: an automatic login through the
// start-up steps to the main window, the connection it records, and a
// shutdown by the administrator that ends a running client by itself.

#include "core/ini_memo.h"
#include "database/engine_setup.h"
#include "support/test_databases.h"
#include "support/test_installation.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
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
    bool layOut(const TestDatabase &db)
    {
        if (!m_installation.layOut(db, 50))
            return false;
        // Automatic login for the account this test runs under.
        m_installation.allowAutomaticLogin(DemoUser);
        setRegistryValue("Login/LoginID", DemoUser);
        setRegistryValue("Login/AutomaticLogin", 1);
        setRegistryValue("Settings/ShowIntro", 0);
        return true;
    }

    void setRegistryValue(const QString &key, const QVariant &value)
    {
        QSettings registry(folder() + "/config/Morvane/Kest.conf", QSettings::IniFormat);
        registry.setValue(key, value);
    }

    QStringList loginRows() const { return m_installation.loginRows(); }
    // The SysInfo counts of the demo user.
    QStringList sysInfoRows() const
    {
        return m_installation.rows(
            QStringLiteral("SELECT Person_, Net_User_, Connected_, Connects_ FROM SysInfo ORDER BY Person_"));
    }

    void start(QProcess &process, const QStringList &extra)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KEST_AUTOMATION", boxesFile());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TMPDIR", folder());
        env.insert("XDG_CONFIG_HOME", folder() + "/config");
        env.remove("KEST_ANSWERS");
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(KEST_BINARY), QStringList{"/P", m_installation.serverDirectory()} + extra);
    }

    QStringList boxes() const
    {
        QFile file(boxesFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    QString settingsFile() const { return m_installation.settingsFile(); }

private:
    QString folder() const { return m_installation.folder(); }
    QString boxesFile() const { return folder() + "/boxes.txt"; }

    TestInstallation m_installation;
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
    QVERIFY(installation.layOut(*db));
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
    QVERIFY(installation.layOut(*db));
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
    QVERIFY(installation.layOut(*db));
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
