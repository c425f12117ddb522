#pragma once

#include <QString>

#include <functional>
#include <optional>

class TWorkData;

// The checks a save makes against the relation tree before a work request
// is closed or reopened: no open descendant under an item being closed, no
// closed ancestor above an item being reopened, and no related item missing
// from the work requests. A failure is the message box to show.
namespace WorkRequestTreeChecks {

struct TFailure
{
    QString caption; // "Cannot Close", "Cannot Open", "Not Found"
    QString text;
};

// Whether a status text is a closed status (the Status lookup's _Action is 1).
using IsClosedStatus = std::function<bool(const QString &status)>;

// Closing `id`: every descendant must exist and be closed.
std::optional<TFailure> closing(TWorkData &data, qint64 id, const IsClosedStatus &isClosed);
// Reopening `id`: its parent chain must be readable, and every ancestor must
// exist and be open.
std::optional<TFailure> opening(TWorkData &data, qint64 id, const IsClosedStatus &isClosed);

} // namespace WorkRequestTreeChecks
