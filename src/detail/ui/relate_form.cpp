/*
 * Builds the Add Relationship dialog from a TRelateChoices. The choices supply the current item's
 * text, each relation button's caption, enabled state and initial check, and the rule for enabling
 * OK. ask runs the dialog modally and reads answer() only after OK; answer() takes the typed ID
 * and the checked button. The widgets are kept in members so answer() and the accessors can reach
 * them after construction.
 */
#include "detail/ui/relate_form.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TRelateForm::TRelateForm(const TRelateChoices &choices, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RelateForm"));
    setWindowTitle(QStringLiteral("Add Relationship"));

    auto *layout = new QVBoxLayout(this);
    auto *fields = new QFormLayout;
    m_what = new QLineEdit(choices.relateWhat(), this);
    m_what->setObjectName(QStringLiteral("RelateWhatEdit"));
    m_what->setReadOnly(true);
    m_to = new QLineEdit(this);
    m_to->setObjectName(QStringLiteral("RelateToEdit"));
    fields->addRow(QStringLiteral("Relate What:"), m_what);
    fields->addRow(QStringLiteral("Relate to:"), m_to);
    layout->addLayout(fields);

    auto *as = new QGroupBox(QStringLiteral("As:"), this);
    as->setObjectName(QStringLiteral("RelateAsGroup"));
    auto *asLayout = new QVBoxLayout(as);
    // Indexed by the Choice value, as m_buttons is, so the Peer, Child and Parent values must be
    // 0, 1 and 2.
    static const char *const names[] = {"PeerButton", "ChildButton", "ParentButton"};
    for (const TRelateChoices::Choice choice :
         {TRelateChoices::PeerChoice, TRelateChoices::ChildChoice, TRelateChoices::ParentChoice}) {
        auto *button = new QRadioButton(choices.caption(choice), as);
        button->setObjectName(QLatin1String(names[choice]));
        button->setEnabled(choices.enabled(choice));
        button->setChecked(choice == choices.initialChoice());
        asLayout->addWidget(button);
        m_buttons[choice] = button;
    }
    layout->addWidget(as);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    // OK starts disabled because the Relate to box starts empty and textChanged fires only on
    // later edits; from then on okEnabled decides.
    m_ok->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_to, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_ok->setEnabled(TRelateChoices::okEnabled(text)); });
    layout->addWidget(buttons);
    m_to->setFocus();
}

std::optional<TRelatedCommands::TAnswer> TRelateForm::ask(const TRelateChoices &choices, QWidget *parent)
{
    // The form lives on the stack, so answer() must be read before it goes out of scope.
    TRelateForm form(choices, parent);
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    return form.answer();
}

TRelatedCommands::TAnswer TRelateForm::answer() const
{
    TRelatedCommands::TAnswer answer;
    answer.otherId = m_to->text();
    // The three radio buttons share one group box, so at most one is checked; if none is, choice
    // keeps TAnswer's default.
    for (const TRelateChoices::Choice choice :
         {TRelateChoices::PeerChoice, TRelateChoices::ChildChoice, TRelateChoices::ParentChoice})
        if (m_buttons[choice]->isChecked())
            answer.choice = choice;
    return answer;
}
