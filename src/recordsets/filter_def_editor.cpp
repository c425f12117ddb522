/*
 * Turns a condition request into dialog state and back. The constructor drops an edited index past
 * the list, and initialInput fills the form from the edited condition or from defaults. partners
 * lists the conditions a condition may be joined to. accept checks the form and returns the
 * condition with its partner and AND/OR choice, or a refusal naming the range bound at fault. The
 * request is never changed; results are returned by value.
 */
#include "recordsets/filter_def_editor.h"

#include "recordsets/filter_outline.h"
#include "recordsets/filter_type_class.h"
#include "recordsets/filter_values.h"

TFilterDefEditor::TFilterDefEditor(TFilterDefRequest request)
    : m_request(std::move(request))
{
    // Only indexes past the end are reset; a negative index already means a new condition.
    if (m_request.edited >= m_request.conditions.count())
        m_request.edited = -1;
}

const TFilteritem *TFilterDefEditor::edited() const
{
    return m_request.edited >= 0 ? &m_request.conditions.item(m_request.edited) : nullptr;
}

QString TFilterDefEditor::caption() const
{
    return m_request.fieldLabel + QStringLiteral(" - ") + m_request.context;
}

int TFilterDefEditor::helpContext(bool advanced) const
{
    // Chooses the help topic: one for requests without change matching, otherwise one per mode.
    if (!m_request.changeMatching)
        return 62;
    return advanced ? 799 : 809;
}

bool TFilterDefEditor::isDateField() const
{
    return filterTypeClass(m_request.fieldType) == FilterTypeClass::Date;
}

bool TFilterDefEditor::isYesNoField() const
{
    // Yes/no fields are recognised by their small-integer type alone.
    return m_request.fieldType == Engine::FieldType::SmallInt;
}

bool TFilterDefEditor::matchWholeEnabled() const
{
    return !isMemoLike(m_request.fieldType);
}

bool TFilterDefEditor::matchCaseEnabled() const
{
    // Memo-like fields allow match case only where the request makes it available; match whole is
    // never enabled for them.
    return !isMemoLike(m_request.fieldType) || m_request.matchCaseAvailable;
}

QList<TFilterDefEditor::Partner> TFilterDefEditor::partners() const
{
    TFilterOutline outline;
    outline.load(m_request.conditions);
    const int skipFrom = m_request.edited;
    // The edited condition and its subtree are skipped so it cannot join itself or its children;
    // the end is exclusive, e.g. editing 2 with a subtree ending at 5 skips 2, 3 and 4.
    const int skipTo = m_request.edited >= 0 ? outline.subtreeEnd(m_request.edited) : -1;
    // Entry -1 with no text stands for no partner.
    QList<Partner> result{{-1, QString()}};
    for (int i = 0; i < m_request.conditions.count(); ++i) {
        if (i >= skipFrom && i < skipTo)
            continue;
        const TFilteritem &condition = m_request.conditions.item(i);
        result.append({i, TFilterOutline::label(condition) + u' ' + condition.Description()});
    }
    return result;
}

int TFilterDefEditor::initialPartner() const
{
    const TFilterList &conditions = m_request.conditions;
    if (const TFilteritem *condition = edited()) {
        // The nearest earlier condition at the same or a shallower level; -1 when there is none,
        // as for the first condition.
        for (int i = m_request.edited - 1; i >= 0; --i) {
            if (conditions.item(i).level <= condition->level)
                return i;
        }
        return -1;
    }
    // For a new condition: the requested position if it is valid, else the last condition, or -1
    // on an empty list.
    if (m_request.requestedPosition >= 0 && m_request.requestedPosition < conditions.count())
        return m_request.requestedPosition;
    return conditions.count() - 1;
}

bool TFilterDefEditor::initialUseOr() const
{
    const int partner = initialPartner();
    const TFilteritem *condition = edited();
    // useOr starts true only when editing with a partner at the same level; a shallower partner or
    // a new condition starts with false.
    return condition && partner >= 0 && m_request.conditions.item(partner).level == condition->level;
}

TFilterDefInput TFilterDefEditor::initialInput() const
{
    TFilterDefInput input;
    input.advanced = m_request.advanced;
    input.partner = initialPartner();
    input.useOr = initialUseOr();
    const TFilteritem *condition = edited();
    if (!condition) {
        input.changed = m_request.changeMatching ? TFilteritem::MatchConditionAndChanged : TFilteritem::MatchCondition;
        return input;
    }
    // A condition the simple mode cannot show opens in the advanced mode, so OK loses nothing.
    input.advanced = input.advanced || condition->type != TFilteritem::SingleValue || condition->matchCase
        || condition->matchWhole || condition->matchNot;
    // The simple field always gets the first value; range and list fields are filled by type.
    input.simpleValue = condition->value(0);
    input.useRange = condition->type == TFilteritem::Range;
    if (input.useRange) {
        input.rangeStart = condition->rangeStart();
        input.rangeEnd = condition->rangeEnd();
    } else {
        input.listValues = condition->testedValues();
    }
    input.excludeStart = condition->excludeStart;
    input.excludeEnd = condition->excludeEnd;
    input.matchCase = condition->matchCase;
    input.matchWhole = condition->matchWhole;
    input.matchNot = condition->matchNot;
    input.changed = condition->changed;
    return input;
}

std::variant<TFilterDefResult, TFilterDefRefusal> TFilterDefEditor::accept(const TFilterDefInput &input) const
{
    TFilterDefResult result;
    result.partner = input.partner;
    // useOr counts only where andOrEnabled allows it for the chosen partner.
    result.useOr = andOrEnabled(input.partner) && input.useOr;
    TFilteritem &condition = result.condition;
    if (const TFilteritem *original = edited())
        condition = *original;
    condition.fieldName = m_request.fieldName;
    condition.dataType = m_request.fieldType;
    // The change panel decides in both modes: a simple value can still ask for a change.
    condition.changed = m_request.changeMatching ? input.changed : TFilteritem::MatchCondition;

    if (!input.advanced) {
        // Simple mode resets every flag, so no hidden option survives from the edited condition.
        condition.type = TFilteritem::SingleValue;
        condition.values = {input.simpleValue};
        condition.matchCase = condition.matchWhole = condition.matchNot = false;
        condition.excludeStart = condition.excludeEnd = false;
        return result;
    }

    condition.matchCase = input.matchCase && matchCaseEnabled();
    condition.matchWhole = input.matchWhole && matchWholeEnabled();
    condition.matchNot = input.matchNot;
    if (input.useRange) {
        // An empty bound is allowed: it bounds nothing.
        const auto check = [this](const QString &text) -> QString {
            if (text.trimmed().isEmpty())
                return QString();
            switch (filterTypeClass(m_request.fieldType)) {
            case FilterTypeClass::Integer:
                return FilterValues::parseInteger(text) ? QString() : QStringLiteral("Value must be a number");
            case FilterTypeClass::Float:
                return FilterValues::parseFloat(text) ? QString() : QStringLiteral("Value must be a number");
            case FilterTypeClass::Date:
                return FilterValues::readDateTime(text) ? QString()
                                                        : QStringLiteral("Value must be a date or date and time.");
            default:
                return QString();
            }
        };
        // The start is checked first, so with both bounds invalid only the start is refused.
        if (const QString message = check(input.rangeStart); !message.isEmpty())
            return TFilterDefRefusal{message, TFilterDefRefusal::RangeStart};
        if (const QString message = check(input.rangeEnd); !message.isEmpty())
            return TFilterDefRefusal{message, TFilterDefRefusal::RangeEnd};
        condition.type = TFilteritem::Range;
        condition.values = {input.rangeStart, input.rangeEnd};
        condition.excludeStart = input.excludeStart;
        condition.excludeEnd = input.excludeEnd;
        return result;
    }

    QStringList values;
    // Empty cells are dropped, and an all-empty list becomes one empty value; ["5", "", "7"] gives
    // a ValueList of 5 and 7.
    for (const QString &cell : input.listValues) {
        if (!cell.isEmpty())
            values << cell;
    }
    if (values.isEmpty())
        values << QString();
    condition.type = values.size() > 1 ? TFilteritem::ValueList : TFilteritem::SingleValue;
    condition.values = values;
    condition.excludeStart = condition.excludeEnd = false;
    return result;
}
