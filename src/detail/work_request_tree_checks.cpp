/*
 * Implements the close and reopen checks over the work request tree. Each check fetches the item's
 * relation list from TWorkData and skips its last entry, the item itself. It then asks statusOf
 * and the caller's isClosed about every other entry. The first missing record or wrong status ends
 * the walk with a TFailure, and an empty optional lets the save go on. Both checks run inside
 * guarded, so a KestError or std::exception thrown by the data layer becomes a failure with the
 * check's caption instead of escaping.
 */
#include "detail/work_request_tree_checks.h"

#include "core/kest_error.h"
#include "detail/work_data.h"

#include <exception>

namespace WorkRequestTreeChecks {

namespace {

// Both walks report a related id whose status cannot be read with this failure, the id filling %1.
TFailure missingRecord(qint64 id)
{
    return {QStringLiteral("Not Found"),
            QStringLiteral("Cannot find related record: %1.\r\r"
                           "Delete the relationship before trying to close this item.")
                .arg(id)};
}

// An error met while checking fails the check with its text, rather than
// letting the save go on unchecked.
template<typename Check>
std::optional<TFailure> guarded(const QString &caption, Check check)
{
    try {
        // With nothing thrown, the check's own failure or nullopt passes through unchanged.
        return check();
    } catch (const KestError &error) {
        // KestError is caught first so its own message is the text shown.
        return TFailure{caption, error.message()};
    } catch (const std::exception &error) {
        // what() is a narrow string, read in the local 8-bit encoding.
        return TFailure{caption, QString::fromLocal8Bit(error.what())};
    }
}

} // namespace

std::optional<TFailure> closing(TWorkData &data, qint64 id, const IsClosedStatus &isClosed)
{
    return guarded(QStringLiteral("Cannot Close"), [&]() -> std::optional<TFailure> {
        const TWorkData::TDescendants below = data.descendants(id);
        // A failed descendant lookup stops the check, with the data layer's error text appended.
        if (!below.ok())
            return TFailure{QStringLiteral("Not Found"), QStringLiteral("Cannot find items children.\r\r") + below.error};
        // The last entry is the item itself.
        for (qsizetype i = 0; i + 1 < below.ids.size(); ++i) {
            // The bound i + 1 < size stops before the item itself, so a list holding only the item
            // checks nothing and passes.
            const qint64 child = below.ids.at(i);
            const std::optional<QString> status = data.statusOf(child);
            if (!status)
                return missingRecord(child);
            // The first open descendant ends the check and is named; later ones are not examined.
            if (!isClosed(*status))
                return TFailure{QStringLiteral("Cannot Close"),
                                QStringLiteral("A Child of this item is open: Work Request %1.\r"
                                               "You cannot close this item until all child items are closed.")
                                    .arg(child)};
        }
        return std::nullopt;
    });
}

std::optional<TFailure> opening(TWorkData &data, qint64 id, const IsClosedStatus &isClosed)
{
    return guarded(QStringLiteral("Cannot Open"), [&]() -> std::optional<TFailure> {
        // Ancestors come root first, so the topmost closed one is the one reported.
        const TWorkData::TParentChain above = data.parentChain(id);
        if (!above.ok())
            return TFailure{QStringLiteral("Not Found"), QStringLiteral("Cannot find items parents.\r\r") + above.error};
        // Root first; the last entry is the item itself.
        for (qsizetype i = 0; i + 1 < above.chain.size(); ++i) {
            const qint64 parent = above.chain.at(i);
            const std::optional<QString> status = data.statusOf(parent);
            if (!status)
                return missingRecord(parent);
            // The reverse of closing: here a closed status is what fails.
            if (isClosed(*status))
                return TFailure{QStringLiteral("Cannot Open"),
                                QStringLiteral("A Parent of this item is closed: Work Request %1.\r"
                                               "You must open all Parents of this item before you can\r"
                                               " open the Work Request.")
                                    .arg(parent)};
        }
        return std::nullopt;
    });
}

} // namespace WorkRequestTreeChecks
