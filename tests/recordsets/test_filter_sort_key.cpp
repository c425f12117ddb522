// Sort keys and the key list: keys of values order as the values do, the
// key list keeps its order through removals and batches of new entries, and
// a value typed as text finds its place among the keys.

#include "recordsets/filter_sort_key.h"
#include "recordsets/filter_values.h"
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
    void typedValuesFindTheirPlace_data();
    void typedValuesFindTheirPlace();
};

// Registers the enum with Qt's meta-type system so QTest::addColumn<Engine::FieldType> can carry
// it as a data column.
Q_DECLARE_METATYPE(Engine::FieldType)

namespace {

// The key a stored value has in a field of the type (texts 10 wide).
std::string keyOfValue(Engine::FieldType type, bool dates, const QVariant &value)
{
    using Engine::FieldType;
    std::string key;
    switch (type) {
    case FieldType::String:
        // A text field with dates on gets a date key only when readDateTime reads the text and the
        // text starts with a digit; any other text, such as "not a date", keeps a text key of
        // width 10.
        if (const std::optional<double> day = dates ? FilterValues::readDateTime(value.toString()) : std::nullopt;
            day && value.toString().front().isDigit()) {
            // A marker byte goes ahead of the day number; with it, the "date among texts" rows
            // expect both dates to sort after "not a date".
            key.push_back('\x7f');
            FilterSortKey::appendFloat(key, *day);
        } else {
            FilterSortKey::appendText(key, value.toString(), 10);
        }
        break;
    // Yes/no keys are one byte with the sense reversed: any nonzero value gives '0' and 0 gives
    // '1', so yes sorts before no, which is why the yesNo data lists 1 before 0.
    case FieldType::SmallInt: key.push_back(value.toInt() != 0 ? '0' : '1'); break;
    case FieldType::Integer: FilterSortKey::appendInteger(key, value.toLongLong()); break;
    case FieldType::Float: FilterSortKey::appendFloat(key, value.toDouble()); break;
    // The optional is dereferenced without a check, so Date values given here must be texts that
    // readDateTime reads.
    case FieldType::Date: FilterSortKey::appendFloat(key, *FilterValues::readDateTime(value.toString())); break;
    // Other types, Blob among them, get an empty key.
    default: break;
    }
    return key;
}

} // namespace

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
    // appendNull at NumberWidth gives the key of an empty number field; it must sort before every
    // integer key, down to the qint64 minimum of the extremes row.
    FilterSortKey::appendNull(null, FilterSortKey::NumberWidth);
    // Integer keys all have the same width, so plain byte-wise string comparison orders them.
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
    // Negative zero and zero must give the same key, so the two fall together in a sorted list.
    FilterSortKey::appendFloat(negativeZero, -0.0);
    FilterSortKey::appendFloat(zero, 0.0);
    QCOMPARE(negativeZero, zero);
}

void TestFilterSortKey::textKeys()
{
    // Two text fields in a row, 6 and 3 wide, make one composite key; "Beta" and "x" pad to 6 + 3
    // = 9 bytes.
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
    // Entries go in unsorted, with keys b,a,b,c and identifiers 2,5,1,3; sort orders by key, then
    // by identifier: a5, b1, b2, c3.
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
    // Identifier 42 is not in the list, so only 1 and 3 are removed and counted, and their entries
    // go into removed.
    QCOMPARE(list.removeIds({1, 3, 42}, &removed), 2);
    QCOMPARE(ids(), (QList<qint64>{5, 2}));
    QCOMPARE(removed.size(), size_t(2));

    // insertSorted merges a batch into the sorted list: "0" sorts before "a", the new b1 lands
    // before b2 by identifier, and d7 goes last, giving 9,5,1,2,7.
    list.insertSorted({{"d", 7}, {"0", 9}, {"b", 1}});
    QCOMPARE(ids(), (QList<qint64>{9, 5, 1, 2, 7}));
    // indexOf finds a row by its identifier: 7 is at position 4, and 8, never added, gives -1.
    QCOMPARE(list.indexOf(QVariant(qint64(7))), 4);
    QCOMPARE(list.indexOf(QVariant(qint64(8))), -1);
    QCOMPARE(QString::fromStdString(std::string(list.key(0))), QStringLiteral("0"));

    // Keys all equal: the identifiers alone order the list.
    TKeyList unsorted;
    for (qint64 id : {40, 10, 30, 20})
        unsorted.append("", id);
    // Sorted, the identifiers read 10,20,30,40; lowerBoundId gives the first position whose
    // identifier is not below the one asked: 25 gives 2, 10 gives 0, and 41 gives the size, 4.
    unsorted.sort();
    QCOMPARE(unsorted.lowerBoundId(25), 2);
    QCOMPARE(unsorted.lowerBoundId(10), 0);
    QCOMPARE(unsorted.lowerBoundId(41), 4);
}

void TestFilterSortKey::typedValuesFindTheirPlace_data()
{
    using Engine::FieldType;
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<bool>("dates");
    QTest::addColumn<QVariantList>("values"); // in key order
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("place"); // the first value at or after the typed one; -1: refused
    // Text rows compare without case: "AB" finds "ab" at 1, and "abd" passes "abc" to land on "b"
    // at 3.
    const QVariantList texts{"aa", "ab", "abc", "b"};
    QTest::newRow("text prefix") << FieldType::String << false << texts << "ab" << 1;
    QTest::newRow("text in capitals") << FieldType::String << false << texts << "AB" << 1;
    QTest::newRow("text between") << FieldType::String << false << texts << "abd" << 3;
    QTest::newRow("text after all") << FieldType::String << false << texts << "c" << 4;
    QTest::newRow("text with a space") << FieldType::String << false << QVariantList{"a", "a b", "ab"} << "a b" << 1;
    const QVariantList dateTexts{"not a date", "2024-01-01", "2024-12-31"};
    QTest::newRow("date among texts") << FieldType::String << true << dateTexts << "2024-03-01" << 2;
    QTest::newRow("text among date texts") << FieldType::String << true << dateTexts << "n" << 0;
    // Integer probes are trimmed before reading, so " -5 " finds -5 at 1 and "1" finds 15 at 3; a
    // text that is not a whole number, "1.5" included, is refused.
    const QVariantList integers{-10, -5, 0, 15, 20};
    QTest::newRow("integer") << FieldType::Integer << false << integers << "15" << 3;
    QTest::newRow("negative integer") << FieldType::Integer << false << integers << " -5 " << 1;
    QTest::newRow("integer between") << FieldType::Integer << false << integers << "1" << 3;
    QTest::newRow("integer refused") << FieldType::Integer << false << integers << "fifteen" << -1;
    QTest::newRow("integer with a fraction refused") << FieldType::Integer << false << integers << "1.5" << -1;
    // -2 lies before every value, so its place is 0; "2.5x", with trailing text, is refused.
    const QVariantList floats{-1.5, 1.0, 2.4, 2.5, 3.0};
    QTest::newRow("float") << FieldType::Float << false << floats << "2.5" << 3;
    QTest::newRow("negative float") << FieldType::Float << false << floats << "-2" << 0;
    QTest::newRow("float refused") << FieldType::Float << false << floats << "2.5x" << -1;
    const QVariantList days{"2024-01-01", "2024-03-15", "2024-12-31"};
    QTest::newRow("date") << FieldType::Date << false << days << "2024-03-01" << 1;
    QTest::newRow("date refused") << FieldType::Date << false << days << "soon" << -1;
    // Yes/no probes are read as words: "Yes" places at the yes key (0) and "n" at the no key (1);
    // "maybe" is refused.
    const QVariantList yesNo{1, 0};
    QTest::newRow("yes") << FieldType::SmallInt << false << yesNo << "Yes" << 0;
    QTest::newRow("no") << FieldType::SmallInt << false << yesNo << "n" << 1;
    QTest::newRow("yes/no refused") << FieldType::SmallInt << false << yesNo << "maybe" << -1;
    // Blob fields give no typed key, so appendTyped must return false.
    QTest::newRow("blobs have no keys") << FieldType::Blob << false << QVariantList() << "x" << -1;
}

void TestFilterSortKey::typedValuesFindTheirPlace()
{
    QFETCH(Engine::FieldType, type);
    QFETCH(bool, dates);
    QFETCH(QVariantList, values);
    QFETCH(QString, typed);
    QFETCH(int, place);
    std::string probe;
    // appendTyped returns whether the typed text reads as a key of the field's type; refused rows
    // stop here.
    QCOMPARE(FilterSortKey::appendTyped(probe, type, dates, typed), place >= 0);
    if (place < 0)
        return;
    TKeyList list;
    for (int i = values.size() - 1; i >= 0; --i) // in any order: the list sorts them
        list.append(keyOfValue(type, dates, values.at(i)), i);
    list.sort();
    // Identifiers coming back as 0,1,2,... show that keyOfValue orders the values as the data
    // lists them, so the lowerBound check below measures only the probe.
    for (int i = 0; i < list.size(); ++i)
        QCOMPARE(list.integerId(i), qint64(i)); // the values are given in key order
    // lowerBound gives the first position whose key is not below the probe; in the "integer
    // between" row, "1" gives 15's position, 3.
    QCOMPARE(list.lowerBound(probe), place);
}

QTEST_GUILESS_MAIN(TestFilterSortKey)
#include "test_filter_sort_key.moc"
