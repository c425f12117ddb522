#pragma once

#include "recordsets/filter_item.h"
#include "recordsets/filter_list.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <variant>

// What the Filter dialog is opened with: the field, the definition the
// condition belongs to (for the AND/OR list) and the condition to edit.
struct TFilterDefRequest
{
    QString fieldName;
    QString fieldLabel; // the field's display label
    Engine::FieldType fieldType = Engine::FieldType::String;
    QString context;    // shown after the label in the caption
    bool advanced = false;
    TFilterList conditions;
    int edited = -1;            // the condition to edit; -1 for a new one
    int requestedPosition = -1; // a new condition's partner (a drop position); -1: the last condition
    bool changeMatching = false; // notification rules: the change panel is shown
    bool matchCaseAvailable = true; // MS SQL Server compares memo text by its own collation
    QStringList lookupValues;
};

// What the dialog's controls hold when OK is pressed.
struct TFilterDefInput
{
    bool advanced = false;
    QString simpleValue;
    bool useRange = false;
    QStringList listValues; // the cells, empty ones included
    QString rangeStart, rangeEnd;
    bool excludeStart = false, excludeEnd = false;
    bool matchCase = false, matchWhole = false, matchNot = false;
    TFilteritem::ChangeMatch changed = TFilteritem::MatchCondition;
    int partner = -1; // index in the definition; -1 for the blank entry
    bool useOr = false;
};

// The condition the dialog gives back, and where it goes (TFilterOutline::place).
struct TFilterDefResult
{
    TFilteritem condition;
    int partner = -1;
    bool useOr = false;
};

// A value the dialog refuses: shown under "Invalid Value", then the edit is focused.
struct TFilterDefRefusal
{
    enum Edit { RangeStart, RangeEnd };
    QString message;
    Edit edit = RangeStart;
};

// The logic of the Filter dialog: what it offers, what it preselects, and
// the condition it makes of the controls' contents.
class TFilterDefEditor
{
public:
    explicit TFilterDefEditor(TFilterDefRequest request);

    const TFilterDefRequest &request() const { return m_request; }
    // The field's display label, " - ", and the caller's context.
    QString caption() const;
    int helpContext(bool advanced) const;

    bool isDateField() const;
    bool isYesNoField() const;
    bool matchWholeEnabled() const;
    bool matchCaseEnabled() const;

    // The AND/OR list: a blank entry (-1) first, then every condition but the
    // edited one and the lines under it, as "label description".
    struct Partner
    {
        int index;
        QString text;
    };
    QList<Partner> partners() const;
    // A new condition: AND with the requested or the last condition. An
    // existing one: the nearest condition above it that is not deeper, OR
    // when it is at the same level.
    int initialPartner() const;
    bool initialUseOr() const;
    static bool andOrEnabled(int partner) { return partner >= 0; }

    // The controls' contents for the edited condition (or a new one); a list,
    // a range or match options need the advanced mode whatever was asked for.
    TFilterDefInput initialInput() const;

    std::variant<TFilterDefResult, TFilterDefRefusal> accept(const TFilterDefInput &input) const;

private:
    const TFilteritem *edited() const;

    TFilterDefRequest m_request;
};
