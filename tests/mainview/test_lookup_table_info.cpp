/*
 * Tests LookupTableInfo, which reads and writes per-table lookup properties in the section
 * LookupTableInfo::Section of a TIniMemo settings text. The access level is stored scrambled with
 * scrambleText. levelFromStored accepts it only when the unscrambled text names the same table and
 * holds a level in range; otherwise it yields 1 and reports the value as unreadable. read and
 * write round-trip the level, display type and labels, and namesInSection lists the table names
 * found among the section's keys.
 */
#include "mainview/lookup_table_info.h"

#include "core/ini_memo.h"
#include "database/password_scrambler.h"

#include <QtTest>

class TestLookupTableInfo : public QObject
{
    Q_OBJECT

private slots:
    void storedLevels_data();
    void storedLevels();
    void writtenPropertiesReadBack();
    void namesInSection();
};

void TestLookupTableInfo::storedLevels_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("readable");
    // Each stored value is the scrambled form of 'table=level'. The table named inside it is
    // matched against the key without regard to case.
    QTest::newRow("user") << scrambleText("priority=0") << 0 << true;
    QTest::newRow("system") << scrambleText("priority=2") << 2 << true;
    // The lowered scrambled text still reads, so its hexadecimal digits are parsed without regard
    // to case.
    QTest::newRow("lower-case digits read as upper-case") << scrambleText("priority=0").toLower() << 0 << true;
    // Tampered: each reads as Admin.
    QTest::newRow("another table's key copied") << scrambleText("status=0") << 1 << false;
    QTest::newRow("level out of range") << scrambleText("priority=5") << 1 << false;
    QTest::newRow("negative level") << scrambleText("priority=-1") << 1 << false;
    QTest::newRow("not a number") << scrambleText("priority=x") << 1 << false;
    QTest::newRow("plain text level") << "0" << 1 << false;
    QTest::newRow("not hexadecimal") << "ZZ" << 1 << false;
    QTest::newRow("too long to unscramble") << QString(200, u'A') << 1 << false;
}

void TestLookupTableInfo::storedLevels()
{
    QFETCH(QString, stored);
    QFETCH(int, level);
    QFETCH(bool, readable);
    // Starting from the opposite value shows that levelFromStored sets the flag in every case.
    bool wasReadable = !readable;
    QCOMPARE(LookupTableInfo::levelFromStored(QStringLiteral("Priority"), stored, &wasReadable), level);
    QCOMPARE(wasReadable, readable);

    // The same through the settings text.
    TIniMemo settings;
    settings.WriteString(LookupTableInfo::Section, QStringLiteral("Priority"), stored);
    // The last argument is the display type used when none is stored. levelStored is true in every
    // row because a value exists under the key, whether or not it can be read.
    const LookupTableInfo::TTableInfo info = LookupTableInfo::read(settings, QStringLiteral("Priority"), 1);
    QCOMPARE(info.level, level);
    QVERIFY(info.levelStored);
    QCOMPARE(info.levelReadable, readable);
}

void TestLookupTableInfo::writtenPropertiesReadBack()
{
    TIniMemo settings;
    // An unrelated key is written first and must survive write, so write replaces only Priority's
    // own keys.
    settings.WriteString(LookupTableInfo::Section, QStringLiteral("Other"), QStringLiteral("kept"));
    LookupTableInfo::TTableInfo info;
    info.level = LookupTableInfo::LevelSystem;
    info.displayType = 0;
    info.label = QStringLiteral("Severity");
    info.fieldLabel = QStringLiteral("Severity Code");
    LookupTableInfo::write(settings, QStringLiteral("Priority"), info);

    // The properties are read back under 'priority' in lower case, so table names are matched
    // without case.
    const LookupTableInfo::TTableInfo read = LookupTableInfo::read(settings, QStringLiteral("priority"), 1);
    QCOMPARE(read.level, LookupTableInfo::LevelSystem);
    QCOMPARE(read.displayType, 0);
    QCOMPARE(read.label, QStringLiteral("Severity"));
    QCOMPARE(read.fieldLabel, QStringLiteral("Severity Code"));
    QCOMPARE(settings.ReadString(LookupTableInfo::Section, QStringLiteral("Other"), QString()), QStringLiteral("kept"));
    // The level is never stored in clear.
    QVERIFY(!settings.ReadString(LookupTableInfo::Section, QStringLiteral("Priority"), QString()).contains(u'='));

    // Nothing stored: the defaults.
    const LookupTableInfo::TTableInfo none = LookupTableInfo::read(settings, QStringLiteral("Status"), 1);
    // A table with no keys gets DefaultLevel with levelStored false, the display type passed in
    // (1) and an empty label.
    QCOMPARE(none.level, LookupTableInfo::DefaultLevel);
    QVERIFY(!none.levelStored);
    QCOMPARE(none.displayType, 1);
    QVERIFY(none.label.isEmpty());
}

void TestLookupTableInfo::namesInSection()
{
    TIniMemo settings;
    settings.SetText(QStringLiteral("[TableInfo]\nPriority=00\nPriority.Label=P\nLog.Label=x\nstatus.DisplayType=0\n"));
    // Names come from bare keys and from the part of dotted keys before the dot. Each appears
    // once, in first-seen order and in its original spelling, so Priority is listed only once.
    QCOMPARE(LookupTableInfo::namesInSection(settings),
             QStringList({QStringLiteral("Priority"), QStringLiteral("Log"), QStringLiteral("status")}));
}

QTEST_GUILESS_MAIN(TestLookupTableInfo)
#include "test_lookup_table_info.moc"
