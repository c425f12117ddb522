// The texts of date, time and date-time fields: what an edit control gets
// reads back as the value it came from in every locale, typed texts are read
// in the locale's forms, and the stored form takes nothing after its zone.

#include "platform/engine/date_edit_text.h"
#include "platform/engine/day_text.h"

#include <QDate>
#include <QTest>

using namespace Engine;

// Registers FieldType with Qt's meta-type system, so it can serve as a QTest data column and be
// read back with QFETCH.
Q_DECLARE_METATYPE(Engine::FieldType)

namespace {

// Joins a civil date's day count with the milliseconds of the day. For 13:05:07.250 the second
// part is ((13*60+5)*60+7)*1000+250 = 47107250. Time values in these tests sit on 1899-12-30, the
// date the stored form shows for a time.
double dayNumber(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0)
{
    return DayText::join(DayText::daysFromCivil(year, month, day), ((hour * 60 + minute) * 60 + second) * 1000 + msec);
}

// Equal to the millisecond, as day numbers are stored.
bool sameMoment(double a, double b)
{
    // Compares the whole-day and millisecond parts that split yields, not the two doubles, so the
    // check is made in the stored units.
    qint64 daysA = 0, msecsA = 0, daysB = 0, msecsB = 0;
    DayText::split(a, daysA, msecsA);
    DayText::split(b, daysB, msecsB);
    return daysA == daysB && msecsA == msecsB;
}

QString dayText(double value)
{
    // Renders in the stored date-time form, the form the stored column of the typed-text rows is
    // written in. Milliseconds show only when the value has them, as in "2026-03-04 13:05:07.250"
    // against "2026-03-04 13:05:07".
    return DayText::fromDayNumber(value, FieldType::DateTime);
}

} // namespace

class TestDateEditText : public QObject
{
    Q_OBJECT

private slots:
    void editTextReadsBackAsItsValue_data();
    void editTextReadsBackAsItsValue();
    void editTextInTheUsLocale();
    void typedTexts_data();
    void typedTexts();
    void storedFormTakesOnlyAZoneAfterIt_data();
    void storedFormTakesOnlyAZoneAfterIt();
};

// Crosses the nine values below with seven locales, 63 rows in all, each named "<locale> <case>",
// such as "de_DE time".
void TestDateEditText::editTextReadsBackAsItsValue_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<double>("value");

    const struct
    {
        const char *name;
        FieldType type;
        double value;
    } values[] = {
        {"date", FieldType::Date, dayNumber(2026, 3, 4)},
        {"date of a year below 100", FieldType::Date, dayNumber(26, 3, 4)},
        {"date-time", FieldType::DateTime, dayNumber(2026, 3, 4, 13, 5, 7)},
        {"date-time with milliseconds", FieldType::DateTime, dayNumber(2026, 3, 4, 13, 5, 7, 250)},
        {"date-time at midnight", FieldType::DateTime, dayNumber(2026, 12, 31)},
        {"date-time before 1900", FieldType::DateTime, dayNumber(1850, 3, 1, 6, 0, 1)},
        {"date-time in a daylight-saving gap", FieldType::DateTime, dayNumber(2026, 3, 29, 2, 30)},
        {"time", FieldType::Time, dayNumber(1899, 12, 30, 23, 5, 7)},
        {"time with milliseconds", FieldType::Time, dayNumber(1899, 12, 30, 0, 0, 59, 999)},
    };
    for (const char *locale : {"en_US", "de_DE", "en_GB", "C", "ko_KR", "ja_JP", "hu_HU"}) {
        for (const auto &v : values)
            QTest::addRow("%s %s", locale, v.name) << QString::fromLatin1(locale) << v.type << v.value;
    }
}

// Formats the value for the edit control and reads that text back in the same locale; the result
// must keep the same day and millisecond. Formatting the read value again must give the same text,
// so repeated edits leave the text unchanged. Each failure message carries the text, which shows
// the locale form that broke.
void TestDateEditText::editTextReadsBackAsItsValue()
{
    QFETCH(QString, locale);
    QFETCH(FieldType, type);
    QFETCH(double, value);

    const QLocale loc(locale);
    const QString text = DateEditText::fromDayNumber(value, type, loc);
    const std::optional<double> back = DateEditText::toDayNumber(text, type, loc);
    QVERIFY2(back, qPrintable(text));
    QVERIFY2(sameMoment(*back, value), qPrintable(text + QStringLiteral(" reads as ") + dayText(*back)));
    QCOMPARE(DateEditText::fromDayNumber(*back, type, loc), text);
}

void TestDateEditText::editTextInTheUsLocale()
{
    // The locale's short forms are "3/4/26" and "1:05 PM": the edit text has
    // the whole year and the seconds.
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    QCOMPARE(DateEditText::fromDayNumber(dayNumber(2026, 3, 4, 13, 5, 7), FieldType::DateTime, us),
             QStringLiteral("3/4/2026 1:05:07 PM"));
    // A date-time at midnight prints with no time part, so the midnight row above has to read back
    // as 00:00:00 from a bare date.
    QCOMPARE(DateEditText::fromDayNumber(dayNumber(2026, 3, 4), FieldType::DateTime, us), QStringLiteral("3/4/2026"));
    // A time keeps its milliseconds as three digits, 40 ms printing as ".040", and a Time field
    // shows no date part.
    QCOMPARE(DateEditText::fromDayNumber(dayNumber(1899, 12, 30, 23, 5, 7, 40), FieldType::Time, us),
             QStringLiteral("11:05:07.040 PM"));
    // The format strings can also be read directly: German uses a four-digit year and a 24-hour
    // clock with seconds.
    QCOMPARE(DateEditText::dateFormat(QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("dd.MM.yyyy"));
    QCOMPARE(DateEditText::timeFormat(QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("HH:mm:ss"));
}

// Every text here is read in the US locale. Two-digit years are built from the current year so the
// rows stay valid over time. When the year is 2030, "3/4/35" must read as 2035 and "3/4/90" as
// 1990, so two-digit years fall in a window reaching at least five years ahead and forty years
// back.
void TestDateEditText::typedTexts_data()
{
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored"); // empty: not a date

    const int year = QDate::currentDate().year();
    const QString soon = QString::number(year + 5).right(2);
    const QString longAgo = QString::number(year - 40).right(2);

    QTest::newRow("short form with a two-digit year") << FieldType::Date << "3/4/" + soon
                                                      << QStringLiteral("%1-03-04 00:00:00").arg(year + 5);
    QTest::newRow("two-digit year of the past") << FieldType::Date << "3/4/" + longAgo
                                                << QStringLiteral("%1-03-04 00:00:00").arg(year - 40);
    QTest::newRow("date-time without seconds") << FieldType::DateTime << "3/4/2026 1:05 PM"
                                               << "2026-03-04 13:05:00";
    QTest::newRow("date-time on a 24-hour clock") << FieldType::DateTime << "3/4/2026 13:05" << "2026-03-04 13:05:00";
    // The stored form is taken as typed text too, and a stored date may be followed by a time in
    // the locale's 12-hour form.
    QTest::newRow("stored form") << FieldType::DateTime << "2026-03-04 13:05:07" << "2026-03-04 13:05:07";
    QTest::newRow("stored date with a locale time") << FieldType::DateTime << "2026-03-04 1:05 PM"
                                                    << "2026-03-04 13:05:00";
    QTest::newRow("evening time with two-digit hours") << FieldType::Time << "11:05:07 PM" << "1899-12-30 23:05:07";
    QTest::newRow("blanks around") << FieldType::Date << "  3/4/2026 " << "2026-03-04 00:00:00";
    // A day past the month's end is refused rather than carried into the next month.
    QTest::newRow("day that does not exist") << FieldType::Date << "2/30/2026" << QString();
    QTest::newRow("not a date") << FieldType::DateTime << "soon" << QString();
    // Trailing words spoil the whole text: a date is not taken from its start alone.
    QTest::newRow("date with words after it") << FieldType::DateTime << "3/4/2026 or so" << QString();
}

// An empty stored column means the text must be refused; if it is read anyway, the message shows
// the value it was read as.
void TestDateEditText::typedTexts()
{
    QFETCH(FieldType, type);
    QFETCH(QString, text);
    QFETCH(QString, stored);

    const std::optional<double> value =
        DateEditText::toDayNumber(text, type, QLocale(QLocale::English, QLocale::UnitedStates));
    if (stored.isEmpty()) {
        QVERIFY2(!value, qPrintable(value ? dayText(*value) : QString()));
        return;
    }
    QVERIFY(value);
    QCOMPARE(dayText(*value), stored);
}

// The stored form is read by DayText directly, with no locale. After the time only a zone may
// follow, and it is dropped rather than applied: "+01" and "-05:30" both leave 13:05:07. A
// fraction of a second is read as milliseconds, ".25" giving 250.
void TestDateEditText::storedFormTakesOnlyAZoneAfterIt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored"); // empty: not a stored date

    QTest::newRow("date") << "2026-03-04" << "2026-03-04 00:00:00";
    QTest::newRow("date-time with milliseconds") << "2026-03-04 13:05:07.25" << "2026-03-04 13:05:07.250";
    QTest::newRow("zone Z") << "2026-03-04T13:05:07Z" << "2026-03-04 13:05:07";
    QTest::newRow("zone hours") << "2026-03-04 13:05:07+01" << "2026-03-04 13:05:07";
    QTest::newRow("zone hours and minutes") << "2026-03-04 13:05:07-05:30" << "2026-03-04 13:05:07";
    QTest::newRow("time with a zone") << "13:05:07+00" << "1899-12-30 13:05:07";
    // AM/PM, an era and stray letters after the stored form are all refused, so this reader takes
    // no locale-form text.
    QTest::newRow("time followed by PM") << "11:05:07 PM" << QString();
    QTest::newRow("date-time followed by PM") << "2026-03-04 11:05 PM" << QString();
    QTest::newRow("before Christ") << "0044-03-15 10:00:00 BC" << QString();
    QTest::newRow("date followed by text") << "2026-03-04x" << QString();
}

// Both overloads, the string view and the Latin-1 bytes, must accept or refuse each text alike and
// give the same value. All texts here are ASCII, so the Latin-1 copy loses nothing.
void TestDateEditText::storedFormTakesOnlyAZoneAfterIt()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);

    const std::optional<double> value = DayText::toDayNumber(QStringView(text));
    const QByteArray latin = text.toLatin1();
    const std::optional<double> fromBytes = DayText::toDayNumber(latin.constData(), latin.size());
    QCOMPARE(bool(value), !stored.isEmpty());
    QCOMPARE(bool(fromBytes), !stored.isEmpty());
    if (value) {
        QCOMPARE(dayText(*value), stored);
        QCOMPARE(*fromBytes, *value);
    }
}

QTEST_GUILESS_MAIN(TestDateEditText)
#include "test_date_edit_text.moc"
