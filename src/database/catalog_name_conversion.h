#pragma once

#include <QString>

// How table and field names are written: the program names every field in a
// logical form ("_OWNER", "Closed_"), the tables carry the physical form
// ("OWNER_"). A trailing "_" keeps every physical name clear of the servers'
// reserved words ("Type", "Value", "Default").

// The server kind of [Settings] DriverType. Only meaningful in SQL mode; the
// embedded database follows the rules of the non-Oracle drivers.
enum class DriverType {
    MsSql = 0,
    Oracle = 1,
    PostgreSql = 2,
};

// DriverType from its stored number; KestError for any other value.
DriverType driverTypeFromInt(int value);

namespace CatalogNames {

// Logical to physical: drop a leading "_", take the rename map's value for
// "Default", "Update", "E-Mail" and "Perm" (looked up as written, so "_Perm"
// stays Perm_), make sure of a trailing "_", and turn blanks and "-" into "_".
// An empty name stays empty.
QString physicalFieldName(const QString &logicalName);

// A field name read from stored settings (column lists, index field lists,
// filter and rule texts): trimmed, converted as above, and the old customer
// field read as the company field.
QString storedFieldName(const QString &storedName);

// A key=value line of a stored text: the key is converted as a stored field
// name, the value is kept byte for byte. A line without "=" is a bare key.
QString storedKeyValueLine(const QString &line);

// The name of a work-request index under Oracle, where index names live in the
// schema: the table name and "_" in front.
QString oracleIndexName(const QString &tableName, const QString &indexName);

// An index name from a stored record-set definition, converted and fitted to
// the driver: under Oracle prefixed with the table name unless it already
// names the table; under the other drivers a leading table name + "_" is
// removed. An empty name (the "all records" order) stays empty.
QString storedIndexName(const QString &storedName, const QString &tableName, bool oracle);

} // namespace CatalogNames
