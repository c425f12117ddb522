/*
 * Gives a field typed access to the value its dataset holds at the field's record position, and
 * decides how that value is shown. Reads go through the dataset's recordValue and are converted on
 * the way out. Writes go through setValue, which checks the read-only rule, coerces and
 * range-checks the value in converted(), stores it with setRecordValue and then calls
 * fieldChanged. text() and setText() form the edit round trip, and optional get and set text
 * handlers take over both ends. Date types are held as day numbers: Date keeps the whole day and
 * Time keeps only the fraction.
 */
#include "platform/engine/field.h"

#include "core/day_number.h"
#include "platform/engine/dataset.h"
#include "platform/engine/date_edit_text.h"
#include "platform/engine/day_text.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/text_size.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <limits>

namespace Engine {

namespace {

// Every rejection in converted() is thrown as one of these, an InvalidValue error naming the
// field.
EngineError invalidValue(const Field &field, const QString &why)
{
    return EngineError(ErrorCode::InvalidValue, QStringLiteral("Invalid value for field '%1': %2").arg(field.fieldName(), why));
}

// The C locale is tried first, so "1.5" parses whatever the user's locale is; the current locale
// is tried only when that fails. Blank or unparsable text gives nullopt.
std::optional<double> numberFromText(const QString &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (ok)
        return value;
    const double local = QLocale().toDouble(text.trimmed(), &ok);
    return ok ? std::optional<double>(local) : std::nullopt;
}

} // namespace

Field::Field(Dataset *dataset, const QString &name, FieldType type, int size, int index, bool calculated)
    : m_dataset(dataset), m_name(name), m_type(type), m_size(size), m_index(index), m_calculated(calculated)
{
}

// An explicit width wins. Otherwise strings use their declared size but at least 1, so a size-0
// string gets 1; date-times get 18, booleans 5 and every other type 10.
int Field::displayWidth() const
{
    if (m_displayWidth > 0)
        return m_displayWidth;
    switch (m_type) {
    case FieldType::String: return std::max(1, m_size);
    case FieldType::DateTime: return 18;
    case FieldType::Boolean: return 5;
    default: return 10;
    }
}

Qt::Alignment Field::alignment() const
{
    // A default-constructed alignment is zero and means unset. Texts and blobs then align left,
    // and every other type aligns right, including dates and booleans.
    if (m_alignment)
        return m_alignment;
    return isTextType(m_type) || m_type == FieldType::Blob ? Qt::AlignLeft : Qt::AlignRight;
}

QVariant Field::value() const
{
    return m_dataset->recordValue(m_index);
}

bool Field::isNull() const
{
    const QVariant &v = m_dataset->recordValue(m_index);
    // A value the record does not hold (invalid) counts as null, the same as a stored null.
    return !v.isValid() || v.isNull();
}

QString Field::asString() const
{
    const QVariant &v = m_dataset->recordValue(m_index);
    // Text as it is stored, without the conversion machinery: lists read it on every row.
    if (isTextType(m_type) && v.metaType() == QMetaType::fromType<QString>())
        return *static_cast<const QString *>(v.constData());
    // Past the fast path, a null gives an empty string for every type.
    if (!v.isValid() || v.isNull())
        return QString();
    if (isDateType(m_type))
        return DayText::fromDayNumber(v.toDouble(), m_type);
    // 'g' with 15 significant digits: 0.1 gives "0.1" and 1e20 gives "1e+20".
    if (m_type == FieldType::Float || m_type == FieldType::Currency || m_type == FieldType::BCD)
        return QString::number(v.toDouble(), 'g', 15);
    if (m_type == FieldType::Boolean)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toString();
}

qint64 Field::asInteger() const
{
    const QVariant &v = m_dataset->recordValue(m_index);
    // Doubles round to the nearest integer with halves away from zero, so 2.5 gives 3 and -2.5
    // gives -3; other types go through toLongLong.
    if (v.typeId() == QMetaType::Double)
        return qint64(std::llround(v.toDouble()));
    return v.toLongLong();
}

double Field::asFloat() const
{
    return m_dataset->recordValue(m_index).toDouble();
}

double Field::asDateTime() const
{
    return m_dataset->recordValue(m_index).toDouble();
}

bool Field::asBoolean() const
{
    const QVariant &v = m_dataset->recordValue(m_index);
    // Text counts as true when it is "true" in any case or reads as a non-zero integer. So "TRUE"
    // and "2" are true, while "yes" and "1.5" are false.
    if (v.typeId() == QMetaType::QString)
        return v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || v.toString().toLongLong() != 0;
    return v.toBool();
}

QByteArray Field::asBytes() const
{
    const QVariant &v = m_dataset->recordValue(m_index);
    return v.typeId() == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray();
}

// A null or invalid value becomes a null QVariant for every type, before any type check.
QVariant Field::converted(const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    const int typeId = value.typeId();
    const bool isText = typeId == QMetaType::QString;
    const QString text = isText ? value.toString() : QString();

    switch (m_type) {
    case FieldType::String:
    case FieldType::Memo: {
        const QString s = value.toString();
        // Only String fields with a positive size are limited; Memo and size 0 are not. textLength
        // is consulted only when the UTF-16 length already exceeds the size.
        if (m_type == FieldType::String && m_size > 0 && s.size() > m_size && textLength(s) > m_size)
            throw textTooLong(m_name, m_size);
        return s;
    }
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc: {
        // Blank text clears the field instead of failing.
        if (isText && text.trimmed().isEmpty())
            return QVariant();
        qint64 number = 0;
        if (typeId == QMetaType::Double || typeId == QMetaType::Float) {
            const double d = value.toDouble();
            // Doubles must be finite and whole: 3.0 gives 3, and 3.5 or NaN throws.
            if (!std::isfinite(d) || d != std::trunc(d))
                throw invalidValue(*this, QStringLiteral("%1 is not a whole number.").arg(d));
            number = qint64(d);
        } else if (typeId == QMetaType::Bool) {
            number = value.toBool() ? 1 : 0;
        } else {
            bool ok = false;
            // Text is trimmed first, so " 42 " gives 42, but "4.0" fails as text.
            number = isText ? text.trimmed().toLongLong(&ok) : value.toLongLong(&ok);
            if (!ok)
                throw invalidValue(*this, QStringLiteral("'%1' is not a whole number.").arg(value.toString()));
        }
        // The 32-bit range applies to Integer and AutoInc. For example, 40000 throws for SmallInt
        // and -1 throws for Word.
        qint64 low = std::numeric_limits<qint32>::min(), high = std::numeric_limits<qint32>::max();
        if (m_type == FieldType::SmallInt) {
            low = -32768;
            high = 32767;
        } else if (m_type == FieldType::Word) {
            low = 0;
            high = 65535;
        }
        if (number < low || number > high)
            throw invalidValue(*this, QStringLiteral("%1 is out of range.").arg(number));
        return number;
    }
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD: {
        if (isText) {
            if (text.trimmed().isEmpty())
                return QVariant();
            const std::optional<double> number = numberFromText(text);
            if (!number)
                throw invalidValue(*this, QStringLiteral("'%1' is not a number.").arg(text));
            return *number;
        }
        bool ok = false;
        // Non-text values must convert and be finite, so infinity is rejected.
        const double d = value.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            throw invalidValue(*this, QStringLiteral("'%1' is not a number.").arg(value.toString()));
        return d;
    }
    case FieldType::Boolean: {
        if (isText) {
            const QString t = text.trimmed().toLower();
            if (t.isEmpty())
                return QVariant();
            // The words are compared after trimming and lowering. Any other text must be an
            // integer, non-zero meaning true: "2" gives true and "maybe" throws.
            if (t == QLatin1String("true") || t == QLatin1String("yes"))
                return true;
            if (t == QLatin1String("false") || t == QLatin1String("no"))
                return false;
            bool ok = false;
            const qint64 n = t.toLongLong(&ok);
            if (!ok)
                throw invalidValue(*this, QStringLiteral("'%1' is not true or false.").arg(text));
            return n != 0;
        }
        // Non-text values take QVariant's own bool conversion.
        return value.toBool();
    }
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: {
        double day = 0;
        if (typeId == QMetaType::QDateTime) {
            day = DayNumber::fromDateTime(value.toDateTime());
        } else if (typeId == QMetaType::QDate) {
            day = DayNumber::fromDate(value.toDate());
        } else if (isText) {
            if (text.trimmed().isEmpty())
                return QVariant();
            // The stored form, the edit text (four-digit years, seconds) or the locale's own forms.
            const std::optional<double> parsed = DateEditText::toDayNumber(QStringView(text), m_type);
            if (!parsed)
                throw invalidValue(*this, QStringLiteral("'%1' is not a date.").arg(text));
            day = *parsed;
        } else {
            // A plain number is taken as a day number as it is.
            bool ok = false;
            day = value.toDouble(&ok);
            if (!ok || !std::isfinite(day))
                throw invalidValue(*this, QStringLiteral("'%1' is not a date.").arg(value.toString()));
        }
        // Date drops the fraction: 45000.75 gives 45000. Time keeps the fraction's size: 45000.75
        // gives 0.75, and -3.25 gives fabs(-3.25 - -3) = 0.25. DateTime keeps the value as it is.
        if (m_type == FieldType::Date)
            day = std::trunc(day);
        else if (m_type == FieldType::Time)
            day = std::fabs(day - std::trunc(day));
        return day;
    }
    case FieldType::Blob:
        // Byte arrays pass unchanged; any other value is stored as the UTF-8 of its text form.
        return typeId == QMetaType::QByteArray ? value : QVariant(value.toString().toUtf8());
    case FieldType::Unknown:
        return value;
    }
    // Reached only for a type outside the enumerators handled above.
    return value;
}

void Field::setValue(const QVariant &value)
{
    // Read-only fields may still be set while inserting, and calculated fields are never blocked
    // here.
    if (m_readOnly && !m_calculated && m_dataset->state() != DatasetState::Insert)
        throw EngineError(ErrorCode::InvalidState, QStringLiteral("Field '%1' cannot be modified.").arg(m_name));
    // Conversion runs before storing, so a thrown InvalidValue leaves the record unchanged and
    // fieldChanged is not called. Listeners are told only after the new value is in place.
    m_dataset->setRecordValue(m_index, converted(value));
    m_dataset->fieldChanged(this);
}

void Field::setAsString(const QString &text)
{
    // Empty text stores null for every type, so an emptied String field is null, not an empty
    // string.
    setValue(text.isEmpty() ? QVariant() : QVariant(text));
}

void Field::setAsDateTime(double dayNumber)
{
    // Goes through converted(), so a Date field still drops the time and a Time field drops the
    // day.
    setValue(dayNumber);
}

QString Field::displayText() const
{
    // The handler gets true for display; text() passes false for editing.
    if (m_onGetText)
        return m_onGetText(*this, true);
    if (isNull())
        return QString();
    const QVariant &v = m_dataset->recordValue(m_index);
    const QLocale locale;
    switch (m_type) {
    case FieldType::Date:
        return locale.toString(DayNumber::toDateTime(v.toDouble()).date(), QLocale::ShortFormat);
    case FieldType::Time:
        // The fraction becomes milliseconds, rounded and taken modulo a day. For example, 0.5
        // gives 43,200,000 ms, which is 12:00, and a fraction that rounds to a full day wraps to
        // 00:00.
        return locale.toString(QTime::fromMSecsSinceStartOfDay(int(std::llround(v.toDouble() * 86400000.0)) % 86400000),
                               QLocale::ShortFormat);
    case FieldType::DateTime: {
        const QDateTime dt = DayNumber::toDateTime(v.toDouble());
        if (!dt.isValid())
            return QString();
        const QString date = locale.toString(dt.date(), QLocale::ShortFormat);
        // A time of exactly midnight is left out, so a pure date shows only its date.
        return dt.time() == QTime(0, 0) ? date : date + u' ' + locale.toString(dt.time(), QLocale::ShortFormat);
    }
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        // The locale's own decimal form with 15 significant digits, unlike the C form that
        // asString uses.
        return locale.toString(v.toDouble(), 'g', 15);
    case FieldType::Blob:
        return QStringLiteral("(BLOB)");
    default:
        // Integers, booleans ("True"/"False") and texts show as asString gives them.
        return asString();
    }
}

QString Field::text() const
{
    if (m_onGetText)
        return m_onGetText(*this, false);
    // Dates are given in the edit form DateEditText reads back, not the locale's short display
    // form.
    if (isDateType(m_type))
        return isNull() ? QString() : DateEditText::fromDayNumber(asDateTime(), m_type);
    // Numbers are edited in their locale display form, which the locale step of numberFromText can
    // read back.
    return m_type == FieldType::Float || m_type == FieldType::Currency || m_type == FieldType::BCD ? displayText()
                                                                                                    : asString();
}

void Field::setText(const QString &text)
{
    // A control writes back what it shows; a text nobody changed changes
    // nothing, even where the text is coarser than the value (a date shown
    // without its milliseconds, a number with fifteen digits).
    if (text == this->text())
        return;
    // A set handler replaces the default store completely, so it must write the value itself if
    // one is wanted.
    if (m_onSetText)
        m_onSetText(*this, text);
    else
        setAsString(text);
}

} // namespace Engine
