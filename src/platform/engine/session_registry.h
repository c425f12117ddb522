#pragma once

#include "platform/engine/session_user.h"

#include <QString>
#include <QStringList>

namespace Engine {

// Who has which database and table open, kept in the network control folder:
// one entry file per session, held under an operating-system lock for the
// session's life. An entry whose lock can be taken belongs to a process that
// ended without closing (crashed), reads as stale and is removed.
//
// Looking at the other sessions and registering a table use happen under one
// more lock, on a lock file of the folder, so that two sessions can never
// both get exclusive use of a table.
class SessionRegistry
{
public:
    static const QString LockFileName;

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

    void addDatabase(const DatabaseIdentity &database);
    void removeDatabase(const DatabaseIdentity &database);
    // Registers the use of a table after making sure no other session stands
    // in its way: TableInUse when another session holds the table and either
    // use is exclusive. Uses are counted: a table claimed twice stays listed
    // until released twice. A control-file error when the folder's lock
    // cannot be had within the lock wait.
    void claimTable(const DatabaseIdentity &database, const QString &table, bool exclusive);
    void releaseTable(const DatabaseIdentity &database, const QString &table, bool exclusive);

    // How long a claim waits for another session's claim to finish.
    void setLockWaitMs(int milliseconds) { m_lockWaitMs = milliseconds; }

    // The live sessions, this one included; stale entries are removed on the way.
    QList<SessionUser> users() const;
    // Live sessions other than this one that have the table open (or the
    // database, when table is empty).
    QList<SessionUser> otherUsers(const DatabaseIdentity &database, const QString &table = QString()) const;

private:
    class FolderLock;
    void rewrite();

    QString m_folder;
    QString m_entryFile;
    int m_fd = -1;
    int m_lockWaitMs = 10000;
    SessionUser m_self;
};

} // namespace Engine
