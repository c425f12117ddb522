/*
 * Compares what the raw side and the system's side return for a case, and throws
 * std::runtime_error naming the first position where they part. Identifier lists are compared
 * whole first and only walked when they differ. Tree pages are walked row by row with a tolerance
 * on the effort total. The message shows both sides' values at that position, or "(end)" where a
 * list ran out.
 */
#include "case_checks.h"

#include <cmath>
#include <stdexcept>

namespace CaseChecks {

void checkSameIds(const QString &what, const QList<qint64> &raw, const QList<qint64> &kest, const QString &rawSide,
                  const QString &kestSide)
{
    if (raw == kest)
        return;
    // Walks the common prefix, so `at` stops at the shorter size when one list starts the other.
    // For example raw {5,7,9} and kest {5,7} give position 2, shown as 9 and (end).
    qsizetype at = 0;
    while (at < raw.size() && at < kest.size() && raw.at(at) == kest.at(at))
        ++at;
    const auto idAt = [](const QList<qint64> &ids, qsizetype position) {
        return position < ids.size() ? QString::number(ids.at(position)) : QStringLiteral("(end)");
    };
    throw std::runtime_error(QStringLiteral("%1: %2 and %3 differ: %4 and %5 identifiers, "
                                            "first difference at position %6 (%7 and %8)")
                                 .arg(what, rawSide, kestSide)
                                 .arg(raw.size())
                                 .arg(kest.size())
                                 .arg(at)
                                 .arg(idAt(raw, at), idAt(kest, at))
                                 .toStdString());
}

namespace {

bool sameRow(const TreePageRow &a, const TreePageRow &b)
{
    // Effort totals match within 0.001 because sums may be added in another order; every other
    // field must be exactly equal.
    return a.id == b.id && a.children == b.children && std::abs(a.totalEstimate - b.totalEstimate) < 0.001
        && a.discuss == b.discuss && a.flag == b.flag;
}

QString describe(const QList<TreePageRow> &rows, qsizetype at)
{
    if (at >= rows.size())
        return QStringLiteral("(end)");
    const TreePageRow &row = rows.at(at);
    return QStringLiteral("id %1: children %2, total estimate %3, discuss %4, flag %5")
        .arg(row.id)
        .arg(row.children)
        .arg(row.totalEstimate)
        .arg(row.discuss)
        .arg(row.flag);
}

} // namespace

void checkSameTreePage(const QString &what, const QList<TreePageRow> &expected, const QList<TreePageRow> &actual,
                       const QString &expectedSide, const QString &actualSide)
{
    qsizetype at = 0;
    while (at < expected.size() && at < actual.size() && sameRow(expected.at(at), actual.at(at)))
        ++at;
    // Equal only when both lists ran out together; if only one did, the shorter side is described
    // as (end) at that row.
    if (at == expected.size() && at == actual.size())
        return;
    throw std::runtime_error(QStringLiteral("%1: row %2 differs: %3 has %4, %5 has %6")
                                 .arg(what)
                                 .arg(at)
                                 .arg(expectedSide, describe(expected, at), actualSide, describe(actual, at))
                                 .toStdString());
}

} // namespace CaseChecks
