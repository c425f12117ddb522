#pragma once

#include "detail/ui/quil_form_panel.h"

#include <QString>

#include <functional>

class TCatalog;
class TQuilLookupCache;
class TRules;

// The detail window's choice of control for each field of its panel: a
// lookup combo when the field's rule names a lookup table, a check box for a
// yes/no field, an edit for anything else (a text field without a lookup
// table included).
namespace FormPanelControls {

enum class Kind { Edit, LookupCombo, CheckBox };

// `rules` may be null (no rules: no lookup combos). `type` is the type the
// field is laid out by.
Kind kindFor(const Engine::Field &field, Engine::FieldType type, const TRules *rules);

// An OnCreateField for a panel making these controls; `rulesOf` gives the
// rules of the panel's work request table when it is asked (null: none).
TQuilFormPanel::CreateFieldEvent detailWindowChoice(TQuilFormPanel &panel, std::function<TRules *()> rulesOf);

// An AfterCreateControl for the same panel: a lookup combo is bound to the
// lookup cache of its rule's table (values, info button, value check; a
// "Setup" answer opens the lookup editor through `openEditor`); the next
// action and target combos get a date button, and date, time and date-time
// edits a calendar button.
TQuilFormPanel::CreateFieldEvent detailWindowSetUp(const TCatalog &catalog, TQuilLookupCache *cache,
                                                   std::function<TRules *()> rulesOf,
                                                   std::function<void(const QString &lookupName)> openEditor = {});

} // namespace FormPanelControls
