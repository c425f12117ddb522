// The client program driven end to end through the automation seam: message
// boxes land in the automation file instead of on the screen.

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Each test starts the built program as a child process through runKest, then checks the lines it
// wrote to the automation file, its exit code, and the files it left behind.
class TestKestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void badCommandLineAnswersThroughTheAutomationFile();
    void missingServerOrSettingsEndsWithTheAccessMessage_data();
    void missingServerOrSettingsEndsWithTheAccessMessage();
    void traceFileAloneRecordsLines();
    void renamedProgramRefusesToStart();

private:
    // exitCode stays -1 when the program does not finish in time; boxes holds one entry per
    // non-empty line of the automation file.
    struct Run
    {
        int exitCode = -1;
        QString output;
        QStringList boxes;
    };
    // The program defaults to the KEST_BINARY path given at build time; another path lets a
    // renamed copy be run.
    Run runKest(const QStringList &arguments, const QTemporaryDir &dir,
                const QString &program = QStringLiteral(KEST_BINARY));
};

TestKestCommandLine::Run TestKestCommandLine::runKest(const QStringList &arguments, const QTemporaryDir &dir,
                                                      const QString &program)
{
    const QString automation = dir.filePath("boxes.txt");
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // KEST_AUTOMATION tells the program where to write its message boxes instead of showing them.
    env.insert("KEST_AUTOMATION", automation);
    // The offscreen platform lets the program run with no display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // TMPDIR and XDG_CONFIG_HOME keep the program's temporary and settings folders inside the
    // test's directory, where later checks look for them.
    env.insert("TMPDIR", dir.path());
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    Run run;
    // After 30 seconds the child is killed and an empty Run comes back, whose -1 exit code and
    // empty box list then fail the caller's comparisons.
    if (!process.waitForFinished(30000)) {
        process.kill();
        return run;
    }
    run.exitCode = process.exitCode();
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    QFile file(automation);
    // A missing automation file leaves boxes empty instead of stopping here.
    if (file.open(QIODevice::ReadOnly))
        run.boxes = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    return run;
}

void TestKestCommandLine::badCommandLineAnswersThroughTheAutomationFile()
{
    QTemporaryDir dir;
    // /X is not a known argument and /P has no value after it; each gives one box, in argument
    // order.
    const Run run = runKest({"/X", "/P"}, dir);
    QCOMPARE(run.boxes, (QStringList{"Invalid Argument\t/X", "Required Argument Missing\tRequired argument missing/P"}));
    QVERIFY(run.exitCode != 0);
}

void TestKestCommandLine::missingServerOrSettingsEndsWithTheAccessMessage_data()
{
    QTest::addColumn<bool>("serverExists");
    QTest::addColumn<QString>("what");
    QTest::newRow("missing server directory") << false << "directory";
    QTest::newRow("missing settings file") << true << "file";
}

void TestKestCommandLine::missingServerOrSettingsEndsWithTheAccessMessage()
{
    QFETCH(bool, serverExists);
    QFETCH(QString, what);
    QTemporaryDir dir;
    // The "nowhere" path is never created, so the program meets a server directory that does not
    // exist.
    const QString server = dir.filePath(serverExists ? "server" : "nowhere");
    if (serverExists)
        QVERIFY(QDir().mkdir(server));
    const Run run = runKest({"/p", server, "/halt", "5"}, dir);
    QVERIFY(run.exitCode != 0);
    // With the directory present, the message names the settings file inside it instead.
    const QString path = what == "directory" ? server : server + "/KestSys.ini";
    // The boxes contain a backslash followed by r, written "\\r" here, not carriage returns.
    QCOMPARE(run.boxes, (QStringList{"Morvane Kest\tInitialization Error: Cannot Access " + what + ": \\r :" + path
                                         + "\\rMake sure that the path is correct and your server is available."
                                           "\\rThe program cannot continue.",
                                     "Morvane Kest Closing\t  The program cannot continue."}));
    // A mistyped server directory is not created on the way (its Attach folder would do that).
    QCOMPARE(QFileInfo::exists(server), serverExists);
}

void TestKestCommandLine::traceFileAloneRecordsLines()
{
    QTemporaryDir dir;
    // The program prints its trace file's path on standard output as "trace file <path>".
    const Run run = runKest({"/Tf", "/P", dir.path()}, dir);
    const QRegularExpressionMatch match = QRegularExpression("trace file (\\S+)").match(run.output);
    QVERIFY2(match.hasMatch(), qPrintable(run.output));
    const QString traceFile = match.captured(1);
    // The trace file lands under TMPDIR, which points at the test's directory.
    QVERIFY2(traceFile.startsWith(dir.path()), qPrintable(traceFile));
    QFile file(traceFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray lines = file.readAll();
    // The trace holds lines from start-up through to the database error.
    QVERIFY(lines.contains("Server Directory"));
    QVERIFY(lines.contains("Database Error"));
    // Masking the folder's permissions with group-read, other-read and other-execute and comparing
    // with the empty set checks that none of the three is granted.
    QCOMPARE(QFileInfo(QFileInfo(traceFile).path()).permissions()
                 & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
             QFile::Permissions());
}

void TestKestCommandLine::renamedProgramRefusesToStart()
{
    QTemporaryDir dir;
    const QString renamed = dir.filePath("kest2");
    // A copy under another name, with the same contents, is run to test the name check.
    QVERIFY(QFile::copy(QStringLiteral(KEST_BINARY), renamed));
    const QString server = dir.filePath("server");
    const Run run = runKest({"/P", server}, dir, renamed);
    QCOMPARE(run.boxes, QStringList{"Invalid File Name\tMorvane Kest must be named kest to run."});
    QVERIFY(run.exitCode != 0);
    // Ended before anything was created.
    QVERIFY(!QFileInfo::exists(server));
    // No kest-* or config folder appeared in the directory that TMPDIR and XDG_CONFIG_HOME point
    // at.
    QCOMPARE(QDir(dir.path()).entryList({"kest-*", "config"}, QDir::Dirs), QStringList());
}

QTEST_GUILESS_MAIN(TestKestCommandLine)
#include "test_kest_command_line.moc"
