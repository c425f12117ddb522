#pragma once

#include "platform/engine/field_def.h"

#include <QSqlDriver>

class QSqlError;

// What differs between the servers reached through ODBC: type names in DDL,
// savepoints, NULL ordering, row limits and native error numbers. MS SQL
// Server is the main target; Oracle gets its own forms where they differ.
namespace Engine::OdbcDialect {

using Dbms = QSqlDriver::DbmsType;

QString columnTypeSql(const FieldDef &field, Dbms dbms);
// The engine code for an error Qt's ODBC driver reported.
int codeForError(const QSqlError &error, Dbms dbms);
// The text of a data source without the password a connection string may hold.
QString withoutPassword(const QString &dataSource);

} // namespace Engine::OdbcDialect
