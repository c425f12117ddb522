// The main window's menus and toolbar. Commands whose windows the program
// does not have yet are present and disabled, so the menus keep their shape
// as those windows arrive.

#include "mainview/ui/tim_form.h"

#include "mainview/field_rule_hooks.h"
#include "mainview/ui/toolbar_glyphs.h"

#include "access/permission.h"
#include "core/startup_state.h"
#include "database/catalog.h"
#include "mainview/quil_tab_list.h"
#include "recordsets/filter_table.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

#include <iterator>

// Adds one named menu command and records it in m_actions under that name; a second call with the
// same name replaces the stored pointer, so action() finds the latest. A null slot leaves the item
// with no connection. The "kestAvailable" property keeps whether the command can ever be enabled,
// and updateCommandStates ANDs every later enable with it.
QAction *TTimForm::addItem(QMenu *menu, const QString &name, const QString &text, void (TTimForm::*slot)(),
                           bool available)
{
    auto *item = menu->addAction(text);
    item->setObjectName(name);
    if (slot)
        connect(item, &QAction::triggered, this, slot);
    // An item without its window stays disabled whatever the state says.
    item->setProperty("kestAvailable", available && slot != nullptr);
    item->setEnabled(available && slot != nullptr);
    m_actions.insert(name, item);
    return item;
}

// Looks the command up by object name; for a name never added this gives a null pointer, which
// callers such as updateLookupEditorButtons test before use.
QAction *TTimForm::action(const QString &name) const
{
    return m_actions.value(name);
}

// Builds the menu bar in a fixed order: File, View, Format, Tabs, Tools, Data, then Admin, Window
// and Help, whose contents come from their own builders so they can be rebuilt later. It ends with
// the grid's popup menu, which reuses Format and Tabs actions by name, so those must already
// exist.
void TTimForm::buildMenus()
{
    QMenuBar *bar = menuBar();

    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    // Work request commands are available only when the environment supplies an openDetail
    // handler; the bool() test is on that handler, not on the user's rights.
    addItem(file, QStringLiteral("NewWorkRequestItem"), QStringLiteral("&New Work Request..."), &TTimForm::newWorkRequest,
            bool(m_env.openDetail));
    addItem(file, QStringLiteral("OpenWorkRequestItem"), QStringLiteral("Open &Work Request..."), &TTimForm::openWorkRequest,
            bool(m_env.openDetail));
    // Items given no slot are disabled and marked unavailable.
    addItem(file, QStringLiteral("ViewDetailItem"), QStringLiteral("&View Detail..."));
    addItem(file, QStringLiteral("OpenFileItem"), QStringLiteral("&Open..."));
    addItem(file, QStringLiteral("SaveAsItem"), QStringLiteral("&Save As..."), &TTimForm::saveAsCommand);
    file->addSeparator();
    addItem(file, QStringLiteral("PrintWorkRequestItem"), QStringLiteral("P&rint Work Request"));
    addItem(file, QStringLiteral("PrintDefaultReportItem"), QStringLiteral("&Print Default Report"));
    addItem(file, QStringLiteral("SendItem"), QStringLiteral("Sen&d..."));
    file->addSeparator();
    // Logging in needs a changeUser handler from the environment.
    addItem(file, QStringLiteral("LogInItem"), QStringLiteral("&Log In..."), &TTimForm::logInCommand,
            bool(m_env.changeUser));
    addItem(file, QStringLiteral("ExitItem"), QStringLiteral("E&xit"), &TTimForm::exitCommand);

    QMenu *view = bar->addMenu(QStringLiteral("&View"));
    // The View toggles are checkable, so their check marks show the current state.
    addItem(view, QStringLiteral("ToolbarItem"), QStringLiteral("&Toolbar"), &TTimForm::toggleToolBar)->setCheckable(true);
    addItem(view, QStringLiteral("StatusBarItem"), QStringLiteral("Status &Bar"), &TTimForm::toggleStatusBar)->setCheckable(true);
    addItem(view, QStringLiteral("LargeButtonsItem"), QStringLiteral("&Large Buttons"), &TTimForm::toggleLargeButtons)->setCheckable(true);
    view->addSeparator();
    addItem(view, QStringLiteral("RefreshItem"), QStringLiteral("&Refresh"), &TTimForm::refreshCommand);
    addItem(view, QStringLiteral("ReloadItem"), QStringLiteral("Reloa&d"), &TTimForm::reloadCommand);

    QMenu *format = bar->addMenu(QStringLiteral("F&ormat"));
    addItem(format, QStringLiteral("FontItem"), QStringLiteral("&Font..."), &TTimForm::fontCommand);
    // Bold Font is checkable; Font opens a dialog and is not.
    addItem(format, QStringLiteral("BoldFontItem"), QStringLiteral("&Bold Font"), &TTimForm::boldFontCommand)->setCheckable(true);
    format->addSeparator();
    // The four grid layout toggles are checkable.
    addItem(format, QStringLiteral("RowLinesItem"), QStringLiteral("&Row Lines"), &TTimForm::toggleRowLines)->setCheckable(true);
    addItem(format, QStringLiteral("ColumnLinesItem"), QStringLiteral("&Column Lines"), &TTimForm::toggleColumnLines)->setCheckable(true);
    addItem(format, QStringLiteral("AutosizeItem"), QStringLiteral("&Autosize Columns"), &TTimForm::toggleAutosize)->setCheckable(true);
    addItem(format, QStringLiteral("FitWidthItem"), QStringLiteral("Fit &Width"), &TTimForm::toggleFitWidth)->setCheckable(true);

    QMenu *tabs = bar->addMenu(QStringLiteral("Ta&bs"));
    // These start enabled; updateCommandStates narrows them later by the user's rights and the tab
    // count.
    addItem(tabs, QStringLiteral("NewTabItem"), QStringLiteral("&New Tab..."), &TTimForm::newTab);
    addItem(tabs, QStringLiteral("ModifyTabItem"), QStringLiteral("&Modify Tab..."), &TTimForm::modifyTab);
    addItem(tabs, QStringLiteral("DeleteTabItem"), QStringLiteral("&Delete Tab..."), &TTimForm::deleteTab);
    tabs->addSeparator();
    addItem(tabs, QStringLiteral("SetTitleItem"), QStringLiteral("&Set Title"), &TTimForm::editTitle);
    addItem(tabs, QStringLiteral("ReloadTabsItem"), QStringLiteral("Re&load Tabs"), &TTimForm::reloadTabs);
    addItem(tabs, QStringLiteral("TabDisplayItem"), QStringLiteral("&Tab Display..."), &TTimForm::tabDisplay);
    addItem(tabs, QStringLiteral("SaveTabSettingsItem"), QStringLiteral("Sa&ve Tab Settings"), &TTimForm::saveTabsCommand);

    QMenu *tools = bar->addMenu(QStringLiteral("&Tools"));
    // The Tools commands without a slot are disabled; the toolbar's List, Crosstab, Chart, Report,
    // Find and Project Tree buttons mirror these items and stay disabled with them.
    addItem(tools, QStringLiteral("ListItem"), QStringLiteral("&List..."));
    addItem(tools, QStringLiteral("CrosstabItem"), QStringLiteral("&Crosstab..."));
    addItem(tools, QStringLiteral("ChartItem"), QStringLiteral("Char&t..."));
    addItem(tools, QStringLiteral("ReportItem"), QStringLiteral("&Report..."));
    addItem(tools, QStringLiteral("DetailReportItem"), QStringLiteral("&Detail Report..."));
    tools->addSeparator();
    addItem(tools, QStringLiteral("NewWorkRequestWindowItem"), QStringLiteral("New &Work Request Window..."));
    addItem(tools, QStringLiteral("FindItem"), QStringLiteral("&Find..."));
    addItem(tools, QStringLiteral("ProjectTreeItem"), QStringLiteral("&Project Tree..."));
    // Change History needs both the slot and a showChangeHistory handler in the environment.
    addItem(tools, QStringLiteral("ChangeHistoryItem"), QStringLiteral("Change &History..."), &TTimForm::showChangeHistory,
            bool(m_env.showChangeHistory));
    tools->addSeparator();
    addItem(tools, QStringLiteral("OptionsItem"), QStringLiteral("&Options..."));

    QMenu *data = bar->addMenu(QStringLiteral("&Data"));
    // pages and pageNames are parallel lists: the index of each entry is the Data Properties page
    // it opens, 0 Sort, 1 Filter, 2 Columns, 3 Records.
    const QStringList pages = {QStringLiteral("&Sort..."), QStringLiteral("&Filter..."), QStringLiteral("&Columns..."),
                               QStringLiteral("&Records...")};
    const QStringList pageNames = {QStringLiteral("SortItem"), QStringLiteral("FilterItem"),
                                   QStringLiteral("ColumnsItem"), QStringLiteral("RecordsItem")};
    for (int page = 0; page < pages.size(); ++page) {
        // addItem without a slot marks the item unavailable and disabled, so the next two lines
        // turn it back on before the page lambda is connected.
        QAction *item = addItem(data, pageNames[page], pages[page]);
        item->setProperty("kestAvailable", true);
        item->setEnabled(true);
        // The loop index is captured by value, so each item opens its own page; for example,
        // Columns passes 2.
        connect(item, &QAction::triggered, this, [this, page] { showDataProperties(page); });
    }

    // Admin, Window and Help are kept in members because later code clears and fills them again.
    m_adminMenu = bar->addMenu(QStringLiteral("&Admin"));
    m_windowMenu = bar->addMenu(QStringLiteral("&Window"));
    m_helpMenu = bar->addMenu(QStringLiteral("&Help"));
    buildAdminMenu();
    buildWindowMenu();
    buildHelpMenu();
    // The Window menu is rebuilt each time it opens, so it lists the windows open at that moment
    // rather than those open when the menu bar was built.
    connect(m_windowMenu, &QMenu::aboutToShow, this, &TTimForm::buildWindowMenu);

    // The grid popup: the current row's commands, then the view's.
    m_gridPopup = new QMenu(this);
    // The popup has its own Open item with the same slot as Open Work Request, under a name of its
    // own.
    addItem(m_gridPopup, QStringLiteral("PopupOpenItem"), QStringLiteral("Open..."), &TTimForm::openWorkRequest,
            bool(m_env.openDetail));
    addItem(m_gridPopup, QStringLiteral("PopupViewDetailItem"), QStringLiteral("View Detail..."));
    addItem(m_gridPopup, QStringLiteral("PopupPrintItem"), QStringLiteral("Print..."));
    addItem(m_gridPopup, QStringLiteral("PopupDetailReportItem"), QStringLiteral("Detail Report..."));
    m_gridPopup->addSeparator();
    // The same QAction objects are put into the popup, so their enabled state, check marks and
    // triggers are shared with the Format and Tabs menus.
    m_gridPopup->addAction(action(QStringLiteral("FontItem")));
    m_gridPopup->addAction(action(QStringLiteral("BoldFontItem")));
    m_gridPopup->addAction(action(QStringLiteral("FitWidthItem")));
    m_gridPopup->addSeparator();
    m_gridPopup->addAction(action(QStringLiteral("NewTabItem")));
    m_gridPopup->addAction(action(QStringLiteral("ModifyTabItem")));
    m_gridPopup->addAction(action(QStringLiteral("DeleteTabItem")));
    m_gridPopup->addAction(action(QStringLiteral("TabDisplayItem")));
    m_gridPopup->addSeparator();
    // Data Properties is added straight to the menu rather than through addItem, so it has no
    // "kestAvailable" property; updateCommandStates' enable() reads that property as false and
    // keeps it disabled.
    QAction *properties = m_gridPopup->addAction(QStringLiteral("Data Properties..."));
    properties->setObjectName(QStringLiteral("PopupDataPropertiesItem"));
    // Opens the Data Properties dialog on its first page, Sort.
    connect(properties, &QAction::triggered, this, [this] { showDataProperties(0); });
    // It is registered by hand so that updateCommandStates can find it by name.
    m_actions.insert(properties->objectName(), properties);
}

// Clears the menu and builds it again from the current user's rights, the environment and the
// catalog's lookup tables; handleMessage calls it again on Reset.
void TTimForm::buildAdminMenu()
{
    // clear() removes the previous build's items; the addItem calls below store the new ones in
    // m_actions under the same names.
    m_adminMenu->clear();
    // The lookup editors need a lookup cache in the environment; without one, People and every
    // lookup table item stay disabled.
    const bool lookupEditor = m_env.lookupCache != nullptr;
    addItem(m_adminMenu, QStringLiteral("PeopleItem"), QStringLiteral("&People..."), &TTimForm::showPeopleEditor,
            lookupEditor && isAdministrator());
    if (m_env.catalog) {
        // Adds one item per lookup table; each is named "Lookup_" plus the table name and opens
        // the editor for that table.
        for (const QString &table : m_env.catalog->lookupTablesWithCustom()) {
            QString text = table;
            // Doubles each ampersand so it is shown and not taken as a mnemonic: a table named
            // "R&D" becomes the menu text "R&&D" and is shown as "R&D".
            text.replace(QLatin1Char('&'), QLatin1String("&&"));
            QAction *item = addItem(m_adminMenu, QStringLiteral("Lookup_") + table, text + QStringLiteral("..."));
            item->setStatusTip(QStringLiteral("Set up the ") + table + QStringLiteral(" Table"));
            connect(item, &QAction::triggered, this, [this, table] { showLookupEditor(table); });
            // Without a slot, addItem made the item unavailable; these two lines set availability
            // from the lookup cache alone.
            item->setProperty("kestAvailable", lookupEditor);
            item->setEnabled(lookupEditor);
        }
    }
    // The toolbar's People and Field Setup buttons follow the same rules; before the toolbar is
    // built, action() finds neither button and the update does nothing.
    updateLookupEditorButtons();
    m_adminMenu->addSeparator();
    // Rules is available only when FieldRuleHooks provides openRulesWindow.
    addItem(m_adminMenu, QStringLiteral("RulesItem"), QStringLiteral("R&ules..."), &TTimForm::showRules,
            bool(FieldRuleHooks::hooks().openRulesWindow));
    // Customize needs the environment's handler, a permission object and the RightEditRules right;
    // a missing permission object leaves it disabled.
    addItem(m_adminMenu, QStringLiteral("CustomizeItem"), QStringLiteral("&Customize Work Request..."),
            &TTimForm::showCustomizeWorkRequest,
            bool(m_env.customizeWorkRequest) && m_env.permission && m_env.permission->hasRight(RightEditRules));
    addItem(m_adminMenu, QStringLiteral("AttachmentPathsItem"), QStringLiteral("Change &Attachment Paths..."));
    m_adminMenu->addSeparator();
    // The reminder belongs to the embedded database, whose backups the
    // administration utility takes, and to its administrators. The menu is
    // built again at every login, so it follows a change of user.
    if (!m_env.sqlMode)
        addItem(m_adminMenu, QStringLiteral("BackupReminderItem"), QStringLiteral("&Backup Reminder..."),
                &TTimForm::showBackupReminder, m_env.showBackupReminder && isAdministrator());
    // Database Utility has no slot and stays disabled.
    addItem(m_adminMenu, QStringLiteral("DatabaseUtilityItem"), QStringLiteral("&Database Utility..."));
}

// The toolbar's lookup editor buttons follow the user: People for administrators.
void TTimForm::updateLookupEditorButtons()
{
    // With no lookup cache, both buttons stay disabled whatever the user's level.
    const bool lookupEditor = m_env.lookupCache != nullptr;
    // Each button is looked up by name and skipped if the toolbar does not have it yet.
    if (QAction *fieldSetup = action(QStringLiteral("FieldSetupButton"))) {
        fieldSetup->setProperty("kestAvailable", lookupEditor);
        fieldSetup->setEnabled(lookupEditor);
    }
    if (QAction *people = action(QStringLiteral("PeopleButton"))) {
        people->setProperty("kestAvailable", lookupEditor && isAdministrator());
        people->setEnabled(lookupEditor && isAdministrator());
    }
}

// Administrators and the system group (levels above 0) look after the database.
bool TTimForm::isAdministrator() const
{
    // Without a permission object no one counts as an administrator.
    return m_env.permission && m_env.permission->level() > 0;
}

// Fills the Window menu with one entry per visible top-level window that has a title, then adds
// Minimize All.
void TTimForm::buildWindowMenu()
{
    // Clearing first keeps each opening from adding the same windows again.
    m_windowMenu->clear();
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // Hidden windows, untitled ones and menus shown as top-level popups are left out; for
        // example, the main window and one open detail window give two entries.
        if (!window->isVisible() || window->windowTitle().isEmpty() || qobject_cast<QMenu *>(window))
            continue;
        QAction *item = m_windowMenu->addAction(window->windowTitle());
        // A window can close between the menu's build and the click; the guarded pointer then
        // becomes null and the entry does nothing.
        QPointer<QWidget> target(window);
        connect(item, &QAction::triggered, this, [target] {
            if (!target)
                return;
            // showNormal brings back a minimized window before it is raised and given focus.
            target->showNormal();
            target->raise();
            target->activateWindow();
        });
    }
    m_windowMenu->addSeparator();
    QAction *minimize = m_windowMenu->addAction(QStringLiteral("&Minimize All"));
    minimize->setObjectName(QStringLiteral("MinimizeAllItem"));
    connect(minimize, &QAction::triggered, this, &TTimForm::minimizeAll);
}

void TTimForm::buildHelpMenu()
{
    // Built again on Reset, like the Admin menu.
    m_helpMenu->clear();
    // Both help entries depend only on whether a help file is set in the environment.
    const bool help = !m_env.helpFile.isEmpty();
    addItem(m_helpMenu, QStringLiteral("HelpContentsItem"), QStringLiteral("&Contents"), &TTimForm::openHelp, help);
    addItem(m_helpMenu, QStringLiteral("HelpSearchItem"), QStringLiteral("&Search for Help on..."), &TTimForm::openHelp,
            help);
    m_helpMenu->addSeparator();
    addItem(m_helpMenu, QStringLiteral("WelcomeItem"), QStringLiteral("W&elcome Screen..."), &TTimForm::showWelcome,
            bool(m_env.showWelcome));
    addItem(m_helpMenu, QStringLiteral("ReadMeItem"), QStringLiteral("&Read Me..."), &TTimForm::showReadme,
            bool(m_env.showReadme));
    // System Information and About have no slot and stay disabled.
    addItem(m_helpMenu, QStringLiteral("SystemInformationItem"), QStringLiteral("System &Information..."));
    m_helpMenu->addSeparator();
    addItem(m_helpMenu, QStringLiteral("AboutItem"), QStringLiteral("&About..."));
}

// Builds the fixed toolbar; it must run after buildMenus, because most buttons look up their menu
// item by name and mirror it.
void TTimForm::buildToolBar()
{
    m_toolBar = addToolBar(QStringLiteral("ToolPanel"));
    m_toolBar->setObjectName(QStringLiteral("ToolPanel"));
    m_toolBar->setMovable(false);
    QStyle *style = QApplication::style();

    // A button shares its menu item's command and state; hints are "short|long".
    auto standard = [style](QStyle::StandardPixmap pixmap) { return style->standardIcon(pixmap); };
    // Adds a button that fires its menu command; for "New|Write a new work request", the text
    // before the bar, "New", is the button text and the rest is the status tip.
    auto button = [&](const QString &name, const QString &hint, QAction *command, const QIcon &icon) {
        auto *item = new QAction(icon, hint.section(QLatin1Char('|'), 0, 0), this);
        item->setObjectName(name);
        item->setStatusTip(hint.section(QLatin1Char('|'), 1));
        // A button without a command is unavailable and disabled until its caller sets otherwise.
        item->setProperty("kestAvailable", command ? command->property("kestAvailable") : false);
        item->setEnabled(command && command->isEnabled());
        if (command) {
            // The button calls trigger() on the menu action, so the menu item's slot does the
            // work.
            connect(item, &QAction::triggered, command, &QAction::trigger);
            // Each change of the menu action copies its enabled state to the button, so
            // updateCommandStates only has to set the menu items.
            connect(command, &QAction::changed, item, [item, command] { item->setEnabled(command->isEnabled()); });
        }
        m_toolBar->addAction(item);
        m_actions.insert(name, item);
        return item;
    };

    // When action() finds no item for a name, the button gets a null command and stays disabled.
    button(QStringLiteral("NewButton"), QStringLiteral("New|Write a new work request"), action(QStringLiteral("NewWorkRequestItem")), standard(QStyle::SP_FileIcon));
    button(QStringLiteral("OpenButton"), QStringLiteral("Open|Open a list, crosstab, chart or report"), action(QStringLiteral("OpenFileItem")), standard(QStyle::SP_DialogOpenButton));
    button(QStringLiteral("SaveButton"), QStringLiteral("Save As|Save the record set to a file"), action(QStringLiteral("SaveAsItem")), standard(QStyle::SP_DialogSaveButton));
    button(QStringLiteral("PrintButton"), QStringLiteral("Print|Print the default report"), action(QStringLiteral("PrintDefaultReportItem")), toolbarGlyph(ToolbarGlyph::Print));
    button(QStringLiteral("ReportDesignButton"), QStringLiteral("Report|Design a report"), action(QStringLiteral("ReportItem")), toolbarGlyph(ToolbarGlyph::ReportDesign));
    m_toolBar->addSeparator();
    button(QStringLiteral("DetailsButton"), QStringLiteral("Open|Open the work request"), action(QStringLiteral("OpenWorkRequestItem")), toolbarGlyph(ToolbarGlyph::WorkRequest));
    button(QStringLiteral("DetailButton"), QStringLiteral("View Detail|View the work request's detail"), action(QStringLiteral("ViewDetailItem")), standard(QStyle::SP_FileDialogContentsView));
    button(QStringLiteral("FindBtn"), QStringLiteral("Find|Search the work requests"), action(QStringLiteral("FindItem")), toolbarGlyph(ToolbarGlyph::Find));
    button(QStringLiteral("TreeButton"), QStringLiteral("Project Tree|Show the project tree"), action(QStringLiteral("ProjectTreeItem")), toolbarGlyph(ToolbarGlyph::ProjectTree));
    button(QStringLiteral("ListButton"), QStringLiteral("List|Open a list of the record set"), action(QStringLiteral("ListItem")), toolbarGlyph(ToolbarGlyph::List));
    button(QStringLiteral("CrosstabButton"), QStringLiteral("Crosstab|Open a crosstab of the record set"), action(QStringLiteral("CrosstabItem")), toolbarGlyph(ToolbarGlyph::Crosstab));
    button(QStringLiteral("ChartButton"), QStringLiteral("Chart|Open a chart of the record set"), action(QStringLiteral("ChartItem")), toolbarGlyph(ToolbarGlyph::Chart));
    m_toolBar->addSeparator();
    // The lookup editor's buttons have commands of their own: the Admin menu
    // is built again at each login, and its items with it.
    QAction *fieldSetup = button(QStringLiteral("FieldSetupButton"), QStringLiteral("Set Up Table|Set the values in a Lookup Table"), nullptr, toolbarGlyph(ToolbarGlyph::LookupTable));
    // FieldSetupButton and PeopleButton are given no command, so the helper leaves them disabled
    // and unavailable; their slots are connected here directly.
    connect(fieldSetup, &QAction::triggered, this, &TTimForm::showFieldSetup);
    button(QStringLiteral("RulesButton"), QStringLiteral("Rules|Edit the field rules"), action(QStringLiteral("RulesItem")), toolbarGlyph(ToolbarGlyph::Rules));
    QAction *people = button(QStringLiteral("PeopleButton"), QStringLiteral("People|Set up the People Table"), nullptr, toolbarGlyph(ToolbarGlyph::People));
    connect(people, &QAction::triggered, this, &TTimForm::showPeopleEditor);
    // Sets the two lookup buttons' availability now that they exist.
    updateLookupEditorButtons();
    m_toolBar->addSeparator();
    QAction *size = button(QStringLiteral("SizeButton"), QStringLiteral("Autosize|Size the columns to their contents"), action(QStringLiteral("AutosizeItem")), toolbarGlyph(ToolbarGlyph::Autosize));
    // Autosize is checkable here as well as in the Format menu.
    size->setCheckable(true);
    button(QStringLiteral("RefreshButton"), QStringLiteral("Refresh|Re-read the records"), action(QStringLiteral("RefreshItem")), standard(QStyle::SP_BrowserReload));
    // Sort and Filter are checkable so that updateCommandStates can show whether the current set
    // is sorted or filtered.
    button(QStringLiteral("SortButton"), QStringLiteral("Sort|Sort the record set"), action(QStringLiteral("SortItem")), toolbarGlyph(ToolbarGlyph::Sort))->setCheckable(true);
    button(QStringLiteral("FilterButton"), QStringLiteral("Filter|Filter the record set"), action(QStringLiteral("FilterItem")), toolbarGlyph(ToolbarGlyph::Filter))->setCheckable(true);
    button(QStringLiteral("ColsButton"), QStringLiteral("Columns|Choose the columns"), action(QStringLiteral("ColumnsItem")), toolbarGlyph(ToolbarGlyph::Columns));
    button(QStringLiteral("RecsButton"), QStringLiteral("Records|Choose the base record set"), action(QStringLiteral("RecordsItem")), toolbarGlyph(ToolbarGlyph::Records));
    m_toolBar->addSeparator();

    // Grid paging.
    struct Paging { const char *name; const char *hint; QStyle::StandardPixmap pixmap; };
    // The order of the six entries is the index passed to pageGrid: 0 first set, 1 prior set, 2
    // prior record, 3 next record, 4 next set, 5 last set.
    const Paging paging[] = {
        {"btnFirst", "First Record Set|Displays first set of records", QStyle::SP_MediaSkipBackward},
        {"BtnPriorPage", "Prior Record Set|Displays prior set of records", QStyle::SP_MediaSeekBackward},
        {"BtnPrior", "Prior Record|Shifts the display back one record", QStyle::SP_ArrowLeft},
        {"BtnNext", "Next Record|Shifts the display forward one record", QStyle::SP_ArrowRight},
        {"BtnNextPage", "Next Record Set|Displays the next set of records", QStyle::SP_MediaSeekForward},
        {"BtnLast", "Last Record Set|Displays last set of records", QStyle::SP_MediaSkipForward},
    };
    // These buttons have no menu item; they are marked available but not enabled here, and
    // updateCommandStates enables them when the current tab has an open table.
    for (int i = 0; i < int(std::size(paging)); ++i) {
        const QString hint = QString::fromLatin1(paging[i].hint);
        auto *item = new QAction(style->standardIcon(paging[i].pixmap), hint.section(QLatin1Char('|'), 0, 0), this);
        item->setObjectName(QString::fromLatin1(paging[i].name));
        item->setStatusTip(hint.section(QLatin1Char('|'), 1));
        item->setProperty("kestAvailable", true);
        // Captures the index by value, so each button pages its own way.
        connect(item, &QAction::triggered, this, [this, i] { pageGrid(i); });
        m_toolBar->addAction(item);
        m_actions.insert(item->objectName(), item);
    }
}

// Sets the toolbar icon size and the check on the Large Buttons menu item to match.
void TTimForm::setLargeButtons(bool large)
{
    // Large buttons are the style's toolbar size, small ones its small icons,
    // so that at either size every button fits the window's first width.
    const int size = QApplication::style()->pixelMetric(large ? QStyle::PM_ToolBarIconSize : QStyle::PM_SmallIconSize);
    m_toolBar->setIconSize(QSize(size, size));
    // Keeps the View menu's check mark in line when the size is set from code rather than by the
    // menu.
    action(QStringLiteral("LargeButtonsItem"))->setChecked(large);
}

// Recomputes every state-dependent command from the current tab's table, the user's rights and the
// tab list, then updates the grid popup. Toolbar buttons follow their menu items through the
// changed signal.
void TTimForm::updateCommandStates()
{
    // hasTable is checked before m_current is read below, so a tab without an open table never has
    // its records asked for.
    const bool hasTable = m_current && m_current->isActive();
    const bool canWrite = m_env.permission && m_env.permission->hasRight(RightEditRecords);
    const bool tabRight = canWrite;
    // An item is enabled only if the state allows it and it was available when built, so commands
    // without a window stay disabled; for example, with no openDetail handler New Work Request
    // stays off even for a user with RightEditRecords.
    auto enable = [this](const QString &name, bool on) {
        if (QAction *item = action(name))
            item->setEnabled(on && item->property("kestAvailable").toBool());
    };
    enable(QStringLiteral("NewWorkRequestItem"), canWrite);
    // Opening a work request also needs at least one record in the current set.
    enable(QStringLiteral("OpenWorkRequestItem"), hasTable && !m_current->isEmpty());
    enable(QStringLiteral("SaveAsItem"), hasTable);
    enable(QStringLiteral("NewTabItem"), tabRight);
    // Changing and creating tabs need the right to edit records; modifying also needs a tab.
    enable(QStringLiteral("ModifyTabItem"), tabRight && m_tabs->Count() > 0);
    // Delete needs at least two tabs, so the last tab cannot be deleted.
    enable(QStringLiteral("DeleteTabItem"), m_tabs->Count() > 1);
    // Save Tab Settings is enabled only for users who may write and only when there are changes.
    enable(QStringLiteral("SaveTabSettingsItem"), canWrite && tabSettingsChanged());
    enable(QStringLiteral("SetTitleItem"), m_current != nullptr);
    // The Data Properties commands, the popup's included, need an open table.
    for (const QString &name : {QStringLiteral("SortItem"), QStringLiteral("FilterItem"), QStringLiteral("ColumnsItem"),
                                QStringLiteral("RecordsItem"), QStringLiteral("PopupDataPropertiesItem")})
        enable(name, hasTable);
    // The paging buttons need an open table to page through.
    for (const QString &name : {QStringLiteral("btnFirst"), QStringLiteral("BtnPriorPage"), QStringLiteral("BtnPrior"),
                                QStringLiteral("BtnNext"), QStringLiteral("BtnNextPage"), QStringLiteral("BtnLast")})
        enable(name, hasTable);
    // The check marks show the set's state: lit only when a table is open and it is sorted or
    // filtered.
    if (QAction *sort = action(QStringLiteral("SortButton")))
        sort->setChecked(hasTable && sortIndicatorLit());
    if (QAction *filter = action(QStringLiteral("FilterButton")))
        filter->setChecked(hasTable && filterIndicatorLit());
    updateGridPopup();
}
