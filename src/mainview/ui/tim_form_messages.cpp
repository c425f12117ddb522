// What the main window does on the messages other windows and the watch
// timer send it, its refresh modes and its status bar.

#include "mainview/ui/tim_form.h"
#include "mainview/ui/toolbar_glyphs.h"

#include "core/changed_records_notice.h"
#include "core/trace.h"
#include "core/window_message.h"
#include "database/catalog.h"
#include "mainview/main_view_status.h"
#include "mainview/quil_tab_list.h"
#include "mainview/tab_settings_store.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/table.h"
#include "recordsets/base_sets.h"
#include "recordsets/filter_table.h"
#include "recordsets/ui/filter_db_grid.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QScopeGuard>
#include <QTabBar>

// Dispatches a message from another window to the refresh it needs; codes not listed are ignored.
void TTimForm::handleMessage(KestMessage code)
{
    switch (code) {
    case KestMessage::ColumnsChanged:
        // New columns are copied to the other tabs before the grid redraws, then saved and the
        // window is refitted to the new column widths.
        copyLooksToAllTabs();
        m_grid->redisplay();
        autoSaveTabs();
        fitWidthNow();
        break;
    case KestMessage::SortsChanged:
    case KestMessage::CrosstabChanged:
    case KestMessage::FilterChanged:
        // Sort, crosstab and filter changes all show the definition applied by the Data Properties
        // dialog.
        showAppliedDefinition();
        break;
    case KestMessage::FieldSetupChanged:
        // Field setup changes first update the labels the rules use, then the current tab takes
        // the main table's looks before they go to the other tabs.
        applyRuleLabels();
        if (m_current)
            m_current->CopyFieldLooks(*m_mainTable, false);
        copyLooksToAllTabs();
        m_grid->redisplay();
        break;
    case KestMessage::Reset:
        // Reset rebuilds the rights-dependent menus, reloads the user's tabs and reads the records
        // again.
        buildAdminMenu();
        buildHelpMenu();
        loadUserTabs();
        refreshView(RereadRecords);
        break;
    case KestMessage::RecordsChanged:
        otherUsersChanged();
        break;
    case KestMessage::TimeValuesChanged:
        timeValuesChanged();
        break;
    case KestMessage::HintsChanged:
        rebuildTabStrip();
        break;
    case KestMessage::CloseChangeTable:
        // Only an open change table is closed.
        if (m_changeTable && m_changeTable->isActive())
            m_changeTable->close();
        break;
    default:
        break;
    }
}

// The Data Properties dialog applied a new definition to the current tab and
// read its records again: the columns' looks go to every tab and the grid
// starts at the top of the new set.
void TTimForm::showAppliedDefinition()
{
    copyLooksToAllTabs();
    refreshView(ShowNewDefinition);
}

// Under shared columns, makes the current tab's looks the user's column list and applies them to
// every other open tab; nothing is done without a current tab or when tabs keep private columns.
void TTimForm::copyLooksToAllTabs()
{
    if (!m_current)
        return;
    // Shared columns: the current tab's columns become the user's column
    // list, and every other tab shows them.
    if (m_tabs->PrivateColumns())
        return;
    if (m_mainTable && m_mainTable->isActive()) {
        // The main table takes the current tab's looks so that it can be saved as the shared
        // columns.
        m_mainTable->CopyFieldLooks(*m_current, true);
        if (m_env.userSettings) {
            // Saves the shared columns and reads them back from the user settings, so that the tab
            // list holds exactly what was stored.
            m_tabStore->saveSharedColumns(*m_mainTable);
            m_tabs->setSharedColumns(TTabSettingsStore::readSharedColumns(*m_env.userSettings));
        }
    }
    for (int k = 0; k < m_tabs->Count(); ++k) {
        TFilterTable *table = m_tabs->TableAt(k);
        // Closed tabs and the current tab are skipped; the current tab already has these looks.
        if (table && table != m_current && table->isActive())
            m_tabs->ApplySharedColumns(*table);
    }
}

// Refreshes every tab's records that other users changed, using the ids in the shared change
// notice.
void TTimForm::otherUsersChanged()
{
    ChangedRecordsNotice &notice = changedRecordsNotice();
    // A disabled or refreshing window takes the list later: the list stays
    // until every window took it.
    if (!isEnabled() || m_refreshing || m_busy)
        return;
    const QList<qint64> ids = notice.ids();
    // The notice is marked taken before the empty check, so an empty list is also taken off this
    // window.
    notice.markTaken(KestWindows::Role::Main);
    if (ids.isEmpty() || !m_tabs)
        return;

    setBusy(true);
    auto done = qScopeGuard([this] { setBusy(false); });
    bool changed = false;
    for (int k = 0; k < m_tabs->Count(); ++k) {
        TFilterTable *table = m_tabs->TableAt(k);
        // Dormant tables are refreshed too; only closed ones are skipped.
        if (!table || !(table->isActive() || table->Dormant()))
            continue;
        try {
            // The refresh is called before the || so every tab is refreshed even after one has
            // reported a change.
            changed = table->RefreshRecords(ids) || changed;
        } catch (const KestError &error) {
            trace(QStringLiteral("Main view"), QStringLiteral("Refresh of changed records: ") + error.message());
            // A failed refresh counts as a change, so the grid is refreshed from whatever the
            // table holds.
            changed = true;
        }
    }
    // An unsorted, unfiltered set shows changed values in place even when
    // the set itself did not change.
    if (changed || (m_current && !m_current->SortOrFilter())) {
        m_grid->refresh();
        updateStatus();
    }
}

// Decides how far to refresh after time values changed: the definition is reapplied only when the
// current set sorts on, or has a condition on, due date, days overdue, days left or overdue, since
// then the order or the membership can change; otherwise a redisplay is enough.
void TTimForm::timeValuesChanged()
{
    if (!m_current)
        return;
    const TFieldNames &names = m_env.catalog->fields();
    bool dependent = false;
    for (const QString &field : {names.dueDate, names.daysOverdue, names.daysLeft, names.overdue}) {
        if (m_current->IsSortField(field) || m_current->HasFieldCondition(field, true))
            dependent = true;
    }
    refreshView(dependent ? ReapplyDefinition : Redisplay);
}

// Refreshes the current tab in one of four modes, with a busy cursor. The m_refreshing flag drops
// calls made while a refresh is under way, and the scope guard clears it and the busy state even
// when an error is thrown.
void TTimForm::refreshView(RefreshMode mode)
{
    if (!m_current || m_refreshing)
        return;
    m_refreshing = true;
    setBusy(true);
    auto done = qScopeGuard([this] {
        setBusy(false);
        m_refreshing = false;
    });
    if (QAction *button = action(QStringLiteral("RefreshButton")))
        button->setChecked(true);
    try {
        switch (mode) {
        case RereadRecords:
            // Blocking the grid keeps it from refreshing while the table reads again; it refreshes
            // once afterwards.
            m_grid->setBlockRefresh(true);
            if (m_current->isActive())
                m_current->refresh();
            m_grid->setBlockRefresh(false);
            m_grid->refresh();
            break;
        case ReapplyDefinition:
            // The grid lets go of the table while the definition is rebuilt and binds to it again
            // afterwards.
            m_grid->setTable(nullptr);
            m_current->RefreshDefinition();
            m_grid->setTable(m_current);
            break;
        case ShowNewDefinition:
            // The grid reads the columns and the first page of the set in force.
            m_grid->first();
            break;
        case Redisplay:
            m_grid->redisplay();
            break;
        }
    } catch (const KestError &error) {
        // The error is logged and rethrown; the grid is unblocked first so that it can refresh
        // again.
        m_grid->setBlockRefresh(false);
        trace(QStringLiteral("Main view"), QStringLiteral("Refresh: ") + error.message());
        throw;
    }
    if (QAction *button = action(QStringLiteral("RefreshButton")))
        button->setChecked(false);
    // Only after a successful refresh are the tabs saved, the status and commands updated and the
    // width refitted.
    autoSaveTabs();
    updateStatus();
    updateCommandStates();
    fitWidthNow();
}

void TTimForm::setBusy(bool busy)
{
    // The equality check makes each override cursor set here have exactly one restore.
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // "busy" stays in the count panel until updateStatus writes the count again.
        m_countPanel->setText(QStringLiteral("busy"));
    } else {
        QApplication::restoreOverrideCursor();
    }
}

QString TTimForm::countPanelText() const
{
    return m_countPanel->text();
}

bool TTimForm::filterIndicatorLit() const
{
    return m_current && MainViewStatus::isFiltered(*m_current);
}

bool TTimForm::sortIndicatorLit() const
{
    return m_current && MainViewStatus::isSorted(*m_current);
}

QString TTimForm::baseSetPanelText() const
{
    return m_baseSetPanel->text();
}

void TTimForm::updateStatus()
{
    // With no open table every status panel is cleared.
    if (!m_current || !m_current->isActive()) {
        m_countPanel->clear();
        m_filterPanel->clear();
        m_sortPanel->clear();
        m_baseSetPanel->clear();
        return;
    }
    const bool filtered = filterIndicatorLit();
    qint64 total = 0;
    if (filtered) {
        try {
            // Of the records the user may see: a restricted user learns no more.
            total = m_mainTable && m_mainTable->isActive() ? m_mainTable->RestrictedCount() : 0;
        } catch (const KestError &) {
            total = 0;
        }
    }
    m_countPanel->setText(MainViewStatus::countText(m_current->RecNum(), filtered, total));
    m_filterPanel->setPixmap(filtered ? toolbarGlyph(ToolbarGlyph::Filter).pixmap(16) : QPixmap());
    m_sortPanel->setPixmap(sortIndicatorLit() ? toolbarGlyph(ToolbarGlyph::Sort).pixmap(16) : QPixmap());
    // The base set name is shown only when the index is within the names list; otherwise the panel
    // is emptied.
    const int baseSet = BaseSetOf(*m_current);
    const QStringList names = BaseSetNames(*m_current);
    m_baseSetPanel->setText(baseSet >= 0 && baseSet < names.size() ? MainViewStatus::baseSetText(names.at(baseSet))
                                                                   : QString());
}

void TTimForm::updateScanStatus(TFilterTable &table)
{
    // Scans of tabs that are not shown are ignored.
    if (&table != m_current)
        return;
    m_countPanel->setText(MainViewStatus::scanText(table.percentPosition(), false));
    // repaint() paints at once, so the percentage is shown while the scan keeps the event loop
    // busy.
    m_countPanel->repaint();
}

void TTimForm::fitWidthNow()
{
    if (!m_fitWidth || !m_grid)
        return;
    // Widens or narrows the window so the grid's columns just fit; for example, columns 600 wide,
    // margins 4+4+8, a 10-pixel frame and a 17-pixel scroll bar give a width of 643.
    const int frame = width() - centralWidget()->width();
    const int margins = centralWidget()->contentsMargins().left() + centralWidget()->contentsMargins().right() + 8;
    resize(m_grid->totalColumnWidth() + margins + frame + m_grid->verticalScrollBar()->sizeHint().width(), height());
}
