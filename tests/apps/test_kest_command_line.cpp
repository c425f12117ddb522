// The client program driven end to end through the automation seam: message
// boxes land in the automation file instead of on the screen.

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestKestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void badCommandLineAnswersThroughTheAutomationFile();
    void goodCommandLineSaysWhatItWouldStart();
    void traceFileAloneRecordsLines();

private:
    struct Run
    {
        int exitCode = -1;
        QString output;
        QStringList boxes;
    };
    Run runKest(const QStringList &arguments, const QTemporaryDir &dir);
};

TestKestCommandLine::Run TestKestCommandLine::runKest(const QStringList &arguments, const QTemporaryDir &dir)
{
    const QString automation = dir.filePath("boxes.txt");
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KEST_AUTOMATION", automation);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TMPDIR", dir.path());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(KEST_BINARY), arguments);
    Run run;
    if (!process.waitForFinished(30000)) {
        process.kill();
        return run;
    }
    run.exitCode = process.exitCode();
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    QFile file(automation);
    if (file.open(QIODevice::ReadOnly))
        run.boxes = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    return run;
}

void TestKestCommandLine::badCommandLineAnswersThroughTheAutomationFile()
{
    QTemporaryDir dir;
    const Run run = runKest({"/X", "/P"}, dir);
    QCOMPARE(run.boxes, (QStringList{"Invalid Argument\t/X", "Required Argument Missing\tRequired argument missing/P"}));
    QVERIFY(run.exitCode != 0);
    QVERIFY(!run.output.contains("would start"));
}

void TestKestCommandLine::goodCommandLineSaysWhatItWouldStart()
{
    QTemporaryDir dir;
    const Run run = runKest({"/p", "/srv/kest", "/sql", "/halt", "5"}, dir);
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.boxes.isEmpty());
    QVERIFY2(run.output.contains("server directory /srv/kest with settings file /srv/kest/KestSys.ini in SQL mode"),
             qPrintable(run.output));
}

void TestKestCommandLine::traceFileAloneRecordsLines()
{
    QTemporaryDir dir;
    const Run run = runKest({"/Tf", "/P", dir.path()}, dir);
    QCOMPARE(run.exitCode, 0);
    const QRegularExpressionMatch match = QRegularExpression("trace file (\\S+)").match(run.output);
    QVERIFY2(match.hasMatch(), qPrintable(run.output));
    const QString traceFile = match.captured(1);
    QVERIFY2(traceFile.startsWith(dir.path()), qPrintable(traceFile));
    QFile file(traceFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("Startup"));
    QCOMPARE(QFileInfo(QFileInfo(traceFile).path()).permissions()
                 & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
             QFile::Permissions());
}

QTEST_GUILESS_MAIN(TestKestCommandLine)
#include "test_kest_command_line.moc"
