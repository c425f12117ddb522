/*
 * Computes the calculated work-request values as free functions over a TStored snapshot, with no
 * dataset involved. The date functions work only on the values passed in. discussion, flag and
 * totals read notes, child relations and child efforts through the TWorkRequestLinkSource they are
 * given. due takes the target's delivery date from its caller and uses it only when the target
 * text is not itself a date.
 */
#include "database/work_request_calc.h"

#include <QLocale>
#include <QSet>

#include <cmath>

namespace WorkRequestCalc {

int wholeDaysBetween(const QDateTime &from, const QDateTime &to)
{
    // An invalid end gives 0. Otherwise the division truncates towards zero: 23 hours gives 0, 36
    // hours gives 1, and minus 36 hours gives -1.
    if (!from.isValid() || !to.isValid())
        return 0;
    // Truncated towards zero, as a count of full days elapsed.
    return int(from.msecsTo(to) / (qint64(24) * 3600 * 1000));
}

int daysOpen(const TStored &stored, const QDateTime &now)
{
    return wholeDaysBetween(stored.openDate, stored.isOpen() ? now : stored.closeDate);
}

QDate targetTextAsDate(const QString &target)
{
    const QString text = target.trimmed();
    if (text.isEmpty() || !text.at(0).isDigit())
        return {};
    const QLocale locale;
    // The formats are tried in this order and the first valid parse wins. "3/4/2024" is read by
    // the locale's short format when that format matches, and otherwise as March 4.
    for (const QString &format : {QStringLiteral("yyyy-MM-dd"), locale.dateFormat(QLocale::ShortFormat),
                                  QStringLiteral("M/d/yyyy"), QStringLiteral("d.M.yyyy")}) {
        const QDate date = QDate::fromString(text, format);
        if (date.isValid())
            return date;
    }
    return {};
}

QDate earlierSet(const QDate &a, const QDate &b)
{
    if (!a.isValid())
        return b;
    if (!b.isValid())
        return a;
    return std::min(a, b);
}

TDue due(const TStored &stored, const QDate &targetDeliveryDate, const QDateTime &now)
{
    TDue result;
    const QDate targetDate = targetTextAsDate(stored.target).isValid() ? stored.targetDate : targetDeliveryDate;
    result.due = earlierSet(stored.nextAction, targetDate);
    if (!result.due.isValid())
        return result;
    const QDate until = stored.isOpen() ? now.date() : stored.closeDate.date();
    // The count is in calendar days from the due date to today, or to the close day. For example,
    // due on the 10th and measured on the 13th gives 3, so daysLeft is -3 and daysOverdue is 3.
    const int days = int(result.due.daysTo(until));
    result.daysLeft = -days;
    result.daysOverdue = days;
    result.overdue = stored.isOpen() && result.due <= now.date();
    return result;
}

TDiscussion discussion(const TStored &stored, TWorkRequestLinkSource &links)
{
    TDiscussion result;
    if (stored.discussNote >= 0)
        return result;
    if (const std::optional<TNote> note = links.note(stored.id, stored.discussNote)) {
        result.discussed = true;
        result.by = note->author;
    }
    return result;
}

TFlag flag(const TStored &stored, const QString &userId, TWorkRequestLinkSource &links)
{
    TFlag result;
    if (stored.flagNote >= 0)
        return result;
    const std::optional<TNote> note = links.note(stored.id, stored.flagNote);
    if (!note)
        return result;
    result.names = note->recipients;
    result.flaggedBy = note->author;
    const QString user = userId.trimmed();
    if (!user.isEmpty()) {
        for (QStringView line : QStringView(note->recipients).split(u'\n')) {
            if (line.trimmed().compare(user, Qt::CaseInsensitive) == 0) {
                result.flagged = true;
                break;
            }
        }
    }
    return result;
}

std::optional<double> remainingEffort(const TStored &stored)
{
    const double remaining = stored.estimatedEffort - stored.actualEffort;
    if (remaining == 0)
        return std::nullopt;
    return remaining;
}

TTotals totals(const TStored &stored, TWorkRequestLinkSource &links)
{
    TTotals result;
    result.actualEffort = stored.actualEffort;
    result.estimatedEffort = stored.estimatedEffort;
    // Depth first, with the requests met so far: a loop in old data ends, and
    // each request is counted once.
    QSet<qint64> visited{stored.id};
    QList<qint64> pending;
    const auto pushChildrenOf = [&](qint64 parent) {
        const QList<qint64> children = links.children(parent);
        // Children are pushed in reverse so that takeLast pops them in the order the source lists
        // them, which makes the walk depth first in key order.
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            pending.append(*it);
    };
    pushChildrenOf(stored.id);
    while (!pending.isEmpty()) {
        const qint64 child = pending.takeLast();
        // A request reached a second time is reported, and it is neither counted nor followed
        // again.
        if (visited.contains(child)) {
            links.linksCorrupted(stored.id, child);
            continue;
        }
        visited.insert(child);
        const std::optional<TEffort> effort = links.effort(child);
        // A child missing from the table is not counted, and its own children are not walked.
        if (!effort)
            continue;
        ++result.children;
        result.actualEffort += effort->actual;
        result.estimatedEffort += effort->estimated;
        pushChildrenOf(child);
    }
    return result;
}

} // namespace WorkRequestCalc
