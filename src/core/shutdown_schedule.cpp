/*
 * Reads the shutdown schedule from the system settings and decides whether a given moment falls
 * inside its window. read asks the settings object to reload before reading, then replaces any
 * out-of-range hour or minute with a fallback. scheduledWindowInForce turns the start, end and
 * current time into minutes since midnight and compares them. An end earlier than the start is
 * treated as a window that runs across midnight.
 */
#include "core/shutdown_schedule.h"

#include "core/ini_memo.h"

namespace {

const QString Section = QStringLiteral("Database Admin");

// A value outside 0..highest becomes the fallback, not the nearest limit: a DisableHour of 25
// becomes 1, not 23.
int clamped(int value, int highest, int fallback)
{
    return value < 0 || value > highest ? fallback : value;
}

} // namespace

int TShutdownSchedule::weekdayNumber(const QDate &date)
{
    // Sunday 7 % 7 + 1 = 1, Monday 1 % 7 + 1 = 2, Saturday 6 % 7 + 1 = 7, which gives the stored
    // numbering with 1 = Sunday.
    return date.dayOfWeek() % 7 + 1; // Qt counts Monday = 1 .. Sunday = 7
}

TShutdownSchedule TShutdownSchedule::read(TIniMemo &systemSettings)
{
    systemSettings.MarkForReload();
    TShutdownSchedule s;
    s.shutdownActive = systemSettings.ReadBool(Section, QStringLiteral("ShutdownActive"), false);
    s.shutDown = systemSettings.ReadBool(Section, QStringLiteral("ShutDown"), false);
    s.shutDownTime = systemSettings.ReadString(Section, QStringLiteral("ShutDownTime"), QString());
    s.disableDay = systemSettings.ReadInteger(Section, QStringLiteral("DisableDay"), 0);
    s.disableHour = clamped(systemSettings.ReadInteger(Section, QStringLiteral("DisableHour"), 1), 23, 1);
    s.disableMin = clamped(systemSettings.ReadInteger(Section, QStringLiteral("DisableMin"), 0), 59, 0);
    s.enableHour = clamped(systemSettings.ReadInteger(Section, QStringLiteral("EnableHour"), 2), 23, 1);
    s.enableMin = clamped(systemSettings.ReadInteger(Section, QStringLiteral("EnableMin"), 0), 59, 0);
    return s;
}

bool TShutdownSchedule::scheduledWindowInForce(const QDateTime &now) const
{
    if (!shutdownActive)
        return false;
    // A negative field switches the window off instead of giving a negative minute count.
    if (disableHour < 0 || disableMin < 0 || enableHour < 0 || enableMin < 0)
        return false;

    // For example, 22:30 to 02:15 gives start 1350 and end 135; because end < start, the
    // across-midnight branches below apply.
    const int start = disableHour * 60 + disableMin;
    const int end = enableHour * 60 + enableMin;
    const QTime time = now.time();
    const int current = time.hour() * 60 + time.minute();
    // DisableDay 0 matches every day; any other value must equal the Sunday-based weekday number.
    const auto onDay = [this](const QDate &day) { return disableDay == 0 || disableDay == weekdayNumber(day); };

    // The start is inclusive and the end exclusive: a 01:00–02:00 window is in force at 01:59 but
    // not at 02:00.
    if (end > start)
        return onDay(now.date()) && current >= start && current < end;
    // Equal start and end is an empty window, never a full day.
    if (end == start)
        return false;
    // Across midnight: the evening part on the start day, the morning part on the day after it.
    if (current >= start)
        return onDay(now.date());
    // The morning part is judged by the previous day: with DisableDay 2 (Monday) and 23:00–01:00,
    // Tuesday 00:30 is in force.
    if (current < end)
        return onDay(now.date().addDays(-1));
    return false;
}
