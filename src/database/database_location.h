#pragma once

#include <QString>

class TIniMemo;

// Where the shared database lives: the server directory (and the probe that
// recognises the same share under another name), and the database folders of
// each layout generation.
namespace DatabaseLocation {

// The name under which every catalog table is opened, and the second alias of the oldest layout.
inline const QString MainDatabaseName = QStringLiteral("Morvane_Kest_");
inline const QString LookupsDatabaseName = QStringLiteral("Lookups");
// The embedded database file in a database folder.
inline const QString DatabaseFileName = QStringLiteral("Kest.db");

// A relative name resolved against the server directory; absolute names (a
// Unix path, a drive letter "X:" or a "\\server" name) are kept. Paths keep
// their case: file systems here tell upper from lower case.
QString resolve(const QString &name, const QString &serverDirectory);

// True for a network name "\\server\share..." (or "//server/share...").
bool isUncPath(const QString &path);

// The server directory after consulting [Settings] ServerPath: a UNC server
// directory is written there (when it differs); otherwise, unless /P gave the
// directory, a stored directory that holds the probe file created in ours is
// the same place seen through the network and becomes the server directory.
QString resolveServerDirectory(TIniMemo &systemSettings, const QString &serverDirectory, bool fromCommandLine);

struct TDatabaseDirectories
{
    int level = 0;              // the layout generation in force after the check
    QString databaseDirectory;  // all tables (level above 0)
    QString logDirectory;       // work-request tables (level 0)
    QString lookupsDirectory;   // lookup tables (level 0)
};

// Level 0 becomes 1 in SQL mode, or when the folder "Database" exists.
TDatabaseDirectories resolveDatabaseDirectories(TIniMemo &systemSettings, const QString &serverDirectory,
                                                bool sqlMode, int databaseLevel);

// The sum of the sizes of the files in the folder, "%1.0n KB" style ("12,345 KB").
QString databaseSizeText(const QString &directory);
qint64 directorySize(const QString &directory);

} // namespace DatabaseLocation
