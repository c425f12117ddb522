#pragma once

class QWidget;
class TKestDBComboEdit;
class TRules;

// The last check of a save: every lookup combo of the window that is bound
// to a lookup table and holds text must name a value of that table. A field
// whose rule allows a calendar date passes with a date. A missing or
// inactive value gets the value check's "Bad Value" box (quick add, make
// active, setup); a value still not acceptable opens the combo's list and
// stops the save.
namespace LookupValuesOnSave {

// The first combo whose value stops the save; null when all may be saved.
TKestDBComboEdit *check(QWidget *window, const TRules *rules);

} // namespace LookupValuesOnSave
