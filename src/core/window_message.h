#pragma once

#include <QEvent>
#include <QList>

#include <initializer_list>

class QObject;

// The codes windows tell each other what changed with. The numbers are kept
// as they are: windows of every kind, and behaviour stored outside the
// program, rely on them. A code names what changed; each window does its own
// part (the main window's and the detail window's parts are noted).
enum class KestMessage : int {
    // The columns of a record set changed: the main window copies the column
    // looks to every tab and redisplays.
    ColumnsChanged = 0,
    // The sorts, a crosstab's table definition, or the filter or base set of
    // a record set changed. The sender has applied the definition and read
    // the record set again; the owner window only shows the result.
    SortsChanged = 1,
    CrosstabChanged = 2,
    FilterChanged = 3,
    // The field rules or the field set-up changed: the main window re-reads
    // its field settings; the detail window rebuilds its panel.
    FieldSetupChanged = 4,
    // The main window re-creates its menus and reloads its tabs; the detail
    // window re-applies permissions and the rules' display.
    Reset = 5,
    // Other users changed records; the list of them is the changed-records notice.
    RecordsChanged = 6,
    // Time-dependent values (due dates, days overdue) moved on.
    TimeValuesChanged = 7,
    // The detail window selects the note whose identifier is the parameter.
    SelectNote = 8,
    // The detail window refreshes its record when it is only browsing.
    RefreshRecord = 9,
    // A local table's change callback stamped the tab tables with the time
    // of a change (single-file databases only).
    ChangeStamped = 10,
    // The hint settings changed: the main window rebuilds the tab hints; the
    // detail window passes the setting on to its page tool panels.
    HintsChanged = 11,
    // A lookup editor re-reads its table.
    LookupTableChanged = 12,
    // The change table is closed before the next refresh.
    CloseChangeTable = 13,
};

// Windows tell each other what changed through one private event carrying a
// code and, for the codes that need one, a second parameter (the note to
// select). Sending is synchronous, so the receiver has acted when the call
// returns.
class KestMessageEvent : public QEvent
{
public:
    explicit KestMessageEvent(KestMessage code, qint64 parameter = 0);

    // The one event type, registered on first use.
    static QEvent::Type eventType();

    KestMessage code() const { return m_code; }
    qint64 parameter() const { return m_parameter; }

private:
    KestMessage m_code;
    qint64 m_parameter;
};

// Sends the code (and its parameter) to the window; a null window is ignored.
void sendKestMessage(QObject *window, KestMessage code, qint64 parameter = 0);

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
void broadcast(Role role, KestMessage code, qint64 parameter = 0);
void broadcast(std::initializer_list<Role> roles, KestMessage code, qint64 parameter = 0);

} // namespace KestWindows
