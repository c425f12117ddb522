/*
 * Packs an installation key, process id, user and host into a connection's application name and
 * reads them back, and uses server advisory locks keyed by SHA-256 hashes to claim tables.
 * claimTable tries the lock without waiting; when it is refused, it asks sessions() who holds it
 * so the error can name them. releaseTable defers its unlock through the link's pending
 * statements. sessions() lists either the installation's connections or a table's lock holders.
 */
#include "platform/engine/postgres/postgres_sessions.h"

#include "platform/engine/engine_error.h"
#include "platform/engine/postgres/postgres_link.h"

#include <QCryptographicHash>
#include <QMap>
#include <QUrl>
#include <QtEndian>

namespace Engine::PostgresSessions {

namespace {

const QByteArray Prefix = QByteArrayLiteral("kest|");
// The server keeps application names up to NAMEDATALEN - 1 bytes.
constexpr qsizetype MaxNameBytes = 63;

QString schemaName(const QString &schema)
{
    // An empty schema stands for public, and names are lower-cased, so "Sales" and "sales" give
    // the same keys.
    return schema.isEmpty() ? QStringLiteral("public") : schema.toLower();
}

QByteArray digest(const QByteArray &text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256);
}

struct LockParts
{
    QByteArray classId; // high half, as pg_locks shows it
    QByteArray objectId;
};

LockParts lockParts(qint64 key)
{
    const quint64 bits = quint64(key);
    // An int8 advisory key shows in pg_locks split into two oids, the high 32 bits as classid and
    // the low as objid. A key of 0x0000000500000007 gives "5" and "7"; unsigned halves keep a
    // negative key readable as two oids.
    return {QByteArray::number(quint32(bits >> 32)), QByteArray::number(quint32(bits & 0xffffffffu))};
}

SessionUser userFromRow(const PGresult *result, int row, const DatabaseIdentity &database)
{
    SessionUser user;
    user.thisSession = QByteArrayView(PQgetvalue(result, row, 0)) == "t";
    const QString applicationName = QString::fromUtf8(PQgetvalue(result, row, 1));
    if (const std::optional<SessionName> name = decodeName(applicationName)) {
        user.userName = name->userName;
        user.hostName = name->hostName;
        user.processId = name->processId;
    } else {
        // Some other program holding the lock: named as it names itself.
        user.userName = applicationName;
    }
    if (!PQgetisnull(result, row, 2)) {
        const double seconds = QByteArrayView(PQgetvalue(result, row, 2)).toDouble();
        user.started = QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000));
    }
    user.databases.append(database);
    return user;
}

} // namespace

QByteArray encodeName(const SessionName &name)
{
    // User and host are percent-encoded, which also encodes '|', so a user name containing '|'
    // still splits into the right fields.
    QByteArray text = Prefix + name.installation.toLatin1() + '|' + QByteArray::number(name.processId) + '|'
        + QUrl::toPercentEncoding(name.userName) + '|' + QUrl::toPercentEncoding(name.hostName);
    // Cut to what the server keeps, so the host, and then the user, may lose their ends;
    // decodeName accepts a name without a host.
    text.truncate(MaxNameBytes);
    return text;
}

std::optional<SessionName> decodeName(const QString &applicationName)
{
    const QByteArray text = applicationName.toLatin1();
    if (!text.startsWith(Prefix))
        return std::nullopt;
    const QList<QByteArray> parts = text.mid(Prefix.size()).split('|');
    if (parts.size() < 3)
        return std::nullopt;
    bool ok = false;
    SessionName name;
    name.installation = QString::fromLatin1(parts.at(0));
    name.processId = parts.at(1).toLongLong(&ok);
    if (!ok || name.installation.isEmpty())
        return std::nullopt;
    name.userName = QUrl::fromPercentEncoding(parts.at(2));
    if (parts.size() > 3)
        name.hostName = QUrl::fromPercentEncoding(parts.at(3));
    return name;
}

QString installationKey(const QString &schema)
{
    // Four hash bytes in hex give an eight-character key. Behind the prefix, it marks which
    // application names belong to sessions of the same schema.
    return QString::fromLatin1(digest("kest-installation\n" + schemaName(schema).toUtf8()).left(4).toHex());
}

qint64 tableLockKey(const QString &schema, const QString &table)
{
    const QByteArray hash = digest("kest-table\n" + schemaName(schema).toUtf8() + '\n' + table.toLower().toUtf8());
    return qFromBigEndian<qint64>(hash.constData());
}

void claimTable(PostgresLink &link, const QString &schema, const QString &table, bool exclusive)
{
    link.runPending();
    const QByteArray key = QByteArray::number(tableLockKey(schema, table));
    const PgResult granted = link.query(exclusive ? "SELECT pg_catalog.pg_try_advisory_lock($1::pg_catalog.int8)"
                                                  : "SELECT pg_catalog.pg_try_advisory_lock_shared($1::pg_catalog.int8)",
                                        {key});
    if (QByteArrayView(PQgetvalue(granted.get(), 0, 0)) == "t")
        return;
    // If every holder found is this session, or the holder has left since the try, the generic
    // message below is thrown.
    for (const SessionUser &other : sessions(link, schema, table)) {
        if (!other.thisSession)
            throw EngineError(ErrorCode::TableInUse, QStringLiteral("Table %1 is in use by %2 on %3.")
                                                         .arg(table, other.userName, other.hostName));
    }
    throw EngineError(ErrorCode::TableInUse, QStringLiteral("Table %1 is in use by another session.").arg(table));
}

void releaseTable(PostgresLink &link, const QString &schema, const QString &table, bool exclusive)
{
    if (link.isLost())
        return; // the server let go of it with the connection
    const QByteArray sql = (exclusive ? QByteArrayLiteral("SELECT pg_catalog.pg_advisory_unlock(")
                                      : QByteArrayLiteral("SELECT pg_catalog.pg_advisory_unlock_shared("))
        + QByteArray::number(tableLockKey(schema, table)) + ')';
    // The unlock waits with the pending statements until the link is outside a failed transaction,
    // rather than being lost in one.
    link.runWhenUsable(sql);
}

QList<SessionUser> sessions(PostgresLink &link, const QString &schema, const QString &table)
{
    link.runPending();
    const DatabaseIdentity database{link.where(), QString()};
    PgResult result;
    // Without a table, lists this installation's sessions by a LIKE pattern on the application
    // name. The fourth column is NULL so both queries keep the same column positions.
    if (table.isEmpty()) {
        result = link.query("SELECT a.pid = pg_catalog.pg_backend_pid(), a.application_name, "
                            "pg_catalog.date_part('epoch', a.backend_start), NULL "
                            "FROM pg_catalog.pg_stat_activity a "
                            "WHERE a.datname = pg_catalog.current_database() AND a.application_name LIKE $1 "
                            "ORDER BY a.backend_start",
                            {Prefix + installationKey(schema).toLatin1() + "|%"});
    } else {
        const LockParts parts = lockParts(tableLockKey(schema, table));
        result = link.query("SELECT a.pid = pg_catalog.pg_backend_pid(), a.application_name, "
                            "pg_catalog.date_part('epoch', a.backend_start), l.mode, a.pid "
                            "FROM pg_catalog.pg_locks l JOIN pg_catalog.pg_stat_activity a ON a.pid = l.pid "
                            "WHERE l.locktype = 'advisory' AND l.granted AND l.objsubid = 1 "
                            "AND l.database = (SELECT d.oid FROM pg_catalog.pg_database d "
                            "WHERE d.datname = pg_catalog.current_database()) "
                            "AND l.classid = $1::pg_catalog.oid AND l.objid = $2::pg_catalog.oid "
                            "ORDER BY a.backend_start",
                            {parts.classId, parts.objectId});
    }
    QList<SessionUser> users;
    QMap<QByteArray, qsizetype> rowOfBackend; // a session may hold a table both ways
    for (int row = 0; row < PQntuples(result.get()); ++row) {
        TableUse use{database, table.toLower(), false};
        if (!table.isEmpty()) {
            // pg_locks reports an exclusive advisory lock as ExclusiveLock and a shared one as
            // ShareLock.
            use.exclusive = QByteArrayView(PQgetvalue(result.get(), row, 3)) == "ExclusiveLock";
            const QByteArray backend = PQgetvalue(result.get(), row, 4);
            // A second row for the same backend pid adds another TableUse to the user already
            // built. One user can therefore list the table twice, shared and exclusive.
            if (const auto seen = rowOfBackend.constFind(backend); seen != rowOfBackend.cend()) {
                users[*seen].tables.append(use);
                continue;
            }
            rowOfBackend.insert(backend, users.size());
        }
        SessionUser user = userFromRow(result.get(), row, database);
        if (!table.isEmpty())
            user.tables.append(use);
        users.append(user);
    }
    return users;
}

} // namespace Engine::PostgresSessions
