/*
 * A window for editing lookup tables, reached through Show, which makes it only while none exists.
 * It has a selector of lookup tables, an index bar and value list on the left, and a record panel
 * on the right. Toolbar commands go to a TLookupEditor. followList keeps the editor on the row the
 * value list shows. Each command ends in updateCommands, which enables actions from the editor's
 * editing and permission state. Field-rule hooks, where set, rule the panel and the save checks.
 * Saves and deletes are announced by messages, which make this window re-read its list and the
 * main window its field settings.
 */
#include "mainview/ui/lookup_form.h"

#include "access/permission.h"
#include "core/message_box.h"
#include "core/window_message.h"
#include "database/catalog.h"
#include "mainview/field_rule_hooks.h"
#include "mainview/lookup_editor.h"
#include "mainview/quil_lookup_cache.h"
#include "mainview/quil_table_cache.h"
#include "mainview/ui/index_tabs.h"
#include "mainview/ui/table_prop_form.h"
#include "controls/table_detail.h"
#include "platform/engine/data_source.h"
#include "platform/engine/field.h"
#include "platform/engine/table.h"
#include "recordsets/filter_grid_model.h"
#include "recordsets/filter_table.h"
#include "recordsets/ui/filter_db_grid.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QToolBar>

namespace {

// The QPointer becomes null when the window is deleted on close, so the next Show builds a new
// one.
QPointer<TLookupForm> theForm;

} // namespace

TLookupForm::TLookupForm(TQuilLookupCache &lookups, int userLevel, QWidget *parent)
    : QMainWindow(parent), m_editor(std::make_unique<TLookupEditor>(lookups, userLevel)), m_userLevel(userLevel),
      m_source(std::make_unique<Engine::DataSource>())
{
    setObjectName(QStringLiteral("LookupAdminView"));
    setWindowFlag(Qt::Window); // a window of its own beside the main window
    setWindowTitle(QStringLiteral("Lookup Tables"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Select field to setup"), central));
    m_selector = new QComboBox(central);
    m_selector->setObjectName(QStringLiteral("TableSelector"));
    m_selector->setMinimumWidth(200);
    top->addWidget(m_selector);
    top->addStretch();
    layout->addLayout(top);

    auto *splitter = new QSplitter(Qt::Horizontal, central);
    auto *left = new QWidget(splitter);
    auto *leftLayout = new QHBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    m_indexBar = new TIndexTabs(left);
    m_indexBar->UseLookupEditorSettings();
    m_grid = new TFilterDBGrid(left);
    m_grid->setObjectName(QStringLiteral("ValueList"));
    m_grid->setInactiveFieldName(QStringLiteral("_Inactive"));
    leftLayout->addWidget(m_indexBar);
    leftLayout->addWidget(m_grid, 1);
    m_detail = new TTableDetail(splitter);
    m_detail->UseLookupEditorSettings();
    splitter->addWidget(left);
    splitter->addWidget(m_detail);
    // The record panel takes any extra width.
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    setCentralWidget(central);

    buildToolbar();

    // The lookups by label; People for administrators.
    const TCatalog &catalog = lookups.catalog();
    QStringList names = catalog.lookupTablesWithCustom();
    // Users at level 0 or below see only the lookup tables.
    if (userLevel > 0)
        names.prepend(catalog.tableName(CatalogTable::People));
    for (const QString &name : names) {
        TQuilTableCache *cache = lookups.CacheFor(name);
        // Names the cache does not serve are left out of the selector.
        if (!cache)
            continue;
        const QString label = cache->DisplayLabel();
        // The shown text is the label, or the name if there is no label; the item data is always
        // the table name.
        m_selector->addItem(label.isEmpty() ? name : label, name);
    }
    connect(m_selector, &QComboBox::activated, this,
            [this](int index) { selectLookup(m_selector->itemData(index).toString()); });
    connect(m_grid, &TFilterDBGrid::rowChanged, this, &TLookupForm::followList);
    connect(m_indexBar, &TIndexTabs::SearchStart, this, [this](const QString &start) {
        // A fresh search from the group's first letter, whatever was typed before.
        m_grid->setFocus();
        // The grid moves only when a nearest value was found; the panel follows either way.
        if (m_grid->gridModel()->page().locateNearest(start))
            m_grid->gridModel()->sync();
        followList();
    });
    resize(760, 480);
    KestWindows::add(this, KestWindows::Role::LookupEditor);
}

TLookupForm::~TLookupForm()
{
    // Runs before the owned data source and editor are destroyed, which happens before the child
    // widgets go, so the panel and grid hold no pointers into them by then.
    m_detail->setDatasource(nullptr);
    m_grid->setTable(nullptr);
}

TLookupForm *TLookupForm::instance()
{
    return theForm.data();
}

TLookupForm *TLookupForm::Show(TQuilLookupCache &lookups, int userLevel, const QString &lookupName, QWidget *parent)
{
    if (!theForm)
        theForm = new TLookupForm(lookups, userLevel, parent);
    // The window is shown even if the lookup could not be opened.
    theForm->selectLookup(lookupName);
    theForm->show();
    theForm->raise();
    theForm->activateWindow();
    return theForm.data();
}

QAction *TLookupForm::action(const QString &objectName) const
{
    // Actions are found by the object names buildToolbar gives them.
    return findChild<QAction *>(objectName);
}

void TLookupForm::buildToolbar()
{
    QToolBar *bar = addToolBar(QStringLiteral("Lookup"));
    bar->setObjectName(QStringLiteral("LookupToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // A null slot leaves the action disabled.
    const auto add = [&](const QString &name, const QString &text, void (TLookupForm::*slot)()) {
        QAction *item = bar->addAction(text);
        item->setObjectName(name);
        if (slot)
            connect(item, &QAction::triggered, this, slot);
        else
            item->setEnabled(false); // its window does not exist yet
        return item;
    };
    add(QStringLiteral("NewButton"), QStringLiteral("New"), &TLookupForm::newRecord);
    add(QStringLiteral("EditButton"), QStringLiteral("Edit"), &TLookupForm::editRecord);
    add(QStringLiteral("SaveButton"), QStringLiteral("Save"), nullptr);
    // Save is added without a slot and connected through a lambda because saveRecord returns bool;
    // updateCommands enables it while editing.
    connect(action(QStringLiteral("SaveButton")), &QAction::triggered, this, [this] { saveRecord(); });
    add(QStringLiteral("CancelButton"), QStringLiteral(" Cancel "), &TLookupForm::cancelRecord);
    add(QStringLiteral("DeleteButton"), QStringLiteral(" Delete "), &TLookupForm::deleteRecord);
    bar->addSeparator();
    add(QStringLiteral("PrintButton"), QStringLiteral("Print"), nullptr);
    add(QStringLiteral("DetailButton"), QStringLiteral("Detail"), nullptr);
    add(QStringLiteral("ReportButton"), QStringLiteral("Report"), nullptr);
    add(QStringLiteral("RulesButton"), QStringLiteral("Rules"),
        FieldRuleHooks::hooks().openRulesWindow ? &TLookupForm::showRules : nullptr);
    add(QStringLiteral("PropsButton"), QStringLiteral("Props"), &TLookupForm::showProperties);
    bar->addSeparator();
    m_showInactive = new QCheckBox(QStringLiteral("Show Inactive"), bar);
    m_showInactive->setObjectName(QStringLiteral("ShowInactive"));
    bar->addWidget(m_showInactive);
    connect(m_showInactive, &QCheckBox::toggled, this, [this](bool on) {
        m_editor->setShowInactive(on);
        refreshList();
    });

    QMenu *view = menuBar()->addMenu(QStringLiteral("&View"));
    QAction *indexBar = view->addAction(QStringLiteral("&Index Bar"));
    indexBar->setObjectName(QStringLiteral("IndexBarItem"));
    indexBar->setCheckable(true);
    indexBar->setChecked(true);
    connect(indexBar, &QAction::toggled, m_indexBar, &QWidget::setVisible);
    QAction *inactive = view->addAction(QStringLiteral("Show In&active"));
    inactive->setObjectName(QStringLiteral("ShowInactiveItem"));
    inactive->setCheckable(true);
    // The two-way link stops after one round, because setting an unchanged checked state emits no
    // toggled.
    connect(inactive, &QAction::toggled, m_showInactive, &QCheckBox::setChecked);
    connect(m_showInactive, &QCheckBox::toggled, inactive, &QAction::setChecked);
}

bool TLookupForm::selectLookup(const QString &lookupName)
{
    // An edit that fails to save keeps the current lookup open.
    if (m_editor->isEditing() && !saveRecord())
        return false;
    if (!m_editor->open(lookupName))
        return false;
    // The selector is matched on the table name, ignoring case.
    const int index = m_selector->findData(m_editor->cache()->TableName(), Qt::UserRole, Qt::MatchFixedString);
    if (index >= 0)
        m_selector->setCurrentIndex(index);
    setWindowTitle(m_editor->cache()->DisplayLabel() + QStringLiteral(" - Lookup Table"));
    // The data source is moved to the new table before the panel is attached to it.
    m_source->setDataset(m_editor->table());
    const QStringList fields = m_editor->shownFields();
    m_detail->setDisplayFields(fields);
    m_detail->setDatasource(m_source.get());
    applyRules();
    refreshList();
    return true;
}

// The table's field rules rule its record panel: labels, hints, case,
// protection and the required markers.
void TLookupForm::applyRules()
{
    if (const auto &apply = FieldRuleHooks::hooks().applyToWindow; apply && m_editor->table())
        apply(*m_editor->table(), rulesTableName(), m_detail);
}

// Rules of a lookup table are kept under the lookup's own name.
QString TLookupForm::rulesTableName() const
{
    return m_editor->cache() ? m_editor->cache()->TableName() : QString();
}

void TLookupForm::showRules()
{
    const auto &open = FieldRuleHooks::hooks().openRulesWindow;
    QWidget *focused = focusWidget();
    QString field;
    if (m_editor->cache()) {
        // At the field whose box has the focus, else the value field.
        field = m_editor->cache()->ValueField();
        // Only the field whose control has the focus can match, so the value field stays the
        // default.
        for (const QString &name : m_editor->shownFields()) {
            if (focused && m_detail->ControlOfField(name) == focused)
                field = name;
        }
    }
    if (open)
        open(rulesTableName(), field, this);
}

void TLookupForm::refreshList()
{
    m_grid->setTable(m_editor->listTable());
    followList();
}

// The record panel shows the row the value list is on.
void TLookupForm::followList()
{
    TFilterTable *list = m_editor->listTable();
    // The guard stops a nested call while one is running. While editing, a row change must not
    // move the editor off the row being edited.
    if (m_following || !list || m_editor->isEditing())
        return;
    m_following = true;
    // On an empty list the editor stays where it is, but the commands are still updated.
    if (!list->isEmpty())
        m_editor->gotoValue(list->fieldByName(m_editor->cache()->ValueField())->asString());
    m_following = false;
    updateCommands();
}

void TLookupForm::updateCommands()
{
    const bool may = m_editor->mayEdit();
    const bool editing = m_editor->isEditing();
    action(QStringLiteral("NewButton"))->setEnabled(may && !editing);
    action(QStringLiteral("EditButton"))->setEnabled(may && !editing);
    action(QStringLiteral("SaveButton"))->setEnabled(editing);
    action(QStringLiteral("CancelButton"))->setEnabled(editing);
    action(QStringLiteral("DeleteButton"))->setEnabled(may && !editing);
    // While editing, the selector and the list are locked so the row cannot change under the edit.
    m_selector->setEnabled(!editing);
    m_grid->setEnabled(!editing);
    // The record panel takes typing only where the user may change the row.
    m_detail->setEnabled(editing || m_editor->mayEditCurrent());
    // The required fields show their markers while the row is edited.
    if (const auto &mark = FieldRuleHooks::hooks().markRequired; mark && m_editor->table() && m_editor->isOpen())
        mark(*m_editor->table(), rulesTableName(), m_detail);
}

void TLookupForm::newRecord()
{
    if (m_editor->newRecord())
        m_detail->setFocus();
    updateCommands();
}

void TLookupForm::editRecord()
{
    m_editor->editRecord();
    updateCommands();
}

bool TLookupForm::saveRecord()
{
    // What the controls hold reaches the fields before the checks read them.
    if (m_editor->isEditing()) {
        // Each link of the data source writes its control's content into its field.
        for (Engine::DataLink *link : m_source->links())
            link->updateData();
    }
    // A field its rule requires, left empty.
    if (m_editor->isEditing() && m_editor->mayEdit()) {
        if (const auto &missing = FieldRuleHooks::hooks().missingRequired) {
            if (const std::optional<QString> label = missing(*m_editor->table(), rulesTableName(), m_detail)) {
                messageBox(QStringLiteral("Blank Record"),
                           QStringLiteral("You must supply a value for '") + *label + QStringLiteral("'."), MsgIconStop);
                updateCommands();
                return false;
            }
        }
        // A field the rules protect from this user, changed all the same.
        if (const auto &protectedChange = FieldRuleHooks::hooks().protectedChange) {
            if (const std::optional<QString> label = protectedChange(*m_editor->table(), rulesTableName())) {
                messageBox(QStringLiteral("Protected Field"),
                           QStringLiteral("You cannot change the '") + *label + QStringLiteral("' field."), MsgIconStop);
                updateCommands();
                return false;
            }
        }
    }
    // The value is read before the save so the list can be placed on it afterwards.
    const QString value = m_editor->currentValue();
    const bool saved = m_editor->save();
    if (saved) {
        announceChange();
        // The list stays on the value just saved.
        if (m_grid->gridModel()->page().locateNearest(value))
            m_grid->gridModel()->sync();
        followList();
    }
    // The commands are updated whether or not the save succeeded.
    updateCommands();
    return saved;
}

void TLookupForm::cancelRecord()
{
    if (!m_editor->isEditing())
        return;
    // Any answer but Yes keeps the edit.
    if (messageBox(QStringLiteral("Confirm Cancel Changes"), QStringLiteral("Cancel changes to this record?"),
                   MsgIconQuestion, MsgButtons::YesNo)
        != IdYes)
        return;
    m_editor->cancel();
    updateCommands();
}

void TLookupForm::deleteRecord()
{
    const TLookupEditor::DeleteOutcome outcome = m_editor->deleteCurrent();
    // Other outcomes change nothing and announce nothing.
    if (outcome == TLookupEditor::DeleteOutcome::Deleted || outcome == TLookupEditor::DeleteOutcome::MadeInactive)
        announceChange();
    updateCommands();
}

void TLookupForm::showProperties()
{
    if (!m_editor->cache() || m_editor->isEditing())
        return;
    // Whether the dialog may edit tables comes from the user's RightEditTables right.
    TTablePropForm dialog(m_editor->lookups(), *m_editor->cache(), quilPermission().hasRight(RightEditTables), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString name = m_editor->cache()->TableName();
    // Every selector item for this table takes the new label.
    for (int i = 0; i < m_selector->count(); ++i) {
        if (m_selector->itemData(i).toString() == name)
            m_selector->setItemText(i, m_editor->cache()->DisplayLabel());
    }
    setWindowTitle(m_editor->cache()->DisplayLabel() + QStringLiteral(" - Lookup Table"));
    updateCommands();
}

// After a post or a delete: this window reads its list again, the main
// window its field settings.
void TLookupForm::announceChange()
{
    // This window's own event handler receives the message and re-reads the list.
    sendKestMessage(this, KestMessage::LookupTableChanged);
    KestWindows::broadcast(KestWindows::Role::Main, KestMessage::FieldSetupChanged);
}

bool TLookupForm::event(QEvent *event)
{
    if (event->type() == KestMessageEvent::eventType()) {
        const KestMessage code = static_cast<KestMessageEvent *>(event)->code();
        // Ignored while editing, so a reload never replaces the row being edited. Setting the
        // unchanged inactive flag again makes the editor re-read.
        if (code == KestMessage::LookupTableChanged && !m_editor->isEditing() && m_editor->isOpen()) {
            m_editor->setShowInactive(m_editor->showInactive()); // reads the list again
            refreshList();
        }
        // The field rules changed: the panel takes them again.
        if (code == KestMessage::FieldSetupChanged && m_editor->isOpen())
            applyRules();
        // Every Kest message is consumed, including codes this window does not handle.
        return true;
    }
    return QMainWindow::event(event);
}

void TLookupForm::closeEvent(QCloseEvent *event)
{
    if (m_editor->isEditing()) {
        const int answer = messageBox(QStringLiteral("Confirm Save Changes"),
                                      QStringLiteral("Save changes to this record?"), MsgIconQuestion,
                                      MsgButtons::YesNoCancel);
        // Cancel, or a save that fails, keeps the window open.
        if (answer == IdCancel || (answer == IdYes && !saveRecord())) {
            event->ignore();
            return;
        }
        // No throws the edit away before the window closes.
        if (answer == IdNo)
            m_editor->cancel();
    }
    QMainWindow::closeEvent(event);
}
