#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class TCatalog;
class TQuilPermission;

namespace Engine {
class Database;
}

// Who is connected, kept in the shared tables: a `Login` row per workstation
// and user (all modes) and, on the embedded database, a `SysInfo` row per
// user with connection counts. Recording is optional work: a missing or
// locked table never stops a login or a logout, so every failure of
// recordLogin and recordLogout is traced and swallowed.
class TConnectionLog
{
public:
    using Clock = std::function<QDateTime()>;

    TConnectionLog(Engine::Database *database, const TCatalog &catalog, bool sqlMode, Clock clock = {});

    // The fixed network user name of the web front end: its rows are always listed.
    static const QString WebUser;

    // Records user P (upper-cased) connected from network user N. A person
    // already recorded by this session is logged out first, so a change of
    // user leaves no row behind.
    void recordLogin(const QString &networkUser, const QString &person);
    // Nothing happens for an empty person.
    void recordLogout(const QString &networkUser, const QString &person);
    // The person this session's connection is recorded under; empty when none.
    QString recordedPerson() const { return m_recordedPerson; }
    QString recordedNetworkUser() const { return m_recordedNetworkUser; }

    // Deletes every Login row. Only for a group with Edit Rules (KestError
    // otherwise); engine errors reach the caller, who asked for it.
    void clearConnections(const TQuilPermission &permission);

    // "person=network user=login time" entries, sorted. A Login row is listed
    // while its network user has the database open: as the session registry
    // says on the embedded database, as the server says on PostgreSQL; a
    // session without a Login row shows as "???=" + network user + "=". Where
    // nobody can tell (no registry, or an SQL server that keeps no list of
    // sessions) every row is listed. The web front end's rows always are.
    QStringList connectedUsers();

private:
    void recordSysInfoLogin(const QString &networkUser, const QString &person, double now);
    void recordLoginRow(const QString &networkUser, const QString &person, double now);
    double now() const;
    // The network users with this database open, upper-cased; none when the
    // session keeps no registry.
    QStringList engineUsers(bool *known) const;

    Engine::Database *m_database;
    const TCatalog &m_catalog;
    bool m_sqlMode;
    Clock m_clock;
    QString m_recordedPerson;
    QString m_recordedNetworkUser;
};
