#pragma once

#include <QString>
#include <QStringList>

class TCatalog;
class TFilterTable;

// The base set of a record set: the records a tab starts from before its
// filter applies. The work-request table has five: the user's own, co-owned
// and closed records, all open records and all records; every other table has
// one, "All records". A base set is an index plus range lines; what the range
// admits is decided by the range hook from the index name alone.
//
// Names and descriptions use the current display labels of the user fields,
// so they are rebuilt on every call (under a process-wide lock: all windows
// share the lists).
QStringList BaseSetNames(const TFilterTable &table);
QStringList BaseSetDescriptions(const TFilterTable &table);
// The entry whose index the table uses; -1 when the index matches none.
int BaseSetOf(const TFilterTable &table);
// Sets the entry's index (reopening an open table when the index changes),
// replaces the range lines by the entry's (written for userName) and turns
// the range on, or off for "All Records". KestError for an unknown entry.
void SelectBaseSet(TFilterTable &table, int entry, const QString &userName);

namespace BaseSets {

// The work-request table's names the base sets are made of.
struct Layout
{
    QString logTable;
    QString owner;
    QString coOwner;
    QString closedBy;
    QString closed;
    QString priority;
    // One index per entry; the last one is empty (the primary order).
    QStringList indexNames;

    static Layout fromCatalog(const TCatalog &catalog);
    bool isLogTable(const QString &tableName) const;
};

// Entries of the work-request table.
enum Entry { OwnerRecords = 0, CoOwnerRecords = 1, CloserRecords = 2, OpenRecords = 3, AllRecords = 4 };

// Start-up hands over the catalog's names (tables and fields may be renamed);
// until then the names of a default catalog are used.
void useCatalog(const TCatalog &catalog);
Layout layout();

} // namespace BaseSets
