// The main window's commands: Save As, log in, fonts, grid lines, fit width,
// quick sort and filter from a column header, the Data Properties pages and
// the help and start-up windows.

#include "mainview/ui/tim_form.h"

#include "mainview/field_rule_hooks.h"
#include "mainview/ui/toolbar_glyphs.h"

#include "access/permission.h"
#include "core/font_settings.h"
#include "database/catalog.h"
#include "core/kest_error.h"
#include "core/message_box.h"
#include "core/ini_memo.h"
#include "core/settings_store.h"
#include "core/window_message.h"
#include "mainview/export_csv.h"
#include "mainview/quick_sort_filter.h"
#include "mainview/lookup_editor.h"
#include "mainview/quil_tab_list.h"
#include "mainview/quil_table_cache.h"
#include "mainview/ui/lookup_form.h"
#include "recordsets/filter_table.h"
#include "recordsets/ui/data_prop_form.h"
#include "recordsets/ui/filter_db_grid.h"
#include "recordsets/ui/filter_def_form.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

namespace {

// Registry section for the window's stored settings; the grid font is kept in it under the key
// "Grid", read at creation and written by setGridFont.
const QString ViewSection = QStringLiteral("KestView");
// The only type offered in the Save As dialog; saveAsCommand passes it as both the filter list and
// the selected filter.
const QString CsvFilter = QStringLiteral("CSV (Comma Separated Values) Files (*.csv)");

} // namespace

// Runs during creation, before the grid shows a tab. It gives the grid the catalog's overdue,
// discuss and flag field names and the filter glyph, and wires the grid's row, header, scan and
// context-menu signals to this window.
void TTimForm::configureGrid()
{
    const TFieldNames &names = m_env.catalog->fields();
    m_grid->setOverDueFieldName(names.overdue);
    m_grid->setDiscussFieldName(names.discuss);
    m_grid->setFlagFieldName(names.flag);
    m_grid->setFilterImage(toolbarGlyph(ToolbarGlyph::Filter).pixmap(12));
    m_grid->setOptions(m_grid->Options() | TFDBGridOption::gridFixedCol | TFDBGridOption::GridUseMarker
                       | TFDBGridOption::gridButtonsActive);
    m_grid->setHeaderButtonHint(QStringLiteral("Click or shift-click to sort. Right-click for a menu"));
    m_grid->setSortByString(QStringLiteral("Sort by "));
    // A missing settings store or a missing AttentionColor entry both give -1, and any negative
    // value keeps the grid's own attention colour.
    const int attention = m_env.systemSettings
        ? m_env.systemSettings->ReadInteger(QStringLiteral("Settings"), QStringLiteral("AttentionColor"), -1)
        : -1;
    if (attention >= 0)
        m_grid->setAttentionColor(TStoredFont::numberToColor(attention));
    // The stored font falls back to the grid's current font and black when the registry has no
    // entry, so a first run keeps the default look.
    const TStoredFont stored = TStoredFont::read(*m_env.registry, ViewSection, QStringLiteral("Grid"), m_grid->font(), Qt::black);
    m_grid->setFont(stored.font);
    // The title line's size and weight are derived from the grid font, so it has to follow every
    // change of that font.
    applyTitleFont();

    connect(m_grid, &TFilterDBGrid::doubleClicked, this, [this] { openWorkRequest(); });
    // Each row change renames the popup items, lets a passive detail window follow, and moves an
    // open change history window to the new row without raising it.
    connect(m_grid, &TFilterDBGrid::rowChanged, this, [this] {
        updateGridPopup();
        followInDetailWindow();
        // An open change history window follows the current row.
        if (m_env.showChangeHistory)
            m_env.showChangeHistory(this, currentWorkRequestId(), false);
    });
    connect(m_grid, &TFilterDBGrid::headerMouseDown, this,
            [this](int, const QString &fieldName, Qt::MouseButton button, const QPoint &globalPos) {
                headerMouseDown(fieldName, button, globalPos);
            });
    // A header click sorted the record set.
    connect(m_grid, &TFilterDBGrid::beforeScan, this, [this] { TDataPropForm::setOwnerScanning(this, true); });
    // The scan changed the tab's sort, so the status panels, command states and saved tab settings
    // are brought up to date.
    connect(m_grid, &TFilterDBGrid::afterScan, this, [this] {
        TDataPropForm::setOwnerScanning(this, false);
        updateStatus();
        updateCommandStates();
        autoSaveTabs();
    });
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The grid reports where its rows were clicked, in the coordinates of the rows' area.
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The captions are renamed before showing so the menu names the row under the cursor.
        updateGridPopup();
        m_gridPopup->popup(m_grid->viewport()->mapToGlobal(pos));
    });
}

// With no current tab the buttons do nothing; 5 and any value outside 0 to 4 go to the last row.
void TTimForm::pageGrid(int move)
{
    if (!m_current)
        return;
    switch (move) {
    case 0: m_grid->first(); break;
    case 1: m_grid->priorPage(); break;
    case 2: m_grid->prior(); break;
    case 3: m_grid->next(); break;
    case 4: m_grid->nextPage(); break;
    default: m_grid->last(); break;
    }
    updateGridPopup();
}

void TTimForm::updateGridPopup()
{
    // The ID stays empty when there is no tab, the table is closed or it has no rows, which
    // disables the three items.
    const QString id = m_current && m_current->isActive() && !m_current->isEmpty() ? m_grid->currentId().toString() : QString();
    // For ID 42 the caption is "Open 42..."; with no ID it is "Open...".
    auto caption = [&id](const QString &text) { return id.isEmpty() ? text + QStringLiteral("...") : text + QLatin1Char(' ') + id + QStringLiteral("..."); };
    action(QStringLiteral("PopupOpenItem"))->setText(caption(QStringLiteral("Open")));
    action(QStringLiteral("PopupViewDetailItem"))->setText(caption(QStringLiteral("View Detail")));
    action(QStringLiteral("PopupPrintItem"))->setText(caption(QStringLiteral("Print")));
    for (const QString &name : {QStringLiteral("PopupOpenItem"), QStringLiteral("PopupViewDetailItem"), QStringLiteral("PopupPrintItem")}) {
        QAction *item = action(name);
        // An item is enabled only when there is a row and its "kestAvailable" property is true.
        item->setEnabled(!id.isEmpty() && item->property("kestAvailable").toBool());
    }
}

void TTimForm::showDataProperties(int page)
{
    if (!m_current || !m_current->isActive())
        return;
    // The dialog's name joins "KestView" and the current tab's label, so tabs with different
    // labels get different names.
    ShowDataProperties(this, QStringLiteral("KestView") + m_tabs->LabelAt(currentTab()), 0, page,
                       nullptr, nullptr, m_current);
}

// --- quick sort and filter

void TTimForm::headerMouseDown(const QString &fieldName, Qt::MouseButton button, const QPoint &globalPos)
{
    // Only right clicks on a named column open the menu; left and shift clicks are left to the
    // grid, which sorts on its own.
    if (button != Qt::RightButton || fieldName.isEmpty() || !m_current)
        return;
    QMenu *menu = quickSortFilterMenu(fieldName);
    // A new menu is made on every right click, so it deletes itself once closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

QMenu *TTimForm::quickSortFilterMenu(const QString &fieldName)
{
    // The menu is parented to the window; with no current table it comes back empty.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("QuickSortFilt"));
    if (!m_current)
        return menu;
    // The choices decide the captions, the help topics kept in each action's data, and whether the
    // filter item removes or adds a filter.
    const QuickSortFilter::Choices choices = QuickSortFilter::choicesFor(*m_current, fieldName);
    QAction *sort = menu->addAction(choices.sortText());
    sort->setObjectName(QStringLiteral("QuickSortItem"));
    sort->setData(choices.sortHelpTopic());
    connect(sort, &QAction::triggered, this, [this, fieldName] { quickSort(fieldName); });
    QAction *filter = menu->addAction(choices.filterText());
    filter->setObjectName(QStringLiteral("QuickFilterItem"));
    filter->setData(choices.filterHelpTopic());
    if (choices.removeFilter)
        connect(filter, &QAction::triggered, this, [this, fieldName] { quickRemoveFilter(fieldName); });
    else
        connect(filter, &QAction::triggered, this, [this, fieldName] {
            // The item can be triggered after the tab changed, so the current table is checked
            // again when it runs.
            if (!m_current)
                return;
            const auto result = TFilterDefForm::edit(QuickSortFilter::addFilterRequest(*m_current, fieldName), this);
            // An empty result means the filter dialog was cancelled and the definition stays as it
            // was.
            if (!result)
                return;
            QuickSortFilter::addFilter(*m_current, *result);
            // The new definition was applied here, so the grid is shown from its top.
            refreshView(ShowNewDefinition);
        });
    return menu;
}

void TTimForm::quickSort(const QString &fieldName)
{
    if (!m_current)
        return;
    QuickSortFilter::toggleSort(*m_current, fieldName);
    refreshView(ShowNewDefinition);
}

void TTimForm::quickRemoveFilter(const QString &fieldName)
{
    if (!m_current)
        return;
    QuickSortFilter::removeFilter(*m_current, fieldName);
    refreshView(ShowNewDefinition);
}

// --- File

void TTimForm::saveAsCommand()
{
    if (!m_current)
        return;
    QString selected = CsvFilter;
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Save As"), QString(),
                                                      CsvFilter + QStringLiteral(";;"), &selected);
    if (file.isEmpty())
        return;
    // "report" becomes "report.csv" while "report.CSV" is kept, since the check ignores case; 2 is
    // the index saveAs accepts.
    saveAs(file.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ? file : file + QStringLiteral(".csv"), 2);
}

bool TTimForm::saveAs(const QString &fileName, int filterIndex)
{
    // Any index other than 2 is refused by throwing, before the table is checked.
    if (filterIndex != 2)
        throw KestError(QStringLiteral("Unknown file format"));
    if (!m_current)
        return false;
    QString error;
    // The window is marked busy only for the export itself.
    setBusy(true);
    const bool written = ExportCSV(*m_current, fileName, &error);
    setBusy(false);
    // The grid is redrawn whether or not the file was written.
    m_grid->refresh();
    if (!written)
        messageBox(QStringLiteral("Save As"), QStringLiteral("Cannot write the file: ") + fileName + QStringLiteral("\r\r") + error,
                   MsgIconStop);
    return written;
}

void TTimForm::logInCommand()
{
    // The user can decline saving the tab settings and stop the change of user here.
    if (!m_env.changeUser || !confirmSaveTabSettings(QStringLiteral("Log in without saving the changes?")))
        return;
    // Only a return of 1 goes on; any other value leaves the window and the user as they were.
    if (m_env.changeUser() != 1)
        return;
    handleMessage(KestMessage::Reset);
    // The detail window takes on the new user's permissions and name.
    KestWindows::broadcast(KestWindows::Role::Detail, KestMessage::Reset);
}

// --- Format

void TTimForm::applyTitleFont()
{
    QFont title = m_grid->font();
    // A grid font sized in pixels has no point size and gives a 10-point title. A 9-point grid
    // font gives 11: bold at 96 dpi, where the limit is 14, but at 120 dpi only when the grid font
    // is bold, since 11 is not below 11.
    const int size = title.pointSize() > 0 ? title.pointSize() + 2 : 10;
    title.setPointSize(size);
    const qreal dpi = screen() ? screen()->logicalDotsPerInch() : 96.0;
    title.setBold(size < (dpi < 100 ? 14 : 11) || m_grid->font().bold());
    m_title->setFont(title);
}

void TTimForm::fontCommand()
{
    bool ok = false;
    // The dialog starts from the grid's font; cancelling leaves everything unchanged.
    const QFont font = QFontDialog::getFont(&ok, m_grid->font(), this);
    if (ok)
        setGridFont(font);
}

void TTimForm::boldFontCommand()
{
    QFont font = m_grid->font();
    font.setBold(!font.bold());
    setGridFont(font);
}

// The grid's font is the user's: kept in the window's registry section, with
// the title line following it.
void TTimForm::setGridFont(const QFont &font)
{
    m_grid->setFont(font);
    TStoredFont stored;
    stored.font = font;
    stored.write(*m_env.registry, ViewSection, QStringLiteral("Grid"));
    applyTitleFont();
    // The Bold menu check follows the font, also when it came from the font dialog.
    action(QStringLiteral("BoldFontItem"))->setChecked(font.bold());
    refreshView(Redisplay);
}

void TTimForm::toggleRowLines()
{
    TFDBGridOptions options = m_grid->Options();
    // The checked state the menu item already holds is used, not a flip of the grid's option, so
    // item and grid stay alike.
    options.setFlag(TFDBGridOption::gridRowLines, action(QStringLiteral("RowLinesItem"))->isChecked());
    m_grid->setOptions(options);
    m_grid->redisplay();
}

void TTimForm::toggleColumnLines()
{
    TFDBGridOptions options = m_grid->Options();
    options.setFlag(TFDBGridOption::gridColLines, action(QStringLiteral("ColumnLinesItem"))->isChecked());
    m_grid->setOptions(options);
    m_grid->redisplay();
}

void TTimForm::toggleAutosize()
{
    // The grid's own squeeze state is flipped, and both the Autosize item and the Size button are
    // set to match.
    const bool on = !m_grid->SqueezeColumns();
    m_grid->setSqueezeColumns(on);
    action(QStringLiteral("AutosizeItem"))->setChecked(on);
    action(QStringLiteral("SizeButton"))->setChecked(on);
    fitWidthNow();
}

void TTimForm::toggleFitWidth()
{
    setFitWidth(action(QStringLiteral("FitWidthItem"))->isChecked());
}

void TTimForm::setFitWidth(bool on)
{
    // The flag is kept so later layout changes can fit again; the menu check is set for callers
    // that don't come from the menu.
    m_fitWidth = on;
    action(QStringLiteral("FitWidthItem"))->setChecked(on);
    fitWidthNow();
}

// --- View

void TTimForm::toggleToolBar()
{
    m_toolBar->setVisible(action(QStringLiteral("ToolbarItem"))->isChecked());
}

void TTimForm::toggleStatusBar()
{
    statusBar()->setVisible(action(QStringLiteral("StatusBarItem"))->isChecked());
}

void TTimForm::toggleLargeButtons()
{
    setLargeButtons(action(QStringLiteral("LargeButtonsItem"))->isChecked());
}

void TTimForm::refreshCommand()
{
    refreshView(RereadRecords);
}

void TTimForm::reloadCommand()
{
    refreshView(ReapplyDefinition);
}

// --- Help, start-up windows, Window

void TTimForm::openHelp()
{
    // With no help file configured the command does nothing.
    if (!m_env.helpFile.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_env.helpFile));
}

void TTimForm::showWelcome()
{
    if (m_env.showWelcome)
        m_env.showWelcome(this, false);
}

void TTimForm::showReadme()
{
    if (m_env.showReadme)
        m_env.showReadme(this, false);
}

void TTimForm::showLookupEditor(const QString &lookupName)
{
    if (!m_env.lookupCache)
        return;
    // Without a permission object the editor gets level -1.
    TLookupForm::Show(*m_env.lookupCache, m_env.permission ? m_env.permission->level() : -1, lookupName, this);
}

void TTimForm::showRules()
{
    const auto &open = FieldRuleHooks::hooks().openRulesWindow;
    // The rules window is opened on the log table with an empty second argument, and only when
    // both the hook and the catalog exist.
    if (open && m_env.catalog)
        open(m_env.catalog->tableName(CatalogTable::Log), QString(), this);
}

qint64 TTimForm::currentWorkRequestId() const
{
    if (!m_current || !m_current->isActive() || m_current->isEmpty())
        return 0;
    bool ok = false;
    // An ID that is not a whole number gives 0, which the callers treat as no row.
    const qint64 id = m_grid->currentId().toLongLong(&ok);
    return ok ? id : 0;
}

void TTimForm::newWorkRequest()
{
    // Needs the edit-records right; the "-1" ID asks the detail window for a new work request.
    if (m_env.openDetail && m_env.permission && m_env.permission->hasRight(RightEditRecords))
        m_env.openDetail(this, QStringLiteral("-1"), true, m_current);
}

void TTimForm::openWorkRequest()
{
    const qint64 id = currentWorkRequestId();
    // A missing row (ID 0) opens nothing.
    if (m_env.openDetail && id != 0)
        m_env.openDetail(this, QString::number(id), true, m_current);
}

void TTimForm::followInDetailWindow()
{
    // A detail window that is open but not the one the user works in shows
    // the row clicked, once per new work request.
    const qint64 id = currentWorkRequestId();
    // The same work request is not sent twice in a row, so moving within one row or re-clicking it
    // does not reload the detail window.
    if (!m_env.openDetail || id == 0 || id == m_lastDetailId)
        return;
    // A detail window the user is working in is not pulled to another record.
    if (m_env.detailWindowActive && m_env.detailWindowActive())
        return;
    // The ID is remembered only after a successful open, so a failed open is tried again on the
    // next row change.
    if (m_env.openDetail(this, QString::number(id), false, m_current))
        m_lastDetailId = id;
}

void TTimForm::showChangeHistory()
{
    if (m_env.showChangeHistory)
        m_env.showChangeHistory(this, currentWorkRequestId(), true);
}

void TTimForm::showCustomizeWorkRequest()
{
    if (m_env.customizeWorkRequest)
        m_env.customizeWorkRequest(this, m_mainTable.get());
}

void TTimForm::showPeopleEditor()
{
    if (m_env.catalog)
        showLookupEditor(m_env.catalog->tableName(CatalogTable::People));
}

void TTimForm::showFieldSetup()
{
    if (!m_env.catalog)
        return;
    // An open lookup editor is shown again on its own table instead of being switched to another.
    if (TLookupForm *open = TLookupForm::instance(); open && open->editor().cache()) {
        showLookupEditor(open->editor().cache()->TableName());
        return;
    }
    const QStringList lookups = m_env.catalog->lookupTablesWithCustom();
    // With no lookup tables nothing opens.
    if (!lookups.isEmpty())
        showLookupEditor(lookups.first());
}

void TTimForm::showBackupReminder()
{
    // Only administrators get the reminder.
    if (m_env.showBackupReminder && isAdministrator())
        m_env.showBackupReminder(this, false);
}

void TTimForm::minimizeAll()
{
    // Hidden top-level windows are skipped so they are not shown in minimized form.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible())
            window->showMinimized();
}
