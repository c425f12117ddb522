#pragma once

#include "mainview/tab_display_settings.h"

#include <QDialog>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QPushButton;
class QTabBar;
class QToolButton;
class TSettingsStore;

// "Tab Display Settings": where the record-set tabs sit, multiple lines and
// wide tabs. Every choice applies to the tab bar at once and is stored in the
// registry section "Tabs.Style".
class TTabPropForm : public QDialog
{
    Q_OBJECT

public:
    TTabPropForm(QTabBar *tabBar, TSettingsStore &registry, QWidget *parent = nullptr);

    // Runs the dialog on the main window's tab bar.
    static void edit(QTabBar *tabBar, TSettingsStore &registry, QWidget *parent = nullptr);
    // Gives the tab bar the stored look (the main window at start).
    static void apply(QTabBar *tabBar, TSettingsStore &registry);
    static void apply(QTabBar *tabBar, const TTabDisplaySettings &settings);

    const TTabDisplaySettings &settings() const { return m_settings; }

    // The style buttons by tag (0 Top, 3 Bottom, 1 Left, 2 Right, 4 Buttons).
    QToolButton *styleButton(int tag) const;
    QCheckBox *multipleLinesBox() const { return m_lines; }
    QCheckBox *wideTabsBox() const { return m_wide; }
    QPushButton *okButton() const { return m_ok; }

private:
    void styleClicked(QAbstractButton *button);
    void optionsChanged();
    void changed();
    void updateState();

    QTabBar *m_tabBar;
    TSettingsStore &m_registry;
    TTabDisplaySettings m_settings;
    QButtonGroup *m_styles = nullptr;
    QCheckBox *m_lines = nullptr;
    QCheckBox *m_wide = nullptr;
    QPushButton *m_ok = nullptr;
};
