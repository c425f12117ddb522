/*
 * Answers the detail window's rule questions for a table by looking up that table's TRules through
 * TRuleControl. Each function does nothing, or returns nothing, when the table has no rules.
 * Applying the rules to a window passes lookup options read from the lookup cache when the table
 * is a lookup table. The required-field functions first make sure the rules are applied to the
 * given window, then check or mark the dataset.
 */
#include "detail/ui/rule_hook_answers.h"

#include "detail/rule_control.h"
#include "detail/rules.h"
#include "detail/ui/rule_widget_window.h"
#include "mainview/quil_lookup_cache.h"
#include "mainview/quil_table_cache.h"
#include "platform/engine/dataset.h"
#include "platform/engine/field.h"

#include <QWidget>

namespace {

// A lookup table's value field and the label its definition gives it.
TRules::TApplyOptions lookupOptions(const QString &tableName)
{
    TRules::TApplyOptions options;
    TQuilLookupCache *lookups = TQuilLookupCache::instance();
    // No lookup cache instance, or a table that is not a lookup, gives default options.
    if (!lookups || !lookups->isLookupName(tableName))
        return options;
    if (TQuilTableCache *cache = lookups->FindCache(tableName)) {
        options.lookupValueField = cache->ValueField();
        options.lookupValueLabel = cache->FieldLabel();
    }
    return options;
}

} // namespace

namespace RuleHookAnswers {

void applyLabels(Engine::Dataset &dataset, const QString &tableName)
{
    if (TRules *rules = TRuleControl::instance().RulesFor(tableName))
        rules->LabelsOnly(&dataset);
}

void applyToWindow(Engine::Dataset &dataset, const QString &tableName, QWidget *window)
{
    if (TRules *rules = TRuleControl::instance().RulesFor(tableName))
        applyRules(*rules, &dataset, window, lookupOptions(tableName));
}

std::optional<QString> missingRequired(Engine::Dataset &dataset, const QString &tableName, QWidget *window)
{
    TRules *rules = TRuleControl::instance().RulesFor(tableName);
    if (!rules)
        return std::nullopt;
    // The rules check the window they were last applied to.
    const auto *applied = dynamic_cast<const TRuleWidgetWindow *>(rules->window());
    // Applied again when the rules were never applied to a TRuleWidgetWindow or were applied to
    // another widget. With a null window, the last window is checked as it is.
    if (window && (!applied || applied->widget() != window))
        applyRules(*rules, &dataset, window, lookupOptions(tableName));
    const TRuleBoundControl *control = rules->CheckRequired(&dataset);
    if (!control)
        return std::nullopt;
    // The missing field's control gets focus, so the user lands on it.
    if (QWidget *widget = control->widget())
        widget->setFocus(Qt::OtherFocusReason);
    const Engine::Field *field = dataset.findField(rules->MissingField());
    // The dataset's display label when it has the field, otherwise the raw name from the rules.
    return field ? field->displayLabel() : rules->MissingField();
}

void markRequired(Engine::Dataset &dataset, const QString &tableName, QWidget *window)
{
    TRules *rules = TRuleControl::instance().RulesFor(tableName);
    if (!rules)
        return;
    const auto *applied = dynamic_cast<const TRuleWidgetWindow *>(rules->window());
    if (window && (!applied || applied->widget() != window))
        applyRules(*rules, &dataset, window, lookupOptions(tableName));
    // Marked only after the same re-apply check as missingRequired, so the marks follow the rules'
    // current window.
    rules->MarkRequired(&dataset);
}

std::optional<QString> protectedChange(Engine::Dataset &dataset, const QString &tableName)
{
    TRules *rules = TRuleControl::instance().RulesFor(tableName);
    if (!rules)
        return std::nullopt;
    const std::optional<TRules::TProtectedChange> change = rules->CheckProtected(&dataset);
    if (!change)
        return std::nullopt;
    // Only the label of the protected change is returned; nothing is returned when no protected
    // change was found.
    return change->label;
}

} // namespace RuleHookAnswers
