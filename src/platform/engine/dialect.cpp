/*
 * Supplies the SQL that every server kind shares unless its own Dialect overrides it: quoted
 * texts, checked number and date literals, tests for empty fields, column defaults and index
 * terms. The literal functions check the value first and only then hand it to a virtual form. So
 * dateLiteral and dateTimeLiteral run checkDate before dateConstant or dateTimeConstant, which
 * subclasses may replace. isoDate and clockText build the texts those forms share.
 */
#include "platform/engine/dialect.h"

#include "platform/engine/engine_error.h"
#include "platform/engine/identifiers.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <cmath>

namespace Engine {

namespace {

constexpr qint64 MsecsPerDay = 86400000;

// The fields whose values are numbers in SQL text (currency and auto-increment
// values are compared as text, as stored filters always did).
bool isWholeNumberField(FieldType type)
{
    return type == FieldType::SmallInt || type == FieldType::Integer || type == FieldType::Word;
}

bool isFractionField(FieldType type)
{
    return type == FieldType::Float || type == FieldType::BCD;
}

// Builds the error that every refused number gets. The caller throws it, and the message shows the
// value as given, untrimmed.
EngineError notANumber(const QString &value, FieldType type)
{
    return EngineError(ErrorCode::InvalidValue,
                       QStringLiteral("\"%1\" is not a valid value for a %2 field.").arg(value, fieldTypeName(type)));
}

void checkDate(const QDate &date)
{
    // The year range keeps the date within the four year digits of "yyyy-MM-dd".
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        throw EngineError(ErrorCode::InvalidValue,
                          QStringLiteral("The date %1 cannot be written in an SQL statement.")
                              .arg(date.isValid() ? date.toString(Qt::ISODate) : QStringLiteral("(invalid)")));
}

} // namespace

QString Dialect::comparableColumn(const QString &column, FieldType type) const
{
    // The base dialect compares the column as it is.
    Q_UNUSED(type);
    return column;
}

QString Dialect::sqlName(const QString &name) const
{
    return checkedIdentifier(name);
}

QString Dialect::quotedText(const QString &value) const
{
    QString text = value;
    // Doubling each quotation mark keeps it inside the literal: O'Brien becomes 'O''Brien'.
    text.replace(u'\'', QLatin1String("''"));
    return u'\'' + text + u'\'';
}

QString Dialect::valueLiteral(const QString &value, FieldType type) const
{
    if (isWholeNumberField(type)) {
        // An empty value counts as zero, the same value that emptyTest() compares numeric fields
        // with.
        if (value.isEmpty())
            return QStringLiteral("0");
        bool ok = false;
        // Only surrounding blanks are dropped. The number is written back afresh, so " 007 "
        // becomes 7 and no other text from the value reaches the statement.
        const qlonglong number = value.trimmed().toLongLong(&ok);
        if (!ok)
            throw notANumber(value, type);
        return QString::number(number);
    }
    if (isFractionField(type)) {
        if (value.isEmpty())
            return QStringLiteral("0");
        bool ok = false;
        // C-locale digits only: "1,5" is refused rather than read as 15.
        const double number = value.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(number))
            throw notANumber(value, type);
        // The shortest round-trip form writes "1.50" as 1.5.
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    return quotedText(value);
}

QString Dialect::dateLiteral(const QDate &date) const
{
    checkDate(date);
    return dateConstant(date);
}

QString Dialect::dateTimeLiteral(const QDate &date, int msecsOfDay) const
{
    checkDate(date);
    return dateTimeConstant(date, msecsOfDay);
}

QString Dialect::timeLiteral(qint64 msecsOfDay) const
{
    // The time is quoted as plain text with no check of its own. A whole day becomes "24:00:00"
    // through clockText().
    return u'\'' + clockText(msecsOfDay) + u'\'';
}

QString Dialect::emptyTest(const QString &field, FieldType type) const
{
    if (isWholeNumberField(type) || isFractionField(type))
        return field + QLatin1String(" = 0");
    return field + QLatin1String(" is NULL");
}

QString Dialect::emptyTextTest(const QString &field, FieldType type) const
{
    Q_UNUSED(type);
    return field + QLatin1String(" = ''");
}

QString Dialect::leadingText(const QString &expression, qsizetype length) const
{
    // SUBSTR counts from 1, so it takes the expression's first `length` characters, e.g.
    // SUBSTR(name, 1, 3).
    return QLatin1String("SUBSTR(") + expression + QLatin1String(", 1, ") + QString::number(length) + u')';
}

QString Dialect::memoTextTest(const QString &field, const QString &value, const QString &literal, bool whole,
                              bool matchCase) const
{
    Q_UNUSED(field);
    Q_UNUSED(value);
    Q_UNUSED(literal);
    Q_UNUSED(whole);
    Q_UNUSED(matchCase);
    // The empty text tells the caller that the memo field is tested as ordinary text here.
    return QString();
}

QString Dialect::columnDefault(FieldType type) const
{
    // Only string, small integer and boolean columns get a default here. Every other type gets
    // none unless a server's dialect gives one.
    switch (type) {
    case FieldType::String: return QStringLiteral("''");
    case FieldType::SmallInt:
    case FieldType::Boolean: return QStringLiteral("0");
    default: return QString();
    }
}

QString Dialect::indexName(const QString &table, const QString &recordedName) const
{
    Q_UNUSED(table);
    return recordedName;
}

QString Dialect::indexTerm(const QString &column, bool caseInsensitive, bool descending, bool notNull) const
{
    Q_UNUSED(caseInsensitive);
    Q_UNUSED(descending);
    Q_UNUSED(notNull);
    return column;
}

QString Dialect::columnDefaultStatement(const QString &table, const QString &column, const QString &value) const
{
    // QString::arg fills all three places in one pass, so a "%" inside the value is not replaced
    // again. The table, column and value must already be SQL text.
    return QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 SET DEFAULT %3").arg(table, column, value);
}

QString Dialect::dateConstant(const QDate &date) const
{
    // The base form quotes the ISO date. A server that reads dates otherwise overrides it.
    return u'\'' + isoDate(date) + u'\'';
}

QString Dialect::dateTimeConstant(const QDate &date, int msecsOfDay) const
{
    return u'\'' + isoDate(date) + u' ' + clockText(msecsOfDay) + u'\'';
}

QString Dialect::isoDate(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString Dialect::clockText(qint64 msecsOfDay)
{
    // QTime has no 24:00, so a whole day or more is written by hand. Below that, the format drops
    // the milliseconds: 45000500 gives "12:30:00".
    if (msecsOfDay >= MsecsPerDay)
        return QStringLiteral("24:00:00");
    return QTime::fromMSecsSinceStartOfDay(int(msecsOfDay)).toString(QStringLiteral("HH:mm:ss"));
}

} // namespace Engine
