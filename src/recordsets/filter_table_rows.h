#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

// The records a key-list navigation read by identifier, a block at a time,
// so that moving through a sorted record set costs one statement per block.
// A record that is gone, or no longer belongs to the set, is kept as such
// until the block is read again. Rows are good for a short time only: long
// enough for a grid page or a report run, short enough that a user moving
// through the set sees what others changed meanwhile.
class TFilterTableRows
{
public:
    TFilterTableRows() { m_clock.start(); }
    void setLifetime(qint64 msecs) { m_lifetime = msecs; }

    void clear()
    {
        m_rows.clear();
        m_layout.clear();
    }
    // The stored-field positions the rows carry; rows of another layout are dropped.
    void useLayout(const QList<int> &layout)
    {
        if (layout != m_layout) {
            m_rows.clear();
            m_layout = layout;
        }
    }
    const QList<int> &layout() const { return m_layout; }
    bool contains(const QVariant &id) const { return find(id) != nullptr; }
    // Null when not read (or read too long ago); an empty row when the record is gone.
    const QVariantList *find(const QVariant &id) const
    {
        const auto it = m_rows.constFind(id.toString());
        if (it == m_rows.constEnd() || m_clock.elapsed() - it->readAt > m_lifetime)
            return nullptr;
        return &it->row;
    }
    // The row as last read, however long ago: for the block just read, which
    // is good even when reading it took longer than the rows' lifetime.
    const QVariantList *findRead(const QVariant &id) const
    {
        const auto it = m_rows.constFind(id.toString());
        return it == m_rows.constEnd() ? nullptr : &it->row;
    }
    // Called before a block of `count` rows is put, so that none of the
    // block is dropped again to make room while it is being put.
    void makeRoom(qsizetype count)
    {
        if (m_rows.size() + count > MaxRows)
            m_rows.clear();
    }
    void put(const QVariant &id, QVariantList row)
    {
        m_rows.insert(id.toString(), Entry{std::move(row), m_clock.elapsed()});
    }
    void forget(const QVariant &id) { m_rows.remove(id.toString()); }

private:
    struct Entry
    {
        QVariantList row;
        qint64 readAt;
    };
    static constexpr int MaxRows = 4096;
    QElapsedTimer m_clock;
    qint64 m_lifetime = 2000;
    QHash<QString, Entry> m_rows;
    QList<int> m_layout;
};
