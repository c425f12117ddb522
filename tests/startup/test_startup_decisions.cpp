// The decisions start-up and shutdown make from settings and errors: the
// backup reminder, the read-me, the reaction to unhandled errors, the notice
// of a newer client.

#include "core/day_number.h"
#include "core/ini_memo.h"
#include "core/kest_error.h"
#include "platform/engine/engine_error.h"
#include "startup/backup_reminder.h"
#include "startup/client_update.h"
#include "startup/error_reaction.h"
#include "startup/install_advice.h"
#include "startup/readme_decision.h"
#include "support/memory_settings_store.h"
#include "support/message_box_recorder.h"

#include <QTemporaryDir>
#include <QtTest>

using ErrorReaction::Action;
// Registers the action enum with the meta-type system so that data columns of that type can be
// declared and fetched in the error-table rows.
Q_DECLARE_METATYPE(ErrorReaction::Action)

class TestStartupDecisions : public QObject
{
    Q_OBJECT

private slots:
    // Each *_data slot fills a table, and QtTest runs the slot of the same name once for every row
    // in it.
    void backupReminder_data();
    void backupReminder();
    void backupAgeCountsWholeDays();

    void readmeDecision_data();
    void readmeDecision();

    void errorTable_data();
    void errorTable();
    void errorReports_data();
    void errorReports();
    void installAdviceNamesTheDriverAndPackage();

    void newerClientIsAnnounced_data();
    void newerClientIsAnnounced();
};

void TestStartupDecisions::backupReminder_data()
{
    QTest::addColumn<QString>("interval"); // null: not stored
    QTest::addColumn<QVariant>("lastBackup"); // invalid: not stored; a number: a day number; text: as written
    QTest::addColumn<bool>("sqlMode");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<int>("age");

    // "Now" is day 46300.5 (noon); LastBackup is a day number.
    QTest::newRow("interval 0 never, even without a backup") << QStringLiteral("0") << QVariant() << false << false << 0;
    // An interval of "0" turns the reminder off. This holds even with a LastBackup 300 days old,
    // so the age is never consulted.
    QTest::newRow("interval 0 never, old backup") << QStringLiteral("0") << QVariant(46000.0) << false << false << 0;
    // With no LastBackup stored, the reminder opens and reports -1. The same happens for a stored
    // "0" or for text that cannot be read as a date.
    QTest::newRow("LastBackup missing opens it") << QString() << QVariant() << false << true << -1;
    QTest::newRow("LastBackup missing, interval 5") << QStringLiteral("5") << QVariant() << false << true << -1;
    QTest::newRow("LastBackup zero") << QString() << QVariant(QStringLiteral("0")) << false << true << -1;
    QTest::newRow("LastBackup unreadable") << QString() << QVariant(QStringLiteral("yesterday")) << false << true << -1;
    // No Reminder is stored, so the reminder falls back to one day. 46300.5 - 46300.1 leaves 0.4
    // of a day, so the age is 0 and it stays shut.
    QTest::newRow("backed up today") << QString() << QVariant(46300.1) << false << false << 0;
    // 46300.5 - 46299.4 is 1.1 days, which gives age 1. That meets the one-day default, so it
    // opens.
    QTest::newRow("one day old, every day") << QString() << QVariant(46299.4) << false << true << 1;
    // Interval 3 and 2.1 days give age 2. Since 2 is below 3, the reminder stays shut.
    QTest::newRow("two days old, after 3") << QStringLiteral("3") << QVariant(46298.4) << false << false << 2;
    // At 3.1 days the age reaches the interval of 3, so it opens and reports 3.
    QTest::newRow("three days old, after 3") << QStringLiteral("3") << QVariant(46297.4) << false << true << 3;
    // SQL mode overrides everything else: even with no backup ever recorded, the reminder does not
    // open.
    QTest::newRow("SQL server: never") << QString() << QVariant() << true << false << 0;
}

void TestStartupDecisions::backupReminder()
{
    QFETCH(QString, interval);
    QFETCH(QVariant, lastBackup);
    QFETCH(bool, sqlMode);
    QFETCH(bool, opens);
    QFETCH(int, age);

    MemorySettingsStore registry;
    if (!interval.isNull())
        registry.WriteString(QStringLiteral("Database Admin"), QStringLiteral("Reminder"), interval);
    TIniMemo settings;
    // Numeric rows go through WriteDateTime as real day numbers. Text rows are written verbatim,
    // so unreadable values reach the reader exactly as typed.
    if (lastBackup.typeId() == QMetaType::Double)
        settings.WriteDateTime(QStringLiteral("Database Admin"), QStringLiteral("LastBackup"), lastBackup.toDouble());
    else if (lastBackup.isValid())
        settings.WriteString(QStringLiteral("Database Admin"), QStringLiteral("LastBackup"), lastBackup.toString());
    const QDateTime now = DayNumber::toDateTime(46300.5);

    // The age is checked only when the reminder opens; rows that stay shut carry 0 as a
    // placeholder.
    int reportedAge = 0;
    QCOMPARE(BackupReminder::shouldOpen(sqlMode, registry, settings, now, &reportedAge), opens);
    if (opens)
        QCOMPARE(reportedAge, age);
}

void TestStartupDecisions::backupAgeCountsWholeDays()
{
    const QDateTime now(QDate(2026, 12, 13), QTime(9, 0));
    // One hour earlier on the same morning is still age 0.
    QCOMPARE(BackupReminder::age(DayNumber::fromDateTime(now.addSecs(-3600)), now), 0);
    QCOMPARE(BackupReminder::age(DayNumber::fromDateTime(now.addDays(-2)), now), 2);
    // A backup dated three days in the future gives age 0, never a negative age.
    QCOMPARE(BackupReminder::age(DayNumber::fromDateTime(now.addDays(3)), now), 0);
    QCOMPARE(BackupReminder::ageText(BackupReminder::Undetermined),
             QStringLiteral("The last backup date cannot be determined."));
    QCOMPARE(BackupReminder::ageText(4), QStringLiteral("Backup is 4 day(s) old."));
    // The six interval choices are indexed so that entry 2 reads "After 2 Days".
    QCOMPARE(BackupReminder::intervalChoices().size(), 6);
    QCOMPARE(BackupReminder::intervalChoices().at(2), QStringLiteral("After 2 Days"));
}

void TestStartupDecisions::readmeDecision_data()
{
    QTest::addColumn<int>("readme");
    QTest::addColumn<int>("acknowledged");
    QTest::addColumn<bool>("atStartup");
    QTest::addColumn<int>("click"); // -1 none, 0 unchecked, 1 checked
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("stored"); // -1 nothing stored

    // Read-me number 0 means there is none, so nothing opens even at start-up with nothing
    // acknowledged.
    QTest::newRow("no read-me at all") << 0 << 0 << true << -1 << false << false << -1;
    // Read-me 2 against acknowledged 1 opens at start-up with "show again" checked. Closing
    // without a click stores 0, so it opens again next time.
    QTest::newRow("new read-me opens, closing keeps it coming") << 2 << 1 << true << -1 << true << true << 0;
    // Clearing the box stores the read-me's own number, 2, which matches it as acknowledged.
    QTest::newRow("new read-me, box cleared: acknowledged") << 2 << 1 << true << 0 << true << true << 2;
    QTest::newRow("acknowledged read-me stays shut") << 2 << 2 << true << -1 << false << false << -1;
    // Opened from the menu, the read-me shows even when already acknowledged. The box starts
    // unchecked, and untouched it stores nothing (-1).
    QTest::newRow("from the menu, box untouched: nothing stored") << 2 << 2 << false << -1 << true << false << -1;
    QTest::newRow("from the menu, box checked: shows again") << 2 << 2 << false << 1 << true << false << 0;
    // From the menu with nothing acknowledged, the box starts checked; clearing it stores the
    // current number, 3.
    QTest::newRow("from the menu, box cleared") << 3 << 0 << false << 0 << true << true << 3;
}

void TestStartupDecisions::readmeDecision()
{
    QFETCH(int, readme);
    QFETCH(int, acknowledged);
    QFETCH(bool, atStartup);
    QFETCH(int, click);
    QFETCH(bool, opens);
    QFETCH(bool, checked);
    QFETCH(int, stored);

    TIniMemo settings;
    settings.WriteInteger(QStringLiteral("Settings"), QStringLiteral("ReadMe"), readme);
    MemorySettingsStore registry;
    registry.WriteInteger(QStringLiteral("Settings"), QStringLiteral("ReadMe"), acknowledged);
    TReadmeDecision decision = TReadmeDecision::read(settings, registry, atStartup);
    QCOMPARE(decision.opens(), opens);
    // Rows that do not open have no box, so there is nothing more to check.
    if (!opens)
        return;
    QCOMPARE(decision.showAgainInitially(), checked);
    if (click >= 0)
        decision.boxClicked(click == 1);
    QCOMPARE(decision.valueToStore(), stored);
    // After store, the registry holds the stored value. When valueToStore is -1 it keeps the
    // earlier acknowledgement, and the -99 default would expose a missing key.
    decision.store(registry);
    QCOMPARE(registry.ReadInteger(QStringLiteral("Settings"), QStringLiteral("ReadMe"), -99),
             stored >= 0 ? stored : acknowledged);
}

void TestStartupDecisions::errorTable_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("sqlMode");
    QTest::addColumn<Action>("action");
    QTest::addColumn<bool>("endsDuringStartup");
    QTest::addColumn<bool>("endsAfterStartup");

    // Installation problems end the program both during and after start-up.
    QTest::newRow("0x2F01 engine missing") << 0x2F01 << false << Action::ClientInstall << true << true;
    QTest::newRow("0x2108") << 0x2108 << true << Action::ClientInstall << true << true;
    QTest::newRow("0x2109") << 0x2109 << false << Action::ClientInstall << true << true;
    QTest::newRow("0x220B") << 0x220B << false << Action::ClientInstall << true << true;
    QTest::newRow("0x210A embedded") << 0x210A << false << Action::ClientInstall << true << true;
    // The same code 0x210A gives the SQL client box in SQL mode but the client-install advice on
    // the embedded engine.
    QTest::newRow("0x210A SQL") << 0x210A << true << Action::SqlClientBox << true << true;
    // Every record-deleted code is reported without ending the program, whether or not start-up
    // has finished.
    QTest::newRow("0x2204 record deleted") << 0x2204 << false << Action::RecordDeleted << false << false;
    QTest::newRow("0x2205") << 0x2205 << true << Action::RecordDeleted << false << false;
    QTest::newRow("0x2206") << 0x2206 << false << Action::RecordDeleted << false << false;
    QTest::newRow("0x2814 deleted under an optimistic lock") << 0x2814 << false << Action::RecordDeleted << false << false;
    // A record another user changed is the detail window's question, not "Record Deleted".
    QTest::newRow("0x2813 record changed") << 0x2813 << false << Action::StandardBox << true << false;
    QTest::newRow("0x2F02 index out of date") << 0x2F02 << false << Action::IndexRepair << true << true;
    QTest::newRow("0x3E07 SQL client") << 0x3E07 << true << Action::SqlClientDialog << true << true;
    QTest::newRow("0x3E08") << 0x3E08 << true << Action::SqlClientDialog << true << true;
    // A standard box ends the program only while start-up is still running.
    QTest::newRow("0x2601 key violation") << 0x2601 << false << Action::StandardBox << true << false;
    QTest::newRow("0x3E02 connection failed") << 0x3E02 << true << Action::StandardBox << true << false;
    // Code 0 (no engine error) falls back to the standard box.
    QTest::newRow("not an engine error") << 0 << false << Action::StandardBox << true << false;
}

void TestStartupDecisions::errorTable()
{
    QFETCH(int, code);
    QFETCH(bool, sqlMode);
    QFETCH(Action, action);
    QFETCH(bool, endsDuringStartup);
    QFETCH(bool, endsAfterStartup);
    QCOMPARE(ErrorReaction::classify(code, sqlMode), action);
    // The second argument says whether start-up has finished.
    QCOMPARE(ErrorReaction::endsProgram(action, false), endsDuringStartup);
    QCOMPARE(ErrorReaction::endsProgram(action, true), endsAfterStartup);
}

void TestStartupDecisions::errorReports_data()
{
    QTest::addColumn<int>("code"); // 0: a plain KestError
    QTest::addColumn<bool>("sqlMode");
    QTest::addColumn<bool>("startupFinished");
    QTest::addColumn<QStringList>("boxes"); // caption + "|" + text
    QTest::addColumn<bool>("ends");

    // This closing box follows the message only when a plain error ends start-up.
    const QString closing = QStringLiteral("Morvane Kest Closing|  The program cannot continue.");
    QTest::newRow("plain error during start-up")
        << 0 << false << false << QStringList{QStringLiteral("Morvane Kest|It broke."), closing} << true;
    QTest::newRow("plain error while running")
        << 0 << false << true << QStringList{QStringLiteral("Morvane Kest|It broke.")} << false;
    // The record-deleted box appends the code as "0x" plus four upper-case hex digits after two
    // carriage returns.
    QTest::newRow("record gone while running")
        << 0x2204 << false << true
        << QStringList{QStringLiteral("Record Deleted|It broke.\r\rError Code: 0x2204")} << false;
    // Even before start-up has finished and in SQL mode, a deleted record does not end the
    // program.
    QTest::newRow("record gone during start-up is handled too")
        << 0x2814 << true << false
        << QStringList{QStringLiteral("Record Deleted|It broke.\r\rError Code: 0x2814")} << false;
    QTest::newRow("SQL installation box")
        << 0x210A << true << true
        << QStringList{QStringLiteral("Database Installation Error|Please make certain that the PostgreSQL\r"
                                      "client software is properly installed.")}
        << true;
    // The recorder answers No to the repair question, so the repair is declined and handling
    // reports the program as ending.
    QTest::newRow("index out of date, repair declined")
        << 0x2F02 << false << true
        << QStringList{QStringLiteral("Cannot Open Database|Table indexes are out of date:: \r\nIt broke.\r\n\r\n"
                                      "Would you like to repair the errors?")}
        << true;
}

void TestStartupDecisions::errorReports()
{
    QFETCH(int, code);
    QFETCH(bool, sqlMode);
    QFETCH(bool, startupFinished);
    QFETCH(QStringList, boxes);
    QFETCH(bool, ends);

    // The queued IdNo is the answer to the first box that asks a question.
    MessageBoxRecorder recorder({IdNo});
    ErrorReaction::Context context;
    context.sqlMode = sqlMode;
    // Driver type 2 gives the PostgreSQL wording seen in the SQL installation box.
    context.driverType = 2;
    context.startupFinished = startupFinished;
    int recordDeletedCalls = 0;
    // Counts how often the window's record-deleted callback runs, to check it against the action
    // below.
    context.recordDeleted = [&] { ++recordDeletedCalls; };
    const QString message = QStringLiteral("It broke.");
    // Code 0 raises a plain KestError; any other code raises an engine error that carries it.
    const bool ended = code == 0 ? ErrorReaction::handle(KestError(message), context)
                                 : ErrorReaction::handle(Engine::EngineError(code, message), context);
    QStringList shown;
    for (const MessageBoxRequest &request : recorder.requests())
        shown.append(request.caption + u'|' + request.text);
    QCOMPARE(shown, boxes);
    QCOMPARE(ended, ends);
    // The callback runs exactly once for record-deleted actions and never for any other action.
    QCOMPARE(recordDeletedCalls, ErrorReaction::classify(code, sqlMode) == Action::RecordDeleted ? 1 : 0);
}

void TestStartupDecisions::installAdviceNamesTheDriverAndPackage()
{
    // Through the message box when no window is installed (scripted runs).
    MessageBoxRecorder recorder;
    // No showInstallAdvice callback is set yet, so the advice goes to a message box.
    ErrorReaction::Context context;
    context.sqlMode = true;
    context.driverType = 2;
    QVERIFY(ErrorReaction::handle(Engine::EngineError(0x3E07, QStringLiteral("no driver")), context));
    QCOMPARE(recorder.captions(), QStringList{QStringLiteral("PostgreSQL Client Software Required")});
    const QString text = recorder.requests().first().text;
    QVERIFY(text.startsWith(QStringLiteral("The PostgreSQL client software must be installed before you can run Kest.")));
    QVERIFY(text.contains(QStringLiteral("libqt6sql6-psql")));

    // A window, when there is one, shows it instead.
    QList<TInstallAdvice> shown;
    context.showInstallAdvice = [&](const TInstallAdvice &advice) { shown.append(advice); };
    // Driver type 0 switches the advice to the Microsoft SQL client and its ODBC text.
    context.driverType = 0;
    QVERIFY(ErrorReaction::handle(Engine::EngineError(0x3E08, QStringLiteral("no driver")), context));
    // The recorder still holds only the first box, because the callback received the second
    // advice.
    QCOMPARE(recorder.requests().size(), 1);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().title, QStringLiteral("Microsoft SQL Client Software Required"));
    QVERIFY(shown.first().text.contains(QStringLiteral("ODBC")));
    // The embedded engine's advice names the SQLite driver package.
    QVERIFY(TInstallAdvice::client().text.contains(QStringLiteral("libqt6sql6-sqlite")));
}

void TestStartupDecisions::newerClientIsAnnounced_data()
{
    QTest::addColumn<bool>("program");
    QTest::addColumn<QString>("version"); // null: no version file
    QTest::addColumn<QString>("announced"); // empty: none
    // Server version 0.2.0 is newer than the running 0.1.0, so it is announced.
    QTest::newRow("newer") << true << QStringLiteral("0.2.0") << QStringLiteral("0.2.0");
    // A bare "1" reads as version 1, which is above 0.1.0.
    QTest::newRow("newer major") << true << QStringLiteral("1") << QStringLiteral("1");
    QTest::newRow("same") << true << QStringLiteral("0.1.0") << QString();
    QTest::newRow("older") << true << QStringLiteral("0.0.9") << QString();
    // A version file without a program on the server announces nothing.
    QTest::newRow("no program") << false << QStringLiteral("0.2.0") << QString();
    QTest::newRow("no version") << true << QString() << QString();
    // An unreadable version file announces nothing, just like a missing one.
    QTest::newRow("garbage") << true << QStringLiteral("newest!") << QString();
}

void TestStartupDecisions::newerClientIsAnnounced()
{
    QFETCH(bool, program);
    QFETCH(QString, version);
    QFETCH(QString, announced);
    QTemporaryDir server;
    QTemporaryDir local;
    const auto write = [](const QString &path, const QByteArray &content) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    if (program)
        write(server.filePath(QStringLiteral("kest")), "program");
    if (!version.isNull())
        write(server.filePath(QStringLiteral("kest.version")), version.toUtf8() + '\n');
    // The running copy lives in a different folder from the server's copy.
    write(local.filePath(QStringLiteral("kest")), "running program");
    const QVersionNumber found =
        ClientUpdate::newerVersion(server.path(), local.filePath(QStringLiteral("kest")), QVersionNumber(0, 1, 0));
    // A null version prints as an empty string, which matches the "none" rows.
    QCOMPARE(found.toString(), announced);
    // The server's copy is the one running: nothing newer to install.
    QVERIFY(ClientUpdate::newerVersion(server.path(), server.filePath(QStringLiteral("kest")), QVersionNumber(0, 1, 0))
                .isNull());
}

// Generates main() with an application object and runs every private slot of the class.
QTEST_MAIN(TestStartupDecisions)
#include "test_startup_decisions.moc"
