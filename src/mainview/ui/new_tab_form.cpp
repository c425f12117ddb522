/*
 * Runs the New, Modify and Delete Tab dialog over a TTabEditor held by value, whose fields the
 * widgets mirror. build() creates the widgets from the editor's current values. Each label or
 * list-file edit and each source toggle runs updateState, which copies the widgets into the editor
 * through takeInput and enables OK from the editor's okEnabled. accept() reads the widgets once
 * more and then either confirms a delete or checks the label and applies. The static helpers build
 * a modal form for the logged-in user and report whether it was accepted.
 */
#include "mainview/ui/new_tab_form.h"

#include "access/login_info.h"
#include "core/kest_error.h"
#include "core/message_box.h"
#include "core/startup_state.h"
#include "mainview/quil_tab_list.h"
#include "recordsets/filter_table.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TNewTabForm::TNewTabForm(TQuilTabList &tabs, TTabEditor::Kind kind, int tabIndex, const Engine::Table &mainTable,
                         const QString &userName, QWidget *parent)
    : QDialog(parent)
    , m_editor(tabs, kind, tabIndex, mainTable, userName)
{
    setObjectName(QStringLiteral("NewTabForm"));
    // The default chooser is a file dialog that starts at the field's current text and shows only
    // .atl files. Cancelling returns an empty string, which browse() ignores. The member can be
    // replaced after construction.
    chooseListFile = [this](const QString &current) {
        return QFileDialog::getOpenFileName(this, QString(), current, QStringLiteral("Lists (*.atl)"));
    };
    // build() must run first, because updateState reads every widget it creates; updateState then
    // sets the first enabled states and syncs the editor.
    build();
    updateState();
}

void TNewTabForm::build()
{
    setWindowTitle(m_editor.caption());
    // A Delete shows the label and description read-only and hides the records and position
    // groups, so only confirmation is left.
    const bool readOnly = m_editor.kind() == TTabEditor::Kind::Delete;
    auto *layout = new QVBoxLayout(this);

    auto *definition = new QGroupBox(QStringLiteral("Tab Definition"), this);
    auto *definitionLayout = new QFormLayout(definition);
    m_label = new QLineEdit(m_editor.label, definition);
    m_label->setObjectName(QStringLiteral("TabLabel"));
    m_label->setReadOnly(readOnly);
    m_description = new QLineEdit(m_editor.description, definition);
    m_description->setObjectName(QStringLiteral("TabDescription"));
    m_description->setReadOnly(readOnly);
    definitionLayout->addRow(QStringLiteral("Tab Label:"), m_label);
    definitionLayout->addRow(QStringLiteral("Description:"), m_description);
    layout->addWidget(definition);

    auto *records = new QGroupBox(QStringLiteral("Tab Records"), this);
    auto *recordsLayout = new QGridLayout(records);
    m_useRecordSet = new QRadioButton(QStringLiteral(" Use Record Set:"), records);
    m_recordSet = new QComboBox(records);
    m_recordSet->addItems(m_editor.baseSetNames());
    // The editor's base set index picks the entry; when the combo has no selection (index -1),
    // takeInput clamps it to 0.
    m_recordSet->setCurrentIndex(m_editor.baseSet);
    m_useCurrent = new QRadioButton(QStringLiteral(" Use current tab"), records);
    m_useList = new QRadioButton(QStringLiteral(" Use List file:"), records);
    m_listFile = new QLineEdit(records);
    m_browse = new QPushButton(QStringLiteral("Browse"), records);
    // The three radio buttons share one parent, so Qt makes them exclusive; Record Set is the
    // starting source.
    m_useRecordSet->setChecked(true);
    recordsLayout->addWidget(m_useRecordSet, 0, 0);
    recordsLayout->addWidget(m_recordSet, 0, 1, 1, 2);
    recordsLayout->addWidget(m_useCurrent, 1, 0, 1, 3);
    recordsLayout->addWidget(m_useList, 2, 0);
    recordsLayout->addWidget(m_listFile, 2, 1);
    recordsLayout->addWidget(m_browse, 2, 2);
    records->setVisible(!readOnly);
    layout->addWidget(records);

    auto *position = new QGroupBox(QStringLiteral("Tab Position"), this);
    auto *positionLayout = new QFormLayout(position);
    m_position = new QComboBox(position);
    m_position->addItems(m_editor.positionLabels());
    m_position->setCurrentIndex(m_editor.positionAfter);
    positionLayout->addRow(QStringLiteral("Position After:"), m_position);
    position->setVisible(!readOnly);
    layout->addWidget(position);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(m_editor.okText(), this);
    m_ok->setObjectName(QStringLiteral("OKBtn"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &TNewTabForm::accept);
    connect(m_cancel, &QPushButton::clicked, this, &TNewTabForm::reject);
    connect(m_browse, &QPushButton::clicked, this, &TNewTabForm::browse);
    // Only the label and list file edits are connected here. Description and combo changes reach
    // the editor at the next takeInput, which accept() always runs.
    for (QLineEdit *edit : {m_label, m_listFile})
        connect(edit, &QLineEdit::textChanged, this, &TNewTabForm::updateState);
    for (QRadioButton *button : {m_useRecordSet, m_useCurrent, m_useList})
        connect(button, &QRadioButton::toggled, this, &TNewTabForm::updateState);
}

void TNewTabForm::takeInput()
{
    m_editor.label = m_label->text();
    m_editor.description = m_description->text();
    // If neither List nor Current tab is checked, the source falls back to RecordSet.
    m_editor.source = m_useList->isChecked()      ? TTabEditor::Source::ListFile
                      : m_useCurrent->isChecked() ? TTabEditor::Source::CurrentTab
                                                  : TTabEditor::Source::RecordSet;
    // std::max turns a combo with no selection (-1) into base set 0.
    m_editor.baseSet = std::max(0, m_recordSet->currentIndex());
    m_editor.listFile = m_listFile->text();
    m_editor.positionAfter = m_position->currentIndex();
}

void TNewTabForm::updateState()
{
    // The input is taken first so okEnabled judges what the widgets show now.
    takeInput();
    m_recordSet->setEnabled(m_useRecordSet->isChecked());
    m_listFile->setEnabled(m_useList->isChecked());
    m_browse->setEnabled(m_useList->isChecked());
    m_ok->setEnabled(m_editor.okEnabled());
}

void TNewTabForm::browse()
{
    // A chooser left null acts like a cancelled dialog, and an empty result leaves the field as it
    // was.
    const QString file = chooseListFile ? chooseListFile(m_listFile->text()) : QString();
    if (!file.isEmpty())
        m_listFile->setText(file);
}

void TNewTabForm::accept()
{
    takeInput();
    // accept() can also run without the OK button being clicked, so the editor's condition is
    // checked again here.
    if (!m_editor.okEnabled())
        return;
    if (m_editor.kind() == TTabEditor::Kind::Delete) {
        // If the confirmation is declined, the dialog stays open on the tab to delete.
        if (m_editor.confirmAndDelete())
            QDialog::accept();
        return;
    }
    // When the label is refused, it is focused and fully selected so the user can retype it at
    // once.
    if (!m_editor.checkLabel()) {
        m_label->setFocus();
        m_label->selectAll();
        return;
    }
    try {
        m_editor.apply();
    } catch (const KestError &error) {
        // The dialog stays open: the user may pick another file or record set.
        messageBox(KestTitles::Application, error.message(), MsgIconStop);
        return;
    }
    QDialog::accept();
}

bool TNewTabForm::newTab(TQuilTabList &tabs, const Engine::Table &mainTable, QWidget *parent)
{
    // Tab index -1 marks a tab that does not exist yet.
    TNewTabForm form(tabs, TTabEditor::Kind::New, -1, mainTable, loginInfo().userId, parent);
    return form.exec() == QDialog::Accepted;
}

bool TNewTabForm::modifyTab(TQuilTabList &tabs, const Engine::Table &mainTable, int tabIndex, QWidget *parent)
{
    TNewTabForm form(tabs, TTabEditor::Kind::Modify, tabIndex, mainTable, loginInfo().userId, parent);
    return form.exec() == QDialog::Accepted;
}

bool TNewTabForm::deleteTab(TQuilTabList &tabs, int tabIndex, QWidget *parent)
{
    // With one tab or fewer, or no table at that index, this returns false without showing the
    // dialog.
    if (tabs.Count() <= 1 || !tabs.TableAt(tabIndex))
        return false;
    // Deleting builds nothing, so the tab's own table stands in for the main one.
    TNewTabForm form(tabs, TTabEditor::Kind::Delete, tabIndex, *tabs.TableAt(tabIndex), loginInfo().userId, parent);
    return form.exec() == QDialog::Accepted;
}
