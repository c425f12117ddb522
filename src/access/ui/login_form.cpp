/*
 * A modal, stay-on-top login dialog that shows and edits the state of a TLoginSession it refers to
 * but does not own. The static login and changeUser helpers pass the session a callback that
 * builds a form and runs exec, so the session decides whether any dialog appears. Each show clears
 * the password fields, tells the session a dialog begins and loads the ID and automatic-login flag
 * from it. OK hands the typed ID and passwords to validate, refreshes caption, note and
 * confirmation row from the session, then either closes with a session result code or moves focus
 * for another try.
 */
#include "access/ui/login_form.h"

#include "access/login_session.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Every child widget is parented to the dialog, so Qt deletes them with it; m_session is a
// reference, so the session must outlive the form.
TLoginForm::TLoginForm(TLoginSession &session, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
    , m_session(session)
    , m_loginId(new QLineEdit(this))
    , m_password(new QLineEdit(this))
    , m_confirmationLabel(new QLabel(QStringLiteral("Confirm"), this))
    , m_confirmation(new QLineEdit(this))
    , m_automaticLogin(new QCheckBox(QStringLiteral(" Log In Automatically"), this))
    , m_note(new QLabel(this))
    , m_ok(new QPushButton(QStringLiteral("OK"), this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
    , m_help(new QPushButton(QStringLiteral("Help"), this))
{
    setObjectName(QStringLiteral("LoginForm"));
    setModal(true);
    m_loginId->setObjectName(QStringLiteral("LoginID"));
    m_password->setObjectName(QStringLiteral("PassWord"));
    m_password->setEchoMode(QLineEdit::Password);
    m_note->setTextFormat(Qt::PlainText);
    m_confirmation->setObjectName(QStringLiteral("Confirmation"));
    m_confirmation->setEchoMode(QLineEdit::Password);
    m_note->setWordWrap(true);
    m_ok->setDefault(true);

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("User ID"), this), 0, 0);
    fields->addWidget(m_loginId, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Password"), this), 1, 0);
    fields->addWidget(m_password, 1, 1);
    fields->addWidget(m_confirmationLabel, 2, 0);
    fields->addWidget(m_confirmation, 2, 1);
    fields->addWidget(m_automaticLogin, 3, 1);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_help);
    buttons->addStretch();

    auto *top = new QHBoxLayout;
    // Stretch factor 1 gives the field column the spare width while the button column keeps its
    // natural size.
    top->addLayout(fields, 1);
    top->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_note);

    connect(m_ok, &QPushButton::clicked, this, &TLoginForm::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, &TLoginForm::reject);
    // Help only emits the fixed HelpContext number; whoever connects helpRequested shows the help.
    connect(m_help, &QPushButton::clicked, this, [this] { emit helpRequested(HelpContext); });
    connect(m_loginId, &QLineEdit::textEdited, this, &TLoginForm::loginIdEdited);
    // The box writes to the session as soon as it toggles, not when OK is pressed.
    connect(m_automaticLogin, &QCheckBox::toggled, this, [this](bool on) { m_session.setAutomaticLogin(on); });
}

int TLoginForm::login(TLoginSession &session, bool forceDialog, QWidget *parent)
{
    // The lambda captures by reference, so it is only valid while session.login runs; the returned
    // int is whatever session.login returns, e.g. the code passed to done.
    return session.login(forceDialog, [&] {
        // A fresh form on the stack for each run, destroyed when the lambda returns, so no widget
        // state survives between logins.
        TLoginForm form(session, parent);
        return form.exec();
    });
}

int TLoginForm::changeUser(TLoginSession &session, QWidget *parent)
{
    return session.changeUser([&] {
        TLoginForm form(session, parent);
        return form.exec();
    });
}

// Runs on every show, so a reopened dialog never keeps an earlier password; the session is told a
// dialog begins before its login ID and flag are read into the widgets.
void TLoginForm::showEvent(QShowEvent *event)
{
    m_password->clear();
    m_confirmation->clear();
    m_session.beginDialog();
    m_loginId->setText(m_session.loginId());
    // setChecked may fire toggled, whose handler writes the same value back to the session.
    m_automaticLogin->setChecked(m_session.automaticLogin());
    m_ok->setEnabled(true);
    m_cancel->setEnabled(true);
    showSessionState();
    m_loginId->setFocus();
    // Cursor after the last character without a selection, so typing extends the remembered ID
    // rather than replacing it.
    m_loginId->end(false);
    QDialog::showEvent(event);
}

void TLoginForm::showSessionState()
{
    setWindowTitle(m_session.caption());
    m_automaticLogin->setEnabled(m_session.automaticLoginEditable());
    m_note->setText(m_session.note());
    // Hidden when empty so the note takes no room in the layout.
    m_note->setVisible(!m_session.note().isEmpty());
    const bool confirming = m_session.choosingFirstPassword();
    m_confirmationLabel->setVisible(confirming);
    m_confirmation->setVisible(confirming);
    fitToContents();
}

// activate recomputes the layout at once, after visibility changes, so adjustSize sees the new
// size hints and the dialog shrinks when the confirmation row is hidden.
void TLoginForm::fitToContents()
{
    // Only as large as the fields, buttons and note need.
    layout()->activate();
    adjustSize();
}

void TLoginForm::loginIdEdited(const QString &text)
{
    m_session.setLoginId(text);
    // Whether the box may be changed depends on the ID, so it is asked again after each edit;
    // textEdited fires only for typing, not for the setText calls in showEvent and okClicked.
    m_automaticLogin->setEnabled(m_session.automaticLoginEditable());
}

QLineEdit *TLoginForm::lastPasswordField() const
{
    // While a first password is being chosen the confirmation field is the last one; keyPressEvent
    // uses this to decide when Enter means OK.
    return m_session.choosingFirstPassword() ? m_confirmation : m_password;
}

void TLoginForm::okClicked()
{
    // The session gets the typed ID before validate, and the field then shows the session's ID,
    // whatever validate left there.
    m_session.setLoginId(m_loginId->text());
    const TLoginSession::Outcome outcome = m_session.validate(m_password->text(), m_confirmation->text());
    m_loginId->setText(m_session.loginId());
    // Refreshed before the switch so caption, note and confirmation row reflect validate's outcome
    // even when the dialog stays open.
    showSessionState();
    switch (outcome) {
    case TLoginSession::Outcome::LoggedIn:
        m_password->clear();
        m_confirmation->clear();
        // exec returns this code, which the session callback passes back from login or changeUser.
        done(TLoginSession::ResultOk);
        break;
    case TLoginSession::Outcome::TryAgain:
        m_password->setFocus();
        // Selected so the next typing replaces the rejected password.
        m_password->selectAll();
        break;
    case TLoginSession::Outcome::EnterUserId:
        m_loginId->setFocus();
        break;
    case TLoginSession::Outcome::ChoosePassword:
        // Both again: a mistyped confirmation says nothing about which one was meant.
        m_confirmation->clear();
        m_password->setFocus();
        m_password->selectAll();
        break;
    case TLoginSession::Outcome::TooManyFailures:
        m_password->clear();
        m_confirmation->clear();
        // Closes the dialog after too many failures; the passwords are cleared first so they do
        // not linger in the widgets.
        done(TLoginSession::ResultFailed);
        break;
    }
}

// QDialog routes Escape and the window's close button here too; the buttons are disabled so no
// further click reaches the session while the dialog closes.
void TLoginForm::reject()
{
    m_session.cancel();
    m_ok->setEnabled(false);
    m_cancel->setEnabled(false);
    m_password->clear();
    m_confirmation->clear();
    done(TLoginSession::ResultCancel);
}

void TLoginForm::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter are handled here in full, so QDialog's default-button handling never sees
    // them.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter in the (last) password field logs in; anywhere else it moves on.
        if (focusWidget() == lastPasswordField())
            m_ok->click();
        else
            focusNextChild();
        // Accepted so the key goes no further up the widget chain.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
