#pragma once

#include "core/kest_param.h"
#include "database/database_location.h"
#include "database/sql_connect.h"
#include "database/oracle_key_padding.h"
#include "database/sql_transactions.h"
#include "mainview/main_view_environment.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class SqlDialect;
class TChangePoll;
class TConnectionWatch;
class TFilterTable;
class TIniMemo;
class TLoginSession;
class TQuilLookupCache;
class TSettingsStore;
class TWatchTimer;
struct TStartupState;

namespace Engine {
class Database;
class Dataset;
class Session;
class Table;
} // namespace Engine

// The client's start-up and shutdown without windows, step by step. The
// program (src/apps/kest) runs the steps in order and shows the windows in
// between; a step that returns false has told the user why and the program
// must end; errors that are not handled here are thrown to the application's
// exception handler, which ends the program while start-up runs.
//
// The steps fill the process-wide startupState(), the catalog, the filter
// hooks and the login information, and own what lives as long as the
// program: the system settings, the per-user store, the user settings, the
// engine session, the read-only work-request view and the watch timer.
class TStartupSequence
{
public:
    // `registry` is the per-user store; null takes the user's own.
    explicit TStartupSequence(std::unique_ptr<TSettingsStore> registry = nullptr);
    ~TStartupSequence();

    TStartupSequence(const TStartupSequence &) = delete;
    TStartupSequence &operator=(const TStartupSequence &) = delete;

    // Reading the command line; false after "Required Argument Missing".
    bool parseCommandLine(const QStringList &arguments);
    const TKestParams &params() const { return m_parser.Params(); }

    // The program file must be named kest; "Invalid File Name" otherwise.
    static bool programNameAccepted(const QString &programFile);
    bool checkProgramName(const QString &programFile);

    // The program and server directories, Kest.ini's ServerPath, the settings
    // file and the attachment folder.
    void locateServerDirectory(const QString &programDirectory);
    // Opens KestSys.ini, after checking that it and the server directory are there.
    void openSystemSettings();
    // Throws "Initialization Error: Cannot Access ..." for a missing directory or file.
    static void verifyAccess(const QString &serverDirectory, const QString &settingsFile);
    // Database level, SQL mode and driver type; the catalog and the filter hooks.
    void setUpCatalog();
    // Mail and rename switches, the server directory as KestSys.ini knows it,
    // the print templates, Default.atp, the database folders, the help file.
    // Missing Default.atp or help file are reported and start-up goes on.
    void readInstallationSettings();
    // A newer client in the server directory is announced, never run from there.
    void announceClientUpdate(const QString &programFile);
    // The network control folder, the driver check, the session and the database connections.
    bool prepareEngine();
    // The read-only work-request view, the lookup cache (the program's, and
    // the Filter dialog's source of values) and the watch timer, which checks
    // the schedule at once.
    bool openTables();
    // The login; `dialog` shows the login window for the session (it may log
    // in automatically without showing anything) and returns its result.
    bool login(const std::function<int(TLoginSession &)> &dialog);
    // After the message loop: the user settings stored, the logout recorded, the session closed.
    void finish();

    // What the main window gets (the window callbacks are the program's to add).
    TMainViewEnvironment environment() const;

    // What start-up attaches to the tables it opens for writing, the user
    // table and the work-request view: the transaction handlers when rows
    // are written in explicit transactions (SQL mode, and a driver that asks
    // for them or ForceTransactions), the padding of empty key strings where
    // the server stores an empty text as NULL (Oracle).
    struct WriteHandlers
    {
        bool transactions = false;
        bool keyPadding = false;
    };
    static WriteHandlers writeHandlersFor(bool sqlMode, const TQuilSQLConnect &connect);
    // How they are attached; tests put recorders here to see where they go.
    std::function<void(Engine::Dataset &, Engine::Database &)> installTransactions = SqlTransactions::install;
    std::function<void(Engine::Table &, const SqlDialect &)> installKeyPadding = OracleKeyPadding::install;

    TStartupState &state() const;
    TIniMemo &systemSettings() const { return *m_systemSettings; }
    TSettingsStore &registry() const { return *m_registry; }
    TIniMemo &userSettings() const { return *m_userSettings; }
    Engine::Session &session() const { return *m_session; }
    Engine::Database *database() const { return m_database; }
    TLoginSession *loginSession() const { return m_login.get(); }
    TFilterTable *workRequestView() const { return m_workRequests.get(); }
    TQuilLookupCache *lookupCache() const { return m_lookupCache.get(); }
    TWatchTimer *watchTimer() const { return m_watchTimer.get(); }
    TConnectionWatch *connectionWatch() const { return m_connectionWatch.get(); }
    const TQuilSQLConnect &sqlConnect() const { return m_sqlConnect; }
    const DatabaseLocation::TDatabaseDirectories &databaseDirectories() const { return m_directories; }

private:
    Engine::ConnectionParams connectionParams() const;
    void installFilterHooks();
    void attachWriteHandlers(Engine::Table &table);
    void setUpLookupCache();
    void loadFormDefinition();
    void endLookupCache();
    void traceServerInformation();

    TKestParam m_parser;
    std::unique_ptr<TSettingsStore> m_registry;
    std::unique_ptr<TIniMemo> m_systemSettings;
    std::unique_ptr<TIniMemo> m_userSettings;
    TQuilSQLConnect m_sqlConnect;
    DatabaseLocation::TDatabaseDirectories m_directories;
    std::unique_ptr<Engine::Session> m_session;
    Engine::Database *m_database = nullptr;
    std::unique_ptr<Engine::Table> m_changeHistory;
    std::unique_ptr<TFilterTable> m_workRequests;
    std::unique_ptr<TQuilLookupCache> m_lookupCache;
    std::unique_ptr<TChangePoll> m_changePoll;
    std::unique_ptr<TWatchTimer> m_watchTimer;
    std::unique_ptr<TConnectionWatch> m_connectionWatch;
    std::unique_ptr<TLoginSession> m_login;
    bool m_finished = false;
};
