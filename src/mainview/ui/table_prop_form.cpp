/*
 * Shows a lookup table's label, field label and edit access level and stores them in its
 * TQuilTableCache. The constructor fills the fields from the cache and enables them according to
 * mayDesign and whether the table is People. updateOk enables OK only when a value differs from
 * the cache and both labels are non-blank. accept() calls store(), which refuses a table label
 * already used by another lookup (compared without regard to case) before writing the labels,
 * display type 0 and access level and saving.
 */
#include "mainview/ui/table_prop_form.h"

#include "core/message_box.h"
#include "database/catalog.h"
#include "mainview/quil_lookup_cache.h"
#include "mainview/quil_table_cache.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TTablePropForm::TTablePropForm(TQuilLookupCache &lookups, TQuilTableCache &table, bool mayDesign, QWidget *parent)
    : QDialog(parent), m_lookups(lookups), m_table(table)
{
    setObjectName(QStringLiteral("TablePropForm"));
    const QString label = table.DisplayLabel();
    // For example, a label "Status" gives the title "Status - Table Properties".
    setWindowTitle(label + QStringLiteral(" - ") + QStringLiteral("Table") + QStringLiteral(" Properties"));

    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("'") + label + QStringLiteral("' Table"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);

    auto *form = new QFormLayout;
    auto *name = new QLineEdit(table.TableName(), this);
    name->setReadOnly(true);
    form->addRow(QStringLiteral("Table Name:"), name);
    m_label = new QLineEdit(label, this);
    m_label->setObjectName(QStringLiteral("TableLabel"));
    form->addRow(QStringLiteral("&Table Label:"), m_label);
    m_fieldLabel = new QLineEdit(table.FieldLabel(), this);
    m_fieldLabel->setObjectName(QStringLiteral("FieldLabel"));
    form->addRow(QStringLiteral("&Field Label:"), m_fieldLabel);
    layout->addLayout(form);

    auto *group = new QGroupBox(QStringLiteral("Permission Required to Edit Records"), this);
    auto *groupForm = new QFormLayout(group);
    m_level = new QComboBox(group);
    m_level->setObjectName(QStringLiteral("AccessLevel"));
    m_level->addItems({QStringLiteral("User"), QStringLiteral("Admin"), QStringLiteral("System")});
    // Stored levels outside 0 to 2 are clamped for display; for example, 5 shows as System.
    m_level->setCurrentIndex(qBound(0, table.AccessLevel(), 2));
    groupForm->addRow(QStringLiteral("&Access Level:"), m_level);
    layout->addWidget(group);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    QPushButton *defaults = buttons->addButton(QStringLiteral("Default"), QDialogButtonBox::ResetRole);
    connect(defaults, &QPushButton::clicked, this, &TTablePropForm::useDefaults);
    connect(buttons, &QDialogButtonBox::accepted, this, &TTablePropForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // People is recognised by comparing its physical table name with the catalog's People table
    // name, ignoring case.
    const bool people =
        table.PhysicalTable().compare(lookups.catalog().tableName(CatalogTable::People), Qt::CaseInsensitive) == 0;
    // People's labels stay locked even for a designer, while its access level can still change.
    m_label->setEnabled(mayDesign && !people);
    m_fieldLabel->setEnabled(mayDesign && !people);
    m_level->setEnabled(mayDesign);
    defaults->setEnabled(mayDesign);
    for (QLineEdit *edit : {m_label, m_fieldLabel})
        connect(edit, &QLineEdit::textChanged, this, &TTablePropForm::updateOk);
    connect(m_level, &QComboBox::currentIndexChanged, this, &TTablePropForm::updateOk);
    updateOk();
}

void TTablePropForm::updateOk()
{
    // The comparison uses the untrimmed text, so an added trailing space counts as a change, while
    // text that is blank after trimming keeps OK off.
    const bool changed = m_label->text() != m_table.DisplayLabel() || m_fieldLabel->text() != m_table.FieldLabel()
        || m_level->currentIndex() != m_table.AccessLevel();
    m_ok->setEnabled(changed && !m_label->text().trimmed().isEmpty() && !m_fieldLabel->text().trimmed().isEmpty());
}

void TTablePropForm::useDefaults()
{
    // Labels reset only when they are editable, so People keeps its labels; the level is set to
    // index 1 (Admin) either way.
    if (m_label->isEnabled()) {
        m_label->setText(m_table.DefaultDisplayLabel());
        m_fieldLabel->setText(m_table.DefaultFieldLabel());
    }
    m_level->setCurrentIndex(1);
}

bool TTablePropForm::store()
{
    const QString label = m_label->text().trimmed();
    // The check covers the lookup tables including custom ones; names without a cache, and this
    // table itself, are skipped.
    for (const QString &name : m_lookups.catalog().lookupTablesWithCustom()) {
        TQuilTableCache *other = m_lookups.CacheFor(name);
        if (!other || other == &m_table)
            continue;
        // Labels are compared ignoring case, so "Status" clashes with "status".
        if (other->DisplayLabel().compare(label, Qt::CaseInsensitive) == 0) {
            messageBox(QStringLiteral("Duplicate Table Name"),
                       QStringLiteral("'") + label + QStringLiteral("' has already been used for the '")
                           + other->TableName() + QStringLiteral("' Table Label.") + QStringLiteral("\r\r")
                           + QStringLiteral("You must select another Table Label."),
                       MsgIconStop);
            return false;
        }
    }
    // The trimmed labels are stored, unlike the raw text that updateOk compares.
    m_table.setLabels(label, m_fieldLabel->text().trimmed());
    m_table.setDisplayType(0);
    m_table.setAccessLevel(m_level->currentIndex());
    m_table.SaveProperties();
    return true;
}

void TTablePropForm::accept()
{
    // This repeats updateOk's condition, so accept() does nothing when nothing changed or a label
    // is blank.
    if (m_ok->isEnabled() && store())
        QDialog::accept();
}
