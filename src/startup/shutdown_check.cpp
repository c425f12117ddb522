/*
 * Turns one reading of the shutdown schedule into an action for the watch timer. It remembers
 * across checks whether the user was warned, so a check that still finds the shutdown in force
 * after a warning ends the program.
 */
#include "startup/shutdown_check.h"

#include "core/shutdown_schedule.h"
#include "core/startup_state.h"

QString TShutdownCheck::warningText(bool immediate, bool loggedIn)
{
    // `immediate` is the flag as read, before a scheduled window sets it, so the text tells an
    // administrator's shutdown from a scheduled one.
    QString text = immediate ? KestTitles::Application + QStringLiteral(" is currently shutdown for administration.")
                             : KestTitles::Application + QStringLiteral(" is shutdown due to a scheduled shutdown.");
    if (loggedIn)
        text += QStringLiteral("\rKest will shutdown in one minute.\r");
    text += QStringLiteral("\r\rContact your database administrator for more information.\r");
    return text;
}

TShutdownCheck::Action TShutdownCheck::check(TShutdownSchedule &schedule, const QDateTime &now, bool loggedIn)
{
    const bool immediate = schedule.shutDown;
    if (!immediate && schedule.scheduledWindowInForce(now))
        schedule.shutDown = true;
    m_inForce = schedule.shutDown;
    if (!m_inForce) {
        // A shutdown lifted between checks resets the warning, so a later shutdown warns again.
        m_warned = false;
        m_text.clear();
        return Action::None;
    }
    if (m_warned)
        return Action::End;
    m_warned = true;
    m_text = warningText(immediate, loggedIn);
    // Without a logged-in user there is no minute to give, so the warning ends the program at
    // once.
    return loggedIn ? Action::Warn : Action::WarnAndEnd;
}
