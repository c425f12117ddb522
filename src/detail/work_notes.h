#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TCatalog;
class TQuilChangeHistory;
class TWorkRequestSave;

namespace Engine {
class Database;
class Dataset;
} // namespace Engine

// The notes of the work request a detail window shows, without widgets: the
// listing, the note being typed or edited, the discussion and flag markers
// that ride on notes, and the "Attention" note of Discuss and Flags.
//
// Notes follow the work request's edit state. A new note gets its number
// (-1, -2, ... within the work request) when it is started and is written
// with the work request's save, inside the save's transaction, or at once
// when another note is started or selected. Cancelling the work request's
// edit drops it. A deleted note goes at once, and with it, in the same
// transaction, the marker that pointed to it.
//
// The markers are the work request's stored fields _Discuss_Cmt and
// _Flag_Cmt (0: none). Discuss and Flags set them in the record being
// edited, so they are saved with it; a delete writes them itself and tells
// the record, so the save neither writes them again nor takes the change for
// another user's.
class TWorkNotes
{
public:
    enum NoteType { PlainNote = 0, DiscussNote = 1, FlagNote = 100 };

    struct TNote
    {
        qint64 commentId = 0;
        int type = PlainNote;
        QDateTime date;
        QString author;
        QString text;
        QStringList recipients; // one login a line in _Recipients
        bool unsaved = false; // started and not written yet
    };

    struct TEnvironment
    {
        Engine::Database *database = nullptr; // required
        const TCatalog *catalog = nullptr; // required
        TQuilChangeHistory *history = nullptr; // the "LogCmt" change rows; none: no change rows
        TWorkRequestSave *save = nullptr; // the notes' detail-changed flag and the save after a re-derivation
        std::function<QString()> login;
        std::function<QDateTime()> clock;
        // Puts the work request into edit state (the window's Edit command);
        // default: the dataset's own edit.
        std::function<void()> beginEdit;
        // A login's spelling in People; empty when it is no user. Default:
        // every name is a user, spelled as given.
        std::function<QString(const QString &name)> peopleSpelling;
    };

    // `workRequest`: the window's work-request record set (its first field
    // is _ID). Its post writes the note being typed; its cancel drops it.
    TWorkNotes(Engine::Dataset &workRequest, TEnvironment environment);
    ~TWorkNotes();

    TWorkNotes(const TWorkNotes &) = delete;
    TWorkNotes &operator=(const TWorkNotes &) = delete;

    // The work request shown (0 while it is new).
    qint64 requestId() const;
    qint64 discussMarker() const;
    qint64 flagMarker() const;

    // The stored notes in key order: the newest (lowest number) first.
    QList<TNote> storedNotes() const;
    // The notes as tabs: the first note written first, the note being typed
    // (when new) last.
    QList<TNote> tabs() const;
    // The number the page caption shows: the stored notes, and a new note
    // while it counts (it has text, or `editorFocused`) and the request is
    // being edited, not created.
    int count(bool editorFocused) const;

    // --- the note being typed or edited
    bool hasDraft() const;
    const TNote &draft() const;
    void setDraftText(const QString &text);
    // Add: the request into edit state, the note being typed written, a new
    // note started (number, date, author). Returns its number.
    qint64 newNote();
    // Edits a stored note (a tab selected, the request entering edit): the
    // note being typed is written first. False when the note is gone.
    bool editNote(qint64 commentId);
    // Writes the note being typed, when it changed; false when there was none.
    // Throws when the database refuses it (nothing is written).
    bool writeDraft();
    void discardDraft();

    // --- delete
    // The question of Delete for a note; empty when nothing can be deleted.
    QString deleteQuestion(qint64 commentId) const;
    // Deletes a note with its change row and, in the same transaction, the
    // marker that names it; then re-derives the markers. A new note is only
    // dropped. Throws (with nothing changed) when any of it fails.
    void deleteNote(qint64 commentId);

    // --- markers
    // Whether Clear applies to a note: the discussion note of type 1, or the
    // flag note of type 100 while the user is flagged (`flagged`: _Flag).
    bool canClearMarker(qint64 commentId, bool flagged) const;
    // Clear: asks its question (discussion or flag) and on Yes removes the
    // discussion marker, or the user from the flag note's recipients. True
    // when something changed.
    bool clearMarker(qint64 commentId);
    // After a cancelled edit or a deleted row: the newest note of type 1 is
    // the discussion note, the newest note of type 100 with recipients the
    // flag note. When a marker differs or `detailsChanged`, the request is
    // put into edit, given the markers and saved when it was not in edit.
    // Does nothing while running. True when it saved or changed a marker.
    bool rederiveMarkers(bool detailsChanged);

    // --- the "Attention" note (Discuss and Flags)
    enum class Attention { Discuss, Flag };
    // The note the window edits: the marker's note when it exists, else a new
    // one starting with the "--- [Flagged by X] ---" line. The request is put
    // into edit state first.
    const TNote &startAttention(Attention mode);
    // Ends the Attention window. OK: the note is kept with its type and the
    // marker set (a flag note: the names as typed, the marker 0 when none
    // is left); an empty text drops the note instead. Returns whether the
    // user is among the names (Flag) or true (Discuss). Cancel drops the
    // window's edits.
    bool finishAttention(Attention mode, const QString &text, const QStringList &names);
    void cancelAttention();

    // The first line of a flag note for `names`, written by `author`.
    static QString flagHeader(const QStringList &names, const QString &author);
    // The first line of a new note: "--- [Flagged by ANN] ---".
    static QString newNoteHeader(Attention mode, const QString &login);
    // The first line rewritten when it is a header; the text unchanged otherwise.
    static QString withFlagHeader(const QString &text, const QStringList &names, const QString &author);
    // Splits a name box into names (lines, ",", ";" and blanks).
    static QStringList splitNames(const QString &text);
    // The names that are no users, and the others in their People spelling.
    struct TNames
    {
        QStringList known;
        QStringList unknown;
    };
    TNames checkNames(const QStringList &names) const;
    void setPeopleSpelling(std::function<QString(const QString &name)> spelling);

    // Called after a note was written or deleted, and when a marker changed.
    std::function<void()> changed;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
