/*
 * Keeps values lower-cased, sorted and unique, so contains is a case-insensitive binary search.
 */
#include "controls/known_values.h"

#include <algorithm>

void KnownValues::assign(const QStringList &values)
{
    m_values.clear();
    m_values.reserve(values.size());
    for (const QString &value : values)
        m_values.append(value.toLower());
    std::sort(m_values.begin(), m_values.end());
    // Sorting puts duplicates side by side, so unique and erase keep each value once.
    m_values.erase(std::unique(m_values.begin(), m_values.end()), m_values.end());
}

void KnownValues::add(const QString &value)
{
    const QString lower = value.toLower();
    const auto place = std::lower_bound(m_values.begin(), m_values.end(), lower);
    // Inserting at the lower bound keeps the order; a value already there is skipped.
    if (place == m_values.end() || *place != lower)
        m_values.insert(place, lower);
}

bool KnownValues::contains(const QString &text) const
{
    const QString lower = text.toLower();
    return std::binary_search(m_values.begin(), m_values.end(), lower);
}
