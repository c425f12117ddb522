#pragma once

#include "platform/engine/session_user.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace Engine {

class PostgresLink;

// Who uses an installation on a PostgreSQL server, told by the server itself
// rather than by files on one machine. Each client's connection carries an
// application name saying whose it is; a table in use is held as an advisory
// lock of the session (shared, or exclusive for exclusive use), which the
// server grants or refuses in one step and lets go of when the connection
// ends, however it ends.
namespace PostgresSessions {

// The application name: "kest|" installation "|" process id "|" user "|"
// host, the user and host percent-encoded, cut to the server's 63 bytes (the
// host goes first).
struct SessionName
{
    QString installation; // installationKey of the schema
    QString userName;
    QString hostName;
    qint64 processId = 0;
};
QByteArray encodeName(const SessionName &name);
std::optional<SessionName> decodeName(const QString &applicationName);

// Eight hex digits standing for the schema (empty: public), so installations
// sharing one database in schemas of their own tell their sessions apart.
QString installationKey(const QString &schema);
// The advisory lock that stands for a table of the installation.
qint64 tableLockKey(const QString &schema, const QString &table);

// Registers the use of a table; TableInUse naming the holder when another
// session holds it and either use is exclusive.
void claimTable(PostgresLink &link, const QString &schema, const QString &table, bool exclusive);
// Lets go of a claim; inside a failed transaction, as soon as it has ended.
void releaseTable(PostgresLink &link, const QString &schema, const QString &table, bool exclusive);
// The installation's sessions (this one marked thisSession); with a table,
// those that hold it.
QList<SessionUser> sessions(PostgresLink &link, const QString &schema, const QString &table);

} // namespace PostgresSessions

} // namespace Engine
