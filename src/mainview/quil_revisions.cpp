#include "mainview/quil_revisions.h"

#include "core/day_number.h"
#include "core/trace.h"
#include "database/catalog.h"
#include "database/catalog_table_defs.h"
#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/query.h"

using Engine::EngineError;
using Engine::FieldType;
namespace ErrorCode = Engine::ErrorCode;

namespace {

// One millisecond as a fraction of a day: what a bump adds to a stored
// revision that is not earlier than the writer's clock.
constexpr double BumpStep = 1.0 / (24.0 * 60 * 60 * 1000);

QString flagText(bool flag)
{
    return flag ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

TQuilRevisions::TQuilRevisions(Engine::Database *database, const TCatalog &catalog, Clock clock)
    : m_database(database), m_catalog(catalog), m_clock(std::move(clock))
{
    if (!m_database)
        throw EngineError(ErrorCode::InvalidState, QStringLiteral("The lookup revisions have no database."));
    const TFieldNames &f = catalog.fields();
    const QString table = Engine::checkedIdentifier(catalog.tableName(CatalogTable::RevTable));
    const QString name = Engine::checkedIdentifier(f.revisionName);
    const QString revision = Engine::checkedIdentifier(f.revision);
    m_selectSql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(revision, table, name);
    // One statement decides the new value under the row's lock, so two
    // writers at the same instant still leave two different revisions.
    m_updateSql = QStringLiteral("UPDATE %1 SET %2 = CASE WHEN %2 IS NOT NULL AND %2 >= :now THEN %2 + :step "
                                 "ELSE :now END WHERE %3 = :name")
                      .arg(table, revision, name);
    m_insertSql = QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (:name, :now, :info)")
                      .arg(table, name, revision, Engine::checkedIdentifier(f.revisionInfo));
}

QDateTime TQuilRevisions::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

TQuilRevisions::TCheck TQuilRevisions::IsCurrent(const QString &name)
{
    const QString k = key(name);
    QMutexLocker lock(&m_mutex);
    TItem &item = m_items[k];
    const bool loaded = item.known >= 0;
    const QDateTime at = now();
    const qint64 elapsed = item.lastCheck.isValid() ? item.lastCheck.msecsTo(at) : -1;
    TCheck check;
    if (loaded && !item.forceCheck && elapsed >= 0 && elapsed <= CheckIntervalMs) {
        check.latest = item.latest;
        return check;
    }
    item.latest = readRevision(k);
    item.lastCheck = at;
    check.checked = true;
    check.latest = item.latest;
    check.current = loaded && item.known == item.latest;
    trace(QStringLiteral("Revision"), k + QStringLiteral(": ForceCheck=") + flagText(item.forceCheck)
                                          + QStringLiteral(", Out of date: ") + flagText(!check.current));
    return check;
}

void TQuilRevisions::Loaded(const QString &name, double revision)
{
    QMutexLocker lock(&m_mutex);
    m_items[key(name)].known = revision;
}

double TQuilRevisions::knownRevision(const QString &name) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_items.constFind(key(name));
    return it == m_items.cend() ? -1 : it->known;
}

void TQuilRevisions::ForceCheck(const QString &name, bool on)
{
    QMutexLocker lock(&m_mutex);
    m_items[key(name)].forceCheck = on;
}

void TQuilRevisions::checkSoon(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    m_items[key(name)].lastCheck = QDateTime();
}

double TQuilRevisions::readRevision(const QString &name)
{
    const QString k = key(name);
    double revision = 0;
    const auto read = [&] {
        const std::shared_ptr<Engine::Statement> held = m_database->statement(m_selectSql);
        Engine::Statement &statement = *held;
        try {
            statement.bind(0, k, FieldType::String);
            statement.execute();
            if (statement.next() && !statement.isNull(0))
                revision = statement.value(0).toDouble();
        } catch (...) {
            statement.reset();
            throw;
        }
        statement.reset();
    };
    try {
        // A read that fails inside the caller's transaction would spoil it on
        // PostgreSQL; a savepoint keeps it usable.
        if (m_database->inTransaction())
            m_database->runStatement(read);
        else
            read();
    } catch (const EngineError &error) {
        if (error.code() != ErrorCode::TableNotFound)
            throw;
        createRevTable();
        return 0;
    }
    return revision;
}

void TQuilRevisions::Touch(const QString &name)
{
    const QString k = key(name);
    QMutexLocker lock(&m_mutex);
    for (bool created = false;;) {
        try {
            m_database->runWrite([&] { bump(k); });
            break;
        } catch (const EngineError &error) {
            if (created || error.code() != ErrorCode::TableNotFound)
                throw;
            createRevTable();
            created = true;
        }
    }
    // The writer's own cache reads the row again at its next use.
    m_items[k].lastCheck = QDateTime();
}

void TQuilRevisions::bump(const QString &name)
{
    const double revision = DayNumber::fromDateTime(now());
    const auto update = [&] {
        Engine::Query query(m_database, m_updateSql);
        query.setParam(QStringLiteral("now"), revision, FieldType::Float);
        query.setParam(QStringLiteral("step"), BumpStep, FieldType::Float);
        query.setParam(QStringLiteral("name"), name, FieldType::String);
        return query.execSql();
    };
    if (update() > 0)
        return;
    try {
        m_database->runStatement([&] {
            Engine::Query insert(m_database, m_insertSql);
            insert.setParam(QStringLiteral("name"), name, FieldType::String);
            insert.setParam(QStringLiteral("now"), revision, FieldType::Float);
            insert.setParam(QStringLiteral("info"), QStringLiteral("Revision of the cached lookup %1").arg(name),
                            FieldType::Memo);
            insert.execSql();
        });
    } catch (const EngineError &error) {
        // Another client made the row a moment ago: raise that one.
        if (error.code() != ErrorCode::KeyViolation || update() == 0)
            throw;
    }
}

void TQuilRevisions::createRevTable()
{
    try {
        m_database->createTable(catalogTableDef(m_catalog, CatalogTable::RevTable));
        trace(QStringLiteral("Revision"), QStringLiteral("RevTable was missing and has been created"));
    } catch (const EngineError &error) {
        if (error.code() != ErrorCode::TableExists)
            throw; // another client made it meanwhile: that one serves as well
    }
}
