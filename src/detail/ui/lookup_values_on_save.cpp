/*
 * Walks the window's lookup combos in findChildren order, stops at the first whose text fails its
 * value check, and gives that combo the focus with its list open.
 */
#include "detail/ui/lookup_values_on_save.h"

#include "controls/kest_db_combo_edit.h"
#include "detail/rules.h"
#include "platform/engine/date_edit_text.h"

#include <QWidget>

namespace LookupValuesOnSave {

TKestDBComboEdit *check(QWidget *window, const TRules *rules)
{
    if (!window)
        return nullptr;
    for (TKestDBComboEdit *combo : window->findChildren<TKestDBComboEdit *>()) {
        const QString text = combo->currentText().trimmed();
        // A combo with no value check, no table cache or no text is not checked.
        if (!combo->hasCheckValue() || !combo->TableCache() || text.isEmpty())
            continue;
        // Under a calendar rule, text that parses as a date passes without any lookup check.
        if (rules && rules->CalendarOf(combo->DataField())
            && Engine::DateEditText::toDayNumber(text, Engine::FieldType::Date).has_value())
            continue;
        if (TKestDBComboEdit::isAccepted(combo->CheckValue()))
            continue;
        combo->setFocus();
        combo->showPopup();
        return combo;
    }
    return nullptr;
}

} // namespace LookupValuesOnSave
