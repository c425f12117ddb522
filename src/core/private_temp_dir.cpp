/*
 * Creates a per-user folder, or checks one that already exists. On Unix it is made with mode 0700,
 * then inspected with lstat: a non-folder or a folder owned by another user is refused, and any
 * group or other bits are cleared. Elsewhere the path is only created. privateTempDirectory names
 * the folder inside the system temporary folder and runs it through the same check.
 */
#include "core/private_temp_dir.h"

#include "core/kest_error.h"

#include <QDir>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#endif

QString ensurePrivateDirectory(const QString &path)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    // EEXIST is allowed so that an existing entry is examined below rather than refused; the umask
    // can only narrow 0700.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw KestError(QStringLiteral("Cannot create the private folder %1: %2")
                            .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    // lstat does not follow a link, so a link in the folder's place fails S_ISDIR instead of
    // passing as its target.
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0)
        throw KestError(QStringLiteral("Cannot examine the private folder %1: %2")
                            .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISDIR(info.st_mode))
        throw KestError(QStringLiteral("The private folder %1 is not a folder (a link or a file is in its place).").arg(path));
    if (info.st_uid != ::geteuid())
        throw KestError(QStringLiteral("The private folder %1 belongs to another user.").arg(path));
    if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        throw KestError(QStringLiteral("The private folder %1 is open to other users and cannot be closed: %2")
                            .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
#else
    if (!QDir().mkpath(path))
        throw KestError(QStringLiteral("Cannot create the private folder %1.").arg(path));
#endif
    return QDir::cleanPath(path);
}

QString privateTempDirectory()
{
#ifdef Q_OS_UNIX
    // The effective uid keeps users apart, e.g. uid 1000 gives "kest-1000".
    const QString name = QStringLiteral("kest-%1").arg(::geteuid());
#else
    const QString name = QStringLiteral("Kest");
#endif
    return ensurePrivateDirectory(QDir(QDir::tempPath()).filePath(name));
}
