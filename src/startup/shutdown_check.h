#pragma once

#include <QDateTime>
#include <QString>

struct TShutdownSchedule;

// What one schedule check of the watch timer decides. A user is warned once;
// when the next check still finds the shutdown in force the program ends.
// Before anyone is logged in (the login dialog is open) there is nobody to
// give a minute to: the warning is shown and the program ends at once.
class TShutdownCheck
{
public:
    enum class Action {
        None, // no shutdown in force: keep running (a warning given earlier is forgotten)
        Warn, // show warningText(), keep running until the next check
        WarnAndEnd, // show warningText(), then end
        End,  // warned at an earlier check and still in force: end now
    };

    // `schedule` is the state just read; an active scheduled window sets the
    // immediate flag in memory, as the rest of the program then sees it.
    Action check(TShutdownSchedule &schedule, const QDateTime &now, bool loggedIn);

    bool warned() const { return m_warned; }
    // True when the latest check found a shutdown in force (the change poll pauses).
    bool inForce() const { return m_inForce; }
    QString warningText() const { return m_text; }

    static QString warningText(bool immediate, bool loggedIn);

private:
    bool m_warned = false;
    bool m_inForce = false;
    QString m_text;
};
