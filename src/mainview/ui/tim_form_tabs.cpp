// The main window's record-set tabs: preparing a tab's table, switching,
// loading and saving the user's tabs, and the tab commands.

#include "mainview/ui/tim_form.h"

#include "access/permission.h"
#include "core/message_box.h"
#include "core/startup_state.h"
#include "core/trace.h"
#include "database/catalog.h"
#include "database/engine_setup.h"
#include "mainview/main_view_status.h"
#include "mainview/quil_tab_list.h"
#include "mainview/tab_display_settings.h"
#include "mainview/tab_settings_store.h"
#include "mainview/ui/new_tab_form.h"
#include "mainview/ui/tab_prop_form.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/table.h"
#include "recordsets/filter_table.h"
#include "recordsets/ui/data_prop_form.h"
#include "recordsets/ui/filter_db_grid.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTextDocument>

void TTimForm::prepareTabTable(TFilterTable &table)
{
    const TFieldNames &names = m_env.catalog->fields();
    table.ChangeTable = m_changeTable.get();
    table.ChangeFieldName = names.changeId;
    table.IDFieldName = names.id;
    table.setReadOnly(true);
    table.setUseQuery(m_env.sqlMode);
    QPointer<TTimForm> self(this);
    table.OnPercentStart = [self](TFilterTable &scanned) {
        if (self)
            self->updateScanStatus(scanned);
    };
    table.OnPercentChange = table.OnPercentStart;
    table.OnSortorFilter = [self](TFilterTable &) {
        if (self)
            self->updateCommandStates();
    };
    table.BeforeScan = [self](TFilterTable &) {
        if (self)
            TDataPropForm::setOwnerScanning(self, true);
    };
    table.AfterScan = [self](TFilterTable &) {
        if (self)
            TDataPropForm::setOwnerScanning(self, false);
    };
    table.SetOwnerEnabled = [self](bool enabled) {
        if (self)
            self->setEnabled(enabled);
    };
}

bool TTimForm::switchToTab(int index)
{
    if (!m_tabs || index < 0 || index >= m_tabs->Count())
        return false;
    if (!isEnabled() || m_switching) {
        QApplication::beep();
        return false;
    }
    // Pending Data Properties changes belong to the tab being left: the dialog
    // asks, and applies them while that tab is still the current one.
    TDataPropForm::retarget(this, QStringLiteral("KestView") + m_tabs->LabelAt(index), m_tabs->TableAt(index));
    m_switching = true;
    setBusy(true);
    auto done = qScopeGuard([this] {
        setBusy(false);
        m_switching = false;
        updateStatus();
        updateCommandStates();
    });

    {
        const QSignalBlocker blocker(m_tabBar);
        m_tabBar->setCurrentIndex(index);
    }
    m_grid->setTable(nullptr);
    TFilterTable *previous = m_current;
    TFilterTable *table = m_tabs->TableAt(index);
    m_title->setText(table->Title());
    m_title->setCursorPosition(0);
    setWindowTitle(MainViewStatus::caption(m_tabs->LabelAt(index)));

    // On a server only the shown tab keeps its table open.
    if (m_env.sqlMode && previous && previous != table && previous->isActive())
        previous->close();

    m_current = table;
    if (!openTabTable(*table, m_tabs->LabelAt(index))) {
        // The tab stays unbound; the user has been told why.
        m_tabs->SetCurrent(index);
        return false;
    }

    m_tabs->SetCurrent(index);
    if (m_mainTable && m_mainTable->isActive())
        table->CopyFieldLooks(*m_mainTable, false);
    m_grid->setTable(table);
    fitWidthNow();
    return true;
}

// Brings the tab's table up: an open one re-reads its records, a dormant one
// wakes, a closed one opens through the database layer, which recovers from
// stale control entries and damaged indexes. Whatever still fails is told to
// the user, and false leaves the tab unbound.
bool TTimForm::openTabTable(TFilterTable &table, const QString &label)
{
    const bool opening = !table.isActive() && !table.Dormant();
    try {
        if (table.isActive()) {
            table.refresh();
        } else if (table.Dormant()) {
            table.setDormant(false);
        } else {
            const EngineSetup::TRecoveryContext recovery{m_env.serverDirectory, startupState().systemSettingsFile};
            if (!EngineSetup::openTableWithRecovery(table, recovery)) {
                // A damaged index was not mended: the user was asked about a
                // repair, and the program ends either way.
                if (m_env.endProgram)
                    m_env.endProgram();
                return false;
            }
        }
        return true;
    } catch (const KestError &error) {
        trace(QStringLiteral("Main view"), QStringLiteral("Cannot open tab ") + label + QStringLiteral(": ") + error.message());
        // Opening, the database layer has already shown an engine error.
        const bool shown = opening && dynamic_cast<const Engine::EngineError *>(&error);
        if (!shown)
            messageBox(QStringLiteral("Cannot Open Database"), QStringLiteral("Cannot open Table.\r\r") + error.message(),
                       MsgIconStop);
        return false;
    }
}

// The Data Properties dialog must not keep a table the tabs are about to free.
void TTimForm::forgetTabTables()
{
    for (int k = 0; k < m_tabs->Count(); ++k)
        TDataPropForm::forgetTable(m_tabs->TableAt(k));
}

void TTimForm::rebuildTabStrip()
{
    const QSignalBlocker blocker(m_tabBar);
    while (m_tabBar->count() > 0)
        m_tabBar->removeTab(0);
    const bool longHints = m_tabStore->labelsInHints();
    for (int k = 0; k < m_tabs->Count(); ++k) {
        const QString label = m_tabs->LabelAt(k);
        m_tabBar->addTab(QLatin1Char(' ') + label + QLatin1Char(' '));
        const QString description = m_tabs->TableAt(k)->Title();
        // Labels and descriptions come from tab files: a hint shows them as written.
        m_tabBar->setTabToolTip(k, Qt::convertFromPlainText(longHints ? label + QLatin1Char('|') + description : description,
                                                            Qt::WhiteSpaceNoWrap));
    }
    m_tabBar->setCurrentIndex(currentTab());
}

void TTimForm::loadUserTabs()
{
    const QSignalBlocker blocker(m_tabBar);
    m_grid->setTable(nullptr);
    m_current = nullptr;
    forgetTabTables();
    m_tabStore->load(*m_tabs);
    rebuildTabStrip();
    if (m_mainTable && m_mainTable->isActive()) {
        for (int k = 0; k < m_tabs->Count(); ++k)
            m_tabs->TableAt(k)->CopyFieldLooks(*m_mainTable, false);
    }
    if (m_tabs->Count() > 0)
        switchToTab(0);
}

void TTimForm::newTab()
{
    if (!TNewTabForm::newTab(*m_tabs, *m_mainTable, this))
        return;
    rebuildTabStrip();
    switchToTab(m_tabs->Current());
}

void TTimForm::modifyTab()
{
    if (currentTab() < 0)
        return;
    m_grid->setTable(nullptr);
    TDataPropForm::forgetTable(m_current);
    const bool changed = TNewTabForm::modifyTab(*m_tabs, *m_mainTable, currentTab(), this);
    if (!changed) {
        m_grid->setTable(m_current);
        return;
    }
    m_current = nullptr;
    rebuildTabStrip();
    switchToTab(m_tabs->Current());
}

void TTimForm::deleteTab()
{
    if (m_tabs->Count() <= 1 || currentTab() < 0)
        return;
    const int index = currentTab();
    m_grid->setTable(nullptr);
    TDataPropForm::forgetTable(m_current);
    if (!TNewTabForm::deleteTab(*m_tabs, index, this)) {
        m_grid->setTable(m_current);
        return;
    }
    m_current = nullptr;
    rebuildTabStrip();
    switchToTab(std::min(index, m_tabs->Count() - 1));
}

void TTimForm::editTitle()
{
    m_title->setFocus();
    m_title->selectAll();
}

void TTimForm::titleEdited()
{
    if (!m_current || m_title->text() == m_current->Title())
        return;
    m_current->SetTitle(m_title->text());
    m_current->raiseChange(TFilterTable::TitleChanged);
    rebuildTabStrip();
    autoSaveTabs();
    updateCommandStates();
}

void TTimForm::reloadTabs()
{
    if (!confirmSaveTabSettings(QStringLiteral("Reload the tabs without saving the changes?")))
        return;
    loadUserTabs();
}

void TTimForm::tabDisplay()
{
    TTabPropForm::edit(m_tabBar, *m_env.registry, this);
    applyTabStyle();
}

void TTimForm::applyTabStyle()
{
    TTabDisplaySettings settings;
    settings.read(*m_env.registry);
    TTabPropForm::apply(m_tabBar, settings);
    placeTabBar(settings.style);
}

void TTimForm::saveTabsCommand()
{
    saveTabSettings();
}

bool TTimForm::saveTabSettings()
{
    if (!m_env.permission || !m_env.permission->hasRight(RightEditRecords))
        return false;
    const bool saved = m_tabStore->save(*m_tabs);
    if (saved)
        m_tabs->ClearModified();
    updateCommandStates();
    return saved;
}

bool TTimForm::tabSettingsChanged() const
{
    return m_tabs && (m_tabs->Modified() || m_tabStore->changedOnLoad());
}

// Saving on the way keeps the change flags: only an explicit save (or the
// save on closing) clears them.
void TTimForm::autoSaveTabs()
{
    if (m_tabStore && m_tabStore->autoSave() && tabSettingsChanged() && m_tabStore->canSave())
        m_tabStore->save(*m_tabs, false);
}

bool TTimForm::confirmSaveTabSettings(const QString &goOnWithoutSaving)
{
    if (!m_tabs || !tabSettingsChanged() || !m_env.permission || !m_env.permission->hasRight(RightEditRecords))
        return true;
    // The user's option to save tab settings automatically answers for him.
    // When that save fails (the store has said why) he decides whether to go
    // on without it: a save that keeps failing must not hold the window open.
    if (m_tabStore->autoSave()) {
        if (saveTabSettings())
            return true;
        return messageBox(QStringLiteral("Confirm Save Tab Settings"),
                          QStringLiteral("The tab settings could not be saved.\r\r") + goOnWithoutSaving,
                          MsgIconQuestion, MsgButtons::YesNo)
            == IdYes;
    }
    const QString file = m_tabStore->sourceFile();
    const QString question = file.isEmpty()
        ? QStringLiteral("Save tab settings changes?")
        : QStringLiteral("Save tab settings changes to ") + QFileInfo(file).fileName() + QStringLiteral("?\r\rFile: ") + file;
    switch (messageBox(QStringLiteral("Confirm Save Tab Settings"), question, MsgIconQuestion, MsgButtons::YesNoCancel)) {
    case IdYes:
        return saveTabSettings();
    case IdNo:
        return true;
    default:
        return false;
    }
}
