#pragma once

#include "platform/engine/driver.h"

class KestRecordSets;
class RawRecordSource;
class TCatalog;
struct RecordSetOptions;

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
};
