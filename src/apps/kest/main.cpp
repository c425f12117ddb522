// The client: start-up step by step, the login, the main window, the message
// loop, and the orderly end (logout recorded, session closed).

#include "access/login_session.h"
#include "access/ui/login_form.h"
#include "core/ini_memo.h"
#include "core/kest_error.h"
#include "core/message_box.h"
#include "core/private_temp_dir.h"
#include "core/startup_state.h"
#include "core/trace.h"
#include "core/ui/trace_form.h"
#include "mainview/ui/tim_form.h"
#include "platform/ui/widget_message_box.h"
#include "startup/startup_sequence.h"
#include "startup/termination.h"
#include "startup/ui/backup_reminder_form.h"
#include "startup/ui/install_client_form.h"
#include "startup/ui/kest_application.h"
#include "startup/ui/readme_form.h"
#include "startup/ui/splash_form.h"
#include "startup/ui/welcome_form.h"

#include <QDir>
#include <QPointer>
#include <QTextStream>
#include <QTimer>

#include <memory>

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

// KEST_SCREENSHOT=<file.png>: once the main window is ready, save a picture
// of it and end (the screenshot script and documentation use it).
void saveScreenshotWhenReady(TTimForm &form, const QString &file)
{
    const auto save = [&form, file] {
        // One more turn of the loop so the grid has painted its first page.
        QTimer::singleShot(300, &form, [&form, file] {
            const bool saved = form.grab().save(file, "PNG");
            QTextStream(saved ? stdout : stderr)
                << (saved ? QStringLiteral("kest: screenshot saved to ") : QStringLiteral("kest: cannot save the screenshot to "))
                << file << Qt::endl;
            KestTermination::request(saved ? 0 : 1);
        });
    };
    if (form.isReady())
        save();
    else
        QObject::connect(&form, &TTimForm::ready, &form, save);
}

class Client
{
public:
    explicit Client(KestApplication &app) : m_app(app) {}
    int run();

private:
    bool startUp();
    bool openMainWindow();
    int endRun(int exitCode);

    KestApplication &m_app;
    TStartupSequence m_sequence;
    std::unique_ptr<TSplashForm> m_splash;
    std::unique_ptr<TTimForm> m_main;
};

int Client::run()
{
    if (!m_sequence.parseCommandLine(QCoreApplication::arguments().mid(1)))
        return 1;
    // Before any file is created, the trace file included.
    if (!m_sequence.checkProgramName(QCoreApplication::applicationFilePath()))
        return 1;
    try {
        startTracing(startupState());
    } catch (const KestError &error) {
        messageBox(QStringLiteral("Initialization Error"), error.message(), MsgIconStop);
        return 1;
    }

    bool ok = false;
    try {
        ok = startUp() && !KestTermination::requested() && openMainWindow();
    } catch (const std::exception &error) {
        m_app.reportError(error);
    } catch (...) {
        m_app.reportUnknownError();
    }
    if (!ok || KestTermination::requested())
        return endRun(KestTermination::requested() ? KestTermination::exitCode() : (ok ? 0 : 1));

    const int halt = startupState().haltStage;
    if (halt == 5 || halt == 6 || m_main->haltRequested()) {
        trace(QStringLiteral("halt"), QStringLiteral("Halt stage %1: no message loop").arg(halt));
        return endRun(0);
    }
    MainWindowCloseWatch closeWatch;
    m_main->installEventFilter(&closeWatch);
    const int code = QApplication::exec();
    return endRun(KestTermination::requested() ? KestTermination::exitCode() : code);
}

bool Client::startUp()
{
    TStartupState &state = startupState();
    m_sequence.locateServerDirectory(QCoreApplication::applicationDirPath());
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
    m_sequence.announceClientUpdate(QCoreApplication::applicationFilePath());
    m_splash->setStatus(QStringLiteral("Opening the database"));
    if (!m_sequence.prepareEngine() || !m_sequence.openTables() || KestTermination::requested())
        return false;

    m_splash->setStatus(QStringLiteral("Logging in"));
    // The login dialog must not end up beneath the splash window.
    m_splash->dropTopMost();
    return m_sequence.login([](TLoginSession &session) { return TLoginForm::login(session, false); });
}

bool Client::openMainWindow()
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
        TWelcomeForm::open(parent, atStartup, sequence.registry(), sequence.environment().helpFile);
    };
    const auto startAdministration = env.startAdministration;
    env.showBackupReminder = [&sequence, startAdministration](QWidget *parent, bool atExit) {
        TBackupReminderForm::open(parent, atExit, startupState().sqlMode, sequence.registry(), sequence.systemSettings(),
                                  [startAdministration] { startAdministration(1, QString()); });
    };

    m_splash->setStatus(QStringLiteral("Opening the main window"));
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

    const QString screenshot = qEnvironmentVariable("KEST_SCREENSHOT");
    if (!screenshot.isEmpty())
        saveScreenshotWhenReady(*m_main, screenshot);
    return true;
}

int Client::endRun(int exitCode)
{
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

} // namespace

int main(int argc, char *argv[])
{
    KestApplication app(argc, argv);
    QApplication::setApplicationName(KestTitles::Application);
    QApplication::setOrganizationName(QStringLiteral("Morvane"));
    QApplication::setApplicationVersion(QStringLiteral(KEST_VERSION));
    // The program ends when the main window closes or start-up gives up, not
    // when the login dialog or the splash happens to be the last window.
    QApplication::setQuitOnLastWindowClosed(false);
    installWidgetMessageBoxes();
    // Scripted runs answer in the automation file; a window would wait for a user.
    if (qEnvironmentVariableIsEmpty("KEST_AUTOMATION")) {
        app.showInstallAdvice = [](const TInstallAdvice &advice) { TInstallClientForm(advice).exec(); };
    }

    Client client(app);
    return client.run();
}
