/*
 * Edits a private copy of a filter list as an outline whose levels nest. load copies a list in and
 * store writes it back with Assign. In between, lineText and groupingText render single lines and
 * the whole expression, while remove, place and move reshape the levels. subtreeEnd makes a
 * condition's subtree the run of following conditions with greater levels, and moves and removals
 * carry or re-level that subtree as a block.
 */
#include "recordsets/filter_outline.h"

#include "platform/engine/field.h"
#include "recordsets/filter_grouping.h"
#include "recordsets/filter_table_interface.h"

#include <vector>

void TFilterOutline::load(const TFilterList &list)
{
    m_list = list;
    // The copy keeps its binding; clearing these flags makes it an ordinary list of its own
    // conditions.
    m_list.setCombinedList(false);
    m_list.setRangeList(false);
    // Crosstab datasets keep their filter out of the outline.
    if (list.filterTable() && list.filterTable()->isCrosstabDataset())
        m_list.clear();
}

void TFilterOutline::store(TFilterList &list) const
{
    // Assign looks up each field again when the target list is bound.
    list.Assign(m_list);
}

QString TFilterOutline::label(const TFilteritem &condition)
{
    return condition.field ? condition.field->displayLabel() : condition.fieldName;
}

QString TFilterOutline::lineText(int index) const
{
    const TFilteritem &condition = m_list.item(index);
    QString text = u'"' + label(condition) + QStringLiteral("\" ") + condition.Description().trimmed();
    if (index == 0)
        return text;
    // Example: levels [1, 2, 2] read as the first line, an "AND" line, then an "OR" line.
    return (condition.level > m_list.item(index - 1).level ? QStringLiteral("AND ") : QStringLiteral("OR ")) + text;
}

QString TFilterOutline::groupingText() const
{
    return FilterGrouping::text(
        FilterGrouping::build(m_list.levels()),
        [this](int index) {
            const TFilteritem &condition = m_list.item(index);
            return u'"' + label(condition) + QStringLiteral("\" ") + condition.Description().trimmed();
        },
        QStringLiteral(" AND "), QStringLiteral(" OR "));
}

int TFilterOutline::subtreeEnd(int index) const
{
    const int level = m_list.item(index).level;
    // Example: with levels [1, 2, 3, 2], index 1 gives end 3; the 3 is under it, and the next 2 is
    // not.
    int end = index + 1;
    while (end < m_list.count() && m_list.item(end).level > level)
        ++end;
    return end;
}

void TFilterOutline::remove(int index)
{
    const int end = subtreeEnd(index);
    // Descendants move up one level before their parent goes, so [1, 2, 3] without index 1 becomes
    // [1, 2].
    for (int i = index + 1; i < end; ++i)
        m_list.item(i).level -= 1;
    m_list.removeAt(index);
}

int TFilterOutline::place(const TFilteritem &condition, int edited, int partner, bool useOr)
{
    std::vector<TFilteritem> block{condition};
    if (edited >= 0) {
        const int end = subtreeEnd(edited);
        // A condition cannot be placed relative to itself or a descendant; -1 leaves the list
        // unchanged.
        if (partner >= edited && partner < end)
            return -1;
        const int base = m_list.item(edited).level;
        block.front().level = base;
        for (int i = edited + 1; i < end; ++i)
            block.push_back(m_list.item(i));
        for (TFilteritem &line : block)
            line.level -= base; // relative to the condition
        // Removed from the end back so earlier indexes stay valid; a partner after the removed
        // rows shifts up by their count.
        for (int i = end - 1; i >= edited; --i)
            m_list.removeAt(i);
        if (partner >= end)
            partner -= end - edited;
    } else {
        block.front().level = 0;
    }

    // Without a partner, the block goes to the top at level 1. OR puts it at the partner's level
    // after the partner's subtree; AND puts it one level deeper, right after the partner.
    int level = 1;
    int at = 0;
    if (partner >= 0 && useOr) {
        level = m_list.item(partner).level;
        at = subtreeEnd(partner);
    } else if (partner >= 0) {
        level = m_list.item(partner).level + 1;
        at = partner + 1;
    }
    for (size_t i = 0; i < block.size(); ++i) {
        block[i].level += level;
        m_list.insert(at + int(i), block[i]);
    }
    return at;
}

TFilterOutline::MoveResult TFilterOutline::move(int from, int onto, bool useOr, int *movedTo)
{
    if (from == onto || from < 0 || onto < 0 || from >= count() || onto >= count())
        return MoveResult::Unchanged;
    if (onto > from && onto < subtreeEnd(from))
        return MoveResult::BelowItself;
    // Copied by value because place removes the original.
    const TFilteritem moved = m_list.item(from);
    const int at = place(moved, from, onto, useOr);
    if (movedTo)
        *movedTo = at;
    return MoveResult::Moved;
}
