/*
 * Builds and probes TFoldedIndex's open-addressed table. build sizes the slot array to a power of
 * two at least twice the value count and copies each distinct value's text into one buffer. find
 * walks the same linear probe sequence until it meets the text or an empty slot.
 */
#include "mainview/folded_key.h"

void TFoldedIndex::clear()
{
    m_texts.clear();
    m_slots.clear();
    m_mask = 0;
}

void TFoldedIndex::build(const QStringList &values)
{
    clear();
    size_t capacity = 16;
    // With 20 values, 16 and 32 are below 40, so the capacity stops at 64. The table stays at most
    // half full, which keeps probes short and sure to reach an empty slot.
    while (capacity < size_t(values.size()) * 2)
        capacity *= 2;
    m_slots.assign(capacity, Slot());
    m_mask = capacity - 1;
    size_t characters = 0;
    for (const QString &value : values)
        characters += size_t(value.size());
    m_texts.reserve(characters);
    for (qsizetype row = 0; row < values.size(); ++row) {
        const QString &value = values.at(row);
        const size_t h = FoldedText::hash(value);
        // The hash's high 32 bits screen slots before the full folded comparison.
        const quint32 check = quint32(h >> 32);
        for (size_t i = h & m_mask;; i = (i + 1) & m_mask) {
            Slot &slot = m_slots[i];
            if (slot.row < 0) {
                slot = {check, qint32(row), quint32(m_texts.size()), quint32(value.size())};
                m_texts.insert(m_texts.end(), value.utf16(), value.utf16() + value.size());
                break;
            }
            // An earlier row of the same value keeps its place.
            if (slot.check == check && FoldedText::equal(textOf(slot), value))
                break;
        }
    }
}

int TFoldedIndex::find(QStringView text) const noexcept
{
    if (m_slots.empty())
        return -1;
    const size_t h = FoldedText::hash(text);
    const quint32 check = quint32(h >> 32);
    for (size_t i = h & m_mask;; i = (i + 1) & m_mask) {
        const Slot &slot = m_slots[i];
        // An empty slot ends the probe: the text was never inserted.
        if (slot.row < 0)
            return -1;
        if (slot.check == check && FoldedText::equal(textOf(slot), text))
            return slot.row;
    }
}
