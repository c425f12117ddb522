#pragma once

#include <QDateTime>
#include <QString>

class TIniMemo;

// The shutdown schedule that the administration utility keeps in
// [Database Admin] of the system settings and every client reads each minute.
struct TShutdownSchedule
{
    bool shutdownActive = false; // a scheduled window is configured
    bool shutDown = false;       // immediate shutdown in force
    QString shutDownTime;        // when the administrator set it (informational)
    int disableDay = 0;          // 0 every day; 1..7 only on that weekday, 1 = Sunday
    int disableHour = 1;
    int disableMin = 0;
    int enableHour = 2;
    int enableMin = 0;

    // Re-reads the file first, so another process's writes are seen; clamps
    // hours and minutes that are out of range.
    static TShutdownSchedule read(TIniMemo &systemSettings);

    // Whether the scheduled window covers the given moment. A window across
    // midnight belongs to the day it starts on: with DisableDay set, its part
    // after midnight is in force on the following weekday.
    bool scheduledWindowInForce(const QDateTime &now) const;
    // Immediate shutdown or the scheduled window.
    bool inForce(const QDateTime &now) const { return shutDown || scheduledWindowInForce(now); }

    // 1 = Sunday .. 7 = Saturday.
    static int weekdayNumber(const QDate &date);
};
