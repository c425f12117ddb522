#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TFilterTable;
class TIniMemo;
namespace Engine {
class Database;
}

// A grid column that every tab shows when tabs share one column list.
struct TTabColumn
{
    QString fieldName;
    int displayWidth = 0;

    bool operator==(const TTabColumn &) const = default;
};

// The record-set tabs of a window: an ordered list of labelled record sets
// of the work-request table, each its own TFilterTable, and which one is
// current. The list owns its tables. It knows nothing of widgets: the main
// window builds its tab strip from Count/LabelAt and prepares each new table
// through OnCreateTable.
//
// The stored form is a settings text with the section "Tabs" ("Count",
// "Tab<k>" the label, "Tab<k>.Position" k-1) and each tab's record-set
// definition under the prefix "Tab<k>", k counting from 1.
class TQuilTabList
{
public:
    explicit TQuilTabList(Engine::Database *database = nullptr);
    ~TQuilTabList();

    TQuilTabList(const TQuilTabList &) = delete;
    TQuilTabList &operator=(const TQuilTabList &) = delete;

    // The database and table new tabs are made on (default: the catalog's work-request table).
    Engine::Database *database() const { return m_database; }
    void setDatabase(Engine::Database *database) { m_database = database; }
    QString tableName() const { return m_tableName; }
    void setTableName(const QString &name) { m_tableName = name; }

    // Prepares each new table before anything reads into it (events, read-only, ...).
    std::function<void(TFilterTable &)> OnCreateTable;
    // After SetCurrent made a tab current (its index).
    std::function<void(int)> OnCurrentChanged;

    // Closes and frees every table.
    void Clear();
    int Count() const { return int(m_tabs.size()); }
    // Null when k is out of range.
    TFilterTable *TableAt(int k) const;
    QString LabelAt(int k) const;
    QStringList Labels() const;
    // The index of the tab with this label (case-insensitive), -1 when none.
    int IndexOfLabel(const QString &label) const;

    // A new tab at the position (appended when the position is out of range).
    TFilterTable &AddTab(const QString &label, int position);
    // Frees the tab's table; the current tab stays the same record set where it
    // can, else the tab now at the same position (or the last) becomes current.
    void DeleteTab(int k);

    // Replaces the tabs by those of the text; true when at least one was read.
    // Tables are not opened: a tab's table opens when the tab is first shown.
    // Throws KestError when a tab's definition cannot be read, and then keeps
    // the tabs it had.
    bool LoadTabs(TIniMemo &ini);
    // Writes the tabs over those the text held before ("Count" last).
    void SaveTabs(TIniMemo &ini);
    // Removes the tabs the text holds.
    static void EraseTabs(TIniMemo &ini);

    // Makes tab k current, gives it the shared columns and tells OnCurrentChanged.
    void SetCurrent(int k);
    int Current() const { return m_current; }
    TFilterTable *CurrentTable() const { return TableAt(m_current); }

    // Unsaved changes: the column mode changed since loading, a tab was
    // added, changed or deleted, or a table raised a sort, filter or title
    // flag (or, while tabs keep their own columns, a columns flag).
    bool Modified() const;
    void ClearModified();
    // New, modify and delete tab count as changes of the tab settings.
    void SetModified() { m_modified = true; }

    // Closes every table except the current one.
    void CloseOthers();

    // The column mode: true when each tab keeps its own columns, false when
    // all tabs show SharedColumns.
    bool PrivateColumns() const { return m_privateColumns; }
    void setPrivateColumns(bool value) { m_privateColumns = value; }
    // The mode as it was when the tabs were loaded.
    bool PrivateColumnsAtLoad() const { return m_privateColumnsAtLoad; }
    const QList<TTabColumn> &SharedColumns() const { return m_sharedColumns; }
    void setSharedColumns(const QList<TTabColumn> &columns) { m_sharedColumns = columns; }
    // Gives a table the shared columns and their widths (nothing while tabs keep their own).
    void ApplySharedColumns(TFilterTable &table) const;
    // After the columns of a tab changed: while tabs share columns, that tab's
    // visible columns and widths become the shared list.
    void ColumnsChanged(const TFilterTable &table);

    // KestError unless the table is the one tabs are made on.
    void requireTabTable(const TFilterTable &table) const;

private:
    // SaveTabs' edits, made on the copy that lands in one write.
    void writeTabs(TIniMemo &scratch);
    struct Tab;
    std::unique_ptr<Tab> makeTab(const QString &label);

    Engine::Database *m_database = nullptr;
    QString m_tableName;
    std::vector<std::unique_ptr<Tab>> m_tabs;
    int m_current = -1;
    bool m_modified = false;
    bool m_privateColumns = true;
    bool m_privateColumnsAtLoad = true;
    QList<TTabColumn> m_sharedColumns;
};
