/*
 * Exercises the rule text format and the Rules row decoders without a database. writeRuleData
 * turns message lines and a filter condition into sectioned text that TIniMemo reads back, and
 * readRuleData parses that text with a predicate that says which field names count. Damaged or
 * oversized texts are read for what they hold, not refused. The RuleValues decoders turn any
 * stored QVariant into the four codes of a Rules row. TQuilFieldRule's effective requirement
 * depends on both its stored code and its condition.
 */
#include "detail/rule_data.h"

#include "core/ini_memo.h"
#include "core/kest_error.h"
#include "detail/quil_field_rule.h"

#include <QtTest>

// The rule's stored text and the codes of a Rules row, without a database.
class TestRuleData : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatItWrote();
    void damagedTexts_data();
    void damagedTexts();
    void lineBreakInsideALineIsRefused();
    void storedCodesOutOfRange_data();
    void storedCodesOutOfRange();
    void conditionalWithoutConditionsIsNever();
};

namespace {

// The predicate readRuleData uses to accept condition fields: only STATUS_ and Title_, in any
// letter case.
bool knownField(const QString &name)
{
    return QStringList{"STATUS_", "Title_"}.contains(name, Qt::CaseInsensitive);
}

} // namespace

void TestRuleData::readsWhatItWrote()
{
    TFilterList condition;
    condition.AddValue(QStringLiteral("STATUS_"), QStringLiteral("Closed"));
    condition.AddValue(QStringLiteral("Title_"), QStringLiteral("x = y; [z]"));
    // The trailing "  " and "" lines are dropped and the inner empty line is kept, so three lines
    // are written (Lines=3).
    const QStringList lines{"A closed request needs its resolution.", "", "Say what was done.", "  ", ""};
    const QString text = writeRuleData(lines, condition);

    // The section as the settings texts keep it: the count, then one key per line.
    TIniMemo ini;
    ini.SetText(text);
    QCOMPARE(ini.ReadInteger(QStringLiteral("Required"), QStringLiteral("Lines"), -1), 3);
    // Key "1" exists and holds the empty line, so the "?" default is not returned.
    QCOMPARE(ini.ReadString(QStringLiteral("Required"), QStringLiteral("1"), QStringLiteral("?")), QString());
    // The condition goes to its own section, keyed by field name plus ".1" for its first value.
    QCOMPARE(ini.ReadString(QStringLiteral("Required:Filters"), QStringLiteral("STATUS_.1"), QString()),
             QStringLiteral("Closed"));

    const TRuleData read = readRuleData(text, knownField);
    QCOMPARE(read.messageLines, (QStringList{"A closed request needs its resolution.", "", "Say what was done."}));
    QCOMPARE(read.condition.count(), 2);
    QCOMPARE(read.condition.item(0).fieldName, QStringLiteral("STATUS_"));
    QCOMPARE(read.condition.item(0).value(0), QStringLiteral("Closed"));
    // A value holding '=', ';' and brackets comes back intact.
    QCOMPARE(read.condition.item(1).value(0), QStringLiteral("x = y; [z]"));
    // Written again it is the same text.
    QCOMPARE(writeRuleData(read.messageLines, read.condition), text);
}

void TestRuleData::damagedTexts_data()
{
    // Each row gives a damaged text, the lines readRuleData must still recover and the condition
    // count. Lines=100000 with three keys yields the three; Lines=1 with two keys yields only
    // "one"; a missing key "1" yields an empty line between "one" and "three"; a negative or
    // non-numeric count yields nothing.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("conditions");

    QTest::newRow("empty") << QString() << QStringList() << 0;
    QTest::newRow("garbage") << QStringLiteral("\x01\x02 ]]][[[ ==\n=\n[") << QStringList() << 0;
    QTest::newRow("count beyond the keys")
        << QStringLiteral("[Required]\nLines=100000\n0=one\n1=two\n2=three\n") << QStringList{"one", "two", "three"} << 0;
    QTest::newRow("negative count") << QStringLiteral("[Required]\nLines=-4\n0=one\n") << QStringList() << 0;
    QTest::newRow("count below the keys") << QStringLiteral("[Required]\nLines=1\n0=one\n1=two\n")
                                          << QStringList{"one"} << 0;
    QTest::newRow("a key missing in between")
        << QStringLiteral("[Required]\nLines=3\n0=one\n2=three\n") << QStringList{"one", "", "three"} << 0;
    QTest::newRow("count not a number") << QStringLiteral("[Required]\nLines=many\n0=one\n") << QStringList() << 0;
}

void TestRuleData::damagedTexts()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QFETCH(int, conditions);
    // readRuleData must not throw on any of these texts; it returns what it can.
    const TRuleData read = readRuleData(text, knownField);
    QCOMPARE(read.messageLines, lines);
    QCOMPARE(read.condition.count(), conditions);
}

void TestRuleData::lineBreakInsideALineIsRefused()
{
    // The text cannot hold it; nothing half written comes back.
    QVERIFY_THROWS_EXCEPTION(KestError, writeRuleData({QStringLiteral("one\ntwo")}, TFilterList()));
}

void TestRuleData::storedCodesOutOfRange_data()
{
    // Each stored value goes through all four decoders. 1 and 2 pass through unchanged. Null, -1
    // and text give zero everywhere. 7 and 9 give zero for the first three codes but 3 and 1 for
    // the flags.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("required");
    QTest::addColumn<int>("access");
    QTest::addColumn<int>("charCase");
    QTest::addColumn<int>("flags");

    QTest::newRow("null") << QVariant() << 0 << 0 << 0 << 0;
    QTest::newRow("7") << QVariant(7) << 0 << 0 << 0 << 3;
    QTest::newRow("-1") << QVariant(-1) << 0 << 0 << 0 << 0;
    QTest::newRow("9") << QVariant(9) << 0 << 0 << 0 << 1;
    QTest::newRow("2") << QVariant(2) << 2 << 2 << 2 << 2;
    QTest::newRow("1") << QVariant(1) << 1 << 1 << 1 << 1;
    QTest::newRow("text") << QVariant(QStringLiteral("x")) << 0 << 0 << 0 << 0;
}

void TestRuleData::storedCodesOutOfRange()
{
    QFETCH(QVariant, stored);
    QFETCH(int, required);
    QFETCH(int, access);
    QFETCH(int, charCase);
    QFETCH(int, flags);
    QCOMPARE(RuleValues::requiredKind(stored), required);
    QCOMPARE(RuleValues::accessLevel(stored), access);
    QCOMPARE(RuleValues::charCase(stored), charCase);
    QCOMPARE(RuleValues::flags(stored), flags);
}

void TestRuleData::conditionalWithoutConditionsIsNever()
{
    // StoredRequired keeps the conditional code, but RequiredKind reports not required until the
    // condition holds at least one value. HasRequirement follows RequiredKind.
    TQuilFieldRule rule(QStringLiteral("Title_"));
    rule.StoredRequired = RuleConditionallyRequired;
    QCOMPARE(rule.RequiredKind(), int(RuleNotRequired));
    QVERIFY(!rule.HasRequirement());
    rule.Condition.AddValue(QStringLiteral("STATUS_"), QStringLiteral("Closed"));
    QCOMPARE(rule.RequiredKind(), int(RuleConditionallyRequired));
    QVERIFY(rule.HasRequirement());
}

QTEST_MAIN(TestRuleData)
#include "test_rule_data.moc"
