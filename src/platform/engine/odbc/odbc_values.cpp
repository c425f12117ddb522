/*
 * Converts between the engine's day numbers (whole days from day zero plus the fraction of a day)
 * and the QDate, QTime and QDateTime values Qt's ODBC driver takes and gives, and maps a Qt
 * metatype to a FieldType. odbcDateValue serves binding and dayNumberFromQt serves reading. When
 * the day is negative, both count the fraction of the day away from day zero.
 */
#include "platform/engine/odbc/odbc_values.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>

namespace Engine {

namespace {

constexpr qint64 MsecsPerDay = 86400000;
const QDate DayZero(1899, 12, 30);

} // namespace

QVariant odbcDateValue(double dayNumber, FieldType type)
{
    // Truncation goes toward zero and the fraction is taken as a magnitude: -1.25 gives days -1
    // and 06:00, which dayNumberFromQt turns back into -1.25.
    const double whole = std::trunc(dayNumber);
    qint64 days = qint64(whole);
    qint64 msecs = std::llround(std::fabs(dayNumber - whole) * double(MsecsPerDay));
    // Rounding can reach a whole day, as 0.9999999999 does; it is carried into days so the QTime
    // stays below 24 hours.
    if (msecs >= MsecsPerDay) {
        msecs -= MsecsPerDay;
        ++days;
    }
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(msecs));
    switch (type) {
    case FieldType::Date: return DayZero.addDays(days);
    case FieldType::Time: return time;
    default: return QDateTime(DayZero.addDays(days), time);
    }
}

QVariant dayNumberFromQt(const QVariant &value)
{
    const auto fromParts = [](qint64 days, int msecs) {
        const double fraction = double(msecs) / double(MsecsPerDay);
        // Before day zero the fraction counts away from it, as the stored texts have it.
        return QVariant(days >= 0 ? double(days) + fraction : double(days) - fraction);
    };
    switch (value.typeId()) {
    case QMetaType::QDate: return fromParts(DayZero.daysTo(value.toDate()), 0);
    case QMetaType::QTime: return fromParts(0, value.toTime().msecsSinceStartOfDay());
    case QMetaType::QDateTime: {
        const QDateTime dateTime = value.toDateTime();
        return fromParts(DayZero.daysTo(dateTime.date()), dateTime.time().msecsSinceStartOfDay());
    }
    default: return value;
    }
}

FieldType fieldTypeForMetaType(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar: return FieldType::SmallInt;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return FieldType::Integer;
    case QMetaType::Bool: return FieldType::Boolean;
    case QMetaType::Double:
    case QMetaType::Float: return FieldType::Float;
    case QMetaType::QDate: return FieldType::Date;
    case QMetaType::QTime: return FieldType::Time;
    case QMetaType::QDateTime: return FieldType::DateTime;
    case QMetaType::QByteArray: return FieldType::Blob;
    case QMetaType::QString: return FieldType::String;
    default: return FieldType::Unknown;
    }
}

} // namespace Engine
