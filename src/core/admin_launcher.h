#pragma once

#include <QString>
#include <QStringList>

// Starting the administration utility from the client: with the server
// directory, the settings file and a task number (1 backups and the database
// utility, 2 with "/Repair" after an index error), as arguments of its own,
// never through a shell. The client does not wait for it.
namespace AdminLauncher {

QStringList arguments(const QString &serverDirectory, const QString &settingsFile, int task,
                      const QString &extra = QString());
// kestadm beside the running program; KEST_KESTADM_PROGRAM names another (tests, packaging).
QString program();
// False when it could not be started.
bool start(const QString &serverDirectory, const QString &settingsFile, int task, const QString &extra = QString());

} // namespace AdminLauncher
