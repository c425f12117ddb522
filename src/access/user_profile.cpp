#include "access/user_profile.h"

#include <QDir>

namespace UserProfile {

namespace {

bool isDefaultFile(const QString &file, const QString &defaultTabSettingsFile)
{
    return file.trimmed().isEmpty()
        || (!defaultTabSettingsFile.isEmpty() && QDir::cleanPath(file.trimmed()) == QDir::cleanPath(defaultTabSettingsFile));
}

} // namespace

TUserProfile fromRow(const QString &file, int type, const QString &defaultTabSettingsFile)
{
    TUserProfile profile{file.trimmed(), type == 0 ? int(ProfileDefault) : type};
    if (profile.file.isEmpty() && profile.type != ProfilePrivate)
        profile = {defaultTabSettingsFile, ProfileDefault};
    return profile;
}

QString display(const QString &file, int type, const QString &defaultTabSettingsFile)
{
    if (type == ProfilePrivate)
        return QStringLiteral("Private");
    if (type == 0 || type == ProfileDefault || isDefaultFile(file, defaultTabSettingsFile))
        return QStringLiteral("Default");
    return file.trimmed();
}

} // namespace UserProfile
