#pragma once

#include "recordsets/grid_page.h"
#include "recordsets/grid_row_look.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QStringList>

#include <vector>

class TFilterTable;

// The rows of a filter grid's page as an item model: what a view of a
// record set shows. The model holds the page logic (TGridPage) and exposes
// exactly the rows of the current page, never the record set as a whole, so
// a set of a million records costs what a page of it costs. The page moves
// (scrolling, paging, typed search, another user's change) are made on
// page(), and sync() then tells the views what happened in model terms: rows
// that scrolled out are removed, rows that scrolled in are inserted, rows read
// again are changed, and a page read afresh resets the model. A view's
// selection and current index therefore follow the records while they stay
// on the page.
//
// data() answers from the rows the page has read; it never reads the table.
class TFilterGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Role {
        // Cells: the row's marks (TGridRowMarks) and the value currentId() would answer for the row.
        MarksRole = Qt::UserRole + 1,
        RowIdRole,
        // Horizontal header: the column's field name, its 1-based place among
        // the sort fields (0: not sorted) and whether it has a filter condition.
        FieldNameRole,
        SortPlaceRole,
        FilteredRole,
        // Vertical header: whether the row is the page's current row.
        CurrentRowRole,
    };

    explicit TFilterGridModel(QObject *parent = nullptr);
    ~TFilterGridModel() override;

    TGridPage &page() { return m_page; }
    const TGridPage &page() const { return m_page; }
    // Binds the table (null unbinds) and shows its first page.
    void setTable(TFilterTable *table);
    TFilterTable *table() const { return m_page.table(); }

    // Brings the model in line with the page after the page moved or read again.
    void sync();
    // Whether sync() is telling the views of rows that came and went (a view's
    // current index may move meanwhile: that is no choice of the user's).
    bool isSyncing() const { return m_syncing; }

    // --- what the cells look like
    QColor attentionColor() const { return m_attentionColor; }
    void setAttentionColor(const QColor &color);
    // Images of the first column (clock, discuss, flag, check) and of the
    // current row's header (record mark); an empty list shows nothing.
    QList<QPixmap> images(TGridImage list) const { return m_images[int(list)]; }
    void setImages(TGridImage list, const QList<QPixmap> &images);

    // --- QAbstractItemModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Copying cells: tab-separated text and an HTML table of the cells given,
    // laid out by row and column (cells left out stay empty).
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

    // The texts of the cells, rows and columns in order, as mimeData lays them out.
    static QString tabSeparated(const QList<QStringList> &rows);
    static QString htmlTable(const QList<QStringList> &rows);

signals:
    // The page was read again because the table said so (a new scan, another user's change).
    void tableChanged();

private:
    struct Column
    {
        QString fieldName;
        QString label;
        Qt::Alignment alignment;
        int sortPlace = 0;
        bool filtered = false;
        bool operator==(const Column &) const = default;
    };
    std::vector<Column> readColumns() const;
    bool shiftRows(const std::vector<TGridPage::Row> &fresh);
    void announceChangedRows(const std::vector<TGridPage::Row> &fresh);
    void resetRows();
    TGridRowLook lookOf(const TGridPage::Row &row) const;
    QPixmap firstColumnImage(const TGridRowLook &look) const;

    TGridPage m_page;
    std::vector<Column> m_columns;
    std::vector<TGridPage::Row> m_rows; // what the views have been told
    int m_current = -1;
    bool m_syncing = false;
    QColor m_attentionColor = QColor(0xFF, 0xFF, 0xAA);
    QList<QPixmap> m_images[5];
    mutable QHash<QString, QPixmap> m_imageCache; // combined first-column images by their list
};
