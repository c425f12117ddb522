#pragma once

#include <QString>

#include <functional>

class TCatalog;
class TIniMemo;
class TLoginSession;
class TQuilLookupCache;
class TQuilPermission;
class TFilterTable;
class TSettingsStore;
class QWidget;
namespace Engine {
class Database;
class Dataset;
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
    TQuilLookupCache *lookupCache = nullptr; // the program's lookup cache (TQuilLookupCache::instance())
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
    // Ends the program; called when a table the window opens has damaged
    // indexes that could not be regenerated (the user was asked about a repair).
    std::function<void()> endProgram;
    // The start-up windows the main window also opens from its menus; each
    // may be missing, and its menu item is then disabled. `atStartup` is true
    // for the opening at the end of the main window's creation, which shows
    // the read-me only when a new one is out and the welcome only when the
    // user wants it.
    std::function<void(QWidget *parent, bool atStartup)> showReadme;
    std::function<void(QWidget *parent, bool atStartup)> showWelcome;
    // The backup reminder: from the menu always, on exit only when a backup is due.
    std::function<void(QWidget *parent, bool atExit)> showBackupReminder;
    // Opens the Customize Work Request dialog (the detail layer's); the
    // window's own work request table follows the saved form. Missing: the
    // Admin menu's item stays disabled.
    std::function<void(QWidget *parent, Engine::Dataset *workRequests)> customizeWorkRequest;
    // The change history window (the detail layer's) on a work request ID.
    // `show` true opens it (Tools > Change History); false only brings an
    // open, shown window to the row the view moved to. Missing: the Tools
    // menu's item stays disabled.
    std::function<void(QWidget *parent, qint64 id, bool show)> showChangeHistory;
    // The detail window (the detail layer's) on a work request: "-1" starts a
    // new one, "0" keeps the record it shows, any other text is an ID.
    // `recordSet` is the record set the window moves in (it copies the
    // definition). `show` false only re-targets a window that is open and
    // shown. Returns false when no detail window took it. Missing: New and
    // Open stay disabled.
    std::function<bool(QWidget *parent, const QString &idText, bool show, const TFilterTable *recordSet)> openDetail;
    // Whether the detail window is shown and is the active window.
    std::function<bool()> detailWindowActive;
    // Gives the main work-request table the installation's display widths
    // ("<table>:DefaultWidths"); may be missing.
    std::function<void(Engine::Dataset &workRequests)> applyDefaultWidths;
};
