#pragma once

#include "detail/quil_field_rule.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class TRuleControl;
class TRuleWindow;
class TRuleBoundControl;
namespace Engine {
class Dataset;
class Field;
}

// The field rules of one table: the rows of the Rules table in key order,
// then a rule made on demand for every other field a dataset of the table
// has. Applied to a dataset (labels, hidden fields) and to the window that
// shows it (captions, hints, letter case, protection); checked on save
// (required fields, protected fields); and asked by the windows (lookup
// table, calendar, defaults).
//
// Rules load on their first apply and stay loaded until a rule of the table
// is saved or deleted (TRuleControl::RulesChanged) or another client's change
// moves the table's revision stamp; the stamp is looked at, at most once a
// minute, when the rules are applied.
class TRules
{
public:
    // What a lookup table's dataset adds: its value field takes the label of
    // the lookup definition.
    struct TApplyOptions
    {
        QString lookupValueField;
        QString lookupValueLabel;
    };

    // A change to a protected field found on save.
    struct TProtectedChange
    {
        QString fieldName;
        QString label;
        QString title;   // "Protected Field"
        QString message; // "You cannot change the '" + label + "' field."
    };

    TRules(TRuleControl &owner, const QString &tableName);
    ~TRules();
    TRules(const TRules &) = delete;
    TRules &operator=(const TRules &) = delete;

    // The table the rules belong to, upper-cased.
    const QString &tableName() const { return m_tableName; }

    // --- the rules
    int count() const { return int(m_rules.size()); }
    TQuilFieldRule &rule(int index) { return *m_rules.at(size_t(index)); }
    const TQuilFieldRule &rule(int index) const { return *m_rules.at(size_t(index)); }
    // Any case; null when the field has no rule.
    TQuilFieldRule *findRule(const QString &fieldName) const;
    // The field's rule, made on demand.
    TQuilFieldRule &ruleFor(const QString &fieldName);

    // --- loading
    bool isLoaded() const { return m_loaded; }
    // The rules are read again at their next apply.
    void clearLoaded() { m_loaded = false; }
    QDateTime lastLoad() const { return m_lastLoad; }
    // Reads the rules when they are not loaded or the table's revision moved
    // (the dataset's fields take the rules' labels as they are read).
    void ensureLoaded(Engine::Dataset *dataset);
    // Reads one Rules row (the current record of `row`) into its rule; the
    // dataset's field takes the label (the given one, else the one derived
    // from its name).
    void LoadRuleInfo(const Engine::Dataset &row, Engine::Dataset *dataset);

    // --- applying
    // Loads when needed and applies the rules to the dataset's fields and the
    // window's controls (none: the dataset only). The window is kept for the
    // checks on save.
    void ApplyToDatasetAndWindow(Engine::Dataset *dataset, std::shared_ptr<TRuleWindow> window,
                                 const TApplyOptions &options = {});
    void ApplyToDataset(Engine::Dataset *dataset) { ApplyToDatasetAndWindow(dataset, nullptr); }
    // Labels and hidden fields only (grids, filters, the Data Properties
    // dialog): a field with a rule's label takes it; a field a rule once
    // labelled and that has no label now takes the label derived from its name.
    void LabelsOnly(Engine::Dataset *dataset);
    TRuleWindow *window() const { return m_window.get(); }

    // --- on save
    // The first rule, in order, whose field is shown, required now and empty;
    // null when none. Message() then holds the text to show (title "Required
    // Field"); the memo page of the field is shown and marked. KestError
    // "Invalid control ..." for a control of a class the rules cannot read.
    TRuleBoundControl *CheckRequired(Engine::Dataset *dataset);
    const QString &Message() const { return m_message; }
    // The field of the rule CheckRequired last found violated ("" when none).
    const QString &MissingField() const { return m_missingField; }
    // The "*" markers of the required fields: while the dataset is edited,
    // every shown field that is required now is marked; in browse state the
    // markers are taken away once.
    void MarkRequired(Engine::Dataset *dataset);
    // Fills every empty field that has a default (the dataset is being
    // edited); the values count as the program's, not the user's.
    void FillDefaults(Engine::Dataset *dataset);

    // The first field protected for this user whose value differs from what
    // it held when editing began (for a new record: from empty), unless the
    // program itself put that value there (defaults, and what the caller
    // noted with NoteSetByProgram). Calculated fields and fields the program
    // maintains are never the user's. None when nothing was changed.
    std::optional<TProtectedChange> CheckProtected(Engine::Dataset *dataset);
    // The field's current value was set by the program (a stamp, a copied
    // value): it is no user's change.
    void NoteSetByProgram(Engine::Dataset *dataset, const QString &fieldName);
    // Forgets the notes (after a post or cancel).
    void ForgetProgramValues(Engine::Dataset *dataset);

    // --- questions
    // The user's level is below the rule's, or the user has no rights at all.
    bool IsProtected(const QString &fieldName) const;
    QString LookupTableOf(const QString &fieldName) const;
    bool CalendarOf(const QString &fieldName) const;
    bool FlagsTest(const QString &fieldName, int bits) const;
    bool HasRequirement(const QString &fieldName) const;
    // The lower-cased lookup tables of the listed fields' rules with the
    // standard rule lookups (Priority, Status, Target, People, Contact,
    // Company), sorted, each once.
    QStringList LookupTablesOf(const QStringList &fieldNames) const;
    // The dataset's address fields (_Email and fields looked up in a table
    // with addresses), then its user fields (the user stamps and fields looked
    // up in People), each once.
    QStringList AddressFields(const Engine::Dataset *dataset) const;

private:
    void load(Engine::Dataset *dataset);
    void bindControls(Engine::Dataset *dataset);
    void applyToField(Engine::Field &field, Engine::Dataset &dataset, const TApplyOptions &options);
    bool fieldProtected(const Engine::Field &field, const Engine::Dataset &dataset) const;
    void bindCondition(TQuilFieldRule &rule, Engine::Dataset *dataset);
    QString controlText(const TQuilFieldRule &rule) const;
    bool isEmptyText(const TQuilFieldRule &rule, const Engine::Field *field, const QString &text) const;
    // Whether the rule asks for its field now (kind 1, or kind 2 whose
    // condition holds); `matched` tells the condition's result.
    bool requiredNow(TQuilFieldRule &rule, Engine::Dataset *dataset, bool *matched = nullptr);
    QString requiredMessage(const TQuilFieldRule &rule, const Engine::Field *field) const;
    bool isLookupName(const QString &name) const;

    TRuleControl &m_owner;
    QString m_tableName;
    std::vector<std::unique_ptr<TQuilFieldRule>> m_rules;
    QHash<QString, TQuilFieldRule *> m_byName; // upper-cased field name
    std::map<QString, std::unique_ptr<TRuleBoundControl>> m_controls;
    std::shared_ptr<TRuleWindow> m_window;
    Engine::Dataset *m_conditionDataset = nullptr;
    QString m_message;
    QString m_missingField;
    bool m_loaded = false;
    QDateTime m_lastLoad;
    bool m_markersShown = false;
    // Fields a rule's label has ever renamed (upper-cased): they go back to
    // their derived label when the rule's label is cleared.
    QSet<QString> m_relabelled;
    // What the program put into fields itself, per dataset and upper-cased field.
    QHash<const Engine::Dataset *, QHash<QString, QVariant>> m_programValues;
};
