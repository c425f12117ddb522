/*
 * Drives the Kest client in-process for tests. The constructor lays out the installation, presets
 * the per-user store, points TMPDIR into the harness folder and unsets KEST_AUTOMATION; the
 * destructor ends the client and puts both variables back. start() and startWithAutomaticLogin()
 * each register a login-form handler with the window watch, then share run(), which builds the
 * single client, starts it and waits for the main window. The menu, button, screenshot and row
 * helpers act on that running main window, and logOut() closes it through File, Exit before ending
 * the client.
 */
#include "support/kest_client_harness.h"

#include "access/login_info.h"
#include "access/ui/login_form.h"
#include "core/startup_state.h"
#include "mainview/ui/tim_form.h"
#include "recordsets/ui/filter_db_grid.h"
#include "startup/termination.h"

#include <QAbstractButton>
#include <QAction>
#include <QDebug>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

namespace {

// Class name the window watch matches to catch the login dialog. The handler registered under it
// is forgotten as soon as the client has started.
const QString LoginForm = QStringLiteral("TLoginForm");

// A menu text as the user reads it: without the "&" that marks the shortcut
// letter ("&&" is a plain "&") and without a shortcut after a tab.
QString shownText(const QString &text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\t')
            break;
        // Trace: "Save &&Exit\tCtrl+Q" gives "Save &Exit", and "E&xit" gives "Exit"; a lone "&" at
        // the very end is dropped.
        if (text.at(i) == u'&') {
            if (i + 1 < text.size() && text.at(i + 1) == u'&')
                shown += text.at(++i);
            continue;
        }
        shown += text.at(i);
    }
    return shown;
}

// Returns nullopt for an unset variable but the value, possibly empty, for a set one. This lets
// restoreEnvironment() unset the variable again rather than set it to empty.
std::optional<QByteArray> takeEnvironment(const char *name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qgetenv(name);
}

void restoreEnvironment(const char *name, const std::optional<QByteArray> &value)
{
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

} // namespace

KestClientHarness::KestClientHarness(std::unique_ptr<TestDatabase> database, int demoWorkRequests)
    : m_database(std::move(database))
    , m_ownRegistry(std::make_unique<MemorySettingsStore>())
    , m_registry(m_ownRegistry.get())
    , m_boxes(std::make_unique<MessageBoxRecorder>())
{
    // A null database short-circuits here, leaving m_laidOut false so run() refuses to start.
    m_laidOut = m_database && m_installation.layOut(*m_database, demoWorkRequests);
    m_registry->WriteBool(QStringLiteral("Settings"), QStringLiteral("ShowIntro"), false);
    m_registry->WriteInteger(QStringLiteral("Database Admin"), QStringLiteral("Reminder"), 0);

    // The client's temporary files (trace, private folder) stay in this
    // harness's folder, and boxes come to the recorder, not to a script's file.
    const QString temporary = m_installation.folder() + QStringLiteral("/tmp");
    QDir().mkpath(temporary);
    // Each value is saved before it is changed; the destructor restores it, or unsets it if it was
    // unset.
    m_savedTmpDir = takeEnvironment("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary));
    m_savedAutomation = takeEnvironment("KEST_AUTOMATION");
    qunsetenv("KEST_AUTOMATION");
}

KestClientHarness::~KestClientHarness()
{
    // The client goes first, while the recorder is still installed, so any box shown as the client
    // ends is still recorded and answered.
    m_client.reset();
    // Windows closed on the way out go now, not in the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_boxes.reset();
    restoreEnvironment("KEST_AUTOMATION", m_savedAutomation);
    restoreEnvironment("TMPDIR", m_savedTmpDir);
}

void KestClientHarness::resetProcessState()
{
    // These are process-wide, so without this reset a client would inherit the previous harness's
    // startup, login and termination state.
    startupState() = TStartupState();
    loginInfo() = TLoginInfo();
    KestTermination::reset();
}

bool KestClientHarness::start(const QString &user, const QString &password)
{
    m_watch.whenShown(LoginForm, [this, user, password](QWidget *window) {
        auto *form = qobject_cast<TLoginForm *>(window);
        if (!form)
            return;
        m_loginDialogShown = true;
        // Cleared first so the typed ID replaces, rather than adds to, any text the field already
        // holds.
        form->loginIdEdit()->clear();
        QTest::keyClicks(form->loginIdEdit(), user);
        QTest::keyClicks(form->passwordEdit(), password);
        form->okButton()->click();
        // Refused: the dialog stays open after saying why; the user gives up.
        if (form->isVisible())
            form->cancelButton()->click();
    });
    return run();
}

bool KestClientHarness::startWithAutomaticLogin(const QString &user)
{
    if (m_laidOut)
        m_installation.allowAutomaticLogin(user);
    m_registry->WriteString(QStringLiteral("Login"), QStringLiteral("LoginID"), user);
    m_registry->WriteBool(QStringLiteral("Login"), QStringLiteral("AutomaticLogin"), true);
    // With automatic login, any login form means it failed. The form is cancelled, and
    // m_loginDialogShown lets the test check for this.
    m_watch.whenShown(LoginForm, [this](QWidget *window) {
        m_loginDialogShown = true;
        if (auto *form = qobject_cast<TLoginForm *>(window))
            form->cancelButton()->click();
    });
    return run();
}

bool KestClientHarness::run()
{
    auto *app = KestApplication::instance();
    // A second call fails on m_client, which also keeps m_ownRegistry from being moved a second
    // time after it was handed over below.
    if (!m_laidOut || m_client || !app) {
        qWarning() << (!app ? "The client needs its application object: use KEST_CLIENT_TEST_MAIN."
                            : "The harness starts one client, on an installation that was laid out.");
        return false;
    }
    resetProcessState();
    m_loginDialogShown = false;
    // m_registry was taken from this store in the constructor and still points at it, so
    // registry() keeps reading the store the client uses.
    m_client = std::make_unique<KestClient>(*app, std::move(m_ownRegistry));

    // The program's own folder: only its name and its (missing) Kest.ini count.
    const QString programFolder = m_installation.folder() + QStringLiteral("/program");
    QDir().mkpath(programFolder);
    const QStringList arguments = QStringList{QStringLiteral("/P"), m_installation.serverDirectory()} + extraArguments;
    // The program path given is e.g. <installation>/program/kest.
    const bool started = m_client->start(arguments, programFolder + QStringLiteral("/kest"));
    // Dropped whatever the outcome, so a later login form is not filled with these credentials.
    m_watch.forget(LoginForm);
    if (!started) {
        // A failed start still ends the client with its own exit code, which exitCode() then
        // reports.
        m_client->end(m_client->exitCode());
        return false;
    }
    // The main window is ready once its first tab shows.
    QElapsedTimer clock;
    clock.start();
    // Polls every 10 ms for up to 30 s; the final check below, not the loop, decides the result.
    while (!mainWindow()->isReady() && clock.elapsed() < 30000)
        QTest::qWait(10);
    return mainWindow()->isReady();
}

QAction *KestClientHarness::menuAction(const QStringList &path) const
{
    TTimForm *main = mainWindow();
    if (!main || path.isEmpty())
        return nullptr;
    QList<QAction *> items = main->menuBar()->actions();
    QAction *found = nullptr;
    for (const QString &part : path) {
        // Each part must match an item of the menu reached so far. For example, {"Tabs", "New
        // Tab..."} finds Tabs in the menu bar, then New Tab... in Tabs' menu.
        found = nullptr;
        for (QAction *item : items) {
            if (!item->isSeparator() && shownText(item->text()) == part) {
                found = item;
                break;
            }
        }
        if (!found)
            return nullptr;
        if (QMenu *menu = found->menu()) {
            // As when the user opens it: the menu brings its items up to date.
            emit menu->aboutToShow();
            items = menu->actions();
        } else {
            // A path that continues past a plain item finds nothing at its next part.
            items.clear();
        }
    }
    return found;
}

bool KestClientHarness::triggerMenu(const QStringList &path)
{
    QAction *item = menuAction(path);
    // An item that only opens a submenu is rejected just like a missing one.
    if (!item || item->menu()) {
        qWarning().noquote() << "No menu item" << path.join(QStringLiteral(" > "));
        return false;
    }
    if (!item->isEnabled()) {
        qWarning().noquote() << "The menu item" << path.join(QStringLiteral(" > ")) << "is disabled";
        return false;
    }
    item->trigger();
    return true;
}

bool KestClientHarness::clickButton(QWidget *window, const QString &text)
{
    if (!window)
        return false;
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        // Both texts go through shownText, so "&OK" and "OK" match. The first visible, enabled
        // match in findChildren order is clicked.
        if (button->isVisible() && button->isEnabled() && shownText(button->text()) == shownText(text)) {
            button->click();
            return true;
        }
    }
    qWarning().noquote() << "No button" << text << "in" << window->metaObject()->className();
    return false;
}

QString KestClientHarness::selectFirstOfAllRequests()
{
    TTimForm *main = mainWindow();
    if (!main)
        return QString();
    // Clicks the centre of tab index 2 as a user would, then moves the grid to its first row and
    // reads that row's ID as text.
    QTest::mouseClick(main->tabBar(), Qt::LeftButton, {}, main->tabBar()->tabRect(2).center());
    main->grid()->first();
    return main->grid()->currentId().toString();
}

QString KestClientHarness::grab(QWidget *window, const QString &name)
{
    if (!window)
        return QString();
    // A set, non-empty KEST_TEST_SCREENSHOTS overrides the harness's own screenshots folder.
    QString folder = qEnvironmentVariable("KEST_TEST_SCREENSHOTS");
    if (folder.isEmpty())
        folder = m_installation.folder() + QStringLiteral("/screenshots");
    const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!QDir().mkpath(folder) || !window->grab().save(file, "PNG")) {
        qWarning().noquote() << "Cannot save the picture" << file;
        return QString();
    }
    return file;
}

bool KestClientHarness::logOut()
{
    TTimForm *main = mainWindow();
    if (!main || !main->isVisible() || !triggerMenu({QStringLiteral("File"), QStringLiteral("Exit")}))
        return false;
    // If the window is still visible after Exit, it refused to close, and the client is left
    // running.
    if (main->isVisible())
        return false;
    // Ends with code 0 and flushes deferred deletes so closed windows do not linger into the next
    // test.
    m_client->end(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}
