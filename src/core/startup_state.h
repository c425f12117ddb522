#pragma once

#include <QString>

// The client's process-wide start-up state: where things are and what mode
// the program runs in. Filled by start-up, read by many subsystems.
struct TStartupState
{
    QString programDirectory;
    QString serverDirectory;
    bool serverFromCommandLine = false;
    QString systemSettingsFile;
    QString attachmentDirectory;   // with a trailing separator
    QString temporaryDirectory;    // the user's private temporary folder, no trailing separator
    QString traceFile;
    bool sqlMode = false;
    int driverType = 0;            // 0 MS SQL Server, 1 Oracle, 2 PostgreSQL
    bool forceTransactions = false;
    int databaseLevel = 0;
    bool mailEnabled = true;
    bool fieldRenames = false;
    QString helpFile;
    QString printTemplateDirectory;
    QString defaultTabSettingsFile;
    bool loggedIn = false;
    bool startupFinished = false;
    int haltStage = 0;
    bool splashHidden = false;
    bool splashNormal = false;
    bool traceWindow = false;
    bool traceFileEnabled = false;
    int installerMode = 0;
};

TStartupState &startupState();

namespace KestTitles {
inline const QString Application = QStringLiteral("Morvane Kest");
inline const QString Long = QStringLiteral("Morvane Kest 98");
} // namespace KestTitles
