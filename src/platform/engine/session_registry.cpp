#include "platform/engine/session_registry.h"

#include "platform/engine/engine_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Engine {

namespace {

const QString EntrySuffix = QStringLiteral(".kest-session");

// Control-file trouble, in the order a session meets it.
constexpr int FolderUnusable = ErrorCode::ControlFileFirst;  // 0x2C01
constexpr int EntryNotCreated = ErrorCode::ControlFileFirst + 1;
constexpr int EntryNotLocked = ErrorCode::ControlFileFirst + 2;
constexpr int EntryNotWritten = ErrorCode::ControlFileFirst + 3;

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QByteArray entryText(const SessionUser &user)
{
    QByteArray text;
    text += "user=" + user.userName.toUtf8() + '\n';
    text += "host=" + user.hostName.toUtf8() + '\n';
    text += "pid=" + QByteArray::number(user.processId) + '\n';
    text += "started=" + user.started.toString(Qt::ISODate).toUtf8() + '\n';
    for (const QString &database : user.databases)
        text += "database=" + database.toUtf8() + '\n';
    for (const QString &table : user.tables)
        text += "table=" + table.toUtf8() + '\n';
    return text;
}

SessionUser parseEntry(const QByteArray &text)
{
    SessionUser user;
    for (const QByteArray &line : text.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq);
        const QString value = QString::fromUtf8(line.mid(eq + 1));
        if (key == "user")
            user.userName = value;
        else if (key == "host")
            user.hostName = value;
        else if (key == "pid")
            user.processId = value.toLongLong();
        else if (key == "started")
            user.started = QDateTime::fromString(value, Qt::ISODate);
        else if (key == "database")
            user.databases.append(value);
        else if (key == "table")
            user.tables.append(value);
    }
    return user;
}

QString tableEntry(const QString &location, const QString &table, bool exclusive)
{
    return location + u'|' + table.toLower() + (exclusive ? QStringLiteral("!") : QString());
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

    m_self = SessionUser();
    m_self.userName = userName;
    m_self.hostName = QHostInfo::localHostName();
    m_self.processId = QCoreApplication::applicationPid();
    m_self.started = QDateTime::currentDateTime();
    m_self.thisSession = true;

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
        rewrite();
    } catch (...) {
        ::close(m_fd);
        m_fd = -1;
        ::unlink(native.constData());
        throw;
    }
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
    if (m_fd < 0)
        return;
    ::unlink(QFile::encodeName(m_entryFile).constData());
    ::close(m_fd);
    m_fd = -1;
    m_entryFile.clear();
}

void SessionRegistry::rewrite()
{
    if (m_fd < 0)
        return;
    const QByteArray text = entryText(m_self);
    // Written over the old text and cut to length afterwards, never emptied
    // first: a reader in between must not find the session holding nothing.
    if (::pwrite(m_fd, text.constData(), size_t(text.size()), 0) != text.size() || ::ftruncate(m_fd, text.size()) != 0)
        throw EngineError(EntryNotWritten, QStringLiteral("Cannot write the session entry %1: %2").arg(m_entryFile, systemError()));
}

void SessionRegistry::addDatabase(const QString &location)
{
    m_self.databases.append(location);
    rewrite();
}

void SessionRegistry::removeDatabase(const QString &location)
{
    m_self.databases.removeOne(location);
    rewrite();
}

void SessionRegistry::addTable(const QString &location, const QString &table, bool exclusive)
{
    m_self.tables.append(tableEntry(location, table, exclusive));
    rewrite();
}

void SessionRegistry::removeTable(const QString &location, const QString &table, bool exclusive)
{
    m_self.tables.removeOne(tableEntry(location, table, exclusive));
    rewrite();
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
        if (path == m_entryFile) {
            result.append(m_self);
            continue;
        }
        const QByteArray native = QFile::encodeName(path);
        const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue; // removed meanwhile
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

QList<SessionUser> SessionRegistry::otherUsers(const QString &location, const QString &table) const
{
    QList<SessionUser> result;
    const QString prefix = location + u'|' + table.toLower();
    for (const SessionUser &user : users()) {
        if (user.thisSession)
            continue;
        const bool holds = table.isEmpty()
            ? user.databases.contains(location)
            : std::any_of(user.tables.cbegin(), user.tables.cend(), [&](const QString &entry) {
                  return entry == prefix || entry == prefix + u'!';
              });
        if (holds)
            result.append(user);
    }
    return result;
}

} // namespace Engine
