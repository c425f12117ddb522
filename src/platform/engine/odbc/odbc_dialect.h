#pragma once

#include "platform/engine/field_def.h"

#include <QSqlDriver>

class QSqlError;

namespace Engine {
class Dialect;
}

// What differs between the servers reached through ODBC: their SQL dialects
// (sqlServerDialect(), oracleDialect()), type names in the engine's own DDL
// and native error numbers. MS SQL Server is the main target; Oracle gets its
// own forms where they differ.
namespace Engine::OdbcDialect {

using Dbms = QSqlDriver::DbmsType;

// The dialect of the server Qt's ODBC driver found: Oracle's for Oracle, MS
// SQL Server's for any other (the backend's main target).
const Dialect &dialectFor(Dbms dbms);

QString columnTypeSql(const FieldDef &field, Dbms dbms);
// The engine code for an error Qt's ODBC driver reported.
int codeForError(const QSqlError &error, Dbms dbms);
// The text of a data source without the password a connection string may hold.
QString withoutPassword(const QString &dataSource);

} // namespace Engine::OdbcDialect
