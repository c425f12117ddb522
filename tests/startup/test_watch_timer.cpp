// The watch timer: the shutdown warning and the end it leads to, the
// scheduled window, and the change poll that tells the windows of other
// users' work.

#include "core/changed_records_notice.h"
#include "core/connection_notice.h"
#include "core/ini_memo.h"
#include "core/shutdown_schedule.h"
#include "core/window_message.h"
#include "platform/engine/database.h"
#include "platform/engine/session.h"
#include "platform/engine/table.h"
#include "recordsets/filter_table.h"
#include "platform/engine/engine_error.h"
#include "startup/change_poll.h"
#include "startup/connection_watch.h"
#include "startup/reconnect_policy.h"
#include "startup/shutdown_check.h"
#include "startup/watch_timer.h"
#include "support/memory_settings_store.h"
#include "support/message_box_recorder.h"
#include "support/test_databases.h"

#include <QTemporaryDir>
#include <QtTest>

using Engine::Backend;

namespace {

// A window that takes change notices, as the main and detail windows do.
class NoticeWindow : public QObject
{
public:
    // Registers with KestWindows under its role on construction and removes itself on destruction.
    // changePollKeepsTheListUntilEveryWindowTookIt relies on the removal.
    NoticeWindow(KestWindows::Role role, bool takes) : m_role(role), m_takes(takes) { KestWindows::add(this, role); }
    ~NoticeWindow() override { KestWindows::remove(this); }

    // One entry per RecordsChanged message, holding the notice's ids at the moment it arrived.
    QList<QList<qint64>> received;

    // Handles only KestMessageEvent. A RecordsChanged code copies the shared notice's ids and, if
    // the window takes notices, marks them taken for its role. Every message event is reported as
    // handled, whatever its code.
    bool event(QEvent *event) override
    {
        if (event->type() != KestMessageEvent::eventType())
            return QObject::event(event);
        if (static_cast<KestMessageEvent *>(event)->code() == KestMessage::RecordsChanged) {
            received.append(changedRecordsNotice().ids());
            if (m_takes)
                changedRecordsNotice().markTaken(m_role);
        }
        return true;
    }

private:
    KestWindows::Role m_role;
    // False makes a window that sees notices without taking them, so the notice stays pending for
    // its role.
    bool m_takes;
};

// KestSys.ini in a folder of its own, as the administration utility writes it.
struct SettingsFile
{
    // ini is built on a file inside dir, and the flag is written as 0 so the file starts with an
    // explicit value.
    SettingsFile() : ini(dir.filePath(QStringLiteral("KestSys.ini"))) { setShutDown(false); }

    void setShutDown(bool on)
    {
        // Written by another program: the timer must see it without being told.
        TIniMemo other(ini.FileName());
        other.WriteInteger(QStringLiteral("Database Admin"), QStringLiteral("ShutDown"), on ? 1 : 0);
    }

    // Declared before ini because members are built in declaration order and ini's initializer
    // calls dir.filePath. It is also destroyed after ini.
    QTemporaryDir dir;
    TIniMemo ini;
};

// A watch timer on its own KestSys.ini whose end and message boxes are counted.
struct TimerRig
{
    // settings, and boxes, are declared before timer, so the ini file exists and boxes are
    // recorded before the timer is built from settings.ini.
    explicit TimerRig(bool userLoggedIn) : timer(settings.ini)
    {
        // The hooks are replaced so an end only counts, and the timer sees a logged-in state fixed
        // by the test.
        timer.endProgram = [this] { ++ends; };
        timer.loggedIn = [userLoggedIn] { return userLoggedIn; };
    }

    SettingsFile settings;
    MessageBoxRecorder boxes;
    TWatchTimer timer;
    int ends = 0;
};

// Ticks until the next schedule check has run.
void runToNextCheck(TWatchTimer &timer)
{
    // The check runs on the last of these ticks, as
    // loggedInUserIsWarnedThenTheProgramEndsAtTheNextCheck shows by seeing nothing after one tick
    // fewer.
    for (int i = 0; i < TWatchTimer::TicksPerScheduleCheck; ++i)
        timer.tick();
}

} // namespace

class TestWatchTimer : public QObject
{
    Q_OBJECT

private slots:
    // The change notice is global, and ids or taken marks left by one test would show up in the
    // next.
    void init() { changedRecordsNotice() = ChangedRecordsNotice(); }

    void shutdownWhileTheLoginIsOpenWarnsOnceAndEnds();
    void loggedInUserIsWarnedThenTheProgramEndsAtTheNextCheck();
    void clearedFlagKeepsTheProgramRunningAndALaterShutdownWarnsAgain();
    void realTimerChecksEveryFourthTick();
    void scheduledWindowAcrossMidnight_data();
    void scheduledWindowAcrossMidnight();
    void intervalSetting_data();
    void intervalSetting();

    void changePollTellsTheWindows_data() { addBackendColumn(); addBackendRows("change poll"); }
    void changePollTellsTheWindows();
    void changePollKeepsTheListUntilEveryWindowTookIt();

    void reconnectPolicy_data();
    void reconnectPolicy();
    void connectionWatchTellsOnceRetriesAndGivesUp_data();
    void connectionWatchTellsOnceRetriesAndGivesUp();
    void lostServerConnectionIsNoticedAndRestored_data() { addBackendColumn(); addBackendRows("lost connection"); }
    void lostServerConnectionIsNoticedAndRestored();
};

void TestWatchTimer::shutdownWhileTheLoginIsOpenWarnsOnceAndEnds()
{
    TimerRig rig(false);
    // References to the rig's four members, in declaration order.
    auto &[settings, boxes, timer, ends] = rig;
    settings.setShutDown(true);

    // start runs a check at once with no tick. The user is not logged in, so the warning and the
    // end come together and the timer stops.
    timer.start();
    QCOMPARE(boxes.captions(), QStringList{QStringLiteral("System Shutdown")});
    QCOMPARE(boxes.requests().first().text,
             QStringLiteral("Morvane Kest is currently shutdown for administration.\r\r"
                            "Contact your database administrator for more information.\r"));
    QCOMPARE(ends, 1);
    QVERIFY(!timer.isActive());
    // Nothing more after the end, however the timer is driven.
    runToNextCheck(timer);
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(ends, 1);
}

void TestWatchTimer::loggedInUserIsWarnedThenTheProgramEndsAtTheNextCheck()
{
    // Logged in, with the flag still 0, so the check run by start shows nothing.
    TimerRig rig(true);
    auto &[settings, boxes, timer, ends] = rig;
    timer.start();
    QVERIFY(boxes.requests().isEmpty());

    settings.setShutDown(true);
    // Between checks the flag is not read.
    for (int i = 1; i < TWatchTimer::TicksPerScheduleCheck; ++i)
        timer.tick();
    QVERIFY(boxes.requests().isEmpty());
    // This is the TicksPerScheduleCheck-th tick since start, the one that runs the check.
    timer.tick();
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().text,
             QStringLiteral("Morvane Kest is currently shutdown for administration.\r"
                            "Kest will shutdown in one minute.\r\r\r"
                            "Contact your database administrator for more information.\r"));
    // A logged-in user is only warned at first; the end waits for the next check.
    QCOMPARE(ends, 0);

    // At the next check the end comes without a second box.
    runToNextCheck(timer);
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(ends, 1);
}

void TestWatchTimer::clearedFlagKeepsTheProgramRunningAndALaterShutdownWarnsAgain()
{
    TimerRig rig(true);
    auto &[settings, boxes, timer, ends] = rig;
    timer.start();

    settings.setShutDown(true);
    runToNextCheck(timer);
    QCOMPARE(boxes.requests().size(), 1);
    // The flag is cleared before the next check, which resets the warning and does not end the
    // program. Two full checks show that no end arrives late.
    settings.setShutDown(false);
    runToNextCheck(timer);
    runToNextCheck(timer);
    QCOMPARE(ends, 0);
    QVERIFY(!timer.shutdownCheck().warned());

    // A new shutdown after the reset warns again (second box), then ends at the following check.
    settings.setShutDown(true);
    runToNextCheck(timer);
    QCOMPARE(boxes.requests().size(), 2);
    QCOMPARE(ends, 0);
    runToNextCheck(timer);
    QCOMPARE(ends, 1);
}

void TestWatchTimer::realTimerChecksEveryFourthTick()
{
    TimerRig rig(true);
    auto &[settings, boxes, timer, ends] = rig;
    // With 25 ms ticks, two checks of four ticks take about 200 ms. QTRY spins the event loop so
    // the real timer can fire inside the one-second limit.
    timer.setInterval(25);
    timer.start();
    settings.setShutDown(true);
    // Warning at the next check (4 ticks), the end at the one after: well within a second.
    QTRY_COMPARE_WITH_TIMEOUT(ends, 1, 1000);
    QCOMPARE(boxes.requests().size(), 1);
}

// The window runs from 23:00 to 01:00 across midnight, with its start included and its end
// excluded: 22:59 and 01:00 are outside, while 23:00, 23:30 and 00:30 are inside.
void TestWatchTimer::scheduledWindowAcrossMidnight_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<bool>("inForce");
    QTest::newRow("before the window") << QTime(22, 59) << false;
    QTest::newRow("at its start") << QTime(23, 0) << true;
    QTest::newRow("late evening") << QTime(23, 30) << true;
    QTest::newRow("after midnight") << QTime(0, 30) << true;
    QTest::newRow("at its end") << QTime(1, 0) << false;
}

void TestWatchTimer::scheduledWindowAcrossMidnight()
{
    QFETCH(QTime, time);
    QFETCH(bool, inForce);
    SettingsFile settings;
    TIniMemo admin(settings.ini.FileName());
    const QString section = QStringLiteral("Database Admin");
    // ShutdownActive turns the scheduled window on. ShutDown stays 0 as SettingsFile wrote it, so
    // any box comes from the schedule alone.
    admin.WriteInteger(section, QStringLiteral("ShutdownActive"), 1);
    admin.WriteInteger(section, QStringLiteral("DisableHour"), 23);
    admin.WriteInteger(section, QStringLiteral("DisableMin"), 0);
    admin.WriteInteger(section, QStringLiteral("EnableHour"), 1);
    admin.WriteInteger(section, QStringLiteral("EnableMin"), 0);

    MessageBoxRecorder boxes;
    TWatchTimer timer(settings.ini);
    // The clock hook fixes the time the check sees; the rows vary only the time of day.
    timer.clock = [time] { return QDateTime(QDate(2026, 12, 12), time); };
    timer.loggedIn = [] { return true; };
    int ends = 0;
    timer.endProgram = [&] { ++ends; };
    timer.start();
    // start runs the first check, so inForce and any box are known without a tick.
    QCOMPARE(timer.shutdownCheck().inForce(), inForce);
    QCOMPARE(boxes.requests().size(), inForce ? 1 : 0);
    if (inForce) {
        QVERIFY(boxes.requests().first().text.startsWith(
            QStringLiteral("Morvane Kest is shutdown due to a scheduled shutdown.\rKest will shutdown in one minute.")));
    }
    // Logged in, so even inside the window the first check only warns.
    QCOMPARE(ends, 0);
}

void TestWatchTimer::intervalSetting_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("interval");
    // Missing, zero, negative and non-numeric values fall back to 15000 ms; a positive number such
    // as "200" is taken as it is. A zero interval would make the timer fire without pause.
    QTest::newRow("missing: fifteen seconds") << QString() << 15000;
    QTest::newRow("shortened for a test") << QStringLiteral("200") << 200;
    QTest::newRow("zero would spin") << QStringLiteral("0") << 15000;
    QTest::newRow("negative") << QStringLiteral("-5") << 15000;
    QTest::newRow("not a number") << QStringLiteral("soon") << 15000;
}

void TestWatchTimer::intervalSetting()
{
    QFETCH(QString, stored);
    QFETCH(int, interval);
    MemorySettingsStore registry;
    // The null-string row writes nothing, so the missing case differs from a stored empty or bad
    // value.
    if (!stored.isNull())
        registry.WriteString(QStringLiteral("Settings"), QStringLiteral("WatchInterval"), stored);
    QCOMPARE(TWatchTimer::intervalSetting(registry), interval);
}

namespace {

// A work-request table and its change history, each change a row (work request, change number).
struct ChangeFixture
{
    // Opens the test database through an alias on a session as user TESTER and creates WrLog and
    // its history WrLogChg, keyed on (Id_, Change_ID). It then opens a read-only filter view on
    // WrLog whose ChangeTable and ChangeFieldName point at that history, which is what TChangePoll
    // reads.
    explicit ChangeFixture(const TestDatabase &db)
    {
        session.setUserName(QStringLiteral("TESTER"));
        session.addAlias(QStringLiteral("Kest"), db.params());
        database = session.database(QStringLiteral("Kest"));
        Engine::TableDef records;
        records.name = QStringLiteral("WrLog");
        records.fields = {{QStringLiteral("Id_"), Engine::FieldType::Integer, 0, true},
                          {QStringLiteral("Title_"), Engine::FieldType::String, 40, false}};
        records.indexes = {{QString(), {QStringLiteral("Id_")}, true, true, false, false}};
        database->createTable(records);
        Engine::TableDef changes;
        changes.name = QStringLiteral("WrLogChg");
        changes.fields = {{QStringLiteral("Id_"), Engine::FieldType::Integer, 0, true},
                          {QStringLiteral("Change_ID"), Engine::FieldType::Integer, 0, true}};
        changes.indexes = {{QString(), {QStringLiteral("Id_"), QStringLiteral("Change_ID")}, true, true, false, false}};
        database->createTable(changes);
        // The view holds a raw pointer to this table. changeTable is declared before view, so the
        // view is destroyed first.
        changeTable = std::make_unique<Engine::Table>(database, QStringLiteral("WrLogChg"));
        view = std::make_unique<TFilterTable>(database, QStringLiteral("WrLog"));
        view->setReadOnly(true);
        view->ChangeTable = changeTable.get();
        view->ChangeFieldName = QStringLiteral("Change_ID");
        view->open();
    }

    // Uses a table object of its own for each call and posts one history row, the way another
    // user's work would appear.
    void change(qint64 id, qint64 number)
    {
        Engine::Table changes(database, QStringLiteral("WrLogChg"));
        changes.open();
        changes.insert();
        changes.fieldByName(QStringLiteral("Id_"))->setValue(id);
        changes.fieldByName(QStringLiteral("Change_ID"))->setValue(number);
        changes.post();
    }

    // Declared first, so it is destroyed after the tables and the view that use its database.
    Engine::Session session;
    Engine::Database *database = nullptr;
    std::unique_ptr<Engine::Table> changeTable;
    std::unique_ptr<TFilterTable> view;
};

} // namespace

void TestWatchTimer::changePollTellsTheWindows()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    ChangeFixture fixture(*db);
    NoticeWindow main(KestWindows::Role::Main, true);
    NoticeWindow list(KestWindows::Role::List, false);
    TChangePoll poll(fixture.view.get());

    // The history is empty at start: the first changes after it are still news.
    QVERIFY(!poll.poll());
    fixture.change(7, 1);
    fixture.change(3, 2);
    fixture.change(7, 3);
    // Changes to 7, 3 and 7 arrive as {7, 3}: each id once, in the order first seen.
    QVERIFY(poll.poll());
    QCOMPARE(main.received, (QList<QList<qint64>>{{7, 3}}));
    // The List window does not take notices but still receives the same list.
    QCOMPARE(list.received, main.received);
    QVERIFY(changedRecordsNotice().takenBy(KestWindows::Role::Main));

    // The main window took it (no detail window exists): emptied, nothing new, no message.
    QVERIFY(!poll.poll());
    QVERIFY(changedRecordsNotice().isEmpty());
    fixture.change(9, 4);
    QVERIFY(poll.poll());
    // Only 9 is sent, since the earlier ids were cleared once taken.
    QCOMPARE(main.received.last(), QList<qint64>{9});

    // A watch timer drives the poll on its ticks, and not while a shutdown is in force.
    SettingsFile settings;
    TWatchTimer timer(settings.ini);
    timer.loggedIn = [] { return true; };
    timer.endProgram = [] {};
    timer.setChangePoll(&poll);
    timer.start();
    fixture.change(11, 5);
    // A single tick polls: the poll runs on every tick, not only at schedule checks.
    timer.tick();
    QCOMPARE(main.received.last(), QList<qint64>{11});
    MessageBoxRecorder boxes;
    settings.setShutDown(true);
    // The check reads the flag and shows the warning (one box since the recorder was made). While
    // the shutdown is in force, the tick does not poll, so change 12 is never sent and the last
    // list stays {11}.
    runToNextCheck(timer);
    fixture.change(12, 6);
    timer.tick();
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(main.received.last(), QList<qint64>{11});
}

void TestWatchTimer::changePollKeepsTheListUntilEveryWindowTookIt()
{
    KEST_TEST_DATABASE(db, Backend::SQLite);
    ChangeFixture fixture(*db);
    TChangePoll poll(fixture.view.get());
    // This first poll passes the empty starting history before any window exists, so later polls
    // only report new changes.
    poll.poll();
    NoticeWindow main(KestWindows::Role::Main, true);
    // Held in a unique_ptr so it can be destroyed partway through the test.
    auto detail = std::make_unique<NoticeWindow>(KestWindows::Role::Detail, false);

    fixture.change(1, 1);
    QVERIFY(poll.poll());
    fixture.change(2, 2);
    // The detail window has not taken the first notice: the list grows and goes out again.
    QVERIFY(poll.poll());
    // The pending list grows, so the second notice carries both 1 and 2.
    QCOMPARE(main.received.last(), (QList<qint64>{1, 2}));
    QCOMPARE(detail->received.last(), (QList<qint64>{1, 2}));

    // A detail window that closes counts as having taken it.
    detail.reset();
    // Once the detail window is gone, nothing is pending and the poll reports nothing new.
    QVERIFY(!poll.poll());
    QVERIFY(changedRecordsNotice().isEmpty());
}

void TestWatchTimer::reconnectPolicy_data()
{
    QTest::addColumn<int>("firstWait");
    QTest::addColumn<int>("longestWait");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<QList<int>>("waits"); // before each attempt; -1 once none is left

    // The first attempt waits 0. Each later wait starts at firstWait and doubles, capped at
    // longestWait, and -1 follows the last attempt. For the defaults, 32000 doubled would be
    // 64000, so it is capped to 60000. For 500/1500: 0, 500, 1000, then 2000 capped to 1500,
    // twice.
    QTest::newRow("defaults: doubling up to a minute, eight attempts")
        << 2000 << 60000 << 8 << QList<int>{0, 2000, 4000, 8000, 16000, 32000, 60000, 60000, -1};
    QTest::newRow("one attempt only") << 1000 << 1000 << 1 << QList<int>{0, -1};
    QTest::newRow("ceiling below the doubling") << 500 << 1500 << 5 << QList<int>{0, 500, 1000, 1500, 1500, -1};
    // Zero attempts and negative waits still yield one immediate attempt before giving up.
    QTest::newRow("nonsense limits are kept within sense") << -5 << -5 << 0 << QList<int>{0, -1};
}

void TestWatchTimer::reconnectPolicy()
{
    QFETCH(int, firstWait);
    QFETCH(int, longestWait);
    QFETCH(int, attempts);
    QFETCH(QList<int>, waits);

    TReconnectPolicy policy({firstWait, longestWait, attempts});
    // Before any loss nothing is scheduled, so the wait is -1.
    QCOMPARE(policy.nextWaitMs(), -1); // connected: nothing to do
    policy.lost();
    QList<int> seen;
    for (int wait = policy.nextWaitMs(); wait >= 0; wait = policy.nextWaitMs()) {
        seen.append(wait);
        policy.attemptFailed();
        // Noticing the loss again while retrying must not start the count over.
        policy.lost();
    }
    seen.append(policy.nextWaitMs());
    QCOMPARE(seen, waits);
    QVERIFY(policy.state() == TReconnectPolicy::State::GaveUp);
    // One failure is counted per attempt made, which is the number of waits before -1.
    QCOMPARE(policy.failedAttempts(), waits.size() - 1);

    // Back on line, a later loss starts afresh.
    policy.reconnected();
    QVERIFY(policy.state() == TReconnectPolicy::State::Connected);
    policy.lost();
    // After reconnected, a new loss starts again with an immediate attempt.
    QCOMPARE(policy.nextWaitMs(), 0);
    policy.attemptFailed();
    policy.reconnected();
    QCOMPARE(policy.failedAttempts(), 0);
}

void TestWatchTimer::connectionWatchTellsOnceRetriesAndGivesUp_data()
{
    QTest::addColumn<int>("failuresBeforeSuccess"); // -1: the server never comes back
    QTest::addColumn<int>("boxes");
    QTest::addColumn<QString>("finalStatus");

    QTest::newRow("back at the first attempt") << 0 << 1 << QString();
    QTest::newRow("back at the third attempt") << 2 << 1 << QString();
    QTest::newRow("never back") << -1 << 2 << TConnectionWatch::gaveUpText();
}

void TestWatchTimer::connectionWatchTellsOnceRetriesAndGivesUp()
{
    QFETCH(int, failuresBeforeSuccess);
    QFETCH(int, boxes);
    QFETCH(QString, finalStatus);

    MessageBoxRecorder recorder;
    // No database; the limits are a 5 ms first wait, a 20 ms ceiling and 4 attempts, in the same
    // order as in TReconnectPolicy.
    TConnectionWatch watch(nullptr, {5, 20, 4});
    bool lost = false;
    int attempts = 0;
    watch.isLost = [&] { return lost; };
    // A failed attempt throws ConnectionFailed until the row's count is used up; a successful one
    // clears lost. With -1, every attempt throws.
    watch.reconnect = [&] {
        ++attempts;
        if (failuresBeforeSuccess < 0 || attempts <= failuresBeforeSuccess)
            throw Engine::EngineError(Engine::ErrorCode::ConnectionFailed, QStringLiteral("server away"));
        lost = false;
    };

    QVERIFY(watch.connectionUsable());
    QVERIFY(connectionNotice().text().isEmpty());
    lost = true;
    // The first time the loss is seen, the shared notice gets lostText and one "Connection Lost"
    // box is shown.
    QVERIFY(!watch.connectionUsable());
    QCOMPARE(connectionNotice().text(), TConnectionWatch::lostText());
    QCOMPARE(recorder.requests().size(), 1);
    QCOMPARE(recorder.requests().constFirst().caption, QStringLiteral("Connection Lost"));
    QVERIFY(recorder.requests().constFirst().text.contains(QStringLiteral("may be out of date")));
    // Further ticks while retrying say nothing more.
    QVERIFY(!watch.connectionUsable());
    watch.pollFailed();
    QCOMPARE(recorder.requests().size(), 1);

    // QTRY spins the event loop so the timed retries can run until the policy leaves Reconnecting.
    QTRY_VERIFY(watch.policy().state() != TReconnectPolicy::State::Reconnecting);
    QCOMPARE(connectionNotice().text(), finalStatus);
    QCOMPARE(recorder.requests().size(), boxes);
    // For -1 all 4 attempts run; otherwise attempts are failures plus the successful one (2
    // failures give 3).
    QCOMPARE(attempts, failuresBeforeSuccess < 0 ? 4 : failuresBeforeSuccess + 1);
    QCOMPARE(watch.connectionUsable(), failuresBeforeSuccess >= 0);
    QVERIFY(!watch.retryPending());
    if (failuresBeforeSuccess < 0) {
        QVERIFY(recorder.requests().last().text.contains(QStringLiteral("could not be restored")));
        // The connection notice is global, and clearing it lets the next row start with no text.
        connectionNotice().setText(QString());
    }
}

void TestWatchTimer::lostServerConnectionIsNoticedAndRestored()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    ChangeFixture fixture(*db);
    NoticeWindow main(KestWindows::Role::Main, true);
    TChangePoll poll(fixture.view.get());
    SettingsFile settings;
    MessageBoxRecorder boxes;
    TWatchTimer timer(settings.ini);
    timer.loggedIn = [] { return true; };
    timer.endProgram = [] {};
    // The watch is bound to the fixture's database with waits of 10 to 100 ms and 5 attempts.
    TConnectionWatch watch(fixture.database, {10, 100, 5});
    timer.setChangePoll(&poll);
    timer.setConnectionWatch(&watch);
    timer.start();
    // A first tick before any change, so the later ticks only see what follows.
    timer.tick();

    if (backend == Backend::SQLite) {
        // An embedded file has no connection to lose.
        fixture.change(5, 1);
        timer.tick();
        QCOMPARE(main.received.last(), QList<qint64>{5});
        QVERIFY(boxes.requests().isEmpty());
        QVERIFY(connectionNotice().text().isEmpty());
        return;
    }

    // The server ends the client's connection (a restart, a network failure).
    const auto pid = fixture.database->statement(QStringLiteral("SELECT pg_backend_pid()"));
    pid->execute();
    QVERIFY(pid->next());
    const qlonglong backendPid = pid->value(0).toLongLong();
    pid->reset();
    const std::unique_ptr<Engine::Connection> admin = db->connect();
    admin->execute(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(backendPid));
    // Another client goes on working meanwhile.
    const auto change = admin->prepare(QStringLiteral("INSERT INTO WrLogChg (Id_, Change_ID) VALUES (8, 2)"));
    change->execute();

    // The next tick finds out through its failing poll; the user is told once.
    timer.tick();
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().constFirst().caption, QStringLiteral("Connection Lost"));
    QCOMPARE(connectionNotice().text(), TConnectionWatch::lostText());

    // The retry brings the connection back; the next poll picks up what others did meanwhile.
    QTRY_VERIFY(connectionNotice().text().isEmpty());
    QVERIFY(!fixture.database->connectionLost());
    timer.tick();
    // The first poll after restoring finds id 8, written while the connection was down, and no
    // further box was shown.
    QCOMPARE(main.received.last(), QList<qint64>{8});
    QCOMPARE(boxes.requests().size(), 1);
}

// Generates main with a standard test application to run TestWatchTimer.
QTEST_MAIN(TestWatchTimer)
#include "test_watch_timer.moc"
