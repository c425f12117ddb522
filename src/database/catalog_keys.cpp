// Primary keys and type overrides of the catalog tables.

#include "database/catalog.h"

using Engine::FieldType;
using T = CatalogTable;

// Returns physical names from m_fields, so renamed fields appear under their new names. Every enum
// value has a case; the trailing return covers values outside the enum.
QStringList TCatalog::keyFields(CatalogTable table) const
{
    const TFieldNames &f = m_fields;
    switch (table) {
    case T::Log: return {f.id};
    case T::LogCmt: return {f.id, f.commentId};
    case T::LogRel: return {f.id, f.relation, f.otherId};
    case T::LogAtt: return {f.id, f.attachId};
    case T::LogChg: return {f.id, f.changeId};
    case T::People: return {f.person};
    case T::Project: return {f.project};
    case T::Priority: return {f.priority};
    case T::Status: return {f.status};
    // ExtStat is keyed by the same status field as Status.
    case T::ExtStat: return {f.status};
    case T::Company: return {f.company};
    case T::Target: return {f.target};
    case T::Product: return {f.product};
    case T::ReqType: return {f.requestType};
    // A contact is unique only together with its company.
    case T::Contact: return {f.contact, f.company};
    case T::Lookups: return {f.lookupTable, f.lookupField};
    case T::Rules: return {f.ruleTableName, f.ruleFieldName};
    // A rule has one row per requirement; a requirement is one other field and value.
    case T::RulesReq: return {f.ruleTableName, f.ruleFieldName, f.ruleMasterField, f.ruleValue};
    // SysInfo is keyed by person alone; Login adds netUser in front.
    case T::SysInfo: return {f.person};
    case T::Login: return {f.netUser, f.person};
    case T::RevTable: return {f.revisionName};
    case T::Contexts: return {f.contextId};
    }
    return {};
}

// findTable matches case-insensitively; an unknown name gives an empty list rather than an error.
QStringList TCatalog::keyFields(const QString &tableName) const
{
    const std::optional<CatalogTable> table = findTable(tableName);
    return table ? keyFields(*table) : QStringList();
}

// Built afresh from the current names on each call, in the order the add calls run;
// indexTypeOverrides keeps the first entry of any repeated (table, field).
QList<TTypeOverride> TCatalog::typeOverrides() const
{
    const TFieldNames &f = m_fields;
    QList<TTypeOverride> overrides;
    const auto add = [&overrides](CatalogTable table, const QStringList &fields, FieldType type) {
        for (const QString &field : fields)
            overrides.append({table, field, type});
    };

    // Custom markers and the Log flags are small integers whatever the engine reports.
    add(T::Log, CustomFields::markers() + QStringList{f.approved, f.closed, f.discussCmt, f.flagCmt, f.checkCmt},
        FieldType::SmallInt);
    add(T::Log, {f.id}, FieldType::Integer);
    // Stored dates that carry a time are DateTime; targetDate and nxtAction below are plain Date.
    add(T::Log, QStringList{f.descDate, f.closeDate, f.updated, f.resUpdate, f.createDate, f.openDate}
                    + CustomFields::dates(),
        FieldType::DateTime);
    add(T::Log, {f.targetDate, f.nxtAction}, FieldType::Date);
    // The Inactive flag is on every lookup table and on Lookups.
    QList<CatalogTable> withInactive = lookupCatalogTables();
    withInactive << T::Lookups;
    for (CatalogTable table : withInactive)
        add(table, {f.inactive}, FieldType::SmallInt);
    add(T::LogAtt, {f.id, f.attachId, f.attachType}, FieldType::Integer);
    add(T::LogChg, {f.id, f.changeId}, FieldType::Integer);
    add(T::LogCmt, {f.id, f.commentId}, FieldType::Integer);
    add(T::LogCmt, {f.commentType}, FieldType::SmallInt);
    add(T::LogRel, {f.id, f.otherId}, FieldType::Integer);
    add(T::LogRel, {f.relation}, FieldType::SmallInt);
    add(T::People, {f.profileType}, FieldType::Integer);
    add(T::Rules, {f.ruleFlags}, FieldType::Integer);
    add(T::Rules, {f.ruleRequired, f.ruleProtected, f.ruleCalendar, f.ruleFieldType, f.ruleCharCase},
        FieldType::SmallInt);
    add(T::Status, {f.action}, FieldType::SmallInt);
    add(T::SysInfo, {f.connected}, FieldType::SmallInt);
    add(T::SysInfo, {f.connects}, FieldType::Integer);
    return overrides;
}

// Keys hold physical names, so this must run again after a field name changes or lookups under the
// new name miss.
void TCatalog::indexTypeOverrides()
{
    m_typeOverrideIndex.clear();
    // The first entry of a field wins, as a walk through the list would find it.
    for (const TTypeOverride &entry : typeOverrides()) {
        // Case folding makes "_id" and "_ID" the same key.
        const QPair<int, QString> key{int(entry.table), entry.field.toCaseFolded()};
        if (!m_typeOverrideIndex.contains(key))
            m_typeOverrideIndex.insert(key, entry.type);
    }
}

std::optional<FieldType> TCatalog::typeOverride(CatalogTable table, const QString &field) const
{
    // Folds the name the same way the index was built.
    const auto found = m_typeOverrideIndex.constFind({int(table), field.toCaseFolded()});
    if (found == m_typeOverrideIndex.cend())
        return std::nullopt;
    return *found;
}

// An unknown table, or a known table without an override, keeps the engine type: fieldType("Log",
// "Marker3_", Integer) gives SmallInt, while a table findTable does not know gives Integer.
FieldType TCatalog::fieldType(const QString &tableName, const QString &field, FieldType engineType) const
{
    const std::optional<CatalogTable> table = findTable(tableName);
    if (!table)
        return engineType;
    return typeOverride(*table, field).value_or(engineType);
}
