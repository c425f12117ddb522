/*
 * Records each session in a shared control folder as an entry file held under an exclusive flock
 * for the session's life, and reads those entries to tell which sessions hold which database or
 * table. start creates and locks the entry under a temporary name, fills it through rewrite and
 * renames it into view. Each later change to m_self goes through rewrite, and stop deletes the
 * entry. users lists the entries and deletes those whose lock is free, and otherUsers filters that
 * list. claimTable checks for conflicts and records its claim while holding the folder's lock
 * file.
 */
#include "platform/engine/session_registry.h"

#include "platform/engine/engine_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostInfo>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Engine {

const QString SessionRegistry::LockFileName = QStringLiteral("kest-registry.lock");

namespace {

// Only finished entries carry this suffix, so the .new file that start writes first never matches
// the filter in users.
const QString EntrySuffix = QStringLiteral(".kest-session");

// Control-file trouble, in the order a session meets it.
constexpr int FolderUnusable = ErrorCode::ControlFileFirst;  // 0x2C01
constexpr int EntryNotCreated = ErrorCode::ControlFileFirst + 1;
constexpr int EntryNotLocked = ErrorCode::ControlFileFirst + 2;
constexpr int EntryNotWritten = ErrorCode::ControlFileFirst + 3;
constexpr int RegistryNotLocked = ErrorCode::ControlFileFirst + 4;

// Reads errno at the moment of the call, so callers take it before a close or unlink can change
// it.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Entry lines: "database=" id TAB place, "table=" id TAB name ["!"] TAB place.
// The place comes last, so that whatever it holds cannot shift the fields
// before it. Entries of older clients ("database=" place, "table=" place "|"
// name ["!"]) still read.
QByteArray entryText(const SessionUser &user)
{
    // The text is key=value lines, one per field. thisSession is never written, so every entry
    // read back from disk has it false.
    QByteArray text;
    text += "user=" + user.userName.toUtf8() + '\n';
    text += "host=" + user.hostName.toUtf8() + '\n';
    text += "pid=" + QByteArray::number(user.processId) + '\n';
    text += "started=" + user.started.toString(Qt::ISODate).toUtf8() + '\n';
    for (const DatabaseIdentity &database : user.databases)
        text += "database=" + database.installationId.toUtf8() + '\t' + database.place.toUtf8() + '\n';
    for (const TableUse &use : user.tables)
        text += "table=" + use.database.installationId.toUtf8() + '\t' + use.table.toUtf8()
            + (use.exclusive ? "!" : "") + '\t' + use.database.place.toUtf8() + '\n';
    return text;
}

TableUse parseTableUse(const QString &value)
{
    TableUse use;
    QString name;
    const QStringList parts = value.split(u'\t');
    if (parts.size() >= 3) {
        use.database.installationId = parts.at(0);
        name = parts.at(1);
        // section keeps everything after the second tab, so a place that contains tabs survives:
        // "id1\tOrders!\t/srv/a\tb" gives id1, Orders! and the place "/srv/a\tb".
        use.database.place = value.section(u'\t', 2);
    } else {
        // In the older form the name follows the last bar, so bars inside the place stay in it:
        // "/srv/x|y|Orders" gives the place "/srv/x|y" and the name Orders.
        const qsizetype bar = value.lastIndexOf(u'|');
        use.database.place = value.left(bar);
        name = value.mid(bar + 1);
    }
    // A trailing ! marks exclusive use and is cut before lower-casing, so "Orders!" becomes
    // "orders", exclusive.
    use.exclusive = name.endsWith(u'!');
    if (use.exclusive)
        name.chop(1);
    use.table = name.toLower();
    return use;
}

SessionUser parseEntry(const QByteArray &text)
{
    SessionUser user;
    for (const QByteArray &line : text.split('\n')) {
        // Lines without an equals sign are skipped, such as the empty one after the final newline.
        // Unknown keys fall through every branch and are ignored.
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq);
        const QString value = QString::fromUtf8(line.mid(eq + 1));
        if (key == "user") {
            user.userName = value;
        } else if (key == "host") {
            user.hostName = value;
        } else if (key == "pid") {
            user.processId = value.toLongLong();
        } else if (key == "started") {
            user.started = QDateTime::fromString(value, Qt::ISODate);
        } else if (key == "database") {
            const qsizetype tab = value.indexOf(u'\t');
            // Without a tab, the older form holds only the place. With one, the identifier comes
            // first: "id1\t/srv/db" gives the place /srv/db and the identifier id1.
            user.databases.append(tab < 0 ? DatabaseIdentity{value, QString()}
                                          : DatabaseIdentity{value.mid(tab + 1), value.left(tab)});
        } else if (key == "table") {
            user.tables.append(parseTableUse(value));
        }
    }
    return user;
}

bool sameUse(const TableUse &a, const DatabaseIdentity &database, const QString &table, bool exclusive)
{
    // Place, identifier and exclusive flag must all be equal, unlike sameAs, which matches on
    // either part. The table name is lowered to match how claims are stored.
    return a.exclusive == exclusive && a.table == table.toLower() && a.database.place == database.place
        && a.database.installationId == database.installationId;
}

} // namespace

SessionRegistry::SessionRegistry() = default;

SessionRegistry::~SessionRegistry()
{
    stop();
}

void SessionRegistry::start(const QString &folder, const QString &userName)
{
    stop();
    if (!QDir().mkpath(folder))
        throw EngineError(FolderUnusable, QStringLiteral("Cannot use the network control folder %1.").arg(folder));

    // m_self is replaced here, so any databases or tables added before start are not kept.
    m_self = SessionUser();
    m_self.userName = userName;
    m_self.hostName = QHostInfo::localHostName();
    m_self.processId = QCoreApplication::applicationPid();
    m_self.started = QDateTime::currentDateTime();
    m_self.thisSession = true;

    // The name joins host, process and eight hex digits of randomness, for example
    // "box-4711-0000002a", so two registrations from one process still get different names.
    const QString base = QStringLiteral("%1-%2-%3")
                             .arg(m_self.hostName)
                             .arg(m_self.processId)
                             .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const QString temporary = QDir(folder).filePath(base + QStringLiteral(".new"));
    const QByteArray native = QFile::encodeName(temporary);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        throw EngineError(EntryNotCreated, QStringLiteral("Cannot create the session entry %1: %2").arg(temporary, systemError()));
    // Locked before it gets its visible name, so no reader ever sees it unlocked.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const QString why = systemError();
        ::close(fd);
        ::unlink(native.constData());
        throw EngineError(EntryNotLocked, QStringLiteral("Cannot lock the session entry %1: %2").arg(temporary, why));
    }
    m_fd = fd;
    m_folder = folder;
    m_entryFile = QDir(folder).filePath(base + EntrySuffix);
    try {
        // The text goes in before the rename, so a reader that finds the entry never sees it
        // empty.
        rewrite();
    } catch (...) {
        ::close(m_fd);
        m_fd = -1;
        ::unlink(native.constData());
        throw;
    }
    // The rename publishes the entry under its session suffix. The lock stays on the open
    // descriptor, which follows the file.
    if (::rename(native.constData(), QFile::encodeName(m_entryFile).constData()) != 0) {
        const QString why = systemError();
        ::close(m_fd);
        m_fd = -1;
        ::unlink(native.constData());
        throw EngineError(EntryNotCreated, QStringLiteral("Cannot register the session in %1: %2").arg(folder, why));
    }
}

void SessionRegistry::stop()
{
    // Nothing is done when not started, so the destructor and start can both call this. Otherwise
    // the entry is unlinked before the descriptor closes, so it disappears while still locked and
    // no reader finds it unlocked.
    if (m_fd < 0)
        return;
    ::unlink(QFile::encodeName(m_entryFile).constData());
    ::close(m_fd);
    m_fd = -1;
    m_entryFile.clear();
}

void SessionRegistry::rewrite()
{
    // Before start and after stop, changes stay only in m_self.
    if (m_fd < 0)
        return;
    const QByteArray text = entryText(m_self);
    // Written over the old text and cut to length afterwards, never emptied
    // first: a reader in between must not find the session holding nothing.
    if (::pwrite(m_fd, text.constData(), size_t(text.size()), 0) != text.size() || ::ftruncate(m_fd, text.size()) != 0)
        throw EngineError(EntryNotWritten, QStringLiteral("Cannot write the session entry %1: %2").arg(m_entryFile, systemError()));
}

// The folder's lock file, taken for the time of a claim. A lock of the
// operating system, so a process that dies holding it frees it.
class SessionRegistry::FolderLock
{
public:
    FolderLock(const QString &folder, int waitMs)
    {
        const QString path = QDir(folder).filePath(LockFileName);
        const QByteArray native = QFile::encodeName(path);
        // Every user of the installation opens it; an exclusive lock on a
        // network file system wants it open for writing where that is allowed.
        m_fd = ::open(native.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        // A user without write access still gets a descriptor to lock.
        if (m_fd < 0 && errno == EACCES)
            m_fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (m_fd < 0)
            throw EngineError(RegistryNotLocked, QStringLiteral("Cannot open the lock file %1: %2").arg(path, systemError()));
        QElapsedTimer waited;
        waited.start();
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            // A busy or interrupted lock is retried every 5 ms until waitMs has passed; with the
            // default of 10000 ms that is at most about 2000 tries. Any other error fails at once.
            if ((errno != EWOULDBLOCK && errno != EINTR) || waited.elapsed() >= waitMs) {
                const QString why = errno == EWOULDBLOCK ? QStringLiteral("another session holds it") : systemError();
                ::close(m_fd);
                throw EngineError(RegistryNotLocked, QStringLiteral("Cannot lock %1: %2").arg(path, why));
            }
            QThread::msleep(5);
        }
    }
    ~FolderLock() { ::close(m_fd); } // closing releases the lock

    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int m_fd = -1;
};

void SessionRegistry::addDatabase(const DatabaseIdentity &database)
{
    m_self.databases.append(database);
    rewrite();
}

void SessionRegistry::removeDatabase(const DatabaseIdentity &database)
{
    // Both parts must match exactly. Only the first match goes, and the entry is rewritten even
    // when nothing matched.
    for (qsizetype i = 0; i < m_self.databases.size(); ++i) {
        const DatabaseIdentity &held = m_self.databases.at(i);
        if (held.place == database.place && held.installationId == database.installationId) {
            m_self.databases.removeAt(i);
            break;
        }
    }
    rewrite();
}

void SessionRegistry::claimTable(const DatabaseIdentity &database, const QString &table, bool exclusive)
{
    // Without a registered entry, no check is made and nothing is recorded.
    if (m_fd < 0)
        return;
    // The lock is held until the function returns, so the check and the rewrite that records the
    // claim both finish before another session can check.
    const FolderLock lock(m_folder, m_lockWaitMs);
    for (const SessionUser &other : otherUsers(database, table)) {
        bool otherExclusive = false;
        other.holdsTable(database, table, &otherExclusive);
        // Two shared uses may coexist. A conflict arises when either the requested use or any of
        // the other session's holds is exclusive.
        if (exclusive || otherExclusive)
            throw EngineError(ErrorCode::TableInUse,
                              QStringLiteral("Table %1 is in use by %2 on %3.").arg(table, other.userName, other.hostName));
    }
    m_self.tables.append(TableUse{database, table.toLower(), exclusive});
    try {
        rewrite();
    } catch (...) {
        // Keeps m_self in step with the file when the write fails.
        m_self.tables.removeLast();
        throw;
    }
}

void SessionRegistry::releaseTable(const DatabaseIdentity &database, const QString &table, bool exclusive)
{
    for (qsizetype i = 0; i < m_self.tables.size(); ++i) {
        // Removes one matching use, so a table claimed twice stays held until the second release.
        // When nothing matches, no rewrite happens.
        if (sameUse(m_self.tables.at(i), database, table, exclusive)) {
            m_self.tables.removeAt(i);
            rewrite();
            return;
        }
    }
}

QList<SessionUser> SessionRegistry::users() const
{
    QList<SessionUser> result;
    if (m_folder.isEmpty())
        return result;
    const QDir dir(m_folder);
    const QStringList entries = dir.entryList({QLatin1Char('*') + EntrySuffix}, QDir::Files);
    for (const QString &name : entries) {
        const QString path = dir.filePath(name);
        // This session's entry comes from memory, the only source of a user with thisSession set
        // to true.
        if (path == m_entryFile) {
            result.append(m_self);
            continue;
        }
        const QByteArray native = QFile::encodeName(path);
        const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue; // removed meanwhile
        // Getting a shared lock means nobody holds it exclusively, so the writer is gone and the
        // entry is deleted, even though the function is const.
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
            // Nobody holds it: the process that wrote it is gone.
            ::unlink(native.constData());
            ::close(fd);
            continue;
        }
        QByteArray text;
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, got);
        ::close(fd);
        result.append(parseEntry(text));
    }
    return result;
}

QList<SessionUser> SessionRegistry::otherUsers(const DatabaseIdentity &database, const QString &table) const
{
    QList<SessionUser> result;
    for (const SessionUser &user : users()) {
        if (user.thisSession)
            continue;
        // An empty table name asks about the database. Otherwise matching uses sameAs, so the
        // place or the identifier alone is enough.
        if (table.isEmpty() ? user.holdsDatabase(database) : user.holdsTable(database, table))
            result.append(user);
    }
    return result;
}

} // namespace Engine
