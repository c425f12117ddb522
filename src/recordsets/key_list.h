#pragma once

#include <QSet>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The ordered identifiers of a record set, each with its sort key. Built in
// one pass and sorted once; a million records take a few tens of MB, so the
// keys live in one growing byte store and each entry is 16 bytes. Keys are
// compared byte by byte (the key texts are folded to lower case when made),
// and equal keys fall back to the identifier, so the order is stable.
//
// Identifiers are integers, or texts for tables keyed otherwise (kept aside,
// the entry holding their number).
class TKeyList
{
public:
    enum class IdKind { Integer, Text };

    void clear(IdKind kind = IdKind::Integer);
    IdKind idKind() const { return m_kind; }
    // Room for `records` entries of about `keyBytes` each (untouched memory costs nothing).
    void reserve(qint64 records, qint64 keyBytes);

    // Appends in any order; sort() puts the list in order.
    void append(std::string_view key, qint64 id);
    void append(std::string_view key, const QString &textId);
    void sort();

    int size() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    QVariant identifier(int position) const;
    qint64 integerId(int position) const { return m_entries[size_t(position)].id; }
    std::string_view key(int position) const;

    void removeAt(int position);
    struct NewEntry
    {
        std::string key;
        QVariant id;
        bool operator==(const NewEntry &other) const { return key == other.key && id == other.id; }
    };
    // Removes every entry whose identifier is listed (one pass); returns how
    // many went and, when asked, the removed entries.
    int removeIds(const QSet<qint64> &ids, std::vector<NewEntry> *removed = nullptr);
    // Puts entries in order among the others in one pass.
    void insertSorted(std::vector<NewEntry> entries);
    // The first position holding the identifier, or -1 (a linear search).
    int indexOf(const QVariant &id) const;
    // The first position whose key is at or after `key` in the list's order (a
    // key that begins with it comes after it); size() when none is. A binary
    // search: a typed value finds its place in a million records at once.
    int lowerBound(std::string_view key) const;
    // The first position whose integer identifier is at or after `id`, for a
    // list whose keys are all equal (ordered by identifier alone).
    int lowerBoundId(qint64 id) const;

    // Bytes held (entries, key store and text identifiers).
    qint64 memoryBytes() const;

private:
    struct Entry
    {
        std::uint32_t keyOffset;
        std::uint32_t keyLength;
        qint64 id;
    };
    Entry makeEntry(std::string_view key, qint64 id);
    bool less(const Entry &a, const Entry &b) const;
    void compactStore();

    IdKind m_kind = IdKind::Integer;
    std::vector<Entry> m_entries;
    std::string m_store;
    std::vector<QString> m_textIds;
    qint64 m_deadBytes = 0;
};
