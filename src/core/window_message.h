#pragma once

#include <QEvent>
#include <QList>

#include <initializer_list>

class QObject;

// Windows tell each other what changed through one private event carrying an
// action code (the main window's codes: 0 columns, 1 sorts, 3 filter or base
// set, 6 records changed by other users, ...) and, for the codes that need
// one, a second parameter (the detail window's code 8 carries the note to
// select). Sending is synchronous, so the receiver has acted when the call
// returns.
class KestMessageEvent : public QEvent
{
public:
    explicit KestMessageEvent(int code, qint64 parameter = 0);

    // The one event type, registered on first use.
    static QEvent::Type eventType();

    int code() const { return m_code; }
    qint64 parameter() const { return m_parameter; }

private:
    int m_code;
    qint64 m_parameter;
};

// Sends the code (and its parameter) to the window; a null window is ignored.
void sendKestMessage(QObject *window, int code, qint64 parameter = 0);

// The windows that take broadcasts, by role. A window adds itself when it is
// created and is dropped automatically when it is destroyed.
namespace KestWindows {

enum class Role {
    Main,          // the main view
    Detail,        // the work-request detail windows
    List,          // list windows over a record set
    ChangeHistory, // the change history window
    LookupEditor,  // the lookup table windows (People included)
    Crosstab,      // crosstab windows
    Chart,         // chart windows
    Report,        // the grid report window and its designer
};

void add(QObject *window, Role role);
void remove(QObject *window);
QList<QObject *> windows(Role role);
// Sends the code to every window of the role, or of each of the roles in turn.
void broadcast(Role role, int code, qint64 parameter = 0);
void broadcast(std::initializer_list<Role> roles, int code, qint64 parameter = 0);

} // namespace KestWindows
