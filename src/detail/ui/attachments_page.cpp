/*
 * Runs the Attachments page. A TAttachments object built from the window's environment does the
 * database and file work, while the page lists its rows and drives Open, Attach, Save and Delete.
 * showRequest records the request id and whether it is being inserted, counts the rows and
 * rebuilds the list. updateCommands enables the buttons from that count, the id and the editor's
 * canEdit. Attach and Delete call the editor's editCommand first. After a change, changed() marks
 * the Attachments detail as changed and either asks the window to redisplay or shows the request
 * again itself.
 */
#include "detail/ui/attachments_page.h"

#include "core/kest_error.h"
#include "core/message_box.h"
#include "core/trace.h"
#include "database/linked_row_fields.h"
#include "detail/quil_change_history.h"
#include "detail/work_request_editor.h"
#include "detail/work_request_save.h"
#include "detail/ui/attach_dialog.h"
#include "platform/ui/file_opener.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// This is the message title for failures to find, open or check the stored file of an attachment.
const QString CannotOpen = QStringLiteral("Cannot Open Attachment");

// Restores the cursor in its destructor, so the wait cursor ends on every exit, exceptions
// included.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// A KestError gives its own message text; any other exception gives its what() text read as UTF-8.
QString errorText(const std::exception &error)
{
    if (const auto *kest = dynamic_cast<const KestError *>(&error))
        return kest->message();
    return QString::fromUtf8(error.what());
}

} // namespace

TAttachmentsPage::TAttachmentsPage(const TDetailPageContext &context, QWidget *parent) : TDetailPage(context, parent)
{
    const TDetailWindowEnvironment &env = this->context().environment;
    // The page owns the TAttachments object; the history pointer it is given may be null.
    m_attachments = std::make_unique<TAttachments>(*env.database, *env.catalog, this->context().history,
                                                   env.attachmentDirectory);
    TQuilChangeHistory *history = this->context().history;
    // The login is read at each call, and is empty when the window has no history.
    m_attachments->setLogin([history] { return history ? history->loginName() : QString(); });

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("AttachmentList"));
    m_list->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Description")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // The filter catches the Del key in the list; see eventFilter.
    m_list->installEventFilter(this);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { openAttachment(); });
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { showSelectedHint(); });

    const auto makeButton = [this](const QString &text, const QString &name, const QString &hint) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setToolTip(hint);
        b->setStatusTip(hint);
        b->setAutoDefault(false);
        return b;
    };
    m_open = makeButton(QStringLiteral("&Open"), QStringLiteral("OpenAttachmentButton"), QStringLiteral("Open Attachment"));
    m_attach = makeButton(QStringLiteral("&Attach"), QStringLiteral("AttachButton"), QStringLiteral("Attach Document"));
    m_save = makeButton(QStringLiteral("&Save"), QStringLiteral("SaveAttachmentButton"), QStringLiteral("Save Attachment"));
    m_delete = makeButton(QStringLiteral("&Delete"), QStringLiteral("DeleteAttachmentButton"),
                          QStringLiteral("Delete Attachment"));
    connect(m_open, &QPushButton::clicked, this, &TAttachmentsPage::openAttachment);
    connect(m_attach, &QPushButton::clicked, this, &TAttachmentsPage::attachFile);
    connect(m_save, &QPushButton::clicked, this, &TAttachmentsPage::saveAttachment);
    connect(m_delete, &QPushButton::clicked, this, &TAttachmentsPage::deleteAttachment);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {m_open, m_attach, m_save, m_delete})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    // These defaults show real dialogs. Tests replace runDialog and chooseSaveFile to answer
    // instead of the user.
    runDialog = [](TAttachDialog &dialog) { return dialog.exec() == QDialog::Accepted; };
    chooseSaveFile = [](QWidget *owner, const QString &initialName, const QString &filter) {
        QFileDialog dialog(owner, QStringLiteral("Save Attachment"), initialName, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The initial name's suffix becomes the default. For example, with "report.pdf" proposed,
        // a typed name of "copy" is saved as "copy.pdf".
        const QString suffix = QFileInfo(initialName).suffix();
        if (!suffix.isEmpty())
            dialog.setDefaultSuffix(suffix);
        dialog.selectFile(initialName);
        // The result is empty on Cancel or when no file was selected.
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                        : QString();
    };
    // The count is still 0 here, so Open, Save and Delete start disabled.
    updateCommands();
}

TAttachmentsPage::~TAttachmentsPage() = default;

QPushButton *TAttachmentsPage::button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

int TAttachmentsPage::showRequest(qint64 id, bool inserting)
{
    m_id = id;
    m_inserting = inserting;
    m_count = 0;
    // A new or unsaved request (id <= 0, or inserting) has no attachments to count. A failed count
    // is only traced, and the page then shows 0 until rebuildList lists rows.
    if (id > 0 && !inserting) {
        try {
            m_count = m_attachments->count(id);
        } catch (const std::exception &error) {
            trace(QStringLiteral("Detail"), QStringLiteral("Cannot count the attachments: ") + errorText(error));
        }
    }
    rebuildList();
    updateCommands();
    return m_count;
}

void TAttachmentsPage::rebuildList()
{
    // The selected attachment is remembered before clear() so it can be selected again once the
    // list is rebuilt.
    const qint64 kept = selectedAttachId();
    m_list->clear();
    // For a new or unsaved request the list stays empty.
    if (m_id <= 0 || m_inserting)
        return;
    QList<TAttachments::TAttachment> rows;
    try {
        rows = m_attachments->list(m_id);
    } catch (const std::exception &error) {
        // When listing fails, the list stays empty and m_count keeps whatever showRequest counted.
        trace(QStringLiteral("Detail"), QStringLiteral("Cannot list the attachments: ") + errorText(error));
        return;
    }
    QFileIconProvider icons;
    for (const TAttachments::TAttachment &row : rows) {
        auto *item = new QTreeWidgetItem(m_list);
        item->setText(0, row.displayName());
        // For example, a linked file shows the kind's text followed by the stored name.
        item->setText(1, LinkedRowFields::attachmentKindText(row.kind) + row.name);
        // Each item carries its attachId, which selectAttachment and selectedAttachId read back.
        item->setData(0, Qt::UserRole, row.attachId);
        item->setToolTip(0, row.hint());
        item->setToolTip(1, row.hint());
        // The icon the desktop shows for the file; a plain file's when it has none.
        QIcon icon = icons.icon(QFileInfo(row.kind == TAttachments::CopyAndLink
                                              ? QDir(m_attachments->attachDirectory()).filePath(row.displayName())
                                              : row.name));
        item->setIcon(0, icon.isNull() ? icons.icon(QFileIconProvider::File) : icon);
    }
    // The larger of the counted and listed rows is kept. For example, if count() threw (0) but 3
    // rows were listed, the count becomes 3 and the row buttons can be enabled.
    m_count = std::max(m_count, int(rows.size()));
    selectAttachment(kept);
    // When the remembered attachment is gone, or nothing was selected, the first item is selected.
    if (!m_list->currentItem() && m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    showSelectedHint();
}

void TAttachmentsPage::showSelectedHint()
{
    QTreeWidgetItem *item = m_list->currentItem();
    // The list's own tooltip follows the selected item's hint and is cleared when nothing is
    // selected.
    m_list->setToolTip(item ? item->toolTip(0) : QString());
}

qint64 TAttachmentsPage::selectedAttachId() const
{
    QTreeWidgetItem *item = m_list->currentItem();
    // The result is 0 when no item is current.
    return item ? item->data(0, Qt::UserRole).toLongLong() : 0;
}

void TAttachmentsPage::selectAttachment(qint64 attachId)
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toLongLong() == attachId) {
            m_list->setCurrentItem(item);
            return;
        }
    }
}

bool TAttachmentsPage::canEdit() const
{
    // Without an editor the page is read-only.
    return context().editor && context().editor->canEdit();
}

void TAttachmentsPage::updateCommands()
{
    const bool edit = canEdit();
    // Open, Save and Delete all need at least one row and edit permission.
    const bool rows = m_count > 0 && edit;
    // Attaching needs a saved request, because attachments are stored against its id.
    const bool attach = edit && m_id > 0 && !m_inserting;
    m_open->setEnabled(rows);
    m_save->setEnabled(rows);
    m_delete->setEnabled(rows);
    m_attach->setEnabled(attach);
    // The list looks like an entry box while files can be attached.
    m_list->viewport()->setBackgroundRole(attach ? QPalette::Base : QPalette::Button);
}

std::optional<TAttachments::TAttachment> TAttachmentsPage::selectedRow()
{
    const qint64 attachId = selectedAttachId();
    // With no selection or no saved request there is nothing to look up, so the page only beeps.
    if (attachId == 0 || m_id <= 0) {
        QApplication::beep();
        return std::nullopt;
    }
    std::optional<TAttachments::TAttachment> row;
    try {
        // The row is read again from the database, so an entry that has been removed since the
        // list was built is reported as not found.
        row = m_attachments->find(m_id, attachId);
    } catch (const std::exception &error) {
        messageBox(CannotOpen, errorText(error), MsgIconStop);
        return std::nullopt;
    }
    if (!row)
        messageBox(CannotOpen, QStringLiteral("The attachment cannot be found."), MsgIconStop);
    return row;
}

void TAttachmentsPage::openAttachment()
{
    const std::optional<TAttachments::TAttachment> row = selectedRow();
    if (!row)
        return;
    // The wait cursor lasts until the function returns.
    WaitCursor wait;
    QString path;
    try {
        path = m_attachments->fileToOpen(*row);
    } catch (const std::exception &error) {
        messageBox(CannotOpen, errorText(error), MsgIconStop);
        return;
    }
    // A false result from FileOpener::open is reported with the file's path.
    if (!FileOpener::open(path))
        messageBox(CannotOpen, QStringLiteral("There is no associated application for the file:\r\r") + path,
                   MsgIconStop);
}

bool TAttachmentsPage::attachWithDialog(const QString &path)
{
    // A new or unsaved request, or one that cannot be edited, can take no attachment.
    if (m_id <= 0 || m_inserting || !canEdit()) {
        QApplication::beep();
        return false;
    }
    // The id is taken before editCommand and the modal dialog, so the attachment goes to the
    // request that was shown when Attach began.
    const qint64 id = m_id;
    try {
        // editCommand runs before the dialog opens; if it throws, the dialog never opens.
        context().editor->editCommand();
    } catch (const std::exception &error) {
        messageBox(QStringLiteral("Cannot Attach"), errorText(error), MsgIconStop);
        return false;
    }
    TAttachDialog dialog(path, context().environment.helpFile, this);
    // Nothing is attached when no runner is set, the user cancels, or the dialog's path is empty.
    if (!runDialog || !runDialog(dialog) || dialog.path().isEmpty())
        return false;
    TAttachments::TAttachment made;
    try {
        WaitCursor wait;
        // The wait cursor is scoped to the try block, so it is restored before any error message
        // appears.
        made = m_attachments->attach(id, dialog.kind(), dialog.path());
    } catch (const std::exception &error) {
        messageBox(QStringLiteral("Cannot Attach"), errorText(error), MsgIconStop);
        return false;
    }
    // changed() may rebuild the list, so the new attachment is selected afterwards, by its id.
    changed();
    selectAttachment(made.attachId);
    showSelectedHint();
    return true;
}

void TAttachmentsPage::saveAttachment()
{
    const std::optional<TAttachments::TAttachment> row = selectedRow();
    if (!row)
        return;
    // For every kind except Copy, the stored file must exist before a save dialog is offered; a
    // missing file is reported by its path.
    if (row->kind != TAttachments::Copy) {
        try {
            const QString source = m_attachments->storedFile(*row);
            if (!QFileInfo(source).isFile()) {
                messageBox(CannotOpen, TAttachments::missingFileText(source), MsgIconStop);
                return;
            }
        } catch (const std::exception &error) {
            messageBox(CannotOpen, errorText(error), MsgIconStop);
            return;
        }
    }
    const QString initial = TAttachments::proposedSaveName(*row);
    const QString suffix = QFileInfo(initial).suffix();
    // For example, a proposed name of "report.pdf" gives the filter "(*.pdf)", and a name without
    // a suffix gives "All Files (*.*)".
    const QString filter = suffix.isEmpty() ? QStringLiteral("All Files (*.*)")
                                            : QStringLiteral("(*.%1)").arg(suffix);
    // With no chooser set, or on Cancel, the target is empty and nothing is saved.
    const QString target = chooseSaveFile ? chooseSaveFile(this, initial, filter) : QString();
    if (target.isEmpty())
        return;
    try {
        WaitCursor wait;
        m_attachments->saveTo(*row, target);
    } catch (const std::exception &error) {
        messageBox(QStringLiteral("Save Attachment"), errorText(error), MsgIconStop);
    }
}

void TAttachmentsPage::deleteAttachment()
{
    const std::optional<TAttachments::TAttachment> row = selectedRow();
    if (!row)
        return;
    try {
        // editCommand is called only when there is an editor; a failure stops the delete before
        // the user is asked.
        if (context().editor)
            context().editor->editCommand();
    } catch (const std::exception &error) {
        messageBox(QStringLiteral("Delete Attachment"), errorText(error), MsgIconStop);
        return;
    }
    // Only a Yes answer goes on to remove the row.
    if (messageBox(QStringLiteral("Confirm Delete Attachment"),
                   QStringLiteral("Delete Attachment: ") + row->displayName() + u'?', MsgIconQuestion, MsgButtons::YesNo)
        != IdYes)
        return;
    try {
        m_attachments->remove(*row);
    } catch (const std::exception &error) {
        messageBox(QStringLiteral("Delete Attachment"), errorText(error), MsgIconStop);
        return;
    }
    // Set before the markers are derived again, which saves a request whose
    // details changed.
    if (context().save)
        context().save->setDetailChanged(TWorkRequestSave::Attachments);
    // The rowDeleted hook runs after the row is removed and before changed() triggers the
    // redisplay.
    if (rowDeleted)
        rowDeleted();
    changed();
}

void TAttachmentsPage::changed()
{
    // This flag is set on every change, so a delete sets it both here and before rowDeleted.
    if (context().save)
        context().save->setDetailChanged(TWorkRequestSave::Attachments);
    // With no redisplay callback the page refreshes only itself by calling showRequest again.
    if (context().redisplay)
        context().redisplay();
    else
        showRequest(m_id, m_inserting);
}

bool TAttachmentsPage::eventFilter(QObject *watched, QEvent *event)
{
    // Del in the list is consumed here. It deletes when Delete is enabled and beeps otherwise, so
    // the key never reaches the list.
    if (watched == m_list && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        if (m_delete->isEnabled())
            deleteAttachment();
        else
            QApplication::beep();
        return true;
    }
    // Every other event goes on to the base page's filter.
    return TDetailPage::eventFilter(watched, event);
}
