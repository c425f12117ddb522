/*
 * Runs the watch timer, whose QTimer timeout calls tick(). Every TicksPerScheduleCheck ticks it
 * checks the shutdown schedule. It runs the change poll only when one is set, no shutdown is in
 * force and the connection is usable. checkSchedule() holds m_busy for its whole run, so ticks
 * that arrive under its modal message box are dropped. end() sets m_ended and stops the timer
 * before ending the program.
 */
#include "startup/watch_timer.h"

#include "access/login_info.h"
#include "core/ini_memo.h"
#include "core/message_box.h"
#include "core/settings_store.h"
#include "core/shutdown_schedule.h"
#include "core/trace.h"
#include "startup/change_poll.h"
#include "startup/connection_watch.h"
#include "startup/termination.h"

#include <QScopedValueRollback>

#include <exception>

int TWatchTimer::intervalSetting(TSettingsStore &registry)
{
    const int interval = registry.ReadInteger(QStringLiteral("Settings"), QStringLiteral("WatchInterval"), DefaultInterval);
    // Values below MinimumInterval fall back to the default rather than the minimum: a stored 10
    // gives 15000, while setInterval(10) gives 20.
    return interval < MinimumInterval ? DefaultInterval : interval;
}

TWatchTimer::TWatchTimer(TIniMemo &systemSettings, QObject *parent)
    : QObject(parent)
    , m_settings(systemSettings)
{
    m_timer.setInterval(DefaultInterval);
    connect(&m_timer, &QTimer::timeout, this, &TWatchTimer::tick);
}

void TWatchTimer::setInterval(int milliseconds)
{
    m_timer.setInterval(std::max(milliseconds, MinimumInterval));
}

void TWatchTimer::start()
{
    // Counting restarts, so with the default interval the next schedule check comes on the fourth
    // tick, 60 seconds after this one.
    m_ticks = 0;
    m_timer.start();
    checkSchedule();
}

void TWatchTimer::tick()
{
    // A warning box is modal and the timer keeps running under it: the ticks
    // that fall into it are not checks of their own.
    if (m_busy || m_ended)
        return;
    ++m_ticks;
    if (m_ticks % TicksPerScheduleCheck == 0)
        checkSchedule();
    // The schedule check just above may have ended the program, so m_ended is read again before
    // polling.
    if (m_ended || m_check.inForce() || !m_poll)
        return;
    if (m_connection && !m_connection->connectionUsable())
        return;
    try {
        m_poll->poll();
    } catch (const std::exception &error) {
        // A failing poll must not put up a box every few seconds; a lost
        // connection is told once, by the connection watch.
        trace(QStringLiteral("Watch Timer"), QStringLiteral("Change poll failed: ") + QString::fromUtf8(error.what()));
        if (m_connection)
            m_connection->pollFailed();
    }
}

void TWatchTimer::checkSchedule()
{
    const QScopedValueRollback<bool> busy(m_busy, true);
    TShutdownSchedule schedule;
    try {
        schedule = TShutdownSchedule::read(m_settings);
    } catch (const std::exception &error) {
        trace(QStringLiteral("Watch Timer"), QStringLiteral("Cannot read the shutdown schedule: ")
                                                 + QString::fromUtf8(error.what()));
        // An unreadable schedule is traced and skipped; the next check reads it again.
        return;
    }
    const QDateTime now = clock ? clock() : QDateTime::currentDateTime();
    const bool userLoggedIn = loggedIn ? loggedIn() : loginInfo().loggedIn;
    switch (m_check.check(schedule, now, userLoggedIn)) {
    case TShutdownCheck::Action::None:
        return;
    case TShutdownCheck::Action::Warn:
        trace(QStringLiteral("Watch Timer"), QStringLiteral("Shutdown warning"));
        messageBox(QStringLiteral("System Shutdown"), m_check.warningText(), MsgIconInformation);
        return;
    case TShutdownCheck::Action::WarnAndEnd:
        messageBox(QStringLiteral("System Shutdown"), m_check.warningText(), MsgIconInformation);
        end();
        return;
    case TShutdownCheck::Action::End:
        end();
        return;
    }
}

void TWatchTimer::end()
{
    trace(QStringLiteral("Watch Timer"), QStringLiteral("Shutdown in force: the program ends"));
    // Set before endProgram runs, so any tick still queued returns at once.
    m_ended = true;
    m_timer.stop();
    if (endProgram)
        endProgram();
    else
        KestTermination::request(0);
}
