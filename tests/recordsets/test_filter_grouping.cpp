// How levels group conditions: the one grouping behind the in-memory test, the
// SQL text and the outline, checked against the condition-by-condition walk
// that the in-memory test has always done, and written out.

#include "recordsets/filter_grouping.h"

#include <QtTest>

namespace {

// The walk over the conditions in order: result and current level, passing
// over what cannot change the result and the conditions under a failed one.
bool walk(const QList<int> &levels, const QList<bool> &truth)
{
    // Starting true lets an empty sequence pass, and makes the first condition always decide,
    // since its level is at least 1 and so deeper than the starting level 0.
    bool result = true;
    int current = 0;
    int skipAbove = -1; // conditions deeper than this are passed over
    for (int i = 0; i < levels.size(); ++i) {
        const int level = levels.at(i);
        // Once a condition has failed, everything nested under it (any deeper level) cannot revive
        // its branch and is passed over; the first condition at or above that level ends the
        // skipping.
        if (skipAbove >= 0 && level > skipAbove)
            continue;
        skipAbove = -1;
        // A deeper level ANDs with the result so far: a false result stays false. A level equal to
        // the current one ORs: a true result stays true.
        if (level > current) {
            if (!result)
                continue;
            result = truth.at(i);
            current = level;
        } else if (level == current) {
            if (result)
                continue;
            result = truth.at(i);
        } else {
            if (result)
                break;
            result = truth.at(i);
            current = level;
        }
        // Trace 1 2 1 with F T T: A fails and marks level 1, B at level 2 is skipped, C at level 1
        // clears the mark and ORs in true, so the result is (F AND T) OR T = true.
        if (!result)
            skipAbove = level;
    }
    return result;
}

// Every level sequence of the given length over levels 1..maxLevel.
QList<QList<int>> sequences(int length, int maxLevel)
{
    // Starts from one empty sequence, so length 0 yields exactly that one sequence. Each pass
    // multiplies the count by maxLevel; length 5 over 4 levels gives 1024.
    QList<QList<int>> result{{}};
    for (int i = 0; i < length; ++i) {
        QList<QList<int>> longer;
        for (const QList<int> &sequence : result) {
            for (int level = 1; level <= maxLevel; ++level)
                longer << (QList<int>(sequence) << level);
        }
        result = longer;
    }
    return result;
}

} // namespace

class TestFilterGrouping : public QObject
{
    Q_OBJECT

private slots:
    void agreesWithTheWalkOnEveryLevelSequence();
    void writesTheGrouping_data();
    void writesTheGrouping();
};

void TestFilterGrouping::agreesWithTheWalkOnEveryLevelSequence()
{
    // Every sequence of up to 5 conditions over levels 1..4 is checked against every truth
    // assignment. Bit i of bits is condition i, so length 3 runs bits 0..7.
    for (int length = 0; length <= 5; ++length) {
        for (const QList<int> &levels : sequences(length, 4)) {
            const FilterGrouping::Node grouping = FilterGrouping::build(levels);
            for (int bits = 0; bits < (1 << length); ++bits) {
                QList<bool> truth;
                for (int i = 0; i < length; ++i)
                    truth << bool(bits & (1 << i));
                const bool grouped = FilterGrouping::evaluate(grouping, [&truth](int i) { return truth.at(i); });
                // On a mismatch the message lists each condition as level:truth, for example "1:T
                // 2:F 1:T".
                if (grouped != walk(levels, truth)) {
                    QStringList text;
                    for (int i = 0; i < length; ++i)
                        text << QStringLiteral("%1:%2").arg(levels.at(i)).arg(truth.at(i) ? 'T' : 'F');
                    QFAIL(qPrintable(text.join(u' ')));
                }
            }
        }
    }
}

void TestFilterGrouping::writesTheGrouping_data()
{
    QTest::addColumn<QList<int>>("levels");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QList<int>{} << QString();
    QTest::newRow("one") << QList<int>{1} << "A";
    QTest::newRow("equal levels are ORed") << QList<int>{1, 1} << "( A OR B )";
    QTest::newRow("deeper levels are ANDed") << QList<int>{1, 2, 3} << "( A AND ( B AND C ) )";
    QTest::newRow("1 1 2") << QList<int>{1, 1, 2} << "( ( A OR B ) AND C )";
    QTest::newRow("1 2 2 3") << QList<int>{1, 2, 2, 3} << "( A AND ( ( B OR C ) AND D ) )";
    QTest::newRow("down: 1 2 1") << QList<int>{1, 2, 1} << "( ( A AND B ) OR C )";
    QTest::newRow("down: 1 2 3 2") << QList<int>{1, 2, 3, 2} << "( A AND ( ( B AND C ) OR D ) )";
    // Levels 3 and 2 are both deeper than 1, so B and C form one group under A even though 3 never
    // returns to 2 through a sibling.
    QTest::newRow("down past a level: 1 3 2") << QList<int>{1, 3, 2} << "( A AND ( B OR C ) )";
    QTest::newRow("starting deep: 2 1 2") << QList<int>{2, 1, 2} << "( A OR ( B AND C ) )";
    QTest::newRow("only relative levels count") << QList<int>{5, 5, 6} << "( ( A OR B ) AND C )";
}

void TestFilterGrouping::writesTheGrouping()
{
    QFETCH(QList<int>, levels);
    QFETCH(QString, expected);
    // Conditions are named A, B, C... by their index, with the given AND and OR separators.
    const QString text = FilterGrouping::text(
        FilterGrouping::build(levels), [](int i) { return QString(QChar(u'A' + i)); }, QStringLiteral(" AND "),
        QStringLiteral(" OR "));
    QCOMPARE(text, expected);
}

QTEST_GUILESS_MAIN(TestFilterGrouping)
#include "test_filter_grouping.moc"
