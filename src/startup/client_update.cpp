/*
 * Looks in the server directory for a client program newer than the running one and words the
 * notice about it. Nothing is run or copied: only the version file is read.
 */
#include "startup/client_update.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ClientUpdate {

QVersionNumber newerVersion(const QString &serverDirectory, const QString &runningProgram,
                            const QVersionNumber &running)
{
    const QDir server(serverDirectory);
    const QFileInfo serverProgram(server.filePath(QStringLiteral("kest")));
    if (!serverProgram.isFile())
        return {};
    // A client started from the server directory itself gets no notice about its own program.
    if (serverProgram.canonicalFilePath() == QFileInfo(runningProgram).canonicalFilePath())
        return {};
    QFile versionFile(server.filePath(QStringLiteral("kest.version")));
    if (!versionFile.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // One short line; anything longer is not a version number.
    const QVersionNumber version = QVersionNumber::fromString(QString::fromUtf8(versionFile.readLine(64)).trimmed());
    // Only a strictly greater version counts: 2.4.1 against a running 2.4 is returned, and an
    // equal version is not.
    return !version.isNull() && version > running ? version : QVersionNumber();
}

QString noticeText(const QVersionNumber &version, const QString &serverDirectory)
{
    return QStringLiteral("A newer Morvane Kest client (version %1) is in the server directory:\r%2\r\r"
                          "Ask your administrator to install it on this computer.")
        .arg(version.toString(), QDir::toNativeSeparators(QDir(serverDirectory).filePath(QStringLiteral("kest"))));
}

} // namespace ClientUpdate
