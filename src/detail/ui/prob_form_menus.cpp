// The detail window's menus, toolbar and keys, and the commands they run.

#include "detail/ui/prob_form.h"

#include "detail/ui/notes_page.h"

#include "access/permission.h"
#include "controls/kest_data_control.h"
#include "core/kest_error.h"
#include "core/message_box.h"
#include "core/trace.h"
#include "detail/work_request_editor.h"
#include "detail/work_request_save.h"
#include "recordsets/filter_table.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

namespace {

// Commands whose windows come later stay in the menus, disabled.
bool notYetAvailable(const QString &name)
{
    // Commands listed here are disabled by addItem even if a command is passed for them.
    static const QStringList later = {
        QStringLiteral("ViewDetailItem"),  QStringLiteral("PrintItem"),      QStringLiteral("SendApplicationItem"),
        QStringLiteral("SendClipboardItem"), QStringLiteral("SendFileItem"), QStringLiteral("SendMailItem"),
        QStringLiteral("FindItem"),        QStringLiteral("ReplaceItem"),    QStringLiteral("FindNextButton"),
        QStringLiteral("FindPriorButton"),
    };
    return later.contains(name);
}

} // namespace

// Creates an action owned by the window and registers it under its object name, so action() and
// trigger() can find it. The hint splits at the first '|' into tooltip and status tip. For
// example, "Enter ID|Type Work Request ID and press enter" gives the tooltip "Enter ID". A hint
// with no '|' is used whole for both.
QAction *TProbForm::addItem(QMenu *menu, const QString &name, const QString &text, const QString &hint,
                            std::function<void()> command, const QKeySequence &key)
{
    auto *item = new QAction(text, this);
    item->setObjectName(name);
    if (!hint.isEmpty()) {
        const qsizetype split = hint.indexOf(u'|');
        item->setToolTip(split < 0 ? hint : hint.left(split));
        item->setStatusTip(split < 0 ? hint : hint.mid(split + 1));
    }
    if (!key.isEmpty()) {
        item->setShortcut(key);
        // The window's keys work wherever its focus is.
        item->setShortcutContext(Qt::WindowShortcut);
    }
    // The "kestAvailable" property records whether the item may ever be enabled.
    // updateCommandStates ANDs it into every state it sets, so items without a command, or listed
    // as not yet available, stay disabled.
    const bool available = bool(command) && !notYetAvailable(name);
    item->setProperty("kestAvailable", available);
    item->setEnabled(available);
    if (command)
        connect(item, &QAction::triggered, this, [this, command = std::move(command)] {
            try {
                command();
            } catch (const Engine::AbortOperation &) {
                // A check refused and said why.
            } catch (const KestError &error) {
                messageBox(QStringLiteral("Work Request"), error.message(), MsgIconStop);
            } catch (const std::exception &error) {
                messageBox(QStringLiteral("Work Request"), QString::fromUtf8(error.what()), MsgIconStop);
            }
            updateCommandStates();
            redisplay();
        });
    if (menu)
        menu->addAction(item);
    // Registering under the name replaces any earlier action with the same name. Adding it to the
    // window keeps its shortcut working even when it sits in no menu, as with the toolbar's move
    // buttons.
    m_actions.insert(name, item);
    addAction(item);
    return item;
}

QAction *TProbForm::action(const QString &objectName) const
{
    return m_actions.value(objectName);
}

bool TProbForm::trigger(const QString &objectName)
{
    QAction *item = action(objectName);
    // Unknown or disabled actions are not run, and the call returns false.
    if (!item || !item->isEnabled())
        return false;
    item->trigger();
    return true;
}

void TProbForm::buildMenus()
{
    // m_editor must already exist; it is dereferenced here.
    TWorkRequestEditor &editor = *m_editor;
    QMenuBar *bar = menuBar();

    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    file->setStatusTip(QStringLiteral("Create, edit, save, send, log in, or close Work Request"));
    QMenu *newMenu = file->addMenu(QStringLiteral("&New"));
    addItem(newMenu, QStringLiteral("NewItem"), QStringLiteral("New Work &Request"),
            QStringLiteral("New Work Request|Creates a new Work Request"), [this] { m_editor->newWorkRequest(); },
            QKeySequence(Qt::Key_Insert));
    addItem(newMenu, QStringLiteral("NewPeerItem"), QStringLiteral("New P&eer "),
            QStringLiteral("Creates a new child Work Request that is a peer of the current request"),
            [this] { m_editor->newRelated(TWorkRequestEditor::PeerRelation); }, QKeySequence(Qt::SHIFT | Qt::Key_Insert));
    addItem(newMenu, QStringLiteral("NewChildItem"), QStringLiteral("New &Child"),
            QStringLiteral("Creates a new child Work Request that is a child of the current request"),
            [this] { m_editor->newRelated(TWorkRequestEditor::ChildRelation); },
            QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Insert));
    // Hidden, but still registered, so updateCommandStates and action() still reach it.
    addItem(newMenu, QStringLiteral("NewParentItem"), QStringLiteral("New &Parent "),
            QStringLiteral("Creates a new child Work Request that is a parent of the current request"),
            [this] { m_editor->newRelated(TWorkRequestEditor::ParentRelation); })
        ->setVisible(false);

    QMenu *duplicate = file->addMenu(QStringLiteral("D&uplicate"));
    duplicate->setStatusTip(QStringLiteral("Creates a new copy of the Work Request with or without relationships"));
    addItem(duplicate, QStringLiteral("DuplicateItem"), QStringLiteral("&Duplicate Work Request"),
            QStringLiteral("Creates a new copy of the Work Request"),
            [this] { m_editor->duplicate(TWorkRequestEditor::NoRelation); });
    addItem(duplicate, QStringLiteral("DuplicatePeerItem"), QStringLiteral("Duplicate as &Peer"),
            QStringLiteral("Creates a new copy of the Work Request that is a peer"),
            [this] { m_editor->duplicate(TWorkRequestEditor::PeerRelation); }, QKeySequence(Qt::CTRL | Qt::Key_Insert));
    addItem(duplicate, QStringLiteral("DuplicateChildItem"), QStringLiteral("Duplicate as &Child"),
            QStringLiteral("Creates a new copy of the Work Request that is a child"),
            [this] { m_editor->duplicate(TWorkRequestEditor::ChildRelation); }, QKeySequence(Qt::ALT | Qt::Key_Insert));
    // Hidden like New Parent, but still registered.
    addItem(duplicate, QStringLiteral("DuplicateParentItem"), QStringLiteral("Duplicate as &Parent"),
            QStringLiteral("Creates a new copy of the Work Request that is a parent"),
            [this] { m_editor->duplicate(TWorkRequestEditor::ParentRelation); })
        ->setVisible(false);
    file->addSeparator();
    // Given no command, this item is shown but always disabled.
    addItem(file, QStringLiteral("ViewDetailItem"), QStringLiteral("&View Detail..."),
            QStringLiteral("Opens the default report using the associated application"), {},
            QKeySequence(Qt::CTRL | Qt::Key_D));
    addItem(file, QStringLiteral("EditItem"), QStringLiteral("&Edit"), QString(), [this] { m_editor->editCommand(); },
            QKeySequence(Qt::Key_F9));
    addItem(file, QStringLiteral("SaveItem"), QStringLiteral("&Save"), QString(), [this] { saveCommand(false); },
            QKeySequence(Qt::Key_F2));
    addItem(file, QStringLiteral("CancelItem"), QStringLiteral("C&ancel"), QString(), [this] { m_editor->cancelCommand(); },
            QKeySequence(Qt::Key_Escape));
    addItem(file, QStringLiteral("DeleteItem"), QStringLiteral("Dele&te"),
            QStringLiteral("Delete Work Request|Permanently deletes the Work Request (Restricted to System Users)"),
            [this] {
                // The ID is read before deleting, since the current record may differ afterwards.
                // The change is announced only when deleteCommand reports success.
                const qint64 id = m_editor->currentIdValue();
                if (m_editor->deleteCommand())
                    announceChange(id);
            });
    file->addSeparator();
    addItem(file, QStringLiteral("PrintItem"), QStringLiteral("&Print"), QString(), {}, QKeySequence(Qt::CTRL | Qt::Key_P));
    QMenu *send = file->addMenu(QStringLiteral("Sen&d To"));
    send->setStatusTip(QStringLiteral("Sends text to a file, Notepad, or to mail recipient(s)"));
    addItem(send, QStringLiteral("SendApplicationItem"), QStringLiteral("&Application"), QString(), {});
    addItem(send, QStringLiteral("SendClipboardItem"), QStringLiteral("&Clipboard"), QString(), {});
    addItem(send, QStringLiteral("SendFileItem"), QStringLiteral("&File"), QString(), {});
    addItem(send, QStringLiteral("SendMailItem"), QStringLiteral("&Mail Recipient"),
            QStringLiteral("Mail Work Request|Sends Work Request details to mail recipient(s)"), {});
    file->addSeparator();
    // Log In has a command only when the environment supplies changeUser; otherwise it stays
    // disabled.
    addItem(file, QStringLiteral("LogInItem"), QStringLiteral("&Log In..."), QString(),
            m_env.changeUser ? std::function<void()>([this] { logInCommand(); }) : std::function<void()>());
    // close() goes through closeEvent, which may refuse the close and otherwise only hides the
    // window.
    addItem(file, QStringLiteral("CloseItem"), QStringLiteral("&Close"), QString(), [this] { close(); },
            QKeySequence(Qt::ALT | Qt::Key_F4));

    QMenu *edit = bar->addMenu(QStringLiteral("&Edit"));
    // The text boxes keep their own keys for these; the items follow the focus.
    addItem(edit, QStringLiteral("UndoItem"), QStringLiteral("&Undo"), QString(), [this] { clipboardCommand("undo"); });
    edit->addSeparator();
    addItem(edit, QStringLiteral("CutItem"), QStringLiteral("Cu&t"), QString(), [this] { clipboardCommand("cut"); });
    addItem(edit, QStringLiteral("CopyItem"), QStringLiteral("&Copy"), QString(), [this] { clipboardCommand("copy"); });
    addItem(edit, QStringLiteral("PasteItem"), QStringLiteral("&Paste"), QString(), [this] { clipboardCommand("paste"); });
    addItem(edit, QStringLiteral("SelectAllItem"), QStringLiteral("Select &All"), QString(),
            [this] { clipboardCommand("selectAll"); });
    edit->addSeparator();
    // Just before the Edit menu opens, the clipboard items are updated to match the focused
    // control.
    connect(edit, &QMenu::aboutToShow, this, [this] { updateClipboardCommands(); });
    addItem(edit, QStringLiteral("FindItem"), QStringLiteral("&Find..."), QString(), {}, QKeySequence(Qt::CTRL | Qt::Key_F));
    addItem(edit, QStringLiteral("ReplaceItem"), QStringLiteral("&Replace..."), QString(), {},
            QKeySequence(Qt::CTRL | Qt::Key_H));
    addItem(edit, QStringLiteral("GotoItem"), QStringLiteral("&Goto"), QStringLiteral("Enter ID|Type Work Request ID and press enter"),
            [this] {
                m_gotoBox->setFocus();
                m_gotoBox->selectAll();
            },
            QKeySequence(Qt::CTRL | Qt::Key_G));

    QMenu *view = bar->addMenu(QStringLiteral("&View"));
    addItem(view, QStringLiteral("RefreshItem"), QStringLiteral("&Refresh"), QString(), [this] { m_editor->refresh(); },
            QKeySequence(Qt::Key_F5));
    view->addSeparator();
    // Creates Zoom100Item through Zoom175Item. The '&' goes before the first digit for 100 and
    // after it for the others. This gives "&100%", "1&25%", "1&50%" and "1&75%", with accelerator
    // keys 1, 2, 5 and 7.
    for (int percent : {100, 125, 150, 175}) {
        QString text = QString::number(percent) + QLatin1Char('%');
        text.insert(percent == 100 ? 0 : 1, QLatin1Char('&'));
        QAction *zoom = addItem(view, QStringLiteral("Zoom%1Item").arg(percent), text, QString(),
                                [this, percent] { setZoom(percent); });
        zoom->setCheckable(true);
        // The initial check mark follows m_zoom as it stands when the menus are built.
        zoom->setChecked(percent == m_zoom);
    }
    QAction *bold = addItem(view, QStringLiteral("BoldFontItem"), QStringLiteral("&Bold Font"), QString(),
                            [this] { setBoldFont(!m_boldFont); });
    bold->setCheckable(true);
    bold->setChecked(m_boldFont);

    QMenu *tools = bar->addMenu(QStringLiteral("&Tools"));
    addItem(tools, QStringLiteral("DiscussItem"), QStringLiteral("&Discuss..."),
            QStringLiteral("Discuss Note|Add or clear a note for group discussion"),
            [this] { static_cast<TNotesPage *>(m_notesPage)->discuss(); });
    addItem(tools, QStringLiteral("FlagsItem"), QStringLiteral("&Flags..."),
            QStringLiteral("Flag Note|Add or edit a note for specific \"Flagged\" people"),
            [this] { static_cast<TNotesPage *>(m_notesPage)->flag(); });
    addItem(tools, QStringLiteral("ProjectTreeItem"), QStringLiteral("&Project Tree..."),
            QStringLiteral("Open Project Tree|Opens tree view of related work requests"),
            [this] { showProjectTree(true); });
    // Change History gets a command only when the environment supplies showChangeHistory. It does
    // nothing for IDs of 0 or below.
    addItem(tools, QStringLiteral("ChangeHistoryItem"), QStringLiteral("Change &History..."),
            QStringLiteral("Open History|Shows the history of edits made to the work request"),
            m_env.showChangeHistory ? std::function<void()>([this] {
                if (m_editor->currentIdValue() > 0)
                    m_env.showChangeHistory(this, m_editor->currentIdValue(), true);
            })
                                    : std::function<void()>());
    addItem(tools, QStringLiteral("UsageNotesItem"), QStringLiteral("Usage &Notes..."), QString(), [this] { showUsageNotes(); });
    (void)editor;
    // Menus supplied by the environment are appended after Tools, skipping null entries.
    if (m_env.standardMenus)
        for (QMenu *menu : m_env.standardMenus())
            if (menu)
                bar->addMenu(menu);
}

// Must run after buildMenus, because each button looks up its menu item with action() and
// dereferences the result. Toolbar buttons are separate actions that trigger their item, so an
// item's command runs once, through addItem's handler.
void TProbForm::buildToolBar()
{
    m_toolBar = addToolBar(QStringLiteral("Tools"));
    m_toolBar->setObjectName(QStringLiteral("ToolBar"));
    m_toolBar->setMovable(false);
    QStyle *style = QApplication::style();
    const auto button = [this, style](const QString &name, const QString &hint, QAction *item, QStyle::StandardPixmap icon) {
        auto *shown = new QAction(style->standardIcon(icon), item->text(), this);
        shown->setObjectName(name);
        const qsizetype split = hint.indexOf(u'|');
        // Every hint passed here contains a '|'. Without one, left(-1) and mid(0) would both give
        // the whole hint.
        shown->setToolTip(hint.left(split));
        shown->setStatusTip(hint.mid(split + 1));
        // Only New and Edit are checkable; updateCommandStates checks them to show the current
        // mode.
        shown->setCheckable(name == QLatin1String("NewButton") || name == QLatin1String("EditButton"));
        // The item is the connection's context, so the button stops acting if its item is
        // destroyed. Save goes to saveCommand(true) rather than the item, so the toolbar path may
        // close the window.
        connect(shown, &QAction::triggered, item, [this, item, name] {
            if (name == QLatin1String("SaveButton"))
                saveCommand(true);
            else
                item->trigger();
            updateCommandStates();
        });
        m_actions.insert(name, shown);
        m_toolBar->addAction(shown);
        return shown;
    };
    button(QStringLiteral("NewButton"), QStringLiteral("New|Creates a new Work Request"), action(QStringLiteral("NewItem")),
           QStyle::SP_FileIcon);
    button(QStringLiteral("EditButton"), QStringLiteral("Edit|Edits the Work Request"), action(QStringLiteral("EditItem")),
           QStyle::SP_FileDialogDetailedView);
    button(QStringLiteral("SaveButton"), QStringLiteral("Save|Saves the Work Request"), action(QStringLiteral("SaveItem")),
           QStyle::SP_DialogSaveButton);
    button(QStringLiteral("CancelButton"), QStringLiteral("Cancel|Cancels the changes"), action(QStringLiteral("CancelItem")),
           QStyle::SP_DialogCancelButton);
    m_toolBar->addSeparator();
    button(QStringLiteral("PrintButton"), QStringLiteral("Print|Prints the Work Request"), action(QStringLiteral("PrintItem")),
           QStyle::SP_DriveFDIcon);
    button(QStringLiteral("MailButton"), QStringLiteral("Mail Work Request|Sends Work Request details to mail recipient(s)"),
           action(QStringLiteral("SendMailItem")), QStyle::SP_DirLinkIcon);
    button(QStringLiteral("DetailButton"), QStringLiteral("View Detail|Opens the default report using the associated application"),
           action(QStringLiteral("ViewDetailItem")), QStyle::SP_FileDialogContentsView);
    m_toolBar->addSeparator();
    const auto move = [this, style](const QString &name, const QString &hint, QStyle::StandardPixmap icon,
                                    TWorkRequestEditor::Move where, const QKeySequence &key) {
        // Move items are created with no menu. They live only on the window and the toolbar, and
        // PageUp and PageDown act as their shortcuts. The item's text is the part of the hint
        // before '|'.
        QAction *item = addItem(nullptr, name, hint.left(hint.indexOf(u'|')), hint,
                                [this, where] { m_editor->moveTo(where); }, key);
        item->setIcon(style->standardIcon(icon));
        m_toolBar->addAction(item);
    };
    using Move = TWorkRequestEditor::Move;
    move(QStringLiteral("btnFirst"), QStringLiteral("First|First Work Request"), QStyle::SP_MediaSkipBackward, Move::First, {});
    move(QStringLiteral("BtnPrior"), QStringLiteral("Prior|Prior Work Request"), QStyle::SP_MediaSeekBackward, Move::Prior,
         QKeySequence(Qt::Key_PageUp));
    move(QStringLiteral("BtnNext"), QStringLiteral("Next|Next Work Request"), QStyle::SP_MediaSeekForward, Move::Next,
         QKeySequence(Qt::Key_PageDown));
    move(QStringLiteral("BtnLast"), QStringLiteral("Last|Last Work Request"), QStyle::SP_MediaSkipForward, Move::Last, {});
    m_toolBar->addSeparator();
    button(QStringLiteral("ChangeButton"), QStringLiteral("Open History|Shows the history of edits made to the work request"),
           action(QStringLiteral("ChangeHistoryItem")), QStyle::SP_FileDialogInfoView);
    m_toolBar->addSeparator();
    auto *gotoLabel = new QLabel(QStringLiteral(" Goto: "), m_toolBar);
    m_toolBar->addWidget(gotoLabel);
    m_gotoBox = new QLineEdit(m_toolBar);
    m_gotoBox->setObjectName(QStringLiteral("GotoEdit"));
    m_gotoBox->setFixedWidth(80);
    m_gotoBox->setToolTip(QStringLiteral("Enter ID"));
    m_gotoBox->setStatusTip(QStringLiteral("Type Work Request ID and press enter"));
    m_toolBar->addWidget(m_gotoBox);
    connect(m_gotoBox, &QLineEdit::returnPressed, this, [this] { gotoEntered(); });
    // editingFinished also fires on Return. Clearing only when focus has left keeps the typed ID
    // in place after a Return.
    connect(m_gotoBox, &QLineEdit::editingFinished, this, [this] {
        // Leaving the box clears it.
        if (!m_gotoBox->hasFocus())
            m_gotoBox->clear();
    });
}

void TProbForm::saveCommand(bool fromToolbar)
{
    const TWorkRequestEditor::TSaveResult result = m_editor->saveCommand(fromToolbar);
    // The window closes only when the editor both saved and asked for the close.
    if (result.saved && result.closeWindow)
        close();
}

void TProbForm::gotoEntered()
{
    const TWorkRequestEditor::GotoResult result = m_editor->gotoId(m_gotoBox->text());
    // An invalid or unsaved goto keeps the text selected for retyping; any other result clears the
    // box. Either way, focus goes back to the box.
    if (result == TWorkRequestEditor::GotoResult::NotValid || result == TWorkRequestEditor::GotoResult::NotSaved) {
        m_gotoBox->selectAll();
    } else {
        m_gotoBox->clear();
    }
    m_gotoBox->setFocus();
    redisplay();
}

void TProbForm::logInCommand()
{
    // Logging in requires view mode first. A refusal leaves the current user and display as they
    // are.
    if (!m_editor->enterViewMode())
        return;
    // Only a return value of 1 from changeUser refreshes the user, the rules and the calculated
    // fields.
    if (m_env.changeUser && m_env.changeUser() == 1) {
        userChanged();
        applyRules();
        m_tabLog->recalculate();
    }
    updateCommandStates();
    redisplay();
}

void TProbForm::updateCommandStates()
{
    // A record exists only when the set is open and not empty.
    const bool hasRecord = m_tabLog->isActive() && !m_tabLog->isEmpty();
    const TWorkRequestEditor::Mode mode = m_editor->mode();
    const bool browsing = mode == TWorkRequestEditor::ViewMode;
    const bool canEdit = m_editor->canEdit();
    const auto enable = [this](const QString &name, bool on) {
        if (QAction *item = action(name))
            item->setEnabled(on && item->property("kestAvailable").toBool());
    };
    // The New items depend on canEdit alone. The next loop then sets Peer, Child and Parent again
    // with stricter conditions, and that later call is what counts.
    for (const QString &name : {QStringLiteral("NewItem"), QStringLiteral("NewPeerItem"), QStringLiteral("NewChildItem"),
                                QStringLiteral("NewParentItem")})
        enable(name, canEdit);
    for (const QString &name : {QStringLiteral("NewPeerItem"), QStringLiteral("NewChildItem"),
                                QStringLiteral("NewParentItem"), QStringLiteral("DuplicateItem"),
                                QStringLiteral("DuplicatePeerItem"), QStringLiteral("DuplicateChildItem"),
                                QStringLiteral("DuplicateParentItem")})
        enable(name, canEdit && hasRecord && mode != TWorkRequestEditor::InsertMode);
    enable(QStringLiteral("EditItem"), canEdit && hasRecord && browsing);
    enable(QStringLiteral("SaveItem"), canEdit && !browsing);
    // Cancel stays enabled whenever editing is allowed, in view mode too.
    enable(QStringLiteral("CancelItem"), canEdit);
    enable(QStringLiteral("DeleteItem"), m_editor->canDelete() && hasRecord && browsing);
    enable(QStringLiteral("ChangeHistoryItem"), hasRecord && mode != TWorkRequestEditor::InsertMode);
    enable(QStringLiteral("RefreshItem"), browsing);
    enable(QStringLiteral("DiscussItem"), m_editor->canDiscuss() && hasRecord);
    enable(QStringLiteral("FlagsItem"), canEdit && hasRecord);
    // The toolbar shows the mode: Edit pressed while editing, New while inserting.
    const auto mirror = [this](const QString &button, const QString &item) {
        QAction *shown = action(button);
        QAction *source = action(item);
        if (shown && source)
            shown->setEnabled(source->isEnabled() || shown->isChecked());
    };
    // Check states must be set before mirror runs, because mirror reads isChecked.
    if (QAction *newButton = action(QStringLiteral("NewButton")))
        newButton->setChecked(mode == TWorkRequestEditor::InsertMode);
    if (QAction *editButton = action(QStringLiteral("EditButton")))
        editButton->setChecked(mode == TWorkRequestEditor::EditMode);
    mirror(QStringLiteral("NewButton"), QStringLiteral("NewItem"));
    mirror(QStringLiteral("EditButton"), QStringLiteral("EditItem"));
    mirror(QStringLiteral("SaveButton"), QStringLiteral("SaveItem"));
    mirror(QStringLiteral("CancelButton"), QStringLiteral("CancelItem"));
    mirror(QStringLiteral("ChangeButton"), QStringLiteral("ChangeHistoryItem"));
    // Print, Mail and Detail buttons are always disabled.
    for (const QString &name : {QStringLiteral("PrintButton"), QStringLiteral("MailButton"), QStringLiteral("DetailButton")})
        if (QAction *shown = action(name))
            shown->setEnabled(false);
    for (TDetailPage *page : {m_notesPage, m_relatedPage, m_attachmentsPage})
        if (page)
            page->updateCommands();
}

void TProbForm::setZoom(int percent)
{
    // Each zoom item's check mark is set to match the chosen percent.
    m_zoom = percent;
    for (int each : {100, 125, 150, 175})
        if (QAction *item = action(QStringLiteral("Zoom%1Item").arg(each)))
            item->setChecked(each == percent);
    // The application font is scaled by percent/100 and the bold setting is applied. For example,
    // a 10 pt font at 150 becomes 15 pt. centralWidget must exist before this runs.
    QFont shown = QApplication::font(this);
    shown.setPointSizeF(shown.pointSizeF() * percent / 100.0);
    shown.setBold(m_boldFont);
    centralWidget()->setFont(shown);
}

void TProbForm::setBoldFont(bool bold)
{
    m_boldFont = bold;
    if (QAction *item = action(QStringLiteral("BoldFontItem")))
        item->setChecked(bold);
    // Bold is applied through setZoom, which rebuilds the font from both the zoom and bold
    // settings.
    setZoom(m_zoom);
}
