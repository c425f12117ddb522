/*
 * Gives each CatalogTable its unadjusted name and provides the two fixed orders from which the
 * catalog's table lists and table definitions are built. Both list functions return a new list on
 * every call.
 */
#include "database/catalog_table.h"

QString catalogTableName(CatalogTable table)
{
    switch (table) {
    case CatalogTable::Log: return QStringLiteral("Log");
    case CatalogTable::LogCmt: return QStringLiteral("LogCmt");
    case CatalogTable::LogRel: return QStringLiteral("LogRel");
    case CatalogTable::LogAtt: return QStringLiteral("LogAtt");
    case CatalogTable::LogChg: return QStringLiteral("LogChg");
    case CatalogTable::People: return QStringLiteral("People");
    case CatalogTable::Project: return QStringLiteral("Project");
    case CatalogTable::Priority: return QStringLiteral("Priority");
    case CatalogTable::Status: return QStringLiteral("Status");
    case CatalogTable::ExtStat: return QStringLiteral("ExtStat");
    case CatalogTable::Company: return QStringLiteral("Company");
    case CatalogTable::Target: return QStringLiteral("Target");
    case CatalogTable::Product: return QStringLiteral("Product");
    case CatalogTable::ReqType: return QStringLiteral("ReqType");
    case CatalogTable::Contact: return QStringLiteral("Contact");
    case CatalogTable::Lookups: return QStringLiteral("Lookups");
    case CatalogTable::Rules: return QStringLiteral("Rules");
    case CatalogTable::RulesReq: return QStringLiteral("RulesReq");
    case CatalogTable::SysInfo: return QStringLiteral("SysInfo");
    case CatalogTable::Login: return QStringLiteral("Login");
    case CatalogTable::RevTable: return QStringLiteral("RevTable");
    case CatalogTable::Contexts: return QStringLiteral("Contexts");
    }
    // Reached only for a value outside the enumerators, which gets an empty name.
    return QString();
}

QList<CatalogTable> allCatalogTables()
{
    using T = CatalogTable;
    // All 22 tables in an order of their own, not the enum's: Log first, Lookups last.
    // allCatalogTableDefs creates definitions in this order.
    return {T::Log, T::Rules, T::RulesReq, T::LogAtt, T::People, T::Project, T::Priority, T::LogCmt,
            T::Status, T::ExtStat, T::Company, T::Target, T::Product, T::LogRel, T::ReqType, T::LogChg,
            T::SysInfo, T::Login, T::Contexts, T::Contact, T::RevTable, T::Lookups};
}

QList<CatalogTable> lookupCatalogTables()
{
    using T = CatalogTable;
    // Ten tables; Lookups, which only holds the rows of the custom tables, is not among them,
    // while People is.
    return {T::Priority, T::People, T::Project, T::Status, T::ExtStat,
            T::Company, T::Contact, T::Target, T::Product, T::ReqType};
}
