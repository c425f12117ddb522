#pragma once

#include "database/work_request_fields.h"
#include "recordsets/filter_table_hooks.h"

#include <QString>

#include <functional>

namespace Engine {
class Dataset;
}

// What every record set over a catalog table gets when it opens: small
// integers shown as "Yes"/"No", the fields grids leave out and the fields the
// program maintains marked in their tags, and, for the work-request table,
// the calculated fields with their calculation. Scans that filter or sort on
// a calculated field get the calculation on their query, computing only the
// fields the scan needs.
namespace CatalogOpenHandler {

// Installs the People table's calculated fields (the login's permissions
// and the installation's default tab file are start-up's to give); called
// once per dataset, on its first opening.
using PeopleSetup = std::function<void(Engine::Dataset &people)>;

// Gives a dataset over the table its field rules' labels (and hides what
// they hide); called at every opening, after the rest of the set-up.
using LabelSetup = std::function<void(Engine::Dataset &dataset, const QString &tableName)>;

// Sets how a dataset over the Rules table shows (its titles, coded columns
// as words, CurrentLabel); called at every opening.
using RulesSetup = std::function<void(Engine::Dataset &rules)>;

// Marks a work-request dataset's fields by the work-request form (optional
// fields off the form hidden); called at every opening, before the labels.
using FormMarksSetup = std::function<void(Engine::Dataset &workRequests)>;

struct TOptions
{
    WorkRequestFields::TContext workRequests;
    PeopleSetup people;
    RulesSetup rules;
    LabelSetup labels;
    FormMarksSetup formMarks;
};

// Sets a dataset over the named table up (its stored fields made).
void open(Engine::Dataset &dataset, const QString &tableName, const TOptions &options);

// The filtered-table hooks that do it: tableOpen, queryOpen and
// fieldDependencies are set in `hooks`, the others left as they are.
void addTo(FilterTableHooks::Hooks &hooks, const TOptions &options);
// The same without people or label set-up.
void addTo(FilterTableHooks::Hooks &hooks, const WorkRequestFields::TContext &context);

} // namespace CatalogOpenHandler
