#pragma once

class TSettingsStore;

// How the record-set tab strip looks, kept in the registry section
// "Tabs.Style": where the tabs sit (or buttons), multiple lines, wide tabs.
struct TTabDisplaySettings
{
    enum Style { Top = 0, Left = 1, Right = 2, Bottom = 3, Buttons = 4 };

    int style = Top;
    bool multipleLines = false;
    bool wideTabs = false;

    // Multiple lines and wide tabs apply to side tabs and buttons only.
    static bool linesApply(int style) { return style == Left || style == Right || style == Buttons; }

    // An unknown stored style reads as Top.
    void read(TSettingsStore &registry);
    void write(TSettingsStore &registry) const;

    bool operator==(const TTabDisplaySettings &) const = default;
};
