#pragma once

#include "startup/shutdown_check.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>

class TChangePoll;
class TConnectionWatch;
class TIniMemo;
class TSettingsStore;

// The client's watch timer. Every tick (15 seconds) the change poll runs;
// every fourth tick, and once at start, the shutdown schedule in
// [Database Admin] of KestSys.ini is read again and checked (see
// TShutdownCheck). The change poll pauses while a shutdown is in force.
//
// While the server connection is lost the change poll waits; the connection
// watch tells the user and reconnects (see TConnectionWatch).
//
// The tick interval is the per-user setting [Settings] WatchInterval in
// milliseconds (default 15000): tests and demonstrations shorten it, the
// check still runs every fourth tick.
class TWatchTimer : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultInterval = 15000;
    static constexpr int TicksPerScheduleCheck = 4;
    // Shorter intervals would have the program do little else.
    static constexpr int MinimumInterval = 20;

    // The interval the user's settings ask for, kept within sense.
    static int intervalSetting(TSettingsStore &registry);

    explicit TWatchTimer(TIniMemo &systemSettings, QObject *parent = nullptr);

    void setInterval(int milliseconds);
    int interval() const { return m_timer.interval(); }
    void setChangePoll(TChangePoll *poll) { m_poll = poll; }
    void setConnectionWatch(TConnectionWatch *watch) { m_connection = watch; }

    // The moment the schedule is checked against (default: now).
    std::function<QDateTime()> clock;
    // Whether a user is logged in (default: the program's login information).
    std::function<bool()> loggedIn;
    // Ends the program (default: KestTermination::request(0)).
    std::function<void()> endProgram;

    // Checks the schedule at once, then ticks.
    void start();
    void stop() { m_timer.stop(); }
    bool isActive() const { return m_timer.isActive(); }

    // One tick, as the timer runs it.
    void tick();

    const TShutdownCheck &shutdownCheck() const { return m_check; }

private:
    void checkSchedule();
    void end();

    TIniMemo &m_settings;
    QTimer m_timer;
    TChangePoll *m_poll = nullptr;
    TConnectionWatch *m_connection = nullptr;
    TShutdownCheck m_check;
    qint64 m_ticks = 0;
    bool m_busy = false;
    bool m_ended = false;
};
