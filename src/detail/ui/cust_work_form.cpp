/*
 * A modal dialog that edits which work-request fields the form shows in each column, their order,
 * and the column sizes or autosizing. CustWorkEditor holds the lists, the selection and the rules
 * for what each command may do. The dialog mirrors it in an available list and one QListWidget per
 * column. Each command calls the editor and then refreshes the widgets through refillLists,
 * updateButtons and updatePreview. Apply saves the editor's result through TFormDefinition, resets
 * the editor from what was saved and broadcasts FieldSetupChanged. OK applies first, and closing
 * with changes still unapplied asks whether to save. Execute builds and runs the dialog and turns
 * a KestError into a message box.
 */
#include "detail/ui/cust_work_form.h"

#include "core/kest_error.h"
#include "core/message_box.h"
#include "core/window_message.h"
#include "database/catalog.h"
#include "detail/form_definition.h"
#include "detail/rule_control.h"
#include "detail/rules.h"
#include "recordsets/filter_table.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString Caption = QStringLiteral("Customize Work Request");
// The dialog's minimum fixed size, widened when the layout needs more.
constexpr int BaseWidth = 637;
constexpr int BaseHeight = 430;

// "Add Field to Column": the columns a field may go to.
class AddColumnDialog : public QDialog
{
public:
    // Offers the given columns by caption in their given order, preselects one, and enables OK
    // only while a row is current.
    AddColumnDialog(const QString &caption, const QString &heading, const QString &label, const QList<int> &columns,
                    int preselected, QWidget *parent)
        : QDialog(parent), m_columns(columns)
    {
        setWindowTitle(caption);
        setObjectName(QStringLiteral("AddColumnDialog"));
        auto *layout = new QVBoxLayout(this);
        auto *heading_ = new QLabel(heading + QStringLiteral(" '") + label + u'\'', this);
        heading_->setTextFormat(Qt::PlainText);
        layout->addWidget(heading_);
        m_list = new QListWidget(this);
        m_list->setObjectName(QStringLiteral("ColumnList"));
        for (int column : columns)
            m_list->addItem(CustWorkEditor::columnCaption(column));
        layout->addWidget(m_list);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        m_ok = buttons->button(QDialogButtonBox::Ok);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) { m_ok->setEnabled(row >= 0); });
        connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
        // indexOf gives -1 when preselected is not among the columns, leaving no current row and
        // OK disabled.
        m_list->setCurrentRow(int(columns.indexOf(preselected)));
        m_ok->setEnabled(m_list->currentRow() >= 0);
        resize(260, 220);
    }

    int chosen() const
    {
        const int row = m_list->currentRow();
        // -1 when no row is current.
        return row >= 0 && row < m_columns.size() ? m_columns.at(row) : -1;
    }

private:
    QList<int> m_columns;
    QListWidget *m_list = nullptr;
    QPushButton *m_ok = nullptr;
};

} // namespace

TCustWorkForm::TCustWorkForm(Engine::Database *database, const TCatalog &catalog, TFormDefinition &form,
                             TIniMemo &system, Engine::Dataset *mainWorkRequests, QWidget *parent)
    : QDialog(parent),
      m_database(database),
      m_catalog(catalog),
      m_form(form),
      m_system(system),
      m_mainWorkRequests(mainWorkRequests)
{
    setObjectName(QStringLiteral("CustWorkForm"));
    setWindowTitle(Caption);
    setModal(true);
    // The fields (calculated ones included), their labels by the rules and
    // their types come from a private read-only copy of the work request table.
    m_table = std::make_unique<TFilterTable>(database, catalog.tableName(CatalogTable::Log));
    m_table->setReadOnly(true);
    m_table->open();
    // Fields without a rule's label show the label derived from their name.
    m_table->ApplyColumns();
    // RulesFor may give null. Loading is then skipped, and the requirement check below reports no
    // field as required.
    TRules *rules = TRuleControl::instance().RulesFor(m_table.get());
    if (rules)
        rules->ensureLoaded(m_table.get());
    TFilterTable *table = m_table.get();
    // The editor starts from the form's stored columns, autosize flag and sizes. The lambda
    // fetches the table's rules again on each call to answer whether a field is required.
    m_editor = std::make_unique<CustWorkEditor>(catalog, *m_table,
                                                CustWorkEditor::Stored{form.columns(), form.autosize(), form.sizes()},
                                                [table](const QString &field) {
                                                    TRules *rules = TRuleControl::instance().RulesFor(table);
                                                    if (!rules)
                                                        return false;
                                                    rules->ensureLoaded(table);
                                                    return rules->HasRequirement(field);
                                                });
    // The widgets must exist before the lists and size boxes are filled.
    buildWidgets();
    refillLists();
    m_autosize->setChecked(form.autosize());
    const QList<int> sizes = form.sizes();
    for (int i = 0; i < CustWorkEditor::ColumnCount; ++i)
        m_sizes[size_t(i)]->setText(QString::number(sizes.value(i, TFormDefinition::DefaultColumnSize)));
    updateButtons();
    updatePreview();
    // 637 × 430 at the default font; a larger font makes it larger.
    const QSize hint = minimumSizeHint();
    // Example: a hint of 700 by 400 gives a fixed size of 700 by 430.
    setFixedSize(std::max(BaseWidth, hint.width()), std::max(BaseHeight, hint.height()));
}

TCustWorkForm::~TCustWorkForm() = default;

void TCustWorkForm::Execute(Engine::Database *database, const TCatalog &catalog, TFormDefinition &form,
                            TIniMemo &system, Engine::Dataset *mainWorkRequests, QWidget *parent)
{
    try {
        // A KestError thrown while building the dialog or during exec ends in the message box
        // below.
        TCustWorkForm dialog(database, catalog, form, system, mainWorkRequests, parent);
        // Warnings appear before the dialog does.
        dialog.showWarnings();
        dialog.exec();
    } catch (const KestError &error) {
        messageBox(Caption, error.message(), MsgIconStop);
    }
}

void TCustWorkForm::showWarnings()
{
    for (const QString &text : m_editor->warnings())
        messageBox(QStringLiteral("Database Warning"), text, MsgIconWarning);
}

void TCustWorkForm::buildWidgets()
{
    auto *layout = new QVBoxLayout(this);
    auto *description = new QLabel(
        QStringLiteral("To add fields to the Work Request, select a field from the Available Fields list and "
                       "select 'Add Field'."),
        this);
    description->setWordWrap(true);
    layout->addWidget(description);

    auto *middle = new QHBoxLayout;
    layout->addLayout(middle, 1);

    auto *availableBox = new QVBoxLayout;
    availableBox->addWidget(new QLabel(QStringLiteral("Available Fields"), this));
    m_available = new QListWidget(this);
    m_available->setObjectName(QStringLiteral("AvailableList"));
    availableBox->addWidget(m_available, 1);
    middle->addLayout(availableBox, 3);

    auto *commands = new QVBoxLayout;
    const auto button = [this, commands](const QString &name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        commands->addWidget(b);
        return b;
    };
    // One text line of space puts the first button level with the lists below their labels.
    commands->addSpacing(QFontMetrics(font()).height());
    m_add = button(QStringLiteral("AddButton"), QStringLiteral("&Add Field"));
    m_move = button(QStringLiteral("MoveButton"), QStringLiteral("&Move"));
    m_remove = button(QStringLiteral("RemoveButton"), QStringLiteral("&Remove"));
    m_up = button(QStringLiteral("UpButton"), QStringLiteral("Move &Up"));
    m_down = button(QStringLiteral("DownButton"), QStringLiteral("Move &Down"));
    m_default = button(QStringLiteral("DefaultButton"), QStringLiteral("D&efault"));
    commands->addStretch(1);
    middle->addLayout(commands);

    auto *columns = new QGridLayout;
    for (int i = 0; i < CustWorkEditor::ColumnCount; ++i) {
        columns->addWidget(new QLabel(CustWorkEditor::columnCaption(i), this), 0, i);
        auto *list = new QListWidget(this);
        list->setObjectName(QStringLiteral("Column%1List").arg(i + 1));
        columns->addWidget(list, 1, i);
        m_columns[size_t(i)] = list;
        auto *sizeRow = new QHBoxLayout;
        auto *size = new QLineEdit(this);
        size->setObjectName(QStringLiteral("Size%1Edit").arg(i + 1));
        // Sizes are whole numbers from 0 to 9999.
        size->setValidator(new QIntValidator(0, 9999, size));
        // Wide enough for five digits plus a small margin.
        size->setMaximumWidth(QFontMetrics(font()).horizontalAdvance(QStringLiteral("00000")) + 12);
        m_sizes[size_t(i)] = size;
        sizeRow->addWidget(size);
        sizeRow->addWidget(new QLabel(QStringLiteral("%"), this));
        sizeRow->addStretch(1);
        columns->addLayout(sizeRow, 2, i);
    }
    columns->setRowStretch(1, 1);
    middle->addLayout(columns, 8);

    auto *bottom = new QHBoxLayout;
    layout->addLayout(bottom);
    auto *example = new QGroupBox(QStringLiteral("Example: "), this);
    example->setObjectName(QStringLiteral("ExampleBox"));
    auto *exampleLayout = new QGridLayout(example);
    m_exampleLabel = new QLabel(example);
    m_exampleLabel->setTextFormat(Qt::PlainText);
    m_exampleCheck = new QCheckBox(example);
    m_exampleCheck->setObjectName(QStringLiteral("ExampleCheck"));
    m_exampleEdit = new QLineEdit(example);
    m_exampleEdit->setObjectName(QStringLiteral("ExampleEdit"));
    m_exampleEdit->setReadOnly(true);
    m_examplePartner = new QLineEdit(example);
    m_examplePartner->setObjectName(QStringLiteral("ExamplePartnerEdit"));
    m_examplePartner->setReadOnly(true);
    m_exampleCalendar = new QToolButton(example);
    m_exampleCalendar->setObjectName(QStringLiteral("ExampleCalendar"));
    m_exampleCalendar->setText(QStringLiteral("..."));
    exampleLayout->addWidget(m_exampleLabel, 0, 0, 1, 3);
    exampleLayout->addWidget(m_exampleCheck, 1, 0, 1, 3);
    exampleLayout->addWidget(m_exampleEdit, 2, 0);
    exampleLayout->addWidget(m_examplePartner, 2, 1);
    exampleLayout->addWidget(m_exampleCalendar, 2, 2);
    exampleLayout->setColumnStretch(3, 1);
    // The group keeps room for five text lines, so switching sample widgets does not resize it.
    example->setMinimumHeight(QFontMetrics(font()).height() * 5);
    bottom->addWidget(example, 1);

    auto *right = new QVBoxLayout;
    m_autosize = new QCheckBox(QStringLiteral("Autosize Columns"), this);
    m_autosize->setObjectName(QStringLiteral("AutosizeCheck"));
    right->addWidget(m_autosize);
    right->addStretch(1);
    auto *buttons = new QHBoxLayout;
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OKButton"));
    // OK is the default and the other buttons are not auto-default, so Enter presses OK.
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    m_cancel->setAutoDefault(false);
    m_apply = new QPushButton(QStringLiteral("Apply"), this);
    m_apply->setObjectName(QStringLiteral("ApplyButton"));
    m_apply->setAutoDefault(false);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_apply);
    right->addLayout(buttons);
    bottom->addLayout(right);

    connect(m_add, &QPushButton::clicked, this, &TCustWorkForm::addField);
    connect(m_move, &QPushButton::clicked, this, &TCustWorkForm::moveField);
    connect(m_remove, &QPushButton::clicked, this, &TCustWorkForm::removeField);
    connect(m_up, &QPushButton::clicked, this, &TCustWorkForm::moveUp);
    connect(m_down, &QPushButton::clicked, this, &TCustWorkForm::moveDown);
    connect(m_default, &QPushButton::clicked, this, &TCustWorkForm::setDefault);
    connect(m_ok, &QPushButton::clicked, this, &TCustWorkForm::okPressed);
    connect(m_cancel, &QPushButton::clicked, this, &TCustWorkForm::cancelPressed);
    connect(m_apply, &QPushButton::clicked, this, [this] { apply(); });
    connect(m_autosize, &QCheckBox::toggled, this, [this] { updateButtons(); });
    // Every size edit rechecks Apply.
    for (QLineEdit *size : m_sizes)
        connect(size, &QLineEdit::textChanged, this, [this] { updateButtons(); });
    // Selections, not the current row: a list taking the focus moves its
    // current row without the user choosing anything.
    connect(m_available, &QListWidget::itemSelectionChanged, this,
            [this] { listClicked(CustWorkEditor::AvailableList); });
    connect(m_available, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_editor->canAdd())
            addField();
    });
    for (int i = 0; i < CustWorkEditor::ColumnCount; ++i) {
        connect(m_columns[size_t(i)], &QListWidget::itemSelectionChanged, this, [this, i] { listClicked(i); });
        connect(m_columns[size_t(i)], &QListWidget::itemDoubleClicked, this, [this] {
            if (m_editor->canMove())
                moveField();
        });
    }
}

QListWidget *TCustWorkForm::listWidget(int list) const
{
    // Any id other than AvailableList indexes m_columns directly, so column ids run from 0 to
    // ColumnCount - 1.
    return list == CustWorkEditor::AvailableList ? m_available : m_columns[size_t(list)];
}

void TCustWorkForm::refillLists()
{
    // Keeps listClicked from reacting to the selection signals that clearing and refilling fire.
    m_filling = true;
    for (int list = CustWorkEditor::AvailableList; list < CustWorkEditor::ColumnCount; ++list) {
        QListWidget *widget = listWidget(list);
        widget->clear();
        const QStringList fields = list == CustWorkEditor::AvailableList ? m_editor->available() : m_editor->column(list);
        for (const QString &field : fields) {
            auto *item = new QListWidgetItem(m_editor->entryText(field), widget);
            // The item shows entryText and keeps the field name in UserRole.
            item->setData(Qt::UserRole, field);
        }
    }
    // Restores the editor's selection in the refilled widget.
    if (m_editor->selectedRow() >= 0)
        listWidget(m_editor->selectedList())->setCurrentRow(m_editor->selectedRow(), QItemSelectionModel::ClearAndSelect);
    m_filling = false;
}

void TCustWorkForm::listClicked(int list)
{
    if (m_filling)
        return;
    const QList<QListWidgetItem *> selected = listWidget(list)->selectedItems();
    if (selected.isEmpty()) {
        // Only the list that holds the selection may take it away.
        if (m_editor->selectedList() == list)
            selectEntry(list, -1);
        return;
    }
    // The first selected item decides the row.
    selectEntry(list, listWidget(list)->row(selected.first()));
}

void TCustWorkForm::selectEntry(int list, int row)
{
    // The editor is updated first; the widgets then follow it, with m_filling blocking the echo
    // through listClicked.
    m_editor->select(list, row);
    // One selection at a time across the five lists.
    m_filling = true;
    for (int other = CustWorkEditor::AvailableList; other < CustWorkEditor::ColumnCount; ++other) {
        QListWidget *widget = listWidget(other);
        if (other == list && row >= 0) {
            widget->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
        } else {
            widget->clearSelection();
            // Clear also drops the current row, so no other list keeps a highlighted row.
            widget->setCurrentRow(-1, QItemSelectionModel::Clear);
        }
    }
    m_filling = false;
    updateButtons();
    updatePreview();
}

QStringList TCustWorkForm::sizeTexts() const
{
    // Raw texts in column order; the editor decides whether they are valid.
    QStringList texts;
    for (const QLineEdit *size : m_sizes)
        texts << size->text();
    return texts;
}

void TCustWorkForm::updateButtons()
{
    m_add->setEnabled(m_editor->canAdd());
    m_move->setEnabled(m_editor->canMove());
    m_remove->setEnabled(m_editor->canRemove());
    m_up->setEnabled(m_editor->canMoveUp());
    m_down->setEnabled(m_editor->canMoveDown());
    const bool sized = !m_autosize->isChecked();
    for (QLineEdit *size : m_sizes) {
        size->setEnabled(sized);
        QPalette colours = size->palette();
        // Disabled size boxes take the button colour as their background.
        colours.setColor(QPalette::Base, palette().color(sized ? QPalette::Base : QPalette::Button));
        size->setPalette(colours);
    }
    // Apply follows applyEnabled for the current checkbox and size texts. apply and reject use the
    // same test.
    m_apply->setEnabled(m_editor->applyEnabled(m_autosize->isChecked(), sizeTexts()));
}

void TCustWorkForm::updatePreview()
{
    const CustWorkEditor::Sample sample = m_editor->sample();
    using Kind = CustWorkEditor::Sample::Kind;
    m_exampleCheck->setVisible(sample.kind == Kind::CheckBox);
    m_exampleCheck->setText(sample.label);
    m_exampleLabel->setVisible(sample.kind == Kind::Edit || sample.kind == Kind::Date);
    m_exampleLabel->setText(sample.label);
    m_exampleEdit->setVisible(sample.kind == Kind::Edit || sample.kind == Kind::Date);
    m_exampleEdit->setText(sample.text);
    // The width is clamped to at least 1.
    m_exampleEdit->setFixedWidth(std::max(sample.boxWidth, 1));
    // The partner box shows only when the sample has partner text.
    m_examplePartner->setVisible(!sample.partnerText.isEmpty());
    m_examplePartner->setText(sample.partnerText);
    m_examplePartner->setFixedWidth(std::max(sample.boxWidth, 1));
    m_exampleCalendar->setVisible(sample.kind == Kind::Date);
}

int TCustWorkForm::defaultChoose(const QString &caption, const QString &heading, const QString &label,
                                 const QList<int> &columns, int preselected)
{
    AddColumnDialog dialog(caption, heading, label, columns, preselected, this);
    // Cancel in the chooser gives -1.
    return dialog.exec() == QDialog::Accepted ? dialog.chosen() : -1;
}

bool TCustWorkForm::chooseAndPlace(bool move)
{
    // The same test that enables the Add or Move button, so a double-click cannot bypass it.
    if (move ? !m_editor->canMove() : !m_editor->canAdd())
        return false;
    const QString heading = move ? QStringLiteral("Move") : QStringLiteral("Add");
    const QString label = m_editor->labelOf(m_editor->selectedField());
    const QString caption = label + QStringLiteral(" - ") + heading;
    const QList<int> targets = m_editor->targetColumns();
    // Taken before the modal chooser runs, so the selection can be restored from them afterwards.
    const int list = m_editor->selectedList();
    const int row = m_editor->selectedRow();
    // An installed m_chooseColumn replaces AddColumnDialog. Either one preselects the editor's
    // last target.
    const int column = m_chooseColumn ? m_chooseColumn(caption, heading, label, targets, m_editor->lastTarget())
                                      : defaultChoose(caption, heading, label, targets, m_editor->lastTarget());
    // The field asked about is the one placed, whatever happened meanwhile.
    m_editor->select(list, row);
    // -1 means the chooser was cancelled; addTo may also refuse the column. In both cases the
    // lists stay as they are.
    if (column < 0 || !m_editor->addTo(column))
        return false;
    refillLists();
    updateButtons();
    updatePreview();
    return true;
}

void TCustWorkForm::addField()
{
    chooseAndPlace(false);
}

void TCustWorkForm::moveField()
{
    chooseAndPlace(true);
}

void TCustWorkForm::removeField()
{
    // Only Removed refreshes the widgets. Required beeps and explains why; NotAllowed does
    // nothing.
    switch (m_editor->remove()) {
    case CustWorkEditor::RemoveResult::Required:
        QApplication::beep();
        messageBox(QStringLiteral("Cannot Remove"), CustWorkEditor::cannotRemoveMessage(), MsgIconWarning);
        return;
    case CustWorkEditor::RemoveResult::NotAllowed:
        return;
    case CustWorkEditor::RemoveResult::Removed:
        break;
    }
    refillLists();
    updateButtons();
    updatePreview();
}

void TCustWorkForm::moveUp()
{
    // At the end of a list the move fails with a beep and the widgets are not refilled.
    if (!m_editor->moveUp()) {
        QApplication::beep();
        return;
    }
    refillLists();
    updateButtons();
}

void TCustWorkForm::moveDown()
{
    if (!m_editor->moveDown()) {
        QApplication::beep();
        return;
    }
    refillLists();
    updateButtons();
}

void TCustWorkForm::setDefault()
{
    // The editor restores its default layout, and the whole dialog is refreshed from it.
    m_editor->setDefault();
    refillLists();
    updateButtons();
    updatePreview();
}

bool TCustWorkForm::apply()
{
    // Nothing to apply counts as success, so OK still closes.
    if (!m_editor->applyEnabled(m_autosize->isChecked(), sizeTexts()))
        return true;
    const CustWorkEditor::Stored result = m_editor->result(m_autosize->isChecked(), sizeTexts());
    try {
        // A false save, or a KestError reported in a box, returns false, so OK keeps the dialog
        // open.
        if (!m_form.save(m_system, result.columns, result.autosize, result.sizes))
            return false;
    } catch (const KestError &error) {
        messageBox(Caption, error.message(), MsgIconStop);
        return false;
    }
    // The editor's stored state is reset from what m_form now holds, not from what was sent.
    m_editor->setStored(CustWorkEditor::Stored{m_form.columns(), m_form.autosize(), m_form.sizes()});
    // Field marks reach the main work-request dataset only when one was given.
    if (m_mainWorkRequests)
        m_form.applyFieldMarks(*m_mainWorkRequests);
    using KestWindows::Role;
    // Windows in these roles are told the field setup changed.
    KestWindows::broadcast({Role::Detail, Role::Main, Role::Report, Role::List, Role::Chart},
                           KestMessage::FieldSetupChanged);
    updateButtons();
    return true;
}

void TCustWorkForm::okPressed()
{
    // Closes only when apply succeeded or there was nothing to apply.
    if (apply())
        accept();
}

void TCustWorkForm::cancelPressed()
{
    // The qualified call skips the reject override below, so the Cancel button closes without the
    // save question.
    QDialog::reject();
}

void TCustWorkForm::reject()
{
    // Reached by Escape and the window's close button. Yes saves and closes only if apply
    // succeeds, No closes without saving, and Cancel keeps the dialog open.
    if (m_editor->applyEnabled(m_autosize->isChecked(), sizeTexts())) {
        const int answer = messageBox(QStringLiteral("Confirm Save Changes"),
                                      QStringLiteral("Do you want to save the changes to the Work Request form?"),
                                      MsgIconQuestion, MsgButtons::YesNoCancel);
        if (answer == IdCancel || (answer == IdYes && !apply()))
            return;
    }
    QDialog::reject();
}
