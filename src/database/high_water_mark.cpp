#include "database/high_water_mark.h"

#include "database/catalog.h"
#include "database/catalog_table_defs.h"
#include "database/number_allocation.h"
#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/identifiers.h"
#include "platform/engine/query.h"

#include <algorithm>

using Engine::EngineError;
namespace ErrorCode = Engine::ErrorCode;
using Engine::FieldType;

namespace {

// A counter row is made by whoever needs it first; when two clients make it at
// once the loser's insert is refused and it raises the winner's row instead.
// A few rounds cover that race; more would mean something else is wrong.
constexpr int MaxCounterRounds = 4;

} // namespace

THighWaterMark::THighWaterMark(Engine::Database *database, const QString &counterName, const QString &tableName,
                               const QString &fieldName, const TCatalog &catalog)
    : m_database(database),
      m_counterName(counterName),
      m_tableName(tableName),
      m_fieldName(fieldName),
      m_revTable(catalog.tableName(CatalogTable::RevTable)),
      m_nameField(catalog.fields().revisionName),
      m_valueField(catalog.fields().revision),
      m_infoField(catalog.fields().revisionInfo),
      m_catalog(catalog)
{
    if (!m_database)
        throw EngineError(ErrorCode::InvalidState, QStringLiteral("The number counter %1 has no database.").arg(counterName));
    if (counterName.isEmpty() || counterName.size() > CatalogSizes::Name)
        throw EngineError(ErrorCode::InvalidValue,
                          QStringLiteral("The number counter name \"%1\" must have 1 to %2 characters.")
                              .arg(counterName)
                              .arg(CatalogSizes::Name));
}

qint64 THighWaterMark::peek()
{
    qint64 counter = 0;
    // A read that fails inside the caller's transaction would spoil it on
    // PostgreSQL, so ask for the table instead of tripping over its absence.
    if (m_database->tableExists(m_revTable)) {
        Engine::Query query(m_database, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :name")
                                            .arg(m_valueField, m_revTable, m_nameField));
        query.setParam(QStringLiteral("name"), m_counterName, FieldType::String);
        query.open();
        if (!query.isEmpty())
            counter = qRound64(query.field(0)->asFloat());
    }
    const qint64 highest = NumberAllocation::extremeNumber(*m_database, m_tableName, m_fieldName, false);
    return std::max(counter, highest) + 1;
}

qint64 THighWaterMark::take()
{
    // Once the counter row is known to be there, raising it inside the
    // caller's transaction needs no savepoint: the raise refuses nothing, and
    // a raise that finds no row (someone removed it) takes the full way below.
    if (m_counterSeen && m_database->inTransaction()) {
        if (const std::optional<qint64> number = raise())
            return *number;
        m_counterSeen = false;
    }
    bool storeCreated = false;
    for (int round = 1;; ++round) {
        try {
            qint64 number = 0;
            // In a savepoint inside the caller's transaction: a refused counter
            // insert must not spoil the transaction on PostgreSQL.
            m_database->runWrite([&] { number = advance(); });
            m_counterSeen = true;
            return number;
        } catch (const EngineError &error) {
            if (round >= MaxCounterRounds)
                throw;
            if (error.code() == ErrorCode::KeyViolation)
                continue;
            if (error.code() == ErrorCode::TableNotFound && !storeCreated && !m_database->tableExists(m_revTable)) {
                createCounterStore();
                storeCreated = true;
                continue;
            }
            throw;
        }
    }
}

std::optional<qint64> THighWaterMark::raise()
{
    // One statement both raises the counter and lifts it over the table's
    // highest number, so rows written without the counter are stepped over
    // without a read of their own. The raise locks the counter row; a writer
    // that held it before us left the counter at or above its own numbers,
    // which the raise sees once it gets the row.
    if (m_raiseSql.isEmpty()) {
        const QString highest = QStringLiteral("COALESCE((SELECT MAX(%1) FROM %2), 0)")
                                    .arg(Engine::checkedIdentifier(m_fieldName), Engine::checkedIdentifier(m_tableName));
        const QString counter = QStringLiteral("COALESCE(%1, 0)").arg(m_valueField);
        m_raiseSql = QStringLiteral("UPDATE %1 SET %2 = CASE WHEN %3 < %4 THEN %4 ELSE %3 END + 1 "
                                    "WHERE %5 = :name RETURNING %2")
                         .arg(m_revTable, m_valueField, counter, highest, m_nameField);
    }
    Engine::Query raise(m_database, m_raiseSql);
    raise.setParam(QStringLiteral("name"), m_counterName, FieldType::String);
    raise.open();
    if (raise.isEmpty())
        return std::nullopt;
    const qint64 number = qRound64(raise.field(0)->asFloat());
    raise.close();
    return number;
}

qint64 THighWaterMark::advance()
{
    if (const std::optional<qint64> number = raise())
        return *number;
    // No counter row yet: it starts above the table's highest number. Two
    // clients making it at once: the second insert is refused, and take()
    // raises the first one's row instead.
    const qint64 floor = NumberAllocation::extremeNumber(*m_database, m_tableName, m_fieldName, false) + 1;
    Engine::Query create(m_database, QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (:name, :number, :info)")
                                         .arg(m_revTable, m_nameField, m_valueField, m_infoField));
    create.setParam(QStringLiteral("name"), m_counterName, FieldType::String);
    create.setParam(QStringLiteral("number"), double(floor), FieldType::Float);
    create.setParam(QStringLiteral("info"),
                    QStringLiteral("The highest number ever given to %1.%2. Never lower it: clients look for "
                                   "changes above the last number they saw.")
                        .arg(m_tableName, m_fieldName),
                    FieldType::Memo);
    create.execSql();
    return floor;
}

void THighWaterMark::createCounterStore()
{
    try {
        m_database->createTable(catalogTableDef(m_catalog, CatalogTable::RevTable));
    } catch (const EngineError &error) {
        if (error.code() != ErrorCode::TableExists)
            throw; // another client made it meanwhile: that one serves as well
    }
}
