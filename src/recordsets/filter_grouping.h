#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <vector>

// How the levels of a definition group its conditions into AND and OR terms.
// One grouping serves the in-memory test, the SQL text and the outline, so
// the three always agree.
//
// Levels are read relative to the lowest level present. Conditions at that
// level split the definition into segments; a segment is a run of conditions
// at the lowest level, ORed together, ANDed with the grouping of the deeper
// conditions that follow it. The segments are ORed.
//
// With levels that never go down this is the familiar reading: runs of equal
// level are OR groups and the groups are ANDed in order (1, 1, 2 on A, B, C
// gives (A or B) and C). A condition whose level is lower than the one before
// it is ORed with everything since the last condition of its own level, as
// the outline shows it: an "OR" line at that indentation (1, 2, 1 on A, B, C
// gives (A and B) or C; 1, 2, 3, 2 on A, B, C, D gives A and ((B and C) or D)).
namespace FilterGrouping {

struct Node
{
    enum Kind { Condition, And, Or };
    Kind kind = And; // an And without children is always true
    int condition = -1;
    std::vector<Node> children;
};

Node build(const QList<int> &levels);

// Evaluates with `test(condition index)`, stopping as soon as the result is known.
bool evaluate(const Node &node, const std::function<bool(int)> &test);

// The grouping written out: "( a OR b )", "( a AND b )" joined with the given
// separators; a single condition is its own text; an empty grouping is "".
QString text(const Node &node, const std::function<QString(int)> &conditionText,
             const QString &andSeparator, const QString &orSeparator);

} // namespace FilterGrouping
