/*
 * Maps the stored driver number to DriverType and converts names between the logical form used by
 * the program and stored settings and the physical form in the tables. physicalFieldName is the
 * base step; storedFieldName, storedKeyValueLine and storedIndexName trim or split their input,
 * run it through that step and then apply their own adjustment.
 */
#include "database/catalog_name_conversion.h"

#include "core/kest_error.h"

namespace {

// Old names that became reserved words or lost their punctuation, keyed by the
// name as written before the leading "_" is dropped.
QString renamedField(const QString &name)
{
    static const struct { const char *from; const char *to; } renames[] = {
        {"Default", "Default_Value"},
        {"Update", "Updated"},
        {"E-Mail", "Email"},
        {"Perm", "User_Perm"},
    };
    for (const auto &rename : renames) {
        if (name.compare(QLatin1String(rename.from), Qt::CaseInsensitive) == 0)
            return QLatin1String(rename.to);
    }
    return QString();
}

} // namespace

DriverType driverTypeFromInt(int value)
{
    switch (value) {
    case 0: return DriverType::MsSql;
    case 1: return DriverType::Oracle;
    case 2: return DriverType::PostgreSql;
    }
    // Any number outside 0 to 2 is an error rather than a default driver.
    throw KestError(QStringLiteral("Unknown database driver type %1 (0 Microsoft SQL, 1 Oracle, 2 PostgreSQL).")
                        .arg(value));
}

namespace CatalogNames {

QString physicalFieldName(const QString &logicalName)
{
    if (logicalName.isEmpty())
        return QString();
    QString name = logicalName.startsWith(u'_') ? logicalName.mid(1) : logicalName;
    // The rename is looked up on the name before the "_" was dropped and replaces it whole:
    // "E-Mail" becomes "Email" and then "Email_".
    const QString renamed = renamedField(logicalName);
    if (!renamed.isEmpty())
        name = renamed;
    // A name already ending in "_" gets no second one, so converting a physical name again leaves
    // it unchanged: "Closed_" stays "Closed_".
    if (!name.endsWith(u'_'))
        name += u'_';
    name.replace(u' ', u'_');
    name.replace(u'-', u'_');
    return name;
}

QString storedFieldName(const QString &storedName)
{
    const QString name = physicalFieldName(storedName.trimmed());
    // Company names were once kept in a customer field.
    if (name.compare(QLatin1String("Customer_"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Company_");
    return name;
}

QString storedKeyValueLine(const QString &line)
{
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0)
        return storedFieldName(line);
    // Split at the first "=", so "Customer=a=b" becomes "Company_=a=b".
    return storedFieldName(line.left(equals)) + line.mid(equals);
}

QString oracleIndexName(const QString &tableName, const QString &indexName)
{
    return tableName + u'_' + indexName;
}

QString storedIndexName(const QString &storedName, const QString &tableName, bool oracle)
{
    const QString name = physicalFieldName(storedName.trimmed());
    if (name.isEmpty() || tableName.isEmpty())
        return name;
    if (oracle) {
        // The table name may appear anywhere in the index name; otherwise it is put in front, so
        // table "LOG" and "OwnerIdx" give "LOG_OwnerIdx_".
        if (name.contains(tableName, Qt::CaseInsensitive))
            return name;
        return oracleIndexName(tableName, name);
    }
    const QString prefix = tableName + u'_';
    // The size check keeps a name that is only the prefix from turning empty: with table "Log",
    // "Log_OwnerIdx_" becomes "OwnerIdx_" but "Log_" stays.
    if (name.startsWith(prefix, Qt::CaseInsensitive) && name.size() > prefix.size())
        return name.mid(prefix.size());
    return name;
}

} // namespace CatalogNames
