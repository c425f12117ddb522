#pragma once

#include "detail/attachments.h"
#include "detail/ui/detail_page.h"

#include <functional>
#include <memory>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TAttachDialog;

// The Attachments page of the detail window: the work request's attached
// files (columns "File" and "Description", each with its file's icon) and
// the Open, Attach, Save and Delete buttons. A double-click opens, the Del
// key deletes. Files dropped on the window arrive through attachDropped().
class TAttachmentsPage : public TDetailPage
{
    Q_OBJECT

public:
    explicit TAttachmentsPage(const TDetailPageContext &context, QWidget *parent = nullptr);
    ~TAttachmentsPage() override;

    int showRequest(qint64 id, bool inserting) override;
    void updateCommands() override;

    TAttachments &attachments() const { return *m_attachments; }
    QTreeWidget *list() const { return m_list; }
    QPushButton *button(const QString &objectName) const;
    // The selected item's attachment number (0: none).
    qint64 selectedAttachId() const;
    void selectAttachment(qint64 attachId);

    // --- the buttons' work
    void openAttachment();
    // Attach: the "Create Attachment" dialog on an empty path.
    void attachFile() { attachWithDialog(QString()); }
    // A file dropped on the window: the dialog on its path. False when
    // nothing was attached.
    bool attachDropped(const QString &path) { return attachWithDialog(path); }
    void saveAttachment();
    void deleteAttachment();

    // What tests answer instead of the user: the dialog (true for OK), and
    // the save dialog (initial name and filter in, the chosen path out, ""
    // for Cancel).
    std::function<bool(TAttachDialog &dialog)> runDialog;
    std::function<QString(QWidget *parent, const QString &initialName, const QString &filter)> chooseSaveFile;
    // After an attachment row was deleted, before the window redisplays: the
    // window derives the note markers again there.
    std::function<void()> rowDeleted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool attachWithDialog(const QString &path);
    // The selected item's row, after the beep or message that says why there is none.
    std::optional<TAttachments::TAttachment> selectedRow();
    bool canEdit() const;
    void rebuildList();
    void showSelectedHint();
    void changed();

    std::unique_ptr<TAttachments> m_attachments;
    QTreeWidget *m_list = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_attach = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_delete = nullptr;
    qint64 m_id = 0;
    bool m_inserting = false;
    int m_count = 0;
};
