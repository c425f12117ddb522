/*
 * Decides whether the backup reminder opens, from the age in whole days of the last recorded
 * backup and the user's reminder interval. shouldOpen brings these together: it reads the
 * interval, then the backup date, and asks due; the text helpers word the age and the interval
 * choices.
 */
#include "startup/backup_reminder.h"

#include "core/day_number.h"
#include "core/ini_memo.h"
#include "core/settings_store.h"

#include <cmath>

namespace BackupReminder {

namespace {
const QString Section = QStringLiteral("Database Admin");
} // namespace

int age(double lastBackup, const QDateTime &now)
{
    // Zero or a non-finite stamp counts as no backup.
    if (lastBackup == 0 || !std::isfinite(lastBackup))
        return Undetermined;
    // Whole days elapsed: a stamp of 44997.5 at day number 45000.75 gives floor(3.25) = 3.
    const double days = std::floor(DayNumber::fromDateTime(now) - lastBackup);
    // A backup stamped ahead of this workstation's clock is as fresh as can be.
    return days < 0 ? 0 : int(std::min(days, 1e6));
}

int lastBackupAge(TIniMemo &systemSettings, const QDateTime &now)
{
    return age(systemSettings.ReadDateTime(Section, QStringLiteral("LastBackup"), 0), now);
}

bool due(int interval, int age)
{
    // Interval 0 never reminds; an unknown age always does. With interval 2, an age of 1 is not
    // due and an age of 2 is.
    return interval != 0 && (age == Undetermined || age >= interval);
}

int interval(TSettingsStore &registry)
{
    return registry.ReadInteger(Section, QStringLiteral("Reminder"), 1);
}

void storeInterval(TSettingsStore &registry, int days)
{
    registry.WriteInteger(Section, QStringLiteral("Reminder"), days);
}

bool shouldOpen(bool sqlMode, TSettingsStore &registry, TIniMemo &systemSettings, const QDateTime &now, int *ageOut)
{
    if (sqlMode)
        return false;
    const int days = interval(registry);
    if (days == 0)
        return false;
    const int backupAge = lastBackupAge(systemSettings, now);
    // ageOut is left untouched when the function returns earlier, in SQL mode or with interval 0.
    if (ageOut)
        *ageOut = backupAge;
    return due(days, backupAge);
}

QString ageText(int age)
{
    return age == Undetermined ? QStringLiteral("The last backup date cannot be determined.")
                               : QStringLiteral("Backup is %1 day(s) old.").arg(age);
}

QStringList intervalChoices()
{
    return {QStringLiteral("Never!"),       QStringLiteral("Every Day"),    QStringLiteral("After 2 Days"),
            QStringLiteral("After 3 Days"), QStringLiteral("After 4 Days"), QStringLiteral("After 5 Days")};
}

} // namespace BackupReminder
