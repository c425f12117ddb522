#pragma once

#include <QString>

class TSettingsStore;

// The personal options a user keeps in the user settings text: the keys of
// [Settings] the client reads, and the [WebSettings] keys of the web front end,
// which are stored and read back unchanged.
struct TKestUserOptions
{
    // [WebSettings]
    bool defaultToEdit = true;
    bool openMany = false;
    QString workWidth = QStringLiteral("600");
    QString workHeight = QStringLiteral("800");
    QString listLines = QStringLiteral("20");
    bool autoRefresh = true;
    bool webHints = true;
    // [Settings]
    bool privateColumns = true;   // each record-set tab keeps its own columns
    bool autoSaveTabs = true;     // tab settings are saved when the main window closes
    bool confirmWorkSave = false;
    bool closeWorkOnSave = false;

    // Two option sets are written back only when they differ.
    bool operator==(const TKestUserOptions &) const = default;

    // DefaultToEdit only means something to users who may edit work requests:
    // it reads as false for the others and is written only for those who may.
    void read(TSettingsStore &settings, bool canEditRecords);
    void write(TSettingsStore &settings, bool canEditRecords) const;
};
