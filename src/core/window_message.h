#pragma once

#include <QEvent>
#include <QList>

class QObject;

// Windows tell each other what changed through one private event carrying an
// action code (the main window's codes: 0 columns, 1 sorts, 3 filter or base
// set, 6 records changed by other users, ...). Sending is synchronous, so the
// receiver has acted when the call returns.
class KestMessageEvent : public QEvent
{
public:
    explicit KestMessageEvent(int code);

    // The one event type, registered on first use.
    static QEvent::Type eventType();

    int code() const { return m_code; }

private:
    int m_code;
};

// Sends the code to the window; a null window is ignored.
void sendKestMessage(QObject *window, int code);

// The windows that take broadcasts, by role. A window adds itself when it is
// created and is dropped automatically when it is destroyed.
namespace KestWindows {

enum class Role { Main, Detail, List, ChangeHistory };

void add(QObject *window, Role role);
void remove(QObject *window);
QList<QObject *> windows(Role role);
// Sends the code to every window of the role.
void broadcast(Role role, int code);

} // namespace KestWindows
