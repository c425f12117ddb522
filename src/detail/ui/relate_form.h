#pragma once

#include "detail/relate_choices.h"
#include "detail/related_commands.h"

#include <QDialog>

#include <optional>

class QLineEdit;
class QPushButton;
class QRadioButton;

// The "Add Relationship" dialog: the current work request ("Relate What:"),
// the other one's ID ("Relate to:") and how they relate ("As:" peer, child
// or parent of the current one). OK waits for an ID; "Parent of" is off
// when the current item has a parent already. What it offers is
// TRelateChoices'.
class TRelateForm : public QDialog
{
    Q_OBJECT

public:
    explicit TRelateForm(const TRelateChoices &choices, QWidget *parent = nullptr);

    // Runs the dialog; nothing when it was cancelled.
    static std::optional<TRelatedCommands::TAnswer> ask(const TRelateChoices &choices, QWidget *parent = nullptr);

    TRelatedCommands::TAnswer answer() const;

    QLineEdit *relateWhatEdit() const { return m_what; }
    QLineEdit *relateToEdit() const { return m_to; }
    QRadioButton *choiceButton(TRelateChoices::Choice choice) const { return m_buttons[int(choice)]; }
    QPushButton *okButton() const { return m_ok; }

private:
    QLineEdit *m_what = nullptr;
    QLineEdit *m_to = nullptr;
    QRadioButton *m_buttons[3] = {};
    QPushButton *m_ok = nullptr;
};
