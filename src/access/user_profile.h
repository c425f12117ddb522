#pragma once

#include <QString>

// A user's profile: which record-set tab settings the main view loads for
// the user. Type 1 is the installation's default tab settings file, type 2
// the user's private data, any other type the named profile file.
enum ProfileType {
    ProfileDefault = 1,
    ProfilePrivate = 2,
};

struct TUserProfile
{
    QString file;
    int type = ProfileDefault;

    bool operator==(const TUserProfile &) const = default;
};

namespace UserProfile {

// The profile a login takes from the People row: type 0 counts as Default;
// without a file and unless Private, the default tab settings file as Default.
TUserProfile fromRow(const QString &file, int type, const QString &defaultTabSettingsFile);

// What the People grid shows: "Default", "Private" or the profile file. A
// user without a file, or with the default file, shows as Default unless the
// profile is Private (private data lives in the row, not in a file).
QString display(const QString &file, int type, const QString &defaultTabSettingsFile);

} // namespace UserProfile
