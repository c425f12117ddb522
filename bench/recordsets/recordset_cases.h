#pragma once

#include "raw_record_source.h"

#include "platform/engine/driver.h"

#include <QDate>

#include <functional>

class KestRecordSets;
class TCatalog;
struct RecordSetOptions;

// The system's side of the calculated-field cases: the same questions asked of
// a TFilterTable whose calculator computes the fields. A function left unset
// makes its case time the raw side alone.
struct CalculatedFieldsKestSide
{
    // The identifiers of "All Open Records" whose _OVERDUE is 1 on the day,
    // sorted on _Due_Date, then identifier.
    std::function<QList<qint64>(const QDate &today)> overdueIds;
    // The first `rows` of "All Open Records" by identifier, each with its
    // _Children, _Tot_Est_Effort, _Discuss and _Flag for the user.
    std::function<QList<TreePageRow>(int rows, const QString &userId)> treePage;
};

// The record-set cases on one backend, each printing its BENCH line. Both
// sides read the same demo database; each case checks that they saw the same
// records and throws std::runtime_error when not.
struct RecordSetCase
{
    RawRecordSource &raw;
    KestRecordSets &kest;
    const TCatalog &catalog;
    const RecordSetOptions &options;
    Engine::Backend backend;

    // "All Open Records" opened with its key list vs one SELECT of the identifiers.
    void openSortedFiltered() const;
    // Plain mode: open, the first 40 records, close, vs SELECT ... LIMIT 40.
    void plainFirstPage() const;
    // 100 records changed: RefreshRecords of them vs a full rescan.
    void refreshChanged() const;
    // RecNum with and without the count cache vs SELECT COUNT.
    void recordCounts() const;
    // Resident memory a key list of every record costs, per record.
    void keyListMemory() const;
    // The "All Open Records" tab: open, first page, a hundred pages down and
    // the last page through the grid's paging, vs one SELECT of the identifiers.
    void openTabAndScroll() const;

    // "All Open Records" that are overdue on the demo's day, sorted by due
    // date, vs one SELECT computing the due dates.
    void overdueByDueDate(const CalculatedFieldsKestSide &kestSide) const;
    // The first 40 of "All Open Records" by identifier with child counts,
    // effort totals, discussion and flag, vs one SELECT with a recursive walk
    // of the relations; pageCycles pages a round.
    void treePage(const CalculatedFieldsKestSide &kestSide) const;
};
