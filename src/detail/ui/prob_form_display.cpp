// What the detail window shows (captions, pages, markers, hints) and the
// events it answers: window messages, keys, closing and dropped files.

#include "detail/ui/prob_form.h"

#include "detail/ui/notes_page.h"

#include "access/login_info.h"
#include "controls/kest_db_combo_edit.h"
#include "controls/kest_db_edit.h"
#include "controls/kest_db_memo.h"
#include "core/changed_records_notice.h"
#include "core/message_box.h"
#include "core/trace.h"
#include "core/window_message.h"
#include "database/catalog.h"
#include "detail/detail_captions.h"
#include "detail/rules.h"
#include "detail/work_data.h"
#include "detail/work_request_editor.h"
#include "detail/work_request_save.h"
#include "detail/ui/attachments_page.h"
#include "detail/ui/date_info_form.h"
#include "detail/ui/lookup_values_on_save.h"
#include "detail/ui/notes_form.h"
#include "detail/ui/quil_form_panel.h"
#include "detail/ui/rule_widget_window.h"
#include "recordsets/filter_table.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

namespace {

// Indices of the tabs in m_pages. setCurrentIndex and setTabText here rely on the five pages
// sitting at exactly these positions.
enum Page { DescriptionPage = 0, NotesPage = 1, ResolutionPage = 2, RelatedPage = 3, AttachmentsPage = 4 };

} // namespace

// Wires the editor and the saver to this window. Each callback in their TView is a lambda over the
// window, so they reach widgets only through these. It also chains the record set's afterCancel
// and afterScroll hooks. m_editor, m_save and m_tabLog must exist when this runs, and the three
// detail pages must exist before any of these callbacks fire, because the lambdas dereference
// them.
void TProbForm::connectEditor()
{
    TWorkRequestEditor::TView view;
    view.beep = [] { QApplication::beep(); };
    // The title gets focus only while the window is shown.
    view.focusTitle = [this] {
        if (isVisible())
            m_titleEdit->setFocus();
    };
    view.focusGoto = [this] { m_gotoBox->setFocus(); };
    view.showDescriptionPage = [this] { m_pages->setCurrentIndex(DescriptionPage); };
    view.writeFocusedControl = [this] { writeFocusedControl(); };
    view.closeWindow = [this] { hide(); };
    view.redisplay = [this] { redisplay(); };
    // Reports whether any popup widget, such as an open combo list, is currently active.
    view.lookupDroppedDown = [] {
        QWidget *popup = QApplication::activePopupWidget();
        return popup != nullptr;
    };
    // A cancelled edit: the markers are derived again from the notes.
    view.cancelled = [this](bool detailsChanged) { static_cast<TNotesPage *>(m_notesPage)->editCancelled(detailsChanged); };
    // The whole view is assigned at once, replacing any callbacks set before.
    m_editor->view() = view;

    TWorkRequestSave::TView save;
    // Finds the control for a required field. It first looks up the field panel's control by name,
    // then falls back to any child widget whose data control is bound to that field, compared
    // case-insensitively. It then brings that control's page forward and focuses it. An unknown
    // field does nothing.
    save.showRequiredField = [this](const QString &field) {
        QWidget *control = m_panel->FindControl(field);
        if (!control) {
            for (auto *data : findChildren<QWidget *>()) {
                TKestDataControl *bound = TKestDataControl::fromWidget(data);
                if (bound && bound->DataField().compare(field, Qt::CaseInsensitive) == 0) {
                    control = bound->control();
                    break;
                }
            }
        }
        if (!control)
            return;
        // Every tab is tested, and the one that is or contains the control becomes current. A
        // control in the header lies on no page, so the current page stays.
        for (int page = 0; page < m_pages->count(); ++page)
            if (m_pages->widget(page)->isAncestorOf(control) || m_pages->widget(page) == control)
                m_pages->setCurrentIndex(page);
        control->setFocus();
    };
    // The lookup check passes only when LookupValuesOnSave::check returns null.
    save.checkLookupValues = [this] { return LookupValuesOnSave::check(this, m_rules) == nullptr; };
    save.setStatusText = [this](const QString &text) { setStatusMessage(text); };
    save.restoreToolbar = [this] { updateCommandStates(); };
    // After a save, each page ends its own pending edits first, then the commands and display
    // catch up.
    save.saved = [this] {
        for (TDetailPage *page : {m_notesPage, m_relatedPage, m_attachmentsPage})
            page->requestSaved();
        updateCommandStates();
        redisplay();
        // Once the whole save is done (notes are written with it), the
        // markers are computed from what is stored now.
        QTimer::singleShot(0, this, [this] { linksChanged(); });
    };
    save.caption = [this] { return m_editor->caption(); };
    save.relatedChanged = [this] { showPageCaptions(); };
    m_save->setView(save);

    // A cancelled edit ends the pages' own edits too.
    const auto previousCancel = m_tabLog->afterCancel;
    // The earlier hook is kept and runs first, so this adds to whatever afterCancel was already
    // set rather than replacing it.
    m_tabLog->afterCancel = [this, previousCancel](Engine::Dataset &dataset) {
        if (previousCancel)
            previousCancel(dataset);
        for (TDetailPage *page : {m_notesPage, m_relatedPage, m_attachmentsPage})
            page->requestCancelled();
    };

    // The record moving or changing state redisplays the window.
    const auto previousScroll = m_tabLog->afterScroll;
    // Same chaining as afterCancel: any earlier afterScroll runs before this window's handling.
    m_tabLog->afterScroll = [this, previousScroll](Engine::Dataset &dataset) {
        if (previousScroll)
            previousScroll(dataset);
        // Scrolls during construction are ignored until m_created is set.
        if (!m_created)
            return;
        // Only a move to a different ID resets to the Description page and updates the change
        // history, passing false where the Change History command passes true. A mode change on
        // the same record only redisplays. For example, entering edit mode on ID 42 keeps the
        // current page. IDs of 0 or below get no history.
        const qint64 id = m_editor->currentIdValue();
        if (id != m_lastShownId) {
            m_lastShownId = id;
            m_pages->setCurrentIndex(DescriptionPage);
            if (m_env.showChangeHistory && id > 0)
                m_env.showChangeHistory(this, id, false);
        }
        updateCommandStates();
        redisplay();
    };
}

// Pushes the focused control's pending text into the record. When focus is not on a data-bound
// control, nothing happens.
void TProbForm::writeFocusedControl()
{
    if (TKestDataControl *control = TKestDataControl::fromWidget(QApplication::focusWidget()))
        control->updateRecord();
}

// --- display

void TProbForm::redisplay()
{
    // Redisplay can be reached before the editor or record set exists; it then does nothing.
    if (!m_editor || !m_tabLog)
        return;
    setWindowTitle(m_editor->caption());
    static const char *const modes[] = {"View", "Edit", "Insert"};
    // The mode's integer value indexes this array, so the editor's modes must be ordered View,
    // Edit, Insert.
    m_modePanel->setText(QLatin1String(modes[int(m_editor->mode())]));
    // Shows the user's name, or the user ID when the name is empty.
    m_userPanel->setText(loginInfo().userName.isEmpty() ? loginInfo().userId : loginInfo().userName);
    showPageCaptions();
    showMarkers();
    showNameHints();
    showDaysOpenHint();
    // The approval checkbox takes its caption from the editor, but only when the panel has a
    // checkbox for the approved field.
    if (auto *approval = qobject_cast<QCheckBox *>(m_panel->FindControl(m_env.catalog->fields().approved)))
        approval->setText(m_editor->approvalCaption());
    // Required-field marks are applied only with rules loaded and an open record set.
    if (m_rules && m_tabLog->isActive())
        m_rules->MarkRequired(m_tabLog.get());
    updateCommandStates();
    // With false, the Project Tree is only rebuilt when already visible and is never opened from
    // here.
    showProjectTree(false);
}

void TProbForm::showPageCaptions()
{
    m_pages->setTabText(DescriptionPage, DetailCaptions::descriptionPage(m_editor->caption()));
    const qint64 id = m_editor->currentIdValue();
    const bool inserting = m_editor->mode() == TWorkRequestEditor::InsertMode;
    // Each page's showRequest loads the page for the current ID and returns the count that its tab
    // caption shows.
    const int notes = m_notesPage->showRequest(id, inserting);
    const int relations = m_relatedPage->showRequest(id, inserting);
    const int attachments = m_attachmentsPage->showRequest(id, inserting);
    m_pages->setTabText(NotesPage, DetailCaptions::notesPage(notes));
    m_pages->setTabText(RelatedPage, DetailCaptions::relatedPage(relations));
    m_pages->setTabText(AttachmentsPage, DetailCaptions::attachmentsPage(attachments));
    // The Resolution caption is derived from the tab's current text, which is passed in as the
    // starting point.
    m_pages->setTabText(ResolutionPage, m_editor->resolutionPageCaption(m_pages->tabText(ResolutionPage)));
}

void TProbForm::showMarkers()
{
    // Each hint has the form "tip|status text". The part before the first '|' becomes the tooltip
    // and the whole hint the status tip. With no '|', indexOf gives -1 and left(-1) keeps the
    // whole string. A hint starting with "Not " turns the marker off and clears its icon.
    const QString hints[3] = {m_editor->flagHint(), m_editor->overdueHint(), m_editor->discussHint()};
    static const QStyle::StandardPixmap onImages[3] = {QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical,
                                                       QStyle::SP_MessageBoxInformation};
    for (int i = 0; i < 3; ++i) {
        const QString &hint = hints[i];
        m_markerPanels[i]->setToolTip(hint.left(hint.indexOf(u'|')));
        m_markerPanels[i]->setStatusTip(hint);
        const bool on = !hint.startsWith(QLatin1String("Not "));
        m_markerPanels[i]->setPixmap(on ? style()->standardIcon(onImages[i]).pixmap(16) : QPixmap());
    }
}

void TProbForm::showNameHints()
{
    const TFieldNames &names = m_env.catalog->fields();
    // Each user-name field gets a tooltip built from its control's remembered hint and the field's
    // current value. Fields with no bound control on the panel are skipped, and so is every field
    // while the record set is closed.
    for (const QString &fieldName : {names.coOwner, names.owner, names.closedBy, names.author, names.approveBy,
                                     names.descAuthor}) {
        QWidget *control = m_panel->FindControl(fieldName);
        TKestDataControl *bound = TKestDataControl::fromWidget(control);
        if (!bound || !m_tabLog->isActive())
            continue;
        // A field missing from the record set contributes an empty value.
        const Engine::Field *field = m_tabLog->findField(fieldName);
        control->setToolTip(m_editor->userHint(bound->rememberedHint(), field ? field->asString() : QString()));
    }
}

void TProbForm::showDaysOpenHint()
{
    m_daysOpenEdit->setToolTip(m_editor->daysOpenHint());
}

void TProbForm::setStatusMessage(const QString &text)
{
    // The text is set only once the status bar exists.
    if (m_messagePanel)
        m_messagePanel->setText(text);
    // Pending non-input events are processed so the message paints during a long operation, while
    // the user still cannot act in the middle of it.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString TProbForm::modeText() const
{
    return m_modePanel->text();
}

QString TProbForm::markerHint(int index) const
{
    // Any index outside 0–2 returns an empty string.
    return index >= 0 && index < 3 ? m_markerPanels[index]->statusTip() : QString();
}

QString TProbForm::statusText() const
{
    return m_messagePanel->text();
}

// --- events

void TProbForm::handleMessage(int code, qint64 parameter)
{
    // Each handled case falls through to the command-state update and redisplay at the end.
    // Unknown codes, and a refused switch to view mode, return before that.
    switch (KestMessage(code)) {
    case KestMessage::FieldSetupChanged: {
        // The form definition changed: the panel is built again from it.
        if (!m_editor->enterViewMode())
            return;
        // Painting is held off while the panel is cleared and rebuilt. Rules and field popups are
        // then applied again to the new controls.
        setUpdatesEnabled(false);
        m_panel->ClearForm();
        buildFieldPanel();
        applyRules();
        installFieldPopups();
        setUpdatesEnabled(true);
        break;
    }
    case KestMessage::Reset:
        userChanged();
        applyRules();
        break;
    case KestMessage::RecordsChanged: {
        // The IDs other users changed go to the editor, and the notice is then marked as taken by
        // the detail role.
        ChangedRecordsNotice &notice = changedRecordsNotice();
        m_editor->otherUsersChanged(notice.ids());
        notice.markTaken(KestWindows::Role::Detail);
        break;
    }
    case KestMessage::SelectNote:
        // Only negative parameters act. The Notes page is made current when the page's selectNote
        // returns false.
        if (parameter < 0 && !static_cast<TNotesPage *>(m_notesPage)->selectNote(parameter))
            m_pages->setCurrentIndex(NotesPage);
        break;
    case KestMessage::RefreshRecord:
        // The record is refreshed only while the editor is browsing.
        if (m_editor->isBrowsing())
            m_editor->refresh();
        break;
    default:
        return;
    }
    updateCommandStates();
    redisplay();
}

bool TProbForm::event(QEvent *event)
{
    // Custom message events are always reported as handled. An exception from the handler is
    // traced instead of escaping into Qt's event loop.
    if (event->type() == KestMessageEvent::eventType()) {
        const auto *message = static_cast<KestMessageEvent *>(event);
        try {
            handleMessage(int(message->code()), message->parameter());
        } catch (const std::exception &error) {
            trace(QStringLiteral("Detail"), QString::fromUtf8(error.what()));
        }
        return true;
    }
    return QMainWindow::event(event);
}

bool TProbForm::eventFilter(QObject *watched, QEvent *event)
{
    // The window's keys come first wherever its focus is: a text field's own
    // Shift+Ins, Ctrl+Ins or Esc would otherwise take them.
    if (event->type() == QEvent::ShortcutOverride && isActiveWindow()) {
        auto *widget = qobject_cast<QWidget *>(watched);
        // Only widgets of this window are considered, and only enabled actions with a non-empty
        // shortcut that equals the pressed keys.
        if (widget && widget->window() == this) {
            const QKeySequence pressed(static_cast<QKeyEvent *>(event)->keyCombination());
            for (QAction *item : std::as_const(m_actions))
                if (!item->shortcut().isEmpty() && item->shortcut() == pressed && item->isEnabled()) {
                    // Not overridden: the shortcut runs the window's command.
                    event->ignore();
                    return true;
                }
        }
    }
    // When the stepper's parent is resized, m_stepperPlace moves the stepper back to the box's
    // right edge.
    if (m_nextActionStepper && watched == m_nextActionStepper->parent() && event->type() == QEvent::Resize
        && m_stepperPlace)
        m_stepperPlace();
    // A click or key in Days Open first refreshes its tooltip, then may open the Date Information
    // drop-down.
    if (watched == m_daysOpenEdit && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress)) {
        m_daysOpenEdit->setToolTip(m_editor->daysOpenHint());
        bool opens = event->type() == QEvent::MouseButtonPress;
        if (!opens) {
            // Moving on and modifiers alone do not open it.
            const int key = static_cast<QKeyEvent *>(event)->key();
            opens = key != Qt::Key_Tab && key != Qt::Key_Backtab && key != Qt::Key_Shift && key != Qt::Key_Control
                    && key != Qt::Key_Alt && key != Qt::Key_Meta && key != Qt::Key_Escape;
        }
        if (opens) {
            // After the press is done with: a modal window inside it would keep the mouse grabbed.
            QMetaObject::invokeMethod(this, [this] { showDateInformation(); }, Qt::QueuedConnection);
            // The event is consumed, so the box itself never sees the click or key.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TProbForm::closeEvent(QCloseEvent *event)
{
    try {
        // The focused control is written first so that queryClose sees the latest text. A refusal,
        // or an error reported in a message box, keeps the window open.
        writeFocusedControl();
        if (!m_editor->queryClose()) {
            event->ignore();
            return;
        }
    } catch (const std::exception &error) {
        messageBox(QStringLiteral("Work Request"), QString::fromUtf8(error.what()), MsgIconStop);
        event->ignore();
        return;
    }
    // Settings are written only when closing is allowed.
    writeSettings();
    // The one detail window is only hidden.
    event->ignore();
    hide();
}

void TProbForm::dragEnterEvent(QDragEnterEvent *event)
{
    // Any drag carrying URLs is accepted here; the checks on those URLs happen at the drop.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TProbForm::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasUrls())
        return;
    // A request still being inserted has nothing saved to attach to, so the drop is refused with a
    // message.
    if (m_editor->mode() == TWorkRequestEditor::InsertMode) {
        messageBox(QStringLiteral("Cannot Attach"),
                   QStringLiteral("You cannot attach files until the Work Request is saved."), MsgIconStop);
        return;
    }
    // The first dropped file is attached, when it is a file of this computer.
    const QUrl first = event->mimeData()->urls().value(0);
    auto *page = qobject_cast<TAttachmentsPage *>(m_attachmentsPage);
    // A drop is rejected when there is no attachments page or when the first URL is not a local
    // file. URLs after the first are ignored.
    if (!page || !first.isLocalFile()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The Attachments page is brought forward only when attaching succeeded.
    if (page->attachDropped(first.toLocalFile()))
        m_pages->setCurrentWidget(page);
}

// --- side windows

TNotesForm *TProbForm::notesForm() const
{
    return m_notesForm;
}

void TProbForm::showUsageNotes()
{
    TKestDataControl *control = TKestDataControl::fromWidget(QApplication::focusWidget());
    // Usage notes need a focused data-bound control that has both a field name and a dataset;
    // anything else beeps.
    if (!control || control->DataField().isEmpty() || !control->dataset()) {
        QApplication::beep();
        return;
    }
    // The QPointer turns null if the notes window is destroyed, in which case a new one is made.
    if (!m_notesForm)
        m_notesForm = new TNotesForm(m_env.database, *m_env.catalog, m_env.registry, this);
    m_notesForm->showNotes(control->dataset(), control->DataField());
}

void TProbForm::showDateInformation()
{
    // With a closed or empty record set there is no date information to show.
    if (!m_tabLog || !m_tabLog->isActive() || m_tabLog->isEmpty())
        return;
    // The form gets the data source, whether editing is allowed, and a test that reports a field
    // as protected only when rules are loaded and protect it.
    auto *form = new TDateInfoForm(m_dataLog.get(), *m_env.catalog, m_editor->canEdit(),
                                   [this](const QString &fieldName) { return m_rules && m_rules->IsProtected(fieldName); },
                                   this);
    form->placeBelow(m_daysOpenEdit);
    form->exec(); // freed on close
    // The display is refreshed after the modal form closes, since dates may have changed there.
    redisplay();
}
