#pragma once

#include "recordsets/grid_options.h"
#include "recordsets/grid_page.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QPixmap>
#include <QPointer>

#include <functional>

class QLabel;
class QScrollBar;
class TFilterDBGridBody;
class TFilterDBGridHeader;
class TFilterTable;
class TSettingsStore;

// The paged grid that shows a filtered table: a header strip of sort
// buttons, the rows of one page and a vertical scroll bar over the whole
// record count. It never binds to the records as a whole: the page it shows
// is read through the table's navigation (see TGridPage), so opening and
// scrolling a set of a million records costs a page of reads.
class TFilterDBGrid : public QFrame
{
    Q_OBJECT

public:
    explicit TFilterDBGrid(QWidget *parent = nullptr);
    ~TFilterDBGrid() override;

    // The table shown; null unbinds. Binding reads the first page.
    void setTable(TFilterTable *table);
    TFilterTable *table() const { return m_page.table(); }

    // --- properties
    QString OverDueFieldName() const { return m_page.OverDueFieldName; }
    void setOverDueFieldName(const QString &name);
    QString FlagFieldName() const { return m_page.FlagFieldName; }
    void setFlagFieldName(const QString &name);
    QString DiscussFieldName() const { return m_page.DiscussFieldName; }
    void setDiscussFieldName(const QString &name);
    QString InactiveFieldName() const { return m_page.InactiveFieldName; }
    void setInactiveFieldName(const QString &name);
    TFDBGridOptions Options() const { return m_look.options; }
    void setOptions(TFDBGridOptions options);
    bool BlockRefresh() const { return m_page.BlockRefresh; }
    void setBlockRefresh(bool block) { m_page.BlockRefresh = block; }
    bool SqueezeColumns() const { return m_look.squeezeColumns; }
    void setSqueezeColumns(bool squeeze);
    bool SqueezeFirstColumn() const { return m_squeezeFirstColumn; }
    void setSqueezeFirstColumn(bool squeeze);
    int FloatDigits() const { return m_page.FloatDigits; }
    void setFloatDigits(int digits);
    int FloatPrecision() const { return m_page.FloatPrecision; }
    void setFloatPrecision(int precision);
    // Drawn in the header of columns that have a filter condition.
    QPixmap FilterImage() const { return m_filterImage; }
    void setFilterImage(const QPixmap &image);
    int MinimumHeaderHeight() const { return m_minimumHeaderHeight; }
    void setMinimumHeaderHeight(int height);
    QString SortByString() const { return m_sortByString; }
    void setSortByString(const QString &text);
    QString HeaderButtonHint() const { return m_headerButtonHint; }
    void setHeaderButtonHint(const QString &hint);
    bool GridVisible() const { return m_gridVisible; }
    void setGridVisible(bool visible);
    QColor AttentionColor() const { return m_attentionColor; }
    void setAttentionColor(const QColor &color);
    bool AutoRefresh() const { return m_page.AutoRefresh; }
    void setAutoRefresh(bool autoRefresh) { m_page.AutoRefresh = autoRefresh; }

    // Image lists; the defaults (clock, discuss, flag, record mark) are drawn
    // by code, the check images are only shown when a list is set.
    enum class ImageList { Discuss, Clock, Flag, RecMark, Check };
    QList<QPixmap> imageList(ImageList list) const;
    void setImageList(ImageList list, const QList<QPixmap> &images);

    // Called with the table on each record before its cells are read.
    void setBeforeDisplay(std::function<void(TFilterTable &)> handler) { m_page.BeforeDisplay = std::move(handler); }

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
    QVariant currentId() const { return m_page.currentId(); }
    int currentRow() const { return m_page.currentRow(); }
    int recordsPerPage() const { return m_page.recordsPerPage(); }
    // The width all columns need (with the indicator column), for fitting the window.
    int totalColumnWidth() const;
    QList<int> columnWidths() const { return m_widths; }
    int columnCount() const { return m_page.columnCount(); }
    QString columnFieldName(int column) const { return m_page.columnFieldName(column); }
    // The column under an x position of the header or body; -1 when none.
    int columnAt(int x) const;
    int rowHeight() const { return m_rowHeight; }
    int headerHeight() const;

    const TGridPage &page() const { return m_page; }
    QWidget *headerWidget() const;
    QWidget *bodyWidget() const;
    QScrollBar *verticalScrollBar() const { return m_vertical; }

    // A click on a column's header button: sorts as the options allow.
    void headerButtonClick(int column, bool shift);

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
    void changeEvent(QEvent *event) override;

private:
    friend class TFilterDBGridBody;
    friend class TFilterDBGridHeader;

    // Runs a page operation: reports errors, tells about a new current row, updates the view.
    // Columns are measured again after a page read afresh, not after every move,
    // so they keep still while the user pages.
    void run(const std::function<void()> &operation, bool remeasure = false);
    void pageChanged();
    void updateMetrics();
    void updateWidths();
    void updateScrollBars();
    void scrollBarAction(int action);
    int fixedColumnWidth() const;
    bool columnHasFilter(int column) const;
    QPixmap imageOf(const TGridImageRef &ref) const;
    void bodyPressed(const QPoint &pos);

    TGridPage m_page;
    TGridLook m_look;
    bool m_squeezeFirstColumn = false;
    QPixmap m_filterImage;
    int m_minimumHeaderHeight = 0;
    QString m_sortByString;
    QString m_headerButtonHint;
    bool m_gridVisible = true;
    QColor m_attentionColor = QColor(0xFF, 0xFF, 0xAA);
    QList<QPixmap> m_images[5];
    QPointer<QLabel> m_counter;

    TFilterDBGridHeader *m_header = nullptr;
    TFilterDBGridBody *m_body = nullptr;
    QScrollBar *m_vertical = nullptr;
    QScrollBar *m_horizontal = nullptr;
    QList<int> m_widths;
    int m_rowHeight = 16;
    int m_currentColumn = 0;
    bool m_reporting = false;
};
