#pragma once

#include <QString>

class QWidget;
class TSettingsStore;

// Applies the stored placement to a window before it is shown and stores it
// when the window closes; the work area is that of the window's screen.
void restoreWindowGeometry(QWidget *window, TSettingsStore &store, const QString &section,
                           bool resizable);
void saveWindowGeometry(const QWidget *window, TSettingsStore &store, const QString &section,
                        bool resizable);
