// How condition values are read: numbers in the form servers write them,
// dates in every form users and stored texts use, and texts cased and cut
// character by character as SQL functions do.

#include "recordsets/filter_values.h"

#include "platform/engine/day_text.h"

#include <QtTest>

using namespace FilterValues;

class TestFilterValues : public QObject
{
    Q_OBJECT

private slots:
    void numbersAsServersWriteThem_data();
    void numbersAsServersWriteThem();
    void readsDates_data();
    void readsDates();
    void datesRoundTripInTheUsersLocale_data();
    void datesRoundTripInTheUsersLocale();
    void casesAndCutsByCharacter();
};

void TestFilterValues::numbersAsServersWriteThem_data()
{
    // Whole numbers up to 15 digits are written in full. Exponent form starts at 1e-5 and at 1e15,
    // with a sign and at least two exponent digits.
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 100000.0 << "100000";
    QTest::newRow("fraction") << 1.5 << "1.5";
    QTest::newRow("negative") << -3.75 << "-3.75";
    // 0.1 must come out as 0.1, not as its longer binary expansion.
    QTest::newRow("shortest digits") << 0.1 << "0.1";
    QTest::newRow("small fixed") << 0.0001 << "0.0001";
    QTest::newRow("small exponent") << 1e-5 << "1e-05";
    QTest::newRow("large fixed") << 123456789012345.0 << "123456789012345";
    QTest::newRow("large exponent") << 1e15 << "1e+15";
    QTest::newRow("exponent with digits") << 1.25e20 << "1.25e+20";
    // Zero is written with no sign, decimal point or exponent.
    QTest::newRow("zero") << 0.0 << "0";
}

void TestFilterValues::numbersAsServersWriteThem()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(numberText(value), text);
}

void TestFilterValues::readsDates_data()
{
    // Expected values come from daysFromCivil, the day-number scale readDateTime returns. The
    // fraction is the time of day, so 12:00 adds 0.5.
    const auto days = [](int y, int m, int d) { return double(Engine::DayText::daysFromCivil(y, m, d)); };
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<double>("dayNumber");
    QTest::newRow("ISO date") << "2000-03-05" << true << days(2000, 3, 5);
    QTest::newRow("ISO date and time") << "2000-03-05 12:00" << true << days(2000, 3, 5) + 0.5;
    // A bare number is read as a day number: 36590 equals daysFromCivil(2000, 3, 5).
    QTest::newRow("day count") << "36590" << true << days(2000, 3, 5);
    QTest::newRow("day number with time") << "36590.25" << true << days(2000, 3, 5) + 0.25;
    // Text written by dateValueText in the user's format must read back to the same value.
    QTest::newRow("user's short date") << dateValueText(days(1999, 12, 31)) << true << days(1999, 12, 31);
    QTest::newRow("user's short date and time") << dateValueText(days(1999, 12, 31) + 0.75) << true
                                                << days(1999, 12, 31) + 0.75;
    QTest::newRow("blanks around") << "  2000-03-05 " << true << days(2000, 3, 5);
    QTest::newRow("text") << "soon" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    // A day number of 3000000 lies past year 9999 and is rejected.
    QTest::newRow("year 10000") << "3000000" << false << 0.0;
    // Bracketed variables are not read as dates.
    QTest::newRow("variable") << "[$Today]" << false << 0.0;
}

void TestFilterValues::readsDates()
{
    QFETCH(QString, text);
    QFETCH(bool, readable);
    QFETCH(double, dayNumber);
    const std::optional<double> read = readDateTime(text);
    QCOMPARE(read.has_value(), readable);
    if (readable)
        QCOMPARE(dayToMsecs(*read), dayToMsecs(dayNumber));
}

void TestFilterValues::datesRoundTripInTheUsersLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::newRow("en_US") << "en_US" << "3/5/00";
    QTest::newRow("de_DE") << "de_DE" << "05.03.00";
    QTest::newRow("fr_FR") << "fr_FR" << "05/03/2000";
}

void TestFilterValues::datesRoundTripInTheUsersLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    // Holds the default locale in effect here, which is set back at the end.
    const QLocale previous;
    QLocale::setDefault(QLocale(locale));
    const double day = double(Engine::DayText::daysFromCivil(2000, 3, 5));
    // A whole day, noon and 13:05:07 check the date alone and times down to the second.
    for (const double value : {day, day + 0.5, day + 13.0 / 24 + 5.0 / 1440 + 7.0 / 86400}) {
        const QString text = dateValueText(value);
        // The written year must be the full 2000, so it cannot be misread as a two-digit year.
        QVERIFY2(text.contains(QLatin1String("2000")), qPrintable(text));
        QCOMPARE(dayToMsecs(readDateTime(text).value_or(0)), dayToMsecs(value));
    }
    // As users type it (a two-digit year falls into the century window).
    QCOMPARE(readDateTime(typed).value_or(0), day);
    QLocale::setDefault(previous);
}

void TestFilterValues::casesAndCutsByCharacter()
{
    QCOMPARE(upperCased(QStringLiteral("crème brûlée")), QStringLiteral("CRÈME BRÛLÉE"));
    // One character stays one character, as in SQL's UPPER.
    QCOMPARE(upperCased(QStringLiteral("straße")), QStringLiteral("STRAßE"));
    // The clef is one character but two UTF-16 units, so counting and cutting must go by code
    // point: 3 characters, and the first two keep the clef whole.
    const QString clef = QStringLiteral("a𝄞b");
    QCOMPARE(characterCount(clef), 3);
    QCOMPARE(leftCharacters(clef, 2), QStringLiteral("a𝄞"));
    // By character number: U+1D11E sorts after U+FFFD, unlike its UTF-16 units.
    QVERIFY(compareCharacters(QStringLiteral("𝄞"), QStringLiteral("\uFFFD")) > 0);
    QVERIFY(compareCharacters(QStringLiteral("ab"), QStringLiteral("abc")) < 0);
    QCOMPARE(compareCharacters(QStringLiteral("abc"), QStringLiteral("abc")), 0);
    // YES reads as 1 for a SmallInt field but gives 0 for an Integer field.
    QCOMPARE(listInteger(QStringLiteral("YES"), Engine::FieldType::SmallInt), 1);
    QCOMPARE(listInteger(QStringLiteral("YES"), Engine::FieldType::Integer), 0);
    // A number beyond double range reads as 0.0, not as infinity.
    QCOMPARE(toFloat(QStringLiteral("1e400")), 0.0);
}

QTEST_GUILESS_MAIN(TestFilterValues)
#include "test_filter_values.moc"
