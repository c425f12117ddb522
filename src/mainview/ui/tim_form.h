#pragma once

#include "mainview/main_view_environment.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <memory>

class QAction;
class QActionGroup;
class QFont;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QTabBar;
class QToolBar;
class TFilterDBGrid;
class TFilterTable;
class TQuilTabList;
class TTabSettingsStore;
enum class KestMessage : int;
namespace Engine {
class Table;
}

// The main window: the record-set tabs of the work-request table, the paged
// grid of the current tab with its editable title line, the toolbar and the
// status bar. It relays other users' changes to every tab and re-applies a
// record set the Data Properties dialog, the quick sort or a header click
// applied.
//
// Window messages (KestMessage): columns changed, sorts, crosstab definition,
// filter or base set changed (each applied by the sender), field set-up
// changed, full reset, records changed by other users, time-dependent values
// changed, rebuild the tab hints, close the change table.
class TTimForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TTimForm(const TMainViewEnvironment &environment, QWidget *parent = nullptr);
    ~TTimForm() override;

    // True once the first tab is shown and the window takes change notices.
    bool isReady() const { return m_ready; }
    // A diagnostic halt stage (3 after the work-request table opened, 4 after
    // the tabs loaded) was reached during creation: the program should end.
    bool haltRequested() const { return m_haltRequested; }

    // --- what tests and other windows drive
    TQuilTabList &tabList() { return *m_tabs; }
    TFilterDBGrid *grid() const { return m_grid; }
    QTabBar *tabBar() const { return m_tabBar; }
    QLineEdit *titleLine() const { return m_title; }
    TFilterTable *currentTable() const { return m_current; }
    int currentTab() const;
    // Switches to tab k; false (with a beep) while the window is busy.
    bool switchToTab(int index);
    enum RefreshMode {
        RereadRecords = 1, // the Refresh command: the tab's records are read again
        ReapplyDefinition = 2, // the Reload command: the range and the definition are applied anew
        Redisplay = 3, // the grid draws again where it stands
        ShowNewDefinition = 4, // a definition applied elsewhere: the grid starts at its top
    };
    void refreshView(RefreshMode mode);
    // The status bar's panels: count, filter, sort, base set.
    QString countPanelText() const;
    bool filterIndicatorLit() const;
    bool sortIndicatorLit() const;
    QString baseSetPanelText() const;
    // The connection panel: empty and hidden while the server connection is
    // there, else the warning that the data shown may be out of date.
    QString connectionPanelText() const;
    bool connectionPanelShown() const;
    // The Admin, Window and Help menus, which the detail window shows too.
    QList<QMenu *> standardMenus() const { return {m_adminMenu, m_windowMenu, m_helpMenu}; }
    // Menu items and toolbar buttons by object name ("NewTabItem", "SortButton").
    QAction *action(const QString &name) const;
    // Opens the Data Properties dialog on a page (0 Sorts, 1 Filters, 2 Columns, 3 Records).
    void showDataProperties(int page);
    // The column header popup for a field (Add/Remove Sort, Add/Remove Filter).
    QMenu *quickSortFilterMenu(const QString &fieldName);
    void quickSort(const QString &fieldName);
    void quickRemoveFilter(const QString &fieldName);
    // Writes the current tab's record set as CSV; false after the error box.
    bool saveAs(const QString &fileName, int filterIndex);
    // Saves the tab settings now (the menu command); false when refused or failed.
    bool saveTabSettings();
    // Whether any tab's definition changed since loading or saving.
    bool tabSettingsChanged() const;
    void setFitWidth(bool on);
    // The grid popup's first items for the current row.
    QMenu *gridPopup() const { return m_gridPopup; }
    void updateGridPopup();

signals:
    void ready();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // creation (tim_form.cpp)
    void buildCentre();
    void configureGrid();
    void placeTabBar(int style);
    void applyTabStyle();
    void buildStatusBar();
    void openMainTable();
    void applySystemColumns();
    void applyRuleLabels();
    void readWindowSettings();
    void writeWindowSettings();
    void finishCreation();

    // menus and toolbar (tim_form_menus.cpp)
    void buildMenus();
    void buildToolBar();
    void buildAdminMenu();
    void updateLookupEditorButtons();
    void buildWindowMenu();
    void buildHelpMenu();
    bool isAdministrator() const;
    QAction *addItem(QMenu *menu, const QString &name, const QString &text, void (TTimForm::*slot)() = nullptr,
                     bool available = true);
    void updateCommandStates();
    void setLargeButtons(bool large);

    // tabs (tim_form_tabs.cpp)
    void prepareTabTable(TFilterTable &table);
    bool openTabTable(TFilterTable &table, const QString &label);
    void loadUserTabs();
    void rebuildTabStrip();
    void forgetTabTables();
    void newTab();
    void modifyTab();
    void deleteTab();
    void editTitle();
    void titleEdited();
    void reloadTabs();
    void tabDisplay();
    void saveTabsCommand();
    void autoSaveTabs();
    // The close prompt (also before a reload and a change of user); false
    // keeps things as they are. `goOnWithoutSaving` is the question asked
    // when the automatic save fails.
    bool confirmSaveTabSettings(const QString &goOnWithoutSaving);

    // messages and refresh (tim_form_messages.cpp)
    void handleMessage(KestMessage code);
    void showAppliedDefinition();
    void otherUsersChanged();
    void timeValuesChanged();
    void copyLooksToAllTabs();
    void setBusy(bool busy);
    void updateStatus();
    void updateScanStatus(TFilterTable &table);
    void fitWidthNow();

    // commands (tim_form_commands.cpp)
    void saveAsCommand();
    // The current row's work request in the detail window; a new one.
    void openWorkRequest();
    void newWorkRequest();
    void followInDetailWindow();
    void exitCommand() { close(); }
    // Grid paging buttons: 0 first, 1 prior page, 2 prior, 3 next, 4 next page, 5 last.
    void pageGrid(int move);
    void logInCommand();
    void fontCommand();
    void boldFontCommand();
    void setGridFont(const QFont &font);
    void toggleRowLines();
    void toggleColumnLines();
    void toggleAutosize();
    void toggleFitWidth();
    void toggleToolBar();
    void toggleStatusBar();
    void toggleLargeButtons();
    void refreshCommand();
    void reloadCommand();
    void openHelp();
    void showWelcome();
    void showReadme();
    void showBackupReminder();
    // The lookup editor, on the named lookup; People; the first lookup (or
    // the one the open editor shows).
    void showLookupEditor(const QString &lookupName);
    void showPeopleEditor();
    void showRules();
    void showCustomizeWorkRequest();
    void showChangeHistory();
    // The work request ID of the grid's current row; 0 when there is none.
    qint64 currentWorkRequestId() const;
    void showFieldSetup();
    void minimizeAll();
    void headerMouseDown(const QString &fieldName, Qt::MouseButton button, const QPoint &globalPos);
    void applyTitleFont();

    TMainViewEnvironment m_env;
    bool m_ready = false;
    bool m_haltRequested = false;
    bool m_busy = false;
    qint64 m_lastDetailId = 0; // the work request last shown in a detail window that followed the grid
    bool m_switching = false;
    bool m_refreshing = false;
    bool m_fitWidth = false;

    std::unique_ptr<TFilterTable> m_mainTable;   // the work-request table whose looks every tab copies
    std::unique_ptr<Engine::Table> m_changeTable; // LogChg, the change table of every tab
    std::unique_ptr<TQuilTabList> m_tabs;
    std::unique_ptr<TTabSettingsStore> m_tabStore;
    TFilterTable *m_current = nullptr;

    QGridLayout *m_frameLayout = nullptr;
    QTabBar *m_tabBar = nullptr;
    QLineEdit *m_title = nullptr;
    TFilterDBGrid *m_grid = nullptr;
    QToolBar *m_toolBar = nullptr;
    QLabel *m_countPanel = nullptr;
    QLabel *m_filterPanel = nullptr;
    QLabel *m_sortPanel = nullptr;
    QLabel *m_baseSetPanel = nullptr;
    QLabel *m_connectionPanel = nullptr;
    QMenu *m_windowMenu = nullptr;
    QMenu *m_helpMenu = nullptr;
    QMenu *m_adminMenu = nullptr;
    QMenu *m_gridPopup = nullptr;
    QHash<QString, QAction *> m_actions;
};
