/*
 * Prepares the engine session for a run and opens its tables. The user name comes from the
 * operating system account, the backend driver is checked, and the session's folders are set. The
 * session's aliases are then replaced with one server alias or one embedded SQLite file per
 * database folder. Table opening retries after regenerating stale indexes or clearing control
 * files, and g_controlFileRecoveryUsed limits that clearing to once per process across all tables.
 * The remaining helpers tidy the control folder and count, per user name, the sessions that have a
 * table open.
 */
#include "database/engine_setup.h"

#include "core/admin_launcher.h"
#include "core/message_box.h"
#include "core/trace.h"
#include "platform/engine/backends.h"
#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/session.h"
#include "platform/engine/table.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include <pwd.h>
#include <unistd.h>

namespace EngineSetup {

namespace {

// The control-file recovery runs once per process; a second failure is reported.
bool g_controlFileRecoveryUsed = false;

// Both ends of the ControlFileFirst..ControlFileLast range count as control-file errors.
bool isControlFileError(int code)
{
    return code >= Engine::ErrorCode::ControlFileFirst && code <= Engine::ErrorCode::ControlFileLast;
}

// The folder's database is the file named DatabaseFileName inside it, opened through the SQLite
// backend.
Engine::ConnectionParams embeddedDatabase(const QString &directory)
{
    Engine::ConnectionParams params;
    params.backend = Engine::Backend::SQLite;
    params.databaseFile = QDir(directory).filePath(DatabaseLocation::DatabaseFileName);
    return params;
}

bool addFolderAlias(Engine::Session &session, const QString &alias, const QString &directory)
{
    // The folder is checked before the alias is added, so a missing path shows the box and gives
    // false, and the session never gets that alias.
    if (!QFileInfo(directory).isDir()) {
        messageBox(QStringLiteral("Initialization Error"),
                   QStringLiteral("Initialization Error\rIncorrect Database path for \"%1\"\rPath not found: %2")
                       .arg(alias, directory),
                   MsgIconStop);
        return false;
    }
    session.addAlias(alias, embeddedDatabase(directory));
    return true;
}

} // namespace

QString networkUserName()
{
    const struct passwd *account = ::getpwuid(::geteuid());
    // An account name "jdoe" gives "JDOE"; with no account entry the numeric effective user ID is
    // used instead, so uid 1001 gives "1001".
    return account ? QString::fromLocal8Bit(account->pw_name).toUpper() : QString::number(::geteuid());
}

void checkEngine(const Engine::ConnectionParams &params)
{
    if (!Engine::backendAvailable(params.backend))
        throw Engine::EngineError(Engine::ErrorCode::SqlClientMissing,
                                  QStringLiteral("The Qt SQL driver for %1 is not installed.")
                                      .arg(Engine::backendName(params.backend)));
}

void configureSession(Engine::Session &session, const QString &privateDirectory, const QString &netFileDirectory)
{
    session.setUserName(networkUserName());
    session.setPrivateDir(privateDirectory);
    session.setNetFileDir(netFileDirectory);
}

bool createDatabaseConnections(Engine::Session &session, const DatabaseLocation::TDatabaseDirectories &directories,
                               bool sqlMode, const Engine::ConnectionParams &sqlParams)
{
    // Every open database is closed and every alias is deleted first, so a second call replaces
    // the earlier connections instead of adding to them.
    session.closeDatabases();
    for (const QString &alias : session.aliasNames())
        session.deleteAlias(alias);
    if (sqlMode) {
        session.addAlias(DatabaseLocation::MainDatabaseName, sqlParams);
        return true;
    }
    // A level above zero means one folder holds the main database. At zero, the log and lookup
    // folders each get their own alias, and && stops at the first missing folder, so only one
    // error box is shown.
    if (directories.level > 0)
        return addFolderAlias(session, DatabaseLocation::MainDatabaseName, directories.databaseDirectory);
    return addFolderAlias(session, DatabaseLocation::MainDatabaseName, directories.logDirectory)
        && addFolderAlias(session, DatabaseLocation::LookupsDatabaseName, directories.lookupsDirectory);
}

bool openTableWithRecovery(Engine::Table &table, const TRecoveryContext &context)
{
    Engine::Database *database = table.database();
    const QString databaseName = database ? database->name() : QString();
    trace(QStringLiteral("Open Start"), databaseName + QStringLiteral("->") + table.tableName());
    bool indexesRegenerated = false;
    // Each pass retries the open after a recovery. Index regeneration is tried at most once per
    // call and control-file clearing at most once per process, so the loop always ends by
    // returning or throwing.
    for (;;) {
        try {
            table.open();
            // Every field of the opened table is marked not required.
            for (const auto &field : table.fields())
                field->setRequired(false);
            trace(QStringLiteral("Open Done"), table.tableName());
            return true;
        } catch (const Engine::EngineError &error) {
            const int code = error.code();
            // Only the first out-of-date index error of this call regenerates and retries. A
            // second one, or a regeneration that throws, goes on to the repair question.
            if (code == Engine::ErrorCode::IndexOutOfDate && database && !indexesRegenerated) {
                indexesRegenerated = true;
                try {
                    database->regenerateIndexes(table.tableName());
                    continue;
                } catch (const Engine::EngineError &) {
                    // Falls through to the question below.
                }
            }
            if (code == Engine::ErrorCode::IndexOutOfDate) {
                const int answer = messageBox(QStringLiteral("Cannot Open Database"),
                                              QStringLiteral("Table indexes are out of date:: \r\n") + table.tableName()
                                                  + QStringLiteral("\r\n\r\nWould you like to repair the errors?"),
                                              MsgIconQuestion, MsgButtons::YesNo);
                // Answering Yes starts the admin tool with "/Repair". Either answer returns false,
                // and nothing is thrown.
                if (answer == IdYes)
                    AdminLauncher::start(context.serverDirectory, context.settingsFile, 2, QStringLiteral("/Repair"));
                return false;
            }
            // This also needs the database's session, because the clearing works through its
            // control folder.
            if (isControlFileError(code) && !g_controlFileRecoveryUsed && database && database->session()) {
                g_controlFileRecoveryUsed = true;
                trace(QStringLiteral("Database Error"), QStringLiteral("Error Code: %1").arg(code, 0, 16));
                deleteNetworkControlFiles(*database->session());
                continue;
            }
            trace(QStringLiteral("Database Error"),
                  QStringLiteral("Error Code: %1 %2->%3 %4").arg(code, 0, 16).arg(databaseName, table.tableName(), error.message()));
            // A missing SQL client is only traced, with no box, before it is rethrown like any
            // other error.
            if (code != Engine::ErrorCode::SqlClientMissing && code != Engine::ErrorCode::SqlClientMissing2)
                messageBox(QStringLiteral("Cannot Open Database"), QStringLiteral("Cannot open Table.\r\r") + error.message(),
                           MsgIconStop);
            throw;
        } catch (const std::exception &error) {
            trace(QStringLiteral("Cannot Open Database"), QString::fromLocal8Bit(error.what()));
            throw;
        }
    }
}

void deleteNetworkControlFiles(Engine::Session &session, const QString &extraFile)
{
    const QString folder = session.netFileDir();
    if (folder.isEmpty())
        return;
    // Listing the sessions removes the entries of processes that ended; a live session's entry is never touched.
    const QList<Engine::SessionUser> live = session.users();
    trace(QStringLiteral("DeleteSessionFile"), QStringLiteral("Live sessions: %1").arg(live.size()));
    // With no extra file, only the stale session entries are cleared.
    if (extraFile.trimmed().isEmpty())
        return;
    // Only the file-name part of extraFile is kept, so "/tmp/x/run.lck" is looked for as run.lck
    // inside the control folder.
    const QString path = QDir(folder).filePath(QFileInfo(extraFile).fileName());
    if (!QFileInfo::exists(path))
        return;
    trace(QStringLiteral("DeleteSessionFile"),
          (QFile::remove(path) ? QStringLiteral("Delete File: ") : QStringLiteral("Delete File Failed: ")) + path);
}

QList<QPair<QString, int>> tableUsers(Engine::Session &session, const QString &databaseAlias, const QString &table)
{
    // Sessions are grouped by upper-cased name in a QMap, so the result is sorted by name. For
    // example, users "ann", "ANN" and "bob" give [("ANN", 2), ("BOB", 1)].
    QMap<QString, int> sessions;
    Engine::Database *database = session.database(databaseAlias);
    for (const Engine::SessionUser &user : database->sessions(table))
        ++sessions[user.userName.toUpper()];
    QList<QPair<QString, int>> result;
    for (auto it = sessions.cbegin(); it != sessions.cend(); ++it)
        result.append({it.key(), it.value()});
    return result;
}

} // namespace EngineSetup
