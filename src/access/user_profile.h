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

// Bit 0x8000 of the stored _Profile_Type belongs to the notification
// settings (the user's mail choices are consulted); the other bits are the
// profile type.
constexpr int NotificationFlag = 0x8000;

// The profile type of a stored _Profile_Type, the notification flag left out.
int typeOf(int storedType);
// What to store in _Profile_Type for a new profile type: the notification
// flag of the stored value is kept.
int storedType(int oldStoredType, int type);

// Whether a profile file names the installation's default tab settings file
// (an empty name does too). A relative name is taken in the folder of the
// default file, where the installation keeps its tab files.
bool isDefaultFile(const QString &file, const QString &defaultTabSettingsFile);

// The profile a login takes from the People row (the stored _Profile_Type):
// type 0 counts as Default; without a file and unless Private, the default
// tab settings file as Default; a named file that is the default file is
// Default too, so that no save of the user's tabs overwrites the shared file.
TUserProfile fromRow(const QString &file, int storedType, const QString &defaultTabSettingsFile);

// What the People grid shows: "Default", "Private" or the profile file. A
// user without a file, or with the default file, shows as Default unless the
// profile is Private (private data lives in the row, not in a file).
QString display(const QString &file, int storedType, const QString &defaultTabSettingsFile);

} // namespace UserProfile
