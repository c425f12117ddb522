#include "startup/change_poll.h"

#include "core/changed_records_notice.h"
#include "core/window_message.h"
#include "recordsets/filter_table.h"

void TChangePoll::setView(TFilterTable *view)
{
    m_view = view;
    m_last = 0;
    m_started = false;
}

bool TChangePoll::poll()
{
    if (!m_view || !m_view->isActive())
        return false;
    ChangedRecordsNotice &notice = changedRecordsNotice();
    notice.emptyWhenTaken();
    QList<qint64> ids;
    m_view->ChangedRecords(ids, m_last);
    if (!m_started) {
        // ChangedRecords with nothing seen yet only notes where the history stands.
        m_started = true;
        // An empty history reads as "nothing seen" again next time, which
        // would skip the first changes: every change from now on is news.
        if (m_last == 0)
            m_last = -1;
        if (ids.isEmpty())
            return false;
    }
    notice.add(ids);
    if (notice.isEmpty())
        return false;
    // Cleared before sending: the windows mark the list as taken while they handle the message.
    notice.clearTaken();
    for (KestWindows::Role role : {KestWindows::Role::Detail, KestWindows::Role::Main, KestWindows::Role::List})
        KestWindows::broadcast(role, KestMessage::RecordsChanged);
    return true;
}
