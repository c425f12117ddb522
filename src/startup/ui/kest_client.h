#pragma once

#include "core/settings_store.h"
#include "detail/ui/detail_window_environment.h"
#include "startup/startup_sequence.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class KestApplication;
class TSplashForm;
class TTimForm;

// The client from its command line to the end of the session: the start-up
// steps with the splash window, the login, the main window, the message loop
// until the main window closes, and the orderly end (logout recorded, session
// closed). The kest program runs it whole; the end-to-end test harness runs
// the same steps and drives the main window itself instead of the loop.
class KestClient
{
public:
    // `registry` is the per-user store; null takes the user's own.
    explicit KestClient(KestApplication &app, std::unique_ptr<TSettingsStore> registry = nullptr);
    ~KestClient();

    KestClient(const KestClient &) = delete;
    KestClient &operator=(const KestClient &) = delete;

    // What every run of the client needs of the application object: its
    // names, the end only when the main window closes, and the windows that
    // show message boxes and install advice.
    static void setUpApplication(KestApplication &app);

    // The whole program: start(), the message loop unless a halt stage
    // skips it, end(); returns the exit code.
    int run(const QStringList &arguments, const QString &programFile);

    // Everything up to the open main window. False when the program must
    // end (the user was told why); exitCode() then says with what.
    bool start(const QStringList &arguments, const QString &programFile);
    int exitCode() const { return m_exitCode; }
    // Frees the windows, records the logout, closes the session and the trace
    // file; once only. Returns `exitCode`.
    int end(int exitCode);

    TTimForm *mainWindow() const { return m_main.get(); }
    TStartupSequence &sequence() { return m_sequence; }

    // Called once the main window is open (the program's screenshot run).
    std::function<void(TTimForm &)> mainWindowOpened;

private:
    bool startUp(const QString &programFile);
    bool openMainWindow();
    // What the detail window works with, from the logged-in session.
    TDetailWindowEnvironment detailEnvironment();

    KestApplication &m_app;
    TStartupSequence m_sequence;
    std::unique_ptr<TSplashForm> m_splash;
    std::unique_ptr<TTimForm> m_main;
    int m_exitCode = 0;
    bool m_stepsBegun = false;
    bool m_ended = false;
};
