#pragma once

#include "recordsets/crosstab_table_def.h"
#include "recordsets/filter_list.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TFilterTable;
enum class KestMessage : int;

// The pages of the Data Properties dialog as state, without a window: the
// sort outline, the filter conditions, the chosen columns, the base set and a
// crosstab's table definition, each edited on copies and tracked for change,
// then applied to the record set in one go: the record set is read again
// with the new definition here, so it is complete whether or not an owner
// window listens. The owner is then told what changed through its window
// message (columns, sorts, crosstab definition, filter or base set) and
// shows the result.
class TDataProperties
{
public:
    enum Change { SortsChanged = 0x1, FiltersChanged = 0x2, ColumnsChanged = 0x4, BaseSetChanged = 0x8, CrosstabChanged = 0x10 };

    // The columns "Default" puts back, for a table; installed at start-up from
    // the system settings. Without one: every listable field in table order.
    using DefaultColumns = std::function<QStringList(const TFilterTable &table)>;
    static void setDefaultColumns(DefaultColumns provider);
    // The logged-in user the base sets are chosen for; installed at start-up.
    using UserName = std::function<QString()>;
    static void setUserName(UserName provider);

    // Reads the record set's definition; every page starts unchanged. The
    // table, the shared column list and the crosstab stay the caller's and
    // must outlive the target (or be re-targeted first).
    void load(QObject *owner, const QString &title, TFilterTable *table, QStringList *sharedColumns = nullptr,
              TCrosstabTableDef *crosstab = nullptr);
    QObject *owner() const { return m_owner; }
    TFilterTable *table() const { return m_table; }
    const QString &title() const { return m_title; }
    bool hasCrosstab() const { return m_crosstab != nullptr; }

    // --- Sorts: fields in order, most significant first.
    const QStringList &sorts() const { return m_sorts; }
    // "Sort by  \"Label\"", then "then sort by  \"Label\"".
    QStringList sortTexts() const;
    // The chosen columns of simple types not sorted by yet.
    QStringList availableSortFields() const;
    // Inserts after the entry `after` (-1: at the end); false for a field
    // already sorted by or not a field of the table.
    bool addSort(const QString &fieldName, int after = -1);
    void removeSort(int index);
    void clearSorts();
    void moveSort(int from, int to);
    // A new order of the same fields (after a drag); false for anything else.
    bool reorderSorts(const QStringList &order);

    // --- Filters
    const TFilterList &filter() const { return m_filter; }
    void setFilter(const TFilterList &filter);
    // Fields conditions can be set on.
    QStringList filterFields() const;

    // --- Columns
    const QStringList &columns() const { return m_columns; }
    // Listable fields not chosen, in table order.
    QStringList availableColumns() const;
    bool addColumn(const QString &fieldName, int at = -1);
    void removeColumn(int index);
    void addAllColumns();
    void clearColumns();
    void defaultColumns();
    void moveColumn(int from, int to);
    bool reorderColumns(const QStringList &order);
    // Display label of a field of the table (the name when unknown).
    QString label(const QString &fieldName) const;

    // --- Records
    QStringList baseSetNames() const;
    int baseSet() const { return m_baseSet; }
    void setBaseSet(int entry);
    // Other tables have one base set: nothing to choose.
    bool baseSetEditable() const;
    // The description box: the common sentence, then the chosen set's text.
    QString recordsDescription() const;

    // --- Crosstab table definition
    const TCrosstabTableDef &crosstab() const { return m_crosstabEdit; }
    void setCrosstab(const TCrosstabTableDef &definition);

    int changes() const { return m_changes; }
    bool hasChanges() const { return m_changes != 0; }

    // Applies the pending changes, reading the record set again when its
    // sorts, filter or base set changed, and tells the owner. Returns the
    // message sent; nothing when there was nothing to apply, no column is
    // chosen ("No Columns Selected" / "Select at least one column.") or
    // applying failed (the error is shown and the changes stay pending).
    std::optional<KestMessage> apply();
    // Before closing or re-targeting with pending changes: asks "Save changes
    // to '<title>' data properties?"; Yes applies. False keeps the dialog as
    // it is (Cancel, or Yes with nothing that could be applied).
    bool confirmLeave(bool cancellable);

private:
    Engine::Field *fieldOf(const QString &name) const;
    bool listable(const QString &name) const;
    static QString fieldLabel(const Engine::Field *field, const QString &name);

    QPointer<QObject> m_owner;
    QString m_title;
    TFilterTable *m_table = nullptr;
    QStringList *m_sharedColumns = nullptr;
    TCrosstabTableDef *m_crosstab = nullptr;
    QStringList m_sorts;
    TFilterList m_filter;
    QStringList m_columns;
    int m_baseSet = -1;
    TCrosstabTableDef m_crosstabEdit;
    int m_changes = 0;
};
