/*
 * Reads and writes the user's options as booleans and strings in two sections of a TSettingsStore,
 * each key matching the field of the same name. Missing keys fall back to the defaults of a
 * freshly constructed TKestUserOptions, and read and write use the same sections and keys, so a
 * write followed by a read returns the same values, except DefaultToEdit for a user who may not
 * edit records.
 */
#include "access/user_options.h"

#include "core/settings_store.h"

namespace {

const QString Web = QStringLiteral("WebSettings");
const QString Settings = QStringLiteral("Settings");

} // namespace

void TKestUserOptions::read(TSettingsStore &settings, bool canEditRecords)
{
    // A default-constructed value supplies each fallback, so the defaults live only in the member
    // initialisers.
    const TKestUserOptions defaults;
    // The && short-circuits: for a user who may not edit records the key is not read and the
    // option is false, whatever is stored.
    defaultToEdit = canEditRecords && settings.ReadBool(Web, QStringLiteral("DefaultToEdit"), defaults.defaultToEdit);
    openMany = settings.ReadBool(Web, QStringLiteral("OpenMany"), defaults.openMany);
    // Width, height and line count are kept as unparsed text; e.g. a missing WorkWidth reads as
    // "600".
    workWidth = settings.ReadString(Web, QStringLiteral("WorkWidth"), defaults.workWidth);
    workHeight = settings.ReadString(Web, QStringLiteral("WorkHeight"), defaults.workHeight);
    listLines = settings.ReadString(Web, QStringLiteral("ListLines"), defaults.listLines);
    autoRefresh = settings.ReadBool(Web, QStringLiteral("AutoRefresh"), defaults.autoRefresh);
    webHints = settings.ReadBool(Web, QStringLiteral("WebHints"), defaults.webHints);
    privateColumns = settings.ReadBool(Settings, QStringLiteral("PrivateColumns"), defaults.privateColumns);
    autoSaveTabs = settings.ReadBool(Settings, QStringLiteral("AutoSaveTabs"), defaults.autoSaveTabs);
    confirmWorkSave = settings.ReadBool(Settings, QStringLiteral("ConfirmWorkSave"), defaults.confirmWorkSave);
    closeWorkOnSave = settings.ReadBool(Settings, QStringLiteral("CloseWorkOnSave"), defaults.closeWorkOnSave);
}

void TKestUserOptions::write(TSettingsStore &settings, bool canEditRecords) const
{
    // Skipped for non-editors, so a value stored earlier stays as it is instead of being
    // overwritten with the false that read gave them.
    if (canEditRecords)
        settings.WriteBool(Web, QStringLiteral("DefaultToEdit"), defaultToEdit);
    settings.WriteBool(Web, QStringLiteral("OpenMany"), openMany);
    settings.WriteString(Web, QStringLiteral("WorkWidth"), workWidth);
    settings.WriteString(Web, QStringLiteral("WorkHeight"), workHeight);
    settings.WriteString(Web, QStringLiteral("ListLines"), listLines);
    settings.WriteBool(Web, QStringLiteral("AutoRefresh"), autoRefresh);
    settings.WriteBool(Web, QStringLiteral("WebHints"), webHints);
    settings.WriteBool(Settings, QStringLiteral("PrivateColumns"), privateColumns);
    settings.WriteBool(Settings, QStringLiteral("AutoSaveTabs"), autoSaveTabs);
    settings.WriteBool(Settings, QStringLiteral("ConfirmWorkSave"), confirmWorkSave);
    settings.WriteBool(Settings, QStringLiteral("CloseWorkOnSave"), closeWorkOnSave);
}
