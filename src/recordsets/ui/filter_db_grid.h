#pragma once

#include "platform/engine/dataset.h"
#include "recordsets/grid_options.h"
#include "recordsets/grid_page.h"

#include <QColor>
#include <QElapsedTimer>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QTableView>

#include <functional>

class QLabel;
class QMimeData;
class TFilterGridModel;
class TFilterTable;
class TSettingsStore;

// The paged grid that shows a filtered table: a header of sort buttons, the
// rows of one page and a vertical scroll bar over the whole record count. It
// is a table view over TFilterGridModel, which holds only the page shown (see
// TGridPage), so opening and scrolling a set of a million records costs a
// page of reads. The vertical scroll bar is therefore the grid's own: its
// range is the record count, and its steps page through the set rather than
// through the model's rows.
//
// Rows are selected with the mouse and the keyboard (shift extends, control
// adds); Ctrl+C copies the selected cells as tab-separated text and as an
// HTML table. Typing moves to the nearest value of the leading sort field.
class TFilterDBGrid : public QTableView
{
    Q_OBJECT

public:
    explicit TFilterDBGrid(QWidget *parent = nullptr);
    ~TFilterDBGrid() override;

    // The table shown; null unbinds. Binding reads the first page.
    void setTable(TFilterTable *table);
    TFilterTable *table() const;

    // --- properties
    QString OverDueFieldName() const { return page().OverDueFieldName; }
    void setOverDueFieldName(const QString &name);
    QString FlagFieldName() const { return page().FlagFieldName; }
    void setFlagFieldName(const QString &name);
    QString DiscussFieldName() const { return page().DiscussFieldName; }
    void setDiscussFieldName(const QString &name);
    QString InactiveFieldName() const { return page().InactiveFieldName; }
    void setInactiveFieldName(const QString &name);
    TFDBGridOptions Options() const { return m_look.options; }
    void setOptions(TFDBGridOptions options);
    bool BlockRefresh() const { return page().BlockRefresh; }
    void setBlockRefresh(bool block);
    bool SqueezeColumns() const { return m_look.squeezeColumns; }
    void setSqueezeColumns(bool squeeze);
    bool SqueezeFirstColumn() const { return m_squeezeFirstColumn; }
    void setSqueezeFirstColumn(bool squeeze);
    int FloatDigits() const { return page().FloatDigits; }
    void setFloatDigits(int digits);
    int FloatPrecision() const { return page().FloatPrecision; }
    void setFloatPrecision(int precision);
    // Drawn in the header of columns that have a filter condition.
    QPixmap FilterImage() const { return m_filterImage; }
    void setFilterImage(const QPixmap &image);
    int MinimumHeaderHeight() const { return m_minimumHeaderHeight; }
    void setMinimumHeaderHeight(int height);
    QString SortByString() const { return m_sortByString; }
    void setSortByString(const QString &text);
    QString HeaderButtonHint() const { return m_headerButtonHint; }
    void setHeaderButtonHint(const QString &hint) { m_headerButtonHint = hint; }
    bool GridVisible() const { return m_gridVisible; }
    void setGridVisible(bool visible);
    QColor AttentionColor() const;
    void setAttentionColor(const QColor &color);
    bool AutoRefresh() const { return page().AutoRefresh; }
    void setAutoRefresh(bool autoRefresh);

    // Image lists; the defaults (clock, discuss, flag, record mark) are drawn
    // by code, the check images are only shown when a list is set.
    enum class ImageList { Discuss, Clock, Flag, RecMark, Check };
    QList<QPixmap> imageList(ImageList list) const;
    void setImageList(ImageList list, const QList<QPixmap> &images);

    // Called with the table on each record before its cells are read.
    void setBeforeDisplay(std::function<void(TFilterTable &)> handler);

    // The owner's counter label: "  N records, M records per page" (" (EOF)").
    void setCounterLabel(QLabel *label);

    // The user's look (lines, indicator column, column sizing) in a registry section.
    void IniSave(TSettingsStore &store, const QString &section) const;
    void IniOpen(TSettingsStore &store, const QString &section);

    // --- paging, for keys and for the owner's buttons
    void first();
    void priorPage();
    void prior();
    void next();
    void nextPage();
    void last();
    // Reads the page again where it stands; redisplay also takes a new column list.
    void refresh();
    void redisplay();

    // --- what the owner reads
    // The identifier of the current row (the table's IDFieldName, else the first column); null when empty.
    QVariant currentId() const { return page().currentId(); }
    int currentRow() const { return page().currentRow(); }
    int currentColumn() const { return m_currentColumn; }
    int recordsPerPage() const { return page().recordsPerPage(); }
    // The width all columns need (with the indicator column), for fitting the window.
    int totalColumnWidth() const;
    QList<int> columnWidths() const { return m_widths; }
    int columnCount() const { return page().columnCount(); }
    QString columnFieldName(int column) const { return page().columnFieldName(column); }
    // The height of every row; rowHeight(row) of the table view answers the same.
    int rowHeight() const { return m_rowHeight; }
    using QTableView::rowHeight;
    int headerHeight() const;

    TFilterGridModel *gridModel() const { return m_model; }
    const TGridPage &page() const;
    // Where the header's buttons and the rows take mouse events.
    QWidget *headerWidget() const;
    QWidget *bodyWidget() const;

    // A click on a column's header button: sorts as the options allow.
    void headerButtonClick(int column, bool shift);

    // The selected cells (the current row or cell when nothing is selected) as
    // tab-separated text and an HTML table; copySelection puts them on the clipboard.
    QMimeData *selectionMimeData() const;
    void copySelection();
    // Whether the cell shows less than its whole text (its tooltip then shows it).
    bool cellTextCut(const QModelIndex &index) const;

    // Typing: the text typed within the keyboard interval finds the nearest
    // value of the leading sort field (the lookup editor's index tabs use it too).
    void keyboardSearch(const QString &search) override;
    // Moves to the nearest value of the leading sort field, the current row
    // selected alone, as a search typed by the user does; false when the
    // set holds no such value.
    bool locateNearest(const QString &value);
    void doItemsLayout() override;

signals:
    void rowChanged();
    void clicked();
    void doubleClicked();
    // Any button on a header button (the owner shows its menu on a right click).
    void headerMouseDown(int column, const QString &fieldName, Qt::MouseButton button, const QPoint &globalPos);
    void beforeScan();
    void afterScan();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void verticalScrollbarAction(int action) override;

private:
    friend class TFilterDBGridHeader;

    // What a page move does to the selection: a plain move selects the new
    // current row (or, with the marker option, clears the selection), an
    // extending move selects from the anchor to it, a kept one leaves it.
    enum class Selecting { Move, Extend, Keep };

    TGridPage &editablePage();
    // Runs a page operation: reports errors, brings the model and the view in
    // line, tells about a new current row. Columns are measured again after a
    // page read afresh, not after every move, so they keep still while the user pages.
    void run(const std::function<void()> &operation, bool remeasure = false, Selecting selecting = Selecting::Move,
             int direction = 0);
    void pageChanged();
    void tableChanged();
    void placeCurrentIndex();
    void applySelection(Selecting selecting, bool anchorWasShown, int direction);
    int anchorRow() const;
    void setAnchorToCurrent();
    bool rowSelect() const { return m_look.options.testFlag(TFDBGridOption::RowSelect); }
    bool useMarker() const { return m_look.options.testFlag(TFDBGridOption::GridUseMarker); }
    void navigate(CursorAction action, Qt::KeyboardModifiers modifiers);
    void movePage(CursorAction action);
    void updateMetrics();
    void updateWidths();
    void applyWidths();
    void updateScrollBar();
    int fixedColumnWidth() const;

    TFilterGridModel *m_model = nullptr;
    TGridLook m_look;
    bool m_squeezeFirstColumn = false;
    QPixmap m_filterImage;
    int m_minimumHeaderHeight = 0;
    QString m_sortByString;
    QString m_headerButtonHint;
    bool m_gridVisible = true;
    QPointer<QLabel> m_counter;

    QList<int> m_widths;
    int m_rowHeight = 16;
    int m_currentColumn = 0;
    qint64 m_recordCount = 0;
    bool m_reporting = false;
    bool m_placing = false;   // the view's current index follows the page
    bool m_measuring = false; // records per page being fitted to the rows' room
    // The record a shift-move selects from, and the side of the page it lies
    // on once it scrolled out of sight.
    Engine::Dataset::Bookmark m_anchor;
    int m_anchorColumn = 0;
    bool m_anchorAbove = true;
    QString m_searchText;
    QElapsedTimer m_searchClock;
};
