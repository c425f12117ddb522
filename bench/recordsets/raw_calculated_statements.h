#pragma once

#include "platform/engine/driver.h"

#include <QString>

class TCatalog;

// The calculated work-request fields as a C programmer would ask the database
// for them, over "All Open Records" (OpenRecords::whereSql, parameters 1 to
// OpenRecords::parameterCount()). Dates are compared as the backends store
// them: "yyyy-MM-dd" texts on SQLite, DATE columns on PostgreSQL; either way a
// day is passed as a "yyyy-MM-dd" text.
//
// The due date of a work request is the earlier of its next action and its
// target date, whichever are set. The target date is _Target_Date when the
// _Target text is a date, otherwise the delivery date of the Target lookup row
// named by _Target. A work request is overdue when it is open, has a due date
// and that date is not after the day.
namespace RawCalculatedStatements {

// The identifiers of the overdue records of the set on the day (next
// parameter), by due date, then identifier.
QString overdueIds(Engine::Backend backend, const TCatalog &catalog);

// The first records of the set by identifier (next parameter: how many), each
// with: the number of its descendants (children through relation rows of kind
// 2, their children, and so on; each counted once, and a loop back to the
// record ends the walk), its estimate plus theirs, 1 when its discussion note
// exists, and 1 when its flag note exists and names the user (the parameter
// after, upper-cased) on a line of its recipients, without regard to case.
QString treePage(Engine::Backend backend, const TCatalog &catalog);

} // namespace RawCalculatedStatements
