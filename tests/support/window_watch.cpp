/*
 * Finds top-level windows for tests and answers or closes modal ones from a 10 ms timer. whenShown
 * queues handlers. On each poll, at most one newly visible matching window goes to the first
 * handler that has one; that handler is removed and run from a zero-delay timer. Windows already
 * handed out are tracked until they are hidden or destroyed, so two handlers of one name get two
 * different windows. A modal window that stays the active one longer than the grace period is
 * closed by closeStray and recorded.
 */
#include "support/window_watch.h"

#include <QApplication>
#include <QDebug>
#include <QDialog>
#include <QTest>
#include <QWidget>

namespace {

bool matches(const QWidget *window, const QString &classOrName)
{
    // inherits also matches the class itself, so one name can select a single class or a whole
    // base class.
    return window->inherits(classOrName.toLatin1().constData()) || window->objectName() == classOrName;
}

} // namespace

WindowWatch::WindowWatch(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &WindowWatch::poll);
    m_timer.start();
}

QList<QWidget *> WindowWatch::find(const QString &classOrName)
{
    QList<QWidget *> found;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && matches(window, classOrName))
            found << window;
    }
    return found;
}

QWidget *WindowWatch::findOne(const QString &classOrName)
{
    const QList<QWidget *> found = find(classOrName);
    return found.isEmpty() ? nullptr : found.first();
}

QList<QWidget *> WindowWatch::windowsOfRole(KestWindows::Role role)
{
    QList<QWidget *> found;
    for (QObject *window : KestWindows::windows(role)) {
        if (auto *widget = qobject_cast<QWidget *>(window))
            found << widget;
    }
    return found;
}

QWidget *WindowWatch::waitFor(const QString &classOrName, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (true) {
        if (QWidget *window = findOne(classOrName))
            return window;
        // The window is checked before the clock, so a timeout of 0 still looks once.
        if (clock.elapsed() >= timeoutMs)
            return nullptr;
        // qWait processes events in the meantime, which lets the window get shown.
        QTest::qWait(10);
    }
}

void WindowWatch::whenShown(const QString &classOrName, std::function<void(QWidget *)> handle)
{
    m_handlers.append({classOrName, std::move(handle)});
}

void WindowWatch::forget(const QString &classOrName)
{
    m_handlers.removeIf([&](const Handler &handler) { return handler.classOrName == classOrName; });
}

QStringList WindowWatch::pending() const
{
    QStringList names;
    for (const Handler &handler : m_handlers)
        names << handler.classOrName;
    return names;
}

void WindowWatch::poll()
{
    // Dropping hidden or deleted windows lets a window that is shown again be handed to a later
    // handler.
    m_handled.removeIf([](const QPointer<QWidget> &window) { return !window || !window->isVisible(); });
    for (qsizetype i = 0; i < m_handlers.size(); ++i) {
        QWidget *target = nullptr;
        for (QWidget *window : find(m_handlers.at(i).classOrName)) {
            if (!m_handled.contains(window)) {
                target = window;
                break;
            }
        }
        if (!target)
            continue;
        m_handled.append(target);
        // The handler is taken out before it runs, so it runs only once.
        const Handler handler = m_handlers.takeAt(i);
        // Out of the timer's own call: the handler may open further modal
        // windows, and this timer must keep running inside their loops.
        QPointer<QWidget> window = target;
        QTimer::singleShot(0, this, [handler, window] {
            // The QPointer turns null if the window was deleted before the deferred call.
            if (window)
                handler.handle(window);
        });
        // Returning here skips the stray check for this tick.
        return;
    }

    QWidget *modal = QApplication::activeModalWidget();
    // Any change of the active modal window restarts the clock. With the default 5000 ms and 10 ms
    // polls, an unanswered dialog is closed after about 500 polls.
    if (modal != m_modal) {
        m_modal = modal;
        m_modalSince.start();
    } else if (modal && m_modalSince.elapsed() > m_graceMs) {
        closeStray();
    }
}

void WindowWatch::closeStray()
{
    QWidget *window = m_modal;
    const QString stray = QString::fromLatin1(window->metaObject()->className()) + QStringLiteral(": ")
        + window->windowTitle();
    qWarning().noquote() << "Closing a modal window nobody answered:" << stray;
    m_strays << stray;
    // Clearing m_modal makes the next poll restart the clock if the window is still modal, so a
    // window that ignores the close is tried again after another grace period.
    m_modal = nullptr;
    if (auto *dialog = qobject_cast<QDialog *>(window))
        dialog->reject();
    else
        window->close();
}
