#pragma once

#include "platform/engine/driver.h"
#include "platform/engine/session_registry.h"

#include <QMap>
#include <QString>

#include <memory>
#include <vector>

namespace Engine {

class Database;

// The engine session: aliases naming databases, configuration entries, the
// private and network control folders, and the databases opened through it.
// The network control folder holds the registry of who has what open.
class Session
{
public:
    Session();
    ~Session();

    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    QString version() const;

    // The user name recorded in the registry (the operating-system login).
    QString userName() const { return m_userName; }
    void setUserName(const QString &userName) { m_userName = userName; }

    QString privateDir() const { return m_privateDir; }
    void setPrivateDir(const QString &folder);
    QString netFileDir() const { return m_registry.folder(); }
    // Registers this session in the folder; control-file errors when it cannot be used.
    void setNetFileDir(const QString &folder);
    SessionRegistry &registry() { return m_registry; }

    // Aliases: a name for the connection settings of one database.
    void addAlias(const QString &name, const ConnectionParams &params);
    void deleteAlias(const QString &name);
    bool hasAlias(const QString &name) const;
    ConnectionParams aliasParams(const QString &name) const; // TableNotFound-like error when missing
    QStringList aliasNames() const;

    // Configuration entries written "path;name" (e.g. "Drivers\\PARADOX\\INIT;NET DIR").
    void setConfigValue(const QString &entry, const QString &value);
    QString configValue(const QString &entry, const QString &defaultValue = QString()) const;

    // The database of an alias, opened on first use and kept for the session.
    Database *database(const QString &aliasName);
    Database *findDatabase(const QString &aliasName) const;
    void closeDatabases();

    // The live sessions (this one included), from the registry.
    QList<SessionUser> users() const { return m_registry.users(); }

private:
    QString m_userName;
    QString m_privateDir;
    SessionRegistry m_registry;
    QMap<QString, ConnectionParams> m_aliases; // keys lower-cased
    QMap<QString, QString> m_config;
    std::vector<std::unique_ptr<Database>> m_databases;
};

} // namespace Engine
