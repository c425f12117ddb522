/*
 * Unit tests for converting settings text to typed values and back: integers, booleans, floats
 * with either decimal separator, locale date-time text, and fractional day numbers. Each data
 * function fills a table of rows, and its paired test function fetches each row's columns and
 * compares the conversion's result. Several tests change the process-wide default locale, so the
 * locale is reset to C before every test function and again after the last one. A day number
 * counts days, with the fraction giving the time of day, and 0 stands for no date in both
 * directions.
 */
#include "core/day_number.h"
#include "core/settings_values.h"

#include <QLocale>
#include <QTest>

#include <cmath>
#include <limits>

using namespace SettingsValues;

// 5 March 2024 is day 45356.
static constexpr double march5th2024 = 45356;

class TestSettingsValues : public QObject
{
    Q_OBJECT

private slots:
    // QLocale::setDefault is process-wide, so without this reset a locale set by an earlier row,
    // such as de_DE, would still apply in tests that set no locale.
    void init() { QLocale::setDefault(QLocale::c()); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }

    void integers_data();
    void integers();
    void booleans_data();
    void booleans();
    void booleanTexts();

    void floatReading_data();
    void floatReading();
    void floatWriting_data();
    void floatWriting();

    void fourDigitYearFormat_data();
    void fourDigitYearFormat();
    void twoDigitYearWindow_data();
    void twoDigitYearWindow();
    void dateTimeTexts_data();
    void dateTimeTexts();
    void dateTimeRoundTrip_data();
    void dateTimeRoundTrip();

    void dayNumbers_data();
    void dayNumbers();
    void dayNumbersOutOfRange();
};

// toInteger accepts only an optionally signed decimal that fits an int, with blanks around it
// allowed. Any other text, including empty text, an overflowing number or a 0x prefix, yields the
// default passed in, here -1.
void TestSettingsValues::integers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");

    QTest::newRow("plain") << "42" << 42;
    QTest::newRow("negative") << "-7" << -7;
    QTest::newRow("blanks around") << " 9 " << 9; // "Key = 9" has the value " 9"
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("word") << "yes" << -1;
    QTest::newRow("decimal") << "1.5" << -1;
    QTest::newRow("trailing junk") << "12abc" << -1;
    // 99999999999 is larger than the int maximum of 2147483647, so the row expects the default
    // rather than a wrapped value.
    QTest::newRow("out of range") << "99999999999" << -1;
    QTest::newRow("hex is not decimal") << "0x10" << -1;
}

void TestSettingsValues::integers()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(toInteger(text, -1), expected);
}

// toBool reads the text as an integer: 0 is false and any other integer is true. Text that is not
// an integer, even the words true and false, yields the default, so these rows pick a default
// opposite to the word.
void TestSettingsValues::booleans_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("defaultValue");
    QTest::addColumn<bool>("expected");

    QTest::newRow("0 is false") << "0" << true << false;
    QTest::newRow("1 is true") << "1" << false << true;
    QTest::newRow("-1 is true") << "-1" << false << true;
    QTest::newRow("any integer is true") << "7" << false << true;
    QTest::newRow("word gives default true") << "false" << true << true;
    QTest::newRow("word gives default false") << "true" << false << false;
    QTest::newRow("empty gives default") << "" << true << true;
}

void TestSettingsValues::booleans()
{
    QFETCH(QString, text);
    QFETCH(bool, defaultValue);
    QFETCH(bool, expected);
    QCOMPARE(toBool(text, defaultValue), expected);
}

// The two styles differ only in how they write true: 1 in File style and -1 in Memo style. The
// booleans rows show that toBool reads all three texts correctly.
void TestSettingsValues::booleanTexts()
{
    QCOMPARE(boolText(true, BoolStyle::File), QStringLiteral("1"));
    QCOMPARE(boolText(false, BoolStyle::File), QStringLiteral("0"));
    QCOMPARE(boolText(true, BoolStyle::Memo), QStringLiteral("-1"));
    QCOMPARE(boolText(false, BoolStyle::Memo), QStringLiteral("0"));
}

// floatTextForReading turns either separator in the stored text into the current locale's decimal
// separator, and toFloat parses the result. readingText is that intermediate text.
void TestSettingsValues::floatReading_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("readingText");
    QTest::addColumn<double>("value");

    QTest::newRow("point, point locale") << "en_US" << "1.5" << "1.5" << 1.5;
    QTest::newRow("comma, point locale") << "en_US" << "1,5" << "1.5" << 1.5;
    QTest::newRow("point, comma locale") << "de_DE" << "1.5" << "1,5" << 1.5;
    QTest::newRow("comma, comma locale") << "de_DE" << "2,25" << "2,25" << 2.25;
    QTest::newRow("exponent") << "de_DE" << "1.5e3" << "1,5e3" << 1500.0;
    QTest::newRow("negative") << "en_US" << "-0.125" << "-0.125" << -0.125;
    // Here the comma and the point both become points, giving 1.000.5. That text does not parse,
    // so toFloat returns the default -99 instead of treating the comma as a thousands separator.
    QTest::newRow("two separators give default") << "en_US" << "1,000.5" << "1.000.5" << -99.0;
    QTest::newRow("word gives default") << "de_DE" << "abc" << "abc" << -99.0;
    QTest::newRow("empty gives default") << "en_US" << "" << "" << -99.0;
}

void TestSettingsValues::floatReading()
{
    QFETCH(QString, locale);
    QFETCH(QString, stored);
    QFETCH(QString, readingText);
    QFETCH(double, value);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(floatTextForReading(stored), readingText);
    QCOMPARE(toFloat(stored, -99.0), value);
}

// floatToText writes a point whatever the locale, and uses the shortest text that toFloat reads
// back as exactly the same double.
void TestSettingsValues::floatWriting_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("stored");

    QTest::newRow("comma locale still writes a point") << "de_DE" << 1.5 << "1.5";
    QTest::newRow("point locale") << "en_US" << 0.1 << "0.1";
    QTest::newRow("whole number") << "de_DE" << 3.0 << "3";
    QTest::newRow("tiny") << "fr_FR" << 1e-300 << "1e-300";
    // Very large and very small magnitudes switch to exponent form, and a positive exponent keeps
    // its plus sign, as in 1.25e+20.
    QTest::newRow("huge") << "fr_FR" << 1.25e20 << "1.25e+20";
}

void TestSettingsValues::floatWriting()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(QString, stored);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(floatToText(value), stored);
    QCOMPARE(toFloat(stored, -99.0), value);
    // floatTextForStoring turns a comma into a point in every locale these rows set, so text typed
    // with a comma is stored with a point.
    QCOMPARE(floatTextForStoring(QStringLiteral("1,5")), QStringLiteral("1.5"));
}

// withFourDigitYear widens each unquoted yy to yyyy and leaves an existing yyyy alone. It also
// skips text inside single quotes, which a Qt format treats as literal.
void TestSettingsValues::fourDigitYearFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("widened");

    QTest::newRow("US short") << "M/d/yy h:mm AP" << "M/d/yyyy h:mm AP";
    QTest::newRow("German short") << "dd.MM.yy HH:mm" << "dd.MM.yyyy HH:mm";
    QTest::newRow("already four digits") << "dd/MM/yyyy HH:mm" << "dd/MM/yyyy HH:mm";
    QTest::newRow("quoted text untouched") << "yy 'yy'" << "yyyy 'yy'";
    QTest::newRow("no year") << "HH:mm" << "HH:mm";
}

void TestSettingsValues::fourDigitYearFormat()
{
    QFETCH(QString, format);
    QFETCH(QString, widened);
    QCOMPARE(withFourDigitYear(format), widened);
}

// expandTwoDigitYear places two digits within the years currentYear - 50 to currentYear + 49. With
// 2024, 73 gives 2073 but 74 gives 1974.
void TestSettingsValues::twoDigitYearWindow_data()
{
    QTest::addColumn<int>("twoDigits");
    QTest::addColumn<int>("currentYear");
    QTest::addColumn<int>("year");

    QTest::newRow("this year") << 24 << 2024 << 2024;
    QTest::newRow("2000") << 0 << 2024 << 2000;
    QTest::newRow("near future") << 73 << 2024 << 2073;
    QTest::newRow("fifty years back") << 74 << 2024 << 1974;
    QTest::newRow("last century") << 99 << 2024 << 1999;
    // With 2090 the range is 2040 to 2139, so 80 becomes 2080, not 1980.
    QTest::newRow("window moves with the year") << 80 << 2090 << 2080;
}

void TestSettingsValues::twoDigitYearWindow()
{
    QFETCH(int, twoDigits);
    QFETCH(int, currentYear);
    QFETCH(int, year);
    QCOMPARE(expandTwoDigitYear(twoDigits, currentYear), year);
}

// The rows expect 0 for text that does not begin with a digit. Plain digits with one decimal
// separator are taken as a day number as written. Other text is read as a date or date-time in the
// current locale, and gives 0 when that fails.
void TestSettingsValues::dateTimeTexts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    // 13:04 is 13 * 60 + 4 = 784 minutes, and 784 / 1440 is about 0.5444 of a day, so at1304 is
    // about 45356.5444.
    const double at1304 = march5th2024 + (13 * 60 + 4) / 1440.0;
    QTest::newRow("empty is no date") << "en_US" << "" << 0.0;
    QTest::newRow("letter first") << "en_US" << "March 5, 2024" << 0.0;
    // A leading blank already means no date here, unlike toInteger, which allows blanks.
    QTest::newRow("blank first") << "en_US" << " 45356" << 0.0;
    QTest::newRow("minus first") << "en_US" << "-5" << 0.0;
    QTest::newRow("digits are a day number") << "en_US" << "45356" << march5th2024;
    QTest::newRow("point fraction") << "en_US" << "45356.5" << march5th2024 + 0.5;
    QTest::newRow("comma fraction") << "de_DE" << "45356,25" << march5th2024 + 0.25;
    QTest::newRow("garbage after a digit") << "en_US" << "1x2y" << 0.0;
    QTest::newRow("dotted digits that are no date") << "en_US" << "1.2.3" << 0.0;
    QTest::newRow("US date-time, four-digit year") << "en_US" << "3/5/2024 1:04 PM" << at1304;
    QTest::newRow("US date-time, two-digit year") << "en_US" << "3/5/24 1:04 PM" << at1304;
    QTest::newRow("US date only") << "en_US" << "3/5/2024" << march5th2024;
    QTest::newRow("US date only, two-digit year") << "en_US" << "3/5/24" << march5th2024;
    // Counting from 1 January 1900 as day 2, 31 December 1999 is day 36525, so the row expects 99
    // to be read as 1999.
    QTest::newRow("two-digit year of the last century") << "en_US" << "12/31/99" << 36525.0;
    QTest::newRow("German date-time") << "de_DE" << "05.03.2024 13:04" << at1304;
    QTest::newRow("German date, dots only") << "de_DE" << "05.03.2024" << march5th2024;
    QTest::newRow("German date, two-digit year") << "de_DE" << "05.03.24" << march5th2024;
    // Month 13 and day 45 make no valid date, so the row expects 0 rather than a date rolled over
    // into a later month.
    QTest::newRow("impossible date") << "en_US" << "13/45/2024 1:00 PM" << 0.0;
}

void TestSettingsValues::dateTimeTexts()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(double, expected);
    QLocale::setDefault(QLocale(locale));
    // The comparison uses a tolerance of 1e-9 because the minute fraction is not exact in binary.
    // On failure, the message shows the actual value to six decimals.
    QVERIFY2(std::fabs(textToDayNumber(text) - expected) < 1e-9,
             qPrintable(QString::number(textToDayNumber(text), 'f', 6)));
}

void TestSettingsValues::dateTimeRoundTrip_data()
{
    QTest::addColumn<QString>("locale");

    // Locales with two-digit years, four-digit years, and digits of their own.
    QTest::newRow("en_US") << "en_US";
    QTest::newRow("de_DE") << "de_DE";
    QTest::newRow("en_GB") << "en_GB";
    QTest::newRow("C") << "C";
    QTest::newRow("fa_IR") << "fa_IR";
}

// Written texts carry the full year, so a date of another century reads back
// as itself and not as 19yy.
void TestSettingsValues::dateTimeRoundTrip()
{
    QFETCH(QString, locale);
    QLocale::setDefault(QLocale(locale));

    for (const QDateTime &when : {QDateTime(QDate(2024, 3, 5), QTime(13, 4)),
                                  QDateTime(QDate(1961, 11, 30), QTime(0, 0)),
                                  QDateTime(QDate(2089, 1, 1), QTime(23, 59))}) {
        const double dayNumber = DayNumber::fromDateTime(when);
        const QString text = dayNumberToText(dayNumber);
        QVERIFY2(std::fabs(textToDayNumber(text) - dayNumber) < 1e-9, qPrintable(text));
    }
    // Day number 0 is written as empty text, matching textToDayNumber's reading of empty text as
    // 0.
    QCOMPARE(dayNumberToText(0), QString());
}

// 1 January 1900 is day 2, which puts day 0 at 30 December 1899.
void TestSettingsValues::dayNumbers_data()
{
    QTest::addColumn<QDateTime>("dateTime");
    QTest::addColumn<double>("dayNumber");

    QTest::newRow("1 January 1900") << QDateTime(QDate(1900, 1, 1), QTime(0, 0)) << 2.0;
    QTest::newRow("noon") << QDateTime(QDate(2024, 3, 5), QTime(12, 0)) << march5th2024 + 0.5;
    QTest::newRow("six in the morning") << QDateTime(QDate(2024, 3, 5), QTime(6, 0)) << march5th2024 + 0.25;
    // Before the epoch the fraction still counts forward from midnight.
    QTest::newRow("before the epoch") << QDateTime(QDate(1899, 12, 29), QTime(6, 0)) << -1.25;
}

void TestSettingsValues::dayNumbers()
{
    QFETCH(QDateTime, dateTime);
    QFETCH(double, dayNumber);
    QCOMPARE(DayNumber::fromDateTime(dateTime), dayNumber);
    QCOMPARE(DayNumber::toDateTime(dayNumber), dateTime);
    // fromDate drops the time of day, so it must equal the truncated day number. For -1.25,
    // truncation toward zero gives -1, the day number of 29 December 1899.
    QCOMPARE(DayNumber::fromDate(dateTime.date()), std::trunc(dayNumber));
}

// toDateTime must give an invalid QDateTime for 0, NaN, infinity and values far beyond any date.
// fromDateTime must map an invalid QDateTime back to 0.
void TestSettingsValues::dayNumbersOutOfRange()
{
    QVERIFY(!DayNumber::toDateTime(0).isValid());
    QVERIFY(!DayNumber::toDateTime(std::numeric_limits<double>::quiet_NaN()).isValid());
    QVERIFY(!DayNumber::toDateTime(std::numeric_limits<double>::infinity()).isValid());
    QVERIFY(!DayNumber::toDateTime(1e300).isValid());
    QCOMPARE(DayNumber::fromDateTime(QDateTime()), 0.0);
    // A fraction a hair short of a whole day is the next midnight.
    QCOMPARE(DayNumber::toDateTime(march5th2024 + 0.9999999999),
             QDateTime(QDate(2024, 3, 6), QTime(0, 0)));
}

QTEST_GUILESS_MAIN(TestSettingsValues)
#include "test_settings_values.moc"
