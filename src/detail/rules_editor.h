#pragma once

#include "detail/rule_data.h"
#include "platform/engine/field_type.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class TCatalog;
class TFilterTable;
class TQuilLookupCache;
class TQuilTableCache;
namespace Engine {
class DataSource;
class Database;
class Field;
class Table;
} // namespace Engine

// What the Rules Administration window decides, without widgets: the fields
// of one table with the labels their rules give them, the rule of the chosen
// field (a row of Rules, or none yet), and what New, Edit, Save, Cancel,
// Delete and Refresh do to it, with the window's messages.
//
// The rule being edited is a table on Rules kept to the one key (table,
// field), so that a field without a rule shows an empty form and typing into
// it starts a new rule. Each post and delete is one short transaction, and
// the rule keeper's revision bump goes with it. Changing a rule needs the
// Edit Rules right, checked again by every post and delete, whatever started
// them; without it no edit starts.
class TRulesEditor
{
public:
    // The fields the window lists: not hidden by the catalog or by a rule,
    // each shown by its rule's label, else by the label derived from its
    // name (a lookup's value field by the lookup's field label).
    struct TFieldEntry
    {
        QString fieldName; // as the table spells it
        QString label;
        bool hasRule = false;
    };

    // Requirement kinds as stored in Required.
    enum RequiredKind { Never = 0, Always = 1, Conditionally = 2 };

    explicit TRulesEditor(TQuilLookupCache &lookups);
    ~TRulesEditor();

    TRulesEditor(const TRulesEditor &) = delete;
    TRulesEditor &operator=(const TRulesEditor &) = delete;

    TQuilLookupCache &lookups() const { return m_lookups; }
    const TCatalog &catalog() const;
    Engine::Database *database() const;

    // Opens on the rules of a table (a catalog table, or a lookup by its
    // name) and selects the field (the first listed one when absent). A
    // pending edit is saved or dropped first, as selecting a field does;
    // false when it stays (the window keeps its table). KestError when the
    // table has no fields to list.
    bool open(const QString &tableName, const QString &title, const QString &fieldName = QString());
    bool isOpen() const { return m_rule != nullptr; }
    // The table as given, and the name its rules are kept under.
    QString tableName() const { return m_tableName; }
    QString ruleTableName() const { return m_tableName.toUpper(); }
    QString title() const { return m_title; }
    bool isWorkRequestTable() const;
    // "Work Request Fields": the caption over the field list.
    QString listCaption() const;
    // "Rules", or the field's label + " - " + title + " Rules".
    QString caption() const;

    const QList<TFieldEntry> &fields() const { return m_fields; }
    int indexOfField(const QString &fieldName) const;
    int currentIndex() const { return indexOfField(m_currentField); }
    QString currentField() const { return m_currentField; }
    QString currentLabel() const;
    // The field of the listed table (type, size, calculated); null when unknown.
    const Engine::Field *fieldDef(const QString &fieldName) const;

    // Moves to the field's rule. A pending edit is first confirmed ("Confirm
    // Save Changes") and saved, or dropped; false, staying on the field, when
    // the save failed or the field is not listed.
    bool selectField(const QString &fieldName);

    // The rule of the current field (empty when it has none); controls bind
    // to it through source().
    Engine::Table *ruleTable() const { return m_rule.get(); }
    Engine::DataSource *source() const { return m_source.get(); }
    // Whether the current field has a rule: stored, or being inserted.
    bool hasRule() const;
    bool hasStoredRule() const;
    bool isEditing() const;
    bool isInserting() const;
    bool isModified() const;

    // Whether the user holds the Edit Rules right now.
    static bool mayEditRules();
    // What the commands may do now.
    bool mayNew() const;
    bool mayEdit() const;
    bool mayDelete() const;

    // The lookup's value field when the table is a lookup: its label comes
    // from the lookup's properties, not from a rule.
    bool isLookupValueField() const;
    QString lookupFieldLabel() const;
    // The lookup table may be chosen for a string field of the name size on
    // the work-request table that is not calculated and not one of the
    // fields that always look up people or priorities.
    static bool lookupTableEditable(const TCatalog &catalog, bool workRequestTable, const QString &fieldName,
                                    Engine::FieldType type, int size, bool calculated);
    bool lookupTableEditable() const;
    // The lookup tables offered, a blank entry first.
    QStringList lookupTableChoices() const;
    // The lookup behind a name of the choices; null for none.
    TQuilTableCache *lookupTable(const QString &name) const;

    // The rule's stored values (0 / "" without a rule).
    int intValue(const QString &fieldName) const;
    QString textValue(const QString &fieldName) const;
    // Sets a value of the rule, starting an edit (or a new rule) first;
    // false when the user may not change rules.
    bool setValue(const QString &fieldName, const QVariant &value);

    // The requirement panel's heading for the current field and kind.
    QString requirementHeading() const;
    static QString requirementHeading(const QString &label, int kind);
    // The rule's message lines and condition, the condition bound to the
    // work-request table so that its fields show by their labels.
    TRuleData requirement();
    // Writes lines and condition into Data_ (the rule enters edit, or a new
    // rule starts); nothing is posted. False without the right.
    bool setRequirement(const QStringList &messageLines, const TFilterList &condition);
    bool clearCondition();
    // The work-request table the conditions are on (opened on first use, read-only).
    TFilterTable *workRequests();

    // The commands. `ask`: a save the user did not ask for (leaving the
    // field) is confirmed first; "No" drops the edit and counts as done.
    bool newRule();
    bool editRule();
    bool save(bool ask = false);
    // Asks "Confirm Cancel Changes" when something was changed (and `ask`).
    bool cancel(bool ask = true);
    // Deletes the current field's rule after "Confirm Delete"; a rule marked
    // "Cannot Delete" stays. True when deleted.
    bool deleteRule();
    // Reads the rules and the field list again and tells the windows.
    bool refresh();
    // Closing: a pending edit is saved, dropped or kept (the answer to
    // "Save <title> Rules"); false when the window stays open.
    bool confirmClose();

    // After a change of the table's rules: the rule keeper reloads, and the
    // windows that show the table hear the field set-up changed.
    void announceChange();

private:
    struct TStoredRule
    {
        QString label;
        int flags = 0;
    };

    void openFieldTable();
    void openRuleTable();
    void fillFields();
    void positionRule();
    void installHandlers();
    void beforePost();
    void beforeDelete();
    QString ruleLabel() const;
    bool startEdit();
    bool post();

    TQuilLookupCache &m_lookups;
    QString m_tableName;
    QString m_title;
    TQuilTableCache *m_lookup = nullptr; // the lookup when the table is one
    std::unique_ptr<TFilterTable> m_fieldTable;
    std::unique_ptr<Engine::Table> m_rule;
    std::unique_ptr<Engine::DataSource> m_source;
    std::unique_ptr<TFilterTable> m_workRequests;
    QList<TFieldEntry> m_fields;
    QString m_currentField;
};
