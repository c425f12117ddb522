/*
 * Tests one condition against the current record in memory. FilterMatcher::test settles unbound
 * fields and the change test first. It then runs a range test or tries each tested value until one
 * matches, and applies MatchNot last. FieldReading gives each test the field's value in the form
 * it needs, taken from the list's value provider or from the stored field, so entered and saved
 * values go through the same code.
 */
#include "recordsets/filter_matcher.h"

#include "platform/engine/field.h"
#include "recordsets/filter_hooks.h"
#include "recordsets/filter_item.h"
#include "recordsets/filter_list.h"
#include "recordsets/filter_range.h"
#include "recordsets/filter_table_interface.h"
#include "recordsets/filter_type_class.h"
#include "recordsets/filter_values.h"

using Engine::FieldType;
using namespace FilterValues;

namespace {

// The field as a condition sees it: from the value provider when the list has
// one (the values being entered), else from the stored value.
class FieldReading
{
public:
    // The condition's field must be bound; test checks this before building a reading. The
    // provider is called once, and its text serves every accessor.
    FieldReading(const TFilteritem &condition, const TFilterList &list)
        : m_field(*condition.field), m_type(condition.dataType)
    {
        if (list.valueProvider()) {
            m_provided = true;
            m_text = list.valueProvider()(list.dataset(), condition.fieldName);
        }
    }

    // A provided value is empty only as empty text. A stored one is empty when null, or when its
    // type class is Text and its text is empty, so a number field is empty only when null.
    bool isEmpty() const
    {
        if (m_provided)
            return m_text.isEmpty();
        return m_field.isNull() || (filterTypeClass(m_type) == FilterTypeClass::Text && m_field.asString().isEmpty());
    }

    // The text the servers compare: stored text, numbers in the server's form,
    // booleans as 1 and 0.
    QString text() const
    {
        if (m_provided)
            return m_text;
        if (m_field.isNull())
            return QString();
        switch (filterTypeClass(m_type)) {
        case FilterTypeClass::Float: return numberText(m_field.asFloat());
        case FilterTypeClass::Integer:
            if (m_type == FieldType::Boolean)
                return m_field.asBoolean() ? QStringLiteral("1") : QStringLiteral("0");
            return QString::number(m_field.asInteger());
        default: return m_field.asString();
        }
    }

    qint64 integer() const
    {
        if (m_provided)
            return toInteger(m_text);
        return m_type == FieldType::Boolean ? (m_field.asBoolean() ? 1 : 0) : m_field.asInteger();
    }

    double number() const { return m_provided ? toFloat(m_text) : m_field.asFloat(); }

    qint64 msecs() const
    {
        // Unreadable provided text reads as day 0.0 instead of failing.
        return dayToMsecs(m_provided ? readDateTime(m_text).value_or(0.0) : m_field.asDateTime());
    }

    // The current text for the change test.
    QString currentText() const { return m_provided ? m_text : m_field.asString(); }

private:
    const Engine::Field &m_field;
    FieldType m_type;
    bool m_provided = false;
    QString m_text;
};

bool rangeTest(const TFilteritem &condition, const FieldReading &reading)
{
    const FilterTypeClass typeClass = filterTypeClass(condition.dataType);
    if (typeClass == FilterTypeClass::Text) {
        // Text ranges are tested even on an empty field, which reads as empty text; every other
        // type class needs a value first.
        const QString text = reading.isEmpty() ? QString() : reading.text();
        return FilterRange::textBounds(condition).contains(condition.matchCase ? text : upperCased(text));
    }
    if (reading.isEmpty())
        return false;
    // Type classes without a range, such as Other, never match.
    switch (typeClass) {
    case FilterTypeClass::Integer: return FilterRange::integerBounds(condition).contains(reading.integer());
    case FilterTypeClass::Float: return FilterRange::floatBounds(condition).contains(reading.number());
    case FilterTypeClass::Date: return FilterRange::dateBounds(condition).contains(reading.msecs());
    default: return false;
    }
}

bool valueTest(const TFilteritem &condition, const QString &listValue, const FieldReading &reading,
               const TFilterList &list)
{
    // Integer-compared list values are compared before variables are resolved, as the reading's
    // integer against listInteger of the value; an empty field never matches them.
    if (comparesListAsIntegers(condition.dataType) && !listValue.isEmpty())
        return !reading.isEmpty() && reading.integer() == listInteger(listValue, condition.dataType);

    const QString value = FilterHooks::resolveVariables(listValue, list.dataset());
    // An empty value after resolution matches only an empty field.
    if (value.isEmpty())
        return reading.isEmpty();
    if (reading.isEmpty())
        return false;

    switch (filterTypeClass(condition.dataType)) {
    case FilterTypeClass::Date: {
        // The value names a day: any time of that day matches.
        const qint64 day = floorTo(dayToMsecs(readDateTime(value).value_or(0.0)), MsecsPerDay);
        // Example: a field at 15:30 on the named day lies 15.5 hours past day, inside [day, day +
        // MsecsPerDay).
        const qint64 field = reading.msecs();
        return field >= day && field < day + MsecsPerDay;
    }
    case FilterTypeClass::Other:
        return false;
    default:
        break;
    }
    // Example: value "ann" against "Joanna" without matchCase compares "ANN" with "JOANNA" and
    // matches as a substring, but not with matchWhole.
    const QString text = condition.matchCase ? reading.text() : upperCased(reading.text());
    const QString wanted = condition.matchCase ? value : upperCased(value);
    return condition.matchWhole ? text == wanted : text.contains(wanted);
}

} // namespace

namespace FilterMatcher {

bool test(const TFilteritem &condition, const TFilterList &list)
{
    // A field the table does not have admits nothing, not even under MatchNot;
    // an unbound list has nothing to test and lets everything through.
    if (!condition.field)
        return !condition.unknownField;
    const FieldReading reading(condition, list);

    // Runs only when the filtered table keeps original values and has one for this field;
    // otherwise even MatchChanged falls through to the value test. These returns bypass MatchNot:
    // an unchanged field is false, and MatchChanged on a changed one is true.
    // MatchConditionAndChanged goes on to test the values.
    if (condition.changed != TFilteritem::MatchCondition && list.filterTable()
        && list.filterTable()->UseOrigValues()) {
        const std::optional<QString> original = list.filterTable()->originalText(condition.fieldName);
        if (original) {
            if (reading.currentText() == *original)
                return false;
            if (condition.changed == TFilteritem::MatchChanged)
                return true;
        }
    }

    bool result = false;
    if (condition.type == TFilteritem::Range) {
        result = rangeTest(condition, reading);
    } else {
        // Tested values are ORed; the first match decides.
        for (const QString &value : condition.testedValues()) {
            if (valueTest(condition, value, reading, list)) {
                result = true;
                break;
            }
        }
    }
    return condition.matchNot ? !result : result;
}

} // namespace FilterMatcher
