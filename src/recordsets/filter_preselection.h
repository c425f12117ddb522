#pragma once

#include <QString>

class TFilteritem;
class TFilterList;

// The embedded database's pre-selection for a scan: an SQL condition that
// lets through at least every record the in-memory test accepts, so the scan
// reads far fewer records and still tests each one in memory. A condition
// the pre-selection cannot write exactly for every text is widened ("1 = 1",
// or "any record whose text has a character outside printable ASCII"), never
// narrowed: the in-memory test stays the only judge.
//
// Written for SQLite: LIKE compares ASCII letters without regard to case
// (the in-memory test upper-cases every character, and a few characters
// outside ASCII upper-case into ASCII letters, hence the widening).
namespace FilterPreselection {

QString conditionText(const TFilteritem &condition, const TFilterList &list);

} // namespace FilterPreselection
