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
    return QString();
}

QString indexStorageName(const QString &table, const QString &index)
{
    return table + QLatin1String("__") + index;
}

QString indexNameFromStorage(const QString &table, const QString &storedName)
{
    const QString prefix = table + QLatin1String("__");
    if (!storedName.startsWith(prefix, Qt::CaseInsensitive))
        return QString();
    return storedName.mid(prefix.size());
}

bool isPlainIdentifier(const QString &name)
{
    if (name.isEmpty() || name.size() > 128)
        return false;
    const QChar first = name.at(0);
    if (!(first == u'_' || (first >= u'A' && first <= u'Z') || (first >= u'a' && first <= u'z')))
        return false;
    for (const QChar c : name) {
        if (!(c == u'_' || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

const QString &checkedIdentifier(const QString &name)
{
    if (!isPlainIdentifier(name))
        throw EngineError(ErrorCode::InvalidValue,
                          QStringLiteral("\"%1\" is not a valid table, field or index name.").arg(name));
    return name;
}

} // namespace Engine
