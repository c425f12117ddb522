// Sort keys and the key list: keys of values order as the values do, and the
// key list keeps its order through removals and batches of new entries.

#include "recordsets/filter_sort_key.h"
#include "recordsets/key_list.h"

#include <QtTest>

#include <limits>

class TestFilterSortKey : public QObject
{
    Q_OBJECT

private slots:
    void integerKeysOrderAsNumbers_data();
    void integerKeysOrderAsNumbers();
    void floatKeysOrderAsNumbers_data();
    void floatKeysOrderAsNumbers();
    void textKeys();
    void keyListKeepsOrder();
};

void TestFilterSortKey::integerKeysOrderAsNumbers_data()
{
    QTest::addColumn<qint64>("lower");
    QTest::addColumn<qint64>("higher");
    QTest::newRow("-5 before 3") << qint64(-5) << qint64(3);
    QTest::newRow("below -32767") << qint64(-40000) << qint64(-32767);
    QTest::newRow("large positives") << qint64(99999) << qint64(10000000000LL);
    QTest::newRow("extremes") << std::numeric_limits<qint64>::min() << std::numeric_limits<qint64>::max();
    QTest::newRow("-1 before 0") << qint64(-1) << qint64(0);
}

void TestFilterSortKey::integerKeysOrderAsNumbers()
{
    QFETCH(qint64, lower);
    QFETCH(qint64, higher);
    std::string a, b, null;
    FilterSortKey::appendInteger(a, lower);
    FilterSortKey::appendInteger(b, higher);
    FilterSortKey::appendNull(null, FilterSortKey::NumberWidth);
    QCOMPARE(a.size(), size_t(FilterSortKey::NumberWidth));
    QCOMPARE(b.size(), size_t(FilterSortKey::NumberWidth));
    QVERIFY(a < b);
    QVERIFY(null < a);
}

void TestFilterSortKey::floatKeysOrderAsNumbers_data()
{
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("higher");
    QTest::newRow("negatives by value") << -10.0 << -1.25;
    QTest::newRow("negative before zero") << -1e-300 << 0.0;
    QTest::newRow("zero before positive") << 0.0 << 1e-300;
    QTest::newRow("huge") << -1e300 << 1e300;
    QTest::newRow("fractions") << 2.5 << 2.50001;
    QTest::newRow("day numbers before 1900") << -2.0 << -1.5;
}

void TestFilterSortKey::floatKeysOrderAsNumbers()
{
    QFETCH(double, lower);
    QFETCH(double, higher);
    std::string a, b, negativeZero, zero;
    FilterSortKey::appendFloat(a, lower);
    FilterSortKey::appendFloat(b, higher);
    QVERIFY(a < b);
    FilterSortKey::appendFloat(negativeZero, -0.0);
    FilterSortKey::appendFloat(zero, 0.0);
    QCOMPARE(negativeZero, zero);
}

void TestFilterSortKey::textKeys()
{
    const auto key = [](const QString &text, const QString &then) {
        std::string k;
        FilterSortKey::appendText(k, text, 6);
        FilterSortKey::appendText(k, then, 3);
        return k;
    };
    // Fixed width: a shorter text sorts first whatever follows it.
    QVERIFY(key("ab", "zzz") < key("abc", "aaa"));
    // Case does not count; the next field decides.
    QVERIFY(key("ALPHA", "b") > key("alpha", "a"));
    QCOMPARE(key("Beta", "x").size(), size_t(9));
    // Texts longer than the width are cut, so the next field still lines up.
    QCOMPARE(key("abcdefgh", "x"), key("abcdef", "x"));
}

void TestFilterSortKey::keyListKeepsOrder()
{
    TKeyList list;
    list.append("b", 2);
    list.append("a", 5);
    list.append("b", 1);
    list.append("c", 3);
    list.sort();
    const auto ids = [&] {
        QList<qint64> result;
        for (int i = 0; i < list.size(); ++i)
            result << list.integerId(i);
        return result;
    };
    QCOMPARE(ids(), (QList<qint64>{5, 1, 2, 3})); // equal keys: identifier order

    std::vector<TKeyList::NewEntry> removed;
    QCOMPARE(list.removeIds({1, 3, 42}, &removed), 2);
    QCOMPARE(ids(), (QList<qint64>{5, 2}));
    QCOMPARE(removed.size(), size_t(2));

    list.insertSorted({{"d", 7}, {"0", 9}, {"b", 1}});
    QCOMPARE(ids(), (QList<qint64>{9, 5, 1, 2, 7}));
    QCOMPARE(list.indexOf(QVariant(qint64(7))), 4);
    QCOMPARE(list.indexOf(QVariant(qint64(8))), -1);
    QCOMPARE(QString::fromStdString(std::string(list.key(0))), QStringLiteral("0"));
}

QTEST_GUILESS_MAIN(TestFilterSortKey)
#include "test_filter_sort_key.moc"
