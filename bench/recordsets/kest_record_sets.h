#pragma once

#include "recordset_cases.h"

#include "common/log_columns.h"
#include "common/read_totals.h"
#include "recordsets/filter_table_hooks.h"

#include <QDate>
#include <QString>

#include <QList>

#include <memory>

class TCatalog;
class TFilterTable;
class TQuilLookupCache;
namespace Engine {
class Database;
}

// The system's side of the record-set cases: TFilterTable on the
// work-request table, set up as the record-set windows set it up.
class KestRecordSets
{
public:
    KestRecordSets(Engine::Database *database, const TCatalog &catalog);
    ~KestRecordSets();

    // An open "All Open Records" (OpenRecords::define): the scan has built its key list.
    std::unique_ptr<TFilterTable> openOpenRecords() const;
    // An open table sorted by priority and owner, without a filter.
    std::unique_ptr<TFilterTable> openSortedOnly() const;
    // An open table in plain mode: no filter, no sorts.
    std::unique_ptr<TFilterTable> openPlain() const;

    // The identifiers of a key list, in its order.
    static QList<qint64> keyListIds(const TFilterTable &table);
    // Opens "All Open Records", collects its identifiers and closes it.
    QList<qint64> openRecordIds() const;
    // Opens in plain mode, reads the first `rows` records (the list fields)
    // and closes, as a list window showing its first page would.
    void readFirstPage(int rows, ReadTotals &totals) const;
    // The calculated-field cases' side: where the record sets computing
    // _OVERDUE, _Due_Date, _Children, _Tot_Est_Effort, _Discuss and _Flag
    // plug in. Empty until the calculator computes them; the cases then time
    // the raw side alone.
    CalculatedFieldsKestSide calculatedFields() const;

private:
    std::unique_ptr<TFilterTable> newTable() const;
    FilterTableHooks::Hooks calculatedFieldHooks(const QDate &today, const QString &userId) const;

    Engine::Database *m_database;
    const TCatalog &m_catalog;
    LogLayout m_layout;
    mutable std::unique_ptr<TQuilLookupCache> m_lookups;
    // The tree page's record set, kept open between pages (hooks before the table, so they outlive it).
    mutable std::unique_ptr<FilterTableHooks::Scope> m_treeHooks;
    mutable std::unique_ptr<TFilterTable> m_treeTable;
    mutable QString m_treeUser;
};
