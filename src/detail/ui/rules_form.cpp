/*
 * A single top-level window for viewing and editing the field rules of one table at a time. The
 * list on the left shows the table's fields as TRulesEditor reports them. The panel on the right
 * shows the current field's rule through data-aware edits bound to the editor's data source, plus
 * combo boxes and a condition tree that the form fills itself. Every command or choice first calls
 * into TRulesEditor, then fillFieldList and showRule redraw from the editor's state, and showRule
 * ends by enabling the toolbar. The m_showing flag keeps these redraws from coming back in as user
 * choices.
 */
#include "detail/ui/rules_form.h"

#include "access/permission.h"
#include "controls/kest_db_edit.h"
#include "controls/kest_db_memo.h"
#include "core/kest_error.h"
#include "core/message_box.h"
#include "database/catalog.h"
#include "detail/rules_editor.h"
#include "detail/ui/require_form.h"
#include "mainview/quil_lookup_cache.h"
#include "mainview/quil_table_cache.h"
#include "mainview/ui/table_prop_form.h"
#include "platform/engine/data_source.h"
#include "platform/engine/table.h"
#include "platform/ui/window_geometry.h"
#include "recordsets/filter_table.h"
#include "recordsets/ui/quil_condition.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A guarded pointer, so it turns null when the window is deleted and the next Show builds a new
// one.
QPointer<TRulesForm> theForm;

const QString Section = QStringLiteral("RulesView");

// Boxes that only show take the button face, as protected fields do.
void showOnly(QLineEdit *box)
{
    QPalette colours = box->palette();
    colours.setColor(QPalette::Base, colours.color(QPalette::Button));
    box->setPalette(colours);
}

// A "short|long" hint: the tool tip and the status bar text.
void setHint(QWidget *widget, const QString &hint)
{
    // For example, "Save Rule|Saves the changes" gives the tool tip "Save Rule" and the status
    // text "Saves the changes"; a hint without "|" is used whole for both.
    const qsizetype bar = hint.indexOf(u'|');
    widget->setToolTip(bar < 0 ? hint : hint.left(bar));
    widget->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

} // namespace

// The window follows the rule's record: a choice, a new rule, a post.
class TRulesForm::RuleLink : public Engine::DataLink
{
public:
    // Every dataset notification leads to a full redraw; showRule itself ignores calls made while
    // a redraw is already running.
    explicit RuleLink(TRulesForm *form) : m_form(form) {}
    void activeChanged() override { m_form->showRule(); }
    void dataSetChanged() override { m_form->showRule(); }
    void dataSetScrolled() override { m_form->showRule(); }
    void recordChanged(Engine::Field *) override { m_form->showRule(); }
    void editingChanged() override { m_form->showRule(); }

private:
    TRulesForm *m_form;
};

TRulesForm::TRulesForm(TQuilLookupCache &lookups, TSettingsStore *registry, QWidget *parent)
    : QMainWindow(parent), m_editor(std::make_unique<TRulesEditor>(lookups)), m_registry(registry)
{
    setObjectName(Section);
    setWindowFlag(Qt::Window); // a window of its own beside the main window
    setWindowTitle(QStringLiteral("Rules"));

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("RulesSplitter"));
    auto *listPanel = new QWidget(splitter);
    auto *listLayout = new QVBoxLayout(listPanel);
    listLayout->setContentsMargins(6, 6, 0, 6);
    m_listCaption = new QLabel(listPanel);
    m_listCaption->setObjectName(QStringLiteral("ListCaption"));
    QFont bold = m_listCaption->font();
    bold.setBold(true);
    m_listCaption->setFont(bold);
    m_fieldList = new QListWidget(listPanel);
    m_fieldList->setObjectName(QStringLiteral("FieldList"));
    listLayout->addWidget(m_listCaption);
    listLayout->addWidget(m_fieldList, 1);
    splitter->addWidget(listPanel);
    splitter->addWidget(buildRulePanel());
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 480});
    setCentralWidget(splitter);

    buildToolbar();
    m_mode = new QLabel(this);
    m_mode->setObjectName(QStringLiteral("ModeText"));
    statusBar()->addWidget(m_mode);

    // The link is attached only after all panels exist, because its notifications call showRule,
    // which uses every widget.
    m_link = std::make_unique<RuleLink>(this);
    m_link->setDataSource(m_editor->source());

    connect(m_fieldList, &QListWidget::currentRowChanged, this, [this](int row) {
        // Ignores the row changes that fillFieldList makes itself, and row -1 when the list is
        // cleared.
        if (m_showing || row < 0 || row >= m_editor->fields().size())
            return;
        selectField(m_editor->fields().at(row).fieldName);
    });
    resize(720, 520);
}

TRulesForm::~TRulesForm()
{
    // Detaches every bound control and the link from the editor's source. The child widgets are
    // destroyed only by the QMainWindow base, after the member m_editor is gone, so they must no
    // longer refer to its data source.
    for (TKestDataControl *control :
         {static_cast<TKestDataControl *>(m_label), static_cast<TKestDataControl *>(m_hint),
          static_cast<TKestDataControl *>(m_default), static_cast<TKestDataControl *>(m_notes)})
        control->setDataSource(nullptr);
    m_link->setDataSource(nullptr);
}

TRulesForm *TRulesForm::instance()
{
    return theForm.data();
}

TRulesForm *TRulesForm::Show(TQuilLookupCache &lookups, TSettingsStore *registry, const QString &tableName,
                             const QString &title, const QString &fieldName, QWidget *parent)
{
    // Reuses the open window. When opening the table fails, a window created by this call is
    // deleted and null is returned, while a window that already existed stays open and is
    // returned.
    const bool created = !theForm;
    if (created)
        theForm = new TRulesForm(lookups, registry, parent);
    if (!theForm->openTable(tableName, title, fieldName) && created) {
        delete theForm.data();
        return nullptr;
    }
    // The saved geometry is restored only once for each window, and only when there is a settings
    // store.
    if (!theForm->m_placed && registry) {
        restoreWindowGeometry(theForm, *registry, Section, true);
        theForm->m_placed = true;
    }
    theForm->show();
    theForm->raise();
    theForm->activateWindow();
    return theForm.data();
}

QAction *TRulesForm::action(const QString &objectName) const
{
    // Finds an action by the object name given in buildToolbar; updateCommands uses the result
    // without a null check, so the names must match.
    return findChild<QAction *>(objectName);
}

void TRulesForm::buildToolbar()
{
    QToolBar *bar = addToolBar(QStringLiteral("Rules"));
    bar->setObjectName(QStringLiteral("RulesToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->setMovable(false);
    // An action added without a slot is left disabled.
    const auto add = [&](const QString &name, const QString &text, const QString &hint, void (TRulesForm::*slot)()) {
        QAction *item = bar->addAction(text);
        item->setObjectName(name);
        const qsizetype barAt = hint.indexOf(u'|');
        item->setToolTip(barAt < 0 ? hint : hint.left(barAt));
        item->setStatusTip(barAt < 0 ? hint : hint.mid(barAt + 1));
        if (slot)
            connect(item, &QAction::triggered, this, slot);
        else
            item->setEnabled(false); // the grid report comes later
        return item;
    };
    add(QStringLiteral("NewButton"), QStringLiteral("New"), QStringLiteral("New Rule|Creates a rule for the field."),
        &TRulesForm::newRule);
    add(QStringLiteral("EditButton"), QStringLiteral("Edit"), QStringLiteral("Edit Rule|Changes the field's rule."),
        &TRulesForm::editRule);
    QAction *save = add(QStringLiteral("SaveButton"), QStringLiteral("Save"),
                        QStringLiteral("Save Rule|Saves the changes to the rule."), nullptr);
    // saveRule returns bool, so it does not fit the slot type void (TRulesForm::*)() that add
    // takes; the action is added without a slot, then enabled and connected through a lambda.
    save->setEnabled(true);
    connect(save, &QAction::triggered, this, [this] { saveRule(); });
    add(QStringLiteral("CancelButton"), QStringLiteral(" Cancel "),
        QStringLiteral("Cancel|Drops the changes to the rule."), &TRulesForm::cancelRule);
    add(QStringLiteral("DeleteButton"), QStringLiteral(" Delete "),
        QStringLiteral("Delete Rule|Deletes the field's rule."), &TRulesForm::deleteRule);
    bar->addSeparator();
    add(QStringLiteral("RefreshButton"), QStringLiteral("Refresh"),
        QStringLiteral("Refresh Rules|Refreshes the rules and updates open windows."), &TRulesForm::refreshRules);
    bar->addSeparator();
    // Print and Report stay disabled, with no handler.
    add(QStringLiteral("PrintButton"), QStringLiteral("Print"), QStringLiteral("Print|Prints the rules."), nullptr);
    add(QStringLiteral("ReportButton"), QStringLiteral("&Report..."),
        QStringLiteral("Report|Shows the rules in a report."), nullptr);
}

QWidget *TRulesForm::buildRulePanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("RulePanel"));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(6, 6, 6, 6);

    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    m_column = new QLineEdit(panel);
    m_column->setObjectName(QStringLiteral("DatabaseColumn"));
    m_column->setReadOnly(true);
    showOnly(m_column);
    m_column->setFocusPolicy(Qt::ClickFocus);
    form->addRow(QStringLiteral("Database Column"), m_column);

    const TFieldNames &f = m_editor->catalog().fields();
    // The data edits are bound to the editor's source under the catalog's field names; the combos
    // are not bound and write through choose.
    const auto boundEdit = [&](const QString &name, const QString &field) {
        auto *edit = new TKestDBEdit(panel);
        edit->setObjectName(name);
        edit->setDataSource(m_editor->source());
        edit->setDataField(field);
        return edit;
    };
    // The label box, or for a lookup's value field the lookup's own label.
    auto *labelRow = new QWidget(panel);
    auto *labelLayout = new QHBoxLayout(labelRow);
    labelLayout->setContentsMargins(0, 0, 0, 0);
    m_label = boundEdit(QStringLiteral("LabelEdit"), f.ruleLabel);
    // Shares the row with m_label; showRule makes exactly one of the two visible.
    m_lookupLabel = new QLineEdit(labelRow);
    m_lookupLabel->setObjectName(QStringLiteral("LookupFieldLabel"));
    m_lookupLabel->setReadOnly(true);
    showOnly(m_lookupLabel);
    m_lookupLabel->hide();
    labelLayout->addWidget(m_label);
    labelLayout->addWidget(m_lookupLabel);
    m_labelCaption = new QLabel(QStringLiteral("New Label"), panel);
    m_labelCaption->setObjectName(QStringLiteral("LabelCaption"));
    m_labelCaption->setBuddy(m_label);
    form->addRow(m_labelCaption, labelRow);

    m_hint = boundEdit(QStringLiteral("HintEdit"), f.ruleHint);
    form->addRow(QStringLiteral("New Hint"), m_hint);
    m_default = boundEdit(QStringLiteral("DefaultEdit"), f.ruleDefault);
    form->addRow(QStringLiteral("Default Value"), m_default);

    auto *lookupRow = new QWidget(panel);
    auto *lookupLayout = new QHBoxLayout(lookupRow);
    lookupLayout->setContentsMargins(0, 0, 0, 0);
    m_lookupTable = new QComboBox(lookupRow);
    m_lookupTable->setObjectName(QStringLiteral("LookupTable"));
    m_lookupTable->setMinimumContentsLength(16);
    m_tableProps = new QPushButton(QStringLiteral("Table Properties"), lookupRow);
    m_tableProps->setObjectName(QStringLiteral("TablePropsButton"));
    m_tableProps->setAutoDefault(false);
    lookupLayout->addWidget(m_lookupTable, 1);
    lookupLayout->addWidget(m_tableProps);
    form->addRow(QStringLiteral("Lookup Table"), lookupRow);

    const auto valueList = [&](const QString &name, const QStringList &items) {
        auto *box = new QComboBox(panel);
        box->setObjectName(name);
        box->addItems(items);
        return box;
    };
    // The item order matters: the index shown is the stored integer value, and choose stores the
    // chosen index.
    m_access = valueList(QStringLiteral("AccessLevel"),
                         {QStringLiteral("User"), QStringLiteral("Admin"), QStringLiteral("System")});
    form->addRow(QStringLiteral("Access Level"), m_access);
    m_textCase = valueList(QStringLiteral("TextCase"),
                           {QStringLiteral("Mixed Case"), QStringLiteral("Uppercase"), QStringLiteral("Lowercase")});
    form->addRow(QStringLiteral("Text Case"), m_textCase);
    m_required = valueList(QStringLiteral("RequiredBox"),
                           {QStringLiteral("Never"), QStringLiteral("Always"), QStringLiteral("Conditionally")});
    form->addRow(QStringLiteral("Required"), m_required);

    auto *notesRow = new QWidget(panel);
    auto *notesLayout = new QHBoxLayout(notesRow);
    notesLayout->setContentsMargins(0, 0, 0, 0);
    m_notes = new TKestDBMemo(notesRow);
    m_notes->setObjectName(QStringLiteral("NotesMemo"));
    m_notes->setDataSource(m_editor->source());
    m_notes->setDataField(f.ruleHelp);
    // Four lines tall plus a margin: with a line spacing of 15 pixels that is 15 * 4 + 12 = 72
    // pixels.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 4 + 12);
    m_notesWindow = new QToolButton(notesRow);
    m_notesWindow->setObjectName(QStringLiteral("NotesWindowButton"));
    m_notesWindow->setText(QStringLiteral("..."));
    m_notesWindow->setAccessibleName(QStringLiteral("Show Memo Window"));
    setHint(m_notesWindow, QStringLiteral("Expand Notes|Shows the field notes information in a new window"));
    notesLayout->addWidget(m_notes, 1);
    notesLayout->addWidget(m_notesWindow, 0, Qt::AlignTop);
    form->addRow(QStringLiteral("Usage Notes"), notesRow);
    layout->addLayout(form);

    auto *requirement = new QGroupBox(panel);
    requirement->setObjectName(QStringLiteral("RequirementPanel"));
    auto *requireLayout = new QVBoxLayout(requirement);
    m_requireHeading = new QLabel(requirement);
    m_requireHeading->setObjectName(QStringLiteral("RequireHeading"));
    QFont bold = m_requireHeading->font();
    bold.setBold(true);
    m_requireHeading->setFont(bold);
    requireLayout->addWidget(m_requireHeading);
    auto *conditionRow = new QHBoxLayout;
    m_condition = new TQuilCondition(requirement);
    m_condition->setObjectName(QStringLiteral("RuleCondition"));
    m_condition->setDragDropMode(QAbstractItemView::NoDragDrop);
    // The tree only shows the condition; the dialog changes it.
    m_condition->setConditionEditor([](const TFilterDefRequest &) { return std::optional<TFilterDefResult>(); });
    conditionRow->addWidget(m_condition, 1);
    auto *requireButtons = new QVBoxLayout;
    m_requireEdit = new QPushButton(QStringLiteral("Edit"), requirement);
    m_requireEdit->setObjectName(QStringLiteral("RequireEditButton"));
    m_requireEdit->setAutoDefault(false);
    m_requireDelete = new QPushButton(QStringLiteral("Delete"), requirement);
    m_requireDelete->setObjectName(QStringLiteral("RequireDeleteButton"));
    m_requireDelete->setAutoDefault(false);
    requireButtons->addWidget(m_requireEdit);
    requireButtons->addWidget(m_requireDelete);
    requireButtons->addStretch();
    conditionRow->addLayout(requireButtons);
    requireLayout->addLayout(conditionRow, 1);
    layout->addWidget(requirement, 1);

    const TFieldNames *names = &f;
    // activated is emitted only when the user picks an item, so the setCurrentIndex calls in
    // showRule do not reach choose. The lookup table is stored as text, and the other three boxes
    // as an index.
    connect(m_lookupTable, &QComboBox::activated, this,
            [this, names](int index) { choose(names->ruleLookupTable, m_lookupTable->itemText(index)); });
    connect(m_access, &QComboBox::activated, this, [this, names](int index) { choose(names->ruleProtected, index); });
    connect(m_textCase, &QComboBox::activated, this, [this, names](int index) { choose(names->ruleCharCase, index); });
    connect(m_required, &QComboBox::activated, this, [this, names](int index) { choose(names->ruleRequired, index); });
    connect(m_tableProps, &QPushButton::clicked, this, &TRulesForm::showTableProperties);
    connect(m_notesWindow, &QToolButton::clicked, this, &TRulesForm::showNotesWindow);
    connect(m_requireEdit, &QPushButton::clicked, this, &TRulesForm::editRequirement);
    connect(m_requireDelete, &QPushButton::clicked, this, &TRulesForm::deleteCondition);
    // A double-click opens the dialog only when the Edit button is enabled, so it follows the same
    // rights and Conditionally test.
    connect(m_condition, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_requireEdit->isEnabled())
            editRequirement();
    });
    return panel;
}

bool TRulesForm::openTable(const QString &tableName, const QString &title, const QString &fieldName)
{
    try {
        // A KestError from the editor is shown in a message box and reported as failure, the same
        // as a false result.
        if (!m_editor->open(tableName, title, fieldName))
            return false;
    } catch (const KestError &error) {
        messageBox(QStringLiteral("Rules"), error.message(), MsgIconStop);
        return false;
    }
    fillFieldList();
    showRule();
    return true;
}

bool TRulesForm::selectField(const QString &fieldName)
{
    // The list and the rule are redrawn even when the move fails, and the editor's result is still
    // returned.
    const bool moved = m_editor->selectField(fieldName);
    fillFieldList(); // a save on the way may have changed a label
    showRule();
    return moved;
}

void TRulesForm::fillFieldList()
{
    // Set so the currentRowChanged handler ignores the rows changed below.
    m_showing = true;
    m_listCaption->setText(m_editor->listCaption());
    // The same fields keep their lines (this runs while the list reports a
    // new current line): only labels change.
    const QList<TRulesEditor::TFieldEntry> &fields = m_editor->fields();
    // The lines stay in place only when the count and each field name, in order, still match; any
    // difference clears the list and fills it again.
    bool same = m_fieldList->count() == fields.size();
    for (int i = 0; same && i < fields.size(); ++i)
        same = m_fieldList->item(i)->data(Qt::UserRole).toString() == fields.at(i).fieldName;
    if (!same) {
        m_fieldList->clear();
        for (const TRulesEditor::TFieldEntry &entry : fields) {
            auto *item = new QListWidgetItem(entry.label, m_fieldList);
            item->setData(Qt::UserRole, entry.fieldName);
        }
    }
    for (int i = 0; i < fields.size(); ++i)
        m_fieldList->item(i)->setText(fields.at(i).label);
    // Follows the editor's current index; -1 leaves no line selected.
    m_fieldList->setCurrentRow(m_editor->currentIndex());
    m_showing = false;
}

void TRulesForm::showRule()
{
    // Returns when a redraw is already under way (a link notification or a combo choice during
    // one) or when no table is open.
    if (m_showing || !m_editor->isOpen())
        return;
    m_showing = true;
    const TFieldNames &f = m_editor->catalog().fields();
    setWindowTitle(m_editor->caption());
    m_column->setText(m_editor->currentField());

    const bool lookupValue = m_editor->isLookupValueField();
    m_label->setVisible(!lookupValue);
    m_lookupLabel->setVisible(lookupValue);
    m_lookupLabel->setText(lookupValue ? m_editor->lookupFieldLabel() : QString());
    m_labelCaption->setText(lookupValue ? QStringLiteral("Field Label") : QStringLiteral("New Label"));

    // The lookup table: the choices, and a stored name that is not one of them as it is.
    const QString lookup = m_editor->textValue(f.ruleLookupTable);
    QStringList choices = m_editor->lookupTableChoices();
    // The compare ignores case: with the choices {"Cities"} and the stored name "cities" nothing
    // is added and the loop below selects "Cities"; a stored "Old" is appended and then selected.
    if (!choices.contains(lookup, Qt::CaseInsensitive))
        choices << lookup;
    m_lookupTable->clear();
    m_lookupTable->addItems(choices);
    // Index 0 is used when nothing matches; the loop keeps the last case-insensitive match.
    m_lookupTable->setCurrentIndex(0);
    for (int i = 0; i < m_lookupTable->count(); ++i) {
        if (m_lookupTable->itemText(i).compare(lookup, Qt::CaseInsensitive) == 0)
            m_lookupTable->setCurrentIndex(i);
    }
    TQuilTableCache *lookupCache = m_editor->lookupTable(lookup);
    m_tableProps->setToolTip(lookup.trimmed().isEmpty() ? QString()
                                                        : lookup.trimmed() + QStringLiteral(" Table Properties"));

    const auto showIndex = [](QComboBox *box, int value) {
        // An out-of-range value shows the first item: a stored 7 in a three-item box shows index
        // 0.
        box->setCurrentIndex(value >= 0 && value < box->count() ? value : 0);
    };
    showIndex(m_access, m_editor->intValue(f.ruleProtected));
    showIndex(m_textCase, m_editor->intValue(f.ruleCharCase));
    const int required = m_editor->intValue(f.ruleRequired);
    showIndex(m_required, required);

    m_requireHeading->setText(m_editor->requirementHeading());
    const TRuleData data = m_editor->requirement();
    m_condition->loadFrom(data.condition);

    // Without the right to edit rules, the data edits become read-only on the button colour and
    // every box and button is disabled.
    const bool may = TRulesEditor::mayEditRules();
    const bool conditional = required == TRulesEditor::Conditionally;
    // Without the right the boxes only show the rule.
    for (TKestDBEdit *edit : {m_label, m_hint, m_default}) {
        edit->setReadOnly(!may);
        edit->setWindowColor(may ? QColor() : palette().color(QPalette::Button));
    }
    m_notes->setReadOnly(!may);
    QPalette notesColours = m_notes->palette();
    notesColours.setColor(QPalette::Base, may ? QPalette().color(QPalette::Base) : palette().color(QPalette::Button));
    m_notes->setPalette(notesColours);
    m_lookupTable->setEnabled(may && m_editor->lookupTableEditable());
    // Table Properties depends only on whether the lookup table is in the cache, not on the right
    // to edit rules; the dialog is given its own right flag.
    m_tableProps->setEnabled(lookupCache != nullptr);
    m_access->setEnabled(may);
    m_textCase->setEnabled(may);
    m_required->setEnabled(may);
    // The condition tree and its Edit button work only for a Conditionally rule; Delete also needs
    // at least one condition.
    m_condition->setEnabled(may && conditional);
    m_requireEdit->setEnabled(may && conditional);
    m_requireDelete->setEnabled(may && conditional && data.condition.count() > 0);
    m_showing = false;
    // Called after m_showing is cleared, so the toolbar reflects the state just drawn.
    updateCommands();
}

void TRulesForm::updateCommands()
{
    // Save and Cancel need both the right and editing mode; New, Edit and Delete follow the
    // editor's own checks.
    const bool may = TRulesEditor::mayEditRules();
    const bool editing = m_editor->isEditing();
    action(QStringLiteral("NewButton"))->setEnabled(m_editor->mayNew());
    action(QStringLiteral("EditButton"))->setEnabled(m_editor->mayEdit());
    action(QStringLiteral("SaveButton"))->setEnabled(may && editing);
    action(QStringLiteral("CancelButton"))->setEnabled(may && editing);
    action(QStringLiteral("DeleteButton"))->setEnabled(m_editor->mayDelete());
    // The first test that holds sets the text, in this order: inserting, editing, an existing rule
    // (no text), then no rule.
    m_mode->setText(m_editor->isInserting()   ? QStringLiteral("New rule")
                        : editing             ? QStringLiteral("Editing")
                        : m_editor->hasRule() ? QString()
                                              : QStringLiteral("No rule for this field"));
}

void TRulesForm::choose(const QString &fieldName, const QVariant &value)
{
    // Skips values set while showRule is drawing the boxes.
    if (m_showing)
        return;
    m_editor->setValue(fieldName, value);
    showRule(); // a refused choice shows the stored value again
}

void TRulesForm::newRule()
{
    // The label gets the focus only when the editor accepted the new or edited rule.
    if (m_editor->newRule())
        m_label->setFocus();
    showRule();
}

void TRulesForm::editRule()
{
    if (m_editor->editRule())
        m_label->setFocus();
    showRule();
}

bool TRulesForm::saveRule()
{
    const bool saved = m_editor->save(false);
    // The list is refreshed because a save may change a field's label.
    fillFieldList();
    showRule();
    if (!saved && m_label->isVisible())
        m_label->setFocus(); // the label is what a refused save is about
    return saved;
}

void TRulesForm::cancelRule()
{
    // The editor drops the changes first; the bound controls are then reset, and showRule redraws
    // from the stored record.
    m_editor->cancel(true);
    // What was typed goes back to the stored values.
    for (TKestDataControl *control :
         {static_cast<TKestDataControl *>(m_label), static_cast<TKestDataControl *>(m_hint),
          static_cast<TKestDataControl *>(m_default), static_cast<TKestDataControl *>(m_notes)})
        control->reset();
    showRule();
}

void TRulesForm::deleteRule()
{
    m_editor->deleteRule();
    fillFieldList();
    showRule();
}

void TRulesForm::refreshRules()
{
    m_editor->refresh();
    fillFieldList();
    showRule();
}

void TRulesForm::editRequirement()
{
    // The right is checked again because this also runs from the condition tree, not only from the
    // button.
    if (!TRulesEditor::mayEditRules())
        return;
    TRuleData data = m_editor->requirement();
    // Works on a copy of the requirement; a cancelled dialog returns here and nothing is changed.
    if (!TRequireForm::edit(m_editor->currentLabel(), data.messageLines, data.condition, m_editor->workRequests(), this))
        return;
    try {
        // A KestError on saving is shown as "Cannot Save"; the rule is redrawn either way.
        m_editor->setRequirement(data.messageLines, data.condition);
    } catch (const KestError &error) {
        messageBox(QStringLiteral("Cannot Save"), error.message(), MsgIconStop);
    }
    showRule();
}

void TRulesForm::deleteCondition()
{
    m_editor->clearCondition();
    showRule();
}

void TRulesForm::showTableProperties()
{
    // Uses the text shown in the combo, trimmed, not the stored value; nothing opens when that
    // table is not in the lookup cache.
    const QString name = m_lookupTable->currentText().trimmed();
    TQuilTableCache *cache = m_editor->lookupTable(name);
    if (!cache)
        return;
    TTablePropForm dialog(m_editor->lookups(), *cache, quilPermission().hasRight(RightEditTables), this);
    dialog.exec();
}

void TRulesForm::showNotesWindow()
{
    // A modal dialog with a second memo bound to the same field of the same source, read-only
    // whenever the panel's memo is.
    QDialog window(this);
    window.setObjectName(QStringLiteral("NotesWindow"));
    window.setWindowTitle(QStringLiteral("Usage Notes - ") + m_editor->currentLabel());
    auto *layout = new QVBoxLayout(&window);
    auto *memo = new TKestDBMemo(&window);
    memo->setObjectName(QStringLiteral("NotesWindowMemo"));
    memo->setDataSource(m_editor->source());
    memo->setDataField(m_editor->catalog().fields().ruleHelp);
    memo->setReadOnly(m_notes->isReadOnly());
    layout->addWidget(memo);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &window);
    connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    layout->addWidget(buttons);
    window.resize(480, 320);
    window.exec();
    // After the dialog closes, the memo's text is written to the record and the memo is detached
    // before the dialog is destroyed at scope exit; the panel's memo is then reset so it shows the
    // new text.
    memo->updateRecord();
    memo->setDataSource(nullptr);
    m_notes->reset();
    showRule();
}

void TRulesForm::closeEvent(QCloseEvent *event)
{
    // The editor can refuse to close; ignoring the event keeps the window open, and the geometry
    // is saved only when the close goes ahead.
    if (!m_editor->confirmClose()) {
        event->ignore();
        return;
    }
    if (m_registry)
        saveWindowGeometry(this, *m_registry, Section, true);
    QMainWindow::closeEvent(event);
}
