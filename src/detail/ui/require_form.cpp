/*
 * Builds the requirement dialog for one field: a message memo, a list of the work request
 * dataset's visible fields, four condition buttons and a TQuilCondition outline holding the
 * condition. The incoming condition is copied and bound to the dataset before the outline loads
 * it. condition() rebuilds a list bound the same way from what the outline holds, so both
 * directions use the same dataset. edit runs the dialog modally and writes the lines and condition
 * back only after OK. updateButtons runs after every change of the column or condition selection
 * and after each button's action.
 */
#include "detail/ui/require_form.h"

#include "database/catalog_field_marks.h"
#include "platform/engine/dataset.h"
#include "platform/engine/field.h"
#include "recordsets/ui/quil_condition.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TRequireForm::TRequireForm(const QString &label, const QStringList &messageLines, const TFilterList &condition,
                           Engine::Dataset *workRequests, QWidget *parent)
    : QDialog(parent), m_workRequests(workRequests)
{
    setObjectName(QStringLiteral("RequireForm"));
    setWindowTitle(QStringLiteral("Requirement - ") + label);

    auto *layout = new QVBoxLayout(this);
    m_heading = new QLabel(QStringLiteral("Require '") + label + QStringLiteral("'"), this);
    m_heading->setObjectName(QStringLiteral("RequireHeading"));
    QFont headingFont = m_heading->font();
    headingFont.setBold(true);
    m_heading->setFont(headingFont);
    layout->addWidget(m_heading);

    auto *messageLabel = new QLabel(QStringLiteral("Display Message when required:"), this);
    layout->addWidget(messageLabel);
    m_message = new QPlainTextEdit(this);
    m_message->setObjectName(QStringLiteral("MessageMemo"));
    m_message->setPlainText(messageLines.join(u'\n'));
    m_message->setTabChangesFocus(true);
    // Four text lines high plus 12 pixels; for example, a line spacing of 15 gives 72 pixels.
    m_message->setFixedHeight(m_message->fontMetrics().lineSpacing() * 4 + 12);
    messageLabel->setBuddy(m_message);
    layout->addWidget(m_message);

    auto *grid = new QGridLayout;
    auto *columnsLabel = new QLabel(QStringLiteral("Available Columns:"), this);
    auto *conditionLabel = new QLabel(QStringLiteral("Require the user to enter the field when:"), this);
    grid->addWidget(columnsLabel, 0, 0);
    grid->addWidget(conditionLabel, 0, 2);

    m_columns = new QListWidget(this);
    m_columns->setObjectName(QStringLiteral("AvailableColumns"));
    m_columns->setDragEnabled(true);
    if (workRequests) {
        for (const auto &field : workRequests->fields()) {
            // Fields tagged Hidden are left out. Each item shows the display label but keeps the
            // field name under Qt::UserRole, and addCondition passes that name to the outline.
            if (field->tag() & FieldTags::Hidden)
                continue;
            auto *item = new QListWidgetItem(field->displayLabel(), m_columns);
            item->setData(Qt::UserRole, field->fieldName());
        }
    }
    columnsLabel->setBuddy(m_columns);
    grid->addWidget(m_columns, 1, 0);

    auto *middle = new QVBoxLayout;
    const auto button = [this, middle](const QString &text, const QString &name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        // Off so that a focused condition button does not become the dialog's default button and
        // take Enter away from OK.
        b->setAutoDefault(false);
        middle->addWidget(b);
        return b;
    };
    m_add = button(QStringLiteral("Add Condition"), QStringLiteral("AddButton"));
    m_modify = button(QStringLiteral("Modify"), QStringLiteral("ModifyButton"));
    m_remove = button(QStringLiteral("Remove"), QStringLiteral("RemoveButton"));
    m_clear = button(QStringLiteral("Clear"), QStringLiteral("ClearButton"));
    middle->addStretch();
    grid->addLayout(middle, 1, 1);

    m_condition = new TQuilCondition(this);
    m_condition->setObjectName(QStringLiteral("RequireCondition"));
    m_condition->setFieldList(m_columns);
    m_condition->setContext(QStringLiteral(" - ") + label);
    // The copy is bound instead of the caller's list, so that list changes only when edit writes
    // the result back after OK.
    TFilterList bound = condition;
    if (workRequests)
        bound.Bind(workRequests);
    m_condition->loadFrom(bound);
    conditionLabel->setBuddy(m_condition);
    grid->addWidget(m_condition, 1, 2);
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(2, 3);
    layout->addLayout(grid, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OkButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(m_add, &QPushButton::clicked, this, [this] { addCondition(); });
    connect(m_modify, &QPushButton::clicked, this, [this] { modifyCondition(); });
    connect(m_remove, &QPushButton::clicked, this, &TRequireForm::removeCondition);
    connect(m_clear, &QPushButton::clicked, this, &TRequireForm::clearConditions);
    connect(m_columns, &QListWidget::itemDoubleClicked, this, [this] { addCondition(); });
    connect(m_columns, &QListWidget::currentRowChanged, this, &TRequireForm::updateButtons);
    // The outline is connected through QListWidget's signal, so it is a QListWidget whose current
    // row is the selected condition.
    connect(m_condition, &QListWidget::currentRowChanged, this, &TRequireForm::updateButtons);
    connect(m_condition, &TQuilCondition::OnChanged, this, &TRequireForm::updateButtons);
    // Starting on the first column enables Add at once whenever the dataset has a visible field.
    if (m_columns->count() > 0)
        m_columns->setCurrentRow(0);
    updateButtons();
    resize(620, 420);
}

bool TRequireForm::edit(const QString &label, QStringList &messageLines, TFilterList &condition,
                        Engine::Dataset *workRequests, QWidget *parent)
{
    TRequireForm dialog(label, messageLines, condition, workRequests, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Read while the dialog still exists; on Cancel the caller's lines and condition stay as they
    // came in.
    messageLines = dialog.messageLines();
    condition = dialog.condition();
    return true;
}

QStringList TRequireForm::messageLines() const
{
    const QString text = m_message->toPlainText().trimmed();
    // An empty or all-blank memo gives no lines rather than one empty line. Only the whole text's
    // ends are trimmed, so blank lines at the start and end drop while inner lines keep their
    // spaces.
    if (text.isEmpty())
        return {};
    return text.split(u'\n');
}

TFilterList TRequireForm::condition() const
{
    TFilterList list;
    if (m_workRequests)
        list.Bind(m_workRequests);
    m_condition->storeTo(list);
    return list;
}

bool TRequireForm::addCondition()
{
    const QListWidgetItem *column = m_columns->currentItem();
    // No column is current when the list is empty; the beep and false tell the user and the caller
    // that nothing was added.
    if (!column) {
        QApplication::beep();
        return false;
    }
    const bool added = m_condition->addCondition(column->data(Qt::UserRole).toString());
    updateButtons();
    return added;
}

bool TRequireForm::modifyCondition()
{
    const bool edited = m_condition->editCondition(m_condition->currentRow());
    updateButtons();
    return edited;
}

void TRequireForm::removeCondition()
{
    m_condition->deleteSelected();
    updateButtons();
}

void TRequireForm::clearConditions()
{
    // Reset by loading an empty list bound to the same dataset, the same way the constructor loads
    // the incoming condition.
    TFilterList empty;
    if (m_workRequests)
        empty.Bind(m_workRequests);
    m_condition->loadFrom(empty);
    updateButtons();
}

void TRequireForm::updateButtons()
{
    // Add needs a current column, Modify and Remove need a selected condition (a current row of -1
    // means none), and Clear needs at least one condition.
    m_add->setEnabled(m_columns->currentItem() != nullptr);
    const bool selected = m_condition->currentRow() >= 0;
    m_modify->setEnabled(selected);
    m_remove->setEnabled(selected);
    m_clear->setEnabled(m_condition->count() > 0);
}
