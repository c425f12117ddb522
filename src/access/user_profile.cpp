/*
 * Converts between the stored profile type, whose 0x8000 bit is the notification flag, and the
 * profile kinds, and decides whether a file names the installation's default tab settings file.
 * fromRow and display both strip the flag, count type 0 as Default and treat a non-Private profile
 * naming the default file as Default.
 */
#include "access/user_profile.h"

#include <QDir>
#include <QFileInfo>

namespace UserProfile {

int typeOf(int storedType)
{
    // e.g. 0x8002 gives 2, and 0x8000 alone gives 0, which callers count as Default.
    return storedType & ~NotificationFlag;
}

int storedType(int oldStoredType, int type)
{
    // e.g. old 0x8001 with type 3 gives 0x8003; a flag set in type itself is dropped.
    return (oldStoredType & NotificationFlag) | typeOf(type);
}

bool isDefaultFile(const QString &file, const QString &defaultTabSettingsFile)
{
    const QString name = file.trimmed();
    if (name.isEmpty())
        return true;
    if (defaultTabSettingsFile.isEmpty())
        return false;
    const QFileInfo defaultInfo(defaultTabSettingsFile);
    // A relative name such as "x.ini" resolves against the folder of the default file.
    const QString path = QDir::isRelativePath(name) ? defaultInfo.dir().filePath(name) : name;
    if (QDir::cleanPath(path) == QDir::cleanPath(defaultTabSettingsFile))
        return true;
    // The same file under another spelling (a link, a folder name with "..").
    const QFileInfo info(path);
    // Canonical paths are only compared when both files exist, since canonicalFilePath is empty
    // for a missing file.
    return info.exists() && defaultInfo.exists() && info.canonicalFilePath() == defaultInfo.canonicalFilePath();
}

TUserProfile fromRow(const QString &file, int storedType, const QString &defaultTabSettingsFile)
{
    const int type = typeOf(storedType);
    TUserProfile profile{file.trimmed(), type == 0 ? int(ProfileDefault) : type};
    if (profile.type != ProfilePrivate && isDefaultFile(profile.file, defaultTabSettingsFile))
        profile = {defaultTabSettingsFile, ProfileDefault};
    return profile;
}

QString display(const QString &file, int storedType, const QString &defaultTabSettingsFile)
{
    const int type = typeOf(storedType);
    // Tested before the file, so a Private profile naming the default file still shows Private.
    if (type == ProfilePrivate)
        return QStringLiteral("Private");
    if (type == 0 || type == ProfileDefault || isDefaultFile(file, defaultTabSettingsFile))
        return QStringLiteral("Default");
    return file.trimmed();
}

} // namespace UserProfile
