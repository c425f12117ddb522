/*
 * Reads and writes the tab-strip look in the settings section Tabs.Style, under the keys Style,
 * Lines and Wide.
 */
#include "mainview/tab_display_settings.h"

#include "core/settings_store.h"

#include <QString>

namespace {

const QString Section = QStringLiteral("Tabs.Style");

} // namespace

void TTabDisplaySettings::read(TSettingsStore &registry)
{
    style = registry.ReadInteger(Section, QStringLiteral("Style"), Top);
    // A missing key already reads as Top; a stored value such as 7 or -1 is also forced to Top.
    if (style < Top || style > Buttons)
        style = Top;
    multipleLines = registry.ReadBool(Section, QStringLiteral("Lines"), false);
    wideTabs = registry.ReadBool(Section, QStringLiteral("Wide"), false);
}

void TTabDisplaySettings::write(TSettingsStore &registry) const
{
    registry.WriteInteger(Section, QStringLiteral("Style"), style);
    registry.WriteBool(Section, QStringLiteral("Lines"), multipleLines);
    registry.WriteBool(Section, QStringLiteral("Wide"), wideTabs);
}
