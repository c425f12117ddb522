/*
 * Runs a session's login against the People table. prepare opens the table, counts the users and
 * picks the ID to offer; login then tries an automatic login by network account before falling
 * back to a dialog. validate checks a typed password, creates a first ADMIN on an empty table, or
 * lets a sole administrator without a password choose one. Every successful path calls loadUser,
 * which fills the shared TLoginInfo and permission group, loads the user's settings text through
 * the memo link bound in openPeople, and records the connection; finish then writes the registry.
 * storeUserSettings merges this session's settings changes with what others stored meanwhile, and
 * logout stores them before removing the connection rows.
 */
#include "access/login_session.h"

#include "access/password_field.h"
#include "access/permission.h"
#include "access/settings_text_merge.h"
#include "core/ini_memo.h"
#include "core/kest_error.h"
#include "core/message_box.h"
#include "core/settings_store.h"
#include "core/startup_state.h"
#include "core/trace.h"
#include "database/catalog.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/memo_field_link.h"
#include "platform/engine/query.h"
#include "platform/engine/table.h"

#include <utility>

namespace {

const QString LoginSection = QStringLiteral("Login");
// The ID given to the administrator, forced as the login ID whenever a first password is being
// chosen.
const QString AdminId = QStringLiteral("ADMIN");
// An administrator without a password is never let in on an empty one: the
// first login chooses it.
const QString NoAdminPasswordNote = QStringLiteral(
    "Note: There is no password for the ADMIN user yet. Choose one, enter it twice and press OK to log in.");
// kest-setup gives every new installation its ADMIN user; a user table
// without rows was emptied or made by other means, and the first login
// there makes the administrator.
const QString FirstPasswordNote =
    QStringLiteral("Note: There are no users yet: the user table is empty. Choose a password for the ADMIN "
                   "user, enter it twice and press OK to log in.");
const QString EmptyPeopleTrace =
    QStringLiteral("The People table is empty: this login creates the ADMIN user. kest-setup creates ADMIN "
                   "with a new installation, so this table was emptied or made by other means.");

// The common reaction when People cannot be opened or read, in prepare, tryAutomaticLogin and
// validate alike.
void cannotReadUsers()
{
    messageBox(QStringLiteral("Database Error"), QStringLiteral("Cannot read user information"), MsgIconStop);
}

// A KestError's own message is preferred; any other exception gives its what() text, decoded from
// the local 8-bit encoding.
QString errorText(const std::exception &error)
{
    if (const auto *kest = dynamic_cast<const KestError *>(&error))
        return kest->message();
    return QString::fromLocal8Bit(error.what());
}

} // namespace

// Catalog, permission and info each fall back to the program-wide instance when the environment
// leaves them null.
TLoginSession::TLoginSession(const TLoginEnvironment &environment)
    : m_env(environment)
    , m_catalog(environment.catalog ? environment.catalog : &catalog())
    , m_permission(environment.permission ? environment.permission : &quilPermission())
    , m_info(environment.info ? environment.info : &loginInfo())
    , m_connections(environment.database, *m_catalog, environment.sqlMode, environment.clock)
    , m_caption(KestTitles::Application + QStringLiteral(" Login"))
{
    // These three are dereferenced later without further checks, so their absence is refused here,
    // before any login is attempted.
    if (!m_env.database || !m_env.registry || !m_env.userSettings)
        throw KestError(QStringLiteral("A login needs a database, a registry and a user settings text."));
    // Upper-cased once here, so the comparison with the row's upper-cased netLogin in
    // tryAutomaticLogin ignores case.
    m_info->networkUserName = m_env.networkUserName.trimmed().toUpper();
}

TLoginSession::~TLoginSession()
{
    // The settings text is unbound only if it still points at this session's link, because the
    // link dies with the session. A text bound elsewhere is left alone.
    if (m_settingsLink && m_env.userSettings->MemoField() == m_settingsLink.get())
        m_env.userSettings->SetMemoField(nullptr);
}

// Returns ResultFailed when People cannot be read and ResultOk after an automatic login. Otherwise
// it returns the dialog's result, or ResultCancel when there is no dialog callback.
int TLoginSession::login(bool forceDialog, const std::function<int()> &showDialog)
{
    if (!prepare())
        return ResultFailed;
    if (!forceDialog && tryAutomaticLogin())
        return ResultOk;
    return showDialog ? showDialog() : ResultCancel;
}

int TLoginSession::changeUser(const std::function<int()> &showDialog)
{
    // The settings of the user who leaves are stored before another's are loaded.
    storeUserSettings();
    // A snapshot of the leaving user's info and group, restored unless the new login ends logged
    // in.
    const TLoginInfo previous = *m_info;
    const QString previousGroup = m_permission->groupName();
    const int result = login(true, showDialog);
    // Both the result and the logged-in flag must confirm the new user; either alone is not
    // enough.
    if (result == ResultOk && m_info->loggedIn)
        return result;
    *m_info = previous;
    m_permission->setGroup(previousGroup);
    // The user settings stay bound to the row of the user who is still logged in.
    try {
        // findUser moves the People cursor back to the previous user's row, which the memo link
        // reads and writes. An empty previous ID leaves the cursor where the failed login left it.
        if (!previous.userId.isEmpty())
            findUser(previous.userId);
    } catch (const std::exception &error) {
        trace(QStringLiteral("Login"), QStringLiteral("Cannot return to the previous user: ") + errorText(error));
    }
    // A cancelled dialog returns quietly; any other result that did not log in shows the message.
    if (result != ResultCancel)
        messageBox(QStringLiteral("Invalid User ID"), QStringLiteral("Invalid User ID"), MsgIconStop);
    return result;
}

bool TLoginSession::prepare()
{
    try {
        // The table is opened when it was never opened or has been closed; refresh then rereads
        // rows other sessions may have changed.
        if (!m_people || !m_people->isActive())
            openPeople();
        // openPeople leaves m_people null when the open fails, which is how that failure shows
        // here.
        if (!m_people)
            return false;
        m_people->refresh();
        m_note.clear();
        m_automaticLoginRefused = false;
        // An empty table, inactive rows included, starts first-password mode and forces the ADMIN
        // ID below.
        m_choosingFirstPassword = countPeople(false) == 0;
        // The ID written by finish after the last successful non-administrator login, or empty.
        m_loginId = m_env.registry->ReadString(LoginSection, QStringLiteral("LoginID"), QString());
        if (m_choosingFirstPassword) {
            trace(QStringLiteral("Login"), EmptyPeopleTrace);
            m_loginId = AdminId;
            m_note = FirstPasswordNote;
        } else if (countPeople(true) == 1) {
            // The only active user of a new installation is its administrator.
            m_people->first();
            // With People indexed on the inactive flag then person, first() reaches the sole
            // active user. Its first field is read as the user ID, as in loadUser.
            const QString onlyUser = m_people->field(0)->asString().trimmed();
            if (isAdmin(onlyUser)) {
                m_loginId = AdminId;
                // A sole administrator with no password is sent to choose one instead of typing
                // one.
                if (PasswordHash::isNoPassword(field(m_catalog->fields().password))) {
                    m_choosingFirstPassword = true;
                    m_note = NoAdminPasswordNote;
                }
            }
        }
        // Read from this workstation's registry, defaulting to off; finish writes it back after a
        // non-administrator login.
        m_automaticLogin = m_env.registry->ReadBool(LoginSection, QStringLiteral("AutomaticLogin"), false);
        m_info->automaticLogin = m_automaticLogin;
        return true;
    } catch (const std::exception &error) {
        trace(QStringLiteral("Login"), errorText(error));
        cannotReadUsers();
        return false;
    }
}

void TLoginSession::openPeople()
{
    const TFieldNames &f = m_catalog->fields();
    auto people = std::make_unique<Engine::Table>(m_env.database, m_catalog->tableName(CatalogTable::People));
    // Active users first, each user once under the case-insensitive key order.
    people->setIndexFieldNames(f.inactive + u';' + f.person);
    // The optional hook can adjust the table before it is opened.
    if (m_env.preparePeople)
        m_env.preparePeople(*people);
    if (!EngineSetup::openTableWithRecovery(*people, m_env.recovery))
        return;
    // Falls back to a field named "_Settings". With neither field present no link is made, and the
    // user settings stay unbound.
    Engine::Field *settings = people->findField(f.settings);
    if (!settings)
        settings = people->findField(QStringLiteral("_Settings"));
    if (settings) {
        m_settingsLink = std::make_unique<Engine::MemoFieldLink>(settings);
        m_env.userSettings->SetMemoField(m_settingsLink.get());
    }
    // Kept only after a successful open, so a non-null m_people always means the open succeeded.
    m_people = std::move(people);
}

qint64 TLoginSession::countPeople(bool activeOnly)
{
    const TFieldNames &f = m_catalog->fields();
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + m_catalog->tableName(CatalogTable::People);
    // Active means an inactive flag that is null or 0. For example, three rows with one flagged 1
    // count 2 active and 3 in all.
    if (activeOnly)
        sql += QStringLiteral(" WHERE %1 IS NULL OR %1 = 0").arg(f.inactive);
    Engine::Query query(m_env.database, sql);
    query.open();
    return query.field(0)->asInteger();
}

// Tries the key (0, id) and then (null, id), so a flag that was never set still counts as active.
// A row flagged 1 matches neither, and a blank ID matches nothing.
bool TLoginSession::findUser(const QString &userId)
{
    const QString id = userId.trimmed();
    if (id.isEmpty())
        return false;
    // Only active users: _Inactive 0, or never set.
    return m_people->findKey({0, id}) || m_people->findKey({QVariant(), id});
}

bool TLoginSession::isAdmin(const QString &userId) const
{
    // Compared case-insensitively after trimming, so " admin" counts as the administrator.
    return userId.trimmed().compare(TQuilPermission::Admin, Qt::CaseInsensitive) == 0;
}

bool TLoginSession::automaticLoginEditable() const
{
    // The administrator never gets the automatic-login choice, and neither does a user refused
    // automatic login during this preparation.
    return !isAdmin(m_loginId) && !m_automaticLoginRefused;
}

QString TLoginSession::field(const QString &name) const
{
    // A missing field gives empty text rather than an error, so optional columns can be read
    // freely.
    const Engine::Field *found = m_people->findField(name);
    return found ? found->asString() : QString();
}

bool TLoginSession::tryAutomaticLogin()
{
    // Both a network account name and the workstation's setting are needed; otherwise the dialog
    // decides.
    if (m_info->networkUserName.isEmpty() || !m_automaticLogin)
        return false;
    try {
        if (!findUser(m_loginId))
            return false;
        // The ID is taken from the row found, not from the registry text, so it carries the stored
        // spelling.
        const QString userId = m_people->field(0)->asString().trimmed();
        // The administrator logs in automatically only while it is the sole active user.
        if (isAdmin(userId) && countPeople(true) != 1)
            return false;
        // The row must name this account: a workstation setting alone never
        // lets anyone in without a password.
        const QString netLogin = field(m_catalog->fields().netLogin).trimmed().toUpper();
        // Both sides are upper-cased. For example, a row holding "jsmith " matches a session
        // account "jsmith".
        if (netLogin != m_info->networkUserName) {
            // The refusal also turns off automaticLoginEditable for the dialog that follows.
            m_automaticLoginRefused = true;
            const QString reason = netLogin.isEmpty()
                ? userId + QStringLiteral(" has no network name for automatic login; an administrator must set one.")
                : userId + QStringLiteral(" can only autologin from a PC with a network name: ") + netLogin + u'.';
            messageBox(QStringLiteral("Cannot Autologin"), QStringLiteral("Cannot autologin user.\r\r") + reason,
                       MsgIconStop);
            return false;
        }
        // A person without a password logs in nowhere, not even automatically:
        // the dialog says why.
        if (PasswordField::isEmpty(*m_people->fieldByName(m_catalog->fields().password))) {
            trace(QStringLiteral("Login ") + userId, QStringLiteral("No password set: no automatic login"));
            // No message box here: login goes on to the dialog, which explains the missing
            // password.
            return false;
        }
        loadUser();
        // finish writes the registry only when loggedIn is set, so the flag has to be set before
        // it is called.
        m_info->loggedIn = true;
        finish();
        return true;
    } catch (const std::exception &error) {
        trace(QStringLiteral("Login"), errorText(error));
        cannotReadUsers();
        return false;
    }
}

void TLoginSession::beginDialog()
{
    // Each dialog starts its own count toward MaxFailures.
    m_info->failedAttempts = 0;
    m_info->loggedIn = false;
    m_caption = KestTitles::Application + QStringLiteral(" Login");
}

void TLoginSession::cancel()
{
    m_info->loggedIn = false;
}

TLoginSession::Outcome TLoginSession::validate(const QString &password, const QString &confirmation)
{
    const TFieldNames &f = m_catalog->fields();
    try {
        if (!m_people || !m_people->isActive())
            openPeople();
        if (!m_people) {
            cannotReadUsers();
            return Outcome::TryAgain;
        }
        // The active count is traced only; the counts that decide anything are taken below.
        trace(QStringLiteral("TabPeople"), QStringLiteral("Count=%1").arg(countPeople(true)));
        m_people->refresh();
        // Trimmed on every attempt, and upper-cased except on Oracle, before any lookup.
        m_loginId = m_loginId.trimmed();
        // Oracle keeps user IDs as typed; everywhere else they are capitals.
        if (!m_catalog->isOracle())
            m_loginId = m_loginId.toUpper();

        // Counted again on each attempt, because prepare's count may be out of date by the time
        // the dialog returns.
        if (countPeople(false) == 0) {
            // On a table found empty only now, the first attempt asks for a password instead of
            // checking one.
            if (!m_choosingFirstPassword) {
                m_choosingFirstPassword = true;
                m_loginId = AdminId;
                m_note = FirstPasswordNote;
                return Outcome::ChoosePassword;
            }
            // An empty password or a different confirmation keeps the dialog choosing.
            if (password.isEmpty() || password != confirmation) {
                messageBox(QStringLiteral("Invalid Login"),
                           password.isEmpty() ? QStringLiteral("Please choose a password for the ADMIN user.")
                                              : QStringLiteral("The two passwords differ. Please enter them again."),
                           MsgIconStop);
                return Outcome::ChoosePassword;
            }
            // A false result means another session added a user meanwhile; the code then falls
            // through to the ordinary check below.
            if (createFirstAdministrator(password) && findUser(AdminId)) {
                m_choosingFirstPassword = false;
                m_note.clear();
                loadUser();
                m_info->loggedIn = true;
                finish();
                return Outcome::LoggedIn;
            }
        }
        // Another session may have created the first users meanwhile.
        const bool choosing = std::exchange(m_choosingFirstPassword, false);

        // The flag has just been reset, so only withoutPassword can put the dialog back into
        // choosing mode.
        const bool found = findUser(m_loginId);
        trace(QStringLiteral("Login ") + m_loginId, found ? QStringLiteral("Found=true") : QStringLiteral("Found=false"));
        // A found user with no password is handled before any check, so an empty password never
        // matches.
        if (found && PasswordField::isEmpty(*m_people->fieldByName(f.password)))
            return withoutPassword(password, confirmation, choosing);
        // The password is checked before anything of the user is loaded or recorded.
        PasswordHash::Match match = PasswordHash::Match::No;
        // An unknown user keeps the result No, so it takes the same path and counts as a failure
        // just like a wrong password.
        if (found)
            match = PasswordField::check(password, *m_people->fieldByName(f.password), m_env.passwordIterations);
        if (match == PasswordHash::Match::No) {
            ++m_info->failedAttempts;
            return failure();
        }
        // YesRehash is a correct password whose stored form is to be rewritten with the current
        // iteration count.
        if (match == PasswordHash::Match::YesRehash)
            storeStrongerPassword(password);
        loadUser();
        m_info->loggedIn = true;
        finish();
        return Outcome::LoggedIn;
    } catch (const std::exception &error) {
        trace(QStringLiteral("Login"), errorText(error));
        cannotReadUsers();
        return Outcome::TryAgain;
    }
}

// The row found has no password. Nobody logs in as that person on an empty
// one; only the administrator of an installation with no other active user
// chooses a password here (entered twice), as at the very first login.
TLoginSession::Outcome TLoginSession::withoutPassword(const QString &password, const QString &confirmation, bool choosing)
{
    const QString userId = m_people->field(0)->asString().trimmed();
    // Only a sole active administrator may choose a password here; everyone else is refused
    // further down.
    if (isAdmin(userId) && countPeople(true) == 1) {
        // The first pass only switches the dialog to choosing mode. The next validate arrives with
        // choosing set and stores the password.
        if (!choosing) {
            m_choosingFirstPassword = true;
            m_note = NoAdminPasswordNote;
            return Outcome::ChoosePassword;
        }
        // Set again so that any return below makes the next validate see choosing as true.
        m_choosingFirstPassword = true;
        if (password.isEmpty() || password != confirmation) {
            messageBox(QStringLiteral("Invalid Login"),
                       password.isEmpty() ? QStringLiteral("Please choose a password for the ADMIN user.")
                                          : QStringLiteral("The two passwords differ. Please enter them again."),
                       MsgIconStop);
            return Outcome::ChoosePassword;
        }
        try {
            m_people->edit();
            PasswordField::set(password, *m_people->fieldByName(m_catalog->fields().password), m_env.passwordIterations);
            m_people->post();
        } catch (const std::exception &error) {
            // A pending edit is cancelled so the table is not left in edit mode after the failure.
            if (m_people->isEditing())
                m_people->cancel();
            trace(QStringLiteral("Login"), errorText(error));
            messageBox(QStringLiteral("Invalid Login"),
                       QStringLiteral("The password of the ADMIN user could not be stored:\r\r") + errorText(error),
                       MsgIconStop);
            return Outcome::ChoosePassword;
        }
        m_choosingFirstPassword = false;
        m_note.clear();
        loadUser();
        m_info->loggedIn = true;
        finish();
        return Outcome::LoggedIn;
    }
    // A user without a password counts as a failed attempt, like a wrong password.
    ++m_info->failedAttempts;
    trace(QStringLiteral("Login ") + userId, QStringLiteral("No password set"));
    messageBox(QStringLiteral("No Password"),
               userId
                   + QStringLiteral(" has no password yet and cannot log in.\r\r"
                                    "An administrator must set a password for ")
                   + userId + QStringLiteral(" first."),
               MsgIconStop);
    // The same limit as in failure: the ID is cleared, and finish, with loggedIn false, resets the
    // info and sets the Guest group.
    if (m_info->failedAttempts >= MaxFailures) {
        m_loginId.clear();
        finish();
        return Outcome::TooManyFailures;
    }
    return Outcome::TryAgain;
}

TLoginSession::Outcome TLoginSession::failure()
{
    // Reaching MaxFailures clears the user, sets the Guest group and sets the caption to "Invalid
    // Password" through finish.
    if (m_info->failedAttempts >= MaxFailures) {
        m_loginId.clear();
        finish();
        return Outcome::TooManyFailures;
    }
    // With no ID typed, the dialog is asked for one instead of being told the password was wrong.
    if (m_loginId.isEmpty())
        return Outcome::EnterUserId;
    messageBox(QStringLiteral("Invalid Login"), QStringLiteral("Please Re-enter your Password."), MsgIconStop);
    return Outcome::TryAgain;
}

void TLoginSession::storeStrongerPassword(const QString &password)
{
    // A failure is traced and not shown; the user is already verified, so the login goes on.
    try {
        m_people->edit();
        PasswordField::set(password, *m_people->fieldByName(m_catalog->fields().password), m_env.passwordIterations);
        m_people->post();
    } catch (const std::exception &error) {
        if (m_people->isEditing())
            m_people->cancel();
        // The login goes on; the next one tries again.
        trace(QStringLiteral("Login"), QStringLiteral("The stored password could not be renewed: ") + errorText(error));
    }
}

bool TLoginSession::createFirstAdministrator(const QString &password)
{
    const TFieldNames &f = m_catalog->fields();
    try {
        // The new row has inactive set to 0, so findUser's (0, ADMIN) key finds it right after the
        // post.
        m_people->insert();
        m_people->fieldByName(f.person)->setValue(AdminId);
        m_people->fieldByName(f.firstName)->setValue(QStringLiteral("Administrator"));
        m_people->fieldByName(f.perm)->setValue(TQuilPermission::System);
        m_people->fieldByName(f.inactive)->setValue(0);
        m_people->fieldByName(f.profileType)->setValue(int(ProfileDefault));
        PasswordField::set(password, *m_people->fieldByName(f.password), m_env.passwordIterations);
        m_people->post();
        trace(QStringLiteral("Login"), QStringLiteral("First user ADMIN created on the empty People table"));
        return true;
    } catch (const Engine::EngineError &error) {
        // A key violation returns false so the caller finds the other session's user; other engine
        // errors go on to validate's handler.
        if (m_people->isEditing())
            m_people->cancel();
        // Someone else created the first user a moment earlier: log in as usual.
        if (error.code() == Engine::ErrorCode::KeyViolation)
            return false;
        throw;
    }
}

void TLoginSession::loadUser()
{
    const TFieldNames &f = m_catalog->fields();
    // The first field of the current row is the user ID, the same one findUser and
    // writeUserSettings look up.
    m_info->userId = m_people->field(0)->asString().trimmed();
    // A user with only one of the names shows without a stray blank.
    m_info->userName = (field(f.firstName) + u' ' + field(f.lastName)).trimmed();
    trace(QStringLiteral("Login"), QStringLiteral("Username=") + m_info->userName);

    // When the field exists, its text becomes the group. Only a missing field leads to Guest and
    // the warning.
    if (const Engine::Field *perm = m_people->findField(f.perm)) {
        m_permission->setGroup(perm->asString());
    } else {
        m_permission->setGroup(TQuilPermission::Guest);
        messageBox(QStringLiteral("Unknown Group"),
                   QStringLiteral("The user is registered with in unknown group name: ") + field(f.perm)
                       + QStringLiteral("\r\rAn administrator must change the users permission.\rThe user will be "
                                        "treated as a guest user.\rContact your database administrator for more "
                                        "information."),
                   MsgIconStop);
    }
    m_info->defaultProject = field(f.defaultProject);

    const Engine::Field *profileType = m_people->findField(f.profileType);
    // A missing profile type field counts as type 0.
    m_info->profile = UserProfile::fromRow(field(f.profile), profileType ? int(profileType->asInteger()) : 0,
                                           m_env.defaultTabSettingsFile);
    trace(QStringLiteral("Login"), QStringLiteral("ProfileFld=%1, profileInfoFld=%2, profileType=%3")
                                       .arg(m_info->profile.file, field(f.profileInfo))
                                       .arg(m_info->profile.type));

    // Only marked, so the system settings are reread on their next use.
    if (m_env.systemSettings)
        m_env.systemSettings->MarkForReload();

    TIniMemo &settings = *m_env.userSettings;
    // Without a link the text is emptied, so no settings from a previous user carry over.
    if (settings.MemoField())
        settings.LoadFromMemoField();
    else
        settings.SetText(QString());
    // The baseline that storeUserSettings compares against and that writeUserSettings merges from.
    m_storedSettings = settings.Lines();
    const QString section = QStringLiteral("Settings");
    m_info->toolBarHints = settings.ReadBool(section, QStringLiteral("ToolBarHints"), true);
    m_info->fieldHints = settings.ReadBool(section, QStringLiteral("FieldHints"), true);
    m_info->longHints = settings.ReadBool(section, QStringLiteral("LongHints"), true);
    // Read from the Private keys of the Mail and Templates sections, off unless set.
    m_info->privateMail = settings.ReadBool(QStringLiteral("Mail"), QStringLiteral("Private"), false);
    m_info->privateTemplates = settings.ReadBool(QStringLiteral("Templates"), QStringLiteral("Private"), false);
    trace(QStringLiteral("Login"), QStringLiteral("Load User Settings complete"));

    // The hook runs after the settings are loaded and before the connection is recorded.
    if (afterLoadUser)
        afterLoadUser(*this);
    // Recorded last, under the user ID just loaded; recordLogin first removes any pair this
    // session recorded before.
    m_connections.recordLogin(m_info->networkUserName, m_info->userId);
}

void TLoginSession::finish()
{
    // Every failed path ends here: the identity is cleared and the Guest group is set.
    if (!m_info->loggedIn) {
        m_info->userId.clear();
        m_info->userName.clear();
        m_info->defaultProject.clear();
        m_permission->setGroup(TQuilPermission::Guest);
        m_caption = QStringLiteral("Invalid Password");
        return;
    }
    m_info->automaticLogin = m_automaticLogin;
    // The administrator's logins never change the registry, so ADMIN is never remembered as the
    // login ID.
    if (!isAdmin(m_info->userId)) {
        m_env.registry->WriteBool(LoginSection, QStringLiteral("AutomaticLogin"), m_automaticLogin);
        m_env.registry->WriteString(LoginSection, QStringLiteral("LoginID"), m_info->userId);
    }
}

bool TLoginSession::storeUserSettings()
{
    TIniMemo &settings = *m_env.userSettings;
    // Returns true when there is nothing to store: no logged-in user, no link, or a text bound to
    // another field.
    if (!m_info->loggedIn || m_info->userId.isEmpty() || !m_people || !m_settingsLink
        || settings.MemoField() != m_settingsLink.get())
        return true;
    // Unchanged since the load or the last store, so nothing is written.
    if (SettingsTextMerge::sameSections(settings.Lines(), m_storedSettings))
        return true;
    try {
        return writeUserSettings();
    } catch (const std::exception &error) {
        if (m_people->isEditing())
            m_people->cancel();
        trace(QStringLiteral("User Settings"), errorText(error));
        messageBox(QStringLiteral("Cannot Save User Settings"),
                   QStringLiteral("The settings of ") + m_info->userId + QStringLiteral(" could not be saved in ")
                       + m_catalog->tableName(CatalogTable::People) + QStringLiteral(":\r\r") + errorText(error),
                   MsgIconStop);
        return false;
    }
}

bool TLoginSession::writeUserSettings()
{
    // Another session that wrote the field between our read and our write
    // makes the engine refuse the write; the merge then runs again.
    constexpr int Attempts = 3;
    TIniMemo &settings = *m_env.userSettings;
    const QStringList ours = settings.Lines();
    // The loop writes at most Attempts times; only a RecordChanged error sends it round again.
    for (int attempt = 1;; ++attempt) {
        // A fresh read of the row: what other sessions stored meanwhile.
        if (!m_people->locate({m_catalog->fields().person}, {m_info->userId}, Engine::LocateCaseInsensitive))
            throw KestError(QStringLiteral("The user is not found: ") + m_info->userId + u'.');
        TIniMemo stored;
        stored.SetText(m_settingsLink->text());
        const QStringList theirs = stored.Lines();
        // A three-way merge: the loaded baseline, this session's text and the row as stored now.
        const QStringList merged = SettingsTextMerge::merge(m_storedSettings, ours, theirs);
        // The session's text takes the merged result, so it also shows other sessions' changes.
        settings.SetText(merged.join(u'\n'));
        // If the merge adds nothing to the stored text, no write is needed, and the baseline moves
        // to it.
        if (SettingsTextMerge::sameSections(merged, theirs)) {
            m_storedSettings = settings.Lines();
            return true;
        }
        try {
            m_people->edit();
            settings.StoreToMemoField();
            m_people->post();
            // The baseline moves only after a successful post.
            m_storedSettings = settings.Lines();
            return true;
        } catch (const Engine::EngineError &error) {
            if (m_people->isEditing())
                m_people->cancel();
            // A RecordChanged on attempts 1 and 2 merges again; the third, or any other engine
            // error, goes to storeUserSettings.
            if (error.code() != Engine::ErrorCode::RecordChanged || attempt == Attempts)
                throw;
            trace(QStringLiteral("User Settings"), QStringLiteral("Changed by another session, merged again"));
        }
    }
}

void TLoginSession::logout()
{
    // Settings are stored while the user is still recorded, and before the connection rows go.
    storeUserSettings();
    recordLogout();
}

void TLoginSession::recordLogout()
{
    // The pair that recordLogin actually wrote is used, not m_info, so exactly those rows are
    // removed.
    m_connections.recordLogout(m_connections.recordedNetworkUser(), m_connections.recordedPerson());
}
