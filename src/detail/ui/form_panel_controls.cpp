/*
 * Supplies two callbacks for one panel. The first creates each field's control from kindFor's
 * choice. The second runs on the created control: it binds a lookup combo to the cache and adds a
 * date or calendar button where one belongs. Both call `rulesOf` on every field rather than
 * holding a rules object, so they always use the rules current when the field is built.
 */
#include "detail/ui/form_panel_controls.h"

#include "controls/calendar_opener.h"
#include "controls/kest_db_check_box.h"
#include "controls/kest_db_combo_edit.h"
#include "controls/kest_db_edit.h"
#include "database/catalog.h"
#include "detail/rules.h"
#include "mainview/ui/lookup_combo_binding.h"
#include "platform/engine/field.h"

namespace FormPanelControls {

Kind kindFor(const Engine::Field &field, Engine::FieldType type, const TRules *rules)
{
    // A lookup table name made only of spaces counts as none, so that field falls through to the
    // type tests.
    if (rules && !rules->LookupTableOf(field.fieldName()).trimmed().isEmpty())
        return Kind::LookupCombo;
    // The lookup test comes first, so a SmallInt or Boolean field whose rule names a lookup table
    // still becomes a combo, not a check box.
    if (type == Engine::FieldType::SmallInt || type == Engine::FieldType::Boolean)
        return Kind::CheckBox;
    return Kind::Edit;
}

TQuilFormPanel::CreateFieldEvent detailWindowChoice(TQuilFormPanel &panel, std::function<TRules *()> rulesOf)
{
    // The panel is captured by reference and must outlive the returned callback. The label
    // argument is not used.
    return [&panel, rulesOf = std::move(rulesOf)](Engine::Field &field, QWidget *&control, TKestLabel *) {
        const TRules *rules = rulesOf ? rulesOf() : nullptr;
        // When the panel sets FieldTypeOf, its answer replaces the field's own data type, so the
        // choice follows the type the field is laid out by.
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

TQuilFormPanel::CreateFieldEvent detailWindowSetUp(const TCatalog &catalog, TQuilLookupCache *cache,
                                                   std::function<TRules *()> rulesOf,
                                                   std::function<void(const QString &lookupName)> openEditor)
{
    // The catalog is held by reference, so it must outlive the callback. The cache is held by
    // pointer and may be null, which leaves combos unbound.
    return [&catalog, cache, rulesOf = std::move(rulesOf),
            openEditor = std::move(openEditor)](Engine::Field &field, QWidget *&control, TKestLabel *) {
        // Only combos and edits get set up; a control of any other class is left untouched.
        if (auto *combo = qobject_cast<TKestDBComboEdit *>(control)) {
            const TRules *rules = rulesOf ? rulesOf() : nullptr;
            const QString lookup = rules ? rules->LookupTableOf(field.fieldName()).trimmed() : QString();
            if (cache && !lookup.isEmpty())
                LookupComboBinding::bind(*combo, *cache, lookup, openEditor);
            const QString &name = field.fieldName();
            // The names are compared case-insensitively with the catalog's field names, so a combo
            // gets a date button whether or not it is bound to a lookup.
            if (name.compare(catalog.fields().nxtAction, Qt::CaseInsensitive) == 0
                || name.compare(catalog.fields().target, Qt::CaseInsensitive) == 0)
                CalendarOpener::attachTo(combo);
        } else if (auto *edit = qobject_cast<TKestDBEdit *>(control)) {
            if (Engine::isDateType(field.dataType()))
                CalendarOpener::attachTo(edit);
        }
    };
}

} // namespace FormPanelControls
