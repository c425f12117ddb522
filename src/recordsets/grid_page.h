#pragma once

#include "platform/engine/data_source.h"
#include "platform/engine/dataset.h"
#include "recordsets/grid_row_look.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class TFilterTable;

// One page of a filter grid: the records that fit, read through the table's
// own navigation from where the page starts, never the whole record set. The
// page keeps a bookmark of every row it shows; moving past an edge goes back
// to the edge row's bookmark and reads one record more, so a set of a million
// records pages as quickly as one of ten. A record that vanished meanwhile is
// skipped by the table; the page shows what it could read.
//
// The page follows the table through a data link: a new scan or range starts
// the page at the top, a refresh re-reads it where it stands.
class TGridPage
{
public:
    struct Row
    {
        QStringList texts;                 // one per column
        QVariant id;                       // what currentId() answers for the row
        Engine::Dataset::Bookmark bookmark;
        TGridRowMarks marks;
        qint64 position = 0;               // 1-based place in a key list; 0 when not known
    };

    TGridPage();
    ~TGridPage();
    TGridPage(const TGridPage &) = delete;
    TGridPage &operator=(const TGridPage &) = delete;

    // The table shown; null unbinds. Binding reads the first page.
    void setTable(TFilterTable *table);
    TFilterTable *table() const { return m_table; }

    // How many records fit; a change re-reads the page where it stands.
    void setRecordsPerPage(int records);
    int recordsPerPage() const { return m_perPage; }

    // Fields whose value 1 marks a row (and the inactive field's value).
    QString OverDueFieldName;
    QString FlagFieldName;
    QString DiscussFieldName;
    QString InactiveFieldName;
    int FloatDigits = 3;
    int FloatPrecision = 1;
    // Re-read when the table says its records changed.
    bool AutoRefresh = true;
    // While set, the table's notices are ignored (the owner is busy with it).
    bool BlockRefresh = false;
    // The table is moved onto the current row after every move.
    bool MoveTableOnSelect = false;
    // Called with the table on each record before its cells are read.
    std::function<void(TFilterTable &)> BeforeDisplay;
    // Called after the page changed because the table said so (not after the page's own moves).
    std::function<void()> Changed;

    // --- columns
    int columnCount() const { return int(m_columns.size()); }
    QString columnFieldName(int column) const;
    QString columnLabel(int column) const;
    const Engine::Field *columnField(int column) const;

    // --- rows
    const std::vector<Row> &rows() const { return m_rows; }
    int rowCount() const { return int(m_rows.size()); }
    int currentRow() const { return m_current; }
    // Selects a row of the page (clamped); true when the current record changed.
    bool setCurrentRow(int row);
    // Identifier of the current row: the table's IDFieldName, else the first column; null when empty.
    QVariant currentId() const;
    // Whether the page shows the set's last record.
    bool lastRecordShown() const { return m_lastShown; }
    // 1-based place of the page's first row in the set (exact in key-list
    // mode, counted along in the table's own order).
    qint64 topPosition() const { return m_top; }
    qint64 recordCount();
    QString counterText();

    // --- moving; each keeps the current row on the page
    void first();
    void last();
    void prior();    // the row above; at the top edge the page shifts by one
    void next();     // the row below; at the bottom edge the page shifts by one
    void priorPage();
    void nextPage();
    // Shifts the page by rows without moving the current record (wheel, scroll arrows).
    void scrollBy(int rows);
    // Starts the page at the 1-based place in the set (scroll bar thumb).
    void jumpTo(qint64 position);
    // Makes the record nearest to a typed value of the leading order field
    // current (see TFilterTable::FindNearestValue): the page stays when it
    // shows that record, else it starts there. False when nothing was found.
    bool locateNearest(const QString &text);
    // Reads the page again from its first row still there.
    void refresh();
    // Re-reads the column list (after the table's columns changed) and the page.
    void redisplay();

    // Whether two rows show the same record.
    static bool sameRecord(const Row &a, const Row &b);

    // Navigation calls made on the table since the last reset: what the page cost.
    qint64 rowsRead() const { return m_reads; }
    void resetRowsRead() { m_reads = 0; }

private:
    class Link;
    friend class Link;

    void tableNotice(bool activeChanged);
    void clearRows();
    // Empties the page for a new start; false without an open table.
    bool beginNewPage();
    void readColumns();
    void tagMarkFields();
    Row readRow();
    bool tableUsable() const;
    // Navigation that counts.
    void tFirst();
    void tLast();
    bool tNext();  // false at the end
    bool tPrior(); // false at the start
    bool tGoto(const Row &row);
    // Reads forward from the table's current record until the page is full
    // or the set ends; appends to `into`.
    void readForward(std::vector<Row> &into, int wanted);
    // Reads up to `wanted` records before the table's current record, nearest last.
    std::vector<Row> readBackward(int wanted);
    void fillBackward();
    void finishPage(const QVariant &keepId, int keepRow);
    void placeTable();
    bool keyListMode() const;

    TFilterTable *m_table = nullptr;
    std::unique_ptr<Engine::DataSource> m_source;
    std::unique_ptr<Link> m_link;
    std::vector<Engine::Field *> m_columns;
    std::vector<Row> m_rows;
    int m_perPage = 20;
    int m_current = -1;
    bool m_lastShown = true;
    qint64 m_top = 1;
    qint64 m_reads = 0;
    bool m_busy = false; // reading: the table's own notices are ours
};
