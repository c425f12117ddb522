#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class TIniMemo;
class TSettingsStore;

// When the main window closes, a user of the embedded database is reminded
// to back it up once the last backup (written by the administration utility
// to [Database Admin] LastBackup of KestSys.ini) is as old as the user's
// reminder interval (per-user [Database Admin] Reminder in days, default 1,
// 0 never). A backup of unknown date is always due. SQL servers are backed up
// by their own means: no reminder there.
namespace BackupReminder {

constexpr int Undetermined = -1;

// Whole days from the last backup (a day number, 0 for none) to now.
int age(double lastBackup, const QDateTime &now);
// Undetermined when the date is missing, zero or unreadable.
int lastBackupAge(TIniMemo &systemSettings, const QDateTime &now);
bool due(int interval, int age);

int interval(TSettingsStore &registry);
void storeInterval(TSettingsStore &registry, int days);

// Whether the reminder opens now; `age` receives the backup's age.
bool shouldOpen(bool sqlMode, TSettingsStore &registry, TIniMemo &systemSettings, const QDateTime &now,
                int *age = nullptr);

// "Backup is 3 day(s) old." or "The last backup date cannot be determined."
QString ageText(int age);
// "Never!", "Every Day", "After 2 Days" ... "After 5 Days": the index is the interval in days.
QStringList intervalChoices();

} // namespace BackupReminder
