/*
 * Adds two calculated fields to a People dataset and chains handlers onto its afterOpen and
 * onCalcFields events, running any handler already there first. On each open, some fields are
 * hidden and the tab-settings column is moved into the place of the inactive column. On each
 * record calculation, the tab-settings text comes from UserProfile::display and the status number
 * from userType. Field names come from the catalog and are captured by value. The permission
 * object is captured by reference, so it must outlive the dataset's handlers.
 */
#include "access/people_fields.h"

#include "access/permission.h"
#include "access/user_profile.h"
#include "database/catalog.h"
#include "platform/engine/dataset.h"
#include "platform/engine/field.h"

namespace PeopleFields {

namespace {

// Size of the tab-settings calculated field; the computed text is cut to this length so it fits.
constexpr int TabSettingsSize = 255;

// A field missing from the dataset reads as empty text here and as 0 in number, instead of
// failing.
QString text(const Engine::Dataset &dataset, const QString &field)
{
    const Engine::Field *found = dataset.findField(field);
    return found ? found->asString() : QString();
}

qint64 number(const Engine::Dataset &dataset, const QString &field)
{
    const Engine::Field *found = dataset.findField(field);
    return found ? found->asInteger() : 0;
}

void applyDisplay(Engine::Dataset &dataset, const TFieldNames &f)
{
    // Hides the profile, settings, password and status fields; any of them the dataset lacks is
    // skipped.
    for (const QString *hidden : {&f.profile, &f.profileInfo, &f.profileType, &f.settings, &f.password, &f.userType}) {
        if (Engine::Field *field = dataset.findField(*hidden))
            field->setVisible(false);
    }
    Engine::Field *tabSettings = dataset.findField(f.tabSettings);
    const Engine::Field *inactive = dataset.findField(f.inactive);
    // Placed already when the dataset opened before.
    if (!tabSettings || !inactive || tabSettings->position() + 1 == inactive->position())
        return;
    // The profile text takes the column of _Inactive; it and the columns after it move one on.
    const int place = inactive->position();
    // Example: inactive at 4 and tab settings at 9; every other field at 4 or beyond moves one on
    // (inactive becomes 5), then tab settings takes 4, which the check above then finds placed.
    for (const auto &field : dataset.fields()) {
        if (field.get() != tabSettings && field->position() >= place)
            field->setPosition(field->position() + 1);
    }
    tabSettings->setPosition(place);
}

} // namespace

// Admin is tested first, so even an inactive Admin gets 0; an inactive user gets 1 whatever the
// group.
int userType(const QString &userId, bool inactive, const QString &group, const TQuilPermission &permission)
{
    if (userId.trimmed().compare(TQuilPermission::Admin, Qt::CaseInsensitive) == 0)
        return 0;
    if (inactive)
        return 1;
    // levelOf gives Guest's -1 for an unknown group name, so such a user also gets 3.
    return permission.levelOf(group) < 0 ? 3 : 2;
}

void install(Engine::Dataset &people, const TCatalog &catalog, const TQuilPermission &permission,
             std::function<QString()> defaultTabSettingsFile)
{
    const TFieldNames f = catalog.fields();
    people.ensureCalculatedField(f.tabSettings, Engine::FieldType::String, TabSettingsSize);
    people.ensureCalculatedField(f.userType, Engine::FieldType::Integer);

    // The previous handler is copied before it is replaced so that it still runs ahead of the new
    // one.
    Engine::Dataset::Event previousAfterOpen = people.afterOpen;
    people.afterOpen = [previousAfterOpen, f](Engine::Dataset &dataset) {
        if (previousAfterOpen)
            previousAfterOpen(dataset);
        applyDisplay(dataset, f);
    };

    Engine::Dataset::Event previousCalc = people.onCalcFields;
    people.onCalcFields = [previousCalc, f, &permission, defaultTabSettingsFile](Engine::Dataset &dataset) {
        if (previousCalc)
            previousCalc(dataset);
        // An unset function gives an empty default file; it is called for every record.
        const QString defaultFile = defaultTabSettingsFile ? defaultTabSettingsFile() : QString();
        dataset.fieldByName(f.tabSettings)
            ->setValue(UserProfile::display(text(dataset, f.profile), int(number(dataset, f.profileType)), defaultFile)
                           .left(TabSettingsSize));
        dataset.fieldByName(f.userType)
            ->setValue(userType(text(dataset, f.person), number(dataset, f.inactive) != 0, text(dataset, f.perm),
                                permission));
    };
}

} // namespace PeopleFields
