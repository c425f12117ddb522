/*
 * Builds the libpq keyword and value pairs for a PostgreSQL connection from ConnectionParams.
 * keywords() checks the SSL mode against sslModes() and leaves out each empty value so libpq
 * applies its own default. It always adds keepalive settings, a bounded connect timeout and UTF-8
 * client encoding, and takes application_name from applicationName().
 */
#include "platform/engine/postgres/postgres_connect_options.h"

#include "platform/engine/engine_error.h"
#include "platform/engine/postgres/postgres_sessions.h"

#include <QCoreApplication>
#include <QHostInfo>

#include <algorithm>

namespace Engine::PostgresConnectOptions {

namespace {

// 1 becomes 2, 30 stays 30, and 0 or a negative value becomes 10 seconds.
int connectTimeoutSeconds(const ConnectionParams &params)
{
    // libpq waits forever for 0 and treats 1 as 2; a wait must always end.
    return params.connectTimeoutSeconds > 0 ? std::max(2, params.connectTimeoutSeconds) : 10;
}

} // namespace

const QStringList &sslModes()
{
    static const QStringList modes = {QStringLiteral("disable"), QStringLiteral("allow"),
                                      QStringLiteral("prefer"),  QStringLiteral("require"),
                                      QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    return modes;
}

QByteArray applicationName(const ConnectionParams &params)
{
    // Only the session's own connection is listed as a session: a second
    // connection of the same program (bulk reads) has no client user.
    if (params.clientUser.isEmpty())
        return QByteArrayLiteral("kest");
    // The session name carries the schema's installation key, the client user, this host's name
    // and this process id.
    PostgresSessions::SessionName name;
    name.installation = PostgresSessions::installationKey(params.schema);
    name.userName = params.clientUser;
    name.hostName = QHostInfo::localHostName();
    name.processId = QCoreApplication::applicationPid();
    return PostgresSessions::encodeName(name);
}

Keywords keywords(const ConnectionParams &params)
{
    Keywords result;
    // The pairs keep the order of the set calls below.
    const auto set = [&result](const char *key, const QByteArray &value) {
        if (!value.isEmpty())
            result.append({QByteArray(key), value});
    };
    // The mode is trimmed and lowercased before the check, so " Require " is accepted as require;
    // the error message quotes the text as given.
    const QString sslMode = params.sslMode.trimmed().toLower();
    if (!sslMode.isEmpty() && !sslModes().contains(sslMode))
        throw EngineError(ErrorCode::InvalidValue,
                          QStringLiteral("Unknown PostgreSQL SSL mode \"%1\" (one of %2).")
                              .arg(params.sslMode, sslModes().join(QLatin1String(", "))));

    set("host", params.host.toUtf8());
    // A zero or negative port is left out.
    if (params.port > 0)
        set("port", QByteArray::number(params.port));
    set("dbname", params.databaseName.toUtf8());
    set("user", params.userName.toUtf8());
    set("password", params.password.toUtf8());
    set("sslmode", sslMode.toUtf8());
    set("sslrootcert", params.sslRootCert.toUtf8());
    set("connect_timeout", QByteArray::number(connectTimeoutSeconds(params)));
    set("keepalives", "1");
    set("keepalives_idle", "30");
    set("keepalives_interval", "10");
    set("keepalives_count", "3");
    // Seconds become milliseconds in 64 bits: 30 gives -c statement_timeout=30000.
    if (params.statementTimeoutSeconds > 0)
        set("options", "-c statement_timeout=" + QByteArray::number(qint64(params.statementTimeoutSeconds) * 1000));
    set("application_name", applicationName(params));
    set("client_encoding", "UTF8");
    return result;
}

} // namespace Engine::PostgresConnectOptions
