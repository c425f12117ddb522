/*
 * Delivers KestMessage codes to windows as one private Qt event, and keeps a registry of windows
 * by role for broadcasts. Entries hold windows through QPointer, so a destroyed window's entry
 * turns null and is pruned in add, windows and remove. A broadcast gathers the windows of the
 * given roles and drops duplicates. It then sends to each one still alive in turn, with sendEvent.
 */
#include "core/window_message.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include <vector>

KestMessageEvent::KestMessageEvent(KestMessage code, qint64 parameter)
    : QEvent(eventType())
    , m_code(code)
    , m_parameter(parameter)
{
}

QEvent::Type KestMessageEvent::eventType()
{
    // The function-local static registers the type only once, so every event and every receiver's
    // check use the same number.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void sendKestMessage(QObject *window, KestMessage code, qint64 parameter)
{
    if (!window)
        return;
    KestMessageEvent event(code, parameter);
    // sendEvent delivers directly and returns only after the receiver has handled it, so a stack
    // event is enough.
    QCoreApplication::sendEvent(window, &event);
}

namespace KestWindows {
namespace {

struct Entry
{
    QPointer<QObject> window;
    Role role;
};

std::vector<Entry> &entries()
{
    static std::vector<Entry> list;
    return list;
}

void dropDestroyed()
{
    auto &list = entries();
    std::erase_if(list, [](const Entry &entry) { return entry.window.isNull(); });
}

} // namespace

void add(QObject *window, Role role)
{
    if (!window)
        return;
    dropDestroyed();
    // The same window under the same role is listed once, while one window may hold several roles.
    for (const Entry &entry : entries())
        if (entry.window == window && entry.role == role)
            return;
    entries().push_back({window, role});
}

void remove(QObject *window)
{
    auto &list = entries();
    // Drops every role of the window at once, along with any entries already destroyed.
    std::erase_if(list, [window](const Entry &entry) { return entry.window == window || entry.window.isNull(); });
}

QList<QObject *> windows(Role role)
{
    dropDestroyed();
    QList<QObject *> result;
    for (const Entry &entry : entries())
        if (entry.role == role)
            result.append(entry.window.data());
    return result;
}

void broadcast(Role role, KestMessage code, qint64 parameter)
{
    broadcast({role}, code, parameter);
}

void broadcast(std::initializer_list<Role> roles, KestMessage code, qint64 parameter)
{
    // A receiver may open or close windows while handling the code, so the
    // list is taken first and each window re-checked before it is sent to.
    // A window of two of the roles acts on the code once.
    QList<QPointer<QObject>> targets;
    for (Role role : roles) {
        for (QObject *window : windows(role)) {
            if (!targets.contains(window))
                targets.append(window);
        }
    }
    for (const QPointer<QObject> &window : targets)
        if (window)
            sendKestMessage(window.data(), code, parameter);
}

} // namespace KestWindows
