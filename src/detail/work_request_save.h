#pragma once

#include "detail/quil_change_history.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

class TCatalog;
class TRules;
class TWorkData;

namespace Engine {
class Database;
class Dataset;
} // namespace Engine

// The save of a work request, one straight path whatever started it (the Save
// command, moving to another record, closing the window, inserting another
// record): the class installs the handlers of the work-request dataset (an
// Engine::Dataset over Log; in the detail window its TFilterTable) and keeps
// the state a save needs between the user's edits.
//
// A new record is stamped (open date, author, default project, yes/no fields
// 0) and given its rule defaults. Before a post: required fields, protected
// fields, lookup values, the open and close checks against the relation tree,
// the duplicate assignment question and the confirm question; the stamps of
// the save are set only once every check passed (Closed_ excepted, which
// follows the status at once). A failed check shows its box and aborts the
// post (Engine::AbortOperation) with the record still in edit or insert
// state and the user's input in it. A new request gets the highest number in
// use + 1, and the next free one when another client took that one meanwhile.
//
// The row and its change row are written in one short transaction, begun just
// before the write and committed after it; nothing is open while the user
// edits or a question is on screen. A failure of either rolls both back and
// keeps the input. After the commit: the pending relation (its own
// transaction; a refusal shows its box, the request stays saved), the record
// set marked as changed, and the notification seam. The save writes the
// change row itself (from the values the record had when editing began):
// the history must not be attached to the same dataset as well.
//
// Post errors: "Record Changed" (another client changed the fields this edit
// changes) asks whether to cancel - Yes cancels the edit and shows the
// other's values, No writes this edit over them; a record deleted meanwhile
// gives "Record Deleted" and cancels the edit; a number taken meanwhile moves
// on to the next. Other errors take the dataset's earlier post-error handler.
class TWorkRequestSave
{
public:
    // What the save needs from the program around it. Every std::function may
    // be left empty: the default is given with each.
    struct TEnvironment
    {
        Engine::Database *database = nullptr; // required
        const TCatalog *catalog = nullptr;    // required
        TWorkData *workData = nullptr;        // open/close checks and relations; none: no checks against the tree
        TQuilChangeHistory *history = nullptr; // the change row; none: no change row
        TRules *rules = nullptr;              // required/protected checks and defaults; none: no rules
        // Whether a status is a closed one (its Status row has _Action 1). Default: never.
        std::function<bool(const QString &status)> isClosedStatus;
        // The current user's login name. Default: the history's login name.
        std::function<QString()> login;
        // The user's permission level (administrators 1 and above). Default: 0.
        std::function<int()> level;
        // The user's default project. Default: none.
        std::function<QString()> defaultProject;
        // The user option ConfirmWorkSave. Default: off.
        std::function<bool()> confirmWorkSave;
        // Whether a field is part of the form's field set. Default: every field.
        std::function<bool(const QString &field)> isOnForm;
        // Now. Default: the current date and time.
        std::function<QDateTime()> clock;
        // Notification of a saved request. Default: the "Check Notifications" trace line with the caption.
        std::function<void(Engine::Dataset &workRequest, const QString &login)> notify;
        // The watch timer's mark after a save. Default: nothing.
        std::function<void()> recordSetChanged;
    };

    // What the save asks of the window showing the record; every member optional.
    struct TView
    {
        // Show the page of a field and focus its control (required field missing).
        std::function<void(const QString &field)> showRequiredField;
        // Validate the lookup combos' texts (the first bad one opens its list); false aborts.
        std::function<bool()> checkLookupValues;
        std::function<void(const QString &text)> setStatusText;
        // The toolbar's state buttons after an aborted save or a post error.
        std::function<void()> restoreToolbar;
        // Redisplay after a save (captions, pages, markers).
        std::function<void()> saved;
        // The Related page after a pending relation was written.
        std::function<void()> relatedChanged;
        // The window caption (trace line, questions). Default: "Work Request " + ID.
        std::function<QString()> caption;
    };

    // The relation a New Peer/Child/Parent or a "Duplicate as" asked for,
    // made once the new request is saved. Code as the commands give it: 0 peer,
    // 1 child (the new item is a child of the other), 2 parent.
    enum RelationCode { NoRelation = -1, PeerOf = 0, ChildOf = 1, ParentOf = 2 };
    struct TPendingRelation
    {
        QString otherId; // at most 20 characters
        int code = NoRelation;
        bool isSet() const { return code != NoRelation && !otherId.isEmpty(); }
    };

    // The detail tables whose rows, posted or deleted, count as a change of the request.
    enum DetailTable { Notes = 0, Relations = 1, Attachments = 2 };

    // Installs the handlers on the dataset (earlier handlers are kept and run
    // first). The dataset and the environment's objects must outlive this.
    TWorkRequestSave(Engine::Dataset &workRequest, TEnvironment environment, TView view = {});
    ~TWorkRequestSave(); // the handlers stay installed but do nothing any more

    TWorkRequestSave(const TWorkRequestSave &) = delete;
    TWorkRequestSave &operator=(const TWorkRequestSave &) = delete;

    Engine::Dataset &dataset() const;
    void setView(TView view);
    const TEnvironment &environment() const;

    // Posts the request when it is being edited or inserted, or - when only
    // a note, relation or attachment changed - puts it into edit and posts it
    // so it is stamped and gets its change row. fromSaveCommand: the Save
    // command (no confirm question). True when the record is saved (or there
    // was nothing to save); false when a check, a question or a post error
    // stopped it (its box was shown, the record keeps the input). Other
    // errors of the post (the database refused the row or its change row)
    // are thrown, with the record still holding the input.
    bool save(bool fromSaveCommand);

    // --- window state
    const TPendingRelation &pendingRelation() const;
    void setPendingRelation(const QString &otherId, int code);
    void clearPendingRelation();

    // The record's values when editing began (empty while inserting).
    const TQuilChangeHistory::Values &beforeEditValues() const;

    void setDetailChanged(DetailTable table, bool changed = true);
    bool detailChanged(DetailTable table) const;
    bool anyDetailChanged() const;
    void clearDetailChanged();

    bool inSave() const;
    bool savePressed() const;
    void setSavePressed(bool pressed);
    // Internal saves: no checks, no stamps, no questions.
    bool suppressChecks() const;
    void setSuppressChecks(bool suppress);

    // A value the program put into the record (a duplicate's copied fields):
    // not the user's change to a protected field.
    void noteSetByProgram(const QString &field);

    struct Private;

private:
    std::shared_ptr<Private> d;
};
