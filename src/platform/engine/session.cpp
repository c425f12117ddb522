/*
 * Holds one engine session: database aliases stored under lower-cased names, configuration entries
 * under upper-cased names, the private folder, and the registry started on the network folder. It
 * owns the Database objects, creating one on first request for an alias and closing them all when
 * asked or when the session is destroyed.
 */
#include "platform/engine/session.h"

#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"

#include <QDir>

namespace Engine {

Session::Session() = default;

Session::~Session()
{
    closeDatabases();
}

QString Session::version() const
{
    return QStringLiteral("Kest engine 1.0");
}

void Session::setPrivateDir(const QString &folder)
{
    // An empty folder is accepted without creating anything; otherwise mkpath creates any missing
    // parent folders.
    if (!folder.isEmpty() && !QDir().mkpath(folder))
        throw EngineError(ErrorCode::InvalidDirectory, QStringLiteral("Cannot use the private folder %1.").arg(folder));
    m_privateDir = folder;
}

void Session::setNetFileDir(const QString &folder)
{
    // The registry is started with the user name set at the moment of this call.
    m_registry.start(folder, m_userName);
}

void Session::addAlias(const QString &name, const ConnectionParams &params)
{
    m_aliases.insert(name.toLower(), params);
}

void Session::deleteAlias(const QString &name)
{
    m_aliases.remove(name.toLower());
}

bool Session::hasAlias(const QString &name) const
{
    return m_aliases.contains(name.toLower());
}

ConnectionParams Session::aliasParams(const QString &name) const
{
    const auto it = m_aliases.constFind(name.toLower());
    // An unknown alias throws InvalidDirectory.
    if (it == m_aliases.constEnd())
        throw EngineError(ErrorCode::InvalidDirectory, QStringLiteral("Unknown database alias '%1'.").arg(name));
    return *it;
}

QStringList Session::aliasNames() const
{
    // Keys come back lower-cased, in the map's sorted order.
    return m_aliases.keys();
}

void Session::setConfigValue(const QString &entry, const QString &value)
{
    // Upper-casing the key makes entry lookups case-insensitive.
    m_config.insert(entry.toUpper(), value);
}

QString Session::configValue(const QString &entry, const QString &defaultValue) const
{
    return m_config.value(entry.toUpper(), defaultValue);
}

Database *Session::findDatabase(const QString &aliasName) const
{
    for (const auto &database : m_databases) {
        if (database->name().compare(aliasName, Qt::CaseInsensitive) == 0)
            return database.get();
    }
    return nullptr;
}

Database *Session::database(const QString &aliasName)
{
    if (Database *existing = findDatabase(aliasName))
        return existing;
    // aliasParams throws for an unknown alias before anything is added, so a failed lookup leaves
    // m_databases unchanged.
    m_databases.push_back(std::make_unique<Database>(this, aliasName, aliasParams(aliasName)));
    return m_databases.back().get();
}

void Session::closeDatabases()
{
    for (const auto &database : m_databases)
        database->close();
    // Each database is closed before the owning pointers are destroyed.
    m_databases.clear();
}

} // namespace Engine
