#pragma once

#include "recordsets/filter_list.h"

#include <QString>
#include <QStringList>

class TRuleBoundControl;

// Whether a field must be filled in.
enum TRuleRequired {
    RuleNotRequired = 0,
    RuleAlwaysRequired = 1,
    RuleConditionallyRequired = 2,
};

// The user level needed to change a field.
enum TRuleAccess {
    RuleAccessUser = 0,
    RuleAccessAdmin = 1,
    RuleAccessSystem = 2,
};

// The letter case a field is typed in.
enum TRuleCharCase {
    RuleMixedCase = 0,
    RuleUpperCase = 1,
    RuleLowerCase = 2,
};

// Bits of a rule's Flags.
enum TRuleFlag {
    RuleFlagHidden = 1,       // left out of datasets, the rules list and lookup field lists
    RuleFlagCannotDelete = 2, // the rule itself cannot be deleted
};

namespace RuleValues {

// The stored numbers as the rules read them: anything out of range (a hand
// edited row, a null) reads as the first value.
int requiredKind(const QVariant &stored);
int accessLevel(const QVariant &stored);
int charCase(const QVariant &stored);
int flags(const QVariant &stored);

// What a grid of rules shows for the coded columns, one line per value
// from 0: "User\rAdmin\rSystem" and so on.
QString requiredNames();    // Never, Always, Conditionally
QString accessNames();      // User, Admin, System
QString charCaseNames();    // Mixed Case, Uppercase, Lowercase
QString flagNames();        // (none), Hidden, Cannot Delete

} // namespace RuleValues

// The rule of one field of one table: how it is labelled and explained, its
// default, letter case, the level needed to change it, its lookup table,
// whether a calendar date may stand for a lookup value, and whether it must
// be filled in (never, always, or while its condition holds).
class TQuilFieldRule
{
public:
    explicit TQuilFieldRule(const QString &fieldName = QString()) : FieldName(fieldName) {}

    QString FieldName;          // as the table spells it after name conversion
    bool Stored = false;        // read from the Rules table (not made on demand)
    bool LabelGiven = false;    // the row carries a label of its own
    int AccessLevel = RuleAccessUser;
    bool Calendar = false;
    bool Hidden = false;        // Flags bit 0
    int Flags = 0;
    int CharCase = RuleMixedCase;
    int FieldType = 0;          // read when present; nothing depends on it
    QString LookupTable;        // a lookup table the cache serves, or empty
    QString Default;
    QString Label;
    QString Hint;
    // As stored; RequiredKind() is what the checks go by.
    int StoredRequired = RuleNotRequired;
    QStringList MessageLines;
    // Only the rule's own conditions count: a user's record restriction is
    // never ANDed in (it would decide a requirement by who is typing).
    TFilterList Condition;

    // The window's control bound to the field (none when the field is not shown).
    TRuleBoundControl *Control = nullptr;
    // Whether that control was read-only before the rules touched it.
    bool ControlReadOnlyByItself = false;

    // Conditionally required without any condition counts as never required.
    int RequiredKind() const;
    // Required always, or conditionally with conditions.
    bool HasRequirement() const { return RequiredKind() != RuleNotRequired; }
    bool testFlags(int bits) const { return (Flags & bits) != 0; }
};
