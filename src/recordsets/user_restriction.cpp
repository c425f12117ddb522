/*
 * Keeps one process-wide list of the current user's record restriction. load fills it from the
 * user's settings and rejects it whole when a condition names an unknown field; admitNothing puts
 * in a condition no record meets. provider hands the same list to the filter hooks, only for the
 * work-request table and only while it holds conditions.
 */
#include "recordsets/user_restriction.h"

#include "core/kest_error.h"
#include "recordsets/filter_list.h"
#include "recordsets/filter_storage.h"

namespace UserRestriction {

TFilterList &global()
{
    // The list is created on first use and shared by every caller.
    static TFilterList list;
    return list;
}

void load(TIniMemo &userSettings, const QString &workRequestTable, const std::function<bool(const QString &)> &isField)
{
    TFilterList &list = global();
    // Cleared first, so a load that throws leaves the list empty.
    list.clear();
    const std::vector<TFilteritem> conditions =
        FilterStorage::load(userSettings, QStringLiteral("Restriction"), nullptr, workRequestTable, isField);
    // All conditions are checked before any is added, so a bad field name leaves the list empty
    // rather than partly filled.
    if (isField) {
        for (const TFilteritem &condition : conditions) {
            if (condition.fieldName.isEmpty() || !isField(condition.fieldName))
                throw KestError(QStringLiteral("The record restriction names the field \"%1\", which work requests "
                                               "do not have.")
                                    .arg(condition.fieldName));
        }
    }
    for (const TFilteritem &condition : conditions)
        list.add(condition);
}

void admitNothing(const QString &idField)
{
    TFilterList &list = global();
    list.clear();
    list.AddValue(idField, QStringLiteral("-1"));
}

FilterHooks::RestrictionProvider provider(const QString &workRequestTable)
{
    // The table name is captured by value, and the list is looked up on each call, so a later load
    // or admitNothing is seen without a new provider.
    return [workRequestTable](const Engine::Dataset *, const QString &tableName) -> const TFilterList * {
        // The comparison ignores case: "WorkRequests" matches "workrequests".
        if (tableName.compare(workRequestTable, Qt::CaseInsensitive) != 0 || global().count() == 0)
            return nullptr;
        return &global();
    };
}

} // namespace UserRestriction
