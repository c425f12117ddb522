/*
 * Decides whether two database identities name one database, and whether a session holds a
 * database or a table, matching by place or identifier.
 */
#include "platform/engine/session_user.h"

namespace Engine {

bool DatabaseIdentity::sameAs(const DatabaseIdentity &other) const
{
    // Empty parts never match, so two identities that share only empty places are not the same.
    return (!place.isEmpty() && place == other.place)
        || (!installationId.isEmpty() && installationId == other.installationId);
}

bool SessionUser::holdsDatabase(const DatabaseIdentity &database) const
{
    return std::any_of(databases.cbegin(), databases.cend(),
                       [&](const DatabaseIdentity &held) { return held.sameAs(database); });
}

bool SessionUser::holdsTable(const DatabaseIdentity &database, const QString &table, bool *exclusive) const
{
    bool holds = false;
    bool anyExclusive = false;
    for (const TableUse &use : tables) {
        if (use.database.sameAs(database) && use.table.compare(table, Qt::CaseInsensitive) == 0) {
            holds = true;
            anyExclusive = anyExclusive || use.exclusive;
        }
    }
    if (exclusive)
        *exclusive = anyExclusive;
    return holds;
}

} // namespace Engine
