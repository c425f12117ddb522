#pragma once

#include "recordsets/filter_table_hooks.h"

#include <QString>

#include <functional>

class TCatalog;

// The range of the work-request table, decided by its index alone:
//
// - the owner, co-owner and closer orders: the logged-in user's open records
//   (the user field equals the user, the closed flag is off);
// - the priority order: every open record;
// - any other order: no range.
//
// The embedded database ranges over the index itself, whose leading fields
// are the user field and the closed flag (or the closed flag alone). On SQL
// servers the table's index is emulated: only remembered, with the range
// given as range conditions that the server applies in its WHERE text.
// The closed flag is compared in the column's own type (a yes/no number, a
// boolean or a "No" text). Other tables get no range.
//
// Start-up installs the returned range and index-emulation hooks together
// with the other filtered-table hooks.
FilterTableHooks::Hooks logRangeHooks(const TCatalog &catalog, std::function<QString()> loggedInUser);
