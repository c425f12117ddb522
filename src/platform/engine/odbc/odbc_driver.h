#pragma once

#include "platform/engine/driver.h"

namespace Engine {

// The backend for SQL servers reached through ODBC (MS SQL Server, Oracle),
// over Qt SQL's QODBC driver: params.dataSource names the data source or holds
// a connection string. SqlClientMissing when Qt's ODBC driver is not installed.
std::unique_ptr<Connection> openOdbcConnection(const ConnectionParams &params);
// Whether Qt's ODBC driver is installed.
bool odbcDriverAvailable();

} // namespace Engine
