/*
 * Builds an SQLite condition that lets through every record the in-memory test could accept.
 * conditionText first rules out what it cannot express: unknown, calculated or unusually named
 * fields, negation, changed conditions and ranges. The rest goes to valueListText, which turns
 * each tested value into an integer equality or a text test and joins them with OR. Any single
 * value it cannot write, such as a variable, an empty value or non-ASCII text, widens the whole
 * condition back to every record rather than risk dropping a match.
 */
#include "recordsets/filter_preselection.h"

#include "platform/engine/driver.h"
#include "platform/engine/field.h"
#include "recordsets/filter_hooks.h"
#include "recordsets/filter_item.h"
#include "recordsets/filter_list.h"
#include "recordsets/filter_type_class.h"
#include "recordsets/filter_values.h"

#include <QStringList>

using Engine::FieldType;

namespace FilterPreselection {

namespace {

// Returned wherever narrowing is not possible, so the scan reads every record and the in-memory
// test alone decides.
const QString Everything = QStringLiteral("(1 = 1)");

bool isPrintableAscii(const QString &text)
{
    for (const QChar c : text) {
        // Only space through tilde count; any other character makes the value unwritable here.
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

QString quoted(const QString &text)
{
    QString doubled = text;
    // Standard SQL quoting: an embedded quote is doubled, so it's becomes 'it''s'.
    doubled.replace(u'\'', QStringLiteral("''"));
    return u'\'' + doubled + u'\'';
}

// A LIKE pattern matching the text itself, its wildcards escaped with "\".
QString likePattern(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        // For example 50%_x becomes 50\%\_x, which under ESCAPE '\' matches only that literal
        // text.
        if (c == u'%' || c == u'_' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

// One value of a text condition; empty when it cannot be written.
QString textValueTest(const TFilteritem &condition, const QString &field, const QString &value)
{
    // An empty result tells valueListText to give up on narrowing for the whole condition.
    if (value.isEmpty() || !isPrintableAscii(value))
        return QString();
    if (condition.matchCase) {
        // Containment and equality of exact texts do not depend on the encoding.
        return condition.matchWhole ? QStringLiteral("%1 = %2").arg(field, quoted(value))
                                    : QStringLiteral("instr(%1, %2) > 0").arg(field, quoted(value));
    }
    // A whole match uses the escaped text alone; otherwise it is wrapped in % so LIKE finds it
    // anywhere in the field.
    const QString pattern = condition.matchWhole ? likePattern(value) : u'%' + likePattern(value) + u'%';
    return QStringLiteral("%1 LIKE %2 ESCAPE '\\'").arg(field, quoted(pattern));
}

QString valueListText(const TFilteritem &condition, const TFilterList &list, const QString &field)
{
    const FilterTypeClass typeClass = filterTypeClass(condition.dataType);
    // Boolean fields never take the integer path here.
    const bool integers = comparesListAsIntegers(condition.dataType) && condition.dataType != FieldType::Boolean;
    if (typeClass != FilterTypeClass::Text && !integers)
        return Everything;
    if (isMemoLike(condition.dataType))
        return Everything;

    QStringList tests;
    bool caseless = false;
    for (const QString &listValue : condition.testedValues()) {
        // A variable's value is only known at test time, so the whole condition widens.
        if (FilterHooks::isVariable(listValue))
            return Everything;
        if (integers) {
            if (listValue.isEmpty())
                return Everything;
            tests << QStringLiteral("%1 = %2").arg(field).arg(FilterValues::listInteger(listValue, condition.dataType));
            continue;
        }
        const QString test = textValueTest(condition, field, listValue);
        if (test.isEmpty())
            return Everything;
        tests << test;
        caseless = caseless || !condition.matchCase;
    }
    Q_UNUSED(list);
    if (tests.isEmpty())
        return Everything;
    // Texts with characters outside printable ASCII are left to the in-memory test.
    if (caseless)
        tests << QStringLiteral("%1 GLOB '*[^ -~]*'").arg(field);
    return u'(' + tests.join(QLatin1String(" OR ")) + u')';
}

} // namespace

QString conditionText(const TFilteritem &condition, const TFilterList &list)
{
    if (condition.unknownField)
        return QStringLiteral("(1 = 0)"); // the in-memory test admits nothing either
    const Engine::Field *field = condition.field;
    // Only stored columns whose names pass isPlainIdentifier are written unquoted into the text;
    // anything else widens.
    if (!field || field->isCalculated() || !Engine::isPlainIdentifier(field->fieldName()))
        return Everything;
    // These kinds of condition are not written at all; they fall back to every record.
    if (condition.matchNot || condition.changed != TFilteritem::MatchCondition)
        return Everything;
    if (condition.type == TFilteritem::Range)
        return Everything;
    return valueListText(condition, list, field->fieldName());
}

} // namespace FilterPreselection
