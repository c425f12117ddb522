/*
 * Copies the user guide from the program's Qt resources into the server directory and names its
 * relative path in KestSys.ini unless HelpFile is already set. A missing resource or a folder that
 * cannot be made throws KestError, and the ini is only written after the guide was written without
 * an exception.
 */
#include "help_file.h"

#include "core/ini_memo.h"
#include "core/kest_error.h"
#include "core/shared_file.h"

#include <QDir>
#include <QFile>

namespace HelpFile {

void install(const QString &serverDirectory)
{
    const QDir server(serverDirectory);
    const QString target = server.filePath(RelativePath);
    QFile source(QStringLiteral(":/kest-setup/help/Kest.html"));
    if (!source.open(QIODevice::ReadOnly))
        throw KestError(QStringLiteral("The user guide is missing from this program."));
    const QByteArray guide = source.readAll();
    if (!QDir().mkpath(QFileInfo(target).path()))
        throw KestError(QStringLiteral("Cannot create the folder %1.").arg(QFileInfo(target).path()));
    SharedFile::replace(target, guide);

    TIniMemo settings(server.filePath(QStringLiteral("KestSys.ini")));
    if (settings.ReadString(QStringLiteral("Settings"), QStringLiteral("HelpFile"), QString()).isEmpty())
        settings.WriteString(QStringLiteral("Settings"), QStringLiteral("HelpFile"), RelativePath);
}

} // namespace HelpFile
