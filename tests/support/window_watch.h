#pragma once

#include "core/window_message.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

class QWidget;

// Watches the application's windows for a test: finds them by class, object
// name or role, and answers windows that open modally (while a modal loop
// runs, the test's own code cannot) with handlers given before the window
// opens. A modal window nobody answers is closed after a grace period and
// listed as a stray, so a test fails instead of hanging on a dialog it did
// not expect.
class WindowWatch : public QObject
{
public:
    explicit WindowWatch(QObject *parent = nullptr);

    // Visible windows whose class is or inherits `classOrName`
    // ("TNewTabForm", "QDialog") or whose object name it is ("LoginForm").
    static QList<QWidget *> find(const QString &classOrName);
    static QWidget *findOne(const QString &classOrName);
    // The windows registered for the role (the main window, detail windows, ...).
    static QList<QWidget *> windowsOfRole(KestWindows::Role role);

    // Lets events run until such a window shows; null after the timeout.
    // For windows that open without a modal loop of their own.
    QWidget *waitFor(const QString &classOrName, int timeoutMs = 10000);

    // Runs `handle` once on the next such window that shows, from the event
    // loop (also a modal one): it looks at the window and closes it.
    void whenShown(const QString &classOrName, std::function<void(QWidget *)> handle);
    // Drops the handlers of that name not yet used.
    void forget(const QString &classOrName);
    // Names of the handlers whose window never showed.
    QStringList pending() const;

    // "class: title" of each modal window the watch had to close.
    QStringList strayWindows() const { return m_strays; }
    void setGracePeriod(int ms) { m_graceMs = ms; }

private:
    struct Handler
    {
        QString classOrName;
        std::function<void(QWidget *)> handle;
    };

    void poll();
    void closeStray();

    QTimer m_timer;
    QList<Handler> m_handlers;
    QList<QPointer<QWidget>> m_handled; // handed to a handler and still showing
    QPointer<QWidget> m_modal;
    QElapsedTimer m_modalSince;
    QStringList m_strays;
    int m_graceMs = 5000;
};
