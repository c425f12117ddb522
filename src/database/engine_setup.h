#pragma once

#include "database/database_location.h"
#include "platform/engine/driver.h"

#include <QString>

namespace Engine {
class Session;
class Table;
} // namespace Engine

// Preparing the engine session of a program run and opening its tables: the
// user name, the driver check, the session's folders, one database per
// database folder (or one server database), and table opening that recovers
// from out-of-date indexes and stale control entries.
namespace EngineSetup {

// The login name of the process owner, upper-cased (from the operating
// system's account data, never from the environment).
QString networkUserName();

// The backend the settings ask for must be present; a missing ODBC driver is
// the SQL client error (0x3E07).
void checkEngine(const Engine::ConnectionParams &params);

// Private folder, user name, and the network control folder in which the
// session registers itself (control-file errors when it cannot be used).
void configureSession(Engine::Session &session, const QString &privateDirectory, const QString &netFileDirectory);

// The aliases of the database: one server database in SQL mode, else the
// embedded database file of each database folder. A folder that does not
// exist shows the "Initialization Error" box and gives false.
bool createDatabaseConnections(Engine::Session &session, const DatabaseLocation::TDatabaseDirectories &directories,
                               bool sqlMode, const Engine::ConnectionParams &sqlParams);

// Where the repair of a damaged table is started from.
struct TRecoveryContext
{
    QString serverDirectory;
    QString settingsFile;
};

// Opens the table, recovering once from stale control entries and from
// out-of-date indexes (regenerated; when that fails the user is asked
// whether to start the repair, and false says the program must end). Other
// errors are reported and thrown on.
bool openTableWithRecovery(Engine::Table &table, const TRecoveryContext &context);

// Removes what the session left in the control folder: stale entries of ended
// processes (never a live one) and an extra file of the caller's.
void deleteNetworkControlFiles(Engine::Session &session, const QString &extraFile = QString());

// The users that have a table open: each user name once, with its number of sessions.
QList<QPair<QString, int>> tableUsers(Engine::Session &session, const QString &databaseAlias, const QString &table);

} // namespace EngineSetup
