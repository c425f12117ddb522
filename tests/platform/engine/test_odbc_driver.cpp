// The ODBC backend without a server: opening a data source that is not there
// fails at once with a clear engine error, and dates cross Qt's ODBC driver as
// the day numbers the engine uses.

#include "platform/engine/backends.h"
#include "platform/engine/day_text.h"
#include "platform/engine/driver.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/odbc/odbc_dialect.h"
#include "platform/engine/odbc/odbc_values.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTest>
#include <QTime>

using namespace Engine;

// Checks the ODBC backend without any server, in three data-driven tests. Opening a data source
// that cannot exist must throw an EngineError quickly and keep the password out of its text. Day
// numbers must turn into QDate, QTime or QDateTime values according to the field type, and back
// again. Native server error codes must map onto engine error codes for each DBMS type. Each test
// slot reads the rows of its matching _data slot through QFETCH, and declaring the FieldType
// metatype lets FieldType be a column in those rows.
Q_DECLARE_METATYPE(Engine::FieldType)

namespace {

// Builds the engine's day number from the whole days that DayText::daysFromCivil gives, plus the
// time of day as a fraction of 86,400,000 ms. For example, 13:45:30.123 is 49,530,123 ms, about
// 0.5733 of a day. For negative days the fraction is subtracted, so the time of day moves the
// value further from 0.
double dayNumber(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0)
{
    const double days = double(DayText::daysFromCivil(year, month, day));
    const double fraction = double(((hour * 60 + minute) * 60 + second) * 1000 + msec) / 86400000.0;
    return days >= 0 ? days + fraction : days - fraction;
}

} // namespace

class TestOdbcDriver : public QObject
{
    Q_OBJECT

private slots:
    void missingDataSourceFailsClearly_data();
    void missingDataSourceFailsClearly();
    void dayNumbersCrossAsQtDates_data();
    void dayNumbersCrossAsQtDates();
    void serverErrorsMapOntoEngineCodes_data();
    void serverErrorsMapOntoEngineCodes();
};

void TestOdbcDriver::missingDataSourceFailsClearly_data()
{
    QTest::addColumn<QString>("dataSource");
    QTest::addColumn<QString>("shownAs");

    QTest::newRow("data source name") << "kest_no_such_dsn" << "kest_no_such_dsn";
    // A connection string's password stays out of the message.
    QTest::newRow("connection string with a password")
        << "DRIVER={Kest No Such Driver};SERVER=db1;UID=kest;PWD=s3cret-pw;"
        << "DRIVER={Kest No Such Driver};SERVER=db1";
}

void TestOdbcDriver::missingDataSourceFailsClearly()
{
    QFETCH(QString, dataSource);
    QFETCH(QString, shownAs);

    ConnectionParams params;
    params.backend = Backend::ODBC;
    params.dataSource = dataSource;
    params.userName = QStringLiteral("kest");
    params.password = QStringLiteral("s3cret-pw");
    params.connectTimeoutSeconds = 2;

    // Without Qt's ODBC plugin the answer is "driver missing"; with it, a failed connection.
    const int expected = QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")) ? ErrorCode::ConnectionFailed
                                                                                   : ErrorCode::SqlClientMissing;
    QElapsedTimer timer;
    timer.start();
    try {
        openConnection(params);
        QFAIL("a data source that does not exist was opened");
    } catch (const EngineError &error) {
        // Comparing the code texts rather than the ints makes a failure print code names instead
        // of bare numbers.
        QCOMPARE(EngineError::codeText(error.code()), EngineError::codeText(expected));
        QVERIFY2(!error.message().contains(QStringLiteral("s3cret")), qPrintable(error.message()));
        // The message must name the data source only when a real connection was tried, meaning
        // Qt's ODBC plugin was there.
        if (expected == ErrorCode::ConnectionFailed)
            QVERIFY2(error.message().contains(shownAs), qPrintable(error.message()));
    }
    // With a 2 s connect time-out, a bound of 5 s catches an attempt that hangs, while still
    // allowing for a slow machine.
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QStringLiteral("took %1 ms").arg(timer.elapsed())));
    // A second attempt gets its own connection name and fails the same way.
    QVERIFY_THROWS_EXCEPTION(EngineError, openConnection(params));
}

void TestOdbcDriver::dayNumbersCrossAsQtDates_data()
{
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<double>("dayNumber");
    QTest::addColumn<QVariant>("qtValue");

    // 29 February 2024 checks a leap day. The 1850 row checks a date before day 0, whose day
    // number is negative.
    QTest::newRow("date") << FieldType::Date << dayNumber(2024, 2, 29) << QVariant(QDate(2024, 2, 29));
    QTest::newRow("date before 1900") << FieldType::Date << dayNumber(1850, 3, 1) << QVariant(QDate(1850, 3, 1));
    // A time alone sits on day 0, 30 December 1899, so its day number is just the fraction of the
    // day.
    QTest::newRow("time with milliseconds") << FieldType::Time << dayNumber(1899, 12, 30, 13, 45, 30, 123)
                                            << QVariant(QTime(13, 45, 30, 123));
    QTest::newRow("date-time") << FieldType::DateTime << dayNumber(2024, 3, 31, 23, 59, 59, 999)
                               << QVariant(QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59, 999)));
    // Before day 0 the fraction counts away from it: -1.25 is 29 December 1899, 06:00.
    QTest::newRow("date-time the day before day 0") << FieldType::DateTime << -1.25
                                                    << QVariant(QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
}

void TestOdbcDriver::dayNumbersCrossAsQtDates()
{
    QFETCH(FieldType, type);
    QFETCH(double, dayNumber);
    QFETCH(QVariant, qtValue);

    // Each row is checked both ways: from day number to Qt value, then from the Qt value back to a
    // Double within 1e-9, which absorbs rounding of the millisecond fraction.
    QCOMPARE(odbcDateValue(dayNumber, type), qtValue);
    const QVariant back = dayNumberFromQt(qtValue);
    QCOMPARE(back.typeId(), int(QMetaType::Double));
    QVERIFY2(qAbs(back.toDouble() - dayNumber) < 1e-9, qPrintable(QString::number(back.toDouble(), 'f', 10)));
}

void TestOdbcDriver::serverErrorsMapOntoEngineCodes_data()
{
    QTest::addColumn<int>("dbms");
    QTest::addColumn<QString>("native");
    QTest::addColumn<int>("code");

    // One native code can mean different things on different servers, so each row names the DBMS
    // type its code comes from.
    const int oracle = QSqlDriver::Oracle;
    const int sqlServer = QSqlDriver::MSSqlServer;
    QTest::newRow("Oracle unique constraint") << oracle << "1" << ErrorCode::KeyViolation;
    QTest::newRow("SQL Server duplicate key") << sqlServer << "2627" << ErrorCode::KeyViolation;
    // A text longer than its column: the code the engine's own size check gives.
    QTest::newRow("Oracle value too large") << oracle << "12899" << ErrorCode::InvalidValue;
    QTest::newRow("SQL Server truncation") << sqlServer << "8152" << ErrorCode::InvalidValue;
    QTest::newRow("SQL Server truncation naming the column") << sqlServer << "2628" << ErrorCode::InvalidValue;
}

void TestOdbcDriver::serverErrorsMapOntoEngineCodes()
{
    QFETCH(int, dbms);
    QFETCH(QString, native);
    QFETCH(int, code);

    // The two message texts are fixed and are the same in every row, so only the native code and
    // the DBMS type vary.
    const QSqlError error(QStringLiteral("driver text"), QStringLiteral("database text"), QSqlError::StatementError, native);
    QCOMPARE(EngineError::codeText(OdbcDialect::codeForError(error, QSqlDriver::DbmsType(dbms))), EngineError::codeText(code));
}

QTEST_GUILESS_MAIN(TestOdbcDriver)
#include "test_odbc_driver.moc"
