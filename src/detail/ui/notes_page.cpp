/*
 * Builds the Notes page of the detail window around a TWorkNotes object that holds the request's
 * notes, the draft being typed and the discuss and flag markers; the page itself only lays out the
 * tab bar, text box, author and date boxes and buttons, and keeps them in step. showRequest
 * refills the tabs from m_notes and chooses m_current, the comment id of the shown note (0 for
 * none); showCurrent then fills the text, author and date, and updateCommands enables the buttons
 * and decides whether the text box is writable. m_filling is raised while the page changes the
 * tabs or text itself, so tabSelected and textEdited ignore those signals. Each button command
 * runs inside a handler that shows any std::exception in a message box and then calls the
 * context's redisplay.
 */
#include "detail/ui/notes_page.h"

#include "access/login_info.h"
#include "core/message_box.h"
#include "database/catalog.h"
#include "detail/ui/attention_form.h"
#include "detail/work_request_editor.h"
#include "mainview/quil_lookup_cache.h"
#include "mainview/quil_table_cache.h"
#include "platform/engine/database.h"
#include "platform/engine/field.h"
#include "recordsets/filter_table.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

TNotesPage::TNotesPage(const TDetailPageContext &context, QWidget *parent) : TDetailPage(context, parent)
{
    // TWorkNotes gets its database, catalog, history and save objects and a set of callbacks
    // through this environment, so it never reaches the window or the editor directly.
    TWorkNotes::TEnvironment env;
    env.database = context.environment.database;
    env.catalog = context.environment.catalog;
    env.history = context.history;
    env.save = context.save;
    // The user id is read at each call, so a later change of login is picked up.
    env.login = [] { return loginInfo().userId; };
    TWorkRequestEditor *editor = context.editor;
    // The editor pointer may be null in the context, hence the check inside the callback.
    env.beginEdit = [editor] {
        if (editor)
            editor->editCommand();
    };
    // Spelling correction for names is offered only when a lookup cache exists: with no People
    // cache the name comes back unchanged; if findValue returns a negative result, an empty string
    // comes back; otherwise the value findValue wrote into stored is returned.
    TQuilLookupCache *lookups = context.environment.lookupCache;
    if (lookups) {
        env.peopleSpelling = [lookups](const QString &name) {
            TQuilTableCache *people = lookups->CacheFor(QStringLiteral("People"));
            if (!people)
                return name;
            people->EnsureCurrent();
            QString stored;
            return people->findValue(name, &stored) < 0 ? QString() : stored;
        };
    }
    m_notes = std::make_unique<TWorkNotes>(*context.workRequests, env);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *top = new QHBoxLayout;
    // Each button gets an object name so button() can find it later. With a command, a click calls
    // the member through its pointer, and redisplay runs afterwards even when the command threw.
    const auto addButton = [this, top](const QString &name, const QString &text, const QString &hint,
                                       void (TNotesPage::*command)()) {
        auto *shown = new QToolButton(this);
        shown->setObjectName(name);
        shown->setText(text);
        shown->setToolTip(hint);
        if (command)
            connect(shown, &QToolButton::clicked, this, [this, command] {
                try {
                    (this->*command)();
                } catch (const std::exception &error) {
                    messageBox(QStringLiteral("Work Request"), QString::fromUtf8(error.what()), MsgIconStop);
                }
                if (this->context().redisplay)
                    this->context().redisplay();
            });
        top->addWidget(shown);
        return shown;
    };
    // The memo viewer comes with the side windows.
    addButton(QStringLiteral("ShowNoteButton"), QStringLiteral("Show"), QStringLiteral("Show Memo Window"), nullptr)
        ->setEnabled(false);
    addButton(QStringLiteral("AddNoteButton"), QStringLiteral("Add"), QStringLiteral("Add Note"), &TNotesPage::addNote);
    addButton(QStringLiteral("DeleteNoteButton"), QStringLiteral("Delete"), QStringLiteral("Delete Note"),
              &TNotesPage::deleteNote);
    addButton(QStringLiteral("ClearMarkerButton"), QStringLiteral("Clear"),
              QStringLiteral("Clear Discuss or Flag marker"), &TNotesPage::clearMarker);
    m_author = new QLineEdit(this);
    m_author->setObjectName(QStringLiteral("NoteAuthorEdit"));
    m_author->setReadOnly(true);
    m_author->setToolTip(QStringLiteral("Note Author"));
    m_date = new QLineEdit(this);
    m_date->setObjectName(QStringLiteral("NoteDateEdit"));
    m_date->setReadOnly(true);
    m_date->setToolTip(QStringLiteral("Comment Written"));
    // Wide enough for a long date and its time.
    m_date->setMinimumWidth(m_date->fontMetrics().horizontalAdvance(QStringLiteral("00 Mmm 0000 00:00:00")) + 16);
    top->addStretch(1);
    top->addWidget(m_author);
    top->addWidget(m_date);
    layout->addLayout(top);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("NoteTabs"));
    m_tabs->setExpanding(false);
    layout->addWidget(m_tabs);
    m_noteLabel = new QLabel(QStringLiteral("Note for Request"), this);
    m_noteLabel->setObjectName(QStringLiteral("NoteLabel"));
    layout->addWidget(m_noteLabel);
    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QStringLiteral("NoteMemo"));
    layout->addWidget(m_editor, 1);

    // Connected only after all widgets exist, so building the page fires neither handler.
    connect(m_tabs, &QTabBar::currentChanged, this, &TNotesPage::tabSelected);
    connect(m_editor, &QPlainTextEdit::textChanged, this, &TNotesPage::textEdited);
    m_notes->changed = [] {};
    runAttention = [](TAttentionForm &form) { return form.exec(); };
}

TNotesPage::~TNotesPage() = default;

QToolButton *TNotesPage::button(const QString &objectName) const
{
    return findChild<QToolButton *>(objectName);
}

qint64 TNotesPage::currentNote() const
{
    return m_current;
}

// Returns the note count from TWorkNotes. Moving to a different request resets m_current to 0, so
// the newest note is selected below.
int TNotesPage::showRequest(qint64 id, bool inserting)
{
    if (id != m_shownId) {
        m_shownId = id;
        m_current = 0; // the newest note, below
    }
    QList<TWorkNotes::TNote> tabs;
    int count = 0;
    try {
        // While inserting, no notes are read unless a draft exists; a request being inserted has
        // none stored.
        if (!inserting || m_notes->hasDraft()) {
            tabs = m_notes->tabs();
            // A note just added counts as focused until another tab is chosen.
            const bool typing = m_editor->hasFocus()
                || (m_notes->hasDraft() && m_notes->draft().unsaved && m_current == m_notes->draft().commentId);
            count = m_notes->count(typing);
        }
    } catch (const std::exception &) {
        // A database that cannot be read shows no notes; the window says why elsewhere.
    }
    // A new note is counted only while it counts (typed into, or focused).
    if (!tabs.isEmpty() && tabs.last().unsaved && count < int(tabs.size()))
        tabs.removeLast();
    const qint64 discuss = m_notes->discussMarker();
    const qint64 flag = m_notes->flagMarker();
    // removeTab and addTab emit currentChanged; m_filling makes tabSelected ignore those signals
    // while the bar is rebuilt.
    m_filling = true;
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    m_tabIds.clear();
    const QIcon discussImage = style()->standardIcon(QStyle::SP_MessageBoxInformation);
    const QIcon flagImage = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (int i = 0; i < tabs.size(); ++i) {
        const TWorkNotes::TNote &note = tabs.at(i);
        // Tabs are numbered by position, e.g. the third note reads " 3 ". A discuss or flag note
        // swaps its number for an image; discuss is tested first, and a marker of 0 matches no
        // note.
        const int at = m_tabs->addTab(QStringLiteral(" %1 ").arg(i + 1));
        if (note.commentId == discuss && discuss != 0) {
            m_tabs->setTabIcon(at, discussImage);
            m_tabs->setTabText(at, QString());
        } else if (note.commentId == flag && flag != 0) {
            m_tabs->setTabIcon(at, flagImage);
            m_tabs->setTabText(at, QString());
        }
        // Both the tab data and m_tabIds hold the comment id, so a tab index maps back to its
        // note.
        m_tabs->setTabData(at, note.commentId);
        m_tabIds << note.commentId;
    }
    // The note being typed, else the newest note.
    if (m_notes->hasDraft() && m_tabIds.contains(m_notes->draft().commentId))
        m_current = m_notes->draft().commentId;
    // If m_current is not listed (0, or a deleted note), the last and newest tab is chosen. With
    // no tabs it becomes 0, indexOf gives -1 and setCurrentIndex(-1) leaves no tab selected.
    if (!m_tabIds.contains(m_current))
        m_current = m_tabIds.isEmpty() ? 0 : m_tabIds.last();
    m_tabs->setCurrentIndex(int(m_tabIds.indexOf(m_current)));
    m_filling = false;
    showCurrent();
    updateCommands();
    return count;
}

void TNotesPage::showCurrent()
{
    // The label counts from 1, e.g. index 1 gives "Note 2 of Request". The draft's text takes
    // precedence over the stored note with the same id. If nothing matches, the default note
    // leaves the text, author and date empty.
    const int index = int(m_tabIds.indexOf(m_current));
    m_noteLabel->setText(index < 0 ? QStringLiteral("Note for Request")
                                   : QStringLiteral("Note %1 of Request").arg(index + 1));
    TWorkNotes::TNote note;
    if (m_notes->hasDraft() && m_notes->draft().commentId == m_current) {
        note = m_notes->draft();
    } else if (index >= 0) {
        for (const TWorkNotes::TNote &each : m_notes->tabs())
            if (each.commentId == m_current)
                note = each;
    }
    m_filling = true;
    // Text is replaced only when it differs, which keeps the cursor while the user types.
    // m_filling keeps textEdited from copying it back into the draft.
    if (m_editor->toPlainText() != note.text)
        m_editor->setPlainText(note.text);
    m_filling = false;
    m_author->setText(note.author);
    m_date->setText(note.date.isValid() ? QLocale().toString(note.date, QLocale::ShortFormat) : QString());
}

// canEdit is the right to edit; editing means the editor is out of view mode. The two are tested
// separately for the buttons and for the text box.
void TNotesPage::updateCommands()
{
    TWorkRequestEditor *editor = context().editor;
    const bool canEdit = editor && editor->canEdit();
    const bool editing = editor && editor->mode() != TWorkRequestEditor::ViewMode;
    // Entering edit puts the current note into edit.
    if (editing && !m_notes->hasDraft() && m_current != 0) {
        try {
            m_notes->editNote(m_current);
        } catch (const std::exception &error) {
            messageBox(QStringLiteral("Work Request"), QString::fromUtf8(error.what()), MsgIconStop);
        }
    }
    button(QStringLiteral("AddNoteButton"))->setEnabled(canEdit);
    button(QStringLiteral("DeleteNoteButton"))->setEnabled(canEdit && !m_tabIds.isEmpty());
    // The flag field is read only while the record set is active. A value above 0 counts as
    // flagged and is passed to canClearMarker.
    const Engine::Field *flagField = context().workRequests && context().workRequests->isActive()
        ? context().workRequests->findField(context().environment.catalog->fields().flag)
        : nullptr;
    const bool flagged = flagField && flagField->asInteger() > 0;
    button(QStringLiteral("ClearMarkerButton"))->setEnabled(canEdit && m_notes->canClearMarker(m_current, flagged));
    // The text box is writable only in edit mode and only while the shown note is the draft.
    m_editor->setReadOnly(!(editing && m_notes->hasDraft() && m_notes->draft().commentId == m_current));
}

void TNotesPage::tabSelected(int index)
{
    // Signals raised while filling, and indexes outside m_tabIds, are ignored.
    if (m_filling || index < 0 || index >= m_tabIds.size())
        return;
    m_current = m_tabIds.at(index);
    TWorkRequestEditor *editor = context().editor;
    try {
        // Another note selected while editing: the one being typed is written.
        if (editor && editor->mode() != TWorkRequestEditor::ViewMode)
            m_notes->editNote(m_current);
    } catch (const std::exception &error) {
        messageBox(QStringLiteral("Work Request"), QString::fromUtf8(error.what()), MsgIconStop);
    }
    showCurrent();
    updateCommands();
}

void TNotesPage::textEdited()
{
    // Changes the page makes itself, and changes while read-only, never reach the draft.
    if (m_filling || m_editor->isReadOnly())
        return;
    m_notes->setDraftText(m_editor->toPlainText());
}

void TNotesPage::addNote()
{
    // newNote returns 0 when no note was made; the page is then left unchanged.
    const qint64 number = m_notes->newNote();
    if (number == 0)
        return;
    m_current = number;
    // Without a redisplay callback the page refreshes itself. Focus then goes to the text box, so
    // the new note counts as being typed in the next showRequest.
    if (context().redisplay)
        context().redisplay();
    else
        showRequest(m_notes->requestId(), false);
    m_editor->setFocus();
}

void TNotesPage::deleteNote()
{
    // The editor's edit command runs before the checks below.
    if (TWorkRequestEditor *editor = context().editor)
        editor->editCommand();
    // Nothing is selected: a beep, and nothing is asked or deleted.
    if (m_current == 0 || m_tabIds.isEmpty()) {
        QApplication::beep();
        return;
    }
    if (messageBox(QStringLiteral("Confirm Delete"), m_notes->deleteQuestion(m_current), MsgIconQuestion, MsgButtons::YesNo)
        != IdYes)
        return;
    m_notes->deleteNote(m_current);
    // Resetting to 0 makes the next showRequest select the newest remaining note; the button
    // handler's redisplay follows.
    m_current = 0;
}

void TNotesPage::clearMarker()
{
    m_notes->clearMarker(m_current);
}

void TNotesPage::discuss()
{
    attention(TWorkNotes::Attention::Discuss);
}

void TNotesPage::flag()
{
    attention(TWorkNotes::Attention::Flag);
}

void TNotesPage::showMeOnTop()
{
    // Walks up the parents to the nearest QTabWidget and brings this page to its front.
    for (QWidget *up = parentWidget(); up; up = up->parentWidget())
        if (auto *pages = qobject_cast<QTabWidget *>(up)) {
            pages->setCurrentWidget(this);
            break;
        }
}

// Order matters: the page is brought to the front and the Attention form is built; m_current
// follows any draft that exists by then; and the page is redisplayed before the modal run, so it
// shows that note behind the form.
void TNotesPage::attention(TWorkNotes::Attention mode)
{
    showMeOnTop();
    TAttentionForm form(*m_notes, mode, window());
    if (m_notes->hasDraft())
        m_current = m_notes->draft().commentId;
    if (context().redisplay)
        context().redisplay();
    const int result = runAttention(form);
    // A Discuss that was not accepted empties the request's discuss-by field and sets its discuss
    // field to 0.
    if (result != QDialog::Accepted && mode == TWorkNotes::Attention::Discuss) {
        // Not discussed after all.
        if (Engine::Field *by = context().workRequests->findField(context().environment.catalog->fields().discussBy))
            by->setValue(QVariant());
        if (Engine::Field *shown = context().workRequests->findField(context().environment.catalog->fields().discuss))
            shown->setValue(0);
    }
    if (m_notes->hasDraft())
        m_current = m_notes->draft().commentId;
    if (context().redisplay)
        context().redisplay();
    // Afterwards the cursor goes to the end of the text.
    QTextCursor end = m_editor->textCursor();
    end.movePosition(QTextCursor::End);
    m_editor->setTextCursor(end);
}

bool TNotesPage::selectNote(qint64 commentId)
{
    // Returns false, changing nothing, when the id has no tab. setCurrentIndex may itself run
    // tabSelected before m_current is set here.
    const int index = int(m_tabIds.indexOf(commentId));
    if (index < 0)
        return false;
    showMeOnTop();
    m_tabs->setCurrentIndex(index);
    m_current = commentId;
    showCurrent();
    return true;
}

void TNotesPage::editCancelled(bool detailsChanged)
{
    try {
        // Errors are shown but still followed by a redisplay.
        m_notes->rederiveMarkers(detailsChanged);
    } catch (const std::exception &error) {
        messageBox(QStringLiteral("Work Request"), QString::fromUtf8(error.what()), MsgIconStop);
    }
    if (context().redisplay)
        context().redisplay();
}

void TNotesPage::requestCancelled()
{
    // The next request shown starts from its newest note.
    m_current = 0;
}

void TNotesPage::requestSaved() {}
