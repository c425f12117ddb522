/*
 * Keeps one page of rows from a TFilterTable, reading only the records the page needs by walking
 * the table with first, last, next, prior and bookmarks. A data link passes the table's notices to
 * tableNotice, which restarts or re-reads the page unless m_busy is set; every method that moves
 * the table itself sets m_busy through BusyScope, so its own moves do not count as outside
 * changes. Moves read rows with readForward and readBackward, track whether the set's last record
 * shows and the 1-based top place, then end in finishPage, which picks the current row. Each table
 * navigation goes through a t helper that adds to m_reads.
 */
#include "recordsets/grid_page.h"

#include "database/catalog_field_marks.h"
#include "platform/engine/field.h"
#include "recordsets/filter_table.h"
#include "recordsets/grid_cells.h"

#include <QScopeGuard>

#include <algorithm>
#include <utility>

namespace {

bool markedOne(const Engine::Field *field)
{
    // A missing field, a NULL value or any value other than 1 means no mark.
    return field && !field->isNull() && field->asInteger() == 1;
}

} // namespace

class TGridPage::Link : public Engine::DataLink
{
public:
    explicit Link(TGridPage *page) : m_page(page) {}
    // Activation changes restart or clear the page; data changes take the refresh path in
    // tableNotice.
    void activeChanged() override { m_page->tableNotice(true); }
    void dataSetChanged() override { m_page->tableNotice(false); }

private:
    TGridPage *m_page;
};

namespace {

// Marks the page as reading for the scope, so the table's notices caused by
// the page's own moves are not taken for outside changes.
class BusyScope
{
public:
    // The previous value is saved, so an inner scope ending inside an outer one leaves the flag
    // set.
    explicit BusyScope(bool &busy) : m_busy(busy), m_was(busy) { m_busy = true; }
    ~BusyScope() { m_busy = m_was; }

private:
    bool &m_busy;
    bool m_was;
};

} // namespace

TGridPage::TGridPage() : m_source(std::make_unique<Engine::DataSource>()), m_link(std::make_unique<Link>(this))
{
    // The link is attached while busy, so any notice it raises during construction is ignored.
    BusyScope busy(m_busy);
    m_link->setDataSource(m_source.get());
}

TGridPage::~TGridPage()
{
    // Set and never restored, so detaching the link cannot start a page read while the page is
    // being destroyed.
    m_busy = true;
    m_link->setDataSource(nullptr);
}

void TGridPage::setTable(TFilterTable *table)
{
    {
        BusyScope busy(m_busy);
        m_table = table;
        m_source->setDataset(table);
    }
    // clearRows also drops the columns when the new table is null or not active.
    clearRows();
    if (tableUsable())
        first();
}

bool TGridPage::tableUsable() const
{
    // A table destroyed before the page leaves the source without a dataset.
    return m_table && m_source->dataset() == m_table && m_table->isActive();
}

bool TGridPage::keyListMode() const
{
    // Dereferences m_table, so it needs a bound table.
    return m_table->isKeyListMode();
}

void TGridPage::setRecordsPerPage(int records)
{
    // A page always holds at least one record.
    records = std::max(1, records);
    if (records == m_perPage)
        return;
    m_perPage = records;
    if (!tableUsable() || m_rows.empty())
        return;
    // Shrinking only trims rows at the bottom, with no reads; the last record then counts as
    // hidden, and the current row is clamped to the new bottom. Growing goes through refresh,
    // which reads forward and then back to fill the page.
    if (rowCount() > m_perPage) {
        m_rows.resize(size_t(m_perPage));
        m_lastShown = false;
        m_current = std::min(m_current, rowCount() - 1);
        placeTable();
    } else {
        refresh();
    }
}

// ---------------------------------------------------------------- columns and rows

void TGridPage::readColumns()
{
    m_columns.clear();
    if (!m_table)
        return;
    // Visible names without a field are skipped, so column indexes follow m_columns, not the
    // visible-column list.
    for (const QString &name : m_table->visibleColumns()) {
        if (Engine::Field *field = m_table->findField(name))
            m_columns.push_back(field);
    }
}

QString TGridPage::columnFieldName(int column) const
{
    return column >= 0 && column < columnCount() ? m_columns.at(size_t(column))->fieldName() : QString();
}

QString TGridPage::columnLabel(int column) const
{
    return column >= 0 && column < columnCount() ? m_columns.at(size_t(column))->displayLabel() : QString();
}

const Engine::Field *TGridPage::columnField(int column) const
{
    return column >= 0 && column < columnCount() ? m_columns.at(size_t(column)) : nullptr;
}

void TGridPage::clearRows()
{
    m_rows.clear();
    m_current = -1;
    m_top = 1;
    // An empty page counts as showing the last record, so next and nextPage do nothing on it.
    m_lastShown = true;
    if (!tableUsable())
        m_columns.clear();
}

// The fields the page marks rows by are computed for it even when hidden;
// the record in hand is computed again when one was not before.
void TGridPage::tagMarkFields()
{
    bool tagged = false;
    // Empty names are skipped, each field gets the RowMark bit once, and recalculate runs only
    // when at least one bit was newly set.
    for (const QString &name : {OverDueFieldName, FlagFieldName, DiscussFieldName}) {
        Engine::Field *field = name.isEmpty() ? nullptr : m_table->findField(name);
        if (field && !(field->tag() & FieldTags::RowMark)) {
            field->setTag(field->tag() | FieldTags::RowMark);
            tagged = true;
        }
    }
    if (tagged)
        m_table->recalculate();
}

TGridPage::Row TGridPage::readRow()
{
    tagMarkFields();
    // Runs before any cell is read, so whatever it changes on the record shows in the texts.
    if (BeforeDisplay)
        BeforeDisplay(*m_table);
    Row row;
    row.texts.reserve(qsizetype(m_columns.size()));
    for (const Engine::Field *field : m_columns)
        row.texts << GridCells::cellText(*field, FloatDigits, FloatPrecision);
    // The id comes from IDFieldName when one is set, else from the first column, else from the
    // table's id field.
    if (!m_table->IDFieldName.isEmpty()) {
        if (const Engine::Field *id = m_table->findField(m_table->IDFieldName))
            row.id = id->value();
    } else if (!m_columns.empty()) {
        row.id = m_columns.front()->value();
    } else if (const Engine::Field *id = m_table->idField()) {
        row.id = id->value();
    }
    // This bookmark is where later moves return to when they leave an edge row.
    row.bookmark = m_table->bookmark();
    const auto markField = [this](const QString &name) -> const Engine::Field * {
        return name.isEmpty() ? nullptr : m_table->findField(name);
    };
    row.marks.discuss = markedOne(markField(DiscussFieldName));
    row.marks.overdue = markedOne(markField(OverDueFieldName));
    row.marks.flag = markedOne(markField(FlagFieldName));
    if (const Engine::Field *inactive = markField(InactiveFieldName))
        row.marks.inactive = inactive->isNull() ? 0 : int(inactive->asInteger());
    // Outside key-list mode position stays 0.
    if (keyListMode())
        row.position = m_table->Position();
    return row;
}

bool TGridPage::setCurrentRow(int row)
{
    if (m_rows.empty())
        return false;
    // Example: with 5 rows, row 9 becomes 4 and row -2 becomes 0.
    row = std::clamp(row, 0, rowCount() - 1);
    const bool changed = row != m_current;
    m_current = row;
    placeTable();
    return changed;
}

QVariant TGridPage::currentId() const
{
    if (m_current < 0 || m_current >= rowCount())
        return QVariant();
    return m_rows.at(size_t(m_current)).id;
}

qint64 TGridPage::recordCount()
{
    return tableUsable() ? m_table->RecNum() : 0;
}

QString TGridPage::counterText()
{
    return GridCells::counterText(recordCount(), m_perPage, m_lastShown);
}

// ---------------------------------------------------------------- counted navigation

void TGridPage::tFirst()
{
    ++m_reads;
    m_table->first();
}

void TGridPage::tLast()
{
    ++m_reads;
    m_table->last();
}

bool TGridPage::tNext()
{
    ++m_reads;
    m_table->next();
    return !m_table->eof();
}

bool TGridPage::tPrior()
{
    ++m_reads;
    m_table->prior();
    return !m_table->bof();
}

bool TGridPage::tGoto(const Row &row)
{
    ++m_reads;
    // An empty bookmark fails without moving the table but is still counted as a read.
    return !row.bookmark.isEmpty() && m_table->gotoBookmark(row.bookmark);
}

void TGridPage::readForward(std::vector<Row> &into, int wanted)
{
    // An empty table or a wanted count below 1 reads nothing and marks the end as shown.
    if (m_table->isEmpty() || wanted < 1) {
        m_lastShown = true;
        return;
    }
    // The table's current record is read first, so the table must already stand on the first
    // record wanted. Example: wanted 3 from record 1 of 5 reads 1, 2 and 3; the step to 4
    // succeeds, so the last record is hidden, and the table steps back to 3.
    for (int read = 0;;) {
        into.push_back(readRow());
        if (++read >= wanted)
            break;
        if (!tNext()) {
            m_lastShown = true;
            return;
        }
    }
    // One step beyond tells whether the last record shows; the table goes back onto the page.
    if (tNext()) {
        m_lastShown = false;
        tPrior();
    } else {
        m_lastShown = true;
    }
}

std::vector<TGridPage::Row> TGridPage::readBackward(int wanted)
{
    std::vector<Row> rows;
    // The first step moves off the current record, so that record itself is not read; reversing
    // puts the rows back in set order.
    while (int(rows.size()) < wanted && tPrior())
        rows.push_back(readRow());
    std::reverse(rows.begin(), rows.end());
    return rows;
}

void TGridPage::fillBackward()
{
    // Only a short page whose front row can still be reached is filled.
    if (m_rows.empty() || rowCount() >= m_perPage || !tGoto(m_rows.front()))
        return;
    const int wanted = m_perPage - rowCount();
    std::vector<Row> before = readBackward(wanted);
    // Fewer rows than wanted means the set's start was reached, so the top is 1; else it moves up
    // by the rows added, and the current index moves down by the same count.
    m_top = int(before.size()) < wanted ? 1 : std::max<qint64>(1, m_top - qint64(before.size()));
    m_current += int(before.size());
    m_rows.insert(m_rows.begin(), std::make_move_iterator(before.begin()), std::make_move_iterator(before.end()));
}

void TGridPage::finishPage(const QVariant &keepId, int keepRow)
{
    if (m_rows.empty()) {
        m_current = -1;
        m_top = 1;
        return;
    }
    int row = -1;
    if (keepId.isValid()) {
        // The first row carrying keepId wins; without one, keepRow is clamped onto the page.
        for (int i = 0; i < rowCount() && row < 0; ++i) {
            if (m_rows.at(size_t(i)).id == keepId)
                row = i;
        }
    }
    m_current = row >= 0 ? row : std::clamp(keepRow, 0, rowCount() - 1);
    // In key-list mode the front row's exact place replaces the counted top.
    if (keyListMode() && m_rows.front().position > 0)
        m_top = m_rows.front().position;
    placeTable();
}

void TGridPage::placeTable()
{
    if (!MoveTableOnSelect || m_current < 0 || m_current >= rowCount())
        return;
    const Row &row = m_rows.at(size_t(m_current));
    // The goto is skipped when the table already stands on the row, which saves a counted read.
    if (m_table->bookmark() != row.bookmark)
        tGoto(row);
}

// ---------------------------------------------------------------- moving

bool TGridPage::beginNewPage()
{
    if (!tableUsable()) {
        clearRows();
        return false;
    }
    // Columns are read again for each new page, so a changed column list shows up.
    readColumns();
    m_rows.clear();
    return true;
}

void TGridPage::first()
{
    if (!beginNewPage())
        return;
    BusyScope busy(m_busy);
    tFirst();
    readForward(m_rows, m_perPage);
    m_top = 1;
    finishPage(QVariant(), 0);
}

void TGridPage::last()
{
    if (!beginNewPage())
        return;
    BusyScope busy(m_busy);
    tLast();
    // The last record is read first, then up to perPage-1 before it. Example: 20 per page and 5
    // records give 5 rows and top max(1, 5-5+1) = 1.
    if (!m_table->isEmpty()) {
        Row lastRow = readRow();
        m_rows = readBackward(m_perPage - 1);
        m_rows.push_back(std::move(lastRow));
    }
    m_lastShown = true;
    m_top = std::max<qint64>(1, recordCount() - rowCount() + 1);
    finishPage(QVariant(), rowCount() - 1);
}

void TGridPage::next()
{
    if (m_rows.empty())
        return;
    // Inside the page only the selection moves; no table read is made.
    if (m_current < rowCount() - 1) {
        setCurrentRow(m_current + 1);
        return;
    }
    if (m_lastShown)
        return;
    BusyScope busy(m_busy);
    // The bottom row's record is gone, so the page is read again from its first row still there.
    if (!tGoto(m_rows.back())) {
        refresh();
        return;
    }
    if (!tNext()) {
        m_lastShown = true;
        return;
    }
    m_rows.push_back(readRow());
    // The page shifts down one record: the top row goes and the top place grows by one.
    if (rowCount() > m_perPage) {
        m_rows.erase(m_rows.begin());
        ++m_top;
    }
    // One step beyond tells whether the record just read is the set's last; the table then steps
    // back onto it.
    if (tNext()) {
        m_lastShown = false;
        tPrior();
    } else {
        m_lastShown = true;
    }
    finishPage(QVariant(), rowCount() - 1);
}

void TGridPage::prior()
{
    if (m_rows.empty())
        return;
    if (m_current > 0) {
        setCurrentRow(m_current - 1);
        return;
    }
    BusyScope busy(m_busy);
    if (!tGoto(m_rows.front())) {
        refresh();
        return;
    }
    // Already at the set's start: the page stays and the top is 1.
    if (!tPrior()) {
        m_top = 1;
        return;
    }
    m_rows.insert(m_rows.begin(), readRow());
    m_top = std::max<qint64>(1, m_top - 1);
    // The bottom row drops out, so the set's last record is no longer shown.
    if (rowCount() > m_perPage) {
        m_rows.pop_back();
        m_lastShown = false;
    }
    finishPage(QVariant(), 0);
}

void TGridPage::nextPage()
{
    if (m_rows.empty())
        return;
    if (m_lastShown) {
        setCurrentRow(rowCount() - 1);
        return;
    }
    BusyScope busy(m_busy);
    if (!tGoto(m_rows.back())) {
        refresh();
        return;
    }
    if (!tNext()) {
        m_lastShown = true;
        setCurrentRow(rowCount() - 1);
        return;
    }
    std::vector<Row> fresh;
    readForward(fresh, m_perPage);
    // Near the end the page stays full: rows of the old page fill it from above.
    const int old = rowCount();
    // Example: 20 per page and 5 fresh rows keep the old bottom 15 rows, and the top grows by
    // 20-15 = 5. The current index stays the same number, so it now points at a different record.
    const int keep = std::min(old, m_perPage - int(fresh.size()));
    std::vector<Row> page(std::make_move_iterator(m_rows.end() - keep), std::make_move_iterator(m_rows.end()));
    std::move(fresh.begin(), fresh.end(), std::back_inserter(page));
    m_rows = std::move(page);
    m_top += old - keep;
    finishPage(QVariant(), m_current);
}

void TGridPage::priorPage()
{
    if (m_rows.empty())
        return;
    BusyScope busy(m_busy);
    if (!tGoto(m_rows.front())) {
        refresh();
        return;
    }
    // Up to a full page before the front row, in set order.
    std::vector<Row> before = readBackward(m_perPage);
    const int k = int(before.size());
    if (k == 0) {
        m_top = 1;
        setCurrentRow(0);
        return;
    }
    const int old = rowCount();
    // Old rows are kept from the top down; if any are dropped, the set's last record no longer
    // shows.
    const int keep = std::min(old, m_perPage - k);
    if (keep < old)
        m_lastShown = false;
    std::move(m_rows.begin(), m_rows.begin() + keep, std::back_inserter(before));
    m_rows = std::move(before);
    // Fewer than a page read means the set's start was reached, so the top is 1.
    m_top = k < m_perPage ? 1 : std::max<qint64>(1, m_top - k);
    finishPage(QVariant(), m_current);
}

void TGridPage::scrollBy(int rows)
{
    if (m_rows.empty() || rows == 0)
        return;
    const QVariant keepId = currentId();
    const int keepRow = m_current;
    int shifted = 0;
    {
        BusyScope busy(m_busy);
        // The table is placed once, at the end, not after every shifted row.
        const bool moving = std::exchange(MoveTableOnSelect, false);
        const auto restore = qScopeGuard([&] { MoveTableOnSelect = moving; });
        for (int i = 0; i < std::abs(rows); ++i) {
            // If this edge bookmark is unchanged after the move, the page hit the set's start or
            // end, and the loop stops.
            const Engine::Dataset::Bookmark edge = rows > 0 ? m_rows.back().bookmark : m_rows.front().bookmark;
            if (rows > 0) {
                // Putting the current row at the edge makes next and prior shift the page instead
                // of moving the selection.
                m_current = rowCount() - 1;
                next();
            } else {
                m_current = 0;
                prior();
            }
            if (m_rows.empty() || (rows > 0 ? m_rows.back().bookmark : m_rows.front().bookmark) == edge)
                break;
            shifted += rows > 0 ? 1 : -1;
        }
    }
    // The current record keeps its row while it is on the page; else the nearest edge row takes over.
    finishPage(keepId, std::clamp(keepRow - shifted, 0, std::max(0, rowCount() - 1)));
}

void TGridPage::jumpTo(qint64 position)
{
    if (!tableUsable() || m_rows.empty())
        return;
    const qint64 count = recordCount();
    // Example: 100 records at 20 per page give a last top of 81.
    const qint64 lastTop = std::max<qint64>(1, count - m_perPage + 1);
    position = std::clamp<qint64>(position, 1, lastTop);
    const int keepRow = m_current;
    if (position == 1) {
        first();
        // first and last pick their own row; the old row index is put back afterwards.
        finishPage(QVariant(), keepRow);
        return;
    }
    if (position == lastTop) {
        last();
        finishPage(QVariant(), keepRow);
        return;
    }
    BusyScope busy(m_busy);
    bool placed = false;
    if (keyListMode()) {
        // Key-list places are 1-based; the list index is 0-based.
        const int at = int(position - 1);
        ++m_reads;
        placed = at < m_table->keyList().size() && m_table->LocateID(m_table->keyList().identifier(at));
    } else {
        // The table's own order: in identifier order a place beyond the page
        // is reached by the identifier's value (near enough for a scroll
        // bar, one read whatever the size); in any other order the table is
        // walked from the nearest known place.
        const qint64 fromTop = position - m_top;
        const qint64 fromEnd = count - position;
        const Engine::Field *id = m_table->idField();
        const QStringList order = m_table->indexFields();
        const bool idOrder = id && order.size() == 1 && order.front().compare(id->fieldName(), Qt::CaseInsensitive) == 0
            && Engine::isIntegerType(id->dataType());
        // Distance to the nearest known place: the page top, the set's start or its end.
        const qint64 nearest = std::min({std::abs(fromTop), position - 1, fromEnd});
        if (nearest > m_perPage && idOrder) {
            const qint64 low = m_table->MinID();
            const qint64 high = m_table->MaxID();
            // Linear guess between the lowest and highest id. Example: low 1, high 1001, 501
            // records, position 251 give 1 + 1000*250/500 = 501.
            const qint64 value = low + qint64(double(high - low) * double(position - 1) / double(std::max<qint64>(1, count - 1)));
            ++m_reads;
            m_table->findNearest({value});
            placed = !m_table->isEmpty();
        } else if (std::abs(fromTop) == nearest && tGoto(m_rows.front())) {
            // MoveBy's result is counted as reads; a negative fromTop walks up from the page's
            // front row.
            m_reads += std::abs(m_table->MoveBy(int(fromTop)));
            placed = true;
        } else if (position - 1 <= fromEnd) {
            tFirst();
            m_reads += std::abs(m_table->MoveBy(int(position - 1)));
            placed = !m_table->isEmpty();
        } else {
            tLast();
            m_reads += std::abs(m_table->MoveBy(int(-fromEnd)));
            placed = !m_table->isEmpty();
        }
    }
    // No place reached: the page is read again where it stands.
    if (!placed) {
        refresh();
        return;
    }
    m_rows.clear();
    readForward(m_rows, m_perPage);
    // The top comes from the requested place; fillBackward may lower it when the page runs short
    // near the end.
    m_top = position;
    if (rowCount() < m_perPage)
        fillBackward();
    finishPage(QVariant(), keepRow);
}

bool TGridPage::locateNearest(const QString &text)
{
    if (!tableUsable() || m_rows.empty() || text.isEmpty())
        return false;
    BusyScope busy(m_busy);
    ++m_reads;
    if (!m_table->FindNearestValue(text)) {
        // Nothing moved the page; the table goes back onto its current row.
        if (m_current >= 0 && m_current < rowCount())
            tGoto(m_rows.at(size_t(m_current)));
        return false;
    }
    const Engine::Dataset::Bookmark found = m_table->bookmark();
    const auto onPage = [&]() {
        for (int i = 0; i < rowCount(); ++i) {
            if (TFilterTable::SameRecord(m_rows.at(size_t(i)).bookmark, found))
                return i;
        }
        return -1;
    };
    // The found record is already on the page: only the selection moves.
    if (const int row = onPage(); row >= 0) {
        m_current = row;
        placeTable();
        return true;
    }
    // The place of the record in the set, for the scroll bar: exact in a key
    // list; counted in the table's own order.
    const qint64 position = m_table->Position();
    m_rows.clear();
    readForward(m_rows, m_perPage);
    m_top = std::max<qint64>(1, position);
    if (rowCount() < m_perPage)
        fillBackward();
    finishPage(QVariant(), 0);
    // The found record's row becomes current, or row 0 when it is not among the rows read.
    m_current = std::max(0, onPage());
    placeTable();
    return true;
}

bool TGridPage::sameRecord(const Row &a, const Row &b)
{
    return TFilterTable::SameRecord(a.bookmark, b.bookmark);
}

void TGridPage::refresh()
{
    if (!tableUsable()) {
        clearRows();
        return;
    }
    BusyScope busy(m_busy);
    const QVariant keepId = currentId();
    const int keepRow = m_current;
    // The page starts again at its first row that is still there.
    int anchor = -1;
    // The table is left on the first row whose bookmark still works, and reading starts there.
    for (int i = 0; i < rowCount() && anchor < 0; ++i) {
        if (tGoto(m_rows.at(size_t(i))))
            anchor = i;
    }
    if (anchor < 0) {
        first();
        finishPage(keepId, keepRow);
        return;
    }
    // Outside key-list mode the rows that vanished above the anchor move the top down; in key-list
    // mode finishPage takes the top from the front row.
    if (!keyListMode())
        m_top += anchor;
    std::vector<Row> fresh;
    readForward(fresh, m_perPage);
    m_rows = std::move(fresh);
    if (rowCount() < m_perPage)
        fillBackward();
    finishPage(keepId, keepRow);
}

void TGridPage::redisplay()
{
    if (!tableUsable()) {
        clearRows();
        return;
    }
    readColumns();
    refresh();
}

void TGridPage::tableNotice(bool activeChanged)
{
    // Notices during the page's own reads, or while the owner blocks them, change nothing and do
    // not call Changed.
    if (m_busy || BlockRefresh)
        return;
    if (activeChanged) {
        if (tableUsable())
            first();
        else
            clearRows();
    } else {
        if (!AutoRefresh || !tableUsable())
            return;
        // A new scan or range puts the table at its first record: the page starts there too.
        if (m_table->bof() || m_rows.empty())
            first();
        else
            redisplay();
    }
    // Reached only when a notice was acted on; early returns skip it.
    if (Changed)
        Changed();
}
