#pragma once

#include "platform/engine/field_type.h"

#include <QString>
#include <QStringList>

namespace Engine {
class Field;
}
class TFilterList;

// One condition of a filter definition: a field, the values it is tested
// against and how. A plain value: lists copy conditions freely, and the
// outline and the Filter dialog edit copies.
class TFilteritem
{
public:
    // How the values are read.
    enum ValueType {
        SingleValue = 0,
        ValueList = 1,
        Range = 2, // values[0] is the start, values[1] the end
    };
    // Notification rules can ask whether the field changed.
    enum ChangeMatch {
        MatchCondition = 0,
        MatchConditionAndChanged = 1,
        MatchChanged = 2, // whenever the field changed, whatever the values
    };

    QStringList values;
    QString fieldName;
    // The bound dataset's field (none until Bind finds it).
    Engine::Field *field = nullptr;
    // Bound to a dataset whose table has no such field (a misspelt name in a
    // hand-edited definition, a field since dropped): the condition admits
    // nothing, whatever its values and MatchNot say, so a definition with it
    // never lets through more than it would without it.
    bool unknownField = false;
    // The type the tests go by; Unknown until the field or the type resolver tells.
    Engine::FieldType dataType = Engine::FieldType::Unknown;
    ValueType type = SingleValue;
    bool matchCase = false;  // otherwise both sides are upper-cased
    bool matchWhole = false; // the value must be the whole field text
    bool matchNot = false;   // the result is inverted
    ChangeMatch changed = MatchCondition;
    bool excludeStart = false;
    bool excludeEnd = false;
    // Grouping level, 1 or more: see FilterGrouping.
    int level = 1;
    TFilterList *owner = nullptr;

    QString value(int index) const { return values.value(index); }
    QString rangeStart() const { return values.value(0); }
    QString rangeEnd() const { return values.value(1); }
    // The values a single-value or list condition tries: a single value uses
    // only the first; no values at all stand for one empty value.
    QStringList testedValues() const;

    // The type from a stored number; anything unknown reads as a single value.
    static ValueType valueTypeFromInt(int value);
    static ChangeMatch changeMatchFromInt(int value);

    // The text the outline and the Filter dialog show: "= value", "Not = a, b",
    // "Range: 1 to 5 [Match Case, Exclude Start]" in the long form.
    QString Description(bool longForm = false) const;
};
