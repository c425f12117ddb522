/*
 * Reads the highest or lowest number in use, tells which field types the key-violation retry
 * covers, and builds the error that ends a retry run. extremeNumber puts MIN or MAX into one query
 * and can narrow it to one master value. The table and field names go through
 * Engine::checkedIdentifier, while the master value is bound as a parameter.
 */
#include "database/number_allocation.h"

#include "platform/engine/driver.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/query.h"

namespace NumberAllocation {

qint64 extremeNumber(Engine::Database &database, const QString &table, const QString &field, bool lowest,
                     const Scope &scope)
{
    QString sql = QStringLiteral("SELECT %1(%2) FROM %3")
                      .arg(lowest ? QStringLiteral("MIN") : QStringLiteral("MAX"), Engine::checkedIdentifier(field),
                           Engine::checkedIdentifier(table));
    if (scope.hasMaster())
        sql += QStringLiteral(" WHERE %1 = :master").arg(Engine::checkedIdentifier(scope.masterField));
    Engine::Query query(&database, sql);
    if (scope.hasMaster())
        query.setParam(QStringLiteral("master"), scope.masterValue, scope.masterType);
    query.open();
    // An empty result and a NULL aggregate both end up as 0. For example, MAX over a master value
    // with no rows is NULL, so the function returns 0.
    const QVariant value = query.isEmpty() ? QVariant() : query.field(0)->value();
    query.close();
    return value.isNull() ? 0 : value.toLongLong();
}

bool isRetryableNumberType(Engine::FieldType type)
{
    return type == Engine::FieldType::Integer || type == Engine::FieldType::SmallInt;
}

Engine::EngineError retriesExhausted(const QString &table, const QString &field, qint64 lastTried, int attempts)
{
    return Engine::EngineError(
        Engine::ErrorCode::KeyViolation,
        QStringLiteral("Could not save the record in %1: %2 numbers for %3 were already taken (the last one tried was %4).")
            .arg(table)
            .arg(attempts)
            .arg(field)
            .arg(lastTried));
}

} // namespace NumberAllocation
