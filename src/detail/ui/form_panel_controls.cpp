#include "detail/ui/form_panel_controls.h"

#include "controls/kest_db_check_box.h"
#include "controls/kest_db_combo_edit.h"
#include "controls/kest_db_edit.h"
#include "detail/rules.h"
#include "platform/engine/field.h"

namespace FormPanelControls {

Kind kindFor(const Engine::Field &field, Engine::FieldType type, const TRules *rules)
{
    if (rules && !rules->LookupTableOf(field.fieldName()).trimmed().isEmpty())
        return Kind::LookupCombo;
    if (type == Engine::FieldType::SmallInt || type == Engine::FieldType::Boolean)
        return Kind::CheckBox;
    return Kind::Edit;
}

TQuilFormPanel::CreateFieldEvent detailWindowChoice(TQuilFormPanel &panel, std::function<TRules *()> rulesOf)
{
    return [&panel, rulesOf = std::move(rulesOf)](Engine::Field &field, QWidget *&control, TKestLabel *) {
        const TRules *rules = rulesOf ? rulesOf() : nullptr;
        const Engine::FieldType type = panel.FieldTypeOf ? panel.FieldTypeOf(field) : field.dataType();
        switch (kindFor(field, type, rules)) {
        case Kind::LookupCombo:
            control = new TKestDBComboEdit(panel.content());
            break;
        case Kind::CheckBox:
            control = new TKestDBCheckBox(panel.content());
            break;
        case Kind::Edit:
            control = new TKestDBEdit(panel.content());
            break;
        }
    };
}

} // namespace FormPanelControls
