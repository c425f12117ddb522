/*
 * Builds the base-set lists for record-set tabs and applies a chosen base set to a filter table. A
 * Layout of catalog names, read under a process-wide mutex, decides whether a table is the
 * work-request table. That table gets five entries, each an index plus range lines; any other
 * table gets one entry with an empty index. Names and descriptions are rebuilt into shared lists
 * on every call and returned as copies.
 */
#include "recordsets/base_sets.h"

#include "core/kest_error.h"
#include "database/catalog.h"
#include "platform/engine/field.h"
#include "recordsets/filter_table.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex &listMutex()
{
    // One lock guards the installed layout and both shared lists.
    static QMutex mutex;
    return mutex;
}

// The lists every window reads; rebuilt from the field labels on each request.
QStringList &sharedNames()
{
    static QStringList names;
    return names;
}

QStringList &sharedDescriptions()
{
    static QStringList descriptions;
    return descriptions;
}

BaseSets::Layout &installedLayout()
{
    // Until useCatalog runs, the names come from a default-constructed catalog.
    static BaseSets::Layout layout = BaseSets::Layout::fromCatalog(TCatalog());
    return layout;
}

QString fieldLabel(const TFilterTable &table, const QString &fieldName)
{
    // A field missing from the table still gets a label derived from its name.
    if (const Engine::Field *field = table.findField(fieldName))
        return field->displayLabel();
    return TFilterTable::labelFromFieldName(fieldName);
}

// Fills both shared lists; the caller holds the lock.
void rebuildLists(const TFilterTable &table, const BaseSets::Layout &layout)
{
    QStringList &names = sharedNames();
    QStringList &descriptions = sharedDescriptions();
    names.clear();
    descriptions.clear();
    // Any other table gets the single "All records" entry, and so does every table while logTable
    // is empty.
    if (!layout.isLogTable(table.tableName())) {
        names << QStringLiteral("All records");
        descriptions << QStringLiteral("The record set includes all records.");
        return;
    }
    // The order follows Entry: owner 0, co-owner 1 and closer 2, then open 3 and all 4.
    for (const QString &field : {layout.owner, layout.coOwner, layout.closedBy}) {
        const QString label = fieldLabel(table, field);
        names << label + QStringLiteral(" Records");
        descriptions << QStringLiteral("The record set includes all open records where the '") + label
                + QStringLiteral("' field matches the currently logged in user.");
    }
    names << QStringLiteral("All Open Records") << QStringLiteral("All Records");
    descriptions << QStringLiteral("The record set includes all records that are not closed.")
                 << QStringLiteral("The record set includes all records.");
}

QStringList entryIndexes(const TFilterTable &table, const BaseSets::Layout &layout)
{
    // Other tables get one empty index name, so only entry 0 is valid for them.
    return layout.isLogTable(table.tableName()) ? layout.indexNames : QStringList{QString()};
}

// Range lines are field "=" start "=" end; the priority bound is stored with
// the record set for old readers, the range hook does not read it.
QStringList entryRangeLines(int entry, const QString &userName, const BaseSets::Layout &layout)
{
    const QString priorityLine = layout.priority + QStringLiteral("==Z");
    const auto userLine = [&](const QString &field) {
        // For field "Owner" and user "u1" this gives "Owner=u1=u1", a range from that value to
        // itself.
        return field + u'=' + userName + u'=' + userName;
    };
    switch (entry) {
    case BaseSets::OwnerRecords: return {userLine(layout.owner), priorityLine};
    case BaseSets::CoOwnerRecords: return {userLine(layout.coOwner), priorityLine};
    case BaseSets::CloserRecords: return {userLine(layout.closedBy), priorityLine};
    case BaseSets::OpenRecords: return {priorityLine};
    default: return {};
    }
}

} // namespace

namespace BaseSets {

Layout Layout::fromCatalog(const TCatalog &catalog)
{
    Layout layout;
    layout.logTable = catalog.tableName(CatalogTable::Log);
    const TFieldNames &f = catalog.fields();
    layout.owner = f.owner;
    layout.coOwner = f.coOwner;
    layout.closedBy = f.closedBy;
    layout.closed = f.closed;
    layout.priority = f.priority;
    layout.indexNames = catalog.recordSetIndexNames();
    return layout;
}

bool Layout::isLogTable(const QString &tableName) const
{
    return !logTable.isEmpty() && tableName.compare(logTable, Qt::CaseInsensitive) == 0;
}

void useCatalog(const TCatalog &catalog)
{
    // Built before the lock is taken, so reading the catalog does not hold it.
    Layout layout = Layout::fromCatalog(catalog);
    const QMutexLocker lock(&listMutex());
    installedLayout() = std::move(layout);
}

Layout layout()
{
    const QMutexLocker lock(&listMutex());
    // Returns a copy, so callers can use it after the lock is released.
    return installedLayout();
}

} // namespace BaseSets

QStringList BaseSetNames(const TFilterTable &table)
{
    const QMutexLocker lock(&listMutex());
    // The lists are rebuilt and copied out under the same lock, so another window's rebuild cannot
    // interleave.
    rebuildLists(table, installedLayout());
    return sharedNames();
}

QStringList BaseSetDescriptions(const TFilterTable &table)
{
    const QMutexLocker lock(&listMutex());
    rebuildLists(table, installedLayout());
    return sharedDescriptions();
}

int BaseSetOf(const TFilterTable &table)
{
    const QStringList indexes = entryIndexes(table, BaseSets::layout());
    const QString current = table.IndexName();
    for (int i = 0; i < indexes.size(); ++i) {
        if (current.compare(indexes.at(i), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void SelectBaseSet(TFilterTable &table, int entry, const QString &userName)
{
    const BaseSets::Layout layout = BaseSets::layout();
    const QStringList indexes = entryIndexes(table, layout);
    if (entry < 0 || entry >= indexes.size())
        throw KestError(QStringLiteral("There is no record set %1 for table %2.").arg(entry).arg(table.tableName()));
    const bool logTable = layout.isLogTable(table.tableName());
    const QString index = indexes.at(entry);
    // Non-log tables always show all records; on the log table only entry 4 turns the range off.
    const bool allRecords = !logTable || entry == BaseSets::AllRecords;

    // A changed index reorders the table; reopening reads it afresh with the new range.
    const bool reopen = table.isActive() && table.IndexName().compare(index, Qt::CaseInsensitive) != 0;
    if (reopen)
        table.close();
    if (table.IndexName() != index) {
        // A range belongs to the index it was set on; the hook sets the new one.
        if (table.hasRange())
            table.cancelRange();
        // The old range conditions are dropped so the hook builds them for the new index.
        table.setRangeConditions(TFilterList());
        table.setIndexName(index);
    }
    table.RangeList = logTable ? entryRangeLines(entry, userName, layout) : QStringList();
    table.setRangeActive(!allRecords);
    // Reopening after the range lines and range state are set makes the first read use them.
    if (reopen)
        table.open();
}
