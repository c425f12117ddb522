/*
 * Saves and restores a grid's chosen look as boolean keys in one settings section: the row-line,
 * column-line and indicator-column flags plus the column squeezing choice. Each value is read with
 * its current state as the default, so a missing key leaves it unchanged. Flags not written here
 * are left as they are on reading.
 */
#include "recordsets/grid_options.h"

#include "core/settings_store.h"

namespace {

void writeOption(TSettingsStore &store, const QString &section, const char *key, TFDBGridOptions options,
                 TFDBGridOption option)
{
    // Each flag is written as its own boolean, tested bit by bit.
    store.WriteBool(section, QString::fromLatin1(key), options.testFlag(option));
}

void readOption(TSettingsStore &store, const QString &section, const char *key, TFDBGridOptions &options,
                TFDBGridOption option)
{
    // The stored bool sets or clears only this bit; the other bits of options stay untouched.
    options.setFlag(option, store.ReadBool(section, QString::fromLatin1(key), options.testFlag(option)));
}

} // namespace

void TGridLook::IniSave(TSettingsStore &store, const QString &section) const
{
    writeOption(store, section, "RowLines", options, TFDBGridOption::gridRowLines);
    writeOption(store, section, "ColLines", options, TFDBGridOption::gridColLines);
    writeOption(store, section, "FixedCol", options, TFDBGridOption::gridFixedCol);
    // squeezeColumns is kept under the key "SizeColumns"; IniOpen reads it back under the same
    // key.
    store.WriteBool(section, QStringLiteral("SizeColumns"), squeezeColumns);
}

void TGridLook::IniOpen(TSettingsStore &store, const QString &section)
{
    readOption(store, section, "RowLines", options, TFDBGridOption::gridRowLines);
    readOption(store, section, "ColLines", options, TFDBGridOption::gridColLines);
    readOption(store, section, "FixedCol", options, TFDBGridOption::gridFixedCol);
    squeezeColumns = store.ReadBool(section, QStringLiteral("SizeColumns"), squeezeColumns);
}
