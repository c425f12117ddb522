/*
 * Shows an install advice as an informational dialog with an initial size of 500 by 240. It has a
 * bold title two points larger than the default, wrapped mouse-selectable plain text, and one OK
 * button that accepts.
 */
#include "startup/ui/install_client_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TInstallClientForm::TInstallClientForm(const TInstallAdvice &advice, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Install Client"));
    m_title = new QLabel(advice.title, this);
    // The advice names programs and folders of the installation: shown as written.
    m_title->setTextFormat(Qt::PlainText);
    QFont font = m_title->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 2);
    m_title->setFont(font);
    QString text = advice.text;
    // Carriage returns become line feeds so text with CR line ends still breaks lines; a CR LF
    // pair therefore becomes two breaks.
    text.replace(u'\r', u'\n');
    m_text = new QLabel(text, this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_text, 1);
    layout->addLayout(buttons);
    resize(500, 240);
}
