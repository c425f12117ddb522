// Arbitrary bytes as a settings text: held in memory and read from a file.
// Every read must survive them, and what is written must read back.

#include "core/ini_memo.h"
#include "core/kest_error.h"
#include "core/settings_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// The one temporary folder is made in LLVMFuzzerInitialize and reused by every input, whose file
// overwrites the last one.
std::unique_ptr<QTemporaryDir> g_dir;

// Aborting turns a broken promise into a crash the fuzzer records with its input.
void require(bool condition, const char *promise)
{
    if (!condition) {
        std::fprintf(stderr, "broken promise: %s\n", promise);
        std::abort();
    }
}

// The first few section names of the text, plus one it never has.
QStringList sectionsOf(TIniMemo &memo)
{
    QStringList sections;
    for (const QString &line : memo.Lines()) {
        // A line such as "[abc]x" yields "abc"; at most six names are kept, and "Settings" is
        // always appended, so sections.first() is never out of range.
        if (line.startsWith(u'[') && line.contains(u']'))
            sections.append(line.mid(1, line.indexOf(u']') - 1));
        if (sections.size() == 6)
            break;
    }
    sections.append(QStringLiteral("Settings"));
    return sections;
}

// Every read form is run over each section and a few of its keys; only crashes and the two
// promises below matter, not the values read.
void readEverything(TIniMemo &memo, const QStringList &sections)
{
    for (const QString &section : sections) {
        QStringList keys;
        memo.ReadSectionKeys(section, keys);
        QStringList lines;
        memo.ReadSectionLines(section, lines);
        require(keys.size() == lines.size(), "one key per section line");
        memo.ReadLines(section, lines);
        require(memo.ReadLines(section) == lines.join(u'\n'), "both forms of ReadLines agree");
        memo.SectionExists(section);
        // Up to six real keys, plus "Lines", which may not exist.
        keys = keys.mid(0, 6);
        keys.append(QStringLiteral("Lines"));
        for (const QString &key : keys) {
            memo.ReadString(section, key, QString());
            memo.ReadInteger(section, key, 0);
            memo.ReadBool(section, key, false);
            memo.ReadDateTime(section, key, 0);
            memo.ReadFloatText(section, key, QString());
            memo.ReadFloat(section, key, 0);
        }
    }
}

// This builds what ReadLines should return for written text: trailing whitespace is cut, then CRLF
// and lone CR become LF, e.g. "a\r\nb\r \n" gives "a\nb".
QString expectedLines(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    QString result = text.left(end);
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(u'\r', u'\n');
    return result;
}

// Writes with names and values taken from the input; names that would break
// the text are refused with KestError, anything else must read back.
void writeAndReadBack(TIniMemo &memo, const QString &section, const QString &key, const QString &value)
{
    try {
        memo.WriteString(section, key, value);
        require(memo.ReadString(section, key, QStringLiteral("<missing>")) == value, "a written value reads back");
    } catch (const KestError &) {
    }
    try {
        memo.WriteLines(section, value);
        require(memo.ReadLines(section) == expectedLines(value), "written lines read back");
    } catch (const KestError &) {
    }
    // The boolean write below uses fixed names outside any try block, so it must never be refused.
    memo.EraseSection(key);
    memo.WriteBool(QStringLiteral("Fuzz"), QStringLiteral("Flag"), true);
    require(memo.ReadBool(QStringLiteral("Fuzz"), QStringLiteral("Flag"), false), "a written boolean reads back");
}

void fuzzInMemory(const QString &text)
{
    TIniMemo memo;
    memo.SetText(text);
    const QStringList sections = sectionsOf(memo);
    readEverything(memo, sections);

    const QStringList lines = memo.Lines();
    // Feeding Text() back through SetText must reproduce the same lines.
    memo.SetText(memo.Text());
    require(memo.Lines() == lines, "Text() gives back the same lines");

    QStringList keys;
    memo.ReadSectionKeys(sections.first(), keys);
    // When the first section has no keys, "Key" stands as the name to write.
    const QString key = keys.value(0, QStringLiteral("Key"));
    writeAndReadBack(memo, sections.first(), key, text.left(64));
}

// The decoded content must survive an encode and decode unchanged, down to encoding, line end and
// byte order mark.
void fuzzFile(const QByteArray &bytes)
{
    // The file form must survive a round trip unchanged.
    const TSettingsFile::Content content = TSettingsFile::decode(bytes);
    const TSettingsFile::Content again = TSettingsFile::decode(TSettingsFile::encode(content));
    require(again.lines == content.lines, "decoding the encoded lines gives them back");
    require(again.encoding == content.encoding && again.lineEnd == content.lineEnd
                && again.byteOrderMark == content.byteOrderMark,
            "the file keeps its form");

    const QString path = g_dir->filePath(QStringLiteral("KestSys.ini"));
    {
        QFile file(path);
        require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the fuzz file opens");
        file.write(bytes);
    }
    TIniMemo memo(path);
    const QStringList sections = sectionsOf(memo);
    readEverything(memo, sections);

    QStringList keys;
    memo.ReadSectionKeys(sections.first(), keys);
    const QString firstKey = keys.value(0);
    const QString before = memo.ReadString(sections.first(), firstKey, QStringLiteral("<missing>"));
    const qsizetype lineCount = memo.Lines().size();

    memo.WriteString(QStringLiteral("Fuzz Written"), QStringLiteral("Key"), QStringLiteral("value"));
    require(memo.ReadString(QStringLiteral("Fuzz Written"), QStringLiteral("Key"), QString()) == QStringLiteral("value"),
            "a value written to the file reads back");
    // A fresh section and key must add at least one line to the file's text.
    require(memo.Lines().size() > lineCount, "the write added a line");
    // When the first section is the written one (compared without case), the write may touch it,
    // so the untouched-value check is skipped.
    if (sections.first().compare(QStringLiteral("Fuzz Written"), Qt::CaseInsensitive) != 0)
        require(memo.ReadString(sections.first(), firstKey, QStringLiteral("<missing>")) == before,
                "other values are untouched by a write");
    memo.EraseSection(QStringLiteral("Fuzz Written"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The static application outlives every input.
    static QCoreApplication app(*argc, *argv);
    // Writes go through fsync; a memory-backed folder keeps the runs fast.
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    g_dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/fuzz_ini_memo-XXXXXX"));
    // A nonzero return stops the fuzzer when the folder cannot be made.
    return g_dir->isValid() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Invalid UTF-8 in the bytes becomes replacement characters for the in-memory pass, while the
    // file pass gets the raw bytes.
    fuzzInMemory(QString::fromUtf8(bytes));
    fuzzFile(bytes);
    return 0;
}
