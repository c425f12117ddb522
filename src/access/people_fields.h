#pragma once

#include <QString>

#include <functional>

class TCatalog;
class TQuilPermission;

namespace Engine {
class Dataset;
}

// What grids of the People table show beyond the stored fields: the profile
// as a text (`_Tab_Settings`, in the place of _Inactive) and a hidden status
// number (`_User_Type`); the profile and settings fields and the password stay
// hidden.
namespace PeopleFields {

// The status number: 0 for the user "Admin", 1 for an inactive user, 3 when
// the user's group has a level below 0 (Guest, or a name that is not a group),
// 2 otherwise.
int userType(const QString &userId, bool inactive, const QString &group, const TQuilPermission &permission);

// Adds both calculated fields to the closed dataset and computes them for each
// record; the field display is applied each time the dataset opens. Handlers
// the dataset already has keep running first. defaultTabSettingsFile is asked
// on each record, so a later change of the installation's default is seen.
void install(Engine::Dataset &people, const TCatalog &catalog, const TQuilPermission &permission,
             std::function<QString()> defaultTabSettingsFile);

} // namespace PeopleFields
