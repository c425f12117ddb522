#pragma once

#include <QString>

#include <functional>
#include <memory>

class ComboValueSource;
class TKestDBComboEdit;
class TQuilLookupCache;
class TQuilTableCache;
class TTableDetail;

// Ties the lookup combos of a window to the lookup cache: the combo's values
// are the table's active values, re-read whenever the combo is entered or
// dropped down (so a value another client added shows after the revision
// check, without the window doing anything), its info button shows for any
// value of the table, and its value check is CheckValue with the "Bad Value"
// box, its "Setup" answer handed to the window.
namespace LookupComboBinding {

// What a window does when the user answers "Setup": open the lookup editor
// on that lookup.
using OpenEditor = std::function<void(const QString &lookupName)>;

// The combo's values over one lookup table's cache.
std::shared_ptr<ComboValueSource> valuesOf(TQuilTableCache &table);

// Binds the combo to the lookup; false (the combo left as it was) when the
// name is no lookup the cache serves.
bool bind(TKestDBComboEdit &combo, TQuilLookupCache &cache, const QString &lookupName, OpenEditor openEditor = {});

// Binds every lookup combo of a record panel whose field has a lookup (the
// cache's LookupNameFor the panel's table and the field); answers how many.
int bindPanel(TTableDetail &panel, TQuilLookupCache &cache, const QString &tableName, OpenEditor openEditor = {});

} // namespace LookupComboBinding
