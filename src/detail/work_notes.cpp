/*
 * Keeps the notes of one work request in step with the work-request record set. The Private part
 * holds a note table ranged on the current request's ID and numbered through a TQuilUniqueID, plus
 * one draft note that is being typed or edited. The constructor chains onto the record set's
 * afterPost and afterCancel, so the draft is written with the request's save and dropped with its
 * cancel. Stored notes are read with a query, and deletes update the discussion and flag markers
 * in the same write as the row. The markers are re-derived from the newest notes, and
 * startAttention snapshots the draft so that cancelAttention can restore it.
 */
#include "detail/work_notes.h"

#include "core/day_number.h"
#include "core/kest_error.h"
#include "core/message_box.h"
#include "database/catalog.h"
#include "database/linked_row_fields.h"
#include "database/unique_id.h"
#include "detail/quil_change_history.h"
#include "detail/work_request_save.h"
#include "platform/engine/database.h"
#include "platform/engine/field.h"
#include "platform/engine/query.h"
#include "platform/engine/table.h"

#include <QRegularExpression>

using Engine::Dataset;
using Engine::Field;

namespace {

// A flag header line stays within the memo's first line of old.
constexpr int HeaderLimit = 255;

} // namespace

// Shared state behind the public methods: the note table with its numbering, the single draft and
// its snapshots, and the re-entry guard for rederiveMarkers.
struct TWorkNotes::Private
{
    Private(Dataset &work, TEnvironment environment)
        : work(work),
          env(std::move(environment)),
          f(env.catalog->fields()),
          table(env.database, env.catalog->tableName(CatalogTable::LogCmt)),
          uniqueId(*env.catalog)
    {
        // %1 appears both as the first selected column and in the WHERE clause, so the one
        // parameter is the request ID; rows come ascending by comment number.
        listSql = QStringLiteral("SELECT %1, %2, %3, %4, %5, %6, %7 FROM %8 WHERE %1 = ? ORDER BY %2")
                      .arg(f.id, f.commentId, f.commentType, f.commentDate, f.recipients, f.comments, f.rowUpdatedBy,
                           env.catalog->tableName(CatalogTable::LogCmt));
        // The change rows first: the numbering keeps the handlers it finds.
        if (env.history)
            env.history->attach(table, *env.database, QStringLiteral("LogCmt"), f.id);
        // The numbering works on the note table, under the work-request record set as master, with
        // negative numbers; its index fields match the order that openOn sets.
        uniqueId.setFieldName(f.commentId);
        uniqueId.setIndexFieldNames(f.id + u';' + f.commentId);
        uniqueId.setMasterFieldName(f.id);
        uniqueId.setMasterDataset(&work);
        uniqueId.setNegativeID(true);
        uniqueId.setDataset(&table);
        LinkedRowFields::installNoteRows(table, *env.catalog);
    }

    // Without a login provider the author and updater are empty; without a clock the system time
    // is used.
    QString login() const { return env.login ? env.login() : QString(); }
    QDateTime now() const { return env.clock ? env.clock() : QDateTime::currentDateTime(); }

    // An inactive record set, a missing field or a null value all give 0, which callers read as
    // "new request" or "no marker".
    qint64 integer(const QString &name) const
    {
        const Field *field = work.isActive() ? work.findField(name) : nullptr;
        return field && !field->isNull() ? field->asInteger() : 0;
    }

    // An edit already in progress is not restarted. Callers check isEditing afterwards, because
    // either path may leave the record unedited.
    void beginEdit()
    {
        if (work.isEditing())
            return;
        if (env.beginEdit)
            env.beginEdit();
        else
            work.edit();
    }

    void openTable()
    {
        if (!table.isActive())
            table.open();
    }

    // The table opened on the notes of one request, in key order: the
    // numbering, the notes' ordinals (_Note_ID counts rows within the range)
    // and the lookups by key then read that request's rows through the key,
    // never the whole table, and a range left from another request cannot
    // hide the note looked for. A new request (no ID yet) keeps the table as it is.
    void openOn(qint64 requestId)
    {
        openTable();
        // A table in insert or edit keeps its index and range, so the pending row survives; e.g. a
        // second openOn after newNote's insert changes nothing.
        if (requestId <= 0 || table.isEditing())
            return;
        const QString order = f.id + u';' + f.commentId;
        if (table.indexFieldNames().compare(order, Qt::CaseInsensitive) != 0)
            table.setIndexFieldNames(order);
        // rangedTo lets repeated calls on the same request skip resetting the range, while a move
        // to another request resets it.
        if (!table.hasRange() || rangedTo != requestId) {
            table.setRange({requestId}, {requestId});
            rangedTo = requestId;
        }
    }

    // A marker of the record being edited (the edit's own change).
    void setMarker(const QString &name, qint64 value)
    {
        // The field changes only while the record is in edit and only when the value differs, so
        // an unchanged marker causes no write.
        Field *field = work.findField(name);
        if (field && work.isEditing() && field->asInteger() != value)
            field->setValue(value);
    }

    // What the window shows before the record is read again.
    void setShown(const QString &name, const QVariant &value)
    {
        // Only calculated fields are set; they are display values that a re-read replaces, and
        // stored fields are left alone.
        if (Field *field = work.findField(name); field && field->isCalculated())
            field->setValue(value);
    }

    void setNotesChanged()
    {
        if (env.save)
            env.save->setDetailChanged(TWorkRequestSave::Notes);
    }

    // Writes the note being typed into the table row (new or stored).
    void writeInto(const TNote &note, qint64 requestId)
    {
        // Expects the table to be in insert or edit on the note's row. Recipients are stored one
        // per line, and an empty list as null. Date and updater are stamped only for new notes, so
        // a rewritten stored note keeps its original stamp.
        table.fieldByName(f.id)->setValue(requestId);
        table.fieldByName(f.comments)->setValue(note.text);
        table.fieldByName(f.commentType)->setValue(note.type);
        table.fieldByName(f.recipients)
            ->setValue(note.recipients.isEmpty() ? QVariant() : QVariant(note.recipients.join(u'\n')));
        if (note.unsaved) {
            table.fieldByName(f.commentDate)->setValue(DayNumber::fromDateTime(now()));
            table.fieldByName(f.rowUpdatedBy)->setValue(login());
        }
    }

    // Rewrites a stored note at once (its own transaction, its change row).
    void rewriteStored(const TNote &note, qint64 requestId)
    {
        // A missing row throws before any edit begins. A failed post cancels the edit so the table
        // is not left in edit, which openOn would otherwise keep as a pending row.
        openOn(requestId);
        if (!table.findKey({requestId, note.commentId}))
            throw KestError(QStringLiteral("Note %1 of Work Request %2 not found.").arg(note.commentId).arg(requestId));
        table.edit();
        try {
            writeInto(note, requestId);
            table.post();
        } catch (...) {
            table.cancel();
            throw;
        }
        setNotesChanged();
    }

    // The record set's handlers outlive the notes: they ask this first.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    Dataset &work;
    TEnvironment env;
    const TFieldNames &f;
    Engine::Table table;
    TQuilUniqueID uniqueId;
    QString listSql;
    qint64 rangedTo = 0; // the request the table's range was last set to

    bool hasDraft = false;
    TNote draft;
    TNote draftAsRead; // a stored note as it was when its edit began
    bool deriving = false;
    // The Attention window: what the note being typed was before it opened.
    bool attentionNew = false;
    bool hadDraft = false;
    TNote draftBefore;
};

TWorkNotes::TWorkNotes(Engine::Dataset &workRequest, TEnvironment environment)
    : d(std::make_unique<Private>(workRequest, std::move(environment)))
{
    // The note being typed goes with the work request's save, in its
    // transaction: a failed note fails the save.
    const auto previousPost = workRequest.afterPost;
    // The lambdas capture this, so they first test the weak pointer: after the notes are
    // destroyed, the chained previous handlers still run but the notes are skipped.
    const std::weak_ptr<int> alive = d->alive;
    workRequest.afterPost = [this, previousPost, alive](Dataset &dataset) {
        if (previousPost)
            previousPost(dataset);
        if (!alive.expired() && d->hasDraft)
            writeDraft();
    };
    const auto previousCancel = workRequest.afterCancel;
    workRequest.afterCancel = [this, previousCancel, alive](Dataset &dataset) {
        if (previousCancel)
            previousCancel(dataset);
        // Cancelling the request's edit also cancels a pending note insert on the table.
        if (!alive.expired())
            discardDraft();
    };
}

TWorkNotes::~TWorkNotes() = default;

qint64 TWorkNotes::requestId() const
{
    return d->integer(d->f.id);
}

qint64 TWorkNotes::discussMarker() const
{
    return d->integer(d->f.discussCmt);
}

qint64 TWorkNotes::flagMarker() const
{
    return d->integer(d->f.flagCmt);
}

QList<TWorkNotes::TNote> TWorkNotes::storedNotes() const
{
    QList<TNote> notes;
    // A request without an ID (0 or below) has no stored notes, and the query is skipped.
    const qint64 id = requestId();
    if (id <= 0)
        return notes;
    Engine::Query query(d->env.database, d->listSql);
    query.setParam(0, id);
    for (query.open(); !query.eof(); query.next()) {
        TNote note;
        // Field indices follow listSql's column order; index 0, the request ID, is not read back.
        note.commentId = query.field(1)->asInteger();
        note.type = int(query.field(2)->asInteger());
        if (!query.field(3)->isNull())
            note.date = DayNumber::toDateTime(query.field(3)->asDateTime());
        // Recipients are split on any run of CR or LF and blank lines are dropped, so both
        // line-ending styles give the same list. A null date leaves the date invalid.
        note.recipients =
            query.field(4)->asString().split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
        note.text = query.field(5)->asString();
        note.author = query.field(6)->asString();
        notes << note;
    }
    return notes;
}

QList<TWorkNotes::TNote> TWorkNotes::tabs() const
{
    QList<TNote> stored = storedNotes();
    QList<TNote> result;
    // Reverses the stored order so the oldest note comes first, and shows a stored note being
    // edited as its draft. E.g. stored -3, -2, -1 with -2 under edit gives -1, draft -2, -3; a new
    // draft would instead go last.
    for (auto note = stored.crbegin(); note != stored.crend(); ++note)
        result << (d->hasDraft && !d->draft.unsaved && d->draft.commentId == note->commentId ? d->draft : *note);
    if (d->hasDraft && d->draft.unsaved)
        result << d->draft;
    return result;
}

int TWorkNotes::count(bool editorFocused) const
{
    int n = int(storedNotes().size());
    // A new draft counts only in Edit (not Insert) and only with text or editor focus: 3 stored
    // notes plus an empty new draft give 3 unfocused and 4 focused.
    if (d->hasDraft && d->draft.unsaved && d->work.state() == Engine::DatasetState::Edit
        && (editorFocused || !d->draft.text.isEmpty()))
        ++n;
    return n;
}

bool TWorkNotes::hasDraft() const
{
    return d->hasDraft;
}

const TWorkNotes::TNote &TWorkNotes::draft() const
{
    return d->draft;
}

void TWorkNotes::setDraftText(const QString &text)
{
    // Without a draft the text is ignored.
    if (d->hasDraft)
        d->draft.text = text;
}

qint64 TWorkNotes::newNote()
{
    // Returns 0 when the record cannot be put into edit.
    d->beginEdit();
    if (!d->work.isEditing())
        return 0;
    // The previous draft is written first, so at most one new row is ever pending; a throw here
    // starts no new note.
    writeDraft();
    d->openOn(requestId());
    d->table.insert();
    TNote note;
    // The draft's key is the number the table holds right after the insert.
    note.commentId = d->table.fieldByName(d->f.commentId)->asInteger();
    note.date = d->now();
    note.author = d->login();
    note.unsaved = true;
    d->draft = note;
    d->hasDraft = true;
    return note.commentId;
}

bool TWorkNotes::editNote(qint64 commentId)
{
    // Selecting the note that is already the draft keeps its unposted edits.
    if (d->hasDraft && d->draft.commentId == commentId)
        return true;
    writeDraft();
    for (const TNote &note : storedNotes()) {
        if (note.commentId == commentId) {
            d->draft = note;
            // draftAsRead keeps the note as read, so writeDraft can tell whether anything changed.
            d->draftAsRead = note;
            d->hasDraft = true;
            return true;
        }
    }
    return false;
}

bool TWorkNotes::writeDraft()
{
    if (!d->hasDraft)
        return false;
    const TNote note = d->draft;
    const qint64 id = requestId();
    if (note.unsaved) {
        // afterPost calls this again once the request's first save has given it an ID.
        if (id <= 0)
            return false; // written with the request's first save
        // Inside the request's save the row joins its transaction; the flag
        // would outlive the save, which stamps the request anyway.
        const bool insideSave = d->env.database->inTransaction();
        d->writeInto(note, id);
        d->table.post();
        const qint64 written = d->table.fieldByName(d->f.commentId)->asInteger();
        // Another client took the number meanwhile: the markers follow the note.
        if (written != note.commentId) {
            // Each marker still naming the draft's old number moves to the written number, either
            // in the record under edit or by an UPDATE guarded by the old value, so a marker
            // changed meanwhile is left alone. E.g. draft -3 written as -4 turns a flag marker of
            // -3 into -4.
            for (const QString &marker : {d->f.discussCmt, d->f.flagCmt}) {
                if (d->integer(marker) != note.commentId)
                    continue;
                if (d->work.isEditing()) {
                    d->setMarker(marker, written);
                } else {
                    Engine::Query update(d->env.database,
                                         QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ? AND %2 = ?")
                                             .arg(d->env.catalog->tableName(CatalogTable::Log), marker, d->f.id));
                    update.setParam(0, written);
                    update.setParam(1, id);
                    update.setParam(2, note.commentId);
                    update.execSql();
                }
            }
        }
        // The draft is cleared only after a successful post, so a refused post keeps it for
        // another try.
        d->hasDraft = false;
        if (!insideSave)
            d->setNotesChanged();
    } else {
        const TNote &before = d->draftAsRead;
        d->hasDraft = false;
        // Only text, type and recipients are compared with the copy taken by editNote; an
        // unchanged note is dropped without a write.
        if (note.text != before.text || note.type != before.type || note.recipients != before.recipients)
            d->rewriteStored(note, id);
    }
    if (changed)
        changed();
    return true;
}

void TWorkNotes::discardDraft()
{
    // A new note's pending row is cancelled, so it is never posted.
    if (d->table.isActive() && d->table.isEditing())
        d->table.cancel();
    d->hasDraft = false;
    d->draft = TNote();
}

QString TWorkNotes::deleteQuestion(qint64 commentId) const
{
    // 0 means no note is selected and gives no question. The flag marker is tested first, so a
    // note named by both markers gets the flag wording.
    if (commentId == 0)
        return QString();
    const QString cannotUndo = QStringLiteral("\r\rThis operation cannot be undone.");
    if (commentId == flagMarker())
        return QStringLiteral("Delete note and clear flag?") + cannotUndo;
    if (commentId == discussMarker())
        return QStringLiteral("Delete note and clear discuss?") + cannotUndo;
    return QStringLiteral("Delete Note?") + cannotUndo;
}

void TWorkNotes::deleteNote(qint64 commentId)
{
    const TFieldNames &f = d->f;
    // A new, unsaved note has no row: it is dropped, and any marker naming its number is reset in
    // the record under edit.
    if (d->hasDraft && d->draft.commentId == commentId && d->draft.unsaved) {
        discardDraft();
        for (const QString &marker : {f.discussCmt, f.flagCmt})
            if (d->integer(marker) == commentId)
                d->setMarker(marker, 0);
    } else {
        if (d->hasDraft && d->draft.commentId == commentId)
            discardDraft(); // its edits go with it
        else
            writeDraft();
        const qint64 id = requestId();
        d->openOn(id);
        const QString log = d->env.catalog->tableName(CatalogTable::Log);
        // The markers naming the note and the note with its change row: all or nothing.
        d->env.database->runWrite([&] {
            for (const QString &marker : {f.discussCmt, f.flagCmt}) {
                Engine::Query update(
                    d->env.database,
                    QStringLiteral("UPDATE %1 SET %2 = 0 WHERE %3 = ? AND %2 = ?").arg(log, marker, f.id));
                update.setParam(0, id);
                update.setParam(1, commentId);
                update.execSql();
            }
            // A missing row throws inside the write, so the marker updates are not kept either.
            if (!d->table.findKey({id, commentId}))
                throw KestError(QStringLiteral("Note %1 of Work Request %2 not found.").arg(commentId).arg(id));
            d->table.remove();
        });
        // The record learns what was written under its edit.
        for (const QString &marker : {f.discussCmt, f.flagCmt}) {
            Field *field = d->work.findField(marker);
            if (!field)
                continue;
            // While editing, an original value that named the note is replaced by the written 0,
            // so the save sees no difference from the stored row. The current value becomes 0 only
            // if it still names the note.
            if (d->work.state() == Engine::DatasetState::Edit
                && d->work.originalValue(field->index()).toLongLong() == commentId)
                d->work.storedValueWritten(field->index(), 0);
            d->setMarker(marker, field->asInteger() == commentId ? 0 : field->asInteger());
        }
        // Outside an edit, refresh re-reads the markers the write changed.
        if (!d->work.isEditing())
            d->work.refresh();
        d->setNotesChanged();
    }
    // Zeroed markers clear the shown Discuss and Flag values at once, before rederiveMarkers picks
    // the next newest note.
    if (discussMarker() == 0) {
        d->setShown(f.discuss, 0);
        d->setShown(f.discussBy, QVariant());
    }
    if (flagMarker() == 0)
        d->setShown(f.flag, 0);
    rederiveMarkers(false);
    if (changed)
        changed();
}

bool TWorkNotes::canClearMarker(qint64 commentId, bool flagged) const
{
    if (commentId == 0 || !d->work.canModify())
        return false;
    // The lookup goes through tabs, so a draft's type counts over the stored one; a note that is
    // not found keeps -1 and gives false.
    int type = -1;
    for (const TNote &note : tabs())
        if (note.commentId == commentId)
            type = note.type;
    if (type == DiscussNote && commentId == discussMarker())
        return true;
    return type == FlagNote && flagged && commentId == flagMarker();
}

bool TWorkNotes::clearMarker(qint64 commentId)
{
    const TFieldNames &f = d->f;
    TNote note;
    bool found = false;
    // Taken from tabs, so the draft's version is used when the note is being edited.
    for (const TNote &each : tabs())
        if (each.commentId == commentId) {
            note = each;
            found = true;
        }
    if (!found)
        return false;
    // The discussion path applies only to the discussion marker's own DiscussNote; every other
    // note takes the flag path.
    const bool discussion = commentId == discussMarker() && note.type == DiscussNote;
    const int answer = discussion
        ? messageBox(QStringLiteral("Confirm Remove Discuss"),
                     QStringLiteral("Do you want to remove the discuss marker from the current note?"), MsgIconQuestion,
                     MsgButtons::YesNo)
        : messageBox(QStringLiteral("Confirm Remove Flag"),
                     QStringLiteral("Do you want to remove your name from the flagged user list?"), MsgIconQuestion,
                     MsgButtons::YesNo);
    if (answer != IdYes)
        return false;
    d->beginEdit();
    if (!d->work.isEditing())
        return false;
    if (discussion) {
        d->setMarker(f.discussCmt, 0);
        d->setShown(f.discussBy, QVariant());
        d->setShown(f.discuss, 0);
        // The cleared note becomes plain, so rederiveMarkers will not pick it again.
        note.type = PlainNote;
    } else {
        if (flagMarker() >= 0)
            return false;
        const QString me = d->login();
        // Only the first case-insensitive match of the login is removed.
        for (qsizetype i = 0; i < note.recipients.size(); ++i) {
            if (note.recipients.at(i).compare(me, Qt::CaseInsensitive) == 0) {
                note.recipients.removeAt(i);
                break;
            }
        }
        // The header is rebuilt from the remaining names; text that does not start with "--- ["
        // stays as it is. An empty author falls back to the current login.
        note.text = withFlagHeader(note.text, note.recipients, note.author.isEmpty() ? me : note.author);
        if (note.recipients.isEmpty())
            d->setMarker(f.flagCmt, 0);
        d->setShown(f.flag, 0);
    }
    // The note being typed keeps the change for the save; a stored note is rewritten at once.
    if (d->hasDraft && d->draft.commentId == commentId)
        d->draft = note;
    else
        d->rewriteStored(note, requestId());
    if (changed)
        changed();
    return true;
}

bool TWorkNotes::rederiveMarkers(bool detailsChanged)
{
    if (d->deriving || requestId() <= 0)
        return false;
    // The Done guard resets the flag on every exit, throws included, and the flag stops the save
    // below from re-entering here.
    d->deriving = true;
    struct Done
    {
        bool &flag;
        ~Done() { flag = false; }
    } done{d->deriving};

    QList<TNote> notes = storedNotes();
    // A note started in this edit is the newest of all.
    if (d->hasDraft && d->draft.unsaved)
        notes.prepend(d->draft);
    qint64 discuss = 0;
    qint64 flag = 0;
    // Stored notes come lowest number first, so the first DiscussNote and the first FlagNote with
    // recipients win. E.g. -5 (flag, no recipients), -4 (flag, a), -2 (discuss) give flag -4 and
    // discuss -2.
    for (const TNote &note : std::as_const(notes)) {
        if (!discuss && note.type == DiscussNote)
            discuss = note.commentId;
        if (!flag && note.type == FlagNote && !note.recipients.isEmpty())
            flag = note.commentId;
        if (discuss && flag)
            break;
    }
    if (discuss == discussMarker() && flag == flagMarker() && !detailsChanged)
        return false;
    const bool wasEditing = d->work.isEditing();
    if (!wasEditing) {
        d->beginEdit();
        if (!d->work.isEditing())
            return false;
    }
    d->setMarker(d->f.discussCmt, discuss);
    d->setMarker(d->f.flagCmt, flag);
    // Only an edit started here is saved; an edit that was already open keeps the new markers for
    // the user's own save.
    if (!wasEditing) {
        if (d->env.save)
            d->env.save->save(true);
        else
            d->work.post();
    }
    return true;
}

const TWorkNotes::TNote &TWorkNotes::startAttention(Attention mode)
{
    d->beginEdit();
    // Snapshot for cancelAttention, taken before editNote or newNote writes the previous draft.
    d->hadDraft = d->hasDraft;
    d->draftBefore = d->draft;
    d->attentionNew = false;
    const qint64 marker = mode == Attention::Discuss ? discussMarker() : flagMarker();
    // A marker below 0 names an existing note. When editNote finds it, the snapshot is retaken
    // after the previous draft was written.
    if (marker < 0 && editNote(marker)) {
        d->draftBefore = d->draft;
        d->hadDraft = true;
        return d->draft;
    }
    newNote();
    d->attentionNew = true;
    // The header line plus a line break leaves the cursor on a fresh line for typing.
    d->draft.text = newNoteHeader(mode, d->login()) + u'\n';
    return d->draft;
}

bool TWorkNotes::finishAttention(Attention mode, const QString &text, const QStringList &names)
{
    const TFieldNames &f = d->f;
    if (!d->hasDraft)
        return false;
    // Blank text deletes the note (a new note is only dropped, a stored one goes with its markers)
    // and returns false.
    if (text.trimmed().isEmpty()) {
        deleteNote(d->draft.commentId);
        return false;
    }
    d->draft.text = text;
    const qint64 id = d->draft.commentId;
    if (mode == Attention::Discuss) {
        d->draft.type = DiscussNote;
        d->setMarker(f.discussCmt, id);
        d->setShown(f.discuss, 1);
        d->setShown(f.discussBy, d->login());
        if (changed)
            changed();
        return true;
    }
    d->draft.type = FlagNote;
    d->draft.recipients = names;
    // An empty name list stores 0, so the request has no flag note.
    d->setMarker(f.flagCmt, names.isEmpty() ? 0 : id);
    bool flagged = false;
    // Whether the current login is among the names, compared case-insensitively; it drives the
    // shown flag and the return value.
    for (const QString &name : names)
        flagged = flagged || name.compare(d->login(), Qt::CaseInsensitive) == 0;
    d->setShown(f.flag, flagged ? 1 : 0);
    if (changed)
        changed();
    return flagged;
}

void TWorkNotes::cancelAttention()
{
    // A note the window started is discarded, and a stored note that was being edited before it is
    // opened again. Otherwise the draft and hasDraft go back to the snapshot.
    if (d->attentionNew) {
        discardDraft();
        if (d->hadDraft && d->draftBefore.unsaved == false)
            editNote(d->draftBefore.commentId);
    } else {
        d->draft = d->draftBefore;
        d->hasDraft = d->hadDraft;
    }
}

QString TWorkNotes::flagHeader(const QStringList &names, const QString &author)
{
    QString line = QStringLiteral("--- [");
    bool listed = false;
    for (const QString &name : names) {
        // A name is added only while the line, the name and 14 more characters stay within
        // HeaderLimit; otherwise "..." ends the list.
        if (line.size() + name.size() + 14 > HeaderLimit) {
            line += QStringLiteral("...");
            break;
        }
        if (listed)
            line += QStringLiteral(", ");
        line += name;
        listed = true;
    }
    // With no name listed the line reads "--- [Flagged by X] ---", and with names "--- [a, b
    // flagged by X] ---".
    line += listed ? QStringLiteral(" f") : QStringLiteral("F");
    return line + QStringLiteral("lagged by ") + author + QStringLiteral("] ---");
}

QString TWorkNotes::newNoteHeader(Attention mode, const QString &login)
{
    return QStringLiteral("--- [%1 by %2] ---")
        .arg(mode == Attention::Flag ? QStringLiteral("Flagged") : QStringLiteral("Discussed"), login);
}

QString TWorkNotes::withFlagHeader(const QString &text, const QStringList &names, const QString &author)
{
    if (!text.startsWith(QStringLiteral("--- [")))
        return text;
    // Only the text up to the first CR or LF is replaced; a one-line text becomes the header
    // alone.
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    return flagHeader(names, author) + (end < 0 ? QString() : text.mid(end));
}

QStringList TWorkNotes::splitNames(const QString &text)
{
    // Splits on runs of whitespace (line breaks included), commas and semicolons, dropping empty
    // pieces: "a, b;;c" gives a, b, c.
    return text.split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts);
}

TWorkNotes::TNames TWorkNotes::checkNames(const QStringList &names) const
{
    TNames result;
    for (const QString &name : names) {
        // An empty spelling marks the name unknown; without a spelling function every name is
        // known, as typed.
        const QString spelled = d->env.peopleSpelling ? d->env.peopleSpelling(name) : name;
        if (spelled.isEmpty())
            result.unknown << name;
        else
            result.known << spelled;
    }
    return result;
}

void TWorkNotes::setPeopleSpelling(std::function<QString(const QString &name)> spelling)
{
    // Replaces the environment's function; later checkNames calls use it.
    d->env.peopleSpelling = std::move(spelling);
}
