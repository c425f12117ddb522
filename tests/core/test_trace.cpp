// The trace log: line formats in the window and the file, the first line of a
// run emptying the old file, the file trace alone recording lines, and lines
// from several threads staying whole.

#include "core/file_trace.h"
#include "core/trace.h"
#include "core/ui/trace_form.h"

#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

// Reads the file as UTF-8 and drops empty lines. A file that cannot be opened, for example one
// that does not exist, gives an empty list.
QStringList fileLines(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class TestTrace : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fileLinePadsTheCaption();
    void nothingIsWrittenWhileTracingIsOff();
    void fileTraceAloneRecordsLinesAndEmptiesTheOldFile();
    void lineWithFeedSplitsIntoCaptionAndText_data();
    void lineWithFeedSplitsIntoCaptionAndText();
    void windowShowsTabbedLinesAndTheTraceFile();
    void windowSavesAndClears();
    void linesFromSeveralThreadsStayWhole();
    void keepAllRewritesTheWholeFileAtTheEnd();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
};

// Each test gets a fresh temporary folder, so the trace file starts out absent and no test sees
// another test's lines.
void TestTrace::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_file = m_dir->filePath("KestTrace.txt");
    TraceLog::setTraceFileName(m_file);
}

// Stops the file trace and detaches any window, so the next test starts with tracing off.
// nothingIsWrittenWhileTracingIsOff depends on this.
void TestTrace::cleanup()
{
    TraceLog::stopFileTrace();
    TraceLog::setWindow(nullptr);
}

// fileLine pads the caption to 20 characters and adds one blank on each side. For example, Login
// has 5 characters, so it gets 15 padding blanks and then the separator.
void TestTrace::fileLinePadsTheCaption()
{
    QCOMPARE(TraceLog::fileLine("12/13/2026 10:00:00", "Login", "User ADMIN"),
             QStringLiteral("12/13/2026 10:00:00 Login                User ADMIN"));
    // A caption longer than the column is kept whole.
    QCOMPARE(TraceLog::fileLine("t", "A caption longer than twenty", "x"),
             QStringLiteral("t A caption longer than twenty x"));
}

void TestTrace::nothingIsWrittenWhileTracingIsOff()
{
    QVERIFY(!tracingActive());
    trace("Login", "nobody listens");
    QVERIFY(!QFile::exists(m_file));
}

// The old file is written first to show that starting the file trace empties it instead of
// appending.
void TestTrace::fileTraceAloneRecordsLinesAndEmptiesTheOldFile()
{
    {
        QFile old(m_file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("a line of the previous run\n");
    }
    TraceLog::startFileTrace();
    QVERIFY(tracingActive());
    trace("Login", "User ADMIN");
    trace("Database Level", "9");

    const QStringList lines = fileLines(m_file);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.at(0).endsWith(" Login                User ADMIN"), qPrintable(lines.at(0)));
    QVERIFY(lines.at(1).endsWith(" Database Level       9"));
    // Lines() must hold the same lines as the file, in the same order.
    QCOMPARE(TraceLog::fileTrace()->Lines(), lines);
    // The new trace file must not be readable by group or others.
    QCOMPARE(QFile(m_file).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
}

// A one-argument trace takes the text before the first line feed as the caption and the rest as
// the text. Without a feed, the caption is empty and padded to 20 blanks.
void TestTrace::lineWithFeedSplitsIntoCaptionAndText_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("written");
    QTest::newRow("caption and text") << "Mail\nsent to 3" << "Mail                 sent to 3";
    QTest::newRow("no feed: empty caption") << "just text" << QString(20, u' ') + " just text";
    // Only the first feed splits, so the traced text itself still holds the later feed.
    QTest::newRow("second feed stays in the text") << "A\nb\nc" << "A                    b\nc";
}

void TestTrace::lineWithFeedSplitsIntoCaptionAndText()
{
    QFETCH(QString, line);
    QFETCH(QString, written);
    TraceLog::startFileTrace();
    trace(line);
    const QStringList lines = TraceLog::fileTrace()->Lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.at(0).endsWith(u' ' + written), qPrintable(lines.at(0)));
}

// In the window, each line has tab-separated fields: a leading field, the caption and the text. An
// empty caption leaves two tabs in a row.
void TestTrace::windowShowsTabbedLinesAndTheTraceFile()
{
    TraceLog::startFileTrace();
    TTraceForm form;
    QVERIFY(tracingActive());
    trace("", "no caption");
    trace("Login", "User ADMIN");

    // The window shows the first line, then the file trace names its new file.
    const QStringList lines = form.Text().split(u'\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0).count(u'\t'), 2);
    QVERIFY(lines.at(0).endsWith("\t\tno caption"));
    QCOMPARE(lines.at(1).section(u'\t', 1), QStringLiteral("TraceFile:\t") + m_file);
    QVERIFY(lines.at(2).endsWith("\tLogin\tUser ADMIN"));
    // The TraceFile line appears only in the window; the file holds just the two traced lines.
    QCOMPARE(fileLines(m_file).size(), 2);
}

void TestTrace::windowSavesAndClears()
{
    // The form is built on the heap so that deleting it mid-test can show that tracing turns off
    // and a later trace call still returns normally.
    auto *form = new TTraceForm;
    trace("Save", "this line");
    const QString saved = m_dir->filePath("saved.txt");
    QVERIFY(form->SaveToFile(saved));
    QVERIFY(fileLines(saved).constFirst().endsWith("\tSave\tthis line"));

    QString error;
    QVERIFY(!form->SaveToFile(m_dir->filePath("missing-folder/saved.txt"), &error));
    QVERIFY(!error.isEmpty());

    form->ClearTraceClick();
    QVERIFY(form->Text().isEmpty());
    delete form;
    QVERIFY(!tracingActive());
    trace("After", "the window is gone"); // must not touch the destroyed window
}

// Four threads write 150 long lines each. The file must hold exactly 600 lines, none of them split
// or mixed with another.
void TestTrace::linesFromSeveralThreadsStayWhole()
{
    TraceLog::startFileTrace();
    constexpr int Threads = 4;
    constexpr int LinesEach = 150;
    QList<QThread *> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.append(QThread::create([t] {
            for (int i = 0; i < LinesEach; ++i)
                trace(QStringLiteral("Thread %1").arg(t), QStringLiteral("line %1 ").arg(i) + QString(200, u'x'));
        }));
        threads.last()->start();
    }
    for (QThread *thread : threads) {
        QVERIFY(thread->wait(60000));
        delete thread;
    }
    const QStringList lines = fileLines(m_file);
    QCOMPARE(lines.size(), Threads * LinesEach);
    // Thread 0 has 8 characters, and padding to 20 adds 12 blanks; with the separator that makes
    // exactly 13 blanks. A line broken by another thread's output fails to match.
    const QRegularExpression whole(QStringLiteral(" Thread \\d {13}line \\d+ x{200}$"));
    for (const QString &line : lines)
        QVERIFY2(whole.match(line).hasMatch(), qPrintable(line));
}

// With keep-all set, stopping the file trace writes every kept line again, so both lines come back
// even after the file was truncated.
void TestTrace::keepAllRewritesTheWholeFileAtTheEnd()
{
    TraceLog::startFileTrace();
    TraceLog::fileTrace()->SetKeepAll(true);
    trace("One", "1");
    trace("Two", "2");
    QFile::resize(m_file, 0); // something truncated the file meanwhile
    TraceLog::stopFileTrace();
    QCOMPARE(fileLines(m_file).size(), 2);
}

QTEST_MAIN(TestTrace)
#include "test_trace.moc"
