#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace Engine {

// A session that has a database or table open, as the registry lists it.
struct SessionUser
{
    QString userName;
    QString hostName;
    qint64 processId = 0;
    QDateTime started;
    bool thisSession = false;
    QStringList databases; // database locations
    QStringList tables;    // "location|table", with "!" appended when opened exclusively
};

// Who has which database and table open, kept in the network control folder:
// one entry file per session, held under an operating-system lock for the
// session's life. An entry whose lock can be taken belongs to a process that
// ended without closing (crashed), reads as stale and is removed.
class SessionRegistry
{
public:
    SessionRegistry();
    ~SessionRegistry();

    SessionRegistry(const SessionRegistry &) = delete;
    SessionRegistry &operator=(const SessionRegistry &) = delete;

    // Registers in the folder (created when missing). Control-file errors
    // (0x2C01..0x2C06) when the folder cannot be used.
    void start(const QString &folder, const QString &userName);
    void stop();
    bool isStarted() const { return m_fd >= 0; }
    QString folder() const { return m_folder; }

    void addDatabase(const QString &location);
    void removeDatabase(const QString &location);
    // Table entries are counted: a table opened twice stays listed until closed twice.
    void addTable(const QString &location, const QString &table, bool exclusive);
    void removeTable(const QString &location, const QString &table, bool exclusive);

    // The live sessions, this one included; stale entries are removed on the way.
    QList<SessionUser> users() const;
    // Live sessions other than this one that have the table open (or the
    // database, when table is empty).
    QList<SessionUser> otherUsers(const QString &location, const QString &table = QString()) const;

private:
    void rewrite();

    QString m_folder;
    QString m_entryFile;
    int m_fd = -1;
    SessionUser m_self;
};

} // namespace Engine
