/*
 * Keeps the changed-record list, a set for spotting duplicates and the roles that have taken the
 * list; changedRecordsNotice() gives the single instance of the process.
 */
#include "core/changed_records_notice.h"

void ChangedRecordsNotice::add(const QList<qint64> &ids)
{
    for (qint64 id : ids) {
        if (m_known.contains(id))
            continue;
        m_known.insert(id);
        m_ids.append(id);
    }
}

void ChangedRecordsNotice::markTaken(KestWindows::Role role)
{
    m_taken.insert(role);
}

void ChangedRecordsNotice::emptyWhenTaken()
{
    for (KestWindows::Role role : {KestWindows::Role::Main, KestWindows::Role::Detail}) {
        // A role with no open window counts as having taken the list.
        if (!KestWindows::windows(role).isEmpty() && !m_taken.contains(role))
            return;
    }
    m_ids.clear();
    m_known.clear();
}

ChangedRecordsNotice &changedRecordsNotice()
{
    static ChangedRecordsNotice notice;
    return notice;
}
