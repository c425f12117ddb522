#pragma once

#include "recordsets/filter_item.h"

#include <QString>

#include <functional>
#include <vector>

class TFilterList;
class TIniMemo;
namespace Engine {
class Dataset;
}

// The stored form of a filter definition in a settings text. Two sections:
// "P:Filters" with one key per condition, F.i = the first value (F the field
// name, i the position from 1), and "P:Filters.Detail" with the rest under
// F.i.Type, F.i.2 .. F.i.n and F.i.Count (lists), F.i.RangeEnd,
// F.i.ExcludeStart, F.i.ExcludeEnd (ranges), F.i.MatchCase, F.i.MatchWhole,
// F.i.MatchNot, F.i.Changed and F.i.Level (when it is not i). Without a
// prefix the sections are "Filters" and "Filters.Detail".
//
// Values of date conditions are stored as day numbers, whole when there is no
// time, and read back in the user's short date format.
namespace FilterStorage {

QString mainSection(const QString &prefix);
QString detailSection(const QString &prefix);

// Checks every name and value first (KestError for one the text cannot hold,
// before anything is erased), then replaces both sections.
void save(const TFilterList &list, TIniMemo &ini, const QString &prefix);
// The conditions in stored order; field names pass the field-name mapper and
// types come from the open dataset's fields, else from the type resolver.
// Stored texts may name fields in the logical form ("_OWNER") or as the table
// does: the mapped name is taken unless it is no field while the name as
// stored is one. `isField` tells which names are fields; without it, the open
// dataset's fields, else the fields the type resolver knows.
std::vector<TFilteritem> load(TIniMemo &ini, const QString &prefix, const Engine::Dataset *dataset,
                              const QString &tableName, const std::function<bool(const QString &)> &isField = {});
void erase(TIniMemo &ini, const QString &prefix);

} // namespace FilterStorage
