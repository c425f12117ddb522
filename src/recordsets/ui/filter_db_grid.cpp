/*
 * Shows one page of a filtered record set in a table view whose model holds only the rows that fit
 * the viewport, while the vertical scroll bar stands for the whole record set. Page movements from
 * keys, the wheel, the scroll bar, header clicks, typed search and the property setters go through
 * run(). run performs the page operation, reports a database error in a message box, resyncs the
 * model and, when asked, remeasures column widths. It then updates the bar and the counter,
 * reapplies the selection and emits rowChanged when the current record changed. The selection
 * anchor is kept as a record bookmark, not a row, so a shift selection can reach across pages.
 * updateMetrics turns the font and the viewport height into a row height and a number of records
 * per page.
 */
#include "recordsets/ui/filter_db_grid.h"

#include "core/kest_error.h"
#include "core/message_box.h"
#include "platform/engine/field.h"
#include "recordsets/filter_grid_model.h"
#include "recordsets/filter_table.h"
#include "recordsets/grid_cells.h"
#include "recordsets/ui/filter_db_grid_images.h"
#include "recordsets/ui/filter_db_grid_parts.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Maps the public image-list enum onto the model's image kinds; a value outside the enum falls
// back to Check.
TGridImage gridImageOf(TFilterDBGrid::ImageList list)
{
    switch (list) {
    case TFilterDBGrid::ImageList::Discuss: return TGridImage::Discuss;
    case TFilterDBGrid::ImageList::Clock: return TGridImage::Clock;
    case TFilterDBGrid::ImageList::Flag: return TGridImage::Flag;
    case TFilterDBGrid::ImageList::RecMark: return TGridImage::RecordMark;
    case TFilterDBGrid::ImageList::Check: return TGridImage::Check;
    }
    return TGridImage::Check;
}

} // namespace

TFilterDBGrid::TFilterDBGrid(QWidget *parent) : QTableView(parent)
{
    // Arial 8 where the system has it; Qt's font matching picks the nearest sans face otherwise.
    QFont font(QStringLiteral("Arial"), 8);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);

    m_model = new TFilterGridModel(this);
    setHorizontalHeader(new TFilterDBGridHeader(this));
    setVerticalHeader(new TFilterDBGridIndicator(this));
    setModel(m_model);
    setItemDelegate(new TFilterDBGridDelegate(this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setShowGrid(false); // the delegate draws the lines the options ask for
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // The rows never scroll inside the page: the page moves, and the vertical
    // scroll bar stands for the whole record set.
    setAutoScroll(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Without tracking, the bar sends no value while its thumb is dragged; the page jumps only
    // when the thumb is released, below.
    verticalScrollBar()->setTracking(false);
    setFocusPolicy(Qt::StrongFocus);

    m_model->setImages(TGridImage::Discuss, {FilterDBGridImages::discuss()});
    m_model->setImages(TGridImage::Clock, {FilterDBGridImages::clock()});
    m_model->setImages(TGridImage::Flag, {FilterDBGridImages::flag()});
    m_model->setImages(TGridImage::RecordMark, {FilterDBGridImages::recordMark()});

    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] {
        // Bar values count from 0 and page positions from 1: a thumb at 0 jumps to record 1, the
        // same offset updateScrollBar takes away again.
        const qint64 position = verticalScrollBar()->sliderPosition() + 1;
        run([&] { editablePage().jumpTo(position); });
    });
    connect(m_model, &TFilterGridModel::tableChanged, this, &TFilterDBGrid::tableChanged);
    // A model reset gives every header section its default size back.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TFilterDBGrid::applyWidths);
    // setOptions also measures the rows and shows or hides the indicator column, so the default
    // options take effect at construction.
    setOptions(m_look.options);
}

TFilterDBGrid::~TFilterDBGrid()
{
    // During destruction no model signal reaches the grid, and the page no longer calls back
    // through Changed.
    disconnect(m_model, nullptr, this, nullptr);
    editablePage().Changed = nullptr;
}

const TGridPage &TFilterDBGrid::page() const
{
    return m_model->page();
}

TGridPage &TFilterDBGrid::editablePage()
{
    return m_model->page();
}

TFilterTable *TFilterDBGrid::table() const
{
    return page().table();
}

void TFilterDBGrid::setTable(TFilterTable *table)
{
    // A bookmark of the previous table means nothing in the new one, so the anchor is dropped.
    m_anchor.clear();
    // A grid not shown yet has had no resize event: its rows' room is measured now.
    if (!isVisible())
        updateMetrics();
    // The new table has other columns, so the widths are remeasured.
    run([&] { editablePage().setTable(table); }, true);
}

// ---------------------------------------------------------------- properties

void TFilterDBGrid::setOverDueFieldName(const QString &name)
{
    editablePage().OverDueFieldName = name;
    // refresh re-reads the page with the new field name in effect and keeps the selection; the
    // other field-name and number-format setters do the same.
    refresh();
}

void TFilterDBGrid::setFlagFieldName(const QString &name)
{
    editablePage().FlagFieldName = name;
    refresh();
}

void TFilterDBGrid::setDiscussFieldName(const QString &name)
{
    editablePage().DiscussFieldName = name;
    refresh();
}

void TFilterDBGrid::setInactiveFieldName(const QString &name)
{
    editablePage().InactiveFieldName = name;
    refresh();
}

void TFilterDBGrid::setOptions(TFDBGridOptions options)
{
    // The marker state before the change, compared below to tell whether the selection must switch
    // between highlight and frame.
    const bool marker = useMarker();
    m_look.options = options;
    editablePage().MoveTableOnSelect = options.testFlag(TFDBGridOption::gridMoveTableOnSelect);
    setSelectionBehavior(rowSelect() ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    verticalHeader()->setVisible(options.testFlag(TFDBGridOption::gridFixedCol));
    updateMetrics();
    // The current row is highlighted, or framed with nothing selected.
    if (useMarker() != marker)
        applySelection(Selecting::Move, false, 0);
    pageChanged();
}

void TFilterDBGrid::setBlockRefresh(bool block)
{
    editablePage().BlockRefresh = block;
}

void TFilterDBGrid::setSqueezeColumns(bool squeeze)
{
    m_look.squeezeColumns = squeeze;
    updateWidths();
    pageChanged();
}

void TFilterDBGrid::setSqueezeFirstColumn(bool squeeze)
{
    m_squeezeFirstColumn = squeeze;
    updateWidths();
    pageChanged();
}

void TFilterDBGrid::setFloatDigits(int digits)
{
    editablePage().FloatDigits = digits;
    refresh();
}

void TFilterDBGrid::setFloatPrecision(int precision)
{
    editablePage().FloatPrecision = precision;
    refresh();
}

void TFilterDBGrid::setFilterImage(const QPixmap &image)
{
    m_filterImage = image;
    updateWidths();
    pageChanged();
}

void TFilterDBGrid::setMinimumHeaderHeight(int height)
{
    // A negative minimum counts as 0.
    m_minimumHeaderHeight = std::max(0, height);
    updateMetrics();
}

void TFilterDBGrid::setSortByString(const QString &text)
{
    m_sortByString = text;
    horizontalHeader()->viewport()->update();
}

void TFilterDBGrid::setGridVisible(bool visible)
{
    m_gridVisible = visible;
    // Only the rows' viewport hides; the headers stay shown.
    viewport()->setVisible(visible);
}

QColor TFilterDBGrid::AttentionColor() const
{
    return m_model->attentionColor();
}

void TFilterDBGrid::setAttentionColor(const QColor &color)
{
    m_model->setAttentionColor(color);
}

void TFilterDBGrid::setAutoRefresh(bool autoRefresh)
{
    editablePage().AutoRefresh = autoRefresh;
}

QList<QPixmap> TFilterDBGrid::imageList(ImageList list) const
{
    return m_model->images(gridImageOf(list));
}

void TFilterDBGrid::setImageList(ImageList list, const QList<QPixmap> &images)
{
    m_model->setImages(gridImageOf(list), images);
}

void TFilterDBGrid::setBeforeDisplay(std::function<void(TFilterTable &)> handler)
{
    editablePage().BeforeDisplay = std::move(handler);
}

void TFilterDBGrid::setCounterLabel(QLabel *label)
{
    m_counter = label;
    if (m_counter)
        m_counter->setTextFormat(Qt::PlainText);
    pageChanged();
}

void TFilterDBGrid::IniSave(TSettingsStore &store, const QString &section) const
{
    m_look.IniSave(store, section);
}

void TFilterDBGrid::IniOpen(TSettingsStore &store, const QString &section)
{
    TGridLook look = m_look;
    look.IniOpen(store, section);
    // Only squeezeColumns and the options are taken from the stored look; the rest of m_look stays
    // as it was.
    m_look.squeezeColumns = look.squeezeColumns;
    setOptions(look.options);
    updateWidths();
    pageChanged();
}

// ---------------------------------------------------------------- paging

void TFilterDBGrid::run(const std::function<void()> &operation, bool remeasure, Selecting selecting, int direction)
{
    // The current record's id and whether any row was current are noted before the operation, to
    // decide afterwards whether rowChanged fires.
    const QVariant id = page().currentId();
    const int row = page().currentRow();
    const bool anchorWasShown = anchorRow() >= 0;
    // m_reporting marks that run is already updating the view, so a tableChanged raised inside the
    // operation skips its own width measuring; the guard restores the previous value, which keeps
    // nested calls correct.
    const bool wasReporting = std::exchange(m_reporting, true);
    const auto restore = qScopeGuard([&] { m_reporting = wasReporting; });
    try {
        operation();
    } catch (const KestError &error) {
        // The page keeps what it read; the user hears why the rest is missing.
        messageBox(QStringLiteral("Database Error"), error.message(), MsgIconStop);
    }
    // The model takes the page's new rows before anything measures them or selects in them.
    m_model->sync();
    if (remeasure)
        updateWidths();
    pageChanged();
    applySelection(selecting, anchorWasShown, direction);
    // Example: moving from one record to another changes the id and emits; a refresh that finds
    // the same record emits nothing, and neither does a move that leaves the current row empty as
    // it was.
    if (page().currentId() != id || (page().currentRow() < 0) != (row < 0))
        emit rowChanged();
}

// The page was read again because the table said so: a new scan, a range,
// another user's change. The selection keeps the records still shown.
void TFilterDBGrid::tableChanged()
{
    // Outside run the widths are measured here; inside run, run measures them itself only when its
    // caller asked.
    if (!m_reporting)
        updateWidths();
    pageChanged();
    applySelection(Selecting::Keep, false, 0);
    emit rowChanged();
}

void TFilterDBGrid::movePage(CursorAction action)
{
    // Any action other than the six vertical ones leaves the page where it is.
    TGridPage &grid = editablePage();
    switch (action) {
    case MoveUp: grid.prior(); break;
    case MoveDown: grid.next(); break;
    case MovePageUp: grid.priorPage(); break;
    case MovePageDown: grid.nextPage(); break;
    case MoveHome: grid.first(); break;
    case MoveEnd: grid.last(); break;
    default: break;
    }
}

void TFilterDBGrid::first()
{
    // first and last pass true and remeasure the widths; the stepwise moves keep the widths they
    // have.
    run([this] { editablePage().first(); }, true);
}

void TFilterDBGrid::priorPage()
{
    run([this] { editablePage().priorPage(); });
}

void TFilterDBGrid::prior()
{
    run([this] { editablePage().prior(); });
}

void TFilterDBGrid::next()
{
    run([this] { editablePage().next(); });
}

void TFilterDBGrid::nextPage()
{
    run([this] { editablePage().nextPage(); });
}

void TFilterDBGrid::last()
{
    run([this] { editablePage().last(); }, true);
}

void TFilterDBGrid::refresh()
{
    run([this] { editablePage().refresh(); }, true, Selecting::Keep);
}

void TFilterDBGrid::redisplay()
{
    run([this] { editablePage().redisplay(); }, true, Selecting::Keep);
}

void TFilterDBGrid::headerButtonClick(int column, bool shift)
{
    TFilterTable *table = page().table();
    const QString field = page().columnFieldName(column);
    // Nothing happens without an active table, a field under the column and the option that makes
    // header buttons active.
    if (!table || !table->isActive() || field.isEmpty() || !m_look.options.testFlag(TFDBGridOption::gridButtonsActive))
        return;
    emit beforeScan();
    const auto after = qScopeGuard([this] { emit afterScan(); });
    run([&] {
        // The page reads the new order itself, once, from the top.
        TGridPage &grid = editablePage();
        // The previous BlockRefresh value comes back through the guard even when ApplyDefinition
        // throws, before run reports the error.
        const bool blocked = std::exchange(grid.BlockRefresh, true);
        const auto unblock = qScopeGuard([&] { grid.BlockRefresh = blocked; });
        // The cell rules compute the new sort list from the old one, the clicked field and whether
        // shift was held.
        table->Sorts = GridCells::sortsAfterHeaderClick(table->Sorts, field, shift);
        table->ApplyDefinition();
        table->raiseChange(TFilterTable::SortChanged);
        grid.first();
    }, true);
}

void TFilterDBGrid::keyboardSearch(const QString &search)
{
    if (search.isEmpty())
        return;
    // Keys typed within the keyboard interval make one text; a pause starts a new one.
    if (!m_searchClock.isValid() || m_searchClock.elapsed() > QApplication::keyboardInputInterval())
        m_searchText.clear();
    // Example: typing a, then b within the interval, searches for ab; after a pause, typing c
    // searches for c alone.
    m_searchText += search;
    m_searchClock.start();
    run([&] { editablePage().locateNearest(m_searchText); });
}

bool TFilterDBGrid::locateNearest(const QString &value)
{
    bool found = false;
    // found stays false when the search throws, because run catches the error.
    run([&] { found = editablePage().locateNearest(value); });
    return found;
}

// ---------------------------------------------------------------- current row and selection

void TFilterDBGrid::placeCurrentIndex()
{
    // Puts the view's current index on the page's current row without selecting anything; the
    // column is the remembered one, clamped to the columns there are.
    const int row = page().currentRow();
    const int columns = m_model->columnCount();
    const QModelIndex index = row >= 0 && row < m_model->rowCount() && columns > 0
        ? m_model->index(row, std::clamp(m_currentColumn, 0, columns - 1))
        : QModelIndex();
    if (selectionModel()->currentIndex() == index)
        return;
    // m_placing tells currentChanged that this index comes from the page, so it does not move the
    // page again.
    const QScopedValueRollback placing(m_placing, true);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

int TFilterDBGrid::anchorRow() const
{
    // The anchor's row is found by comparing bookmarks with the shown rows; -1 means there is no
    // anchor or it is paged out of sight.
    if (m_anchor.isEmpty())
        return -1;
    const std::vector<TGridPage::Row> &rows = page().rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (TFilterTable::SameRecord(rows.at(i).bookmark, m_anchor))
            return int(i);
    }
    return -1;
}

void TFilterDBGrid::setAnchorToCurrent()
{
    const int row = page().currentRow();
    // With no current row the anchor becomes an empty bookmark, which then counts as no anchor.
    m_anchor = row >= 0 && row < int(page().rows().size()) ? page().rows().at(size_t(row)).bookmark
                                                           : Engine::Dataset::Bookmark();
    m_anchorColumn = m_currentColumn;
}

// Keep leaves a user's selection and only follows the current record with a selection of one; Move
// selects just the current row or cell and sets the anchor there; Extend selects from the anchor
// to the current row.
void TFilterDBGrid::applySelection(Selecting selecting, bool anchorWasShown, int direction)
{
    QItemSelectionModel *selection = selectionModel();
    const int current = page().currentRow();
    const int lastColumn = m_model->columnCount() - 1;
    // With no current row or no columns the selection is left as it is.
    if (current < 0 || current >= m_model->rowCount() || lastColumn < 0)
        return;
    const int column = std::clamp(m_currentColumn, 0, lastColumn);
    // The corners are put in order, so the range is valid whichever way the user extended it.
    const auto cells = [&](int top, int bottom, int left, int right) {
        return QItemSelection(m_model->index(std::min(top, bottom), std::min(left, right)),
                              m_model->index(std::max(top, bottom), std::max(left, right)));
    };
    const auto selectCurrent = [&] {
        if (useMarker())
            selection->clearSelection();
        else if (rowSelect())
            selection->select(cells(current, current, 0, lastColumn), QItemSelectionModel::ClearAndSelect);
        else
            selection->select(cells(current, current, column, column), QItemSelectionModel::ClearAndSelect);
    };
    switch (selecting) {
    case Selecting::Keep: {
        if (useMarker())
            return;
        // A selection of one row follows the current record when the table
        // moves it (a save that re-reads and finds the saved record); a
        // selection of several rows is the user's and stays.
        const bool single = rowSelect() ? selection->selectedRows().size() <= 1
                                        : selection->selectedIndexes().size() <= 1;
        // Example: with one row selected and the current record moved to another row, the
        // selection jumps to the current row; with three rows selected it stays.
        if (!selection->hasSelection()
            || (single && !selection->isSelected(m_model->index(current, rowSelect() ? 0 : column))))
            selectCurrent();
        return;
    }
    case Selecting::Move:
        setAnchorToCurrent();
        selectCurrent();
        return;
    case Selecting::Extend: {
        if (m_anchor.isEmpty()) {
            setAnchorToCurrent();
            selectCurrent();
            return;
        }
        int from = anchorRow();
        if (from < 0) {
            // The anchor scrolled out of sight the way the page moved; the
            // selection runs from that edge of the page.
            if (anchorWasShown)
                m_anchorAbove = direction >= 0;
            // Example: the anchor was shown and shift with Down paged it off the top (direction
            // 1), so m_anchorAbove turns true and the range starts at row 0; when the anchor was
            // already out of sight, the side remembered earlier is used.
            from = m_anchorAbove ? 0 : m_model->rowCount() - 1;
        }
        if (rowSelect())
            selection->select(cells(from, current, 0, lastColumn), QItemSelectionModel::ClearAndSelect);
        else
            selection->select(cells(from, current, std::clamp(m_anchorColumn, 0, lastColumn), column),
                              QItemSelectionModel::ClearAndSelect);
        return;
    }
    }
}

void TFilterDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The view tells accessibility clients which cell is current.
    QTableView::currentChanged(current, previous);
    // Index changes made by placeCurrentIndex or by a model sync are ignored, so only the user's
    // choice moves the page.
    if (m_placing || m_model->isSyncing() || !current.isValid())
        return;
    m_currentColumn = current.column();
    if (current.row() != page().currentRow())
        run([&] { editablePage().setCurrentRow(current.row()); }, false, Selecting::Keep);
}

QItemSelectionModel::SelectionFlags TFilterDBGrid::selectionCommand(const QModelIndex &index,
                                                                    const QEvent *event) const
{
    // With the marker the current row is framed: a plain click moves the
    // frame and leaves nothing selected; shift and control still select.
    if (useMarker() && event && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<const QMouseEvent *>(event);
        // Without shift or control a click selects nothing, and the base view still makes the
        // clicked cell current.
        if (!(mouse->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
            return QItemSelectionModel::Clear;
    }
    return QTableView::selectionCommand(index, event);
}

QMimeData *TFilterDBGrid::selectionMimeData() const
{
    QModelIndexList indexes = selectionModel()->selectedIndexes();
    // With nothing selected the current row, or the current cell, is copied instead; the result is
    // null when there is no current row or no columns.
    if (indexes.isEmpty()) {
        const int row = page().currentRow();
        const int columns = m_model->columnCount();
        if (row < 0 || row >= m_model->rowCount() || columns == 0)
            return nullptr;
        if (rowSelect()) {
            for (int c = 0; c < columns; ++c)
                indexes << m_model->index(row, c);
        } else {
            indexes << m_model->index(row, std::clamp(m_currentColumn, 0, columns - 1));
        }
    }
    return m_model->mimeData(indexes);
}

void TFilterDBGrid::copySelection()
{
    if (QMimeData *mime = selectionMimeData())
        QGuiApplication::clipboard()->setMimeData(mime);
}

bool TFilterDBGrid::cellTextCut(const QModelIndex &index) const
{
    // Asks the delegate whether this cell's text is cut short at its present width, with the same
    // style options the view paints with.
    const auto *delegate = dynamic_cast<const TFilterDBGridDelegate *>(itemDelegateForIndex(index));
    if (!delegate || !index.isValid())
        return false;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return delegate->textCut(option, index);
}

// ---------------------------------------------------------------- view

int TFilterDBGrid::fixedColumnWidth() const
{
    // The indicator column is one image wide plus 6 pixels, and 0 when that option is off.
    return m_look.options.testFlag(TFDBGridOption::gridFixedCol) ? FilterDBGridImages::Size + 6 : 0;
}

int TFilterDBGrid::totalColumnWidth() const
{
    int total = fixedColumnWidth();
    for (int width : m_widths)
        total += width;
    return total;
}

int TFilterDBGrid::headerHeight() const
{
    QFont bold = font();
    bold.setBold(true);
    // The header is the bold font's height plus 6, never less than the minimum set.
    return std::max(m_minimumHeaderHeight, QFontMetrics(bold).height() + 6);
}

QWidget *TFilterDBGrid::headerWidget() const
{
    return horizontalHeader()->viewport();
}

QWidget *TFilterDBGrid::bodyWidget() const
{
    return viewport();
}

void TFilterDBGrid::updateMetrics()
{
    // No measuring happens before the model exists or while a measurement is already running.
    if (m_measuring || !m_model)
        return;
    const QScopedValueRollback measuring(m_measuring, true);
    // A row is as tall as the text plus 4 or the image plus 2, whichever is more.
    m_rowHeight = std::max(QFontMetrics(font()).height() + 4, FilterDBGridImages::Size + 2);
    QHeaderView *rows = verticalHeader();
    rows->setDefaultSectionSize(m_rowHeight);
    rows->setFixedWidth(fixedColumnWidth());
    for (int r = 0; r < rows->count(); ++r) {
        if (rows->sectionSize(r) != m_rowHeight)
            rows->resizeSection(r, m_rowHeight);
    }
    horizontalHeader()->setFixedHeight(headerHeight());
    // The headers' new sizes give the rows their room now, not at the next layout.
    updateGeometries();
    // Example: a 200-pixel viewport with 20-pixel rows holds 10 records per page; a viewport
    // shorter than a row still holds 1.
    const int fits = std::max(1, viewport()->height() / m_rowHeight);
    run([&] { editablePage().setRecordsPerPage(fits); }, false, Selecting::Keep);
    updateWidths();
}

void TFilterDBGrid::updateWidths()
{
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics plain(font());
    const QFontMetrics heavy(bold);
    GridCells::Metrics metrics;
    metrics.textWidth = [&](const QString &text) { return plain.horizontalAdvance(text); };
    metrics.boldWidth = [&](const QString &text) { return heavy.horizontalAdvance(text); };
    GridCells::WidthRules rules;
    rules.squeezeColumns = m_look.squeezeColumns;
    rules.squeezeFirstColumn = m_squeezeFirstColumn;
    rules.filterImageWidth = m_filterImage.isNull() ? 0 : m_filterImage.width();
    // The widest row-mark image in the first column is handed to the width rules for that column.
    for (int r = 0; r < page().rowCount() && model(); ++r) {
        const QPixmap marks = model()->data(model()->index(r, 0), Qt::DecorationRole).value<QPixmap>();
        rules.firstColumnImageWidth = std::max(rules.firstColumnImageWidth, marks.isNull() ? 0 : marks.width());
    }
    QList<GridCells::ColumnShape> columns;
    QList<QStringList> cells;
    for (int c = 0; c < page().columnCount(); ++c) {
        const Engine::Field *field = page().columnField(c);
        // Each column passes its label, data type and display width, and below that the texts of
        // every row on the page.
        columns << GridCells::ColumnShape{field->displayLabel(), field->dataType(), field->displayWidth()};
        QStringList texts;
        for (const TGridPage::Row &row : page().rows())
            texts << row.texts.value(c);
        cells << texts;
    }
    m_widths = GridCells::columnWidths(columns, cells, metrics, rules);
    // The rules leave the widest text 6 pixels of room; the style's cells keep
    // a margin either side and a pixel for rounding, and cut a text that
    // does not fit short with an ellipsis. Squeezed columns are as wide as
    // their widest text: the margins come on top, so that text shows whole.
    const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 2;
    // Example: a focus margin of 3 gives margins = 2 * (3 + 1) + 2 = 10, so unsqueezed columns
    // gain 4 on top of the rules' 6 pixels and squeezed columns gain all 10.
    const int extra = m_look.squeezeColumns ? margins : std::max(0, margins - 6);
    for (int &width : m_widths)
        width += extra;
    // The remembered column stays inside the new number of columns.
    m_currentColumn = std::clamp(m_currentColumn, 0, std::max(0, int(m_widths.size()) - 1));
    applyWidths();
}

void TFilterDBGrid::applyWidths()
{
    QHeaderView *header = horizontalHeader();
    // Only sections whose size differs are resized, and only as many as both the widths and the
    // header have.
    for (int c = 0; c < std::min(int(m_widths.size()), header->count()); ++c) {
        if (header->sectionSize(c) != m_widths.at(c))
            header->resizeSection(c, m_widths.at(c));
    }
}

void TFilterDBGrid::pageChanged()
{
    // The whole span of the bar stands for the record count: range plus page step.
    qint64 count = 0;
    try {
        count = page().table() ? editablePage().recordCount() : 0;
    } catch (const KestError &) {
        // Counting needs the table; a failure leaves the page's own row count as the count.
        count = page().rowCount(); // the count failed; the page still says how far it reaches
    }
    m_recordCount = count;
    updateScrollBar();
    if (m_counter)
        m_counter->setText(page().table() ? editablePage().counterText() : QString());
    placeCurrentIndex();
    horizontalHeader()->viewport()->update();
    verticalHeader()->viewport()->update();
    viewport()->update();
}

void TFilterDBGrid::updateScrollBar()
{
    if (!m_model)
        return;
    QScrollBar *bar = verticalScrollBar();
    const int perPage = page().recordsPerPage();
    // Blocked so that setting range and value does not come back as a slider action that would
    // move the page.
    const QSignalBlocker block(bar);
    bar->setPageStep(perPage);
    bar->setSingleStep(1);
    // Example: 1000 records, 20 per page and the top at record 41 give a range of 0 to 980 and a
    // value of 40.
    bar->setRange(0, int(std::clamp<qint64>(m_recordCount - perPage, 0, INT_MAX)));
    bar->setValue(int(std::clamp<qint64>(page().topPosition() - 1, 0, INT_MAX)));
    // The rows of the page always stand from the top.
    if (verticalHeader()->offset() != 0)
        verticalHeader()->setOffset(0);
}

void TFilterDBGrid::updateGeometries()
{
    QTableView::updateGeometries();
    // The table view sets the bar for the model's rows; it stands for the record set.
    updateScrollBar();
}

void TFilterDBGrid::scrollContentsBy(int dx, int dy)
{
    Q_UNUSED(dy);
    // Vertical offsets are dropped; only horizontal scrolling moves the cells.
    QTableView::scrollContentsBy(dx, 0);
}

void TFilterDBGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // Only a column is brought into view: the rows of the page are all shown.
    if (!index.isValid() || rowSelect())
        return;
    {
        // The base scroll may move the vertical bar; blocked, it sends nothing, and
        // updateScrollBar then puts it back on the page position.
        const QSignalBlocker block(verticalScrollBar());
        QTableView::scrollTo(index, hint);
    }
    updateScrollBar();
}

void TFilterDBGrid::doItemsLayout()
{
    QTableView::doItemsLayout();
    updateScrollBar();
}

void TFilterDBGrid::verticalScrollbarAction(int action)
{
    switch (action) {
    // A single step moves the page by one record and keeps the selection; page steps and the ends
    // go through the navigation methods, which move it.
    case QAbstractSlider::SliderSingleStepAdd: run([this] { editablePage().scrollBy(1); }, false, Selecting::Keep); break;
    case QAbstractSlider::SliderSingleStepSub: run([this] { editablePage().scrollBy(-1); }, false, Selecting::Keep); break;
    case QAbstractSlider::SliderPageStepAdd: nextPage(); break;
    case QAbstractSlider::SliderPageStepSub: priorPage(); break;
    case QAbstractSlider::SliderToMinimum: first(); break;
    case QAbstractSlider::SliderToMaximum: last(); break;
    default: return; // a drag moves the page when the thumb is let go
    }
    // The bar applies its own step after this: it lands where the page stands.
    verticalScrollBar()->setSliderPosition(int(std::clamp<qint64>(page().topPosition() - 1, 0, INT_MAX)));
}

void TFilterDBGrid::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    // With the marker the current row is framed instead of highlighted.
    const int row = page().currentRow();
    const int columns = m_model->columnCount();
    if (!useMarker() || row < 0 || row >= m_model->rowCount() || columns == 0)
        return;
    // The frame covers the whole current row, from its first cell to its last.
    const QRect frame = visualRect(m_model->index(row, 0)).united(visualRect(m_model->index(row, columns - 1)));
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Text), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // Shrunk by a pixel so the dotted line stays inside the row's rectangle.
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
}

// ---------------------------------------------------------------- events

QModelIndex TFilterDBGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    switch (cursorAction) {
    case MoveUp:
    case MoveDown:
    case MovePageUp:
    case MovePageDown:
    case MoveHome:
    case MoveEnd:
        // Up and down move through the record set, not the model's rows.
        run([&] { movePage(cursorAction); }, cursorAction == MoveHome || cursorAction == MoveEnd, Selecting::Keep);
        // The page has already moved and run has placed the index, so the base view gets back the
        // index it already has.
        return currentIndex();
    default:
        return QTableView::moveCursor(cursorAction, modifiers);
    }
}

void TFilterDBGrid::navigate(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Shift extends only in extended selection mode; control without shift keeps the selection; a
    // plain key moves the selection with the current row.
    const bool extend = modifiers.testFlag(Qt::ShiftModifier) && selectionMode() == QAbstractItemView::ExtendedSelection;
    const bool keep = !extend && modifiers.testFlag(Qt::ControlModifier);
    if (extend && m_anchor.isEmpty())
        setAnchorToCurrent();
    // The direction tells applySelection on which edge an anchor paged out of sight now lies.
    const int direction = action == MoveUp || action == MovePageUp || action == MoveHome ? -1 : 1;
    run([&] { movePage(action); }, action == MoveHome || action == MoveEnd,
        extend ? Selecting::Extend : keep ? Selecting::Keep : Selecting::Move, direction);
}

void TFilterDBGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up: navigate(MoveUp, event->modifiers()); break;
    case Qt::Key_Down: navigate(MoveDown, event->modifiers()); break;
    case Qt::Key_PageUp: navigate(MovePageUp, event->modifiers()); break;
    case Qt::Key_PageDown: navigate(MovePageDown, event->modifiers()); break;
    case Qt::Key_Home: navigate(MoveHome, event->modifiers()); break;
    case Qt::Key_End: navigate(MoveEnd, event->modifiers()); break;
    // Enter opens the current row as a double click does.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (page().currentRow() >= 0)
            emit doubleClicked();
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (rowSelect()) {
            // In row-select mode there is no current cell to move sideways, so left and right
            // scroll the columns instead.
            horizontalScrollBar()->triggerAction(event->key() == Qt::Key_Left ? QAbstractSlider::SliderSingleStepSub
                                                                              : QAbstractSlider::SliderSingleStepAdd);
            break;
        }
        QTableView::keyPressEvent(event);
        // After the base view moves the current cell, its column is brought into view.
        scrollTo(currentIndex());
        return;
    default:
        QTableView::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TFilterDBGrid::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) {
        // Below the last row: nothing to select, the selection stays.
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    // Only a left click with shift in extended selection mode extends the selection.
    const bool extend = event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::ShiftModifier)
        && selectionMode() == QAbstractItemView::ExtendedSelection;
    if (extend && m_anchor.isEmpty())
        setAnchorToCurrent();
    const bool anchorShown = anchorRow() >= 0;
    QTableView::mousePressEvent(event);
    if (extend)
        applySelection(Selecting::Extend, anchorShown, 0); // from the anchor, even one paged out of sight
    else
        setAnchorToCurrent();
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

void TFilterDBGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        emit doubleClicked();
}

void TFilterDBGrid::wheelEvent(QWheelEvent *event)
{
    // Each 120 units of angle delta are one notch; example: one notch up with three wheel lines
    // gives -3, three records up.
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0) {
        const int rows = -notches * std::max(1, QApplication::wheelScrollLines());
        run([&] { editablePage().scrollBy(rows); }, false, Selecting::Keep);
    } else if (event->angleDelta().x() != 0) {
        QTableView::wheelEvent(event);
        return;
    }
    // A vertical delta of less than a notch is accepted without moving the page.
    event->accept();
}

bool TFilterDBGrid::viewportEvent(QEvent *event)
{
    const bool handled = QTableView::viewportEvent(event);
    // The records per page follow the room the rows have.
    if (event->type() == QEvent::Resize)
        updateMetrics();
    return handled;
}

void TFilterDBGrid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange && m_model) {
        // The row and header heights follow the font, and so does the number of records per page.
        updateMetrics();
        pageChanged();
    }
}
