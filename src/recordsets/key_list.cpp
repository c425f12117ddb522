/*
 * Keeps record identifiers with their sort keys packed into one byte string. Each entry holds an
 * offset, a length and an identifier, or the index of a text identifier held in m_textIds. A list
 * is built with append and then sort. After that, removeAt and removeIds drop entries but leave
 * their key bytes behind as dead bytes, and insertSorted merges new entries into place, compacting
 * the store first once the dead bytes grow large. less orders entries by key bytes, then key
 * length, then identifier; lowerBound searches that same key order, while lowerBoundId searches by
 * identifier alone.
 */
#include "recordsets/key_list.h"

#include "core/kest_error.h"

#include <algorithm>
#include <cstring>

void TKeyList::clear(IdKind kind)
{
    m_kind = kind;
    // Swapping with empty containers releases their capacity, which clear() alone would keep.
    std::vector<Entry>().swap(m_entries);
    std::string().swap(m_store);
    std::vector<QString>().swap(m_textIds);
    m_deadBytes = 0;
}

void TKeyList::reserve(qint64 records, qint64 keyBytes)
{
    m_entries.reserve(size_t(std::max<qint64>(0, records)));
    // Negative counts are clamped to zero before the size_t conversion.
    m_store.reserve(size_t(std::max<qint64>(0, records * keyBytes)));
}

TKeyList::Entry TKeyList::makeEntry(std::string_view key, qint64 id)
{
    // Offsets and lengths are 32-bit, so a store that would pass UINT32_MAX throws before anything
    // is appended.
    if (m_store.size() + key.size() > UINT32_MAX)
        throw KestError(QStringLiteral("The record set is too large: its sort keys exceed 4 GB."));
    Entry entry{std::uint32_t(m_store.size()), std::uint32_t(key.size()), id};
    m_store.append(key);
    return entry;
}

void TKeyList::append(std::string_view key, qint64 id)
{
    m_entries.push_back(makeEntry(key, id));
}

void TKeyList::append(std::string_view key, const QString &textId)
{
    // The text goes to m_textIds first, so the entry's id is that text's index.
    m_textIds.push_back(textId);
    m_entries.push_back(makeEntry(key, qint64(m_textIds.size() - 1)));
}

bool TKeyList::less(const Entry &a, const Entry &b) const
{
    // A key that is a prefix of another sorts first: "ab" comes before "abc", because the bytes
    // they share are equal and the shorter one wins on length.
    const int common = int(std::min(a.keyLength, b.keyLength));
    const int c = std::memcmp(m_store.data() + a.keyOffset, m_store.data() + b.keyOffset, size_t(common));
    if (c != 0)
        return c < 0;
    if (a.keyLength != b.keyLength)
        return a.keyLength < b.keyLength;
    // For text identifiers the tie is broken by QString ordering, not by insertion index.
    if (m_kind == IdKind::Text)
        return m_textIds[size_t(a.id)] < m_textIds[size_t(b.id)];
    return a.id < b.id;
}

void TKeyList::sort()
{
    std::sort(m_entries.begin(), m_entries.end(), [this](const Entry &a, const Entry &b) { return less(a, b); });
}

QVariant TKeyList::identifier(int position) const
{
    const Entry &entry = m_entries.at(size_t(position));
    return m_kind == IdKind::Text ? QVariant(m_textIds[size_t(entry.id)]) : QVariant(entry.id);
}

std::string_view TKeyList::key(int position) const
{
    const Entry &entry = m_entries.at(size_t(position));
    return {m_store.data() + entry.keyOffset, entry.keyLength};
}

void TKeyList::removeAt(int position)
{
    // The key's bytes stay in m_store as dead bytes until compactStore runs.
    m_deadBytes += m_entries.at(size_t(position)).keyLength;
    m_entries.erase(m_entries.begin() + position);
}

int TKeyList::removeIds(const QSet<qint64> &ids, std::vector<NewEntry> *removed)
{
    // Text-keyed lists are left untouched and report 0.
    if (ids.isEmpty() || m_kind != IdKind::Integer)
        return 0;
    // A sorted array searched by halves beats hashing for the few identifiers a refresh brings.
    std::vector<qint64> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    const qint64 low = sorted.front(), high = sorted.back();
    const size_t before = m_entries.size();
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const Entry &entry) {
                                       // The low/high test skips the binary search for identifiers
                                       // outside the listed span.
                                       if (entry.id < low || entry.id > high
                                           || !std::binary_search(sorted.begin(), sorted.end(), entry.id))
                                           return false;
                                       if (removed)
                                           removed->push_back({std::string(m_store.data() + entry.keyOffset, entry.keyLength),
                                                               QVariant(entry.id)});
                                       // Each removed key's bytes are counted as dead so
                                       // insertSorted can decide when to compact.
                                       m_deadBytes += entry.keyLength;
                                       return true;
                                   }),
                    m_entries.end());
    return int(before - m_entries.size());
}

void TKeyList::insertSorted(std::vector<NewEntry> entries)
{
    if (entries.empty())
        return;
    // Compaction needs more than 4096 dead bytes and more than half the store. A 10000-byte store
    // with 6000 dead bytes is compacted; one with 3000 dead bytes is not.
    if (m_deadBytes > 4096 && m_deadBytes * 2 > qint64(m_store.size()))
        compactStore();
    std::vector<Entry> added;
    added.reserve(entries.size());
    for (NewEntry &entry : entries) {
        if (m_kind == IdKind::Text) {
            m_textIds.push_back(entry.id.toString());
            added.push_back(makeEntry(entry.key, qint64(m_textIds.size() - 1)));
        } else {
            added.push_back(makeEntry(entry.key, entry.id.toLongLong()));
        }
    }
    const auto byKey = [this](const Entry &a, const Entry &b) { return less(a, b); };
    std::sort(added.begin(), added.end(), byKey);
    // Merged from the back, so only the entries after the first new one move.
    size_t old = m_entries.size();
    size_t fresh = added.size();
    m_entries.resize(old + fresh);
    size_t write = old + fresh;
    while (fresh > 0) {
        // The comparison is strict, so on a tie the new entry lands after the old one.
        if (old > 0 && byKey(added[fresh - 1], m_entries[old - 1]))
            m_entries[--write] = m_entries[--old];
        else
            m_entries[--write] = added[--fresh];
    }
}

int TKeyList::lowerBound(std::string_view key) const
{
    // The identifier is not used here, so the result is the first of all entries sharing the key.
    // The list must already be sorted.
    const auto before = [&](const Entry &entry) {
        const size_t common = std::min(size_t(entry.keyLength), key.size());
        const int c = std::memcmp(m_store.data() + entry.keyOffset, key.data(), common);
        return c < 0 || (c == 0 && entry.keyLength < key.size());
    };
    return int(std::partition_point(m_entries.begin(), m_entries.end(), before) - m_entries.begin());
}

int TKeyList::lowerBoundId(qint64 id) const
{
    // This is only valid when entries are ordered by identifier, that is, when all keys are equal.
    const auto before = [&](const Entry &entry) { return entry.id < id; };
    return int(std::partition_point(m_entries.begin(), m_entries.end(), before) - m_entries.begin());
}

int TKeyList::indexOf(const QVariant &id) const
{
    if (m_kind == IdKind::Text) {
        const QString text = id.toString();
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (m_textIds[size_t(m_entries[i].id)] == text)
                return int(i);
        }
        return -1;
    }
    bool ok = false;
    // An identifier that does not convert to an integer matches nothing.
    const qint64 value = id.toLongLong(&ok);
    if (!ok)
        return -1;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].id == value)
            return int(i);
    }
    return -1;
}

void TKeyList::compactStore()
{
    std::string store;
    store.reserve(m_store.size() - size_t(m_deadBytes));
    for (Entry &entry : m_entries) {
        const std::uint32_t offset = std::uint32_t(store.size());
        // Keys are copied in entry order, so the new offsets ascend with position and the dead
        // bytes are dropped.
        store.append(m_store, entry.keyOffset, entry.keyLength);
        entry.keyOffset = offset;
    }
    m_store.swap(store);
    m_deadBytes = 0;
}

qint64 TKeyList::memoryBytes() const
{
    qint64 bytes = qint64(m_entries.capacity() * sizeof(Entry)) + qint64(m_store.capacity());
    for (const QString &text : m_textIds)
        bytes += qint64(sizeof(QString)) + text.size() * 2;
    return bytes;
}
