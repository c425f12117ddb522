#include "startup/ui/kest_client.h"

#include "access/login_session.h"
#include "access/ui/login_form.h"
#include "controls/calendar_opener.h"
#include "core/ini_memo.h"
#include "core/kest_error.h"
#include "core/message_box.h"
#include "core/private_temp_dir.h"
#include "core/startup_state.h"
#include "core/trace.h"
#include "core/ui/trace_form.h"
#include "database/catalog.h"
#include "detail/form_definition.h"
#include "detail/ui/change_info_form.h"
#include "detail/ui/calendar_form.h"
#include "detail/ui/cust_work_form.h"
#include "detail/ui/prob_form.h"
#include "detail/ui/rule_hook_answers.h"
#include "detail/ui/rules_form.h"
#include "mainview/field_rule_hooks.h"
#include "mainview/quil_lookup_cache.h"
#include "mainview/ui/tim_form.h"
#include "platform/ui/widget_message_box.h"
#include "startup/termination.h"
#include "startup/ui/backup_reminder_form.h"
#include "startup/ui/install_client_form.h"
#include "startup/ui/kest_application.h"
#include "startup/ui/readme_form.h"
#include "startup/ui/splash_form.h"
#include "startup/ui/welcome_form.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

namespace {

void startTracing(TStartupState &state)
{
    state.temporaryDirectory = privateTempDirectory();
    state.traceFile = QDir(state.temporaryDirectory).filePath(QStringLiteral("KestTrace.txt"));
    if (!state.traceFileEnabled)
        return;
    TraceLog::setTraceFileName(state.traceFile);
    TraceLog::startFileTrace();
    // Said once, so whoever asked for the trace knows where to look.
    QTextStream(stdout) << "kest: trace file " << state.traceFile << Qt::endl;
    if (state.traceWindow)
        (new TTraceForm)->show();
}

// Ends the message loop once the main window has closed for good (a close
// the window refused leaves it visible).
class MainWindowCloseWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close) {
            QPointer<QWidget> window = qobject_cast<QWidget *>(watched);
            QTimer::singleShot(0, this, [window] {
                if (!window || !window->isVisible())
                    QCoreApplication::quit();
            });
        }
        return false;
    }
};

} // namespace

KestClient::KestClient(KestApplication &app, std::unique_ptr<TSettingsStore> registry)
    : m_app(app)
    , m_sequence(std::move(registry))
{
}

KestClient::~KestClient()
{
    end(m_exitCode);
    // The application outlives this client (a test runs many).
    m_app.beforeReport = nullptr;
}

void KestClient::setUpApplication(KestApplication &app)
{
    QApplication::setApplicationName(KestTitles::Application);
    QApplication::setOrganizationName(QStringLiteral("Morvane"));
    // The program ends when the main window closes or start-up gives up, not
    // when the login dialog or the splash happens to be the last window.
    QApplication::setQuitOnLastWindowClosed(false);
    installWidgetMessageBoxes();
    // The date boxes of every window open the program's one calendar pop-up.
    CalendarOpener::install([](QWidget *box) { TCalendarForm::ShowCalendar(box); });
    // The main view and the lookup editor follow the field rules.
    FieldRuleHooks::Hooks rules;
    rules.applyLabels = &RuleHookAnswers::applyLabels;
    rules.applyToWindow = &RuleHookAnswers::applyToWindow;
    rules.missingRequired = &RuleHookAnswers::missingRequired;
    rules.protectedChange = &RuleHookAnswers::protectedChange;
    rules.markRequired = &RuleHookAnswers::markRequired;
    FieldRuleHooks::install(std::move(rules));
    // Scripted runs answer in the automation file; a window would wait for a user.
    if (qEnvironmentVariableIsEmpty("KEST_AUTOMATION"))
        app.showInstallAdvice = [](const TInstallAdvice &advice) { TInstallClientForm(advice).exec(); };
}

int KestClient::run(const QStringList &arguments, const QString &programFile)
{
    if (!start(arguments, programFile))
        return end(m_exitCode);
    const int halt = startupState().haltStage;
    if (halt == 5 || halt == 6 || m_main->haltRequested()) {
        trace(QStringLiteral("halt"), QStringLiteral("Halt stage %1: no message loop").arg(halt));
        return end(0);
    }
    MainWindowCloseWatch closeWatch;
    m_main->installEventFilter(&closeWatch);
    const int code = QApplication::exec();
    return end(KestTermination::requested() ? KestTermination::exitCode() : code);
}

bool KestClient::start(const QStringList &arguments, const QString &programFile)
{
    m_exitCode = 1;
    if (!m_sequence.parseCommandLine(arguments))
        return false;
    // Before any file is created, the trace file included.
    if (!m_sequence.checkProgramName(programFile))
        return false;
    try {
        startTracing(startupState());
    } catch (const KestError &error) {
        messageBox(QStringLiteral("Initialization Error"), error.message(), MsgIconStop);
        return false;
    }

    m_stepsBegun = true;
    bool ok = false;
    try {
        ok = startUp(programFile) && !KestTermination::requested() && openMainWindow();
    } catch (const std::exception &error) {
        m_app.reportError(error);
    } catch (...) {
        m_app.reportUnknownError();
    }
    if (!ok || KestTermination::requested()) {
        m_exitCode = KestTermination::requested() ? KestTermination::exitCode() : (ok ? 0 : 1);
        return false;
    }
    m_exitCode = 0;
    return true;
}

bool KestClient::startUp(const QString &programFile)
{
    TStartupState &state = startupState();
    m_sequence.locateServerDirectory(QFileInfo(programFile).path());
    m_sequence.openSystemSettings();

    m_splash = std::make_unique<TSplashForm>(m_sequence.systemSettings().ReadBool(QStringLiteral("Settings"),
                                                                                  QStringLiteral("UseSQL"), false)
                                                 || state.sqlMode,
                                             !state.splashNormal);
    m_app.beforeReport = [this] {
        if (m_splash)
            m_splash->dropTopMost();
    };
    if (!state.splashHidden) {
        m_splash->show();
        QCoreApplication::processEvents();
    }

    m_splash->setStatus(QStringLiteral("Reading the settings"));
    m_sequence.setUpCatalog();
    m_sequence.readInstallationSettings();
    m_sequence.announceClientUpdate(programFile);
    m_splash->setStatus(QStringLiteral("Opening the database"));
    if (!m_sequence.prepareEngine() || !m_sequence.openTables() || KestTermination::requested())
        return false;

    m_splash->setStatus(QStringLiteral("Logging in"));
    // The login dialog must not end up beneath the splash window.
    m_splash->dropTopMost();
    return m_sequence.login([](TLoginSession &session) { return TLoginForm::login(session, false); });
}

bool KestClient::openMainWindow()
{
    TMainViewEnvironment env = m_sequence.environment();
    TStartupSequence &sequence = m_sequence;
    env.changeUser = [this] {
        return TLoginForm::changeUser(*m_sequence.loginSession(), m_main.get());
    };
    env.showReadme = [&sequence](QWidget *parent, bool atStartup) {
        TReadmeForm::open(parent, atStartup, sequence.systemSettings(), sequence.registry(),
                          startupState().serverDirectory);
    };
    env.showWelcome = [&sequence](QWidget *parent, bool atStartup) {
        // "Register People" does what the main window's People button does, for those it is open to.
        const QPointer<QAction> people = parent ? parent->findChild<QAction *>(QStringLiteral("PeopleButton")) : nullptr;
        std::function<void()> registerPeople;
        if (people && people->isEnabled())
            registerPeople = [people] {
                if (people && people->isEnabled())
                    people->trigger();
            };
        // "New Work Request" does what the main window's New does.
        const QPointer<QAction> newItem =
            parent ? parent->findChild<QAction *>(QStringLiteral("NewWorkRequestItem")) : nullptr;
        std::function<void()> newWorkRequest;
        if (newItem && newItem->isEnabled())
            newWorkRequest = [newItem] {
                if (newItem && newItem->isEnabled())
                    newItem->trigger();
            };
        TWelcomeForm::open(parent, atStartup, sequence.registry(), sequence.environment().helpFile,
                           std::move(registerPeople), std::move(newWorkRequest));
    };
    const auto startAdministration = env.startAdministration;
    env.showBackupReminder = [&sequence, startAdministration](QWidget *parent, bool atExit) {
        TBackupReminderForm::open(parent, atExit, startupState().sqlMode, sequence.registry(), sequence.systemSettings(),
                                  [startAdministration] { startAdministration(1, QString()); });
    };

    // Admin > Customize Work Request: the one form definition, saved in the
    // system settings text.
    env.customizeWorkRequest = [&sequence](QWidget *parent, Engine::Dataset *workRequests) {
        TCustWorkForm::Execute(sequence.environment().database, catalog(), TFormDefinition::instance(),
                               sequence.systemSettings(), workRequests, parent);
    };

    // Tools > Change History and the main view's current row: the one Changes
    // window, which keeps its place in the user's registry.
    env.showChangeHistory = [&sequence](QWidget *parent, qint64 id, bool show) {
        TChangeInfoForm *form =
            TChangeInfoForm::Open(sequence.environment().database, &catalog(), &sequence.registry(), id, show, parent);
        const QString helpFile = sequence.environment().helpFile;
        if (form && !helpFile.isEmpty())
            form->setHelp([helpFile] { QDesktopServices::openUrl(QUrl::fromLocalFile(helpFile)); });
    };

    // New, Open and the grid's double-click: the one detail window.
    env.openDetail = [this](QWidget *parent, const QString &idText, bool show, const TFilterTable *recordSet) {
        if (!show && (!TProbForm::instance() || !TProbForm::instance()->isVisible()))
            return false;
        TProbForm::OpenDetail(detailEnvironment(), recordSet, idText, show, parent);
        return true;
    };
    env.detailWindowActive = [] {
        TProbForm *window = TProbForm::instance();
        return window && window->isVisible() && window->isActiveWindow();
    };

    m_splash->setStatus(QStringLiteral("Opening the main window"));
    // The Rules commands of the main view and the lookup editor open the one
    // Rules Administration window, which keeps its place in the user's registry.
    FieldRuleHooks::Hooks rules = FieldRuleHooks::hooks();
    rules.openRulesWindow = [&sequence](const QString &table, const QString &field, QWidget *parent) {
        TQuilLookupCache *lookups = TQuilLookupCache::instance();
        if (!lookups)
            return;
        const bool workRequests = catalog().findTable(table) == CatalogTable::Log;
        TRulesForm::Show(*lookups, &sequence.registry(), table, workRequests ? QStringLiteral("Work Request") : table,
                         field, parent);
    };
    FieldRuleHooks::install(std::move(rules));
    m_main = std::make_unique<TTimForm>(env);
    startupState().startupFinished = true;
    if (KestTermination::requested())
        return false;
    m_main->show();

    const auto hideSplash = [this] {
        if (m_splash)
            m_splash->hide();
    };
    if (m_main->isReady())
        hideSplash();
    else
        QObject::connect(m_main.get(), &TTimForm::ready, m_main.get(), hideSplash);

    // Back in the program with no visible window of it (the main window
    // minimised or hidden behind others): bring the main window forward.
    QObject::connect(&m_app, &QGuiApplication::applicationStateChanged, m_main.get(), [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive || !m_main)
            return;
        QWidget *active = QApplication::activeWindow();
        if (!active || !active->isVisible()) {
            // Restored from the task bar, keeping a maximised window maximised.
            m_main->setWindowState(m_main->windowState() & ~Qt::WindowMinimized);
            m_main->show();
            m_main->raise();
            m_main->activateWindow();
        }
    });

    if (mainWindowOpened)
        mainWindowOpened(*m_main);
    return true;
}

TDetailWindowEnvironment KestClient::detailEnvironment()
{
    const TMainViewEnvironment env = m_sequence.environment();
    TDetailWindowEnvironment detail;
    detail.database = env.database;
    detail.catalog = env.catalog;
    detail.registry = env.registry;
    detail.userSettings = env.userSettings;
    detail.systemSettings = env.systemSettings;
    detail.permission = env.permission;
    detail.lookupCache = env.lookupCache;
    detail.form = &TFormDefinition::instance();
    detail.helpFile = env.helpFile;
    detail.attachmentDirectory = startupState().attachmentDirectory;
    detail.changeUser = [this] { return TLoginForm::changeUser(*m_sequence.loginSession(), TProbForm::instance()); };
    detail.standardMenus = [this] { return m_main ? m_main->standardMenus() : QList<QMenu *>(); };
    TStartupSequence &sequence = m_sequence;
    detail.showChangeHistory = [&sequence](QWidget *parent, qint64 id, bool show) {
        TChangeInfoForm::Open(sequence.environment().database, &catalog(), &sequence.registry(), id, show, parent);
    };
    return detail;
}

int KestClient::end(int exitCode)
{
    if (!m_stepsBegun || m_ended)
        return exitCode;
    m_ended = true;
    if (TRulesForm *rulesWindow = TRulesForm::instance())
        delete rulesWindow;
    FieldRuleHooks::Hooks rules = FieldRuleHooks::hooks();
    rules.openRulesWindow = nullptr;
    FieldRuleHooks::install(std::move(rules));
    if (TProbForm *detail = TProbForm::instance())
        delete detail;
    m_main.reset();
    m_splash.reset();
    try {
        m_sequence.finish();
    } catch (const std::exception &error) {
        // The session is ending anyway; what went wrong is kept in the trace.
        trace(QStringLiteral("halt"), QStringLiteral("Closing the session failed: ") + QString::fromUtf8(error.what()));
    }
    TraceLog::stopFileTrace();
    return exitCode;
}
