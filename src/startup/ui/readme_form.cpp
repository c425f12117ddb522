/*
 * Shows the installation's read-me page as a modal dialog. open() reads a TReadmeDecision from the
 * system and per-user settings and builds the form only when that decision says it opens. It then
 * loads the HTML from the server directory and runs the dialog. The "show again" box reports the
 * user's clicks to the form's own copy of the decision, which open() stores after the dialog
 * returns. A page that cannot be read is reported in a message box and leaves the stored answer
 * untouched.
 */
#include "startup/ui/readme_form.h"

#include "core/message_box.h"
#include "core/startup_state.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

TReadmeForm::TReadmeForm(const TReadmeDecision &decision, QWidget *parent)
    : QDialog(parent)
    , m_decision(decision)
{
    setWindowTitle(KestTitles::Long + QStringLiteral(" Read Me"));
    setModal(true);
    resize(600, 400);

    m_browser = new QTextBrowser(this);
    m_browser->setOpenExternalLinks(true);
    m_showAgain = new QCheckBox(QStringLiteral("Show this window again at startup"), this);
    m_showAgain->setChecked(decision.showAgainInitially());
    // clicked, unlike toggled, fires only on a user action, so setting the initial state just
    // above reaches the decision as nothing the user did.
    connect(m_showAgain, &QCheckBox::clicked, this, [this](bool checked) { m_decision.boxClicked(checked); });
    m_print = new QPushButton(QStringLiteral("Print"), this);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setDefault(true);
    connect(m_print, &QPushButton::clicked, this, &TReadmeForm::print);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_showAgain);
    buttons->addStretch();
    buttons->addWidget(m_print);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_browser, 1);
    layout->addLayout(buttons);
}

QString TReadmeForm::readmePath(const QString &serverDirectory)
{
    const QDir server(serverDirectory);
    const QString exact = server.filePath(TReadmeDecision::fileName());
    if (QFile::exists(exact))
        return exact;
    // Installations copied from another system may carry the name in other letters.
    for (const QString &name : server.entryList(QDir::Files)) {
        if (name.compare(TReadmeDecision::fileName(), Qt::CaseInsensitive) == 0)
            return server.filePath(name);
    }
    // With no match the exact path is returned anyway, so the open error in load() names the file
    // that was expected.
    return exact;
}

bool TReadmeForm::load(const QString &serverDirectory, QString *error)
{
    QFile file(readmePath(serverDirectory));
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.fileName() + QStringLiteral(": ") + file.errorString();
        return false;
    }
    m_browser->setSearchPaths({serverDirectory});
    // The trailing slash makes the directory itself the base, so relative links and images in the
    // page resolve inside the server directory, not in its parent.
    m_browser->document()->setBaseUrl(QUrl::fromLocalFile(QDir(serverDirectory).absolutePath() + u'/'));
    m_browser->setHtml(QString::fromUtf8(file.readAll()));
    return true;
}

void TReadmeForm::print()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        m_browser->print(&printer);
}

void TReadmeForm::open(QWidget *parent, bool atStartup, TIniMemo &systemSettings, TSettingsStore &registry,
                       const QString &serverDirectory)
{
    const TReadmeDecision decision = TReadmeDecision::read(systemSettings, registry, atStartup);
    if (!decision.opens())
        return;
    TReadmeForm form(decision, parent);
    QString error;
    if (!form.load(serverDirectory, &error)) {
        messageBox(QStringLiteral("Cannot load readme"), error, MsgIconStop);
        return;
    }
    form.exec();
    // exec() returns on Close and on any other way of closing, so the answer is stored either way.
    form.decision().store(registry);
}
