#pragma once

#include "core/message_box.h"
#include "support/memory_settings_store.h"
#include "support/message_box_recorder.h"
#include "support/test_databases.h"
#include "support/test_installation.h"
#include "support/window_watch.h"
#include "startup/ui/kest_application.h"
#include "startup/ui/kest_client.h"

#include <QByteArray>
#include <QStringList>
#include <QTest>

#include <memory>
#include <optional>

class QAction;
class TTimForm;

// The client run in-process as the kest program runs it, on a fresh demo
// installation (see TestInstallation) of one backend: the same start-up
// steps (KestClient), the login through the login dialog the steps show, the
// main window, and the orderly end. Message boxes are recorded and answered
// (MessageBoxRecorder); windows are found, answered and watched for strays
// (WindowWatch); the per-user store is a map the test may fill before start().
//
// One harness per test function: each has its own server directory,
// temporary folder and database, and start() resets the client's
// process-wide state, so one client runs in a process at a time (a second
// user is a kest process, as in tests/startup). The test executable's main
// must create the client's application object: use KEST_CLIENT_TEST_MAIN.
class KestClientHarness
{
public:
    static constexpr int DefaultDemoWorkRequests = 50;
    static inline const QString DemoPassword = QStringLiteral("demo");

    // Lays out the installation; isLaidOut() tells whether it worked.
    explicit KestClientHarness(std::unique_ptr<TestDatabase> database,
                               int demoWorkRequests = DefaultDemoWorkRequests);
    ~KestClientHarness();

    KestClientHarness(const KestClientHarness &) = delete;
    KestClientHarness &operator=(const KestClientHarness &) = delete;

    bool isLaidOut() const { return m_laidOut; }
    TestInstallation &installation() { return m_installation; }
    Engine::Backend backend() const { return m_installation.backend(); }
    // The per-user store the client reads and writes. Preset: no welcome
    // window and no backup reminder (the test asks for them when it wants them).
    MemorySettingsStore &registry() { return *m_registry; }
    // Arguments after "/P <server directory>" (e.g. "/Halt", "5").
    QStringList extraArguments;

    // Start-up as kest does it, typing the user ID and password into the
    // login dialog; true once the main window is open and ready. A refused
    // login is cancelled after the first "Invalid Login", and the client ends.
    bool start(const QString &user, const QString &password = DemoPassword);
    // Start-up with the user's automatic login (network login and per-user
    // store set up for it): the login dialog must not show.
    bool startWithAutomaticLogin(const QString &user);
    bool loginDialogShown() const { return m_loginDialogShown; }
    // The client's exit code after start() returned false.
    int exitCode() const { return m_client ? m_client->exitCode() : -1; }

    KestClient &client() { return *m_client; }
    TTimForm *mainWindow() const { return m_client ? m_client->mainWindow() : nullptr; }

    // --- windows (see WindowWatch)
    WindowWatch &windows() { return m_watch; }
    QWidget *waitForWindow(const QString &classOrName, int timeoutMs = 10000)
    {
        return m_watch.waitFor(classOrName, timeoutMs);
    }
    void whenWindowShows(const QString &classOrName, std::function<void(QWidget *)> handle)
    {
        m_watch.whenShown(classOrName, std::move(handle));
    }
    // A main-window menu item by its menu and item texts as shown, without
    // the "&" of the keyboard shortcuts ({"Tabs", "New Tab..."}); null when missing.
    QAction *menuAction(const QStringList &path) const;
    // Triggers the item; false (with a warning) when it is missing or
    // disabled. Windows it opens modally must have their handlers already.
    bool triggerMenu(const QStringList &path);
    // Clicks the window's enabled button of that text ("Cancel", "&OK" or
    // "OK"); false when there is none.
    static bool clickButton(QWidget *window, const QString &text);
    // Saves a picture of the window as <name>.png in $KEST_TEST_SCREENSHOTS
    // (or the harness's own folder) and returns the file; empty on failure.
    QString grab(QWidget *window, const QString &name);
    // Shows the main window's third tab (every work request of the demo) and
    // selects its first row; returns that row's ID ("" when there is none).
    QString selectFirstOfAllRequests();

    // --- message boxes
    const QList<MessageBoxRequest> &boxes() const { return m_boxes->requests(); }
    QStringList boxCaptions() const { return m_boxes->captions(); }
    // Answers for the next boxes, in order (then each box's default button).
    void answerBoxes(const QList<int> &answers) { m_boxes->addAnswers(answers); }

    // Closes the main window with File, Exit as the user would; then the
    // client ends: the logout recorded, the session closed. False when the
    // window refused to close or was not open.
    bool logOut();

private:
    bool run();
    void resetProcessState();

    std::unique_ptr<TestDatabase> m_database;
    TestInstallation m_installation;
    bool m_laidOut = false;
    std::unique_ptr<MemorySettingsStore> m_ownRegistry;
    MemorySettingsStore *m_registry = nullptr;
    std::optional<QByteArray> m_savedTmpDir;
    std::optional<QByteArray> m_savedAutomation;
    std::unique_ptr<MessageBoxRecorder> m_boxes;
    WindowWatch m_watch;
    std::unique_ptr<KestClient> m_client;
    bool m_loginDialogShown = false;
};

// Inside a test slot: `var` is a harness on a fresh installation of the
// backend, or the test ends as KEST_REQUIRE_POSTGRES decides.
#define KEST_CLIENT_HARNESS(var, backendValue)                                               \
    KEST_TEST_DATABASE(var##Database_, backendValue);                                       \
    auto var = std::make_unique<KestClientHarness>(std::move(var##Database_));              \
    QVERIFY(var->isLaidOut())

// The test executable's main, with the client's own application object.
#define KEST_CLIENT_TEST_MAIN(TestObject)                                                    \
    int main(int argc, char *argv[])                                                         \
    {                                                                                        \
        KestApplication app(argc, argv);                                                     \
        KestClient::setUpApplication(app);                                                   \
        TestObject test;                                                                     \
        return QTest::qExec(&test, argc, argv);                                              \
    }
