/*
 * Runs each record-set case on both sides, the raw RawRecordSource and the system's
 * KestRecordSets, over the same demo database. Every case times options.rounds rounds with
 * RoundTimes and checks after each round that both sides saw the same identifiers, totals or
 * counts, throwing std::runtime_error otherwise. The medians are then printed through BenchReport.
 * The refresh case changes real rows through the raw side and relies on RestoreTitlesAndStatuses
 * to write the originals back when each round ends, whether it succeeds or throws.
 */
#include "recordset_cases.h"

#include "case_checks.h"
#include "kest_record_sets.h"
#include "open_records.h"
#include "raw_record_source.h"
#include "recordset_options.h"
#include "round_times.h"

#include "common/bench_report.h"
#include "common/peak_memory.h"

#include "recordsets/filter_table.h"

#include <malloc.h>

#include <stdexcept>

using CaseChecks::checkSameIds;

namespace {

constexpr int FirstPageRows = 40;
constexpr int ChangedRecords = 100;

const QString RawMs = QStringLiteral("raw_ms");
const QString KestMs = QStringLiteral("kest_ms");

// The message names the case and both counts, raw first.
void checkCount(const QString &what, qint64 raw, qint64 kest)
{
    if (raw != kest)
        throw std::runtime_error(
            QStringLiteral("%1: the raw count is %2, RecNum %3").arg(what).arg(raw).arg(kest).toStdString());
}

// Puts back the titles and statuses the refresh case changed, however it ends,
// so the demo database can serve the next run.
class RestoreTitlesAndStatuses
{
public:
    RestoreTitlesAndStatuses(RawRecordSource &raw, QList<TitleAndStatus> original)
        : m_raw(raw), m_original(std::move(original))
    {
    }
    // Never lets an exception leave the destructor; a failed restore is only reported.
    ~RestoreTitlesAndStatuses()
    {
        try {
            m_raw.writeTitlesAndStatuses(m_original);
        } catch (const std::exception &failure) {
            BenchReport::progress(QStringLiteral("could not put back the changed work requests: ")
                                  + QString::fromUtf8(failure.what()));
        }
    }

private:
    RawRecordSource &m_raw;
    QList<TitleAndStatus> m_original;
};

// The records the refresh case changes: spread over the record set, the even
// ones leave it (their status goes on hold), the odd ones stay (a new title
// that keeps the word, another active status).
QList<TitleAndStatus> changedRecords(const QList<TitleAndStatus> &original)
{
    const QStringList &active = OpenRecords::statuses();
    QList<TitleAndStatus> changed;
    for (qsizetype i = 0; i < original.size(); ++i) {
        TitleAndStatus record = original.at(i);
        // Even positions leave the set through a status that is not active; odd positions stay in
        // it.
        if (i % 2 == 0) {
            record.status = QStringLiteral("On Hold");
        } else {
            // The prefix keeps the title's words, and the result is cut to 80 characters.
            record.title = (QStringLiteral("Again: ") + record.title).left(80);
            // Moves to the next active status, wrapping around. With active statuses A, B and C, B
            // becomes C and C becomes A. A status not in the list gives index -1, so it becomes A.
            record.status = active.at((active.indexOf(record.status) + 1) % active.size());
        }
        changed.append(record);
    }
    return changed;
}

} // namespace

// matching keeps the count of the last round only, and it is printed once.
void RecordSetCase::openSortedFiltered() const
{
    RoundTimes rawTimes, kestTimes;
    qsizetype matching = 0;
    for (int round = 0; round < options.rounds; ++round) {
        QList<qint64> rawIds, kestIds;
        rawTimes.time([&] { rawIds = raw.openRecordIds(); });
        kestTimes.time([&] { kestIds = kest.openRecordIds(); });
        checkSameIds(QStringLiteral("open_sorted_filtered"), rawIds, kestIds);
        matching = rawIds.size();
    }
    BenchReport::progress(QStringLiteral("  %1 open records").arg(matching));
    BenchReport::printRatio(QStringLiteral("open_sorted_filtered"), backend, RawMs, rawTimes.medianMs(), KestMs,
                            kestTimes.medianMs());
}

void RecordSetCase::plainFirstPage() const
{
    RoundTimes rawTimes, kestTimes;
    for (int round = 0; round < options.rounds; ++round) {
        ReadTotals rawRead, kestRead;
        // The totals accumulate over all cycles, so both sides must run the same number of cycles
        // before the check.
        rawTimes.time([&] {
            for (int cycle = 0; cycle < options.pageCycles; ++cycle)
                raw.readFirstPage(FirstPageRows, rawRead);
        });
        kestTimes.time([&] {
            for (int cycle = 0; cycle < options.pageCycles; ++cycle)
                kest.readFirstPage(FirstPageRows, kestRead);
        });
        checkSameTotals("plain_first_page", rawRead, kestRead, "TFilterTable");
    }
    // The figures are milliseconds of a round: pageCycles opens of the first page.
    BenchReport::printRatio(QStringLiteral("plain_first_page"), backend, RawMs, rawTimes.medianMs(), KestMs,
                            kestTimes.medianMs());
}

void RecordSetCase::refreshChanged() const
{
    RoundTimes refreshTimes, rescanTimes;
    for (int round = 0; round < options.rounds; ++round) {
        // The table is opened before the change, so its key list is stale until RefreshRecords
        // runs.
        const std::unique_ptr<TFilterTable> table = kest.openOpenRecords();
        const QList<qint64> before = raw.openRecordIds();
        checkSameIds(QStringLiteral("refresh_100 (before the change)"), before, KestRecordSets::keyListIds(*table));
        // Fewer than ChangedRecords open records could not give distinct picks.
        if (before.size() < ChangedRecords)
            throw std::runtime_error(QStringLiteral("refresh_100: only %1 open records; the demo data needs more work requests")
                                         .arg(before.size())
                                         .toStdString());
        QList<qint64> ids;
        // Picks evenly spread, strictly increasing indexes. With 250 records they are 0, 2, 5, 7
        // and so on; the qsizetype product avoids int overflow.
        for (int i = 0; i < ChangedRecords; ++i)
            ids.append(before.at(qsizetype(i) * before.size() / ChangedRecords));
        const QList<TitleAndStatus> original = raw.titlesAndStatuses(ids);
        // Constructed after reading and before writing, so the originals go back at the end of
        // this iteration, even when a check throws.
        const RestoreTitlesAndStatuses restore(raw, original);
        raw.writeTitlesAndStatuses(changedRecords(original));
        // The raw side's view after the change is the expected result for both refresh and rescan.
        const QList<qint64> after = raw.openRecordIds();

        // RefreshRecords is timed first and checked, and then Scan is timed and checked against
        // the same expected list.
        refreshTimes.time([&] { table->RefreshRecords(ids); });
        checkSameIds(QStringLiteral("refresh_100 (after RefreshRecords)"), after, KestRecordSets::keyListIds(*table));
        rescanTimes.time([&] { table->Scan(); });
        checkSameIds(QStringLiteral("refresh_100 (after Scan)"), after, KestRecordSets::keyListIds(*table));
        table->close();
    }
    // Both figures are TFilterTable's own: re-testing the changed records against scanning anew.
    BenchReport::printRatio(QStringLiteral("refresh_100"), backend, QStringLiteral("rescan_ms"), rescanTimes.medianMs(),
                            QStringLiteral("refresh_ms"), refreshTimes.medianMs());
}

void RecordSetCase::recordCounts() const
{
    // Each mode opens a fresh table, so the cached run leaves no state behind for the uncached
    // one.
    for (const bool cached : {true, false}) {
        const std::unique_ptr<TFilterTable> table = kest.openPlain();
        table->UseCountCache = cached;
        const qint64 expected = raw.countRecords();
        // This untimed first call fills the cache, so the timed calls of the cached mode all hit
        // it.
        checkCount(QStringLiteral("recnum"), expected, table->RecNum()); // fills the cache
        RoundTimes rawTimes, kestTimes;
        for (int round = 0; round < options.rounds; ++round) {
            qint64 rawCount = 0, kestCount = 0;
            rawTimes.time([&] {
                for (int call = 0; call < options.countCalls; ++call)
                    rawCount = raw.countRecords();
            });
            kestTimes.time([&] {
                for (int call = 0; call < options.countCalls; ++call)
                    kestCount = table->RecNum();
            });
            checkCount(QStringLiteral("recnum"), rawCount, kestCount);
        }
        table->close();
        // The figures are milliseconds of a round: countCalls counts.
        BenchReport::printRatio(cached ? QStringLiteral("recnum_cached") : QStringLiteral("recnum_uncached"), backend,
                                RawMs, rawTimes.medianMs(), KestMs, kestTimes.medianMs());
    }
}

void RecordSetCase::keyListMemory() const
{
    // Freed heap is returned to the system first, so the resident baseline is not inflated by
    // earlier cases.
    malloc_trim(0); // growth is counted from what the process really holds
    const double residentBefore = PeakMemory::residentMb();
    if (!PeakMemory::reset())
        BenchReport::progress(QStringLiteral("  the peak memory cannot be reset: the figure includes what came before"));
    // A sorted-only open builds a key list of every row, which the check below compares to
    // options.rows.
    std::unique_ptr<TFilterTable> table = kest.openSortedOnly();
    const double peak = PeakMemory::peakMb();
    const int records = table->keyList().size();
    if (records != options.rows)
        throw std::runtime_error(QStringLiteral("keylist_memory: the key list holds %1 records, the table %2")
                                     .arg(records)
                                     .arg(options.rows)
                                     .toStdString());
    BenchReport::progress(QStringLiteral("  key list of %1 records: %2 bytes held by the list itself, peak %3 MB over %4 MB")
                              .arg(records)
                              .arg(table->keyList().memoryBytes())
                              .arg(peak, 0, 'f', 1)
                              .arg(residentBefore, 0, 'f', 1));
    // The table is released once its list has been measured.
    table.reset();
    // Growth is clamped at 0 and converted from MB to bytes per record. For example, a peak of 120
    // MB over 100 MB with 1,000,000 records gives 20 × 1,048,576 / 1,000,000, about 21 bytes.
    BenchReport::printFigure(QStringLiteral("keylist_memory"), backend, QStringLiteral("bytes_per_record"),
                             std::max(0.0, peak - residentBefore) * 1024 * 1024 / records);
}
