#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class TCatalog;
namespace Engine {
class Database;
class Dataset;
} // namespace Engine

// The calculated fields of every dataset over the work-request table: added
// when missing, and computed for each record as it becomes current (see
// WorkRequestCalc for the arithmetic, TWorkRequestLinks for the reads).
//
// Only what is wanted is computed: on a record set, the fields shown, sorted
// or filtered on and the fields a grid marks rows by (FieldTags::RowMark); on a scan's query
// (everything: its calculated fields are there because the scan needs them).
// A grid's block of rows has its notes and relations read together.
namespace WorkRequestFields {

struct TContext
{
    Engine::Database *database = nullptr;
    const TCatalog *catalog = nullptr;
    // Now; tests fix it.
    std::function<QDateTime()> clock;
    // The logged-in user's ID.
    std::function<QString()> userId;
    // A target's delivery date from the Target table (its lookup cache).
    std::function<QDate(const QString &target)> deliveryDates;
};

enum class Wanted {
    // Fields shown, sorted or filtered on, and the row-mark fields.
    ShownOrUsed,
    // Every calculated field the dataset has.
    All,
};

// The stored fields the calculated field is computed from (empty for a
// field that is not a calculated work-request field).
QStringList dependencies(const TCatalog &catalog, const QString &calculatedField);

// Installs the calculation; for ShownOrUsed it first adds the calculated
// fields the dataset lacks (on a closed dataset, or one whose stored fields
// were just made), for All it computes the calculated fields the dataset
// has. Installing again on the same dataset changes nothing.
void install(Engine::Dataset &dataset, const TContext &context, Wanted wanted);

// The notes or relations of the current record changed here: what the
// calculation read outside the record is dropped and, while browsing, the
// current record is computed again (in edit state at its next reading).
void linksChanged(Engine::Dataset &dataset);

// Whether the calculation is installed on the dataset.
bool isInstalled(const Engine::Dataset &dataset);

} // namespace WorkRequestFields
