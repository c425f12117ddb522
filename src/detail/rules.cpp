/*
 * Keeps the field rules of one table and applies them to a dataset and to the controls of the
 * window showing it. ensureLoaded decides whether to read again, load rebuilds the rule list from
 * the Rules rows through LoadRuleInfo, and rules for fields without a row are made on demand by
 * ruleFor. Applying sets labels, visibility, hints, letter case and protection. The save-time
 * checks then read the bound controls' text and the fields' values. Conditional requirements are
 * bound lazily to whichever dataset is being checked. Values the program itself put into fields
 * are kept per dataset, so CheckProtected does not count them as user changes until
 * ForgetProgramValues drops them.
 */
#include "detail/rules.h"

#include "access/permission.h"
#include "core/kest_error.h"
#include "core/trace.h"
#include "database/catalog.h"
#include "database/catalog_field_marks.h"
#include "detail/rule_control.h"
#include "detail/rule_data.h"
#include "detail/rule_window.h"
#include "mainview/quil_lookup_cache.h"
#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/field.h"
#include "platform/engine/identifiers.h"
#include "platform/engine/query.h"
#include "recordsets/filter_table.h"

#include <algorithm>

using Engine::FieldType;

namespace {

const QString TraceCaption = QStringLiteral("Rules");

// Every lookup key in this file goes through here, so "status", "Status" and "STATUS" all find the
// same rule and control.
QString keyOf(const QString &fieldName)
{
    return fieldName.toUpper();
}

// Display updates of the dataset's controls are held for the scope.
class ControlsHeld
{
public:
    // Display updates are disabled here and enabled again in the destructor, even when an
    // exception leaves the scope. The dataset must outlive the guard.
    explicit ControlsHeld(Engine::Dataset *dataset) : m_dataset(dataset) { m_dataset->disableControls(); }
    ~ControlsHeld() { m_dataset->enableControls(); }
    ControlsHeld(const ControlsHeld &) = delete;
    ControlsHeld &operator=(const ControlsHeld &) = delete;

private:
    Engine::Dataset *m_dataset;
};

// Both SmallInt and Boolean fields are treated as yes/no fields for emptiness.
bool isYesNoType(FieldType type)
{
    return type == FieldType::SmallInt || type == FieldType::Boolean;
}

// A yes/no text that means "no" or nothing: empty, 0, False, No.
bool isYesNoEmpty(const QString &text)
{
    // Some traced cases: "  " and "" are empty; " 0.0 " parses as the number 0 and is empty; "No"
    // and "FALSE" are empty; "2" and "yes" are not.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    bool isNumber = false;
    const double number = trimmed.toDouble(&isNumber);
    if (isNumber)
        return number == 0;
    return trimmed.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0
        || trimmed.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0;
}

// Two values of a field that are the same for the protection check: equal,
// or both empty (null, blank text, and for yes/no fields 0).
bool sameValue(const QVariant &a, const QVariant &b, FieldType type)
{
    // A null is empty for any type. Blank text counts only for text types, and a "no" value counts
    // only for yes/no types. A numeric 0 in a number field is a value.
    const auto empty = [type](const QVariant &value) {
        if (value.isNull())
            return true;
        if (isYesNoType(type))
            return isYesNoEmpty(value.toString());
        if (Engine::isTextType(type))
            return value.toString().isEmpty();
        return false;
    };
    const bool aEmpty = empty(a);
    const bool bEmpty = empty(b);
    // When either side is empty, the two are the same only when both are. For a text field, null
    // and "" match, while null and "x" differ.
    if (aEmpty || bEmpty)
        return aEmpty == bEmpty;
    if (Engine::isNumericType(type) || Engine::isDateType(type) || type == FieldType::Boolean)
        return a.toDouble() == b.toDouble();
    return a.toString() == b.toString();
}

QString flagText(bool flag)
{
    return flag ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

// The table name is upper-cased once, so the revision name and the lookup-table comparisons use a
// single spelling.
TRules::TRules(TRuleControl &owner, const QString &tableName) : m_owner(owner), m_tableName(tableName.toUpper()) {}

TRules::~TRules() = default;

TQuilFieldRule *TRules::findRule(const QString &fieldName) const
{
    // QHash::value with a nullptr default gives null for a field that has no rule yet.
    return m_byName.value(keyOf(fieldName), nullptr);
}

TQuilFieldRule &TRules::ruleFor(const QString &fieldName)
{
    if (TQuilFieldRule *found = findRule(fieldName))
        return *found;
    // m_rules owns the rule and m_byName holds a raw pointer to it. That pointer stays valid when
    // the vector grows, because only the unique_ptr moves. The two containers must be cleared
    // together, as load does.
    auto made = std::make_unique<TQuilFieldRule>(fieldName);
    TQuilFieldRule *rule = made.get();
    m_rules.push_back(std::move(made));
    m_byName.insert(keyOf(fieldName), rule);
    return *rule;
}

// --- loading ---------------------------------------------------------------

bool TRules::isLookupName(const QString &name) const
{
    // When the lookup cache exists, it alone answers. Otherwise the catalog is asked, and a blank
    // name is never a lookup.
    if (const TQuilLookupCache *cache = TQuilLookupCache::instance())
        return cache->isLookupName(name);
    const TCatalog &catalog = m_owner.catalog();
    const QString trimmed = name.trimmed();
    return !trimmed.isEmpty() && (catalog.isLookupTable(trimmed) || catalog.isCustomLookupTable(trimmed));
}

void TRules::ensureLoaded(Engine::Dataset *dataset)
{
    // Once the rules are loaded, they are read again only when there are revisions and the stamp
    // is no longer current. Without revisions, the loaded rules stay until clearLoaded.
    if (m_loaded) {
        TQuilRevisions *revisions = m_owner.revisions();
        if (!revisions)
            return;
        try {
            if (revisions->IsCurrent(TRuleControl::revisionName(m_tableName)).current)
                return;
        } catch (const Engine::EngineError &error) {
            // The stamp cannot be read now: keep the rules in hand.
            trace(TraceCaption, QStringLiteral("%1: revision not read: %2").arg(m_tableName, error.message()));
            return;
        }
        trace(TraceCaption, QStringLiteral("%1: rules changed elsewhere, reading them again").arg(m_tableName));
    }
    load(dataset);
}

void TRules::load(Engine::Dataset *dataset)
{
    // The rules are marked loaded before anything is read. A failing query therefore still counts
    // as a load, and the rules are not tried again until the stamp moves or clearLoaded is called.
    m_rules.clear();
    m_byName.clear();
    // Resetting this makes requiredNow bind every condition again to the next dataset it checks.
    m_conditionDataset = nullptr;
    m_loaded = true;

    // The stamp is read before the rows, so a change made meanwhile is seen
    // at the next check.
    TQuilRevisions *revisions = m_owner.revisions();
    m_lastLoad = revisions ? revisions->now() : QDateTime::currentDateTime();
    const QString revisionName = TRuleControl::revisionName(m_tableName);
    std::optional<double> revision;
    if (revisions) {
        try {
            // Only the latest stamp is kept here. It is reported through Loaded further down, and
            // only if it was read.
            revision = revisions->IsCurrent(revisionName).latest;
        } catch (const Engine::EngineError &error) {
            trace(TraceCaption, QStringLiteral("%1: revision not read: %2").arg(m_tableName, error.message()));
        }
    }

    Engine::Database *database = m_owner.database();
    // Without a database, the function returns before the sort and the rebinding of controls.
    // Controls are then bound only as applyToField makes rules.
    if (!database)
        return;
    const TCatalog &catalog = m_owner.catalog();
    const TFieldNames &f = catalog.fields();
    try {
        // The names are formatted into the SQL text, so they go through checkedIdentifier. The
        // table name, by contrast, is bound as a parameter.
        const QString table = Engine::checkedIdentifier(catalog.tableName(CatalogTable::Rules));
        const QString tableField = Engine::checkedIdentifier(f.ruleTableName);
        const QString fieldField = Engine::checkedIdentifier(f.ruleFieldName);
        Engine::Query query(database, QStringLiteral("SELECT * FROM %1 WHERE %2 = :name ORDER BY %2, %3")
                                          .arg(table, tableField, fieldField));
        query.setParam(QStringLiteral("name"), m_tableName, FieldType::String);
        query.open();
        // The query itself serves as the row: LoadRuleInfo reads its current record.
        for (query.first(); !query.eof(); query.next())
            LoadRuleInfo(query, dataset);
    } catch (const Engine::EngineError &error) {
        // What was read so far stays.
        trace(TraceCaption, QStringLiteral("%1: rules not read: %2").arg(m_tableName, error.message()));
    } catch (const KestError &error) {
        trace(TraceCaption, QStringLiteral("%1: rules not read: %2").arg(m_tableName, error.message()));
    }
    // Key order as the program compares, whatever collation the server sorts by.
    std::stable_sort(m_rules.begin(), m_rules.end(), [](const auto &a, const auto &b) {
        // The sort compares upper-cased names by code unit. "AZ" therefore sorts before "A_B",
        // because 'Z' (0x5A) is below '_' (0x5F). stable_sort keeps rows with equal keys in the
        // order they were read.
        return QString::compare(keyOf(a->FieldName), keyOf(b->FieldName), Qt::CaseSensitive) < 0;
    });
    if (revisions && revision)
        revisions->Loaded(revisionName, *revision);
    // The window's controls stay bound across a reload.
    for (const auto &[key, control] : m_controls) {
        // ruleFor also makes a rule when no stored row names a control's field, so each held
        // control is bound again after a reload.
        TQuilFieldRule &rule = ruleFor(key);
        rule.Control = control.get();
        rule.ControlReadOnlyByItself = control->isReadOnlyByItself();
    }
}

void TRules::LoadRuleInfo(const Engine::Dataset &row, Engine::Dataset *dataset)
{
    TCatalog &catalog = m_owner.catalog();
    const TFieldNames &f = catalog.fields();
    const auto value = [&row](const QString &name) -> QVariant {
        const Engine::Field *field = row.findField(name);
        return field ? field->value() : QVariant();
    };

    // A row without a field name is skipped, because it has no rule to fill.
    const QString stored = value(f.ruleFieldName).toString().trimmed();
    if (stored.isEmpty()) {
        trace(TraceCaption, QStringLiteral("%1: a rule without a field name is skipped").arg(m_tableName));
        return;
    }
    // Stored names may be logical ("_STATUS") or as the table spells them.
    QString name = CatalogNames::storedFieldName(stored);
    const Engine::Field *field = dataset ? dataset->findField(name) : nullptr;
    if (!field && dataset && dataset->findField(stored)) {
        name = stored;
        field = dataset->findField(stored);
    }
    if (field)
        name = field->fieldName();

    TQuilFieldRule &rule = ruleFor(name);
    rule.Stored = true;
    rule.AccessLevel = RuleValues::accessLevel(value(f.ruleProtected));
    rule.Calendar = value(f.ruleCalendar).toInt() > 0;
    rule.CharCase = RuleValues::charCase(value(f.ruleCharCase));
    // FieldType is set only when the Rules table has that column. Otherwise the rule keeps its
    // previous value.
    if (row.findField(f.ruleFieldType))
        rule.FieldType = value(f.ruleFieldType).toInt();

    QString lookup = value(f.ruleLookupTable).toString().trimmed();
    // A lookup into the rule's own table, or into a name that is not a lookup, is cleared. The
    // rule then acts as if no lookup was given.
    if (lookup.compare(m_tableName, Qt::CaseInsensitive) == 0) {
        lookup.clear();
    } else if (!lookup.isEmpty() && !isLookupName(lookup)) {
        trace(TraceCaption, QStringLiteral("%1.%2: ignored lookup table \"%3\": not a lookup table")
                                .arg(m_tableName, name, lookup));
        lookup.clear();
    }
    rule.LookupTable = lookup;
    // Fields looked up in People hold login names, as the user stamps do.
    if (!lookup.isEmpty() && lookup.compare(catalog.tableName(CatalogTable::People), Qt::CaseInsensitive) == 0
        && m_tableName.compare(catalog.tableName(CatalogTable::Log), Qt::CaseInsensitive) == 0)
        catalog.addUserStampField(name);

    rule.Default = value(f.ruleDefault).toString();
    rule.Hint = value(f.ruleHint).toString();
    rule.Flags = RuleValues::flags(value(f.ruleFlags));
    rule.Hidden = rule.testFlags(RuleFlagHidden);

    // When there is no dataset, or it has no fields, isField stays an empty function and is passed
    // to readRuleData as is.
    std::function<bool(const QString &)> isField;
    if (dataset && dataset->fieldCount() > 0)
        isField = [dataset](const QString &candidate) { return dataset->findField(candidate) != nullptr; };
    TRuleData data = readRuleData(value(f.data).toString(), isField);
    rule.MessageLines = data.messageLines;
    rule.Condition = data.condition;
    // A condition that came back bound is unbound here. bindCondition binds it later, to the
    // dataset being checked.
    rule.Condition.setCombinedList(true);
    if (rule.Condition.dataset())
        rule.Condition.Bind(nullptr);

    const QString label = value(f.ruleLabel).toString().trimmed();
    Engine::Field *target = dataset ? dataset->findField(name) : nullptr;
    // A given label is remembered in m_relabelled, so LabelsOnly can restore the derived label if
    // the rule's label is later cleared.
    if (!label.isEmpty()) {
        rule.Label = label;
        rule.LabelGiven = true;
        m_relabelled.insert(keyOf(name));
        if (target)
            target->setDisplayLabel(label);
    } else {
        // Without a given label, the rule's label is the one derived from the field name.
        rule.LabelGiven = false;
        rule.Label = TFilterTable::labelFromFieldName(name);
        if (target) {
            target->setDisplayLabel(target->fieldName());
            target->setDisplayLabel(TFilterTable::labelFromFieldName(target->fieldName()));
        }
    }
    rule.StoredRequired = RuleValues::requiredKind(value(f.ruleRequired));
}

// --- applying --------------------------------------------------------------

void TRules::ApplyToDatasetAndWindow(Engine::Dataset *dataset, std::shared_ptr<TRuleWindow> window,
                                     const TApplyOptions &options)
{
    if (!dataset)
        return;
    // The guard covers the whole apply, including any loading done by ensureLoaded.
    ControlsHeld held(dataset);
    ensureLoaded(dataset);
    // Every rule lets go of its old control before m_controls is replaced. Replacing m_controls
    // frees the old controls, so no rule is left pointing at a freed one. A null window keeps the
    // previous window and controls.
    if (window) {
        // A window applied anew: the old one's controls are let go first.
        for (const auto &rule : m_rules) {
            rule->Control = nullptr;
            rule->ControlReadOnlyByItself = false;
        }
        m_controls = window->mapControls();
        m_window = std::move(window);
        // A new window starts with no "*" markers shown.
        m_markersShown = false;
    }
    // applyToField goes through ruleFor, so after an apply every field of the dataset has a rule.
    for (const auto &field : dataset->fields())
        applyToField(*field, *dataset, options);
    // Conditions are bound afresh to this dataset when next tested.
    m_conditionDataset = nullptr;
}

// The field's rule is made if it has none. Its label may be replaced by the lookup definition's
// label, and the window's control for the field is bound if it is not bound yet.
void TRules::applyToField(Engine::Field &field, Engine::Dataset &dataset, const TApplyOptions &options)
{
    // The match is case-insensitive. The lookup label replaces the rule's label on every apply
    // that passes it.
    const bool isLookupValue = !options.lookupValueField.isEmpty()
        && field.fieldName().compare(options.lookupValueField, Qt::CaseInsensitive) == 0;
    TQuilFieldRule &rule = ruleFor(field.fieldName());
    if (isLookupValue && !options.lookupValueLabel.isEmpty())
        rule.Label = options.lookupValueLabel;

    // Controls are bound only when a window with controls is held. A control that is already bound
    // is kept.
    const bool bindNow = m_window != nullptr && !m_controls.empty();
    if (bindNow) {
        const auto found = m_controls.find(keyOf(field.fieldName()));
        if (found != m_controls.end() && !rule.Control) {
            rule.Control = found->second.get();
            rule.ControlReadOnlyByItself = rule.Control->isReadOnlyByItself();
        }
    }

    if (rule.Label.isEmpty())
        rule.Label = TFilterTable::labelFromFieldName(field.fieldName());
    field.setDisplayLabel(rule.Label);
    if (rule.Hidden)
        field.setVisible(false);

    TRuleBoundControl *control = rule.Control;
    if (!control)
        return;
    control->setLabelText(rule.Label);
    control->setHint(rule.Hint);
    if (control->kind() == TRuleBoundControl::Kind::Edit || control->kind() == TRuleBoundControl::Kind::LookupCombo)
        control->setCharCase(rule.CharCase);

    // For a control that is read-only by itself, the label, hint and case are still set, but the
    // protection is left alone.
    if (rule.ControlReadOnlyByItself)
        return;
    const bool protectedField = fieldProtected(field, dataset);
    control->setReadOnly(protectedField);
    control->setProtectedLook(protectedField);
}

bool TRules::fieldProtected(const Engine::Field &field, const Engine::Dataset &dataset) const
{
    // A field counts as protected for any of these reasons: the rule protects it for this user, it
    // is calculated, the dataset cannot be modified, the field is read-only, or its tag carries
    // the Maintained bit.
    return IsProtected(field.fieldName()) || field.isCalculated() || !dataset.canModify() || field.isReadOnly()
        || (field.tag() & FieldTags::Maintained) != 0;
}

void TRules::LabelsOnly(Engine::Dataset *dataset)
{
    if (!dataset)
        return;
    ensureLoaded(dataset);
    for (const auto &field : dataset->fields()) {
        // findRule is used here, so no rules are made. Controls are never touched; only display
        // labels and visibility change.
        const TQuilFieldRule *rule = findRule(field->fieldName());
        if (rule && rule->LabelGiven)
            field->setDisplayLabel(rule->Label);
        else if (m_relabelled.contains(keyOf(field->fieldName())))
            field->setDisplayLabel(TFilterTable::labelFromFieldName(field->fieldName()));
        if (rule && rule->Hidden)
            field->setVisible(false);
    }
}

// --- on save -----------------------------------------------------------------

void TRules::bindCondition(TQuilFieldRule &rule, Engine::Dataset *dataset)
{
    TFilterList &condition = rule.Condition;
    condition.setCombinedList(true);
    condition.Bind(dataset);
    // The values being typed: a shown field's control text, else the record's.
    condition.setValueProvider([this](const Engine::Dataset *bound, const QString &fieldName) -> QString {
        if (const TQuilFieldRule *other = findRule(fieldName); other && other->Control)
            return other->Control->text();
        const Engine::Field *field = bound ? bound->findField(fieldName) : nullptr;
        return field ? field->text() : QString();
    });
    // Items whose field did not bind are marked unknown and traced for each rule.
    for (int i = 0; i < condition.count(); ++i) {
        TFilteritem &item = condition.item(i);
        if (item.field)
            continue;
        // A condition on a field the dataset lacks never holds.
        item.unknownField = true;
        trace(TraceCaption, QStringLiteral("%1.%2: the condition's field \"%3\" is not in the dataset; it never matches")
                                .arg(m_tableName, rule.FieldName, item.fieldName));
    }
}

QString TRules::controlText(const TQuilFieldRule &rule) const
{
    return rule.Control ? rule.Control->text() : QString();
}

bool TRules::isEmptyText(const TQuilFieldRule &rule, const Engine::Field *field, const QString &text) const
{
    Q_UNUSED(rule);
    // The catalog's type is used, with the field's data type as fallback; without a field, the
    // text is treated as text. So "0" is empty for a yes/no field, and "   " is empty for any
    // text.
    const FieldType type = field ? m_owner.catalog().fieldType(m_tableName, field->fieldName(), field->dataType())
                                 : FieldType::String;
    if (isYesNoType(type))
        return isYesNoEmpty(text);
    // Blanks alone are no value.
    return text.trimmed().isEmpty();
}

bool TRules::requiredNow(TQuilFieldRule &rule, Engine::Dataset *dataset, bool *matched)
{
    // RuleAlwaysRequired returns true and leaves `matched` untouched. Other kinds besides the
    // conditional one give false.
    switch (rule.RequiredKind()) {
    case RuleAlwaysRequired: return true;
    case RuleConditionallyRequired: {
        // All conditional rules are rebound together whenever this rule's condition or the shared
        // dataset differs. This way every condition tests the same dataset and reads through the
        // same value provider.
        if (rule.Condition.dataset() != dataset || m_conditionDataset != dataset) {
            for (const auto &each : m_rules) {
                if (each->RequiredKind() == RuleConditionallyRequired)
                    bindCondition(*each, dataset);
            }
            m_conditionDataset = dataset;
        }
        const bool holds = rule.Condition.Matches();
        if (matched)
            *matched = holds;
        return holds;
    }
    default: return false;
    }
}

QString TRules::requiredMessage(const TQuilFieldRule &rule, const Engine::Field *field) const
{
    // The field's current display label is preferred over the rule's label. A conditional rule
    // appends its message lines after two "\r", joined by "\r".
    const QString label = field ? field->displayLabel() : rule.Label;
    QString message = QStringLiteral("The '") + label + QStringLiteral("' field is required.");
    if (rule.RequiredKind() == RuleConditionallyRequired)
        message += QStringLiteral("\r\r") + rule.MessageLines.join(u'\r');
    return message;
}

TRuleBoundControl *TRules::CheckRequired(Engine::Dataset *dataset)
{
    // The message and the missing field are cleared first, so a run that finds nothing leaves both
    // empty.
    m_message.clear();
    m_missingField.clear();
    if (!dataset)
        return nullptr;
    // Rules are checked in m_rules order: the sorted stored rules first, then the rules made on
    // demand in the order they were made. The check stops at the first violation, so rules after
    // it keep their previous tab marks.
    for (const auto &each : m_rules) {
        TQuilFieldRule &rule = *each;
        TRuleBoundControl *control = rule.Control;
        // Fields that are not shown (or whose window is gone) are not enforced.
        if (!control || !control->widget())
            continue;
        const int kind = rule.RequiredKind();
        bool violated = false;
        if (kind != RuleNotRequired) {
            const Engine::Field *field = dataset->findField(rule.FieldName);
            const bool empty = isEmptyText(rule, field, controlText(rule));
            const QString message = requiredMessage(rule, field);
            // `matched` starts true because requiredNow leaves it untouched for always-required
            // rules. Those rules then fail on emptiness alone.
            bool matched = true;
            requiredNow(rule, dataset, &matched);
            if (kind == RuleConditionallyRequired)
                trace(QStringLiteral("Cond Mand"), QStringLiteral("%1 mandmsg= %2").arg(flagText(matched), message));
            violated = empty && matched;
            if (violated) {
                m_message = message;
                m_missingField = rule.FieldName;
                if (control->hasTabPage()) {
                    control->activateTabPage();
                    control->setTabPageMarked(true);
                }
                return control;
            }
        }
        // Clearing the tab mark here also covers rules that are not required, so a page marked
        // earlier loses its mark once its field passes.
        if (control->hasTabPage())
            control->setTabPageMarked(false);
    }
    return nullptr;
}

void TRules::MarkRequired(Engine::Dataset *dataset)
{
    if (!dataset)
        return;
    // While the dataset is edited, each bound control is marked as the rule decides now. This can
    // bind the conditional rules to this dataset.
    if (dataset->isEditing()) {
        for (const auto &rule : m_rules) {
            if (rule->Control)
                rule->Control->setRequiredMark(requiredNow(*rule, dataset));
        }
        m_markersShown = true;
    } else if (m_markersShown) {
        for (const auto &rule : m_rules) {
            if (rule->Control)
                rule->Control->setRequiredMark(false);
        }
        m_markersShown = false;
    }
}

void TRules::FillDefaults(Engine::Dataset *dataset)
{
    if (!dataset || !dataset->isEditing())
        return;
    // The dataset's note table is made if absent. CheckProtected reads the same table.
    QHash<QString, QVariant> &notes = m_programValues[dataset];
    for (const auto &rule : m_rules) {
        if (rule->Default.isEmpty())
            continue;
        Engine::Field *field = dataset->findField(rule->FieldName);
        // Only fields that exist, are not calculated and have empty text are filled. Text the user
        // typed is never overwritten.
        if (!field || field->isCalculated() || !field->text().isEmpty())
            continue;
        try {
            field->setText(rule->Default);
            // The value is noted after setText, so the note holds what the field actually stored
            // rather than the default's text.
            notes.insert(keyOf(field->fieldName()), field->value());
        } catch (const Engine::EngineError &error) {
            // A default the field cannot hold leaves the field empty for the user.
            trace(TraceCaption, QStringLiteral("%1.%2: default \"%3\" not set: %4")
                                    .arg(m_tableName, rule->FieldName, rule->Default, error.message()));
        } catch (const KestError &error) {
            trace(TraceCaption, QStringLiteral("%1.%2: default \"%3\" not set: %4")
                                    .arg(m_tableName, rule->FieldName, rule->Default, error.message()));
        }
    }
}

std::optional<TRules::TProtectedChange> TRules::CheckProtected(Engine::Dataset *dataset)
{
    if (!dataset || !dataset->isEditing())
        return std::nullopt;
    // For a new record the "before" value is null. Any value that is not empty then counts as
    // changed, unless it was noted.
    const bool inserting = dataset->state() == Engine::DatasetState::Insert;
    const QHash<QString, QVariant> notes = m_programValues.value(dataset);
    const TCatalog &catalog = m_owner.catalog();
    for (const auto &field : dataset->fields()) {
        if (field->isCalculated() || (field->tag() & FieldTags::Maintained) != 0)
            continue;
        // Calculated and Maintained fields are skipped, as are fields this user may edit.
        if (!IsProtected(field->fieldName()))
            continue;
        const FieldType type = catalog.fieldType(m_tableName, field->fieldName(), field->dataType());
        const QVariant now = field->value();
        const QVariant before = inserting ? QVariant() : dataset->originalValue(field->index());
        if (sameValue(now, before, type))
            continue;
        // A value equal to the program's note passes. For example, a default "Open" filled into a
        // new record passes, but if the user then types "Closed", that value matches neither the
        // note nor the original and is reported.
        const auto noted = notes.constFind(keyOf(field->fieldName()));
        if (noted != notes.constEnd() && sameValue(now, *noted, type))
            continue;
        TProtectedChange change;
        change.fieldName = field->fieldName();
        change.label = field->displayLabel();
        change.title = QStringLiteral("Protected Field");
        change.message = QStringLiteral("You cannot change the '") + change.label + QStringLiteral("' field.");
        return change;
    }
    return std::nullopt;
}

void TRules::NoteSetByProgram(Engine::Dataset *dataset, const QString &fieldName)
{
    if (!dataset)
        return;
    // The note is stored under the dataset's own spelling of the field. If the value changes after
    // the note, it no longer matches and is checked as a user change again.
    if (const Engine::Field *field = dataset->findField(fieldName))
        m_programValues[dataset].insert(keyOf(field->fieldName()), field->value());
}

void TRules::ForgetProgramValues(Engine::Dataset *dataset)
{
    m_programValues.remove(dataset);
}

// --- questions -------------------------------------------------------------

bool TRules::IsProtected(const QString &fieldName) const
{
    const TQuilPermission &permission = quilPermission();
    const TQuilFieldRule *rule = findRule(fieldName);
    // A field without a rule needs RuleAccessUser. A user with no rights at all is protected from
    // every field.
    const int needed = rule ? rule->AccessLevel : RuleAccessUser;
    return permission.level() < needed || permission.rights() == 0;
}

QString TRules::LookupTableOf(const QString &fieldName) const
{
    const TQuilFieldRule *rule = findRule(fieldName);
    return rule ? rule->LookupTable : QString();
}

bool TRules::CalendarOf(const QString &fieldName) const
{
    const TQuilFieldRule *rule = findRule(fieldName);
    return rule && rule->Calendar;
}

bool TRules::FlagsTest(const QString &fieldName, int bits) const
{
    const TQuilFieldRule *rule = findRule(fieldName);
    return rule && rule->testFlags(bits);
}

bool TRules::HasRequirement(const QString &fieldName) const
{
    const TQuilFieldRule *rule = findRule(fieldName);
    return rule && rule->HasRequirement();
}

QStringList TRules::LookupTablesOf(const QStringList &fieldNames) const
{
    QStringList tables;
    const auto add = [&tables](const QString &name) {
        // Names are trimmed and lower-cased; blank names are skipped, and duplicates are kept
        // once. Listed fields that have no rule add nothing, while the catalog's rule lookup
        // defaults are always added.
        const QString lower = name.trimmed().toLower();
        if (!lower.isEmpty() && !tables.contains(lower))
            tables << lower;
    };
    for (const QString &name : fieldNames) {
        if (const TQuilFieldRule *rule = findRule(name))
            add(rule->LookupTable);
    }
    for (const QString &name : m_owner.catalog().ruleLookupDefaults())
        add(name);
    tables.sort();
    return tables;
}

QStringList TRules::AddressFields(const Engine::Dataset *dataset) const
{
    if (!dataset)
        return {};
    const TCatalog &catalog = m_owner.catalog();
    const QString people = catalog.tableName(CatalogTable::People);
    const QString email = catalog.fields().email;
    QStringList addresses;
    QStringList users;
    for (const auto &field : dataset->fields()) {
        const QString name = field->fieldName();
        const QString lookup = LookupTableOf(name);
        // Each field goes into at most one list, and the address test wins. A People lookup on the
        // email field therefore counts as an address, and addresses come before users in the
        // result.
        if (name.compare(email, Qt::CaseInsensitive) == 0
            || (!lookup.isEmpty() && catalog.isTableWithAddresses(lookup)))
            addresses << name;
        else if (catalog.isUserStampField(name) || lookup.compare(people, Qt::CaseInsensitive) == 0)
            users << name;
    }
    return addresses + users;
}
