#pragma once

class TFilteritem;
class TFilterList;

// The in-memory test of one condition against the current record of the
// list's bound dataset (or the values its value provider gives).
//
// A field that holds nothing (NULL, or an empty text) matches the empty value
// and nothing else: no number, date, text or range. MatchNot inverts that, as
// the SQL text does with its "OR field IS NULL". A condition on a field the
// table does not have is false, inverted or not.
namespace FilterMatcher {

bool test(const TFilteritem &condition, const TFilterList &list);

} // namespace FilterMatcher
