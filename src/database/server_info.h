#pragma once

#include <QString>
#include <QStringList>

class SqlDialect;

namespace Engine {
class Database;
} // namespace Engine

// The server information block of the System Information window and the
// trace: entries of caption + line feed + value.
namespace ServerInfo {

// Runs "select " + expression and appends, for each line of the first column
// of each row (tabs removed), an entry: the first with the caption, every
// further one with an empty caption. Nothing is appended when the query
// fails; an open transaction survives the failure. The expression is program
// text, never user input.
void serverQuery(Engine::Database &database, const QString &caption, const QString &expression, QStringList &entries);

// SQL mode: "Type:" with the driver name, then the dialect's information queries.
QStringList sqlServerInformation(Engine::Database &database, const SqlDialect &dialect);

// The embedded database: "Type:", "Database Path:" with the folder and
// "Database Size:" with the size of its files in KB, then one empty entry.
QStringList embeddedDatabaseInformation(const QString &databaseDirectory);

} // namespace ServerInfo
