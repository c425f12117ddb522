#pragma once

#include "access/connection_log.h"
#include "access/login_info.h"
#include "platform/crypto/password_hash.h"
#include "database/engine_setup.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

class TCatalog;
class TIniMemo;
class TQuilPermission;
class TSettingsStore;

namespace Engine {
class Database;
class MemoFieldLink;
class Table;
} // namespace Engine

// What a login works with. Pointers left null take the program's own objects
// (catalog, permission, login information); database, registry and user
// settings must be given.
struct TLoginEnvironment
{
    Engine::Database *database = nullptr;
    const TCatalog *catalog = nullptr;
    TSettingsStore *registry = nullptr;   // [Login] LoginID and AutomaticLogin
    TIniMemo *userSettings = nullptr;     // bound to the user's _Settings field
    TIniMemo *systemSettings = nullptr;   // optional: marked for reload at each login
    TQuilPermission *permission = nullptr;
    TLoginInfo *info = nullptr;
    QString networkUserName;              // the operating-system account, upper-cased
    bool sqlMode = false;
    QString defaultTabSettingsFile;
    EngineSetup::TRecoveryContext recovery; // for opening the user table
    // Runs on the user table before it first opens: start-up attaches its
    // write handlers (transactions, key padding) here.
    std::function<void(Engine::Table &)> preparePeople;
    int passwordIterations = PasswordHash::DefaultIterations;
    TConnectionLog::Clock clock;          // connection times; default: now
};

// The login of a client session, without its window: who may log in, with
// what password, automatically or through the dialog; loading the user's
// group, profile and settings; recording the connection; a later change of
// user. TLoginForm shows it; tests drive it directly.
//
// Passwords are checked against salted hashes (see password_hash.h); the
// typed text is never kept, traced or logged. A user logs in automatically
// only when the row's _Net_Login names this session's operating-system
// account. With no People rows at all, the first login creates the ADMIN row
// (group System) with the password the administrator chooses there. A new
// installation never starts that way (kest-setup creates ADMIN with a
// password); this is for a user table emptied or made by other means.
class TLoginSession
{
public:
    // The dialog's results, as the callers of a login know them.
    enum Result { ResultOk = 1, ResultCancel = 2, ResultFailed = 3 };

    // What the dialog does after OK.
    enum class Outcome {
        LoggedIn, // close with OK
        TryAgain, // "Invalid Login" was shown: select the password
        EnterUserId, // no user ID: back to that field
        TooManyFailures, // the fourth failure: close with the failure result
        ChoosePassword, // no users yet, or ADMIN alone without a password: ask for the new ADMIN password twice
    };

    // Failures after which the dialog ends.
    static constexpr int MaxFailures = 4;

    explicit TLoginSession(const TLoginEnvironment &environment);
    ~TLoginSession();

    TLoginSession(const TLoginSession &) = delete;
    TLoginSession &operator=(const TLoginSession &) = delete;

    // The whole login: prepares, tries the automatic login unless forced,
    // else runs showDialog (which returns one of the results).
    int login(bool forceDialog, const std::function<int()> &showDialog);
    // A change of user from a window: a forced login that, when it does not
    // succeed, gives back the previous user and group ("Invalid User ID"
    // unless cancelled).
    int changeUser(const std::function<int()> &showDialog);

    // The steps of a login, for the dialog and tests.
    // Opens the user table and presets the user ID and note; false (after a
    // message) when the users cannot be read.
    bool prepare();
    // True when the user logged in without the dialog.
    bool tryAutomaticLogin();
    // The dialog is showing: counters and the logged-in state start afresh.
    void beginDialog();
    // OK pressed. With no users yet, the password and its confirmation become the ADMIN password.
    Outcome validate(const QString &password, const QString &confirmation = QString());
    void cancel();

    // What the dialog shows.
    QString loginId() const { return m_loginId; }
    void setLoginId(const QString &loginId) { m_loginId = loginId; }
    QString note() const { return m_note; }
    QString caption() const { return m_caption; }
    bool automaticLogin() const { return m_automaticLogin; }
    void setAutomaticLogin(bool on) { m_automaticLogin = on; }
    // The "Log In Automatically" box: never for Admin, and not after a refused automatic login.
    bool automaticLoginEditable() const;
    // No users yet, or ADMIN alone without a password: the dialog asks for the new password twice.
    bool choosingFirstPassword() const { return m_choosingFirstPassword; }
    int failedAttempts() const { return m_info->failedAttempts; }

    // Writes the user's settings text back into the _Settings field of the
    // user's People row when it changed since the login loaded it (or since
    // the last store). Only that field is written, and only where it still
    // holds what was read; a section another session changed meanwhile is
    // kept unless this session changed the same section. False (after the
    // message "Cannot Save User Settings") when the row cannot be written.
    bool storeUserSettings();

    // The session ends: the user's settings are stored and the logout recorded.
    void logout();
    // Removes the connection rows of this session.
    void recordLogout();
    QStringList connectedUsers() { return m_connections.connectedUsers(); }
    // The Clear Users command: needs the current group's Edit Rules right.
    void clearConnections() { m_connections.clearConnections(*m_permission); }
    TConnectionLog &connections() { return m_connections; }

    // The user table, on the logged-in user's row once a login succeeded.
    Engine::Table *peopleTable() const { return m_people.get(); }
    const TLoginInfo &info() const { return *m_info; }

    // Runs after the user's row and settings are loaded, before the login is
    // recorded: the owners of the user's other settings read them here.
    std::function<void(TLoginSession &)> afterLoadUser;

private:
    void openPeople();
    qint64 countPeople(bool activeOnly);
    bool findUser(const QString &userId);
    bool isAdmin(const QString &userId) const;
    void loadUser();
    void finish();
    void storeStrongerPassword(const QString &password);
    bool createFirstAdministrator(const QString &password);
    Outcome failure();
    Outcome withoutPassword(const QString &password, const QString &confirmation, bool choosing);
    QString field(const QString &name) const;
    bool writeUserSettings();

    TLoginEnvironment m_env;
    const TCatalog *m_catalog;
    TQuilPermission *m_permission;
    TLoginInfo *m_info;
    TConnectionLog m_connections;
    std::unique_ptr<Engine::Table> m_people;
    std::unique_ptr<Engine::MemoFieldLink> m_settingsLink;
    // The user settings text as the user's row held it when last loaded or stored.
    QStringList m_storedSettings;

    QString m_loginId;
    QString m_note;
    QString m_caption;
    bool m_automaticLogin = false;
    bool m_automaticLoginRefused = false;
    bool m_choosingFirstPassword = false;
};
