/*
 * Formats record counts, scan progress, base-set names and tab names for the status bar and
 * caption, and tells whether a record set is filtered or sorted; the functions keep no state and
 * do not depend on each other.
 */
#include "mainview/main_view_status.h"

#include "core/startup_state.h"
#include "recordsets/filter_hooks.h"
#include "recordsets/filter_table.h"

namespace MainViewStatus {

QString countText(qint64 count, bool filtered, qint64 total)
{
    // A filtered set shows count of total, so 12 and 200 give "12 of 200 Selected"; otherwise only
    // a count of exactly 1 takes the singular "Record".
    if (filtered)
        return QStringLiteral("%1 of %2 Selected").arg(count).arg(total);
    return QString::number(count) + (count == 1 ? QStringLiteral(" Record") : QStringLiteral(" Records"));
}

QString scanText(qint64 count, bool selecting)
{
    return QString::number(count) + (selecting ? QStringLiteral(" Selected") : QStringLiteral(" Read"));
}

QString baseSetText(const QString &baseSetName)
{
    static const QString suffix = QStringLiteral(" Records");
    // Only one trailing " Records" is cut, so "Open Records" becomes "Open"; a name without it
    // comes back unchanged.
    return baseSetName.endsWith(suffix) ? baseSetName.left(baseSetName.size() - suffix.size()) : baseSetName;
}

QString caption(const QString &tabName)
{
    QString name = tabName;
    // Only the text before the first " - " is kept, so "Open - 25" and " Open " both become "Open"
    // ahead of the application title.
    const int dash = name.indexOf(QLatin1String(" - "));
    if (dash >= 0)
        name = name.left(dash);
    if (name.startsWith(QLatin1Char(' ')))
        name.remove(0, 1);
    if (name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    return name + QStringLiteral(" - ") + KestTitles::Application;
}

bool isFiltered(const TFilterTable &table)
{
    // The table's own filter counts only while sorting or filtering is switched on; otherwise the
    // restriction provider decides, and without a provider the set is unfiltered.
    if (table.SortOrFilter() && table.filter().count() > 0)
        return true;
    const auto &provider = FilterHooks::hooks().restrictionProvider;
    if (!provider)
        return false;
    const TFilterList *restriction = provider(&table, table.tableName());
    return restriction && restriction->count() > 0;
}

bool isSorted(const TFilterTable &table)
{
    return table.SortOrFilter() && !table.Sorts.isEmpty();
}

} // namespace MainViewStatus
