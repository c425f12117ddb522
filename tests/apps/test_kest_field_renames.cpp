// The client program on a demo installation whose settings rename a field
// to a name no database takes: the start-up stops, and the box with the
// rename's text lands in the automation file.

#include "core/ini_memo.h"
#include "support/test_databases.h"
#include "support/test_installation.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Lays out a demo installation on an SQLite test database, edits its settings file, runs the
// program on it, and reads the automation file it leaves.
class TestKestFieldRenames : public QObject
{
    Q_OBJECT

private slots:
    void longFieldRenameEndsInTheAutomationFile();
};

void TestKestFieldRenames::longFieldRenameEndsInTheAutomationFile()
{
    KEST_TEST_DATABASE(db, Engine::Backend::SQLite);
    TestInstallation installation;
    // When the layout fails, its setup output is shown.
    QVERIFY2(installation.layOut(*db, 2), qPrintable(installation.setupOutput()));
    // A name of 41 'B' characters; the expected message contains it in full.
    const QString longName(41, u'B');
    {
        TIniMemo ini(installation.settingsFile());
        ini.writeBatch([&](TIniMemo &batch) {
            // The rename switch in Settings is set together with the rename it applies to.
            batch.WriteString(QStringLiteral("Settings"), QStringLiteral("FieldRenames"), QStringLiteral("1"));
            // The rename maps field STATUS_ to the long name.
            batch.WriteString(QStringLiteral("Log:FieldRenames"), QStringLiteral("STATUS_"), longName);
            // A hand-edited form does not stop anything before it.
            batch.WriteString(QStringLiteral("LogForm"), QStringLiteral("Col0"), QStringLiteral("Customer_;;NOSUCH"));
        });
    }

    QTemporaryDir dir;
    const QString automation = dir.filePath(QStringLiteral("boxes.txt"));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KEST_AUTOMATION"), automation);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TMPDIR"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    process.setProcessEnvironment(env);
    // The server directory follows /P, with /Halt 5 as in the command-line tests.
    process.start(QStringLiteral(KEST_BINARY),
                  {QStringLiteral("/P"), installation.serverDirectory(), QStringLiteral("/Halt"), QStringLiteral("5")});
    // A timeout fails the test at once, before the exit code is read.
    QVERIFY(process.waitForFinished(30000));
    QVERIFY(process.exitCode() != 0);
    QFile file(automation);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString boxes = QString::fromUtf8(file.readAll());
    // contains rather than equality, because the file can hold other boxes besides the rename's
    // message.
    QVERIFY2(boxes.contains(QStringLiteral("Illegal field rename, field: STATUS_ = ") + longName), qPrintable(boxes));
}

QTEST_GUILESS_MAIN(TestKestFieldRenames)
#include "test_kest_field_renames.moc"
