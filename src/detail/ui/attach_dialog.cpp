/*
 * Builds the New Attachment dialog: three radio buttons for the attach method, a path box with a
 * 32-pixel file icon and a Browse button, and OK, Cancel and Help. Each edit of the path box runs
 * pathChanged, which enables OK only for non-blank text and shows the file's icon when the text
 * names an existing file. Browse and the path() getter both pass paths through
 * AttachmentFiles::networkForm. accept() keeps the dialog open for a blank path and, for Link, for
 * a path that is not on a shared drive.
 */
#include "detail/ui/attach_dialog.h"

#include "core/message_box.h"
#include "detail/attachment_files.h"
#include "detail/attachments.h"
#include "platform/ui/file_opener.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TAttachDialog::TAttachDialog(const QString &path, const QString &helpFile, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AttachDialog"));
    setWindowTitle(QStringLiteral("New Attachment"));

    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("Select the attach method and the file to attach."), this);
    intro->setObjectName(QStringLiteral("IntroLabel"));
    layout->addWidget(intro);

    m_copyAndLink = new QRadioButton(QStringLiteral("Co&py and link to the file"), this);
    m_copyAndLink->setObjectName(QStringLiteral("CopyAndLinkButton"));
    m_copy = new QRadioButton(QStringLiteral("Cop&y the file"), this);
    m_copy->setObjectName(QStringLiteral("CopyButton"));
    m_link = new QRadioButton(QStringLiteral("&Link to the file"), this);
    m_link->setObjectName(QStringLiteral("LinkButton"));
    // Copy-and-link is the method chosen when the dialog opens.
    m_copyAndLink->setChecked(true);
    for (QRadioButton *choice : {m_copyAndLink, m_copy, m_link})
        layout->addWidget(choice);

    auto *fileRow = new QGridLayout;
    auto *fileLabel = new QLabel(QStringLiteral("&Attach File:"), this);
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("AttachFileBox"));
    fileLabel->setBuddy(m_path);
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("FileIcon"));
    m_icon->setFixedSize(32, 32);
    m_browse = new QPushButton(QStringLiteral("&Browse"), this);
    m_browse->setObjectName(QStringLiteral("BrowseButton"));
    // Browse never becomes the default button, so Enter keeps going to OK even after Browse has
    // had focus.
    m_browse->setAutoDefault(false);
    fileRow->addWidget(fileLabel, 0, 0, 1, 3);
    fileRow->addWidget(m_icon, 1, 0);
    fileRow->addWidget(m_path, 1, 1);
    fileRow->addWidget(m_browse, 1, 2);
    layout->addLayout(fileRow);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &TAttachDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &TAttachDialog::reject);
    QPushButton *help = m_buttons->button(QDialogButtonBox::Help);
    // Help can only be used when a help file was given; its click hands that file to FileOpener.
    help->setEnabled(!helpFile.isEmpty());
    connect(help, &QPushButton::clicked, this, [helpFile] { FileOpener::open(helpFile); });
    connect(m_browse, &QPushButton::clicked, this, &TAttachDialog::browse);
    connect(m_path, &QLineEdit::textChanged, this, &TAttachDialog::pathChanged);

    // This is the default file chooser. Callers can replace it through the public chooseFile
    // member before Browse is clicked.
    chooseFile = [](QWidget *owner) {
        return QFileDialog::getOpenFileName(owner, QStringLiteral("Select Attachment"), QString(),
                                            QStringLiteral("All Files (*)"));
    };
    m_path->setText(path);
    // setText emits no textChanged when the text does not change, for example when an empty start
    // path meets an empty box. The direct call sets OK and the icon for the start path in every
    // case.
    pathChanged();
    setMinimumWidth(420);
}

// Link is checked first, then Copy; with neither checked the answer is CopyAndLink.
int TAttachDialog::kind() const
{
    if (m_link->isChecked())
        return TAttachments::Link;
    if (m_copy->isChecked())
        return TAttachments::Copy;
    return TAttachments::CopyAndLink;
}

// Any value other than Link or Copy selects copy-and-link.
void TAttachDialog::setKind(int kind)
{
    (kind == TAttachments::Link ? m_link : kind == TAttachments::Copy ? m_copy : m_copyAndLink)->setChecked(true);
}

QString TAttachDialog::path() const
{
    // The box's text is converted as typed, without trimming.
    return AttachmentFiles::networkForm(m_path->text());
}

void TAttachDialog::setPath(const QString &path)
{
    m_path->setText(path);
}

QPushButton *TAttachDialog::okButton() const
{
    return m_buttons->button(QDialogButtonBox::Ok);
}

void TAttachDialog::browse()
{
    // With no chooser set, Browse does nothing. An empty answer means the user cancelled.
    const QString chosen = chooseFile ? chooseFile(this) : QString();
    // The file dialog only offers files that exist.
    if (!chosen.isEmpty())
        m_path->setText(AttachmentFiles::networkForm(chosen));
}

void TAttachDialog::pathChanged()
{
    const QString text = m_path->text().trimmed();
    okButton()->setEnabled(!text.isEmpty());
    // The icon is looked up for the trimmed text, the same text that decides whether OK is
    // enabled.
    const QFileInfo info(text);
    if (!text.isEmpty() && info.isFile())
        m_icon->setPixmap(QFileIconProvider().icon(info).pixmap(32));
    else
        m_icon->clear();
}

void TAttachDialog::accept()
{
    // This guards calls to accept() made by other routes than the OK button, which is disabled for
    // a blank path.
    if (m_path->text().trimmed().isEmpty())
        return;
    // The shared-drive test runs on the network form, the same value that path() hands to the
    // caller.
    if (kind() == TAttachments::Link && !AttachmentFiles::isSharedPath(path())) {
        messageBox(QStringLiteral("Cannot Link to Private File"), TAttachments::privateFileText(), MsgIconStop);
        return;
    }
    QDialog::accept();
}
