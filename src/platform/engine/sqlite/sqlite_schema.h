#pragma once

#include "platform/engine/field_def.h"

#include <QString>

namespace Engine {

class Connection;

// How tables look in an SQLite file: the declared column types that carry our
// field types (SQLite itself only knows storage classes), the DDL texts, and
// reading a table's definition back from the file's own catalog.
namespace SqliteSchema {

// "VARCHAR(40)", "TIMESTAMP", "INTEGER PRIMARY KEY AUTOINCREMENT", ...
QString declaredType(const FieldDef &field);
// The field type a declared column type stands for, with the size of
// VARCHAR(n) in `size`. Unknown for a column without a declared type.
FieldType fieldType(QStringView declared, int *size = nullptr);

// CREATE TABLE with NOT NULL for required fields and the primary key; the
// other indexes of the definition are created with createIndexSql. Throws
// InvalidValue, FieldNotFound or NotSupported for definitions SQLite cannot
// hold as given.
QString createTableSql(const TableDef &table);
QString createIndexSql(const QString &table, const IndexDef &index);

// The table's fields in order, its primary index (empty name) and its other
// indexes by their own names. TableNotFound when there is no such table.
TableDef describe(Connection &connection, const QString &table, const QString &fileName);

} // namespace SqliteSchema
} // namespace Engine
