/*
 * Builds the non-modal welcome dialog and keeps its "show at startup" choice in the per-user
 * settings under Section and Key. Each action button works only when the caller passes the
 * matching callback or help file; otherwise it is disabled. open() decides whether the window
 * appears at start-up. It creates the window on the heap so that it deletes itself when closed,
 * and centres it on the parent.
 */
#include "startup/ui/welcome_form.h"

#include "core/settings_store.h"
#include "core/startup_state.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>

namespace {
const QString Section = QStringLiteral("Settings");
const QString Key = QStringLiteral("ShowIntro");
} // namespace

TWelcomeForm::TWelcomeForm(TSettingsStore &registry, const QString &helpFile, QWidget *parent,
                           std::function<void()> registerPeople, std::function<void()> newWorkRequest)
    : QDialog(parent)
    , m_registry(registry)
    , m_helpFile(helpFile)
{
    setWindowTitle(KestTitles::Application + QStringLiteral(" Welcome!"));
    setObjectName(QStringLiteral("WelcomeForm"));

    m_newWorkRequest = new QPushButton(QStringLiteral("New Work Request"), this);
    m_registerPeople = new QPushButton(QStringLiteral("Register People"), this);
    m_viewHelp = new QPushButton(QStringLiteral("View Help"), this);
    // An empty std::function converts to false, so a caller that passes none leaves the button
    // disabled and unconnected.
    m_newWorkRequest->setEnabled(bool(newWorkRequest));
    if (newWorkRequest)
        connect(m_newWorkRequest, &QPushButton::clicked, this, std::move(newWorkRequest));
    m_registerPeople->setEnabled(bool(registerPeople));
    if (registerPeople)
        connect(m_registerPeople, &QPushButton::clicked, this, std::move(registerPeople));
    m_viewHelp->setEnabled(!m_helpFile.isEmpty());
    connect(m_viewHelp, &QPushButton::clicked, this,
            [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(m_helpFile)); });

    auto *text = new QTextBrowser(this);
    text->setReadOnly(true);
    text->setHtml(QStringLiteral(
        "<p><b>Welcome to Morvane Kest.</b></p>"
        "<p>Kest keeps your team's work requests in one place: tasks, defects and change requests, "
        "each with its owner, priority, status and history.</p>"
        "<p>A good way to begin is to write your first work request, and to register the people "
        "who will work with you so that requests can be given to them.</p>"
        "<p>The help explains the main window, record sets and tabs, filters and sorting.</p>"));

    m_showAtStartup = new QCheckBox(QStringLiteral("Show this window at startup"), this);
    // The box is set before its signal is connected, so building the form writes nothing. After
    // that, every toggle is written to the settings at once, without waiting for Close.
    m_showAtStartup->setChecked(showsAtStartup(registry));
    connect(m_showAtStartup, &QCheckBox::toggled, this,
            [this](bool checked) { m_registry.WriteBool(Section, Key, checked); });
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setDefault(true);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);

    // The buttons fill rows 0 to 2 of the left column, and row 3 stretches to push them up. The
    // text spans rows 0 to 3 on the right, the box spans both columns below, and Close sits at the
    // right of the last row.
    auto *layout = new QGridLayout(this);
    layout->addWidget(m_newWorkRequest, 0, 0);
    layout->addWidget(m_registerPeople, 1, 0);
    layout->addWidget(m_viewHelp, 2, 0);
    layout->setRowStretch(3, 1);
    layout->addWidget(text, 0, 1, 4, 1);
    layout->addWidget(m_showAtStartup, 4, 0, 1, 2);
    layout->addWidget(m_close, 5, 1, Qt::AlignRight);
    setFixedSize(520, 300);
}

bool TWelcomeForm::showsAtStartup(TSettingsStore &registry)
{
    // A user with no stored value sees the window, since the default is true.
    return registry.ReadBool(Section, Key, true);
}

TWelcomeForm *TWelcomeForm::open(QWidget *parent, bool atStartup, TSettingsStore &registry, const QString &helpFile,
                                 std::function<void()> registerPeople, std::function<void()> newWorkRequest)
{
    if (atStartup && !showsAtStartup(registry))
        return nullptr;
    auto *form = new TWelcomeForm(registry, helpFile, parent, std::move(registerPeople), std::move(newWorkRequest));
    // The dialog deletes itself when closed, so the returned pointer is valid only while it is
    // open.
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    if (parent) {
        const QRect area = parent->frameGeometry();
        // The move comes after show() so the size is settled; the form's centre is placed on the
        // centre of the parent's frame.
        form->move(area.center() - form->rect().center());
    }
    return form;
}
