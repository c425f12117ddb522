#pragma once

#include <QtGlobal>

class TFilterTable;

// The watch timer's look at other users' work: the read-only work-request
// view lists the records changed since the last poll (through the change
// history), they join the process-wide changed-records list, and the main,
// detail and list windows get message 6 to re-read them. The list is emptied
// first when every existing window took the previous notice.
class TChangePoll
{
public:
    explicit TChangePoll(TFilterTable *view = nullptr) : m_view(view) {}

    void setView(TFilterTable *view);
    TFilterTable *view() const { return m_view; }

    // One poll; true when the windows were told. The first poll only notes
    // the newest change, so changes made before the program started are not news.
    bool poll();

    qint64 lastChange() const { return m_last; }

private:
    TFilterTable *m_view;
    qint64 m_last = 0;
    bool m_started = false;
};
