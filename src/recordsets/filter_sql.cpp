/*
 * Writes one filter condition as SQL text in a given dialect. FilterSql::conditionText settles
 * unknown and calculated fields first. ConditionWriter then builds a Term, either from the range
 * bounds FilterRange shares with the in-memory test or from the list of tested values, each
 * written as a type-specific test and joined with OR. A Term also records whether it holds for a
 * NULL field, which text() uses when negating. All quoting, literals, case folding and text
 * functions come from the Dialect.
 */
#include "recordsets/filter_sql.h"

#include "core/kest_error.h"
#include "platform/engine/day_text.h"
#include "platform/engine/dialect.h"
#include "platform/engine/field.h"
#include "recordsets/filter_hooks.h"
#include "recordsets/filter_item.h"
#include "recordsets/filter_list.h"
#include "recordsets/filter_range.h"
#include "recordsets/filter_type_class.h"
#include "recordsets/filter_values.h"

#include <QDate>

using Engine::FieldType;
using namespace FilterValues;

namespace {

// Written for calculated fields, which have no column, and for ranges that bound nothing.
const QString AlwaysTrue = QStringLiteral("(1 > 0)");
const QString NeverTrue = QStringLiteral("(1 = 0)");

// A condition's text and whether it holds for a row whose field is NULL
// (otherwise it is false or unknown there, never for a non-NULL field).
struct Term
{
    QString text;
    // text() reads this flag: negating a term that already holds for NULL needs no extra NULL
    // clause.
    bool holdsForNull = false;
};

class ConditionWriter
{
public:
    // condition.field must be non-null; conditionText checks this before constructing a writer.
    ConditionWriter(const TFilteritem &condition, const TFilterList &list, const Engine::Dialect &dialect)
        : m_condition(condition), m_list(list), m_dialect(dialect), m_type(condition.dataType),
          m_field(dialect.sqlName(condition.field->fieldName()))
    {
    }

    QString text() const
    {
        const Term term = m_condition.type == TFilteritem::Range ? rangeTerm() : listTerm();
        if (!m_condition.matchNot)
            return term.text;
        // Example: the term (F = 3), which is false for NULL, negates to ( NOT (F = 3) OR F is
        // NULL ) so rows with a NULL F are kept.
        if (term.holdsForNull)
            return QStringLiteral("( NOT ") + term.text + QStringLiteral(" )");
        // NOT of an unknown comparison is unknown: rows without a value come back explicitly.
        return QStringLiteral("( NOT ") + term.text + QStringLiteral(" OR ") + m_field + QStringLiteral(" is NULL )");
    }

private:
    QString quoted(const QString &value) const
    {
        // libpq and ODBC take statement text up to the first null character.
        if (value.contains(QChar(0)))
            throw KestError(QStringLiteral("The filter value for the field %1 contains a null character.")
                                .arg(m_condition.fieldName));
        return m_dialect.quotedText(value);
    }

    QString cased(const QString &value) const { return m_condition.matchCase ? value : upperCased(value); }

    // Texts compare by character number, as in memory.
    QString binary(const QString &expression) const { return m_dialect.byCharacterCode(expression); }

    QString upper(const QString &expression) const
    {
        // Without matchCase the column is wrapped in UPPER, matching literals that cased() has
        // upper-cased.
        return m_condition.matchCase ? expression : QStringLiteral("UPPER(") + expression + u')';
    }

    QString leading(const QString &expression, qsizetype length) const
    {
        return m_dialect.leadingText(expression, length);
    }

    static QString wrapped(const QStringList &parts, const QString &separator)
    {
        // A single part already in parentheses is returned as it is, to avoid doubled brackets.
        return parts.size() == 1 && parts.front().startsWith(u'(') ? parts.front()
                                                                    : QStringLiteral("( ") + parts.join(separator) + QStringLiteral(" )");
    }

    QString notNull() const { return QStringLiteral("( ") + m_field + QStringLiteral(" is not NULL )"); }

    // --- ranges

    Term rangeTerm() const
    {
        switch (filterTypeClass(m_type)) {
        case FilterTypeClass::Text: return textRange();
        case FilterTypeClass::Integer: return integerRange();
        case FilterTypeClass::Float: return floatRange();
        case FilterTypeClass::Date: return dateRange();
        case FilterTypeClass::Other: break;
        }
        // A range on a type of class Other has no SQL form, so it raises an error.
        throw KestError(QStringLiteral("Invalid SQL field: ") + m_condition.fieldName);
    }

    Term textRange() const
    {
        const FilterRange::TextBounds bounds = FilterRange::textBounds(m_condition);
        const QString expression = upper(m_field);
        QStringList parts;
        if (bounds.start)
            parts << binary(expression) + (bounds.excludeStart ? QStringLiteral(" > ") : QStringLiteral(" >= "))
                    + quoted(*bounds.start);
        switch (bounds.upperKind) {
        case FilterRange::TextBounds::NoUpper:
            break;
        case FilterRange::TextBounds::NothingPasses:
            parts << NeverTrue;
            break;
        case FilterRange::TextBounds::UpperBound:
            // An empty field passes an end bound in memory ("" sorts first).
            parts << QStringLiteral("( ") + m_field + QStringLiteral(" is NULL OR ")
                    + binary(leading(expression, bounds.endLength))
                    + (bounds.excludeEnd ? QStringLiteral(" < ") : QStringLiteral(" <= ")) + quoted(bounds.end)
                    + QStringLiteral(" )");
            break;
        }
        if (parts.isEmpty())
            return {AlwaysTrue, true};
        // A NULL field passes only when there is no start bound and the end is not NothingPasses,
        // because the end part carries "is NULL OR".
        const bool holdsForNull = !bounds.start && bounds.upperKind != FilterRange::TextBounds::NothingPasses;
        return {wrapped(parts, QStringLiteral(" AND ")), holdsForNull};
    }

    QString integerExpression() const
    {
        // Boolean columns go through the dialect's integer conversion, so bounds compare against 0
        // and 1.
        return m_type == FieldType::Boolean ? m_dialect.booleanAsInteger(m_field) : m_field;
    }

    QString integerLiteral(qint64 value) const
    {
        return m_dialect.valueLiteral(QString::number(value), FieldType::Integer);
    }

    Term integerRange() const
    {
        const FilterRange::IntegerBounds bounds = FilterRange::integerBounds(m_condition);
        const QString expression = integerExpression();
        QStringList parts;
        if (bounds.start)
            parts << expression + (bounds.excludeStart ? QStringLiteral(" > ") : QStringLiteral(" >= "))
                    + integerLiteral(*bounds.start);
        if (bounds.end)
            parts << expression + (bounds.excludeEnd ? QStringLiteral(" < ") : QStringLiteral(" <= "))
                    + integerLiteral(*bounds.end);
        // When both sides are unbounded, the range matches every non-NULL value and never a NULL
        // one.
        return {parts.isEmpty() ? notNull() : wrapped(parts, QStringLiteral(" AND ")), false};
    }

    Term floatRange() const
    {
        const FilterRange::FloatBounds bounds = FilterRange::floatBounds(m_condition);
        const auto literal = [this](double value) { return m_dialect.valueLiteral(numberText(value), FieldType::Float); };
        QStringList parts;
        if (bounds.start)
            parts << m_field + (bounds.excludeStart ? QStringLiteral(" > ") : QStringLiteral(" >= ")) + literal(*bounds.start);
        if (bounds.end)
            parts << m_field + (bounds.excludeEnd ? QStringLiteral(" < ") : QStringLiteral(" <= ")) + literal(*bounds.end);
        return {parts.isEmpty() ? notNull() : wrapped(parts, QStringLiteral(" AND ")), false};
    }

    Term dateRange() const
    {
        const FilterRange::DateBounds bounds = FilterRange::dateBounds(m_condition);
        return {temporal(bounds.from, bounds.before), false};
    }

    // "from <= field < before" over the values the field's type can hold; a
    // bound outside them either bounds nothing or lets nothing through.
    QString temporal(const std::optional<qint64> &start, const std::optional<qint64> &end) const
    {
        const bool time = m_type == FieldType::Time;
        // lowest and beyond are the limits the type can hold; for Time they span one day in
        // milliseconds.
        const qint64 lowest = time ? 0 : dayToMsecs(-693593);
        const qint64 beyond = time ? MsecsPerDay : dayToMsecs(2958466);
        const qint64 from = start.value_or(lowest);
        const qint64 before = end.value_or(beyond);
        // An empty interval or one lying wholly outside the limits lets nothing through. A side at
        // or beyond its limit is dropped below.
        if (from >= beyond || before <= lowest || from >= before)
            return NeverTrue;
        QStringList parts;
        if (from > lowest)
            parts << m_field + QStringLiteral(" >= ") + temporalLiteral(from);
        if (before < beyond)
            parts << m_field + QStringLiteral(" < ") + temporalLiteral(before);
        return parts.isEmpty() ? notNull() : wrapped(parts, QStringLiteral(" AND "));
    }

    QString temporalLiteral(qint64 msecs) const
    {
        if (m_type == FieldType::Time)
            return m_dialect.timeLiteral(msecs);
        // Days are rounded down, so the time of day stays between 0 and one day even for values
        // before day 0.
        const qint64 days = floorTo(msecs, MsecsPerDay) / MsecsPerDay;
        const int timeOfDay = int(msecs - days * MsecsPerDay);
        int year = 0, month = 0, day = 0;
        Engine::DayText::civilFromDays(days, year, month, day);
        const QDate date(year, month, day);
        // A bound at midnight is written as a plain date literal; any other bound carries its time
        // of day.
        return timeOfDay == 0 ? m_dialect.dateLiteral(date) : m_dialect.dateTimeLiteral(date, timeOfDay);
    }

    // --- values and lists

    Term listTerm() const
    {
        QStringList texts;
        bool holdsForNull = false;
        for (const QString &value : m_condition.testedValues()) {
            const Term term = valueTerm(value);
            texts << term.text;
            holdsForNull = holdsForNull || term.holdsForNull;
        }
        // Several value tests are joined with OR and a carriage return inside parentheses; a
        // single test is left as it is.
        return {texts.size() == 1 ? texts.front() : QStringLiteral("( ") + texts.join(QStringLiteral(" OR \r")) + QStringLiteral(" )"),
                holdsForNull};
    }

    Term valueTerm(const QString &listValue) const
    {
        // Integer-compared lists write the number directly, with no variable resolution. An empty
        // value falls through to the empty test.
        if (comparesListAsIntegers(m_type) && !listValue.isEmpty())
            return {QStringLiteral("( ") + m_field + QStringLiteral(" = ") + integerLiteral(listInteger(listValue, m_type))
                        + QStringLiteral(" )"),
                    false};

        const QString value = FilterHooks::resolveVariables(listValue, m_list.dataset());
        // An empty value tests for no value: NULL, plus empty text for text fields. This term
        // holds for NULL.
        if (value.isEmpty())
            return {emptyTest(), true};

        switch (filterTypeClass(m_type)) {
        case FilterTypeClass::Date: {
            // A date value covers its whole day. For example, 5 Jan 14:00 gives 5 Jan 00:00 up to
            // 6 Jan 00:00. An unreadable value counts as day 0.
            const qint64 day = floorTo(dayToMsecs(readDateTime(value).value_or(0.0)), MsecsPerDay);
            return {temporal(day, day + MsecsPerDay), false};
        }
        case FilterTypeClass::Other:
            // Other types never match a single value.
            return {NeverTrue, false};
        case FilterTypeClass::Text:
            return {textTest(value), false};
        case FilterTypeClass::Integer:
        case FilterTypeClass::Float:
            break;
        }
        // Numbers are compared as the server writes them. With matchWhole off, the dialect's
        // containment test can find 12 inside 3125.
        return {comparison(upper(numberAsText()), quoted(cased(value))), false};
    }

    QString emptyTest() const
    {
        const QString isNull = m_field + QStringLiteral(" is NULL");
        if (filterTypeClass(m_type) != FilterTypeClass::Text)
            return QStringLiteral("( ") + isNull + QStringLiteral(" )");
        return QStringLiteral("( ") + isNull + QStringLiteral(" OR ") + m_dialect.emptyTextTest(m_field, m_type)
            + QStringLiteral(" )");
    }

    // Numbers, booleans and word fields compared as the server writes them.
    QString numberAsText() const { return m_dialect.textConversion(m_field, m_type); }

    QString comparison(const QString &expression, const QString &literal) const
    {
        if (m_condition.matchWhole)
            return QStringLiteral("( ") + expression + QStringLiteral(" = ") + literal + QStringLiteral(" )");
        return m_dialect.containment(expression, literal);
    }

    QString textTest(const QString &value) const
    {
        const QString literal = quoted(cased(value));
        if (isMemoLike(m_type)) {
            // The dialect may supply a test suited to memo columns. An empty result falls back to
            // the plain comparison below.
            const QString memo = m_dialect.memoTextTest(m_field, value, literal, m_condition.matchWhole,
                                                        m_condition.matchCase);
            if (!memo.isEmpty())
                return memo;
        }
        return comparison(upper(m_field), literal);
    }

    const TFilteritem &m_condition;
    const TFilterList &m_list;
    const Engine::Dialect &m_dialect;
    FieldType m_type;
    QString m_field;
};

} // namespace

namespace FilterSql {

QString conditionText(const TFilteritem &condition, const TFilterList &list, const Engine::Dialect &dialect)
{
    if (condition.unknownField)
        return NeverTrue;
    // A calculated field has no column, so the SQL does not restrict it.
    if (!condition.field || condition.field->isCalculated())
        return AlwaysTrue;
    return ConditionWriter(condition, list, dialect).text();
}

} // namespace FilterSql
