#pragma once

#include "recordsets/filter_list.h"

#include <QString>

// The logic of the condition outline: one line per condition, indented by its
// level, and the edits the outline offers (add or edit through the Filter
// dialog, delete, move by dragging). Works on copies; store() hands them back.
class TFilterOutline
{
public:
    // Copies the definition's conditions (with their binding, for labels).
    void load(const TFilterList &list);
    // Replaces the list's conditions by the outline's (levels as shown).
    void store(TFilterList &list) const;
    void clear() { m_list.clear(); }

    const TFilterList &conditions() const { return m_list; }
    int count() const { return m_list.count(); }

    // The field's display label, or its name.
    static QString label(const TFilteritem &condition);
    // "\"label\" = value" for the first line; then "AND ..." when the line is
    // deeper than the one before, else "OR ...".
    QString lineText(int index) const;
    int indent(int index) const { return std::max(0, m_list.item(index).level - 1); }
    // The grouping the lines stand for, as the test and the SQL text apply it:
    // ( "Title" = a OR "Title" = b ) AND "Status" = Open
    QString groupingText() const;

    // One past the last line under the given one (the lines deeper than it that follow).
    int subtreeEnd(int index) const;

    // Deletes the line; the lines under it move up one level.
    void remove(int index);

    // Puts a condition in place after the Filter dialog: the edited one (or a
    // new one when `edited` is -1) is taken out with the lines under it, then
    // put under the partner (AND, or no partner: at the top) or beside it after
    // its last sub-line (OR), the lines under it following at the same depth.
    // Returns the condition's new index; -1 when the partner is the condition
    // itself or one of its sub-lines.
    int place(const TFilteritem &condition, int edited, int partner, bool useOr);

    enum class MoveResult { Moved, Unchanged, BelowItself };
    // Dragging a line (with the lines under it) onto another puts it under that
    // line; `movedTo` receives the line's new index.
    MoveResult move(int from, int onto, bool useOr = false, int *movedTo = nullptr);

private:
    TFilterList m_list;
};
