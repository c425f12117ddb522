#pragma once

#include <QByteArray>
#include <QString>

// The one way a file in a folder that several users share is replaced: the
// server directory with KestSys.ini, and the tab, list and template folders.
//
// The new text goes into a temporary file beside the target and is renamed
// over it only when whole, so a reader sees the old file or the new one. A
// target that is a symbolic link is refused: writing through it would let
// whoever may place a link in the shared folder overwrite any file the user
// can write. The replacement keeps the old file's mode and, where the process
// may set it, its group, so that the other members of the installation's
// group can still read and write it.
namespace SharedFile {

struct WriteOptions
{
    // Named in error messages before the path ("the settings file").
    QString description;
    // Permission bits for a file that does not exist yet (0640 keeps a secret
    // from other users); -1: the usual mode for new files, as the umask allows.
    int newFileMode = -1;
};

// Throws KestError naming the file and the reason when it cannot be written;
// the file is then left as it was.
void replace(const QString &path, const QByteArray &bytes, const WriteOptions &options = {});

} // namespace SharedFile
