/*
 * Maps stored integers back to a condition's enums, lists the values a condition tests, and writes
 * a condition as text. Description builds an optional "Not ", then the value part, then a change
 * suffix, then a bracketed list of options.
 */
#include "recordsets/filter_item.h"

TFilteritem::ValueType TFilteritem::valueTypeFromInt(int value)
{
    // Any number that is not a known type reads as SingleValue, so an out-of-range stored value
    // still loads as a condition.
    switch (value) {
    case ValueList: return ValueList;
    case Range: return Range;
    default: return SingleValue;
    }
}

TFilteritem::ChangeMatch TFilteritem::changeMatchFromInt(int value)
{
    // Unknown numbers read as MatchCondition, the plain case.
    switch (value) {
    case MatchConditionAndChanged: return MatchConditionAndChanged;
    case MatchChanged: return MatchChanged;
    default: return MatchCondition;
    }
}

QStringList TFilteritem::testedValues() const
{
    // A single-value condition tests only its first value. An empty list yields one empty string,
    // the blank value, so callers always get at least one value.
    if (type == SingleValue || values.isEmpty())
        return QStringList{values.value(0)};
    return values;
}

QString TFilteritem::Description(bool longForm) const
{
    // A condition that matches only on change shows no value and no options, and its text starts
    // with a space.
    if (changed == MatchChanged)
        return QStringLiteral(" Changed");

    QString text = matchNot ? QStringLiteral("Not ") : QString();
    switch (type) {
    case SingleValue: {
        text += longForm ? QStringLiteral("Value: ") : QStringLiteral("= ");
        const QString single = value(0);
        // An empty value reads "Blank": a negated one is "Not = Blank" in short form.
        text += single.isEmpty() ? QStringLiteral("Blank") : single;
        break;
    }
    case ValueList:
        text += longForm ? QStringLiteral("List: ") : QStringLiteral("= ");
        text += values.join(QStringLiteral(", "));
        break;
    case Range:
        text += longForm ? QStringLiteral("Range: ") : QStringLiteral("= ");
        text += rangeStart() + QStringLiteral(" to ") + rangeEnd();
        break;
    }

    if (changed == MatchConditionAndChanged)
        text += QStringLiteral(" and Changed");

    // The options in brackets: "[Match Case, Complete, Exclude Start, End]".
    QStringList options;
    QStringList matchWords;
    if (matchCase)
        matchWords << QStringLiteral("Case");
    if (matchWhole)
        matchWords << QStringLiteral("Complete");
    if (!matchWords.isEmpty())
        options << QStringLiteral("Match ") + matchWords.join(QStringLiteral(", "));
    // Exclude flags are shown only for ranges. A range from 1 to 5 with matchCase and excludeEnd
    // reads "Range: 1 to 5 [Match Case, Exclude End]" in long form.
    if (type == Range) {
        QStringList excludeWords;
        if (excludeStart)
            excludeWords << QStringLiteral("Start");
        if (excludeEnd)
            excludeWords << QStringLiteral("End");
        if (!excludeWords.isEmpty())
            options << QStringLiteral("Exclude ") + excludeWords.join(QStringLiteral(", "));
    }
    if (!options.isEmpty())
        text += QStringLiteral(" [") + options.join(QStringLiteral(", ")) + u']';
    return text;
}
