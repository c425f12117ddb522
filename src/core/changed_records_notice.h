#pragma once

#include "core/window_message.h"

#include <QList>
#include <QSet>

// The work requests other users changed since the last poll. The watch timer
// adds to it every 15 seconds and tells the windows (code 6); each window
// re-reads the listed records and marks the list as taken. The list is emptied
// only when every window that exists has taken it (a window that does not
// exist counts as having taken it), so a busy window misses nothing and the
// list cannot grow without bound.
class ChangedRecordsNotice
{
public:
    QList<qint64> ids() const { return m_ids; }
    bool isEmpty() const { return m_ids.isEmpty(); }

    // Adds identifiers not yet listed, keeping their order.
    void add(const QList<qint64> &ids);
    // A window of this role has processed the list.
    void markTaken(KestWindows::Role role);
    bool takenBy(KestWindows::Role role) const { return m_taken.contains(role); }
    // Clears the takers after a new notice went out.
    void clearTaken() { m_taken.clear(); }
    // Empties the list when every existing main and detail window took it.
    void emptyWhenTaken();

private:
    QList<qint64> m_ids;
    QSet<qint64> m_known;
    QSet<KestWindows::Role> m_taken;
};

ChangedRecordsNotice &changedRecordsNotice();
