/*
 * Builds and runs the main work-request window: a tab bar beside a title line and filter grid,
 * with status panels below. The constructor works in a fixed order: widgets, then the read-only
 * main table, then the tab list and tab settings store, then window settings and the user's tabs,
 * and finally finishCreation, which registers the window and emits ready. Startup halt stages 3
 * and 4 stop construction early and set m_haltRequested. Custom message events go to
 * handleMessage. Closing first lets detail windows and the tab settings refuse, then writes the
 * window settings.
 */
#include "mainview/ui/tim_form.h"

#include "mainview/field_rule_hooks.h"

#include "access/login_session.h"
#include "access/permission.h"
#include "core/registry.h"
#include "core/settings_store.h"
#include "core/startup_state.h"
#include "core/trace.h"
#include "core/window_placement.h"
#include "core/connection_notice.h"
#include "core/ini_memo.h"
#include "core/window_message.h"
#include "database/catalog.h"
#include "mainview/quil_tab_list.h"
#include "mainview/tab_display_settings.h"
#include "mainview/tab_settings_store.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/field.h"
#include "platform/ui/window_geometry.h"
#include "recordsets/filter_table.h"
#include "recordsets/ui/filter_db_grid.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The registry section holding this window's grid, bar and geometry settings.
const QString ViewSection = QStringLiteral("KestView");

} // namespace

TTimForm::TTimForm(const TMainViewEnvironment &environment, QWidget *parent)
    : QMainWindow(parent)
    , m_env(environment)
{
    setObjectName(QStringLiteral("TimForm"));
    setWindowTitle(QStringLiteral("- KestView"));
    // The window is not deleted when closed; whoever created it keeps ownership.
    setAttribute(Qt::WA_DeleteOnClose, false);

    // The grid and actions must exist before readWindowSettings, which looks actions up by name
    // and shows or hides the tool bar.
    buildCentre();
    buildStatusBar();
    buildMenus();
    buildToolBar();

    openMainTable();
    // Halting at stage 3 leaves m_tabs and m_tabStore null, which is why currentTab and the
    // destructor test m_tabs.
    if (startupState().haltStage == 3) {
        m_haltRequested = true;
        return;
    }

    m_changeTable = std::make_unique<Engine::Table>(m_env.database, m_env.catalog->tableName(CatalogTable::LogChg));
    m_tabs = std::make_unique<TQuilTabList>(m_env.database);
    m_tabs->setTableName(m_env.catalog->tableName(CatalogTable::Log));
    // Each table the tab list creates passes through prepareTabTable before use.
    m_tabs->OnCreateTable = [this](TFilterTable &table) { prepareTabTable(table); };
    TTabSettingsEnvironment tabEnvironment;
    tabEnvironment.database = m_env.database;
    tabEnvironment.people = m_env.login ? m_env.login->peopleTable() : nullptr;
    tabEnvironment.catalog = m_env.catalog;
    tabEnvironment.permission = m_env.permission;
    tabEnvironment.userSettings = m_env.userSettings;
    tabEnvironment.defaultTabSettingsFile = m_env.defaultTabSettingsFile;
    // Without a login, storeUserSettings is left unset.
    if (TLoginSession *login = m_env.login)
        tabEnvironment.storeUserSettings = [login] { return login->storeUserSettings(); };
    m_tabStore = std::make_unique<TTabSettingsStore>(tabEnvironment);

    readWindowSettings();
    loadUserTabs();
    // Stage 4 halts after the tabs load but before the window is registered or ready is emitted.
    if (startupState().haltStage == 4) {
        m_haltRequested = true;
        return;
    }
    finishCreation();
}

TTimForm::~TTimForm()
{
    // The window leaves the registry first, then the grid is detached before the tab tables are
    // forgotten and cleared.
    KestWindows::remove(this);
    if (m_grid)
        m_grid->setTable(nullptr);
    if (m_tabs) {
        forgetTabTables();
        m_tabs->Clear();
    }
}

void TTimForm::buildCentre()
{
    auto *frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("FrameTab"));
    m_frameLayout = new QGridLayout(frame);
    m_frameLayout->setContentsMargins(2, 2, 2, 2);
    m_frameLayout->setSpacing(0);

    m_tabBar = new QTabBar(frame);
    m_tabBar->setObjectName(QStringLiteral("NoteBook"));
    m_tabBar->setExpanding(false);
    m_tabBar->setDocumentMode(true);
    // m_switching suppresses switches while code changes the index itself; -1 (an empty bar) and
    // the tab already current are ignored.
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_switching && index >= 0 && index != currentTab())
            switchToTab(index);
    });

    auto *gridFrame = new QWidget(frame);
    gridFrame->setObjectName(QStringLiteral("FrameGrid"));
    auto *layout = new QVBoxLayout(gridFrame);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(2);
    m_title = new QLineEdit(gridFrame);
    m_title->setObjectName(QStringLiteral("TitlePanel"));
    m_title->setFrame(false);
    connect(m_title, &QLineEdit::editingFinished, this, &TTimForm::titleEdited);
    layout->addWidget(m_title);

    m_grid = new TFilterDBGrid(gridFrame);
    m_grid->setObjectName(QStringLiteral("Grid"));
    configureGrid();
    layout->addWidget(m_grid, 1);
    m_frameLayout->addWidget(gridFrame, 1, 1);
    m_frameLayout->setRowStretch(1, 1);
    m_frameLayout->setColumnStretch(1, 1);
    // The bar starts on top; applyTabStyle may move it when the settings are read.
    placeTabBar(TTabDisplaySettings::Top);
    setCentralWidget(frame);
}

// The tab strip sits on the side its display style names.
void TTimForm::placeTabBar(int style)
{
    // The bar is removed before being re-added, so a style change never leaves it in two cells.
    // The grid stays at (1,1), with the bar in the row or column beside it.
    m_frameLayout->removeWidget(m_tabBar);
    switch (style) {
    case TTabDisplaySettings::Left:
        m_frameLayout->addWidget(m_tabBar, 1, 0, Qt::AlignTop);
        break;
    case TTabDisplaySettings::Right:
        m_frameLayout->addWidget(m_tabBar, 1, 2, Qt::AlignTop);
        break;
    case TTabDisplaySettings::Bottom:
        m_frameLayout->addWidget(m_tabBar, 2, 1, Qt::AlignLeft);
        break;
    default:
        m_frameLayout->addWidget(m_tabBar, 0, 1, Qt::AlignLeft);
        break;
    }
}

void TTimForm::buildStatusBar()
{
    auto *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusPanel"));
    const QFontMetrics metrics(font());
    auto panel = [&](const QString &name, int width) {
        auto *label = new QLabel(bar);
        label->setObjectName(name);
        label->setTextFormat(Qt::PlainText); // counts and record-set names, shown as written
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setMinimumWidth(width);
        bar->addWidget(label);
        return label;
    };
    // The width fits "000000000000 of Sel" plus 8 pixels of padding.
    m_countPanel = panel(QStringLiteral("CountPanel"),
                         metrics.horizontalAdvance(QStringLiteral("000000000000 of Sel")) + 8);
    m_filterPanel = panel(QStringLiteral("FilterPanel"), 24);
    m_sortPanel = panel(QStringLiteral("SortPanel"), 24);
    m_baseSetPanel = panel(QStringLiteral("BaseSetPanel"), metrics.horizontalAdvance(QStringLiteral("All Open Records")) + 8);

    m_connectionPanel = new QLabel(bar);
    m_connectionPanel->setObjectName(QStringLiteral("ConnectionPanel"));
    m_connectionPanel->setTextFormat(Qt::PlainText);
    m_connectionPanel->setFrameShape(QFrame::Panel);
    m_connectionPanel->setFrameShadow(QFrame::Sunken);
    // Stretch 1 gives the connection panel the rest of the bar.
    bar->addWidget(m_connectionPanel, 1);
    const auto showConnection = [this](const QString &text) {
        m_connectionPanel->setText(text);
        m_connectionPanel->setVisible(!text.isEmpty());
    };
    connect(&connectionNotice(), &ConnectionNotice::changed, this, showConnection);
    // This is called once here so the panel shows the current notice, since the signal only
    // reports later changes; empty text hides the panel.
    showConnection(connectionNotice().text());
}

QString TTimForm::connectionPanelText() const
{
    return m_connectionPanel->text();
}

bool TTimForm::connectionPanelShown() const
{
    // isHidden does not depend on the window being shown, unlike isVisible.
    return !m_connectionPanel->isHidden();
}

void TTimForm::openMainTable()
{
    const QString logName = m_env.catalog->tableName(CatalogTable::Log);
    m_mainTable = std::make_unique<TFilterTable>(m_env.database, logName);
    m_mainTable->setReadOnly(true);
    // The main table stands for the whole work-request table: the user's
    // restriction does not make it scan, and its count is the unfiltered total.
    m_mainTable->BlockScanning = true;
    // If opening fails, the error is traced and the window carries on.
    try {
        m_mainTable->open();
        applySystemColumns();
    } catch (const KestError &error) {
        // Tabs still open on their own; only the shared field looks are missing.
        trace(QStringLiteral("Main view"), QStringLiteral("Cannot open ") + logName + QStringLiteral(": ") + error.message());
    }
}

// The work-request fields' looks every tab copies: readable labels, and the
// installation's column list with its display widths ("Log:DefaultColumns"
// of the system settings, one key per field, the width as value).
void TTimForm::applySystemColumns()
{
    m_mainTable->ApplyColumns();
    applyRuleLabels();
    if (m_env.applyDefaultWidths)
        m_env.applyDefaultWidths(*m_mainTable);
    if (!m_env.systemSettings)
        return;
    // Entries naming no field of the table are skipped, and a width of 0 or less keeps the field's
    // width.
    const QList<TTabColumn> columns = TTabSettingsStore::readSharedColumns(*m_env.systemSettings);
    QStringList names;
    for (const TTabColumn &column : columns) {
        Engine::Field *field = m_mainTable->findField(column.fieldName);
        if (!field)
            continue;
        if (column.displayWidth > 0)
            field->setDisplayWidth(column.displayWidth);
        names << field->fieldName();
    }
    // An empty list keeps the columns from the first ApplyColumns.
    if (!names.isEmpty()) {
        m_mainTable->Columns = names;
        m_mainTable->ApplyColumns();
    }
}

// The field rules' labels (and hidden fields) on the shared field looks.
void TTimForm::applyRuleLabels()
{
    // The hook may be unset, and it runs only on an open table, which a failed open does not
    // leave.
    if (const auto &apply = FieldRuleHooks::hooks().applyLabels; apply && m_mainTable && m_mainTable->isActive())
        apply(*m_mainTable, m_mainTable->tableName());
}

void TTimForm::readWindowSettings()
{
    TSettingsStore &registry = *m_env.registry;
    m_grid->IniOpen(registry, ViewSection);
    m_fitWidth = registry.ReadBool(ViewSection, QStringLiteral("FitPage"), false);
    action(QStringLiteral("FitWidthItem"))->setChecked(m_fitWidth);
    action(QStringLiteral("RowLinesItem"))->setChecked(m_grid->Options().testFlag(TFDBGridOption::gridRowLines));
    action(QStringLiteral("ColumnLinesItem"))->setChecked(m_grid->Options().testFlag(TFDBGridOption::gridColLines));
    action(QStringLiteral("AutosizeItem"))->setChecked(m_grid->SqueezeColumns());
    action(QStringLiteral("SizeButton"))->setChecked(m_grid->SqueezeColumns());
    applyTabStyle();

    const TWindowBars bars = TWindowBars::read(registry, *m_env.systemSettings, ViewSection);
    m_toolBar->setVisible(bars.toolPanel);
    statusBar()->setVisible(bars.statusPanel);
    action(QStringLiteral("ToolbarItem"))->setChecked(bars.toolPanel);
    action(QStringLiteral("StatusBarItem"))->setChecked(bars.statusPanel);
    setLargeButtons(bars.largeButtons);
    // A first start opens at a size that shows the default columns.
    resize(1000, 640);
    restoreWindowGeometry(this, registry, ViewSection, true);
}

void TTimForm::writeWindowSettings()
{
    TSettingsStore &registry = *m_env.registry;
    m_grid->IniSave(registry, ViewSection);
    registry.WriteBool(ViewSection, QStringLiteral("FitPage"), m_fitWidth);
    TWindowBars bars;
    // While the window is hidden, its bars report not visible, so "shown" is stored rather than
    // losing the user's choice.
    bars.toolPanel = m_toolBar->isVisible() || !isVisible();
    bars.statusPanel = statusBar()->isVisible() || !isVisible();
    bars.largeButtons = action(QStringLiteral("LargeButtonsItem"))->isChecked();
    bars.write(registry, ViewSection);
    saveWindowGeometry(this, registry, ViewSection, true);
}

void TTimForm::finishCreation()
{
    // The window is registered and marked ready before startup is flagged finished and ready is
    // emitted.
    KestWindows::add(this, KestWindows::Role::Main);
    m_ready = true;
    startupState().startupFinished = true;
    emit ready();
    // The read-me and the welcome open once the window is on screen, the
    // read-me first, each deciding for itself whether it is due.
    QTimer::singleShot(0, this, [this] {
        if (m_env.showReadme)
            m_env.showReadme(this, true);
        if (m_env.showWelcome)
            m_env.showWelcome(this, true);
    });
}

int TTimForm::currentTab() const
{
    return m_tabs ? m_tabs->Current() : -1;
}

bool TTimForm::event(QEvent *event)
{
    // Kest message events are consumed here; all other events go to QMainWindow.
    if (event->type() == KestMessageEvent::eventType()) {
        handleMessage(static_cast<KestMessageEvent *>(event)->code());
        return true;
    }
    return QMainWindow::event(event);
}

void TTimForm::closeEvent(QCloseEvent *event)
{
    // A detail window with a pending edit asks first; its Cancel keeps both open.
    for (QObject *object : KestWindows::windows(KestWindows::Role::Detail)) {
        auto *detail = qobject_cast<QWidget *>(object);
        if (!detail || !detail->isVisible())
            continue;
        detail->close();
        if (detail->isVisible()) {
            event->ignore();
            return;
        }
    }
    // Declining to lose unsaved tab changes keeps the window open with nothing written.
    if (!confirmSaveTabSettings(QStringLiteral("Close without saving the changes?"))) {
        event->ignore();
        return;
    }
    writeWindowSettings();
    // Administrators get the reminder; it opens only when a backup is due.
    if (m_env.showBackupReminder && !m_env.sqlMode && isAdministrator())
        m_env.showBackupReminder(this, true);
    event->accept();
}
