#pragma once

#include "startup/install_advice.h"

#include <QDialog>

class QLabel;
class QPushButton;

// "Install Client": what the client needs before it can run and where it
// comes from. It only informs; nothing is started from here.
class TInstallClientForm : public QDialog
{
    Q_OBJECT

public:
    explicit TInstallClientForm(const TInstallAdvice &advice, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QLabel *textLabel() const { return m_text; }
    QPushButton *okButton() const { return m_ok; }

private:
    QLabel *m_title;
    QLabel *m_text;
    QPushButton *m_ok;
};
