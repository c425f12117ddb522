// The calculated work-request fields on the demo data: the overdue records of
// "All Open Records" sorted by due date, and a page of it with child counts,
// effort totals, discussion and flag marks. The raw side computes the fields in
// SQL (RawCalculatedStatements); the system's side comes in through
// CalculatedFieldsKestSide, and while it is not there the raw side is timed alone.

#include "recordset_cases.h"

#include "case_checks.h"
#include "raw_record_source.h"
#include "recordset_options.h"
#include "round_times.h"

#include "common/bench_report.h"

#include "database/demo_data.h"

namespace {

constexpr int TreePageRows = 40;
// A working demo user: some flag notes go to the owner, and this is one.
const QString FlagUser = QStringLiteral("RPATEL");

const QString RawMs = QStringLiteral("raw_ms");
const QString KestMs = QStringLiteral("kest_ms");

} // namespace

void RecordSetCase::overdueByDueDate(const CalculatedFieldsKestSide &kestSide) const
{
    // Due dates of the demo data lie around its own day, not the clock's.
    const QDate today = DemoData::today();
    RoundTimes rawTimes, kestTimes;
    qsizetype overdue = 0;
    for (int round = 0; round < options.rounds; ++round) {
        QList<qint64> rawIds;
        rawTimes.time([&] { rawIds = raw.overdueIds(today); });
        overdue = rawIds.size();
        if (kestSide.overdueIds) {
            QList<qint64> kestIds;
            kestTimes.time([&] { kestIds = kestSide.overdueIds(today); });
            CaseChecks::checkSameIds(QStringLiteral("overdue_by_due_date"), rawIds, kestIds);
        }
    }
    BenchReport::progress(QStringLiteral("  %1 overdue open records on %2").arg(overdue).arg(today.toString(Qt::ISODate)));
    if (kestSide.overdueIds)
        BenchReport::printRatio(QStringLiteral("overdue_by_due_date"), backend, RawMs, rawTimes.medianMs(), KestMs,
                                kestTimes.medianMs());
    else
        BenchReport::printFigure(QStringLiteral("overdue_by_due_date"), backend, RawMs, rawTimes.medianMs());
}

void RecordSetCase::treePage(const CalculatedFieldsKestSide &kestSide) const
{
    RoundTimes rawTimes, kestTimes;
    QList<TreePageRow> rawPage;
    for (int round = 0; round < options.rounds; ++round) {
        rawTimes.time([&] {
            for (int cycle = 0; cycle < options.pageCycles; ++cycle)
                rawPage = raw.treePage(TreePageRows, FlagUser);
        });
        if (kestSide.treePage) {
            QList<TreePageRow> kestPage;
            kestTimes.time([&] {
                for (int cycle = 0; cycle < options.pageCycles; ++cycle)
                    kestPage = kestSide.treePage(TreePageRows, FlagUser);
            });
            CaseChecks::checkSameTreePage(QStringLiteral("tree_page"), rawPage, kestPage,
                                          QStringLiteral("the raw query"), QStringLiteral("TFilterTable"));
        }
    }
    qint64 children = 0, discussed = 0, flagged = 0;
    for (const TreePageRow &row : std::as_const(rawPage)) {
        children += row.children;
        discussed += row.discuss;
        flagged += row.flag;
    }
    BenchReport::progress(QStringLiteral("  %1 rows: %2 descendants, %3 discussed, %4 flagged for %5")
                              .arg(rawPage.size())
                              .arg(children)
                              .arg(discussed)
                              .arg(flagged)
                              .arg(FlagUser));
    // The figures are milliseconds of a round: pageCycles pages.
    if (kestSide.treePage)
        BenchReport::printRatio(QStringLiteral("tree_page"), backend, RawMs, rawTimes.medianMs(), KestMs,
                                kestTimes.medianMs());
    else
        BenchReport::printFigure(QStringLiteral("tree_page"), backend, RawMs, rawTimes.medianMs());
}
