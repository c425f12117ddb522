#pragma once

#include <QString>

class TCatalog;
class TQuilUniqueID;

namespace Engine {
class Table;
}

// Change-history numbers. The main window, the list windows and the detail
// window all look for change rows above the last number they saw, so a number
// must never come round again - not even after its rows were deleted with
// their work request - and must never become visible after a higher one. The
// rows' key (work request, number) does not stop two clients from giving the
// same number to changes of different work requests either. So these numbers
// are counted (see THighWaterMark) instead of being read off the table.

// The RevTable row that holds the highest change number ever given.
QString changeNumberCounterName();

// Sets the allocator of the change table up: _Change_ID numbered over the
// whole table, in its own order, from the counter.
void setUpChangeNumbers(TQuilUniqueID &uniqueId, Engine::Table *changeTable, const TCatalog &catalog);
