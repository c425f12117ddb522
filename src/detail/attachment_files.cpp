/*
 * Handles the files behind attachments. It turns stored names into paths inside the attachment
 * folder, copies a chosen file into that folder under a new name, reads and writes whole files,
 * and writes a copy held in the database to a new private folder so it can be opened. Every stored
 * name passes through safeBaseName() before a path is built from it, and pathInside() also
 * compares canonical paths when something already exists at that path. Each failure is thrown as a
 * KestError with the system's error text. isSharedPath() uses a replaceable check for the whole
 * process and falls back to testing the file-system type.
 */
#include "detail/attachment_files.h"

#include "core/kest_error.h"
#include "core/private_temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

namespace AttachmentFiles {

namespace {

// A function-local static, so the check exists at first use from any caller and lasts for the
// whole process; it stays empty until setSharedPathCheck() fills it.
SharedPathCheck &sharedPathCheck()
{
    static SharedPathCheck check;
    return check;
}

// Copies the open source into the open target; the target's error text when
// a read or a write fails.
void copyContents(QFile &source, QFile &target)
{
    // Copies in 64 KiB pieces, so a large file needs no more memory than one buffer.
    char buffer[64 * 1024];
    for (;;) {
        const qint64 got = source.read(buffer, sizeof buffer);
        // read() returns -1 on an error and 0 at the end of the file; a short positive count only
        // means that more reads follow.
        if (got < 0)
            throw KestError(source.errorString());
        if (got == 0)
            break;
        // A short write counts as a failure, because nothing retries the rest of the buffer.
        if (target.write(buffer, got) != got)
            throw KestError(target.errorString());
    }
    // Flushing brings out write errors still held in QFile's buffer before the copy is taken as
    // complete.
    if (!target.flush())
        throw KestError(target.errorString());
}

// The attachment folder must be named: an empty one would make every copy
// land in the program's working folder.
void requireFolder(const QString &directory)
{
    // A folder name made only of spaces counts as empty too.
    if (directory.trimmed().isEmpty())
        throw KestError(QStringLiteral("No attachment folder is set."));
}

} // namespace

std::optional<QString> safeBaseName(const QString &storedName)
{
    // Both separators are searched; lastIndexOf gives -1 when neither is present, so cut + 1 keeps
    // the whole name. "C:\docs/plan.doc" gives "plan.doc", and a name that ends in a separator
    // gives an empty base and so nothing.
    const qsizetype cut = std::max(storedName.lastIndexOf(u'/'), storedName.lastIndexOf(u'\\'));
    const QString base = storedName.mid(cut + 1);
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        return std::nullopt;
    return base;
}

QString pathInside(const QString &directory, const QString &storedName)
{
    const std::optional<QString> base = safeBaseName(storedName);
    if (!base)
        throw KestError(QStringLiteral("The attachment's file name is not valid: \"%1\"").arg(storedName));
    requireFolder(directory);
    // cleanPath removes doubled separators and "." parts, so the folder compared below has a
    // single spelling.
    const QString folder = QDir::cleanPath(directory);
    const QString path = QDir(folder).filePath(*base);
    const QFileInfo info(path);
    // isSymLink is tested too because exists() follows links and is false for a link whose target
    // is missing; such a dangling link has an empty canonical path and is refused.
    if (info.exists() || info.isSymLink()) {
        // A link planted in the folder must not lead out of it.
        const QString resolvedFolder = QFileInfo(folder).canonicalFilePath();
        const QString resolved = info.canonicalFilePath();
        // The appended "/" stops a sibling such as "/att2" from passing as inside "/att"; an empty
        // canonical path, for a folder or target that cannot be resolved, is refused as well.
        if (resolvedFolder.isEmpty() || resolved.isEmpty()
            || !resolved.startsWith(resolvedFolder + u'/'))
            throw KestError(QStringLiteral("The attachment's file lies outside the attachment folder: \"%1\"")
                                .arg(storedName));
    }
    // A name with no file yet is returned without the canonical check: there is nothing to
    // resolve, and the path is the folder joined to a bare base name.
    return path;
}

QString copyName(qint64 requestId, qint64 attachId, const QString &sourceName)
{
    // Padding sets only a minimum width: request 1234567 keeps all seven digits.
    return QStringLiteral("Req_%1_%2_%3")
        .arg(requestId, 5, 10, QLatin1Char('0'))
        .arg(attachId, 2, 10, QLatin1Char('0'))
        .arg(sourceName);
}

QString createCopy(const QString &directory, qint64 requestId, qint64 attachId, const QString &sourcePath)
{
    requireFolder(directory);
    QFile source(sourcePath);
    // The source is opened before anything is created in the folder, so an unreadable source
    // leaves nothing behind.
    if (!source.open(QIODevice::ReadOnly))
        throw KestError(source.errorString() + QStringLiteral("\r\rFile: ") + sourcePath);
    const QString sourceName = QFileInfo(sourcePath).fileName();

    // The name is proved by creating the file; a name taken (or one the
    // folder refuses) gives way to a unique one.
    QString created;
    {
        QFile target(QDir(directory).filePath(copyName(requestId, attachId, sourceName)));
        // NewOnly makes the open fail when the name exists, so an earlier copy is never
        // overwritten.
        if (target.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            created = target.fileName();
        } else {
            const QString suffix = QFileInfo(sourceName).suffix();
            // QTemporaryFile replaces the trailing XXXXXX with random characters and creates the
            // file exclusively; the source's suffix is kept on the new name.
            QTemporaryFile unique(QDir(directory).filePath(QStringLiteral("AXXXXXX")
                                                            + (suffix.isEmpty() ? QString() : u'.' + suffix)));
            // Without this, the object would delete the file when it is destroyed at the end of
            // the block.
            unique.setAutoRemove(false);
            if (!unique.open())
                throw KestError(QStringLiteral("Cannot create a file in the attachment folder %1: %2")
                                    .arg(directory, unique.errorString()));
            created = unique.fileName();
            // Shared like the copies made under their own names.
            unique.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                  | QFileDevice::ReadOther);
        }
    }
    try {
        // Reopened by path, because whichever object created the file closed it at the end of the
        // block; Truncate clears anything written there.
        QFile target(created);
        if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw KestError(target.errorString());
        copyContents(source, target);
    } catch (...) {
        // Any failure, the open included, deletes the created file before rethrowing, so no empty
        // or partial copy is left under a name that nothing records.
        QFile::remove(created);
        throw;
    }
    return created;
}

QByteArray readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw KestError(file.errorString() + QStringLiteral("\r\rFile: ") + path);
    // readAll() returns what it read even after an error, so the error state is checked
    // separately.
    QByteArray contents = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw KestError(file.errorString() + QStringLiteral("\r\rFile: ") + path);
    return contents;
}

void writeWhole(const QString &path, const QByteArray &contents)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and renames it over the path only on commit(); any
    // earlier failure leaves an existing file untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.commit())
        throw KestError(file.errorString() + QStringLiteral("\r\rFile: ") + path);
}

QString writeToPrivateFolder(const QString &storedName, const QByteArray &contents)
{
    // Only the base name is used, so the stored name cannot place the file outside the new folder.
    const std::optional<QString> base = safeBaseName(storedName);
    if (!base)
        throw KestError(QStringLiteral("The attachment's file name is not valid: \"%1\"").arg(storedName));
    // A folder of its own for each opening: the application may still hold
    // the last one, and nobody else can put a file in its place.
    QTemporaryDir folder(QDir(privateTempDirectory()).filePath(QStringLiteral("attach-XXXXXX")));
    if (!folder.isValid())
        throw KestError(QStringLiteral("Cannot create a temporary folder: ") + folder.errorString());
    // The folder must outlive this function so that whatever opens the file can still read it.
    folder.setAutoRemove(false);
    const QString path = QDir(folder.path()).filePath(*base);
    QFile file(path);
    // NewOnly ensures the file is the one created here, in a folder just made.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(contents) != contents.size()
        || !file.flush()) {
        const QString error = file.errorString();
        file.close();
        // On failure the whole new folder is removed, so no partial file remains.
        QDir(folder.path()).removeRecursively();
        throw KestError(error + QStringLiteral("\r\rFile: ") + path);
    }
    return path;
}

bool isOnNetworkFileSystem(const QString &path)
{
    const QStorageInfo storage(QFileInfo(path).absolutePath());
    // A path whose storage cannot be determined counts as local, so attach() refuses a Link to it.
    if (!storage.isValid())
        return false;
    // The type is lowercased before the comparison; any other type, other FUSE file systems
    // included, counts as local.
    const QByteArray type = storage.fileSystemType().toLower();
    return type == "nfs" || type == "nfs4" || type == "cifs" || type == "smb3" || type == "smbfs"
           || type == "fuse.sshfs";
}

void setSharedPathCheck(SharedPathCheck check)
{
    sharedPathCheck() = std::move(check);
}

bool isSharedPath(const QString &path)
{
    const SharedPathCheck &check = sharedPathCheck();
    // An installed check takes precedence; an empty function falls back to the file-system test.
    return check ? check(path) : isOnNetworkFileSystem(path);
}

QString networkForm(const QString &path)
{
    // A blank path stays empty, which attach() reports as no file named.
    if (path.trimmed().isEmpty())
        return QString();
    // A relative path is resolved against the current working folder, and cleanPath removes "."
    // and ".." parts: "docs/../plan.doc" run from /home/u gives /home/u/plan.doc.
    return QDir::cleanPath(QFileInfo(path.trimmed()).absoluteFilePath());
}

} // namespace AttachmentFiles
