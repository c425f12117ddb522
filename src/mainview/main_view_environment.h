#pragma once

#include <QString>

#include <functional>

class TCatalog;
class TIniMemo;
class TLoginSession;
class TQuilPermission;
class TSettingsStore;
namespace Engine {
class Database;
}

// What the main window works with, handed over by start-up once the user is
// logged in. Everything here outlives the window.
struct TMainViewEnvironment
{
    Engine::Database *database = nullptr;
    const TCatalog *catalog = nullptr;
    TIniMemo *systemSettings = nullptr;   // KestSys.ini
    TIniMemo *userSettings = nullptr;     // the logged-in user's settings text
    TSettingsStore *registry = nullptr;   // the per-user key
    TQuilPermission *permission = nullptr;
    TLoginSession *login = nullptr;       // the user table and a later change of user
    bool sqlMode = false;
    QString defaultTabSettingsFile;       // empty when the installation has none
    QString helpFile;                     // empty when missing
    QString serverDirectory;
    // Shows the login dialog for a change of user; returns the dialog's result
    // (1 OK). Start-up provides it so the main window needs no login window.
    std::function<int()> changeUser;
    // Starts the administration utility with a task number (1 backup and
    // database utility) and an extra argument.
    std::function<void(int task, const QString &extra)> startAdministration;
};
