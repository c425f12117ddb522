#pragma once

#include "detail/ui/detail_window_environment.h"

#include <QWidget>

#include <functional>

class TFilterTable;
class TQuilChangeHistory;
class TWorkData;
class TWorkRequestEditor;
class TWorkRequestSave;

// What a page of the detail window (Notes, Related, Attachments) works with:
// the window's own objects, which outlive the page.
struct TDetailPageContext
{
    TDetailWindowEnvironment environment;
    TFilterTable *workRequests = nullptr; // the window's record set (TabLog)
    TWorkRequestEditor *editor = nullptr;
    TWorkRequestSave *save = nullptr;     // detail-changed flags, the pending save
    TWorkData *workData = nullptr;        // relations, counts
    TQuilChangeHistory *history = nullptr; // change rows of notes, relations, attachments
    // The window shows its captions, markers and command states again.
    std::function<void()> redisplay;
    // A note, relation or attachment row was deleted: the discussion and
    // flag markers are derived again from the notes.
    std::function<void()> rowDeleted;
    // The window shows another work request (Goto on the Related page).
    std::function<void(qint64 id)> showWorkRequest;
};

// A page of the detail window below the field panel that lists rows of a
// detail table for the work request shown. The window tells it which work
// request that is, and puts the count it answers into the page's caption.
class TDetailPage : public QWidget
{
    Q_OBJECT

public:
    TDetailPage(const TDetailPageContext &context, QWidget *parent = nullptr) : QWidget(parent), m_context(context) {}

    // Shows the rows of work request `id` (0: none; `inserting`: a new work
    // request not saved yet). Returns the number the page caption shows.
    virtual int showRequest(qint64 id, bool inserting) = 0;
    // The mode or the user's rights changed: enable the page's commands again.
    virtual void updateCommands() {}
    // The work request's edit was cancelled or saved: end the page's own edits.
    virtual void requestCancelled() {}
    virtual void requestSaved() {}

protected:
    const TDetailPageContext &context() const { return m_context; }

private:
    TDetailPageContext m_context;
};
