/*
 * Keeps, for each lookup name, the revision its cache was loaded at and the revision last read
 * from RevTable, and decides when a cache must read its rows again. IsCurrent answers from two
 * atomics within the minute after a check that found the cache current; otherwise it reads the row
 * under the mutex through readRevision. Loaded records the revision a reload used, and
 * updateFreshness opens or closes the lock-free window after each change of state. Touch bumps the
 * row in a write and inserts it when it is missing. A missing RevTable is created on first use.
 */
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
    // Every read and write below goes through the database, so a null one is refused at once.
    if (!m_database)
        throw EngineError(ErrorCode::InvalidState, QStringLiteral("The lookup revisions have no database."));
    const TFieldNames &f = catalog.fields();
    // Table and field names come from the catalog and pass checkedIdentifier before they are
    // pasted into SQL text; the lookup name itself is always a bound parameter.
    const QString table = Engine::checkedIdentifier(catalog.tableName(CatalogTable::RevTable));
    const QString name = Engine::checkedIdentifier(f.revisionName);
    const QString revision = Engine::checkedIdentifier(f.revision);
    m_selectSql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(revision, table, name);
    // One statement decides the new value under the row's lock, so two
    // writers at the same instant still leave two different revisions.
    m_updateSql = QStringLiteral("UPDATE %1 SET %2 = CASE WHEN %2 IS NOT NULL AND %2 >= :now THEN %2 + :step "
                                 "ELSE :now END WHERE %3 = :name")
                      .arg(table, revision, name);
    // A new row starts at the writer's current day number, with a readable note that bump
    // supplies.
    m_insertSql = QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (:name, :now, :info)")
                      .arg(table, name, revision, Engine::checkedIdentifier(f.revisionInfo));
    // Without a test clock, nowMs counts milliseconds from this point rather than from the epoch.
    m_monotonic.start();
}

TQuilRevisions::~TQuilRevisions() = default;

QDateTime TQuilRevisions::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

qint64 TQuilRevisions::nowMs() const
{
    // A test clock gives epoch milliseconds; otherwise the monotonic timer is used, which a change
    // of the wall clock cannot move back. Values from either source are only compared with others
    // from the same instance.
    return m_clock ? m_clock().toMSecsSinceEpoch() : m_monotonic.elapsed();
}

TQuilRevisions::TItem &TQuilRevisions::item(const QString &name)
{
    // The key is folded to lower case before the lock, so "Status" and "status" share one item.
    const QString k = key(name);
    QMutexLocker lock(&m_mutex);
    // operator[] inserts an empty pointer for a new key, and the item is made here. Items sit
    // behind shared_ptr and nothing here removes one, so the returned reference stays valid after
    // the lock is released, even when the hash grows.
    std::shared_ptr<TItem> &found = m_items[k];
    if (!found) {
        found = std::make_shared<TItem>();
        found->name = k;
    }
    return *found;
}

void TQuilRevisions::checkDue(TItem &item)
{
    // freshUntil goes to -1 first, which empties the span for any clock value of 0 or more, before
    // freshFrom moves. A lock-free reader in IsCurrent therefore never sees a span that mixes an
    // old end with a new one.
    item.freshUntil.store(-1, std::memory_order_release);
    item.freshFrom.store(0, std::memory_order_release);
}

void TQuilRevisions::updateFreshness(TItem &item)
{
    // Only a loaded cache that has been checked since checkSoon, has force-check off and matches
    // the latest read revision may skip reads. Any other state empties the window, so the next
    // IsCurrent takes the lock.
    if (item.known < 0 || !item.checked || item.forceCheck || item.known != item.latest) {
        checkDue(item);
        return;
    }
    // The order is the same as in checkDue: close the span, move its start, then open it. Example:
    // a check at 5000 ms opens the span 5000..65000.
    item.freshUntil.store(-1, std::memory_order_release);
    item.freshFrom.store(item.lastCheckMs, std::memory_order_release);
    item.freshUntil.store(item.lastCheckMs + CheckIntervalMs, std::memory_order_release);
}

TQuilRevisions::TCheck TQuilRevisions::IsCurrent(TItem &item)
{
    // The clock is read once, before the lock. When a read follows, the same value becomes
    // lastCheckMs.
    const qint64 at = nowMs();
    // Within the minute after a check that found the cache current.
    if (at >= item.freshFrom.load(std::memory_order_acquire) && at <= item.freshUntil.load(std::memory_order_acquire))
        return {};

    // Outside the window the decision is taken again under the mutex, because another thread may
    // have checked meanwhile.
    QMutexLocker lock(&m_mutex);
    const bool loaded = item.known >= 0;
    const qint64 elapsed = at - item.lastCheckMs;
    TCheck check;
    // A recent check by another caller is answered from memory. current is false when latest
    // differs from known, and that state keeps the window shut until Loaded. A negative elapsed
    // means the clock went back, which forces a read.
    if (loaded && item.checked && !item.forceCheck && elapsed >= 0 && elapsed <= CheckIntervalMs) {
        check.current = item.known == item.latest;
        check.latest = item.latest;
        return check;
    }
    // readRevision runs under the mutex, so only one thread reads the row at a time and the others
    // then use its result.
    item.latest = readRevision(item.name);
    item.lastCheckMs = at;
    item.checked = true;
    check.checked = true;
    check.latest = item.latest;
    // A cache that was never loaded (known -1) is never current, but latest still tells the loader
    // which revision to record.
    check.current = loaded && item.known == item.latest;
    updateFreshness(item);
    if (tracingActive())
        trace(QStringLiteral("Revision"),
              item.name + QStringLiteral(": ForceCheck=") + flagText(item.forceCheck)
                  + QStringLiteral(", Out of date: ") + flagText(!check.current));
    return check;
}

void TQuilRevisions::Loaded(TItem &item, double revision)
{
    QMutexLocker lock(&m_mutex);
    // When the recorded revision equals latest, as it does right after a check, this reopens the
    // window; any other revision keeps checks due.
    item.known = revision;
    updateFreshness(item);
}

double TQuilRevisions::knownRevision(const QString &name)
{
    // item() takes and releases the same non-recursive mutex itself, so the lock here is taken
    // only after it returns.
    TItem &found = item(name);
    QMutexLocker lock(&m_mutex);
    return found.known;
}

void TQuilRevisions::ForceCheck(const QString &name, bool on)
{
    TItem &found = item(name);
    QMutexLocker lock(&m_mutex);
    found.forceCheck = on;
    updateFreshness(found);
}

void TQuilRevisions::checkSoon(const QString &name)
{
    TItem &found = item(name);
    QMutexLocker lock(&m_mutex);
    // With checked cleared, updateFreshness keeps the window closed until the next read, so a
    // later Loaded or ForceCheck cannot reopen it early.
    found.checked = false;
    checkDue(found);
}

double TQuilRevisions::readRevision(const QString &name)
{
    const QString k = key(name);
    double revision = 0;
    const auto read = [&] {
        // The prepared statement is shared, so it is reset on both the normal and the throwing
        // path to leave it ready for the next bindings.
        const std::shared_ptr<Engine::Statement> held = m_database->statement(m_selectSql);
        Engine::Statement &statement = *held;
        try {
            statement.bind(0, k, FieldType::String);
            statement.execute();
            // With no row, or a null revision, revision stays 0. A cache loaded while the row is
            // missing then matches it.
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
        // Only a missing table is absorbed: RevTable is created and the lookup counts as revision
        // 0. Every other engine error reaches the caller.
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
    TItem &found = item(k);
    // The mutex is held across the database write, so a concurrent IsCurrent outside its window
    // waits until the bump is done.
    QMutexLocker lock(&m_mutex);
    // At most one retry: the first TableNotFound creates RevTable and runs the write again, and a
    // second one is thrown.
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
    found.checked = false;
    checkDue(found);
}

void TQuilRevisions::bump(const QString &name)
{
    // The revision is the writer's clock as a day number, and BumpStep is one millisecond in the
    // same unit. Example: a stored 45000.5 with now 45000.4 becomes 45000.5 + 1/86400000.
    const double revision = DayNumber::fromDateTime(now());
    const auto update = [&] {
        Engine::Query query(m_database, m_updateSql);
        query.setParam(QStringLiteral("now"), revision, FieldType::Float);
        query.setParam(QStringLiteral("step"), BumpStep, FieldType::Float);
        query.setParam(QStringLiteral("name"), name, FieldType::String);
        return query.execSql();
    };
    // execSql returns the count of rows changed; 0 means the lookup has no row yet.
    if (update() > 0)
        return;
    try {
        // The insert runs through runStatement so that a key violation does not spoil the
        // enclosing write. The update is then repeated against the row the other client made.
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
        // The table definition is taken from the catalog's entry for RevTable.
        m_database->createTable(catalogTableDef(m_catalog, CatalogTable::RevTable));
        trace(QStringLiteral("Revision"), QStringLiteral("RevTable was missing and has been created"));
    } catch (const EngineError &error) {
        if (error.code() != ErrorCode::TableExists)
            throw; // another client made it meanwhile: that one serves as well
    }
}
