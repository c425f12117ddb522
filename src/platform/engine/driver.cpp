/*
 * Names a backend for messages, and maps a table's index names to the names they are stored under
 * and back.
 */
#include "platform/engine/driver.h"

#include "platform/engine/engine_error.h"

namespace Engine {

QString backendName(Backend backend)
{
    switch (backend) {
    case Backend::SQLite: return QStringLiteral("SQLite");
    case Backend::PostgreSQL: return QStringLiteral("PostgreSQL");
    case Backend::ODBC: return QStringLiteral("ODBC");
    }
    // Reached only with a value outside the enumeration, which has no name.
    return QString();
}

QString indexStorageName(const QString &table, const QString &index)
{
    return table + QLatin1String("__") + index;
}

QString indexNameFromStorage(const QString &table, const QString &storedName)
{
    const QString prefix = table + QLatin1String("__");
    // Case is ignored, so "customer__name" still matches table "CUSTOMER". The part returned keeps
    // its stored case, here "name".
    if (!storedName.startsWith(prefix, Qt::CaseInsensitive))
        return QString();
    return storedName.mid(prefix.size());
}

} // namespace Engine
