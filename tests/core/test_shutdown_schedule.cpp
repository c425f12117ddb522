// The shutdown schedule: reading with defaults and clamps, and whether the
// scheduled window is in force at a given moment.

#include "core/ini_memo.h"
#include "core/shutdown_schedule.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// 2026-12-12 is a Saturday (weekday 7), 2026-12-13 a Sunday (weekday 1).
QDateTime at(const QString &dayAndTime)
{
    // A string not in exactly the yyyy-MM-dd HH:mm:ss form gives an invalid QDateTime, and the row
    // would then test nothing useful.
    return QDateTime::fromString(dayAndTime, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Builds a switched-on schedule running from the disable time up to the enable time. The day field
// holds 0 in the rows not tied to a weekday, and 1 to 7 for Sunday to Saturday otherwise. shutDown
// is left as constructed.
TShutdownSchedule window(int day, int fromHour, int fromMin, int toHour, int toMin)
{
    TShutdownSchedule s;
    s.shutdownActive = true;
    s.disableDay = day;
    s.disableHour = fromHour;
    s.disableMin = fromMin;
    s.enableHour = toHour;
    s.enableMin = toMin;
    return s;
}

} // namespace

class TestShutdownSchedule : public QObject
{
    Q_OBJECT

private slots:
    void weekdayNumbersStartOnSunday();
    void inForce_data();
    void inForce();
    void inactiveScheduleIsNeverInForce();
    void readAppliesDefaultsAndClamps_data();
    void readAppliesDefaultsAndClamps();
    void readSeesAnotherWritersChange();
};

// weekdayNumber counts Sunday as 1 and Saturday as 7, unlike QDate::dayOfWeek, which counts Monday
// as 1 and Sunday as 7.
void TestShutdownSchedule::weekdayNumbersStartOnSunday()
{
    QCOMPARE(TShutdownSchedule::weekdayNumber(QDate(2026, 12, 13)), 1);
    QCOMPARE(TShutdownSchedule::weekdayNumber(QDate(2026, 12, 14)), 2);
    QCOMPARE(TShutdownSchedule::weekdayNumber(QDate(2026, 12, 12)), 7);
}

// The window includes its start and excludes its end, to the second. For a 1:00 to 2:00 window,
// 01:00:00 and 01:59:59 are inside and 02:00:00 is outside. When the end is earlier than the
// start, the window runs past midnight.
void TestShutdownSchedule::inForce_data()
{
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("fromHour");
    QTest::addColumn<int>("fromMin");
    QTest::addColumn<int>("toHour");
    QTest::addColumn<int>("toMin");
    QTest::addColumn<QString>("now");
    QTest::addColumn<bool>("expected");

    QTest::newRow("day window, inside") << 0 << 1 << 0 << 2 << 0 << "2026-12-14 01:30:00" << true;
    QTest::newRow("day window, start is inside") << 0 << 1 << 0 << 2 << 0 << "2026-12-14 01:00:00" << true;
    QTest::newRow("day window, end is outside") << 0 << 1 << 0 << 2 << 0 << "2026-12-14 02:00:00" << false;
    QTest::newRow("day window, last second inside") << 0 << 1 << 0 << 2 << 0 << "2026-12-14 01:59:59" << true;
    // Equal start and end give an empty window, not a whole day.
    QTest::newRow("equal ends: never") << 0 << 3 << 0 << 3 << 0 << "2026-12-14 03:00:00" << false;
    QTest::newRow("23-01 at 23:30") << 0 << 23 << 0 << 1 << 0 << "2026-12-14 23:30:00" << true;
    QTest::newRow("23-01 at 00:30") << 0 << 23 << 0 << 1 << 0 << "2026-12-14 00:30:00" << true;
    QTest::newRow("23-01 at 01:00") << 0 << 23 << 0 << 1 << 0 << "2026-12-14 01:00:00" << false;
    QTest::newRow("22-06 at 23:59") << 0 << 22 << 0 << 6 << 0 << "2026-12-14 23:59:00" << true;
    QTest::newRow("22-06 at 05:59") << 0 << 22 << 0 << 6 << 0 << "2026-12-14 05:59:00" << true;
    QTest::newRow("22-06 at 06:00") << 0 << 22 << 0 << 6 << 0 << "2026-12-14 06:00:00" << false;
    QTest::newRow("22-06 at 21:59") << 0 << 22 << 0 << 6 << 0 << "2026-12-14 21:59:00" << false;
    // Minutes count along with hours, so 12:29:59 is still before a 12:30 start.
    QTest::newRow("minutes count") << 0 << 12 << 30 << 12 << 45 << "2026-12-14 12:29:59" << false;
    QTest::newRow("Sunday only, on Sunday") << 1 << 1 << 0 << 2 << 0 << "2026-12-13 01:30:00" << true;
    QTest::newRow("Sunday only, on Monday") << 1 << 1 << 0 << 2 << 0 << "2026-12-14 01:30:00" << false;
    // A Saturday 22:00 to 02:00 window runs from Saturday night into Sunday morning.
    QTest::newRow("Saturday night window, Saturday 23:00") << 7 << 22 << 0 << 2 << 0 << "2026-12-12 23:00:00" << true;
    QTest::newRow("Saturday night window, Sunday 01:00") << 7 << 22 << 0 << 2 << 0 << "2026-12-13 01:00:00" << true;
    QTest::newRow("Saturday night window, Saturday 01:00") << 7 << 22 << 0 << 2 << 0 << "2026-12-12 01:00:00" << false;
    // At Sunday 23:00 the clock fits 22:00 to 02:00, but that window began on Sunday, not
    // Saturday, so it is not in force. Saturday 01:00 belongs to a window begun on Friday.
    QTest::newRow("Saturday night window, Sunday 23:00") << 7 << 22 << 0 << 2 << 0 << "2026-12-13 23:00:00" << false;
}

void TestShutdownSchedule::inForce()
{
    QFETCH(int, day);
    QFETCH(int, fromHour);
    QFETCH(int, fromMin);
    QFETCH(int, toHour);
    QFETCH(int, toMin);
    QFETCH(QString, now);
    QFETCH(bool, expected);
    const TShutdownSchedule schedule = window(day, fromHour, fromMin, toHour, toMin);
    QCOMPARE(schedule.scheduledWindowInForce(at(now)), expected);
    // For these schedules, inForce must agree with scheduledWindowInForce.
    QCOMPARE(schedule.inForce(at(now)), expected);
}

// scheduledWindowInForce is false once the schedule is switched off, even for a window covering
// the whole day. Setting shutDown still makes inForce true.
void TestShutdownSchedule::inactiveScheduleIsNeverInForce()
{
    TShutdownSchedule schedule = window(0, 0, 0, 23, 59);
    schedule.shutdownActive = false;
    QVERIFY(!schedule.scheduledWindowInForce(at("2026-12-14 12:00:00")));
    schedule.shutDown = true;
    QVERIFY(schedule.inForce(at("2026-12-14 12:00:00")));
}

// read uses day 0 and 1:00 to 2:00 for keys that are missing or not numbers. It replaces an hour
// outside 0 to 23 with 1 and a minute outside 0 to 59 with 0. The section is found whatever its
// letter case.
void TestShutdownSchedule::readAppliesDefaultsAndClamps_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("expected"); // day, hour, min, enable hour, enable min

    QTest::newRow("no section: defaults") << "" << QList<int>{0, 1, 0, 2, 0};
    QTest::newRow("DisableHour 25 reads as 1")
        << "[Database Admin]\nDisableHour=25\nDisableMin=30\nEnableHour=4\nEnableMin=15\n"
        << QList<int>{0, 1, 30, 4, 15};
    // -3 becomes 1, not EnableHour's default of 2, so an out-of-range hour is replaced by 1 for
    // either key.
    QTest::newRow("EnableHour -3 reads as 1") << "[Database Admin]\nEnableHour=-3\n" << QList<int>{0, 1, 0, 1, 0};
    QTest::newRow("minutes out of range read as 0")
        << "[database admin]\nDisableMin=60\nEnableMin=-1\nDisableDay=7\n" << QList<int>{7, 1, 0, 2, 0};
    // An empty EnableHour counts as not a number and gives its default of 2.
    QTest::newRow("not numbers: defaults") << "[Database Admin]\nDisableHour=ten\nEnableHour=\n"
                                           << QList<int>{0, 1, 0, 2, 0};
}

void TestShutdownSchedule::readAppliesDefaultsAndClamps()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, expected);
    TIniMemo settings;
    settings.SetText(text);
    const TShutdownSchedule s = TShutdownSchedule::read(settings);
    QCOMPARE((QList<int>{s.disableDay, s.disableHour, s.disableMin, s.enableHour, s.enableMin}), expected);
}

// Two TIniMemo objects share one file, and each read through the reader must return the value the
// writer stored last, not an earlier one.
void TestShutdownSchedule::readSeesAnotherWritersChange()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("KestSys.ini");
    TIniMemo reader(path);
    TIniMemo writer(path);
    writer.WriteBool("Database Admin", "ShutDown", false);
    QVERIFY(!TShutdownSchedule::read(reader).shutDown);
    writer.WriteBool("Database Admin", "ShutDown", true);
    QVERIFY(TShutdownSchedule::read(reader).shutDown);
}

QTEST_GUILESS_MAIN(TestShutdownSchedule)
#include "test_shutdown_schedule.moc"
