#pragma once

#include <QString>

class TFilteritem;
class TFilterList;

namespace Engine {
class Dialect;
}

// The SQL condition of one condition, for a server dialect. It selects what
// the in-memory test accepts: the same bounds (FilterRange), the same value
// readings (FilterValues), empty meaning NULL or '' and MatchNot letting NULL
// through unless the condition itself does.
//
// Values reach the text only as quoted literals (quotation marks doubled),
// checked numbers or date literals; LIKE patterns escape their wildcards; the
// field name is the bound field's, checked as a plain identifier. A condition
// on a field the table does not have is "(1 = 0)", as in memory. One on a
// calculated field, or in a list bound to nothing, is "(1 > 0)": the server
// returns a superset and the in-memory test decides.
namespace FilterSql {

QString conditionText(const TFilteritem &condition, const TFilterList &list, const Engine::Dialect &dialect);

} // namespace FilterSql
