#include "core/ini_memo.h"
#include "core/kest_error.h"
#include "core/settings_file.h"
#include "core/trace.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

// The form layout section that the batch cases rewrite: every key holds the
// number of the round that wrote it, so a reader can tell a whole section
// (one round throughout) from a half-written one.
namespace {

const QString FormSection = QStringLiteral("LogForm");
constexpr int FormKeys = 12;

void writeFormRound(TIniMemo &batch, int round)
{
    batch.EraseSection(FormSection);
    for (int k = 0; k < FormKeys; ++k)
        batch.WriteString(FormSection, QStringLiteral("ColSize") + QString::number(k), QString::number(round));
}

} // namespace

// The test executable doubles as the other process of the multi-process cases:
// started with one of these first arguments it does that job and exits.
namespace child {

// --writer <file> <prefix> <count>: writes <prefix>0 .. <prefix><count-1>.
int writer(const QStringList &args)
{
    TIniMemo memo(args.value(0));
    const QString prefix = args.value(1);
    const int count = args.value(2).toInt();
    try {
        for (int i = 0; i < count; ++i)
            memo.WriteString(QStringLiteral("Concurrent"), prefix + QString::number(i), prefix + QStringLiteral("-value-") + QString::number(i));
    } catch (const KestError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 2;
    }
    return 0;
}

// --batch-writer <file> <rounds>: rewrites [LogForm] once per round, each time
// as one batch.
int batchWriter(const QStringList &args)
{
    TIniMemo memo(args.value(0));
    const int rounds = args.value(1).toInt();
    try {
        for (int round = 1; round <= rounds; ++round)
            memo.writeBatch([round](TIniMemo &batch) { writeFormRound(batch, round); });
    } catch (const KestError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 2;
    }
    return 0;
}

// --lock-and-die <file>: takes the writers' lock and ends without releasing it.
int lockAndDie(const QStringList &args)
{
    QLockFile lock(TSettingsFile(args.value(0)).lockFilePath());
    if (!lock.tryLock(0))
        return 2;
    std::_Exit(0);
}

// --write-limited <file> <max file size> [batch]: a write that runs out of
// space: one long key, or a batch that rewrites [LogForm] with long keys.
int writeLimited(const QStringList &args)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlim_t limit = args.value(1).toULongLong();
    const rlimit fileSize{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
        return 4;
    TIniMemo memo(args.value(0));
    try {
        if (args.value(2) == QLatin1String("batch")) {
            memo.writeBatch([](TIniMemo &batch) {
                batch.EraseSection(FormSection);
                for (int k = 0; k < FormKeys; ++k)
                    batch.WriteString(FormSection, QStringLiteral("Col") + QString::number(k), QString(8 * 1024, u'x'));
            });
        } else {
            memo.WriteString(QStringLiteral("Settings"), QStringLiteral("Big"), QString(64 * 1024, u'x'));
        }
    } catch (const KestError &error) {
        std::fprintf(stdout, "%s\n", qPrintable(error.message()));
        return 3;
    }
    return 0;
}

int run(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const QString mode = args.takeFirst();
    if (mode == QLatin1String("--writer"))
        return writer(args);
    if (mode == QLatin1String("--lock-and-die"))
        return lockAndDie(args);
    if (mode == QLatin1String("--batch-writer"))
        return batchWriter(args);
    return writeLimited(args);
}

bool isChildMode(const char *argument)
{
    for (const char *mode : {"--writer", "--batch-writer", "--lock-and-die", "--write-limited"}) {
        if (std::strcmp(argument, mode) == 0)
            return true;
    }
    return false;
}

} // namespace child

class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void readsFixtures_data();
    void readsFixtures();
    void writeKeepsFileForm_data();
    void writeKeepsFileForm();
    void latin1FileTakesCharactersBeyondLatin1();
    void binaryGarbageReadsAndWrites();
    void veryLongLines();
    void missingFileGivesDefaultsAndIsCreatedByAWrite();
    void fileBackedWrites();

    void reloadsAfterWriteAndOnRequest();
    void eachLoadIsTraced();
    void folderInPlaceOfFileIsAnError();
    void linkInPlaceOfFileIsRefused_data();
    void linkInPlaceOfFileIsRefused();
    void writeKeepsModeAndGroup_data();
    void writeKeepsModeAndGroup();

    void lockHeldTooLongThrowsAndLeavesFile();
    void lockOfDeadProcessIsTakenOver();
    void failedWriteLeavesFileIntact_data();
    void failedWriteLeavesFileIntact();
    void twoProcessesWriteAtOnce();

    void batchWritesSectionAtOnce();
    void batchFailureLeavesFile_data();
    void batchFailureLeavesFile();
    void readerInOtherProcessSeesWholeSections();

private:
    QString fixture(const QString &name) const;
    // A fixture copied into the test's folder, where it may be written.
    QString copyOfFixture(const QString &name);
    static QByteArray contents(const QString &path);
    static void writeFile(const QString &path, const QByteArray &bytes);
    QStringList folderEntries() const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSettingsFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestSettingsFile::fixture(const QString &name) const
{
    const QString root = qEnvironmentVariable("KEST_TEST_FIXTURES");
    if (root.isEmpty())
        qFatal("KEST_TEST_FIXTURES is not set: run the test through ctest");
    return root + QStringLiteral("/ini/") + name;
}

QString TestSettingsFile::copyOfFixture(const QString &name)
{
    const QString path = m_dir->filePath(name);
    writeFile(path, contents(fixture(name)));
    return path;
}

QByteArray TestSettingsFile::contents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

void TestSettingsFile::writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QStringList TestSettingsFile::folderEntries() const
{
    return QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// ---- Reading files as they come ------------------------------------------------

void TestSettingsFile::readsFixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("BOM is not part of the first header") << "utf8_bom_crlf.ini" << "Settings" << "ServerPath" << "//files/kest";
    QTest::newRow("CR LF is not part of a value") << "utf8_bom_crlf.ini" << "Settings" << "UseSQL" << "1";
    QTest::newRow("UTF-8 text") << "utf8_bom_crlf.ini" << "Settings" << "Owner" << "Jürgen Müller";
    QTest::newRow("last line without line end") << "lf_no_final_line_end.ini" << "Log" << "Path" << "Log";
    QTest::newRow("Latin-1 text") << "latin1.ini" << "Settings" << "City" << "Köln";
    QTest::newRow("first header wins") << "rules.ini" << "settings" << "DatabaseLevel" << "9";
    QTest::newRow("second header unsearched") << "rules.ini" << "Settings" << "Late" << "<default>";
    QTest::newRow("quoted") << "rules.ini" << "Settings" << "ServerPath" << "/srv/kest";
    QTest::newRow("untrimmed key") << "rules.ini" << "Settings" << "Key " << " 1";
    QTest::newRow("indented line ignored") << "rules.ini" << "Settings" << "Indented" << "<default>";
    QTest::newRow("LF file: a stray CR stays in its line") << "mixed_line_ends.ini" << "Settings" << "DatabaseLevel" << "9\r";
    QTest::newRow("LF file: other lines as they are") << "mixed_line_ends.ini" << "Settings" << "UseSQL" << "0";
    QTest::newRow("CR-only line ends") << "cr_only.ini" << "Settings" << "UseSQL" << "1";
    QTest::newRow("garbage file, no such key") << "binary_garbage.bin" << "Settings" << "UseSQL" << "<default>";
}

void TestSettingsFile::readsFixtures()
{
    QFETCH(QString, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    TIniMemo memo(fixture(file));
    QVERIFY(memo.IsFileBacked());
    QCOMPARE(memo.ReadString(section, key, QStringLiteral("<default>")), expected);
}

// A write changes the lines it writes and nothing else of the file's bytes:
// encoding, byte-order mark and line ends stay as they were.
void TestSettingsFile::writeKeepsFileForm_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::addColumn<bool>("addsFinalLineEnd");

    QTest::newRow("UTF-8 with BOM, CR LF") << "utf8_bom_crlf.ini" << QByteArray("\r\n") << false;
    QTest::newRow("LF without final line end") << "lf_no_final_line_end.ini" << QByteArray("\n") << true;
    QTest::newRow("Latin-1, CR LF") << "latin1.ini" << QByteArray("\r\n") << false;
    QTest::newRow("rules, LF") << "rules.ini" << QByteArray("\n") << false;
    QTest::newRow("LF with one CR LF line") << "mixed_line_ends.ini" << QByteArray("\n") << false;
    QTest::newRow("old CR-only line ends") << "cr_only.ini" << QByteArray("\r") << false;
}

void TestSettingsFile::writeKeepsFileForm()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, lineEnd);
    QFETCH(bool, addsFinalLineEnd);

    const QString path = copyOfFixture(file);
    const QByteArray before = contents(path);
    TIniMemo memo(path);
    memo.WriteString(QStringLiteral("Added"), QStringLiteral("Key"), QStringLiteral("1"));

    QByteArray expected = before;
    if (addsFinalLineEnd)
        expected += lineEnd;
    if (!before.endsWith(lineEnd + lineEnd))
        expected += lineEnd;
    expected += "[Added]" + lineEnd + "Key=1" + lineEnd;
    QCOMPARE(contents(path), expected);
    QCOMPARE(memo.ReadString(QStringLiteral("Added"), QStringLiteral("Key"), {}), QStringLiteral("1"));

    // Erasing it again leaves the separating blank line behind, nothing else.
    memo.EraseSection(QStringLiteral("Added"));
    expected.chop(QByteArray("[Added]" + lineEnd + "Key=1" + lineEnd).size());
    QCOMPARE(contents(path), expected);
}

void TestSettingsFile::latin1FileTakesCharactersBeyondLatin1()
{
    const QString path = copyOfFixture(QStringLiteral("latin1.ini"));
    TIniMemo memo(path);
    memo.WriteString(QStringLiteral("Settings"), QStringLiteral("Currency"), QStringLiteral("€"));

    // The file becomes UTF-8; every text in it stays what it was.
    const TSettingsFile::Content content = TSettingsFile(path).read();
    QCOMPARE(content.encoding, TSettingsFile::Encoding::Utf8);
    QCOMPARE(memo.ReadString(QStringLiteral("Settings"), QStringLiteral("Owner"), {}), QStringLiteral("José Peña"));
    QCOMPARE(memo.ReadString(QStringLiteral("Settings"), QStringLiteral("Currency"), {}), QStringLiteral("€"));
    QCOMPARE(content.lineEnd, QStringLiteral("\r\n"));
}

void TestSettingsFile::binaryGarbageReadsAndWrites()
{
    const QString path = copyOfFixture(QStringLiteral("binary_garbage.bin"));
    const QByteArray before = contents(path);
    TIniMemo memo(path);
    QStringList keys;
    memo.ReadSectionKeys(QStringLiteral("Settings"), keys);
    QVERIFY(!keys.isEmpty());
    QCOMPARE(memo.ReadInteger(QStringLiteral("Settings"), QStringLiteral("Key"), 7), 7);
    QCOMPARE(memo.ReadDateTime(QStringLiteral("Settings"), QStringLiteral("Key"), 1), 0.0);

    memo.WriteInteger(QStringLiteral("Settings"), QStringLiteral("DatabaseLevel"), 9);
    QCOMPARE(memo.ReadInteger(QStringLiteral("Settings"), QStringLiteral("DatabaseLevel"), 0), 9);
    // Not UTF-8, so read and written as Latin-1: every byte of the old file
    // survives around the new line, which closes the [Settings] section.
    const QByteArray sectionEnd("\r\r=\n");
    const qsizetype insertAt = before.indexOf(sectionEnd) + sectionEnd.size();
    QCOMPARE(contents(path), before.left(insertAt) + "DatabaseLevel=9\n" + before.mid(insertAt));
}

void TestSettingsFile::veryLongLines()
{
    const QString path = m_dir->filePath(QStringLiteral("long.ini"));
    const QByteArray longValue(3 * 1024 * 1024, 'v');
    writeFile(path, "[Settings]\nLong=" + longValue + "\nAfter=1\n");

    TIniMemo memo(path);
    QCOMPARE(memo.ReadString(QStringLiteral("Settings"), QStringLiteral("Long"), {}).size(), longValue.size());
    QCOMPARE(memo.ReadString(QStringLiteral("Settings"), QStringLiteral("After"), {}), QStringLiteral("1"));

    const QString other(2 * 1024 * 1024, u'w');
    memo.WriteString(QStringLiteral("Settings"), QStringLiteral("Other"), other);
    QCOMPARE(memo.ReadString(QStringLiteral("Settings"), QStringLiteral("Other"), {}), other);
    QCOMPARE(memo.ReadString(QStringLiteral("Settings"), QStringLiteral("Long"), {}).size(), longValue.size());
}

void TestSettingsFile::missingFileGivesDefaultsAndIsCreatedByAWrite()
{
    const QString path = m_dir->filePath(QStringLiteral("KestSys.ini"));
    TIniMemo memo(path);
    QCOMPARE(memo.ReadString(QStringLiteral("Settings"), QStringLiteral("DatabasePath"), QStringLiteral("Database")), QStringLiteral("Database"));
    QCOMPARE(memo.ReadBool(QStringLiteral("Settings"), QStringLiteral("MailEnabled"), true), true);
    QVERIFY(!memo.SectionExists(QStringLiteral("Settings")));
    memo.EraseSection(QStringLiteral("Settings"));
    QVERIFY2(!QFile::exists(path), "reading or erasing nothing created the file");

    memo.WriteBool(QStringLiteral("Settings"), QStringLiteral("UseSQL"), true);
    QCOMPARE(contents(path), QByteArray("[Settings]\nUseSQL=1\n"));
    QCOMPARE(folderEntries(), QStringList{"KestSys.ini"});
}

void TestSettingsFile::fileBackedWrites()
{
    const QString path = m_dir->filePath(QStringLiteral("KestSys.ini"));
    writeFile(path, "[Settings]\r\nUseSQL=0\r\n\r\n[Database Admin]\r\nShutDown=0\r\n");
    TIniMemo memo(path);

    memo.WriteBool(QStringLiteral("settings"), QStringLiteral("UseSQL"), true);
    memo.WriteBool(QStringLiteral("Settings"), QStringLiteral("ForceTransactions"), false);
    memo.WriteInteger(QStringLiteral("Settings"), QStringLiteral("DatabaseLevel"), 9);
    memo.WriteLines(QStringLiteral("Notice"), QStringLiteral("Back at\nnine"));
    memo.EraseSection(QStringLiteral("Database Admin"));
    QCOMPARE(contents(path), QByteArray("[Settings]\r\nUseSQL=1\r\nForceTransactions=0\r\nDatabaseLevel=9\r\n\r\n"
                                        "[Notice]\r\nLines=2\r\n0=Back at\r\n1=nine\r\n"));
    QCOMPARE(memo.ReadLines(QStringLiteral("Notice")), QStringLiteral("Back at\nnine"));

    memo.SetText(QStringLiteral("[Settings]\nReadMe=3\n"));
    QCOMPARE(contents(path), QByteArray("[Settings]\r\nReadMe=3\r\n"));
    QCOMPARE(memo.ReadInteger(QStringLiteral("Settings"), QStringLiteral("ReadMe"), 0), 3);
    QCOMPARE(folderEntries(), QStringList{"KestSys.ini"});
}

// ---- Reloading -------------------------------------------------------------------

void TestSettingsFile::reloadsAfterWriteAndOnRequest()
{
    const QString path = m_dir->filePath(QStringLiteral("KestSys.ini"));
    writeFile(path, "[Database Admin]\nShutDown=0\n");
    TIniMemo client(path);
    TIniMemo admin(path);
    QCOMPARE(client.ReadBool(QStringLiteral("Database Admin"), QStringLiteral("ShutDown"), true), false);

    admin.WriteBool(QStringLiteral("Database Admin"), QStringLiteral("ShutDown"), true);
    // Loaded once, the client keeps its copy until told to reload...
    QCOMPARE(client.ReadBool(QStringLiteral("Database Admin"), QStringLiteral("ShutDown"), true), false);
    client.MarkForReload();
    QCOMPARE(client.ReadBool(QStringLiteral("Database Admin"), QStringLiteral("ShutDown"), false), true);

    // ...and reads the whole file again after a write of its own.
    admin.WriteInteger(QStringLiteral("Database Admin"), QStringLiteral("DisableHour"), 22);
    client.WriteInteger(QStringLiteral("Database Admin"), QStringLiteral("EnableHour"), 6);
    QCOMPARE(client.ReadInteger(QStringLiteral("Database Admin"), QStringLiteral("DisableHour"), 1), 22);
    QCOMPARE(admin.ReadInteger(QStringLiteral("Database Admin"), QStringLiteral("EnableHour"), 1), 6);
}

// Collects what reaches the trace window: "stamp<TAB>caption<TAB>text".
class TraceRecorder : public TTraceWindowSink
{
public:
    TraceRecorder() { TraceLog::setWindow(this); }
    ~TraceRecorder() override { TraceLog::setWindow(nullptr); }
    void AppendTraceLine(const QString &line) override { lines.append(line.section(u'\t', 1)); }
    bool IsBeingDestroyed() const override { return false; }
    QStringList lines;
};

void TestSettingsFile::eachLoadIsTraced()
{
    const QString path = m_dir->filePath(QStringLiteral("KestSys.ini"));
    writeFile(path, "[Settings]\nUseSQL=0\n\n[Log]\nPath=Log\n");
    TraceRecorder recorder;
    TIniMemo memo(path);

    memo.ReadBool(QStringLiteral("Settings"), QStringLiteral("UseSQL"), false);
    memo.ReadString(QStringLiteral("Log"), QStringLiteral("Path"), {});
    QCOMPARE(recorder.lines, QStringList{"IniMemo\tLines Loaded: 5"});

    memo.WriteBool(QStringLiteral("Settings"), QStringLiteral("UseSQL"), true);
    memo.ReadBool(QStringLiteral("Settings"), QStringLiteral("UseSQL"), false);
    QCOMPARE(recorder.lines, (QStringList{"IniMemo\tLines Loaded: 5", "IniMemo\tLines Loaded: 5"}));
}

void TestSettingsFile::folderInPlaceOfFileIsAnError()
{
    const QString path = m_dir->filePath(QStringLiteral("KestSys.ini"));
    QVERIFY(QDir().mkdir(path));
    TIniMemo memo(path);
    for (const auto &operation : std::initializer_list<std::function<void()>>{
             [&] { memo.ReadString(QStringLiteral("Settings"), QStringLiteral("UseSQL"), {}); },
             [&] { memo.WriteString(QStringLiteral("Settings"), QStringLiteral("UseSQL"), QStringLiteral("1")); }}) {
        try {
            operation();
            QFAIL("a folder was taken for a settings file");
        } catch (const KestError &error) {
            QVERIFY2(error.message().contains(path), qPrintable(error.message()));
        }
    }
    QVERIFY(QFileInfo(path).isDir());
    QVERIFY(QDir(path).isEmpty());
}

// A settings file in a shared folder that is a symbolic link: whoever placed it
// there would have the user's writes land on the file it names. The write is
// refused; the link and what it points at stay as they were.
void TestSettingsFile::linkInPlaceOfFileIsRefused_data()
{
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("link to another file") << true;
    QTest::newRow("link to a file not there yet") << false;
}

void TestSettingsFile::linkInPlaceOfFileIsRefused()
{
    QFETCH(bool, targetExists);
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("victim.txt"));
    const QByteArray before("[Settings]\nUseSQL=0\n");
    if (targetExists)
        writeFile(target, before);
    const QString path = m_dir->filePath(QStringLiteral("KestSys.ini"));
    QVERIFY(QFile::link(target, path));

    TIniMemo memo(path);
    for (const auto &operation : std::initializer_list<std::function<void()>>{
             [&] { memo.WriteString(QStringLiteral("Settings"), QStringLiteral("UseSQL"), QStringLiteral("1")); },
             [&] { memo.writeBatch([](TIniMemo &batch) { writeFormRound(batch, 1); }); }}) {
        try {
            operation();
            QFAIL("a write went through a symbolic link");
        } catch (const KestError &error) {
            QVERIFY2(error.message().contains(path), qPrintable(error.message()));
            QVERIFY2(error.message().contains(QStringLiteral("symbolic link")), qPrintable(error.message()));
        }
    }
    QVERIFY(QFileInfo(path).isSymLink());
    QCOMPARE(QFileInfo(path).symLinkTarget(), target);
    QCOMPARE(QFileInfo::exists(target), targetExists);
    if (targetExists)
        QCOMPARE(contents(target), before);
    // No temporary or lock file left beside it (System lists a dangling link too).
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{"KestSys.ini"});
}

// The installation's group shares the settings file; a save replaces the file
// with a new one, which must keep the old one's mode and group.
void TestSettingsFile::writeKeepsModeAndGroup_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("group may read") << 0640;
    QTest::newRow("group may write") << 0660;
    QTest::newRow("owner only") << 0600;
}

void TestSettingsFile::writeKeepsModeAndGroup()
{
    QFETCH(int, mode);
    const QString path = m_dir->filePath(QStringLiteral("KestSys.ini"));
    writeFile(path, "[Settings]\nUseSQL=0\n");
    const QByteArray native = QFile::encodeName(path);

    // A group other than the one a new file gets: any group for the
    // administrator, else one of the process's other groups.
    gid_t group = getegid();
    if (geteuid() == 0) {
        group = getegid() == 65534 ? 1 : 65534;
    } else {
        gid_t groups[64];
        const int count = getgroups(64, groups);
        for (int i = 0; i < count; ++i) {
            if (groups[i] != getegid())
                group = groups[i];
        }
    }
    QCOMPARE(::chown(native.constData(), uid_t(-1), group), 0);
    QCOMPARE(::chmod(native.constData(), mode_t(mode)), 0);

    TIniMemo memo(path);
    memo.WriteBool(QStringLiteral("Settings"), QStringLiteral("UseSQL"), true);
    memo.writeBatch([](TIniMemo &batch) { writeFormRound(batch, 1); });

    struct stat after {};
    QCOMPARE(::stat(native.constData(), &after), 0);
    QCOMPARE(int(after.st_mode & 07777), mode);
    QCOMPARE(after.st_gid, group);
    QCOMPARE(memo.ReadString(QStringLiteral("Settings"), QStringLiteral("UseSQL"), {}), QStringLiteral("1"));
    QCOMPARE(folderEntries(), QStringList{"KestSys.ini"});
    if (group == getegid())
        qInfo("no second group to hand the file to: only the mode was checked");
}

// ---- Locking and failed writes -------------------------------------------------

void TestSettingsFile::lockHeldTooLongThrowsAndLeavesFile()
{
    const QString path = copyOfFixture(QStringLiteral("utf8_bom_crlf.ini"));
    const QByteArray before = contents(path);
    QLockFile otherWriter(TSettingsFile(path).lockFilePath());
    QVERIFY(otherWriter.tryLock(0));

    TIniMemo memo(path);
    memo.setLockTimeout(300ms);
    QElapsedTimer clock;
    clock.start();
    try {
        memo.WriteString(QStringLiteral("Settings"), QStringLiteral("UseSQL"), QStringLiteral("0"));
        QFAIL("wrote past another writer's lock");
    } catch (const KestError &error) {
        QVERIFY2(error.message().contains(path), qPrintable(error.message()));
        QVERIFY2(error.message().contains(QStringLiteral("held by another writer")), qPrintable(error.message()));
    }
    QVERIFY(clock.elapsed() >= 250);
    QVERIFY2(clock.elapsed() < 5000, "the wait is bounded by the lock timeout");
    QCOMPARE(contents(path), before);

    otherWriter.unlock();
    memo.WriteString(QStringLiteral("Settings"), QStringLiteral("UseSQL"), QStringLiteral("0"));
    QCOMPARE(memo.ReadString(QStringLiteral("Settings"), QStringLiteral("UseSQL"), {}), QStringLiteral("0"));
}

void TestSettingsFile::lockOfDeadProcessIsTakenOver()
{
    const QString path = m_dir->filePath(QStringLiteral("KestSys.ini"));
    writeFile(path, "[Settings]\nUseSQL=0\n");
    QCOMPARE(QProcess::execute(QCoreApplication::applicationFilePath(), {QStringLiteral("--lock-and-die"), path}), 0);
    QVERIFY2(QFile::exists(TSettingsFile(path).lockFilePath()), "the dead writer left its lock file");

    TIniMemo memo(path);
    memo.setLockTimeout(2s);
    memo.WriteBool(QStringLiteral("Settings"), QStringLiteral("UseSQL"), true);
    QCOMPARE(memo.ReadBool(QStringLiteral("Settings"), QStringLiteral("UseSQL"), false), true);
    QVERIFY(!QFile::exists(TSettingsFile(path).lockFilePath()));
}

// The disk fills up in the middle of a write (a file size limit stands in for
// it): the write fails with the file's name and the old file stays whole.
void TestSettingsFile::failedWriteLeavesFileIntact_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("one key") << QString();
    QTest::newRow("batch rewriting a section") << QStringLiteral("batch");
}

void TestSettingsFile::failedWriteLeavesFileIntact()
{
    QFETCH(QString, kind);
    const QString path = copyOfFixture(QStringLiteral("utf8_bom_crlf.ini"));
    const QByteArray before = contents(path);

    QProcess writer;
    writer.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--write-limited"), path, QStringLiteral("4096"), kind});
    QVERIFY(writer.waitForFinished(30000));
    const QString output = QString::fromLocal8Bit(writer.readAllStandardOutput());
    QCOMPARE(writer.exitCode(), 3);
    QVERIFY2(output.contains(path), qPrintable(output));
    QCOMPARE(contents(path), before);
    QCOMPARE(folderEntries(), QStringList{"utf8_bom_crlf.ini"});
}

// Two processes write 200 keys each into the same file at the same moment.
// Every key lands, and a reader watching meanwhile never sees a damaged file
// or a key that disappears again.
void TestSettingsFile::twoProcessesWriteAtOnce()
{
    const int perWriter = 200;
    const QString path = m_dir->filePath(QStringLiteral("KestSys.ini"));
    writeFile(path, "[Settings]\nKeep=1\n\n[Concurrent]\n");

    QProcess first;
    QProcess second;
    for (const auto &[process, prefix] : {std::pair{&first, "a"}, std::pair{&second, "b"}}) {
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--writer"), path, QString::fromLatin1(prefix), QString::number(perWriter)});
        QVERIFY(process->waitForStarted());
    }

    TSettingsFile file(path);
    qsizetype seen = 0;
    int snapshots = 0;
    const QDeadlineTimer deadline(120s);
    while (first.state() != QProcess::NotRunning || second.state() != QProcess::NotRunning) {
        QVERIFY2(!deadline.hasExpired(), "the writers did not finish");
        const TSettingsFile::Content content = file.read();
        QVERIFY(content.lines.size() >= 4);
        QCOMPARE(content.lines.mid(0, 4), (QStringList{"[Settings]", "Keep=1", "", "[Concurrent]"}));
        const qsizetype entries = content.lines.size() - 4;
        QVERIFY2(entries >= seen, "a key written earlier was lost");
        seen = entries;
        ++snapshots;
        first.waitForFinished(5);
        second.waitForFinished(5);
    }
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(second.exitCode(), 0);

    TIniMemo memo(path);
    QStringList keys;
    memo.ReadSectionKeys(QStringLiteral("Concurrent"), keys);
    QCOMPARE(keys.size(), 2 * perWriter);
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
    for (const char *prefix : {"a", "b"}) {
        for (int i = 0; i < perWriter; ++i) {
            const QString key = QString::fromLatin1(prefix) + QString::number(i);
            QCOMPARE(memo.ReadString(QStringLiteral("Concurrent"), key, {}), QString::fromLatin1(prefix) + QStringLiteral("-value-") + QString::number(i));
        }
    }
    const QStringList lines = memo.Lines();
    QCOMPARE(lines.count(QStringLiteral("[Concurrent]")), 1);
    QCOMPARE(lines.size(), 4 + 2 * perWriter);
    QCOMPARE(folderEntries(), QStringList{"KestSys.ini"});
    qDebug() << snapshots << "snapshots read while writing";
}

// ---- Batches ----------------------------------------------------------------------

// A section rewritten in a batch reaches the file in one write: a reader of the
// same file sees the old section while the batch is being edited, and the new
// one, whole, once it is done. The rest of the file and its form stay.
void TestSettingsFile::batchWritesSectionAtOnce()
{
    const QString path = m_dir->filePath(QStringLiteral("KestSys.ini"));
    writeFile(path, "\xEF\xBB\xBF[Settings]\r\nUseSQL=0\r\n\r\n[LogForm]\r\nCol0=_id;_title\r\nStale=1\r\n\r\n[Mail]\r\nPort=25\r\n");
    TIniMemo writer(path);
    TIniMemo reader(path);
    QCOMPARE(reader.ReadString(QStringLiteral("LogForm"), QStringLiteral("Col0"), {}), QStringLiteral("_id;_title"));

    int calls = 0;
    writer.writeBatch([&](TIniMemo &batch) {
        ++calls;
        // The batch starts from the file as it is now.
        QCOMPARE(batch.ReadString(QStringLiteral("LogForm"), QStringLiteral("Stale"), {}), QStringLiteral("1"));
        batch.EraseSection(QStringLiteral("LogForm"));
        batch.WriteString(QStringLiteral("LogForm"), QStringLiteral("Col0"), QStringLiteral("_id;_status"));
        reader.MarkForReload();
        QCOMPARE(reader.ReadString(QStringLiteral("LogForm"), QStringLiteral("Col0"), {}), QStringLiteral("_id;_title"));
        batch.WriteString(QStringLiteral("LogForm"), QStringLiteral("Col1"), QStringLiteral("_owner"));
        batch.WriteBool(QStringLiteral("LogForm"), QStringLiteral("Autosize"), true);
        reader.MarkForReload();
        QVERIFY(reader.SectionExists(QStringLiteral("LogForm")));
        QCOMPARE(reader.ReadString(QStringLiteral("LogForm"), QStringLiteral("Stale"), {}), QStringLiteral("1"));
        QCOMPARE(reader.ReadString(QStringLiteral("LogForm"), QStringLiteral("Col1"), QStringLiteral("<none>")), QStringLiteral("<none>"));
    });
    QCOMPARE(calls, 1);

    QCOMPARE(contents(path), QByteArray("\xEF\xBB\xBF[Settings]\r\nUseSQL=0\r\n\r\n[Mail]\r\nPort=25\r\n\r\n"
                                        "[LogForm]\r\nCol0=_id;_status\r\nCol1=_owner\r\nAutosize=1\r\n"));
    reader.MarkForReload();
    QStringList lines;
    reader.ReadSectionLines(QStringLiteral("LogForm"), lines);
    QCOMPARE(lines, (QStringList{"Col0=_id;_status", "Col1=_owner", "Autosize=1"}));
    QCOMPARE(writer.ReadBool(QStringLiteral("LogForm"), QStringLiteral("Autosize"), false), true);
    QCOMPARE(folderEntries(), QStringList{"KestSys.ini"});

    // A batch that changes nothing does not touch the file.
    const QDateTime modified = QFileInfo(path).lastModified();
    QTest::qWait(20);
    writer.writeBatch([](TIniMemo &batch) { batch.WriteString(QStringLiteral("Mail"), QStringLiteral("Port"), QStringLiteral("25")); });
    QCOMPARE(QFileInfo(path).lastModified(), modified);
}

// A batch that fails midway writes nothing and hands its error on: a write
// the text refuses, an error of the caller's own, another writer's lock, or
// the text itself written while its batch is open.
void TestSettingsFile::batchFailureLeavesFile_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message");
    QTest::newRow("refused key") << "refused key" << "a key cannot hold \"=\"";
    QTest::newRow("caller's error") << "caller's error" << "form definition incomplete";
    QTest::newRow("lock held by another writer") << "lock" << "held by another writer";
    QTest::newRow("text written inside its own batch") << "nested" << "while a batch of edits to it is open";
}

void TestSettingsFile::batchFailureLeavesFile()
{
    QFETCH(QString, failure);
    QFETCH(QString, message);

    const QString path = m_dir->filePath(QStringLiteral("KestSys.ini"));
    writeFile(path, "[LogForm]\nCol0=_id\nColSize0=25\n\n[Settings]\nUseSQL=0\n");
    const QByteArray before = contents(path);
    TIniMemo memo(path);
    memo.setLockTimeout(200ms);
    QLockFile otherWriter(TSettingsFile(path).lockFilePath());
    if (failure == QLatin1String("lock"))
        QVERIFY(otherWriter.tryLock(0));

    try {
        memo.writeBatch([&](TIniMemo &batch) {
            batch.EraseSection(FormSection);
            batch.WriteString(FormSection, QStringLiteral("Col0"), QStringLiteral("_title"));
            if (failure == QLatin1String("refused key"))
                batch.WriteString(FormSection, QStringLiteral("Col=1"), QStringLiteral("_owner"));
            else if (failure == QLatin1String("caller's error"))
                throw KestError(QStringLiteral("form definition incomplete"));
            else if (failure == QLatin1String("nested"))
                memo.WriteString(QStringLiteral("Settings"), QStringLiteral("UseSQL"), QStringLiteral("1"));
            batch.WriteString(FormSection, QStringLiteral("ColSize0"), QStringLiteral("40"));
        });
        QFAIL("the batch did not fail");
    } catch (const KestError &error) {
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
    }
    QCOMPARE(contents(path), before);
    QCOMPARE(memo.ReadString(FormSection, QStringLiteral("Col0"), {}), QStringLiteral("_id"));

    // The text takes writes again afterwards.
    otherWriter.unlock();
    memo.writeBatch([](TIniMemo &batch) { writeFormRound(batch, 7); });
    QCOMPARE(memo.ReadString(FormSection, QStringLiteral("ColSize3"), {}), QStringLiteral("7"));
    QCOMPARE(memo.ReadString(QStringLiteral("Settings"), QStringLiteral("UseSQL"), {}), QStringLiteral("0"));
}

// Another process rewrites [LogForm] again and again while this one reads the
// file: every snapshot holds the whole section of one round, never a section
// with keys missing or keys of two rounds.
void TestSettingsFile::readerInOtherProcessSeesWholeSections()
{
    const int rounds = 300;
    const QString path = m_dir->filePath(QStringLiteral("KestSys.ini"));
    {
        TIniMemo setup(path);
        setup.writeBatch([](TIniMemo &batch) {
            batch.WriteString(QStringLiteral("Settings"), QStringLiteral("UseSQL"), QStringLiteral("0"));
            writeFormRound(batch, 0);
            batch.WriteString(QStringLiteral("Mail"), QStringLiteral("Port"), QStringLiteral("25"));
        });
    }

    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--batch-writer"), path, QString::number(rounds)});
    QVERIFY(writer.waitForStarted());

    TIniMemo reader(path);
    int lastRound = 0;
    int snapshots = 0;
    const QDeadlineTimer deadline(120s);
    for (bool running = true; running;) {
        running = writer.state() != QProcess::NotRunning;
        QVERIFY2(!deadline.hasExpired(), "the writer did not finish");
        reader.MarkForReload();
        QStringList keys;
        reader.ReadSectionKeys(FormSection, keys);
        QCOMPARE(keys.size(), FormKeys);
        const int round = reader.ReadInteger(FormSection, QStringLiteral("ColSize0"), -1);
        for (int k = 1; k < FormKeys; ++k)
            QCOMPARE(reader.ReadInteger(FormSection, QStringLiteral("ColSize") + QString::number(k), -1), round);
        QVERIFY2(round >= lastRound, "an older section came back");
        QCOMPARE(reader.ReadString(QStringLiteral("Mail"), QStringLiteral("Port"), {}), QStringLiteral("25"));
        lastRound = round;
        ++snapshots;
        writer.waitForFinished(1);
    }
    QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(writer.exitCode(), 0);
    QCOMPARE(lastRound, rounds);
    qDebug() << snapshots << "snapshots read while rewriting";
}

int main(int argc, char *argv[])
{
    if (argc > 1 && child::isChildMode(argv[1]))
        return child::run(argc, argv);

    QCoreApplication app(argc, argv);
    TestSettingsFile test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_settings_file.moc"
