/*
 * Edits the per-field rows of the Rules table for one table or lookup, without any widgets. open
 * resolves the key the rules are kept under, builds a read-only copy of the table for field
 * definitions, and builds a Rules table whose handlers stamp the key, check the Edit Rules right,
 * normalise the key and tell the rule keeper after each change. fillFields joins the table's field
 * names with the stored rules' labels and flags into m_fields. positionRule narrows m_rule to the
 * current field's one key, so controls bound through m_source see that row or an empty form.
 * Commands first settle any pending edit, then refill the list and broadcast to the other windows;
 * m_rule stays null until open has run.
 */
#include "detail/rules_editor.h"

#include "access/permission.h"
#include "core/kest_error.h"
#include "core/message_box.h"
#include "core/window_message.h"
#include "database/catalog.h"
#include "database/catalog_datasets.h"
#include "database/catalog_field_marks.h"
#include "database/catalog_table_defs.h"
#include "database/sql_transactions.h"
#include "detail/rule_control.h"
#include "mainview/quil_lookup_cache.h"
#include "mainview/quil_table_cache.h"
#include "platform/engine/data_source.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/field.h"
#include "platform/engine/table.h"
#include "recordsets/filter_table.h"

#include <QHash>

namespace {

// Rules flag bits.
constexpr int HiddenFlag = 1;
// HiddenFlag drops a field from the list in fillFields; CannotDeleteFlag makes deleteRule refuse.
constexpr int CannotDeleteFlag = 2;

// Every table, field and label match in this file goes through here, so "Owner" and "OWNER" count
// as the same.
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// m_source lives as long as the editor; m_rule stays null until open, so isOpen is false before
// then.
TRulesEditor::TRulesEditor(TQuilLookupCache &lookups)
    : m_lookups(lookups), m_source(std::make_unique<Engine::DataSource>())
{
}

TRulesEditor::~TRulesEditor()
{
    // Clears the source's dataset so it no longer points at m_rule while the members are
    // destroyed.
    m_source->setDataset(nullptr);
}

const TCatalog &TRulesEditor::catalog() const
{
    return m_lookups.catalog();
}

Engine::Database *TRulesEditor::database() const
{
    return m_lookups.database();
}

// --- opening -------------------------------------------------------------------

bool TRulesEditor::open(const QString &tableName, const QString &title, const QString &fieldName)
{
    // save(true) asks first, and a "No" cancels the edit and returns true. Only a failed post
    // keeps the editor on its old table.
    if (isEditing() && !save(true))
        return false;
    // The tables are rebuilt only on the first open or for a different name. Reopening the same
    // table keeps m_rule and only refills the list.
    if (!m_rule || !sameName(tableName, m_tableName)) {
        m_tableName = tableName;
        // A lookup keeps its rules under its own name, whichever table holds its rows.
        m_lookup = m_lookups.isLookupName(tableName) ? m_lookups.CacheFor(tableName) : nullptr;
        if (m_lookup) {
            // The cache is brought current before its TableName becomes the key that the rules are
            // stored under.
            m_lookup->EnsureCurrent();
            m_tableName = m_lookup->TableName();
        }
        // openFieldTable reads m_lookup, so it must run after m_lookup is set above.
        openFieldTable();
        openRuleTable();
    }
    m_title = title;
    fillFields();
    // When this throws, the new tables and title are already in place and the list is empty.
    if (m_fields.isEmpty())
        throw KestError(QStringLiteral("The table '") + m_tableName + QStringLiteral("' has no fields to set rules for."));
    const int index = indexOfField(fieldName);
    // An empty or unlisted fieldName falls back to the first listed field.
    m_currentField = m_fields.at(index >= 0 ? index : 0).fieldName;
    positionRule();
    return true;
}

bool TRulesEditor::isWorkRequestTable() const
{
    return sameName(m_tableName, catalog().tableName(CatalogTable::Log));
}

// A private copy of the table, for its fields only: the program's opening
// set-up gives it the calculated fields and the marks of hidden fields.
void TRulesEditor::openFieldTable()
{
    // A lookup's field definitions come from its physical table, where its rows are stored, while
    // m_tableName holds the name its rules are keyed by.
    const QString physical = m_lookup ? m_lookup->PhysicalTable() : m_tableName;
    auto table = std::make_unique<TFilterTable>(database(), physical);
    table->setReadOnly(true);
    table->open();
    // fieldDef and fillFields call findField on this closed table.
    table->close(); // the fields stay
    m_fieldTable = std::move(table);
}

void TRulesEditor::openRuleTable()
{
    // Detaches before the assignment below destroys the old table, so the source never points at a
    // freed dataset.
    m_source->setDataset(nullptr);
    auto rule = std::make_unique<Engine::Table>(database(), catalog().tableName(CatalogTable::Rules));
    SqlTransactions::install(*rule, *database());
    m_rule = std::move(rule);
    // The handlers are in place before the table reaches the source, so edits made through bound
    // controls already pass through them.
    installHandlers();
    m_source->setDataset(m_rule.get());
}

void TRulesEditor::installHandlers()
{
    const QString rulesTable = catalog().tableName(CatalogTable::Rules);
    // A new row takes the current field's key, upper-cased, so a rule typed into the empty form
    // lands inside the range positionRule set.
    m_rule->onNewRecord = [this](Engine::Dataset &rule) {
        const TFieldNames &f = catalog().fields();
        rule.fieldByName(f.ruleTableName)->setValue(ruleTableName());
        rule.fieldByName(f.ruleFieldName)->setValue(m_currentField.toUpper());
    };
    const auto zero = [this, rulesTable](Engine::Dataset &rule) {
        CatalogDatasets::zeroFields(catalog(), rule, rulesTable);
    };
    // Without the right nothing starts an edit, typing into a control included.
    const auto mayStart = [](Engine::Dataset &) {
        if (!mayEditRules())
            throw Engine::AbortOperation();
    };
    // Both inserts and edits are refused without the right, and afterwards the same zeroFields
    // call runs for both.
    m_rule->beforeInsert = mayStart;
    m_rule->beforeEdit = mayStart;
    m_rule->afterInsert = zero;
    m_rule->afterEdit = zero;
    m_rule->beforePost = [this](Engine::Dataset &) { beforePost(); };
    m_rule->beforeDelete = [this](Engine::Dataset &) { beforeDelete(); };
    // The keeper's revision bump is written in the rule's own transaction:
    // other clients see the stamp move exactly when the rule changed.
    m_rule->afterPost = [this](Engine::Dataset &) { TRuleControl::instance().RulesChanged(ruleTableName()); };
    // A delete tells the rule keeper in the same way a post does.
    m_rule->afterDelete = [this](Engine::Dataset &) { TRuleControl::instance().RulesChanged(ruleTableName()); };
}

// The fields listed, by the labels they show now.
void TRulesEditor::fillFields()
{
    const TFieldNames &f = catalog().fields();
    QHash<QString, TStoredRule> stored; // by upper-cased field name
    {
        // A separate read-only Rules table is used, so m_rule's position and any pending edit are
        // left undisturbed.
        Engine::Table rules(database(), catalog().tableName(CatalogTable::Rules));
        rules.setReadOnly(true);
        rules.open();
        // Ranging on the table key alone yields every rule of this table; the key is upper-case,
        // as beforePost stores it.
        rules.setRange({ruleTableName()}, {ruleTableName()});
        for (rules.first(); !rules.eof(); rules.next()) {
            TStoredRule rule;
            rule.label = rules.fieldByName(f.ruleLabel)->asString().trimmed();
            rule.flags = int(rules.fieldByName(f.ruleFlags)->asInteger());
            // Field names that differ only in case share one entry, and QHash::insert keeps the
            // last row read.
            stored.insert(rules.fieldByName(f.ruleFieldName)->asString().toUpper(), rule);
        }
    }

    // A lookup lists the fields of its own rows (not the shared table's key).
    QStringList names;
    if (m_lookup) {
        for (const TQuilTableCache::TField &field : m_lookup->Fields())
            names << field.name;
    } else {
        names = m_fieldTable->fieldNames();
    }
    // Fields the program hides (a person's password and profile, markers
    // that only feed calculations) get no rules.
    names.removeIf([this](const QString &name) {
        // Names that the field table does not know, such as some lookup fields, have no field and
        // stay in the list.
        const Engine::Field *field = m_fieldTable->findField(name);
        return field && (field->tag() & FieldTags::Hidden);
    });

    const QString valueField = m_lookup ? m_lookup->ValueField() : QString();
    m_fields.clear();
    for (const QString &name : std::as_const(names)) {
        const auto rule = stored.constFind(name.toUpper());
        const bool hasRule = rule != stored.cend();
        // A rule whose flags include bit 1 hides its field; for example, flags 3 skips the field,
        // while flags 2 keeps it listed.
        if (hasRule && (rule->flags & HiddenFlag))
            continue;
        TFieldEntry entry;
        entry.fieldName = name;
        entry.hasRule = hasRule;
        // The label is chosen in this order: the lookup's field label for its value field, then
        // the rule's trimmed label, then a label derived from the name.
        if (m_lookup && sameName(name, valueField) && !m_lookup->FieldLabel().isEmpty())
            entry.label = m_lookup->FieldLabel();
        else if (hasRule && !rule->label.isEmpty())
            entry.label = rule->label;
        else
            entry.label = TFilterTable::labelFromFieldName(name);
        m_fields.append(entry);
    }
}

// The rule table shows the current field's row, or none.
void TRulesEditor::positionRule()
{
    // The table is opened on first use only; later calls just move the range.
    if (!m_rule->isActive())
        m_rule->open();
    // The range starts and ends on the same (table, field) key, so it holds at most that field's
    // rule and is empty when the field has none.
    m_rule->setRange({ruleTableName(), m_currentField.toUpper()}, {ruleTableName(), m_currentField.toUpper()});
    m_rule->first();
}

QString TRulesEditor::listCaption() const
{
    // For example, the title "Work Request" gives "Work Request Fields".
    return m_title + QStringLiteral(" Fields");
}

QString TRulesEditor::caption() const
{
    const QString label = currentLabel();
    if (label.isEmpty())
        return QStringLiteral("Rules");
    // For example, the label "Owner" and the title "Work Request" give "Owner - Work Request
    // Rules". The label is empty when the current field is not listed.
    return label + QStringLiteral(" - ") + m_title + QStringLiteral(" ") + QStringLiteral("Rules");
}

int TRulesEditor::indexOfField(const QString &fieldName) const
{
    // A linear search returns the first case-insensitive match, or -1 when the name is not listed.
    for (int i = 0; i < m_fields.size(); ++i) {
        if (sameName(m_fields.at(i).fieldName, fieldName))
            return i;
    }
    return -1;
}

QString TRulesEditor::currentLabel() const
{
    const int index = currentIndex();
    return index >= 0 ? m_fields.at(index).label : QString();
}

const Engine::Field *TRulesEditor::fieldDef(const QString &fieldName) const
{
    // Returns null before open, and for names the table lacks.
    return m_fieldTable ? m_fieldTable->findField(fieldName) : nullptr;
}

bool TRulesEditor::selectField(const QString &fieldName)
{
    // Returns false before open or for an unlisted field, without touching a pending edit.
    if (!m_rule || indexOfField(fieldName) < 0)
        return false;
    // Choosing the current field again returns true without a save prompt.
    if (sameName(fieldName, m_currentField))
        return true;
    if (isEditing() && !save(true))
        return false;
    // The list's spelling is stored, not the caller's, so later labels and keys match m_fields.
    m_currentField = m_fields.at(indexOfField(fieldName)).fieldName;
    positionRule();
    return true;
}

// --- state ---------------------------------------------------------------------

bool TRulesEditor::hasRule() const
{
    // A row being inserted counts as a rule here but not in hasStoredRule, which only counts a
    // saved row.
    return m_rule && m_rule->isActive() && (isInserting() || !m_rule->isEmpty());
}

bool TRulesEditor::hasStoredRule() const
{
    return m_rule && m_rule->isActive() && !isInserting() && !m_rule->isEmpty();
}

bool TRulesEditor::isEditing() const
{
    return m_rule && m_rule->isEditing();
}

bool TRulesEditor::isInserting() const
{
    return m_rule && m_rule->state() == Engine::DatasetState::Insert;
}

bool TRulesEditor::isModified() const
{
    return isEditing() && m_rule->isModified();
}

bool TRulesEditor::mayEditRules()
{
    return quilPermission().hasRight(RightEditRules);
}

bool TRulesEditor::mayNew() const
{
    // New is allowed when the field has no saved rule, or when a new rule is already under way. It
    // is refused while an existing rule is being edited; that case uses Edit.
    return m_rule && mayEditRules() && (!hasStoredRule() || isInserting()) && !(isEditing() && !isInserting());
}

bool TRulesEditor::mayEdit() const
{
    return mayEditRules() && hasStoredRule() && !isEditing();
}

bool TRulesEditor::mayDelete() const
{
    // Delete has the same conditions as Edit: the right, a saved rule, and no edit pending.
    return mayEditRules() && hasStoredRule() && !isEditing();
}

// --- lookups ---------------------------------------------------------------------

bool TRulesEditor::isLookupValueField() const
{
    return m_lookup && sameName(m_currentField, m_lookup->ValueField());
}

QString TRulesEditor::lookupFieldLabel() const
{
    return m_lookup ? m_lookup->FieldLabel() : QString();
}

bool TRulesEditor::lookupTableEditable(const TCatalog &catalog, bool workRequestTable, const QString &fieldName,
                                       Engine::FieldType type, int size, bool calculated)
{
    // For example, a non-calculated string field of CatalogSizes::Name on the Log table passes
    // this check, and the list below decides.
    if (!workRequestTable || calculated || type != Engine::FieldType::String || size != CatalogSizes::Name)
        return false;
    // These always look up people, or the priorities with their own order.
    const TFieldNames &f = catalog.fields();
    return !QStringList{f.owner, f.coOwner, f.closedBy, f.author, f.priority}.contains(fieldName, Qt::CaseInsensitive);
}

bool TRulesEditor::lookupTableEditable() const
{
    const Engine::Field *field = fieldDef(m_currentField);
    return field
        && lookupTableEditable(catalog(), isWorkRequestTable(), field->fieldName(), field->dataType(), field->size(),
                               field->isCalculated());
}

QStringList TRulesEditor::lookupTableChoices() const
{
    // The leading blank entry lets the user choose no lookup. The people table comes before the
    // catalog's lookups, and names already added are skipped case-insensitively.
    QStringList names{QString()};
    for (const QString &name :
         QStringList{catalog().tableName(CatalogTable::People)} + catalog().lookupTablesWithCustom()) {
        if (m_lookups.isLookupName(name) && !names.contains(name, Qt::CaseInsensitive))
            names << name;
    }
    return names;
}

TQuilTableCache *TRulesEditor::lookupTable(const QString &name) const
{
    // The name is trimmed first, so a blank or unknown choice gives null.
    if (name.trimmed().isEmpty() || !m_lookups.isLookupName(name.trimmed()))
        return nullptr;
    return m_lookups.CacheFor(name.trimmed());
}

// --- values ----------------------------------------------------------------------

int TRulesEditor::intValue(const QString &fieldName) const
{
    // Without a rule the result is 0, so controls show an empty form; fieldByName is only reached
    // when a row exists or is being inserted.
    if (!hasRule())
        return 0;
    return int(m_rule->fieldByName(fieldName)->asInteger());
}

QString TRulesEditor::textValue(const QString &fieldName) const
{
    if (!hasRule())
        return QString();
    return m_rule->fieldByName(fieldName)->asString();
}

bool TRulesEditor::startEdit()
{
    if (!m_rule || !mayEditRules())
        return false;
    if (isEditing())
        return true;
    try {
        m_rule->edit(); // inserts when the field has no rule yet
    } catch (const Engine::AbortOperation &) {
        return false;
    } catch (const KestError &error) {
        messageBox(QStringLiteral("Cannot Edit"), error.message(), MsgIconStop);
        return false;
    }
    // The result is the actual state, in case edit() returned without entering an edit.
    return isEditing();
}

bool TRulesEditor::setValue(const QString &fieldName, const QVariant &value)
{
    if (!startEdit())
        return false;
    // The value is set only after startEdit, so the right check in the before-handlers has already
    // run.
    m_rule->fieldByName(fieldName)->setValue(value);
    return true;
}

// --- requirement ---------------------------------------------------------------

QString TRulesEditor::requirementHeading(const QString &label, int kind)
{
    // kind follows RequiredKind. Never, 0 from a field without a rule, and any unknown value all
    // give "not required".
    switch (kind) {
    case Conditionally:
        return QStringLiteral(" ") + label + QStringLiteral(" is required when:");
    case Always:
        return QStringLiteral(" ") + label + QStringLiteral(" is always required");
    default:
        return QStringLiteral(" ") + label + QStringLiteral(" is not required");
    }
}

QString TRulesEditor::requirementHeading() const
{
    return requirementHeading(currentLabel(), intValue(catalog().fields().ruleRequired));
}

TFilterTable *TRulesEditor::workRequests()
{
    // The table is opened once on first use and kept. Display labels are rewritten only where the
    // label still equals the raw field name.
    if (!m_workRequests) {
        auto table = std::make_unique<TFilterTable>(database(), catalog().tableName(CatalogTable::Log));
        table->setReadOnly(true);
        table->open();
        // Conditions show fields by the labels lists use.
        for (const auto &field : table->fields()) {
            if (field->displayLabel() == field->fieldName())
                field->setDisplayLabel(TFilterTable::labelFromFieldName(field->fieldName()));
        }
        m_workRequests = std::move(table);
    }
    return m_workRequests.get();
}

TRuleData TRulesEditor::requirement()
{
    TFilterTable *requests = workRequests();
    // The predicate is true for names found on the work-request table; the bound condition then
    // shows those fields by their labels.
    TRuleData data = readRuleData(textValue(catalog().fields().data),
                                  [requests](const QString &name) { return requests->findField(name) != nullptr; });
    data.condition.Bind(requests);
    return data;
}

bool TRulesEditor::setRequirement(const QStringList &messageLines, const TFilterList &condition)
{
    const QString text = writeRuleData(messageLines, condition);
    // The text goes into the Data field through setValue, which starts an edit or a new rule.
    return setValue(catalog().fields().data, text);
}

bool TRulesEditor::clearCondition()
{
    // Keeps the message lines and writes an empty condition.
    return setRequirement(requirement().messageLines, TFilterList());
}

// --- commands --------------------------------------------------------------------

bool TRulesEditor::newRule()
{
    if (!mayNew())
        return false;
    // A new rule already under way returns true without restarting it.
    if (isInserting())
        return true;
    return startEdit();
}

bool TRulesEditor::editRule()
{
    if (!mayEdit())
        return false;
    return startEdit();
}

// The label the rule gives its field: its own, else the derived one.
QString TRulesEditor::ruleLabel() const
{
    // The lookup's value field uses the label the list shows, which m_fields took from the
    // lookup's properties when that label was set.
    if (isLookupValueField())
        return currentLabel();
    const QString label = m_rule->fieldByName(catalog().fields().ruleLabel)->asString().trimmed();
    return label.isEmpty() ? TFilterTable::labelFromFieldName(m_currentField) : label;
}

// Every post passes here, whatever started it.
void TRulesEditor::beforePost()
{
    const TFieldNames &f = catalog().fields();
    // The right is checked again here, because a post can start from a bound control as well as
    // from a command.
    if (!mayEditRules()) {
        messageBox(QStringLiteral("Cannot Save"), QStringLiteral("Changing field rules needs the Edit Rules right."),
                   MsgIconStop);
        throw Engine::AbortOperation();
    }
    const QString label = ruleLabel();
    // The label is compared, trimmed and case-insensitively, with every other listed field. For
    // example, giving field X the label "Owner" while field Y lists "Owner" aborts the post;
    // hidden fields are not in m_fields and are not compared.
    if (!label.isEmpty()) {
        for (const TFieldEntry &entry : std::as_const(m_fields)) {
            if (sameName(entry.fieldName, m_currentField) || !sameName(entry.label.trimmed(), label))
                continue;
            messageBox(QStringLiteral("Duplicate Field Name"),
                       QStringLiteral("'") + label + QStringLiteral("' has already been used for the ")
                           + QStringLiteral("\r") + QStringLiteral("'") + entry.fieldName + QStringLiteral("' Field.")
                           + QStringLiteral("\r\r") + QStringLiteral("You must use a different Field Label.")
                           + QStringLiteral("\r"),
                       MsgIconStop);
            throw Engine::AbortOperation();
        }
    }
    // The key as the rules are looked up by.
    Engine::Field *table = m_rule->fieldByName(f.ruleTableName);
    Engine::Field *field = m_rule->fieldByName(f.ruleFieldName);
    // The key is upper-cased so that the upper-case ranges in fillFields and positionRule find the
    // row again.
    if (table->asString() != table->asString().toUpper())
        table->setValue(table->asString().toUpper());
    if (field->asString() != field->asString().toUpper())
        field->setValue(field->asString().toUpper());
    Engine::Field *flags = m_rule->fieldByName(f.ruleFlags);
    // Null flags are stored as 0, so the bit tests in fillFields and deleteRule read a number.
    if (flags->isNull())
        flags->setValue(0);
}

void TRulesEditor::beforeDelete()
{
    // Deletes are checked against the right too, whatever started them.
    if (!mayEditRules()) {
        messageBox(QStringLiteral("Cannot Delete"), QStringLiteral("Changing field rules needs the Edit Rules right."),
                   MsgIconStop);
        throw Engine::AbortOperation();
    }
}

bool TRulesEditor::post()
{
    try {
        m_rule->post();
    } catch (const Engine::AbortOperation &) {
        return false;
    } catch (const KestError &error) {
        messageBox(QStringLiteral("Cannot Save"), error.message(), MsgIconStop);
        return false;
    }
    return true;
}

bool TRulesEditor::save(bool ask)
{
    if (!isEditing())
        return true;
    if (ask) {
        const int answer = messageBox(QStringLiteral("Confirm Save Changes"),
                                      QStringLiteral("Save changes to this record?"), MsgIconQuestion, MsgButtons::YesNo);
        // Any answer but Yes cancels the edit and counts as done, so the caller may move on.
        if (answer != IdYes) {
            m_rule->cancel();
            return true;
        }
    }
    if (!post())
        return false;
    // The list is refilled so new labels and hasRule flags show before the other windows are told.
    fillFields();
    announceChange();
    return true;
}

bool TRulesEditor::cancel(bool ask)
{
    if (!isEditing())
        return true;
    // The user is asked only when ask is set and something changed; an unmodified edit is dropped
    // silently.
    if (ask && isModified()
        && messageBox(QStringLiteral("Confirm Cancel Changes"), QStringLiteral("Cancel changes to this record?"),
                      MsgIconQuestion, MsgButtons::YesNo)
            != IdYes)
        return false;
    m_rule->cancel();
    return true;
}

bool TRulesEditor::deleteRule()
{
    if (!hasStoredRule())
        return false;
    // Deleting is refused while an edit is pending, or when there is no saved rule, without a
    // message.
    if (isEditing())
        return false;
    // Flag bit 2 marks rules that must stay.
    if (m_rule->fieldByName(catalog().fields().ruleFlags)->asInteger() & CannotDeleteFlag) {
        messageBox(QStringLiteral("Cannot Delete"), QStringLiteral("Cannot delete this rule."), MsgIconStop);
        return false;
    }
    if (messageBox(QStringLiteral("Confirm Delete"), QStringLiteral("Are you sure you want to delete this record?"),
                   MsgIconQuestion, MsgButtons::YesNo)
        != IdYes)
        return false;
    try {
        m_rule->remove();
    } catch (const Engine::AbortOperation &) {
        return false;
    } catch (const KestError &error) {
        messageBox(QStringLiteral("Cannot Delete"), error.message(), MsgIconStop);
        return false;
    }
    // The list is refilled because the deleted rule may have hidden its field or given it a label.
    fillFields();
    announceChange();
    return true;
}

bool TRulesEditor::refresh()
{
    if (!m_rule)
        return false;
    if (isEditing() && !save(true))
        return false;
    // The rule keeper is told even when nothing changed, so its cache reloads before the list is
    // read again.
    TRuleControl::instance().RulesChanged(ruleTableName());
    fillFields();
    // If a rule now hides the current field, the editor moves to the first listed one; with an
    // empty list the old name stays.
    if (indexOfField(m_currentField) < 0 && !m_fields.isEmpty())
        m_currentField = m_fields.first().fieldName;
    positionRule();
    announceChange();
    return true;
}

bool TRulesEditor::confirmClose()
{
    if (!isEditing())
        return true;
    const int answer = messageBox(QStringLiteral("Save ") + m_title + QStringLiteral(" ") + QStringLiteral("Rules"),
                                  QStringLiteral("Do you want to save the changes you made to ") + QStringLiteral("'")
                                      + currentLabel() + QStringLiteral("'") + QStringLiteral("?"),
                                  MsgIconQuestion, MsgButtons::YesNoCancel);
    // Yes saves without asking a second time; No drops the edit; Cancel returns false and keeps
    // the window open.
    if (answer == IdYes)
        return save(false);
    if (answer == IdNo) {
        m_rule->cancel();
        return true;
    }
    return false;
}

void TRulesEditor::announceChange()
{
    using KestWindows::Role;
    // A change on the work-request table reaches the detail, main, report, list and chart windows,
    // and lookup editors hear that a lookup table changed. Other tables reach only lookup editors
    // and reports.
    if (isWorkRequestTable()) {
        KestWindows::broadcast({Role::Detail, Role::Main, Role::Report, Role::List, Role::Chart},
                               KestMessage::FieldSetupChanged);
        KestWindows::broadcast(Role::LookupEditor, KestMessage::LookupTableChanged);
    } else {
        KestWindows::broadcast({Role::LookupEditor, Role::Report}, KestMessage::FieldSetupChanged);
    }
}
