/*
 * Turns the SQL settings of KestSys.ini into the engine's parameter list and its connection
 * settings. applySettings reads [Settings] first, then the section the chosen dialect names; it
 * checks that some server value is set, reads PostgreSQL's SSL and time-out keys, unscrambles the
 * password and rebuilds the list through buildParams. connectionParams and configureSession later
 * work from the stored members alone. splitServerName parses PostgreSQL's ServerName both in
 * buildParams and in connectionParams, so a bad port is already refused while the settings are
 * read. saveSettings writes back only part of what applySettings reads.
 */
#include "database/sql_connect.h"

#include "core/ini_memo.h"
#include "core/kest_error.h"
#include "database/password_scrambler.h"
#include "database/sql_dialect.h"
#include "platform/engine/postgres/postgres_connect_options.h"
#include "platform/engine/session.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The section for the keys every driver shares; all other keys live in the section the dialect
// names.
const QString Settings = QStringLiteral("Settings");
// Used by the constructor, and as the fallback when KestSys.ini has no LangDriver key.
const QString DefaultLangDriver = QStringLiteral("Borland ENG Latin-1");

// The result of splitServerName; it is used only by connectionParams.
struct HostAndPort
{
    QString host;
    int port = 0; // 0: the server's default
};

// "host", "host:port", "[v6 address]" or "[v6 address]:port"; an address with
// several colons and no brackets is all host. A socket folder is a host too.
HostAndPort splitServerName(const QString &serverName)
{
    // A lambda, so both ways a port can be rejected throw the same message.
    const auto invalidPort = [&serverName]() {
        return KestError(QStringLiteral("The PostgreSQL server name \"%1\" needs a port from 1 to 65535 after the colon.")
                             .arg(serverName));
    };
    QString host = serverName;
    QString port;
    // Bracketed form: "[::1]:5432" gives host "::1" and port 5432, while "[::1]" alone gives port
    // 0.
    if (serverName.startsWith(u'[')) {
        const qsizetype close = serverName.indexOf(u']');
        if (close < 0)
            throw KestError(QStringLiteral("The PostgreSQL server name \"%1\" lacks the closing \"]\".").arg(serverName));
        // mid(1, close - 1) drops both brackets.
        host = serverName.mid(1, close - 1);
        const QString rest = serverName.mid(close + 1);
        if (rest.isEmpty())
            return {host, 0};
        // Anything after "]" other than ":port", such as "[::1]x", is refused.
        if (!rest.startsWith(u':'))
            throw invalidPort();
        port = rest.mid(1);
    } else if (serverName.count(u':') == 1) {
        const qsizetype colon = serverName.indexOf(u':');
        host = serverName.left(colon);
        port = serverName.mid(colon + 1);
    } else {
        // No colon, or an unbracketed v6 address such as "fe80::1" with two or more colons: all
        // host, default port.
        return {host, 0};
    }
    bool ok = false;
    const int number = port.toInt(&ok);
    // toInt accepts a leading "+", so "+5432" is refused explicitly; "0" and "70000" fall outside
    // the range.
    if (!ok || number < 1 || number > 65535 || port.startsWith(u'+'))
        throw invalidPort();
    return {host, number};
}

} // namespace

TQuilSQLConnect::TQuilSQLConnect()
    : m_langDriver(DefaultLangDriver)
{
}

QString TQuilSQLConnect::aliasName()
{
    return QStringLiteral("Morvane_Kest_");
}

const SqlDialect &TQuilSQLConnect::dialect() const
{
    return SqlDialect::forDriver(m_driverType);
}

QString TQuilSQLConnect::driverName() const
{
    return dialect().driverName();
}

bool TQuilSQLConnect::transactionsUsed() const
{
    return dialect().usesTransactions(m_forceTransactions);
}

void TQuilSQLConnect::applySettings(TIniMemo &settings)
{
    // Read first, because it picks the dialect and so the section for every key below.
    m_driverType = driverTypeFromInt(settings.ReadInteger(Settings, QStringLiteral("DriverType"), 0));
    m_forceTransactions = settings.ReadBool(Settings, QStringLiteral("ForceTransactions"), false);
    // Only exactly 1 counts as loaded; 2, for example, reads as false.
    m_sqlLoaded = settings.ReadInteger(Settings, QStringLiteral("SQLLoaded"), 0) == 1;

    const QString section = dialect().settingsSection();
    m_serverName = settings.ReadString(section, QStringLiteral("ServerName"), QString());
    m_userName = settings.ReadString(section, QStringLiteral("UserName"), QString());
    m_hostName = settings.ReadString(section, QStringLiteral("HostName"), QString());
    m_databaseName = settings.ReadString(section, QStringLiteral("DatabaseName"), QString());
    m_schema = settings.ReadString(section, QStringLiteral("Schema"), QString());
    m_useLangDriver = settings.ReadInteger(section, QStringLiteral("UseLangDriver"), 0);
    m_langDriver = settings.ReadString(section, QStringLiteral("LangDriver"), DefaultLangDriver);
    // Cleared before any check can throw, so a failed apply keeps no password or parameter list
    // from earlier settings.
    m_password.clear();
    m_params.clear();
    // An empty section says more than a password that does not unscramble.
    checkValid();
    readServerSafety(settings, section);
    m_password = unscrambleText(settings.ReadString(section, QStringLiteral("Password"), QString()));
    buildParams();
}

void TQuilSQLConnect::readServerSafety(TIniMemo &settings, const QString &section)
{
    // Reset first, so a switch from PostgreSQL to another driver keeps no SSL values or time-out
    // from an earlier apply.
    m_sslMode.clear();
    m_sslRootCert.clear();
    m_statementTimeoutSeconds = DefaultStatementTimeoutSeconds;
    if (m_driverType != DriverType::PostgreSql)
        return;
    // Installations set up before these keys existed keep libpq's own default.
    m_sslMode = settings.ReadString(section, QStringLiteral("SslMode"), QStringLiteral("prefer")).trimmed().toLower();
    if (!Engine::PostgresConnectOptions::sslModes().contains(m_sslMode))
        throw KestError(QStringLiteral("[%1] SslMode=%2 is not one of %3.")
                            .arg(section, m_sslMode,
                                 Engine::PostgresConnectOptions::sslModes().join(QLatin1String(", "))));
    const QString rootCert = settings.ReadString(section, QStringLiteral("SslRootCert"), QString()).trimmed();
    if (!rootCert.isEmpty()) {
        // Relative to KestSys.ini's folder, where an installation keeps its
        // certificate, never to whatever folder the program was started in.
        const QString base = settings.IsFileBacked() ? QFileInfo(settings.FileName()).absolutePath() : QString();
        m_sslRootCert = QDir::isAbsolutePath(rootCert) || base.isEmpty() ? rootCert
                                                                          : QDir(base).absoluteFilePath(rootCert);
    }
    const QString timeout = settings.ReadString(section, QStringLiteral("StatementTimeout"), QString()).trimmed();
    if (!timeout.isEmpty()) {
        bool ok = false;
        m_statementTimeoutSeconds = timeout.toInt(&ok);
        // The server takes milliseconds in a 32-bit number.
        if (!ok || m_statementTimeoutSeconds < 0 || m_statementTimeoutSeconds > 2000000)
            throw KestError(QStringLiteral("[%1] StatementTimeout=%2 is not a number of seconds from 0 to 2000000.")
                                .arg(section, timeout));
    }
}

void TQuilSQLConnect::saveSettings(TIniMemo &settings) const
{
    // Scrambled first: a password too long to store leaves the file untouched.
    const QString scrambled = scrambleText(m_password);
    const QString section = dialect().settingsSection();
    // Only these keys are written; DatabaseName, Schema, the SSL keys and StatementTimeout keep
    // whatever KestSys.ini already holds.
    settings.WriteString(Settings, QStringLiteral("Driver"), driverName());
    settings.WriteInteger(Settings, QStringLiteral("DriverType"), int(m_driverType));
    settings.WriteString(section, QStringLiteral("ServerName"), m_serverName);
    settings.WriteString(section, QStringLiteral("UserName"), m_userName);
    settings.WriteString(section, QStringLiteral("HostName"), m_hostName);
    settings.WriteString(section, QStringLiteral("Password"), scrambled);
}

void TQuilSQLConnect::checkValid() const
{
    // Fails only when all three are empty; any one of them is enough, for example an Oracle data
    // source in ServerName alone.
    if (m_hostName.isEmpty() && m_serverName.isEmpty() && m_databaseName.isEmpty())
        throw KestError(QStringLiteral("SQL settings are not valid or not initialized."));
}

void TQuilSQLConnect::buildParams()
{
    checkValid();
    QStringList params;
    // Empty values are skipped, so an empty password adds no PASSWORD entry at all.
    const auto add = [&params](const char *name, const QString &value) {
        if (!value.isEmpty())
            params.append(QLatin1String(name) + u'=' + value);
    };
    switch (m_driverType) {
    case DriverType::MsSql:
        add("HOST NAME", m_hostName);
        add("SERVER NAME", m_serverName);
        add("USER NAME", m_userName);
        add("PASSWORD", m_password);
        // Only the value 1 adds the language driver; any other value leaves it out.
        if (m_useLangDriver == 1)
            add("LANGDRIVER", m_langDriver);
        break;
    case DriverType::Oracle:
        add("SERVER NAME", m_serverName);
        add("USER NAME", m_userName);
        add("PASSWORD", m_password);
        add("ENABLE BCD", QStringLiteral("TRUE"));
        add("ENABLE INTEGERS", QStringLiteral("TRUE"));
        break;
    case DriverType::PostgreSql:
        // The result is discarded: the list keeps ServerName exactly as written.
        splitServerName(m_serverName); // a bad port fails here, not at the first table
        add("SERVER NAME", m_serverName);
        add("DATABASE NAME", m_databaseName);
        add("SCHEMA", m_schema);
        add("USER NAME", m_userName);
        add("PASSWORD", m_password);
        break;
    }
    // Assigned only after the switch, so a bad port thrown above leaves m_params as it was before
    // the call.
    m_params = params;
}

Engine::ConnectionParams TQuilSQLConnect::connectionParams() const
{
    Engine::ConnectionParams params;
    params.databaseName = m_databaseName;
    params.userName = m_userName;
    params.password = m_password;
    if (m_driverType == DriverType::PostgreSql) {
        const HostAndPort server = splitServerName(m_serverName);
        params.backend = Engine::Backend::PostgreSQL;
        params.host = server.host;
        // Port 0, from a ServerName without a port, leaves the server's default in effect.
        params.port = server.port;
        params.schema = m_schema;
        params.sslMode = m_sslMode;
        params.sslRootCert = m_sslRootCert;
        params.statementTimeoutSeconds = m_statementTimeoutSeconds;
    } else {
        // Qt's ODBC driver stands in for the servers' own clients; its absence
        // is reported as a missing SQL client when the database opens.
        params.backend = Engine::Backend::ODBC;
        // For these drivers ServerName is the ODBC data source, and HostName is not passed here.
        params.dataSource = m_serverName;
    }
    return params;
}

Engine::Database *TQuilSQLConnect::configureSession(Engine::Session &session) const
{
    // Registered again on every call with the current values, then looked up under the same alias.
    session.addAlias(aliasName(), connectionParams());
    return session.database(aliasName());
}
