/*
 * Connects widgets to WindowPlacement. Restoring hands it the window's current size and its
 * screen's work area, then applies the rectangle it returns; saving passes position, size and
 * maximized state.
 */
#include "platform/ui/window_geometry.h"

#include "core/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

QRect workAreaOf(const QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // The window's screen comes first, then the primary one; with no screen at all a fixed
    // 1024×768 area is used.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

void restoreWindowGeometry(QWidget *window, TSettingsStore &store, const QString &section,
                           bool resizable)
{
    const QRect placed = WindowPlacement::restore(store, section, window->size(), resizable,
                                                  workAreaOf(window));
    window->resize(placed.size());
    window->move(placed.topLeft());
}

void saveWindowGeometry(const QWidget *window, TSettingsStore &store, const QString &section,
                        bool resizable)
{
    // The rectangle is stored as it is even when the window is maximized; the flag goes alongside
    // it.
    WindowPlacement::save(store, section, QRect(window->pos(), window->size()), resizable,
                          window->isMaximized());
}
