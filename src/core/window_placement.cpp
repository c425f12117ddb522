/*
 * Works out where a window opens from stored settings, and stores its placement and bar flags.
 * restore reads the size (for resizable windows) and the position, whose default centres the
 * window. It then passes the result through clampToWorkArea. save writes the same keys back unless
 * the window is maximised. TWindowBars reads each flag per user, falling back to the system
 * settings' value.
 */
#include "core/window_placement.h"

#include "core/settings_store.h"

#include <algorithm>

namespace WindowPlacement {

QRect clampToWorkArea(QRect window, const QRect &workArea)
{
    // The height limit of the work area's height − 2 lets a window pushed to the 2-pixel top
    // margin still end inside the work area.
    window.setHeight(std::min(window.height(), workArea.height() - 2));
    window.setWidth(std::min(window.width(), workArea.width()));
    // With a work area of 0,0 1000×800 and a window at top 700 with height 300, 1000 > 800, so the
    // window moves to top (800 − 300) / 2 = 250.
    if (window.top() + window.height() > workArea.top() + workArea.height())
        window.moveTop(workArea.top() + (workArea.height() - window.height()) / 2);
    if (window.left() + window.width() > workArea.left() + workArea.width())
        window.moveLeft(workArea.left() + (workArea.width() - window.width()) / 2);
    // The two-pixel margin at the top and left wins over centring, so a window
    // as large as the work area still shows its title bar and left edge.
    if (window.top() < workArea.top() + 2)
        window.moveTop(workArea.top() + 2);
    if (window.left() < workArea.left() + 2)
        window.moveLeft(workArea.left() + 2);
    return window;
}

QRect restore(TSettingsStore &store, const QString &section, const QSize &currentSize,
              bool resizable, const QRect &workArea)
{
    QSize size = currentSize;
    if (resizable) {
        // The size is read first because the default centred position depends on it.
        size.setHeight(store.ReadInteger(section, QStringLiteral("Height"), currentSize.height()));
        size.setWidth(store.ReadInteger(section, QStringLiteral("Width"), currentSize.width()));
    }
    const int centredTop = workArea.top() + (workArea.height() - size.height()) / 2;
    const int centredLeft = workArea.left() + (workArea.width() - size.width()) / 2;
    const int top = store.ReadInteger(section, QStringLiteral("Top"), centredTop);
    const int left = store.ReadInteger(section, QStringLiteral("Left"), centredLeft);
    // Stored positions are not assumed to lie in the current work area; clamping pulls them back
    // in.
    return clampToWorkArea(QRect(QPoint(left, top), size), workArea);
}

void save(TSettingsStore &store, const QString &section, const QRect &window, bool resizable,
          bool maximised)
{
    // Skipping a maximised window keeps the last normal placement for the next start.
    if (maximised)
        return;
    store.WriteInteger(section, QStringLiteral("Top"), window.top());
    store.WriteInteger(section, QStringLiteral("Left"), window.left());
    if (resizable) {
        store.WriteInteger(section, QStringLiteral("Width"), window.width());
        store.WriteInteger(section, QStringLiteral("Height"), window.height());
    }
}

} // namespace WindowPlacement

TWindowBars TWindowBars::read(TSettingsStore &userStore, TSettingsStore &systemDefaults,
                              const QString &section)
{
    const auto flag = [&](const QString &key) {
        // The user's value wins; without one, the system settings' value is used, and true when
        // neither has the key.
        return userStore.ReadBool(section, key, systemDefaults.ReadBool(section, key, true));
    };
    TWindowBars bars;
    bars.toolPanel = flag(QStringLiteral("ToolPanel"));
    bars.statusPanel = flag(QStringLiteral("StatusPanel"));
    bars.largeButtons = flag(QStringLiteral("LargeButtons"));
    return bars;
}

void TWindowBars::write(TSettingsStore &userStore, const QString &section) const
{
    userStore.WriteBool(section, QStringLiteral("ToolPanel"), toolPanel);
    userStore.WriteBool(section, QStringLiteral("StatusPanel"), statusPanel);
    userStore.WriteBool(section, QStringLiteral("LargeButtons"), largeButtons);
}
