#pragma once

#include <QRect>
#include <QString>

class TSettingsStore;

// Where a main window opens and what it remembers when it closes. Each window
// keeps Top, Left, Width and Height under a section named after the window.
namespace WindowPlacement {

// Keeps a window inside the work area: at most the work area's height - 2 and
// width, top and left at least 2 inside, and centred on an axis where its far
// edge would leave the work area.
QRect clampToWorkArea(QRect window, const QRect &workArea);

// The stored placement: size only for resizable windows (else the current
// size), position by default centred in the work area; clamped.
QRect restore(TSettingsStore &store, const QString &section, const QSize &currentSize,
              bool resizable, const QRect &workArea);

// Nothing is stored for a maximised window.
void save(TSettingsStore &store, const QString &section, const QRect &window, bool resizable,
          bool maximised);

} // namespace WindowPlacement

// Tool bar, status bar and large buttons of a window: per user, with the
// defaults from the same section and key of the system settings.
struct TWindowBars
{
    bool toolPanel = true;
    bool statusPanel = true;
    bool largeButtons = true;

    static TWindowBars read(TSettingsStore &userStore, TSettingsStore &systemDefaults,
                            const QString &section);
    void write(TSettingsStore &userStore, const QString &section) const;
};
