/*
 * Works out where the shared database files live. Relative names are resolved against the server
 * directory. A local server directory may be replaced by a stored network name when a probe file
 * proves both names reach one folder. The folders of each layout level are derived from the system
 * settings. The rest sums file sizes for display.
 */
#include "database/database_location.h"

#include "core/ini_memo.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>

namespace DatabaseLocation {

namespace {

// The settings section that holds ServerPath and DatabasePath.
const QString Settings = QStringLiteral("Settings");

bool isAbsoluteName(const QString &name)
{
    // Any name with a colon as its second character counts as absolute, so D:data is kept as it
    // stands, just like D:\data.
    return isUncPath(name) || (name.size() >= 2 && name.at(1) == u':') || QDir::isAbsolutePath(name);
}

} // namespace

bool isUncPath(const QString &path)
{
    return path.startsWith(QLatin1String("\\\\")) || path.startsWith(QLatin1String("//"));
}

QString resolve(const QString &name, const QString &serverDirectory)
{
    if (name.isEmpty() || isAbsoluteName(name))
        return name;
    // For example, Database with server /srv/kest gives /srv/kest/Database; cleanPath also folds
    // any ".." segments.
    return QDir::cleanPath(QDir(serverDirectory).filePath(name));
}

QString resolveServerDirectory(TIniMemo &systemSettings, const QString &serverDirectory, bool fromCommandLine)
{
    const QString stored = systemSettings.ReadString(Settings, QStringLiteral("ServerPath"), QString());
    if (isUncPath(serverDirectory)) {
        // The stored name is rewritten only when it differs other than in case.
        if (stored.compare(serverDirectory, Qt::CaseInsensitive) != 0)
            systemSettings.WriteString(Settings, QStringLiteral("ServerPath"), serverDirectory);
        return serverDirectory;
    }
    // A command-line directory always wins. A missing or vanished stored folder cannot be probed.
    if (fromCommandLine || stored.isEmpty() || !QFileInfo(stored).isDir())
        return serverDirectory;
    // The probe: a file made here that shows up there means both names lead to one folder.
    QTemporaryFile probe(QDir(serverDirectory).filePath(QStringLiteral("tmpXXXXXX")));
    // If the probe cannot be created, there is no proof, so our own name stays.
    if (!probe.open())
        return serverDirectory;
    const QString name = QFileInfo(probe.fileName()).fileName();
    // The probe is removed when it goes out of scope, because QTemporaryFile deletes its file by
    // default.
    return QFileInfo::exists(QDir(stored).filePath(name)) ? stored : serverDirectory;
}

TDatabaseDirectories resolveDatabaseDirectories(TIniMemo &systemSettings, const QString &serverDirectory,
                                                bool sqlMode, int databaseLevel)
{
    TDatabaseDirectories dirs;
    dirs.level = databaseLevel;
    // An explicit level above 0 is kept as given; only level 0 can be raised here.
    if (dirs.level == 0 && (sqlMode || QFileInfo(QDir(serverDirectory).filePath(QStringLiteral("Database"))).isDir()))
        dirs.level = 1;
    // At level 1 and above, the log and lookups folders stay empty.
    if (dirs.level > 0) {
        dirs.databaseDirectory =
            resolve(systemSettings.ReadString(Settings, QStringLiteral("DatabasePath"), QStringLiteral("Database")),
                    serverDirectory);
        return dirs;
    }
    dirs.logDirectory = resolve(systemSettings.ReadString(QStringLiteral("Log"), QStringLiteral("Path"), QStringLiteral("Log")),
                                serverDirectory);
    dirs.lookupsDirectory = resolve(
        systemSettings.ReadString(QStringLiteral("Lookups"), QStringLiteral("Path"), QStringLiteral("Lookups")),
        serverDirectory);
    // The oldest layout kept Log and Lookups side by side; the new database folder goes beside them.
    const QString &log = dirs.logDirectory;
    QChar separator = u'\\';
    // The first match wins. For C:\Kest\Log the match is at 7, giving C:\Kest\Database.
    qsizetype at = log.indexOf(QLatin1String("\\Log"), 0, Qt::CaseInsensitive);
    if (at < 0) {
        separator = u'/';
        at = log.indexOf(QLatin1String("/Log"), 0, Qt::CaseInsensitive);
    }
    // With no Log segment, for example a log path of Journal, the database folder goes under the
    // server directory instead.
    dirs.databaseDirectory = at >= 0 ? log.left(at) + separator + QStringLiteral("Database")
                                     : QDir(serverDirectory).filePath(QStringLiteral("Database"));
    return dirs;
}

qint64 directorySize(const QString &directory)
{
    qint64 total = 0;
    // Only files directly inside are counted, hidden ones included; subfolders are not entered.
    const QFileInfoList files = QDir(directory).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo &file : files)
        total += file.size();
    return total;
}

QString databaseSizeText(const QString &directory)
{
    // The division is integer, so whole kilobytes are cut off rather than rounded: 12,345,678
    // bytes shows as 12,056 KB in an English locale.
    return QLocale().toString(double(directorySize(directory) / 1024), 'f', 0) + QStringLiteral(" KB");
}

} // namespace DatabaseLocation
