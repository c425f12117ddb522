#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

class TCatalog;
class TFilterTable;
class TRules;
class TWorkData;
class TWorkRequestSave;
namespace Engine {
class Field;
}

// What the work request's detail window does, without its widgets: its
// modes, its commands (New, New Peer/Child/Parent, the Duplicates, Edit,
// Save, Cancel, permanent Delete, Goto, Refresh, the next-action steps,
// closing), what it shows (captions, marker hints) and what it lets the
// user do. The window forwards its commands here and asks what to show; this
// class asks the window back through TView for the few things only the
// window can do. Questions go through the message-box routine.
//
// It works on the window's record set (a TFilterTable over the work
// requests); the save of a record (checks, stamps, change row, pending
// relation) is TWorkRequestSave's, which this class drives and whose
// pending relation it sets.
class TWorkRequestEditor
{
public:
    // The modes the status bar shows.
    enum Mode { ViewMode = 0, EditMode = 1, InsertMode = 2 };
    // The relation a new record is to get to the record it started from:
    // none (a plain Duplicate), or the new record is its peer, child, parent.
    enum RelationCode { NoRelation = -1, PeerRelation = 0, ChildRelation = 1, ParentRelation = 2 };

    // What only the window can do. Every member may be left empty.
    struct TView
    {
        std::function<void()> beep;
        std::function<void()> focusTitle;
        std::function<void()> focusGoto;
        std::function<void()> showDescriptionPage;
        // Writes the focused control's text into the record (before moving
        // away from the record or looking for another one).
        std::function<void()> writeFocusedControl;
        std::function<void()> closeWindow;
        // Captions, pages, markers and hints again.
        std::function<void()> redisplay;
        // A lookup list is dropped down: another user's change waits.
        std::function<bool()> lookupDroppedDown;
        // An edit was cancelled and the record shown again; `detailsChanged`:
        // notes, relations or attachments had been written during it (the
        // markers are derived again, and the request saved for its stamp).
        std::function<void(bool detailsChanged)> cancelled;
    };

    // Where the editor's answers come from; the window fills it from the
    // program's permission, login and user options, tests give fixed ones.
    struct TEnvironment
    {
        const TCatalog *catalog = nullptr;
        TWorkData *workData = nullptr;
        // The work request rules: which fields are protected for the user.
        TRules *rules = nullptr;
        std::function<QString()> login;
        // The permission level (0 user, 1 administrator, 2 system; -1 guest).
        std::function<int()> level;
        // The Edit Records right.
        std::function<bool()> canEditRecords;
        // The user option "CloseWorkOnSave".
        std::function<bool()> closeWorkOnSave;
        std::function<QDate()> today;
        // A login's first and last name from the People lookup; empty when unknown.
        std::function<QString(const QString &login)> fullName;
    };

    TWorkRequestEditor(TFilterTable &tabLog, TWorkRequestSave &save, TEnvironment environment, TView view = {});
    ~TWorkRequestEditor();

    TWorkRequestEditor(const TWorkRequestEditor &) = delete;
    TWorkRequestEditor &operator=(const TWorkRequestEditor &) = delete;

    TFilterTable &tabLog() const { return m_tabLog; }
    TWorkRequestSave &save() const { return m_save; }
    TView &view() { return m_view; }

    // --- modes
    Mode mode() const;
    bool isBrowsing() const { return mode() == ViewMode; }
    // The current record's ID as text; empty when there is none or it is new.
    QString currentId() const;
    qint64 currentIdValue() const;
    // Enters edit mode unless already editing or inserting (F9).
    void editCommand();
    // Posts a pending edit or insert; the mode changes only when the post
    // succeeded. False when the record is still being edited.
    bool enterViewMode();

    // --- creating
    // New: the Description page, a new record (unless one is being inserted)
    // with the before-edit values cleared, the focus in Title.
    void newWorkRequest();
    // New Peer / Child / Parent of the current record: New, then the pending
    // relation to the current ID. Nothing without a current record.
    void newRelated(int relationCode);
    // Duplicate (NoRelation) and Duplicate as Peer / Child / Parent. False
    // when the user cancelled the save question or there is nothing to copy.
    bool duplicate(int relationCode);

    // --- saving, cancelling, closing
    struct TSaveResult
    {
        bool saved = false; // nothing is left being edited
        bool closeWindow = false; // the toolbar's Save with "CloseWorkOnSave" on
    };
    // The Save command (F2, menu, toolbar button).
    TSaveResult saveCommand(bool fromToolbar);
    // Cancel (Esc): beeps when nothing is pending, else asks and on Yes drops
    // the pending relation and the edit or insert. True when cancelled.
    bool cancelCommand();
    // Whether the window may close: asks to save pending edits (Yes saves,
    // No drops them, Cancel keeps the window).
    bool queryClose();

    // --- deleting (permanent)
    // Asks twice, then deletes the record with its notes, relations,
    // attachments and change rows in one transaction, and shows the next
    // record (the one before when it was the last; the window closes when
    // none is left). Refused with a message without the delete permission;
    // a failure is shown and leaves everything stored. A record not yet
    // saved is only dropped. True when a stored record was deleted.
    bool deleteCommand();

    // --- moving
    enum class GotoResult { Found, NotValid, NotFound, NotSaved };
    // The Goto box's Enter: NotValid keeps the text (selected), and so does
    // NotSaved (the record being edited could not be saved, nothing moved);
    // the others clear the box. The focus stays there.
    GotoResult gotoId(const QString &text);
    // First / Prior / Next / Last (PgUp, PgDn): the focused control's text
    // goes into the record and a pending edit is saved first. False when the
    // save stopped it (nothing moved).
    enum class Move { First, Prior, Next, Last };
    bool moveTo(Move where);
    // Refresh (F5): when browsing, re-reads the record and redisplays.
    void refresh();
    // Other users changed these work requests: re-reads the current record
    // when browsing and its ID is listed. True when it was re-read.
    bool otherUsersChanged(const QList<qint64> &ids);

    // --- the next-action date's up/down steps; false when nothing changed
    bool nextActionUp();
    bool nextActionDown();

    // --- permissions
    bool canEdit() const;
    bool canDelete() const;
    bool canDiscuss() const;
    bool canApprove() const;

    // --- what the window shows
    QString caption() const;
    QString recordDescription() const;
    // The pending relation as the caption shows it: the code, -1 when none.
    int pendingRelationCode() const;
    QString resolutionPageCaption(const QString &currentCaption) const;
    QString flagHint() const;
    QString overdueHint() const;
    QString discussHint() const;
    QString daysOpenHint() const;
    QString approvalCaption() const;
    // The hint of a control that shows a login, with the user's full name.
    QString userHint(const QString &hint, const QString &login) const;

private:
    // New without the checks of the commands around it.
    void startInsert();
    // Saves what is being edited before the record is left; false (with the
    // reason shown) when it stays.
    bool saveBeforeLeaving(bool fromSaveCommand = false);
    // Drops the edit or insert and what goes with it, without asking.
    void dropEdits();
    // After a cancel: a record the filter no longer takes gives way to the last.
    void afterCancel();
    void moveAfterDelete(const QVariant &neighbourId);
    Engine::Field *nextActionField() const;
    // Whether the ID field's type can hold the number at all.
    bool idFieldHolds(qint64 id) const;
    QString text(const QString &fieldName) const;
    bool isProtected(const QString &fieldName) const;
    void call(const std::function<void()> &function) const
    {
        if (function)
            function();
    }

    TFilterTable &m_tabLog;
    TWorkRequestSave &m_save;
    TEnvironment m_env;
    TView m_view;
    // The title of the record a pending relation points to, for the caption.
    QString m_relationTitle;
};
