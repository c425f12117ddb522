#include "core/settings_file.h"

#include "core/kest_error.h"
#include "core/shared_file.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QThread>

namespace {

const QByteArray utf8Bom("\xEF\xBB\xBF");

// A lock older than this belongs to a writer that hung or whose machine went
// away; a writer holds it for milliseconds. Locks of dead local processes are
// recognised at once by their process id.
constexpr std::chrono::milliseconds staleLockAge{30000};

bool fitsLatin1(const QStringList &lines)
{
    for (const QString &line : lines) {
        for (const QChar c : line) {
            if (c.unicode() > 0xFF)
                return false;
        }
    }
    return true;
}

QString lockFailureReason(const QLockFile &lock, const QString &lockPath)
{
    switch (lock.error()) {
    case QLockFile::LockFailedError:
        return QStringLiteral("the lock file %1 is held by another writer").arg(lockPath);
    case QLockFile::PermissionError:
        return QStringLiteral("the lock file %1 cannot be created (no permission)").arg(lockPath);
    case QLockFile::UnknownError:
    case QLockFile::NoError:
        break;
    }
    return QStringLiteral("the lock file %1 cannot be created").arg(lockPath);
}

// QLockFile::tryLock(timeout) sleeps 100 ms and more between attempts, far
// longer than a writer holds the lock; poll briefly instead, with a little
// jitter so that two waiting writers do not keep colliding.
bool acquire(QLockFile &lock, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    int pause = 2;
    for (;;) {
        if (lock.tryLock(0))
            return true;
        if (lock.error() != QLockFile::LockFailedError || deadline.hasExpired())
            return false;
        const qint64 left = deadline.remainingTime();
        const int sleep = int(qMin<qint64>(pause + QRandomGenerator::global()->bounded(pause), left));
        QThread::msleep(ulong(qMax(sleep, 1)));
        pause = qMin(pause * 2, 50);
    }
}

} // namespace

TSettingsFile::TSettingsFile(const QString &path)
    : m_path(path)
{
}

TSettingsFile::Content TSettingsFile::decode(const QByteArray &bytes)
{
    Content content;
    content.exists = true;

    QByteArray body = bytes;
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString text;
    if (body.startsWith(utf8Bom)) {
        text = utf8.decode(QByteArrayView(body).sliced(utf8Bom.size()));
        content.byteOrderMark = true;
    } else {
        text = utf8.decode(body);
    }
    if (utf8.hasError()) {
        // Not UTF-8: an older file in a single-byte code page. Latin-1 maps every
        // byte to one character, so the bytes come back unchanged on writing.
        text = QString::fromLatin1(body);
        content.encoding = Encoding::Latin1;
        content.byteOrderMark = false;
    }

    // The first line end sets the file's style. A file without any line feed
    // but with carriage returns has the old CR-only line ends.
    const qsizetype firstLineFeed = text.indexOf(u'\n');
    if (firstLineFeed > 0 && text.at(firstLineFeed - 1) == u'\r')
        content.lineEnd = QStringLiteral("\r\n");
    else if (firstLineFeed < 0 && text.contains(u'\r'))
        content.lineEnd = QStringLiteral("\r");

    // Lines end at the style's line end. In a CR LF file a bare line feed ends
    // a line too; a carriage return anywhere else belongs to its line, so that
    // the file is written back as it was read. A final line end starts no new line.
    const QChar breakChar = content.lineEnd == u"\r" ? u'\r' : u'\n';
    const bool crlf = content.lineEnd.size() == 2;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(breakChar, start);
        const bool last = end < 0;
        if (last)
            end = text.size();
        qsizetype contentEnd = end;
        if (crlf && !last && contentEnd > start && text.at(contentEnd - 1) == u'\r')
            --contentEnd;
        content.lines.append(text.mid(start, contentEnd - start));
        start = end + 1;
    }
    return content;
}

QByteArray TSettingsFile::encode(const Content &content)
{
    QString text;
    for (const QString &line : content.lines) {
        text += line;
        text += content.lineEnd;
    }
    // A Latin-1 file that now holds characters beyond Latin-1 becomes UTF-8:
    // the text stays whole, only its byte form changes.
    if (content.encoding == Encoding::Latin1 && fitsLatin1(content.lines))
        return text.toLatin1();
    QByteArray bytes = content.byteOrderMark && content.encoding == Encoding::Utf8 ? utf8Bom : QByteArray();
    bytes += text.toUtf8();
    return bytes;
}

TSettingsFile::Content TSettingsFile::read() const
{
    return readContent(true);
}

TSettingsFile::Content TSettingsFile::readContent(bool allowForWriter) const
{
    if (QFileInfo(m_path).isDir())
        throw KestError(QStringLiteral("Cannot read the settings file %1: it is a folder.").arg(m_path));

    // A writer replaces the file by renaming a new one over it; the name should
    // never be missing, but a file that looks missing while a writer is at
    // work is looked at again before it counts as missing.
    QDeadlineTimer writerGrace(200);
    for (;;) {
        QFile file(m_path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            if (file.error() != QFileDevice::NoError)
                throw KestError(QStringLiteral("Cannot read the settings file %1: %2").arg(m_path, file.errorString()));
            return decode(bytes);
        }
        if (QFileInfo::exists(m_path))
            throw KestError(QStringLiteral("Cannot read the settings file %1: %2").arg(m_path, file.errorString()));
        if (!allowForWriter || !QFileInfo::exists(lockFilePath()) || writerGrace.hasExpired())
            return Content();
        QThread::msleep(2);
    }
}

void TSettingsFile::edit(const Editor &editor)
{
    QLockFile lock(lockFilePath());
    lock.setStaleLockTime(int(staleLockAge.count()));
    if (!acquire(lock, m_lockTimeout)) {
        throw KestError(QStringLiteral("Cannot write the settings file %1: %2.")
                            .arg(m_path, lockFailureReason(lock, lockFilePath())));
    }

    // Holding the lock, this is the only writer: a missing file is missing.
    Content content = readContent(false);
    if (!editor(content.lines))
        return;

    SharedFile::replace(m_path, encode(content), {QStringLiteral("the settings file"), -1});
}
