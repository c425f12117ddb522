#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TLoginSession;

// The login dialog: user ID, password, the automatic-login box and a note,
// with OK, Cancel and Help. What the answers mean is the session's business;
// the dialog shows it and closes with the session's result (1 OK, 2 Cancel,
// 3 failure). With no users yet it also asks to confirm the new ADMIN password.
class TLoginForm : public QDialog
{
    Q_OBJECT

public:
    static constexpr int HelpContext = 233;

    explicit TLoginForm(TLoginSession &session, QWidget *parent = nullptr);

    // A login at start-up (automatic when allowed) or forced from a window.
    static int login(TLoginSession &session, bool forceDialog, QWidget *parent = nullptr);
    // The Login command of the main and detail windows.
    static int changeUser(TLoginSession &session, QWidget *parent = nullptr);

    QLineEdit *loginIdEdit() const { return m_loginId; }
    QLineEdit *passwordEdit() const { return m_password; }
    QLineEdit *confirmationEdit() const { return m_confirmation; }
    QCheckBox *automaticLoginBox() const { return m_automaticLogin; }
    QLabel *noteLabel() const { return m_note; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *helpButton() const { return m_help; }

    void reject() override;

signals:
    void helpRequested(int context);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void okClicked();
    void loginIdEdited(const QString &text);
    void showSessionState();
    void fitToContents();
    QLineEdit *lastPasswordField() const;

    TLoginSession &m_session;
    QLineEdit *m_loginId;
    QLineEdit *m_password;
    QLabel *m_confirmationLabel;
    QLineEdit *m_confirmation;
    QCheckBox *m_automaticLogin;
    QLabel *m_note;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QPushButton *m_help;
};
