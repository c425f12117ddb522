#include "core/shared_file.h"

#include "core/kest_error.h"
#include "core/trace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QSaveFile>
#endif

namespace SharedFile {

namespace {

const QString LinkRefusal = QStringLiteral("it is a symbolic link; a shared file is written only as a plain file, "
                                           "never through a link");
const QString NotPlainRefusal = QStringLiteral("it is not a plain file");

[[noreturn]] void fail(const WriteOptions &options, const QString &path, const QString &reason)
{
    const QString what = options.description.isEmpty() ? path : options.description + u' ' + path;
    throw KestError(QStringLiteral("Cannot write %1: %2").arg(what, reason));
}

#ifdef Q_OS_UNIX

// The temporary file beside the target: created, never opened through a
// link, and removed again unless it was renamed over the target.
class TemporaryFile
{
public:
    ~TemporaryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_name.isEmpty())
            ::unlink(m_name.constData());
    }

    // mode: the permission bits it is created with (the umask applies).
    bool create(const QString &target, mode_t mode)
    {
        const QFileInfo info(target);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString name = info.absolutePath() + QStringLiteral("/.") + info.fileName()
                + QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
            const QByteArray native = QFile::encodeName(name);
            const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (fd >= 0) {
                m_fd = fd;
                m_name = native;
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    bool write(const QByteArray &bytes)
    {
        qsizetype written = 0;
        while (written < bytes.size()) {
            const ssize_t n = ::write(m_fd, bytes.constData() + written, size_t(bytes.size() - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            written += n;
        }
        return true;
    }

    int fd() const { return m_fd; }

    // fsync and close: the text is on disk before the name points at it.
    bool finish()
    {
        const bool synced = ::fsync(m_fd) == 0;
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
        return synced && closed;
    }

    // rename(2) replaces whatever the target name holds, a link included,
    // without following it.
    bool renameOver(const QString &target)
    {
        if (::rename(m_name.constData(), QFile::encodeName(target).constData()) != 0)
            return false;
        m_name.clear();
        return true;
    }

private:
    int m_fd = -1;
    QByteArray m_name;
};

QString systemError()
{
    return qt_error_string(errno);
}

#endif

// Why a shared file at this path may not be written, empty when it may.
QString refusalReason(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return QString(); // missing: a new file is created
    if (S_ISLNK(status.st_mode))
        return LinkRefusal;
    if (!S_ISREG(status.st_mode))
        return NotPlainRefusal;
    return QString();
#else
    const QFileInfo info(path);
    if (info.isSymLink() || info.isJunction())
        return LinkRefusal;
    if (info.exists() && !info.isFile())
        return NotPlainRefusal;
    return QString();
#endif
}

} // namespace

void replace(const QString &path, const QByteArray &bytes, const WriteOptions &options)
{
    if (const QString reason = refusalReason(path); !reason.isEmpty())
        fail(options, path, reason);

#ifdef Q_OS_UNIX
    struct stat old {};
    const bool existed = ::lstat(QFile::encodeName(path).constData(), &old) == 0;
    // Renaming over a file needs only the folder's write right; a file the
    // user may not write stays as it is, as it would for a write in place.
    if (existed && ::access(QFile::encodeName(path).constData(), W_OK) != 0)
        fail(options, path, systemError());
    // Until the old file's mode is copied, the new text is the owner's alone.
    const mode_t createMode = existed ? 0600 : options.newFileMode >= 0 ? mode_t(options.newFileMode) : 0666;
    TemporaryFile temporary;
    if (!temporary.create(path, createMode))
        fail(options, path, systemError());
    if (existed) {
        // The group first: changing it may clear the set-group-ID bit, which
        // the mode then restores. A process may give its new file only to a
        // group it belongs to (an administrator to any); otherwise the file
        // has the process's group, with the old mode. The new file belongs to
        // the user who saved it, as with any replace-by-rename.
        if (::fchown(temporary.fd(), uid_t(-1), old.st_gid) != 0)
            trace(QStringLiteral("Shared file"),
                  QStringLiteral("%1 keeps its mode but not its group %2: %3").arg(path).arg(old.st_gid).arg(systemError()));
        if (::fchmod(temporary.fd(), old.st_mode & 07777) != 0)
            fail(options, path, systemError());
    } else if (options.newFileMode >= 0) {
        // Exactly the mode asked for, whatever the umask let through.
        if (::fchmod(temporary.fd(), mode_t(options.newFileMode) & 07777) != 0)
            fail(options, path, systemError());
    }
    if (!temporary.write(bytes) || !temporary.finish())
        fail(options, path, systemError());
    if (!temporary.renameOver(path))
        fail(options, path, systemError());
#else
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(options, path, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        fail(options, path, reason);
    }
    if (!file.commit())
        fail(options, path, file.errorString());
#endif
}

} // namespace SharedFile
