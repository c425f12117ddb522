#pragma once

#include <QString>
#include <QVersionNumber>

// A newer client placed in the server directory: the program "kest" there,
// with its version in the one-line text file "kest.version" beside it. The
// client only says that it is there; it never runs or copies a program from
// the shared folder, which every user can write to.
namespace ClientUpdate {

// The server's client version when it is newer than `running` and the
// server's program is not the running one; a null version otherwise.
QVersionNumber newerVersion(const QString &serverDirectory, const QString &runningProgram,
                            const QVersionNumber &running);

// The notice the user gets.
QString noticeText(const QVersionNumber &version, const QString &serverDirectory);

} // namespace ClientUpdate
