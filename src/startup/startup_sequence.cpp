/*
 * Runs the client's start-up as steps the caller takes in turn. The steps cover the command line,
 * program name, server directory, system settings, catalog and filter hooks, installation
 * settings, database engine, tables, login, and the environment given to the main view. Results go
 * into the program-wide start-up state. This object owns the settings, engine session,
 * work-request view, change table, lookup cache, change poll, watch timer and login session. Later
 * steps use what earlier ones set: `m_systemSettings` from `openSystemSettings()`, `m_directories`
 * from `readInstallationSettings()`, and `m_database` from `openTables()`. `finish()` and the
 * destructor tear down in an order that keeps the session alive until its users are gone.
 */
#include "startup/startup_sequence.h"

#include "access/login_info.h"
#include "access/login_session.h"
#include "access/people_fields.h"
#include "access/permission.h"
#include "access/user_variable.h"
#include "core/admin_launcher.h"
#include "core/day_number.h"
#include "core/ini_memo.h"
#include "core/kest_error.h"
#include "core/message_box.h"
#include "core/private_temp_dir.h"
#include "core/registry.h"
#include "core/startup_state.h"
#include "core/trace.h"
#include "database/catalog.h"
#include "database/engine_setup.h"
#include "database/server_info.h"
#include "database/sql_dialect.h"
#include "detail/form_definition.h"
#include "detail/rule_control.h"
#include "detail/rules_table_display.h"
#include "detail/table_mapper.h"
#include "mainview/field_rule_hooks.h"
#include "mainview/lookup_cache_setup.h"
#include "mainview/quil_lookup_cache.h"
#include "mainview/quil_table_cache.h"
#include "mainview/tab_settings_store.h"
#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/session.h"
#include "platform/engine/table.h"
#include "recordsets/base_sets.h"
#include "recordsets/catalog_open_handler.h"
#include "recordsets/data_properties.h"
#include "recordsets/filter_catalog_hooks.h"
#include "recordsets/filter_hooks.h"
#include "recordsets/filter_table.h"
#include "recordsets/filter_table_hooks.h"
#include "recordsets/log_range_hook.h"
#include "recordsets/user_restriction.h"
#include "startup/change_poll.h"
#include "startup/client_update.h"
#include "startup/connection_watch.h"
#include "startup/termination.h"
#include "startup/watch_timer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

const QString Settings = QStringLiteral("Settings");
// This is the title of the start-up error boxes.
const QString InitializationError = QStringLiteral("Initialization Error");

} // namespace

// A null registry falls back to the program's own registry store, so `m_registry` is never null.
TStartupSequence::TStartupSequence(std::unique_ptr<TSettingsStore> registry)
    : m_registry(registry ? std::move(registry) : std::make_unique<TKestRegistry>())
    , m_userSettings(std::make_unique<TIniMemo>())
    , m_session(std::make_unique<Engine::Session>())
{
}

TStartupSequence::~TStartupSequence()
{
    // The view and its change table go before the session that holds their database.
    m_watchTimer.reset();
    // These are reset after the watch timer, which was handed raw pointers to the connection watch
    // and the change poll.
    m_connectionWatch.reset();
    m_changePoll.reset();
    // The lookup cache is unregistered from its global users before the work-request view it was
    // given is destroyed.
    endLookupCache();
    m_workRequests.reset();
    m_changeHistory.reset();
    m_login.reset();
}

TStartupState &TStartupSequence::state() const
{
    // Every step writes to the one program-wide start-up state, not to a copy held in this object.
    return startupState();
}

bool TStartupSequence::parseCommandLine(const QStringList &arguments)
{
    // On a parse failure nothing in the state changes.
    if (!m_parser.Parse(arguments))
        return false;
    const TKestParams &params = m_parser.Params();
    TStartupState &s = state();
    s.sqlMode = params.sqlMode;
    s.haltStage = params.haltStage;
    s.splashHidden = params.hideSplash;
    s.splashNormal = params.splashNormal;
    s.traceWindow = params.traceWindow;
    // A trace window also turns on the trace file.
    s.traceFileEnabled = params.traceFile || params.traceWindow;
    s.serverFromCommandLine = params.serverFromCommandLine;
    return true;
}

bool TStartupSequence::programNameAccepted(const QString &programFile)
{
    // Only the file name counts, compared without case: "/opt/x/KEST" passes, "kest.exe" does not.
    return QFileInfo(programFile).fileName().compare(QStringLiteral("kest"), Qt::CaseInsensitive) == 0;
}

bool TStartupSequence::checkProgramName(const QString &programFile)
{
    if (programNameAccepted(programFile))
        return true;
    messageBox(QStringLiteral("Invalid File Name"), KestTitles::Application + QStringLiteral(" must be named kest to run."),
               MsgIconStop);
    return false;
}

void TStartupSequence::locateServerDirectory(const QString &programDirectory)
{
    TStartupState &s = state();
    const TKestParams &params = m_parser.Params();
    s.programDirectory = QDir::cleanPath(programDirectory);
    // Without a server on the command line, the program directory serves as the server directory,
    // and a Kest.ini beside the program may redirect it.
    s.serverDirectory = params.serverFromCommandLine ? QDir::cleanPath(params.serverDirectory) : s.programDirectory;

    // A workstation installation names its server in Kest.ini beside the program.
    const QString workstationFile = QDir(s.programDirectory).filePath(QStringLiteral("Kest.ini"));
    // This applies only while the server directory equals the program directory, so a different
    // server on the command line wins over Kest.ini.
    if (s.serverDirectory == s.programDirectory && QFileInfo(workstationFile).isFile()) {
        TIniMemo workstation(workstationFile);
        // An absent, empty or blank ServerPath keeps the directory as it is.
        const QString stored = workstation.ReadString(Settings, QStringLiteral("ServerPath"), s.serverDirectory).trimmed();
        if (!stored.isEmpty())
            s.serverDirectory = QDir::cleanPath(stored);
    }

    // A settings file given on the command line overrides KestSys.ini in the server directory.
    s.systemSettingsFile = params.settingsFile.isEmpty()
        ? QDir(s.serverDirectory).filePath(QStringLiteral("KestSys.ini"))
        : QDir::cleanPath(params.settingsFile);
    // The path ends in a slash, e.g. "/srv/kest/Attach/".
    s.attachmentDirectory = QDir(s.serverDirectory).filePath(QStringLiteral("Attach")) + u'/';
    // Only inside a server directory that is there: creating the folder with
    // its parents would make a mistyped server directory look valid.
    if (QFileInfo(s.serverDirectory).isDir())
        QDir().mkpath(s.attachmentDirectory);
    trace(QStringLiteral("Server Directory"), s.serverDirectory);
    trace(QStringLiteral("Settings File"), s.systemSettingsFile);
}

void TStartupSequence::verifyAccess(const QString &serverDirectory, const QString &settingsFile)
{
    // Both checks raise the same kind of KestError, differing only in the word and the path.
    const auto cannotAccess = [](const QString &what, const QString &path) {
        return KestError(QStringLiteral("Initialization Error: Cannot Access %1: \r :%2\r"
                                        "Make sure that the path is correct and your server is available.\r"
                                        "The program cannot continue.")
                             .arg(what, path));
    };
    // The directory is checked first, so an unreachable server is reported as such rather than as
    // a missing settings file.
    if (!QFileInfo(serverDirectory).isDir())
        throw cannotAccess(QStringLiteral("directory"), serverDirectory);
    if (!QFileInfo(settingsFile).isFile())
        throw cannotAccess(QStringLiteral("file"), settingsFile);
}

void TStartupSequence::openSystemSettings()
{
    // Checked before anything is read from the file, so a missing file is
    // reported as missing rather than as empty settings.
    verifyAccess(state().serverDirectory, state().systemSettingsFile);
    // Every later step that reads system settings dereferences this member; it stays null until
    // the access check passes.
    m_systemSettings = std::make_unique<TIniMemo>(state().systemSettingsFile);
}

void TStartupSequence::setUpCatalog()
{
    TStartupState &s = state();
    TIniMemo &ini = *m_systemSettings;
    s.databaseLevel = ini.ReadInteger(Settings, QStringLiteral("DatabaseLevel"), 0);
    trace(QStringLiteral("Database Level: ") + QString::number(s.databaseLevel));
    // The command line can switch SQL mode on but not off.
    s.sqlMode = ini.ReadBool(Settings, QStringLiteral("UseSQL"), false) || m_parser.Params().sqlMode;
    if (s.sqlMode) {
        // The driver and forced transactions are read only in SQL mode; otherwise the state's
        // `driverType` keeps its earlier value.
        m_sqlConnect.applySettings(ini);
        s.driverType = int(m_sqlConnect.driverType());
        s.forceTransactions = m_sqlConnect.forceTransactions();
    }
    ::setUpCatalog(s.sqlMode, DriverType(s.driverType));
    // The installation's table and field names, before anything captures a
    // name (the filter hooks below keep the work-request table's). An illegal
    // rename stops the start-up with its text.
    s.fieldRenames = ini.ReadBool(Settings, QStringLiteral("FieldRenames"), false);
    TableMapper(ini).applyAtStartup(catalog(), s.fieldRenames);
    installFilterHooks();
}

namespace {

// What the calculated work-request fields read: now, the logged-in user, and
// the targets' delivery dates from the Target lookup's cache (which reloads
// when the Target table's revision moves).
WorkRequestFields::TContext workRequestContext()
{
    // Each lambda reads its source when called, so the context follows later logins and cache
    // reloads.
    WorkRequestFields::TContext context;
    context.catalog = &catalog();
    context.clock = [] { return QDateTime::currentDateTime(); };
    context.userId = [] { return loginInfo().userId; };
    context.deliveryDates = [](const QString &target) -> QDate {
        TQuilLookupCache *lookups = TQuilLookupCache::instance();
        // Before the lookup cache is registered, or without a Target cache, every target has no
        // delivery date.
        TQuilTableCache *targets = lookups ? lookups->CacheFor(catalog().tableName(CatalogTable::Target)) : nullptr;
        if (!targets)
            return {};
        targets->EnsureCurrent();
        const QVariant date = targets->FieldValue(target, catalog().fields().deliveryDate);
        // The date is stored as a day number; a null value gives an invalid QDate rather than a
        // date for day zero.
        return date.isNull() ? QDate() : DayNumber::toDateTime(date.toDouble()).date();
    };
    return context;
}

} // namespace

void TStartupSequence::installFilterHooks()
{
    // Starts from the catalog's hooks, then replaces the variable resolver and the restriction
    // provider.
    FilterHooks::Hooks hooks = FilterHooks::catalogHooks(catalog());
    // "[$Current User]" in a filter value stands for whoever is logged in now.
    hooks.variableResolver = [](const QString &name, const Engine::Dataset *) -> std::optional<QString> {
        const QString written = QStringLiteral("[$") + name + u']';
        const QString value = UserVariable::substitute(written);
        // If substitution leaves "[$name]" unchanged, the name is no user variable and the
        // resolver reports no value.
        if (value == written)
            return std::nullopt;
        return value;
    };
    // The user's record restriction narrows every work-request filter.
    const QString workRequests = catalog().tableName(CatalogTable::Log);
    hooks.restrictionProvider = UserRestriction::provider(workRequests);
    FilterHooks::install(std::move(hooks));
    // The work-request orders range over the logged-in user's open records.
    // Stored definitions may name tables, indexes and fields in the logical form.
    // Every filtered-table hook is set here, in one set: installing a second
    // set would replace the first.
    FilterTableHooks::Hooks tableHooks = logRangeHooks(catalog(), [] { return loginInfo().userId; });
    // These are set-ups for particular catalog tables, added into the same filtered-table hook set
    // below.
    CatalogOpenHandler::TOptions open;
    open.workRequests = workRequestContext();
    open.people = [](Engine::Dataset &people) {
        // The default tab settings file is read from the state when a people table is opened, not
        // when the hook is installed.
        PeopleFields::install(people, catalog(), quilPermission(), [] { return startupState().defaultTabSettingsFile; });
    };
    open.rules = [](Engine::Dataset &rules) { RulesTableDisplay::install(rules, catalog()); };
    // A rule's label names the field in every grid, filter and field list.
    open.labels = [](Engine::Dataset &dataset, const QString &tableName) {
        // This does nothing until the field-rule hooks provide an `applyLabels`.
        if (const auto &apply = FieldRuleHooks::hooks().applyLabels)
            apply(dataset, tableName);
    };
    // Field lists offer an optional work-request field only while it is on the form.
    open.formMarks = [](Engine::Dataset &workRequests) { TFormDefinition::instance().applyFieldMarks(workRequests); };
    CatalogOpenHandler::addTo(tableHooks, open);
    FilterTableHooks::install(FilterHooks::withCatalogNames(std::move(tableHooks), catalog()));
    BaseSets::useCatalog(catalog());
    // The Data Properties dialog selects base sets for the logged-in user and
    // offers the installation's columns as the default.
    TDataProperties::setUserName([] { return loginInfo().userId; });
    // `setUpCatalog()` has already dereferenced these settings, so the captured pointer is set; it
    // points into this object.
    TIniMemo *system = m_systemSettings.get();
    TDataProperties::setDefaultColumns([system](const TFilterTable &) {
        QStringList names;
        if (system) {
            for (const TTabColumn &column : TTabSettingsStore::readSharedColumns(*system))
                names << column.fieldName;
        }
        return names;
    });
}

void TStartupSequence::readInstallationSettings()
{
    TStartupState &s = state();
    TIniMemo &ini = *m_systemSettings;
    // When the keys are absent, mail is on and renames are off.
    s.mailEnabled = ini.ReadBool(Settings, QStringLiteral("MailEnabled"), true);
    // Read again with the same key and default that `setUpCatalog()` used.
    s.fieldRenames = ini.ReadBool(Settings, QStringLiteral("FieldRenames"), false);

    // The settings may move the server directory; every path below is resolved against the result.
    s.serverDirectory = DatabaseLocation::resolveServerDirectory(ini, s.serverDirectory, s.serverFromCommandLine);
    s.printTemplateDirectory = QDir(s.serverDirectory).filePath(QStringLiteral("Template/Print"));

    s.defaultTabSettingsFile = DatabaseLocation::resolve(QStringLiteral("Default.atp"), s.serverDirectory);
    // A missing default tab file only warns. The name is cleared, so later users see an empty name
    // instead of a bad path.
    if (!QFileInfo(s.defaultTabSettingsFile).isFile()) {
        messageBox(InitializationError,
                   QStringLiteral("The default tab settings file does not exist:\r") + s.defaultTabSettingsFile
                       + QStringLiteral(".\r\rNo default tab settings will be used."),
                   MsgIconWarning);
        s.defaultTabSettingsFile.clear();
    }

    // The resolved level may differ from the configured one, so the state takes it back.
    m_directories = DatabaseLocation::resolveDatabaseDirectories(ini, s.serverDirectory, s.sqlMode, s.databaseLevel);
    s.databaseLevel = m_directories.level;

    s.helpFile = DatabaseLocation::resolve(ini.ReadString(Settings, QStringLiteral("HelpFile"), QStringLiteral("Kest.hlp")),
                                           s.serverDirectory);
    // A missing help file is reported but start-up continues; `environment()` then passes an empty
    // help file.
    if (!QFileInfo(s.helpFile).isFile())
        messageBox(InitializationError, QStringLiteral("Cannot locate help file: ") + s.helpFile, MsgIconStop);
}

void TStartupSequence::announceClientUpdate(const QString &programFile)
{
    const QVersionNumber running = QVersionNumber::fromString(QCoreApplication::applicationVersion());
    // A null version means no newer client was found, and then nothing is shown.
    const QVersionNumber newer = ClientUpdate::newerVersion(state().serverDirectory, programFile, running);
    if (!newer.isNull())
        messageBox(QStringLiteral("Client Update"), ClientUpdate::noticeText(newer, state().serverDirectory),
                   MsgIconInformation);
}

Engine::ConnectionParams TStartupSequence::connectionParams() const
{
    if (state().sqlMode)
        return m_sqlConnect.connectionParams();
    Engine::ConnectionParams params;
    params.backend = Engine::Backend::SQLite;
    // For the embedded database, a level above 0 keeps the file in the database directory;
    // otherwise it is kept in the log directory.
    params.databaseFile = QDir(m_directories.level > 0 ? m_directories.databaseDirectory : m_directories.logDirectory)
                              .filePath(DatabaseLocation::DatabaseFileName);
    return params;
}

bool TStartupSequence::prepareEngine()
{
    TStartupState &s = state();
    // The trace file lives in this private temporary directory.
    s.temporaryDirectory = privateTempDirectory();
    s.traceFile = QDir(s.temporaryDirectory).filePath(QStringLiteral("KestTrace.txt"));

    QString netFileDir;
    // In SQL mode the private temporary directory serves. Otherwise only NetFileDir from the
    // system settings is used, resolved against the server directory.
    if (s.sqlMode) {
        netFileDir = s.temporaryDirectory;
    } else {
        const QString stored = m_systemSettings->ReadString(Settings, QStringLiteral("NetFileDir"), QString()).trimmed();
        if (!stored.isEmpty())
            netFileDir = DatabaseLocation::resolve(stored, s.serverDirectory);
    }
    // This can be empty only for the embedded database with NetFileDir absent or blank; start-up
    // then stops.
    if (netFileDir.isEmpty()) {
        messageBox(InitializationError, QStringLiteral("Initialization Error\rNetwork locking directory is not defined."),
                   MsgIconStop);
        return false;
    }

    const Engine::ConnectionParams params = connectionParams();
    try {
        EngineSetup::checkEngine(params);
    } catch (const Engine::EngineError &error) {
        // Without the embedded database's driver the client itself is incomplete.
        if (!s.sqlMode)
            throw Engine::EngineError(Engine::ErrorCode::EngineMissing, error.message());
        throw;
    }

    try {
        EngineSetup::configureSession(*m_session, s.temporaryDirectory, netFileDir);
    } catch (const Engine::EngineError &error) {
        trace(QStringLiteral("Net File Dir"), error.message());
        messageBox(InitializationError, QStringLiteral("Initialization Error\rInvalid network file path: \r") + netFileDir,
                   MsgIconStop);
        return false;
    }
    return EngineSetup::createDatabaseConnections(*m_session, m_directories, s.sqlMode, params);
}

bool TStartupSequence::openTables()
{
    const TCatalog &names = catalog();
    // This needs the main database connection that `prepareEngine()` created.
    m_database = m_session->database(DatabaseLocation::MainDatabaseName);
    m_database->open();
    // Server details are gathered only while tracing is active.
    if (tracingActive())
        traceServerInformation();

    // The read-only view of the work requests through which the watch timer
    // learns of other users' changes.
    m_workRequests = std::make_unique<TFilterTable>(m_database, names.tableName(CatalogTable::Log));
    m_workRequests->setReadOnly(true);
    attachWriteHandlers(*m_workRequests);
    m_changeHistory = std::make_unique<Engine::Table>(m_database, names.tableName(CatalogTable::LogChg));
    // Links the view to the change-history table and to the field that identifies a change.
    m_workRequests->ChangeTable = m_changeHistory.get();
    m_workRequests->ChangeFieldName = names.fields().changeId;
    const EngineSetup::TRecoveryContext recovery{state().serverDirectory, state().systemSettingsFile};
    // If the table cannot be opened even with recovery, start-up stops before the cache, form,
    // poll or timer exist.
    if (!EngineSetup::openTableWithRecovery(*m_workRequests, recovery))
        return false;
    // The cache must exist first, because the form takes its revisions from it.
    setUpLookupCache();
    loadFormDefinition();

    // The poll and the connection watch are handed to the timer as raw pointers, which is why the
    // destructor resets the timer before them.
    m_changePoll = std::make_unique<TChangePoll>(m_workRequests.get());
    m_watchTimer = std::make_unique<TWatchTimer>(*m_systemSettings);
    // The interval comes from the per-user registry and is set before the timer starts.
    m_watchTimer->setInterval(TWatchTimer::intervalSetting(*m_registry));
    m_watchTimer->setChangePoll(m_changePoll.get());
    m_connectionWatch = std::make_unique<TConnectionWatch>(m_database);
    m_watchTimer->setConnectionWatch(m_connectionWatch.get());
    m_watchTimer->start();
    return true;
}

void TStartupSequence::setUpLookupCache()
{
    LookupCacheSetup::TOptions options;
    options.database = m_database;
    options.catalog = &catalog();
    options.systemSettings = m_systemSettings.get();
    options.workRequests = m_workRequests.get();
    // Tables the cache opens get the same write handlers as every other table.
    options.prepareTable = [this](Engine::Table &table) { attachWriteHandlers(table); };
    m_lookupCache = LookupCacheSetup::create(options);
    // Published globally, for users such as the delivery-date lookup in `workRequestContext()`.
    TQuilLookupCache::setInstance(m_lookupCache.get());
    LookupCacheSetup::installFilterValueSource(m_lookupCache.get());
    // The field rules read the same database.
    TRuleControl::instance().setDatabase(m_database);
}

// The work-request form, with its stamp kept beside the lookups' revisions;
// the work requests opened before it get their field marks again.
void TStartupSequence::loadFormDefinition()
{
    TFormDefinition &form = TFormDefinition::instance();
    form.setRevisions(&m_lookupCache->revisions());
    form.load(*m_systemSettings);
    // Only an open view can take marks; a later opening gets them through the formMarks hook.
    if (m_workRequests && m_workRequests->isActive())
        form.applyFieldMarks(*m_workRequests);
}

// Before the database goes: nobody may reach the cache any more.
void TStartupSequence::endLookupCache()
{
    // Returns at once when no cache exists, so `finish()` and the destructor may both call it.
    if (!m_lookupCache)
        return;
    // Every global user is cleared before the cache is destroyed, so none keeps a pointer to it.
    TFormDefinition::instance().setRevisions(nullptr);
    TRuleControl::instance().setDatabase(nullptr);
    LookupCacheSetup::installFilterValueSource(nullptr);
    TQuilLookupCache::setInstance(nullptr);
    m_lookupCache.reset();
}

bool TStartupSequence::login(const std::function<int(TLoginSession &)> &dialog)
{
    TStartupState &s = state();
    TLoginEnvironment env;
    env.database = m_database;
    env.catalog = &catalog();
    env.registry = m_registry.get();
    env.userSettings = m_userSettings.get();
    env.systemSettings = m_systemSettings.get();
    env.networkUserName = m_session->userName();
    env.sqlMode = s.sqlMode;
    env.defaultTabSettingsFile = s.defaultTabSettingsFile;
    env.recovery = {s.serverDirectory, s.systemSettingsFile};
    env.preparePeople = [this](Engine::Table &people) { attachWriteHandlers(people); };
    // Each call builds a new login session, replacing any earlier one.
    m_login = std::make_unique<TLoginSession>(env);
    // At every login, the first and any later change of user, the user's own
    // record restriction replaces the previous user's.
    TIniMemo *userSettings = m_userSettings.get();
    const QString workRequests = catalog().tableName(CatalogTable::Log);
    const QString idField = catalog().fields().id;
    // A condition on a field the work requests do not have would test nothing:
    // the restriction is then as unreadable as a damaged one.
    const TFilterTable *view = m_workRequests.get();
    // While the view is open, its fields decide. Otherwise the field's type is looked up through
    // the filter hooks by table name.
    const auto isField = [view, workRequests](const QString &name) {
        if (view && view->isActive())
            return view->findField(name) != nullptr;
        return FilterHooks::resolveFieldType(workRequests, name) != Engine::FieldType::Unknown;
    };
    m_login->afterLoadUser = [userSettings, workRequests, idField, isField](TLoginSession &) {
        try {
            UserRestriction::load(*userSettings, workRequests, isField);
        } catch (const KestError &error) {
            // A restriction the administrator set must not fall away with a
            // damaged text: the user sees nothing until it is mended.
            UserRestriction::admitNothing(idField);
            messageBox(QStringLiteral("Record Restriction"),
                       QStringLiteral("The record restriction of this user cannot be read, so no work requests "
                                      "are shown. Ask your administrator to set it again.\r\r")
                           + error.message(),
                       MsgIconStop);
        }
    };
    // The dialog's return value is ignored; the outcome is read from the global login info.
    dialog(*m_login);
    s.loggedIn = loginInfo().loggedIn;
    trace(QStringLiteral("Login"), s.loggedIn ? QStringLiteral("Logged in: ") + loginInfo().userId
                                              : QStringLiteral("Not logged in"));
    return s.loggedIn;
}

TStartupSequence::WriteHandlers TStartupSequence::writeHandlersFor(bool sqlMode, const TQuilSQLConnect &connect)
{
    WriteHandlers handlers;
    // Both handlers need SQL mode. Transactions also need the connection to use them, and key
    // padding needs a dialect that stores empty text as NULL.
    handlers.transactions = sqlMode && connect.transactionsUsed();
    handlers.keyPadding = sqlMode && connect.dialect().sql().storesEmptyTextAsNull();
    return handlers;
}

void TStartupSequence::attachWriteHandlers(Engine::Table &table)
{
    const WriteHandlers handlers = writeHandlersFor(state().sqlMode, m_sqlConnect);
    // Each installer is an optional callback; while it is unset, that handler is skipped even when
    // needed.
    if (handlers.transactions && installTransactions)
        installTransactions(table, *m_database);
    if (handlers.keyPadding && installKeyPadding)
        installKeyPadding(table, m_sqlConnect.dialect());
}

// The server information block, for whoever reads the trace: the server and
// its version, or where the embedded database is and how large it has grown.
void TStartupSequence::traceServerInformation()
{
    const QStringList entries = state().sqlMode
        ? ServerInfo::sqlServerInformation(*m_database, m_sqlConnect.dialect())
        : ServerInfo::embeddedDatabaseInformation(m_directories.databaseDirectory);
    for (const QString &entry : entries)
        trace(entry);
}

TMainViewEnvironment TStartupSequence::environment() const
{
    const TStartupState &s = state();
    TMainViewEnvironment env;
    env.database = m_database;
    env.catalog = &catalog();
    env.systemSettings = m_systemSettings.get();
    env.userSettings = m_userSettings.get();
    env.registry = m_registry.get();
    env.permission = &quilPermission();
    env.login = m_login.get();
    env.lookupCache = m_lookupCache.get();
    env.sqlMode = s.sqlMode;
    env.defaultTabSettingsFile = s.defaultTabSettingsFile;
    // Empty when the help file is missing, which `readInstallationSettings()` has already
    // reported.
    env.helpFile = QFileInfo(s.helpFile).isFile() ? s.helpFile : QString();
    env.serverDirectory = s.serverDirectory;
    TIniMemo *system = m_systemSettings.get();
    // This does nothing while no system settings exist.
    env.applyDefaultWidths = [system](Engine::Dataset &workRequests) {
        if (system)
            TableMapper(*system).applyDefaultWidths(workRequests, catalog().tableName(CatalogTable::Log));
    };
    // Copied by value, so the launcher uses the paths as they were when the environment was built.
    const QString server = s.serverDirectory;
    const QString settingsFile = s.systemSettingsFile;
    env.endProgram = [] { KestTermination::request(1); };
    env.startAdministration = [server, settingsFile](int task, const QString &extra) {
        // A failed start is reported together with the program it tried to run.
        if (!AdminLauncher::start(server, settingsFile, task, extra))
            messageBox(QStringLiteral("KestAdm"),
                       QStringLiteral("The administration utility could not be started:\r") + AdminLauncher::program(),
                       MsgIconStop);
    };
    return env;
}

void TStartupSequence::finish()
{
    // A second call returns at once.
    if (m_finished)
        return;
    m_finished = true;
    // The timer stops first, so no check runs on tables that are being closed.
    if (m_watchTimer)
        m_watchTimer->stop();
    // The logout happens while the database is still open.
    if (m_login)
        m_login->logout();
    // The lookup cache is ended before the view and the session it reads from.
    endLookupCache();
    if (m_workRequests)
        m_workRequests->close();
    m_login.reset();
    // The databases are closed only after every table using them has been closed or released.
    m_session->closeDatabases();
    if (state().sqlMode)
        EngineSetup::deleteNetworkControlFiles(*m_session);
    // The raw pointer is cleared, so nothing reaches the closed database through this object.
    m_database = nullptr;
    trace(QStringLiteral("halt"), QStringLiteral("Application run complete"));
}
