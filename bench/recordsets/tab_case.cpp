// The record-set tab a user opens: "All Open Records" sorted and filtered,
// shown through the grid's model (the rows one page holds, every cell's text
// asked for as a view paints it), then scrolled a hundred pages down and to
// the end. The raw side of the opening
// selects the same identifiers in the same order; the scrolling is reported
// as the time and the records read per page.

#include "recordset_cases.h"

#include "kest_record_sets.h"
#include "raw_record_source.h"
#include "recordset_options.h"
#include "round_times.h"

#include "common/bench_report.h"

#include "database/catalog.h"
#include "recordsets/filter_grid_model.h"
#include "recordsets/filter_table.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr int PageRows = 40;
constexpr int PagesScrolled = 100;

// What a view shows of the page: the identifiers, after every cell's text
// and colours were asked for as a paint would.
QList<qint64> shownIds(const TFilterGridModel &model)
{
    QList<qint64> ids;
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            const QModelIndex cell = model.index(row, column);
            for (const int role : {int(Qt::DisplayRole), int(Qt::BackgroundRole), int(Qt::ForegroundRole)})
                cell.data(role);
        }
        ids.append(model.index(row, 0).data(TFilterGridModel::RowIdRole).toLongLong());
    }
    return ids;
}

void checkPage(const QString &what, const QList<qint64> &expected, const QList<qint64> &shown)
{
    if (expected != shown)
        throw std::runtime_error(QStringLiteral("tab_open_scroll: the %1 page shows other records than the raw query")
                                     .arg(what)
                                     .toStdString());
}

} // namespace

void RecordSetCase::openTabAndScroll() const
{
    RoundTimes rawTimes, kestTimes, scrollTimes;
    qint64 rowsRead = 0;
    qsizetype records = 0;
    for (int round = 0; round < options.rounds; ++round) {
        QList<qint64> rawIds;
        rawTimes.time([&] { rawIds = raw.openRecordIds(); });
        records = rawIds.size();

        std::unique_ptr<TFilterTable> table;
        TFilterGridModel model;
        TGridPage &page = model.page();
        QList<qint64> firstPage, scrolledPage, lastPage;
        kestTimes.time([&] {
            table = kest.openOpenRecords();
            table->IDFieldName = catalog.fields().id;
            page.setRecordsPerPage(PageRows);
            model.setTable(table.get());
            firstPage = shownIds(model);
        });
        page.resetRowsRead();
        scrollTimes.time([&] {
            for (int move = 0; move < PagesScrolled; ++move) {
                page.nextPage();
                model.sync();
                shownIds(model);
            }
            scrolledPage = shownIds(model);
            page.last();
            model.sync();
            lastPage = shownIds(model);
        });
        rowsRead = page.rowsRead();
        model.setTable(nullptr);

        checkPage(QStringLiteral("first"), rawIds.mid(0, PageRows), firstPage);
        // A set of fewer pages stops at its last full page.
        const qsizetype scrolledTo =
            std::min(qsizetype(PagesScrolled) * PageRows, std::max<qsizetype>(0, rawIds.size() - PageRows));
        if (!scrolledPage.isEmpty() && rawIds.indexOf(scrolledPage.first()) != scrolledTo)
            throw std::runtime_error("tab_open_scroll: a hundred pages down is not where the raw order says");
        checkPage(QStringLiteral("last"), rawIds.mid(rawIds.size() - lastPage.size()), lastPage);
    }
    BenchReport::progress(QStringLiteral("  %1 open records; %2 pages down and to the end read %3 records")
                              .arg(records)
                              .arg(PagesScrolled)
                              .arg(rowsRead));
    // Opening the tab: the key list and the first page, against selecting
    // every identifier of the set in its order.
    BenchReport::printRatio(QStringLiteral("tab_open"), backend, QStringLiteral("raw_ms"), rawTimes.medianMs(),
                            QStringLiteral("kest_ms"), kestTimes.medianMs());
    // Scrolling costs a page of reads per page, whatever the size of the set.
    BenchReport::printFigure(QStringLiteral("tab_scroll"), backend, QStringLiteral("ms_per_page"),
                             scrollTimes.medianMs() / (PagesScrolled + 1));
    BenchReport::printFigure(QStringLiteral("tab_scroll"), backend, QStringLiteral("records_read_per_page"),
                             double(rowsRead) / (PagesScrolled + 1));
}
