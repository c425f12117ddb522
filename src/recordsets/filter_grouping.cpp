/*
 * Turns a definition's levels into a tree of AND and OR nodes by recursive descent, then walks
 * that tree to evaluate it or write it out. parse splits a range at its lowest level into
 * segments. Each segment is an OR of that level's conditions, ANDed with a parse of the deeper
 * conditions after it. collapsed unwraps groups of one, so a lone condition is a bare leaf.
 */
#include "recordsets/filter_grouping.h"

#include <QStringList>

#include <algorithm>

namespace FilterGrouping {

namespace {

Node collapsed(Node node)
{
    // A group with one child becomes that child. Leaves and empty groups are returned unchanged.
    if (node.kind != Node::Condition && node.children.size() == 1)
        return std::move(node.children.front());
    return node;
}

Node parse(const QList<int> &levels, int from, int to)
{
    Node block;
    if (from >= to)
        return block;
    // Only relative depth counts: levels 3, 3, 4 parse the same way as 1, 1, 2.
    const int lowest = *std::min_element(levels.begin() + from, levels.begin() + to);
    block.kind = Node::Or;
    int i = from;
    // Trace of levels 1, 2, 1 on A, B, C: the first pass takes run {A} and the deeper range {B},
    // giving And(A, B); the second pass takes run {C}. The block is Or(And(A, B), C).
    while (i < to) {
        Node run;
        run.kind = Node::Or;
        for (; i < to && levels.at(i) == lowest; ++i) {
            Node leaf;
            leaf.kind = Node::Condition;
            leaf.condition = i;
            run.children.push_back(std::move(leaf));
        }
        int deeperEnd = i;
        while (deeperEnd < to && levels.at(deeperEnd) > lowest)
            ++deeperEnd;
        Node segment;
        segment.kind = Node::And;
        if (!run.children.empty())
            segment.children.push_back(collapsed(std::move(run)));
        // The deeper range holds no condition at the lowest level, so it is strictly smaller than
        // this one and the recursion ends.
        if (deeperEnd > i)
            segment.children.push_back(parse(levels, i, deeperEnd));
        block.children.push_back(collapsed(std::move(segment)));
        i = deeperEnd;
    }
    return collapsed(std::move(block));
}

} // namespace

Node build(const QList<int> &levels)
{
    return parse(levels, 0, int(levels.size()));
}

bool evaluate(const Node &node, const std::function<bool(int)> &test)
{
    switch (node.kind) {
    case Node::Condition:
        return test(node.condition);
    case Node::And:
        // all_of stops at the first false child and any_of at the first true one. An And with no
        // children is true; an Or with none is false.
        return std::all_of(node.children.begin(), node.children.end(),
                           [&test](const Node &child) { return evaluate(child, test); });
    case Node::Or:
        return std::any_of(node.children.begin(), node.children.end(),
                           [&test](const Node &child) { return evaluate(child, test); });
    }
    return false;
}

QString text(const Node &node, const std::function<QString(int)> &conditionText, const QString &andSeparator,
             const QString &orSeparator)
{
    if (node.kind == Node::Condition)
        return conditionText(node.condition);
    if (node.children.empty())
        return QString();
    QStringList parts;
    for (const Node &child : node.children)
        parts << text(child, conditionText, andSeparator, orSeparator);
    // Every group is bracketed, the outermost included: "( ( a AND b ) OR c )".
    return QStringLiteral("( ") + parts.join(node.kind == Node::And ? andSeparator : orSeparator) + QStringLiteral(" )");
}

} // namespace FilterGrouping
