#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// The files behind attachments: the names they are stored under, the checks
// that keep a stored name inside its folder, and where a copy kept in the
// database is written to be opened.
//
// Stored names come from the shared tables, which any client (or anyone
// with the database's password) can write, so none of them is trusted to
// name a path: only the base name is used, and the path it resolves to must
// stay inside the folder it belongs to.
namespace AttachmentFiles {

// The base name of a stored name: the text after the last "/" or "\".
// Nothing for "", "." and "..", which name no file of their own.
std::optional<QString> safeBaseName(const QString &storedName);

// The file `storedName` names inside `directory`: its base name joined to the
// folder, refused (KestError) when the base name is not valid or the path it
// resolves to (links followed) leaves the folder.
QString pathInside(const QString &directory, const QString &storedName);

// The copy name of a copied-and-linked file: "Req_" + the work request
// (five digits at least) + "_" + the attachment number (two digits at least)
// + "_" + the source file's name. 123, 2 and plan.doc give
// "Req_00123_02_plan.doc".
QString copyName(qint64 requestId, qint64 attachId, const QString &sourceName);

// Creates the copy of `sourcePath` in `directory`: under copyName() when no
// file of that name exists (created exclusively), else under a unique name
// "A" + six characters + the source's extension. Returns the created file's
// path. A failed copy removes what was created and throws the system's text.
QString createCopy(const QString &directory, qint64 requestId, qint64 attachId, const QString &sourcePath);

// Reads a whole file (KestError with the system's text when it cannot).
QByteArray readWhole(const QString &path);
// Writes `contents` to `path` whole: written to a temporary file beside it and
// renamed over it, so a failure leaves no truncated file.
void writeWhole(const QString &path, const QByteArray &contents);

// Writes a copy kept in the database to a fresh folder of its own under the
// user's private temporary folder, under the base name it was attached
// with, and returns its path.
QString writeToPrivateFolder(const QString &storedName, const QByteArray &contents);

// Whether a path lies on a network file system (NFS, CIFS/SMB, SSHFS), where
// the other users can reach it too; the path is kept as it is mounted.
bool isOnNetworkFileSystem(const QString &path);
// The check "Link to the file" uses. Tests replace it; an empty function
// restores the file-system check.
using SharedPathCheck = std::function<bool(const QString &path)>;
void setSharedPathCheck(SharedPathCheck check);
bool isSharedPath(const QString &path);

// The path of a chosen file as it is stored: absolute and clean.
QString networkForm(const QString &path);

} // namespace AttachmentFiles
