#include "recordsets/ui/filter_db_grid.h"

#include "core/kest_error.h"
#include "core/message_box.h"
#include "platform/engine/field.h"
#include "recordsets/filter_table.h"
#include "recordsets/grid_cells.h"
#include "recordsets/ui/filter_db_grid_images.h"
#include "recordsets/ui/filter_db_grid_parts.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScopeGuard>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

TFilterDBGrid::TFilterDBGrid(QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    // Arial 8 where the system has it; Qt's font matching picks the nearest sans face otherwise.
    QFont font(QStringLiteral("Arial"), 8);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);

    m_header = new TFilterDBGridHeader(this);
    m_body = new TFilterDBGridBody(this);
    m_vertical = new QScrollBar(Qt::Vertical, this);
    m_vertical->setTracking(false);
    m_horizontal = new QScrollBar(Qt::Horizontal, this);
    m_horizontal->hide();
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header, 0, 0);
    layout->addWidget(m_body, 1, 0);
    layout->addWidget(m_vertical, 0, 1, 2, 1);
    layout->addWidget(m_horizontal, 2, 0);
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(0, 1);

    m_images[int(ImageList::Discuss)] = {FilterDBGridImages::discuss()};
    m_images[int(ImageList::Clock)] = {FilterDBGridImages::clock()};
    m_images[int(ImageList::Flag)] = {FilterDBGridImages::flag()};
    m_images[int(ImageList::RecMark)] = {FilterDBGridImages::recordMark()};

    connect(m_vertical, &QScrollBar::actionTriggered, this, &TFilterDBGrid::scrollBarAction);
    connect(m_vertical, &QScrollBar::sliderReleased, this, [this] {
        const qint64 position = m_vertical->sliderPosition() + 1;
        run([&] { m_page.jumpTo(position); });
    });
    connect(m_horizontal, &QScrollBar::valueChanged, this, [this] {
        m_header->update();
        m_body->update();
    });
    m_page.Changed = [this] {
        if (!m_reporting)
            updateWidths();
        pageChanged();
        emit rowChanged();
    };
    updateMetrics();
}

TFilterDBGrid::~TFilterDBGrid()
{
    m_page.Changed = nullptr;
}

void TFilterDBGrid::setTable(TFilterTable *table)
{
    run([&] { m_page.setTable(table); }, true);
}

// ---------------------------------------------------------------- properties

void TFilterDBGrid::setOverDueFieldName(const QString &name)
{
    m_page.OverDueFieldName = name;
    refresh();
}

void TFilterDBGrid::setFlagFieldName(const QString &name)
{
    m_page.FlagFieldName = name;
    refresh();
}

void TFilterDBGrid::setDiscussFieldName(const QString &name)
{
    m_page.DiscussFieldName = name;
    refresh();
}

void TFilterDBGrid::setInactiveFieldName(const QString &name)
{
    m_page.InactiveFieldName = name;
    refresh();
}

void TFilterDBGrid::setOptions(TFDBGridOptions options)
{
    m_look.options = options;
    m_page.MoveTableOnSelect = options.testFlag(TFDBGridOption::gridMoveTableOnSelect);
    updateMetrics();
    pageChanged();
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
    m_page.FloatDigits = digits;
    refresh();
}

void TFilterDBGrid::setFloatPrecision(int precision)
{
    m_page.FloatPrecision = precision;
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
    m_minimumHeaderHeight = std::max(0, height);
    updateMetrics();
}

void TFilterDBGrid::setSortByString(const QString &text)
{
    m_sortByString = text;
    m_header->update();
}

void TFilterDBGrid::setHeaderButtonHint(const QString &hint)
{
    m_headerButtonHint = hint;
}

void TFilterDBGrid::setGridVisible(bool visible)
{
    m_gridVisible = visible;
    m_body->setVisible(visible);
}

void TFilterDBGrid::setAttentionColor(const QColor &color)
{
    m_attentionColor = color;
    m_body->update();
}

QList<QPixmap> TFilterDBGrid::imageList(ImageList list) const
{
    return m_images[int(list)];
}

void TFilterDBGrid::setImageList(ImageList list, const QList<QPixmap> &images)
{
    m_images[int(list)] = images;
    m_body->update();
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
    m_look.squeezeColumns = look.squeezeColumns;
    setOptions(look.options);
    updateWidths();
    pageChanged();
}

// ---------------------------------------------------------------- paging

void TFilterDBGrid::run(const std::function<void()> &operation, bool remeasure)
{
    const QVariant id = m_page.currentId();
    const int row = m_page.currentRow();
    const bool wasReporting = std::exchange(m_reporting, true);
    const auto restore = qScopeGuard([&] { m_reporting = wasReporting; });
    try {
        operation();
    } catch (const KestError &error) {
        // The page keeps what it read; the user hears why the rest is missing.
        messageBox(QStringLiteral("Database Error"), error.message(), MsgIconStop);
    }
    if (remeasure)
        updateWidths();
    pageChanged();
    if (m_page.currentId() != id || (m_page.currentRow() < 0) != (row < 0))
        emit rowChanged();
}

void TFilterDBGrid::first()
{
    run([this] { m_page.first(); }, true);
}

void TFilterDBGrid::priorPage()
{
    run([this] { m_page.priorPage(); });
}

void TFilterDBGrid::prior()
{
    run([this] { m_page.prior(); });
}

void TFilterDBGrid::next()
{
    run([this] { m_page.next(); });
}

void TFilterDBGrid::nextPage()
{
    run([this] { m_page.nextPage(); });
}

void TFilterDBGrid::last()
{
    run([this] { m_page.last(); }, true);
}

void TFilterDBGrid::refresh()
{
    run([this] { m_page.refresh(); }, true);
}

void TFilterDBGrid::redisplay()
{
    run([this] { m_page.redisplay(); }, true);
}

void TFilterDBGrid::headerButtonClick(int column, bool shift)
{
    TFilterTable *table = m_page.table();
    const QString field = m_page.columnFieldName(column);
    if (!table || !table->isActive() || field.isEmpty() || !m_look.options.testFlag(TFDBGridOption::gridButtonsActive))
        return;
    emit beforeScan();
    const auto after = qScopeGuard([this] { emit afterScan(); });
    run([&] {
        // The page reads the new order itself, once, from the top.
        const bool blocked = std::exchange(m_page.BlockRefresh, true);
        const auto unblock = qScopeGuard([&] { m_page.BlockRefresh = blocked; });
        table->Sorts = GridCells::sortsAfterHeaderClick(table->Sorts, field, shift);
        table->setSortOrFilter(!table->Sorts.isEmpty() || !table->filter().isEmpty());
        table->raiseChange(TFilterTable::SortChanged);
        m_page.first();
    }, true);
    m_header->update();
}

// ---------------------------------------------------------------- view

int TFilterDBGrid::fixedColumnWidth() const
{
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
    return std::max(m_minimumHeaderHeight, QFontMetrics(bold).height() + 6);
}

int TFilterDBGrid::columnAt(int x) const
{
    int left = fixedColumnWidth() - m_horizontal->value();
    for (int c = 0; c < m_widths.size(); ++c) {
        if (x >= left && x < left + m_widths.at(c))
            return c;
        left += m_widths.at(c);
    }
    return -1;
}

QWidget *TFilterDBGrid::headerWidget() const
{
    return m_header;
}

QWidget *TFilterDBGrid::bodyWidget() const
{
    return m_body;
}

bool TFilterDBGrid::columnHasFilter(int column) const
{
    const TFilterTable *table = m_page.table();
    return table && table->HasFieldCondition(m_page.columnFieldName(column));
}

QPixmap TFilterDBGrid::imageOf(const TGridImageRef &ref) const
{
    int list = int(ImageList::Clock);
    switch (ref.list) {
    case TGridImage::Clock: list = int(ImageList::Clock); break;
    case TGridImage::Discuss: list = int(ImageList::Discuss); break;
    case TGridImage::Flag: list = int(ImageList::Flag); break;
    case TGridImage::Check: list = int(ImageList::Check); break;
    case TGridImage::RecordMark: list = int(ImageList::RecMark); break;
    }
    return m_images[list].value(ref.index);
}

void TFilterDBGrid::updateMetrics()
{
    const int images = FilterDBGridImages::Size + 2;
    m_rowHeight = std::max(QFontMetrics(font()).height() + 4, images);
    m_header->setFixedHeight(headerHeight());
    const int fits = std::max(1, m_body->height() / m_rowHeight);
    run([&] { m_page.setRecordsPerPage(fits); });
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
    QList<GridCells::ColumnShape> columns;
    QList<QStringList> cells;
    for (int c = 0; c < m_page.columnCount(); ++c) {
        const Engine::Field *field = m_page.columnField(c);
        columns << GridCells::ColumnShape{field->displayLabel(), field->dataType(), field->displayWidth()};
        QStringList texts;
        for (const TGridPage::Row &row : m_page.rows())
            texts << row.texts.value(c);
        cells << texts;
    }
    m_widths = GridCells::columnWidths(columns, cells, metrics, rules);
    m_currentColumn = std::clamp(m_currentColumn, 0, std::max(0, int(m_widths.size()) - 1));
}

void TFilterDBGrid::pageChanged()
{
    updateScrollBars();
    if (m_counter)
        m_counter->setText(m_page.table() ? m_page.counterText() : QString());
    m_header->update();
    m_body->update();
}

void TFilterDBGrid::updateScrollBars()
{
    // The whole span of the bar stands for the record count: range plus page step.
    qint64 count = 0;
    try {
        count = m_page.table() ? m_page.recordCount() : 0;
    } catch (const KestError &) {
        count = m_page.rowCount(); // the count failed; the page still says how far it reaches
    }
    const int perPage = m_page.recordsPerPage();
    const QSignalBlocker block(m_vertical);
    m_vertical->setPageStep(perPage);
    m_vertical->setSingleStep(1);
    m_vertical->setRange(0, int(std::clamp<qint64>(count - perPage, 0, INT_MAX)));
    m_vertical->setValue(int(std::clamp<qint64>(m_page.topPosition() - 1, 0, INT_MAX)));

    const int visible = m_body->width();
    const int total = totalColumnWidth();
    const QSignalBlocker blockHorizontal(m_horizontal);
    m_horizontal->setRange(0, std::max(0, total - visible));
    m_horizontal->setPageStep(std::max(1, visible));
    m_horizontal->setVisible(total > visible && visible > 0);
}

void TFilterDBGrid::scrollBarAction(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: run([this] { m_page.scrollBy(1); }); break;
    case QAbstractSlider::SliderSingleStepSub: run([this] { m_page.scrollBy(-1); }); break;
    case QAbstractSlider::SliderPageStepAdd: nextPage(); break;
    case QAbstractSlider::SliderPageStepSub: priorPage(); break;
    case QAbstractSlider::SliderToMinimum: first(); break;
    case QAbstractSlider::SliderToMaximum: last(); break;
    default: return; // a drag moves the page when the thumb is let go
    }
    m_vertical->setSliderPosition(int(std::clamp<qint64>(m_page.topPosition() - 1, 0, INT_MAX)));
}

void TFilterDBGrid::bodyPressed(const QPoint &pos)
{
    const int row = pos.y() / m_rowHeight;
    const int column = columnAt(pos.x());
    if (column >= 0 && !m_look.options.testFlag(TFDBGridOption::RowSelect))
        m_currentColumn = column;
    if (row < m_page.rowCount())
        run([&] { m_page.setCurrentRow(row); });
    setFocus(Qt::MouseFocusReason);
}

// ---------------------------------------------------------------- events

void TFilterDBGrid::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up: prior(); break;
    case Qt::Key_Down: next(); break;
    case Qt::Key_PageUp: priorPage(); break;
    case Qt::Key_PageDown: nextPage(); break;
    case Qt::Key_Home: first(); break;
    case Qt::Key_End: last(); break;
    // Enter opens the current row as a double click does.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_page.currentRow() >= 0)
            emit doubleClicked();
        break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int step = event->key() == Qt::Key_Left ? -1 : 1;
        if (m_look.options.testFlag(TFDBGridOption::RowSelect)) {
            m_horizontal->setValue(m_horizontal->value() + step * m_horizontal->singleStep() * 8);
        } else {
            m_currentColumn = std::clamp(m_currentColumn + step, 0, std::max(0, columnCount() - 1));
            m_body->update();
        }
        break;
    }
    default: QFrame::keyPressEvent(event); return;
    }
    event->accept();
}

void TFilterDBGrid::wheelEvent(QWheelEvent *event)
{
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0) {
        const int rows = -notches * std::max(1, QApplication::wheelScrollLines());
        run([&] { m_page.scrollBy(rows); });
    }
    event->accept();
}

void TFilterDBGrid::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange && m_body) {
        updateMetrics();
        pageChanged();
    }
}
