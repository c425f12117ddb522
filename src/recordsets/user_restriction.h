#pragma once

#include "recordsets/filter_hooks.h"

#include <QString>

#include <functional>

class TFilterList;
class TIniMemo;

// The logged-in user's record restriction: conditions kept in the user's
// settings text (sections "Restriction:Filters" and ".Detail") that every
// filter on the work-request table is ANDed with, so a user sees only the
// records the administrator left him. One list for the process, read again at
// every login.
namespace UserRestriction {

TFilterList &global();
// Replaces the list by the user's stored conditions; an unreadable text is a
// KestError and leaves the list empty, never half read. With `isField`, a
// condition on a field the work requests do not have (a misspelt name in a
// hand-edited text) is unreadable too: the error names the field.
void load(TIniMemo &userSettings, const QString &workRequestTable,
          const std::function<bool(const QString &fieldName)> &isField = {});
// A restriction that admits no record (identifiers are positive): what a user
// whose restriction cannot be read works under, rather than under none.
void admitNothing(const QString &idField);
// The provider the filter hooks ask: the list for datasets on the
// work-request table while it has conditions, none otherwise.
FilterHooks::RestrictionProvider provider(const QString &workRequestTable);

} // namespace UserRestriction
