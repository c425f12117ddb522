/*
 * Answers WorkRequestCalc's outside reads (notes, relation rows, efforts and target delivery
 * dates) from per-kind caches, and queries the database only on a miss. A miss runs a
 * single-record statement, and a read that finds nothing is cached as absent so it is not asked
 * again. prefetch instead clears everything and fills the caches for a whole block with IN-list
 * statements, walking child relations level by level. When any of the four link caches grows past
 * KeptEntries, all of them are cleared before the next single read.
 */
#include "database/work_request_links.h"

#include "core/trace.h"
#include "database/catalog.h"
#include "platform/engine/bound_statements.h"
#include "platform/engine/database.h"
#include "platform/engine/driver.h"

#include <QSet>

namespace {

using WorkRequestCalc::TEffort;
using WorkRequestCalc::TNote;

// Relation kinds as the detail window stores them.
constexpr int ParentRelation = 1;
constexpr int ChildRelation = 2;
// Identifiers per statement of an "IN" list.
constexpr int IdsPerStatement = 500;
// What is kept between blocks at most, per kind.
constexpr int KeptEntries = 5000;

// Builds the placeholder list for one slice; for example, 3 gives "?,?,?".
QString placeholders(qsizetype count)
{
    QString text;
    text.reserve(count * 2);
    for (qsizetype i = 0; i < count; ++i)
        text += i ? QStringLiteral(",?") : QStringLiteral("?");
    return text;
}

double number(const QVariant &value)
{
    return value.isNull() ? 0.0 : value.toDouble();
}

} // namespace

TWorkRequestLinks::TWorkRequestLinks(Engine::Database *database, const TCatalog &catalog, DeliveryDates deliveryDates)
    : m_database(database), m_deliveryDates(std::move(deliveryDates))
{
    const TFieldNames &f = catalog.fields();
    const QString notes = catalog.tableName(CatalogTable::LogCmt);
    const QString relations = catalog.tableName(CatalogTable::LogRel);
    const QString log = catalog.tableName(CatalogTable::Log);
    const QString noteColumns = QStringLiteral("%1, %2").arg(f.rowUpdatedBy, f.recipients);
    m_noteSql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %4 = ?").arg(noteColumns, notes, f.id, f.commentId);
    // Only note numbers below zero are read, which matches the negative numbers that records use
    // to point at notes.
    m_notesInSql = QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 < 0 AND %1 IN (%IDS%)")
                       .arg(f.id, f.commentId, noteColumns, notes, f.commentId);
    // After the first arg fills %1 to %4, each following arg fills the lowest remaining marker: %5
    // gets the Parent kind and %6 the Child kind. %IDS% is not an arg marker, so it stays for
    // selectIn to replace.
    m_relationsInSql = QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %2 IN (%5, %6) AND %1 IN (%IDS%) ORDER BY %1, %2, %3")
                           .arg(f.id, f.relation, f.otherId, relations)
                           .arg(ParentRelation)
                           .arg(ChildRelation);
    m_effortSql = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?").arg(f.actEffort, f.estEffort, log, f.id);
    m_effortsInSql = QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %1 IN (%IDS%)").arg(f.id, f.actEffort, f.estEffort, log);
}

void TWorkRequestLinks::select(const QString &sql, const QVariantList &values, const std::function<void(const Row &)> &take)
{
    // Counts every statement run, single reads and each IN slice alike.
    ++m_statementsRun;
    Engine::BoundStatements::select(*m_database, sql, values, take);
}

void TWorkRequestLinks::selectIn(const QString &sql, const QList<qint64> &ids, const QVariantList &leading,
                                 const std::function<void(const Row &)> &take)
{
    // Runs one statement per slice; for example, 1200 ids run as three statements of 500, 500 and
    // 200 ids. Each statement takes the leading values before its ids, and an empty id list runs
    // nothing.
    for (qsizetype from = 0; from < ids.size(); from += IdsPerStatement) {
        const QList<qint64> slice = ids.mid(from, IdsPerStatement);
        QVariantList values = leading;
        for (const qint64 id : slice)
            values << id;
        QString text = sql;
        text.replace(QLatin1String("%IDS%"), placeholders(slice.size()));
        select(text, values, take);
    }
}

void TWorkRequestLinks::forget()
{
    m_notes.clear();
    m_hasParent.clear();
    m_children.clear();
    m_efforts.clear();
    m_deliveryDatesRead.clear();
}

void TWorkRequestLinks::keepBounded()
{
    // The delivery-date cache is not checked here, because deliveryDate bounds it itself.
    if (m_notes.size() > KeptEntries || m_hasParent.size() > KeptEntries || m_children.size() > KeptEntries
        || m_efforts.size() > KeptEntries)
        forget();
}

void TWorkRequestLinks::prefetch(const QList<TBlockRecord> &records, int needs)
{
    // Starting empty keeps the cache to the current block; with no records, the call only clears.
    forget();
    if (records.isEmpty())
        return;
    if (needs & Notes)
        prefetchNotes(records);
    if (needs & Relations)
        prefetchRelations(records);
}

void TWorkRequestLinks::prefetchNotes(const QList<TBlockRecord> &records)
{
    QList<qint64> ids;
    for (const TBlockRecord &record : records) {
        // Every wanted key is seeded as absent, so a note missing from the table is remembered as
        // missing.
        if (record.discussNote < 0)
            m_notes.insert({record.id, record.discussNote}, std::nullopt);
        if (record.flagNote < 0)
            m_notes.insert({record.id, record.flagNote}, std::nullopt);
        if (record.discussNote < 0 || record.flagNote < 0)
            ids << record.id;
    }
    if (ids.isEmpty())
        return;
    // Every numbered note of these requests: a request has a few, and the
    // ones wanted are picked out here rather than in SQL text.
    selectIn(m_notesInSql, ids, {}, [this](const Row &row) {
        // Rows whose key was not seeded are other numbered notes of the same requests and are
        // dropped.
        const QPair<qint64, qint64> key{row.at(0).toLongLong(), row.at(1).toLongLong()};
        const auto found = m_notes.find(key);
        if (found != m_notes.end())
            *found = TNote{row.at(2).toString(), row.at(3).toString()};
    });
}

void TWorkRequestLinks::prefetchRelations(const QList<TBlockRecord> &records)
{
    QList<qint64> level;
    for (const TBlockRecord &record : records)
        level << record.id;
    // Level by level down the Child rows: the relation rows of a level, the
    // efforts of the children they name, then the relation rows of those
    // children not read yet, until no new request appears.
    readRelations(level);
    // A request's relations are read at most once, because a child with a known effort or known
    // children is not queued again, so the walk ends even when links loop. For example, with A
    // having child C, C's effort is read, then C's relations, then the efforts of C's children.
    while (!level.isEmpty()) {
        QList<qint64> children;
        QSet<qint64> listed;
        for (const qint64 id : std::as_const(level)) {
            for (const qint64 child : m_children.value(id)) {
                if (!m_efforts.contains(child) && !listed.contains(child)) {
                    listed.insert(child);
                    children << child;
                }
            }
        }
        readEfforts(children);
        QList<qint64> next;
        for (const qint64 child : std::as_const(children)) {
            // Children not found in the table get no relation read.
            if (m_efforts.value(child).has_value() && !m_children.contains(child))
                next << child;
        }
        readRelations(next);
        level = next;
    }
}

void TWorkRequestLinks::readRelations(const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return;
    for (const qint64 id : ids) {
        // Each request is seeded as having no parent and no children, so one without relation rows
        // is still cached as read.
        m_hasParent.insert(id, false);
        m_children.insert(id, {});
    }
    selectIn(m_relationsInSql, ids, {}, [this](const Row &row) {
        const qint64 id = row.at(0).toLongLong();
        // Rows arrive ordered by request, kind and other id, so children are appended in key
        // order.
        if (row.at(1).toInt() == ParentRelation)
            m_hasParent[id] = true;
        else
            m_children[id].append(row.at(2).toLongLong());
    });
}

void TWorkRequestLinks::readEfforts(const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return;
    // Requests not found stay cached as absent, and totals skips them.
    for (const qint64 id : ids)
        m_efforts.insert(id, std::nullopt);
    selectIn(m_effortsInSql, ids, {}, [this](const Row &row) {
        m_efforts[row.at(0).toLongLong()] = TEffort{number(row.at(1)), number(row.at(2))};
    });
}

QDate TWorkRequestLinks::deliveryDate(const QString &target)
{
    if (target.isEmpty() || !m_deliveryDates)
        return {};
    // Asked once per target while a block (or a scan) lasts; the Target
    // lookup's cache answers for its current revision.
    const auto found = m_deliveryDatesRead.constFind(target);
    if (found != m_deliveryDatesRead.cend())
        return *found;
    const QDate date = m_deliveryDates(target);
    // When the date cache is full, it is emptied before the new entry goes in.
    if (m_deliveryDatesRead.size() > KeptEntries)
        m_deliveryDatesRead.clear();
    m_deliveryDatesRead.insert(target, date);
    return date;
}

std::optional<TNote> TWorkRequestLinks::note(qint64 workRequest, qint64 noteNumber)
{
    const QPair<qint64, qint64> key{workRequest, noteNumber};
    const auto found = m_notes.constFind(key);
    if (found != m_notes.cend())
        return *found;
    // This may clear all caches, prefetched entries included, before the read.
    keepBounded();
    std::optional<TNote> note;
    select(m_noteSql, {workRequest, noteNumber}, [&note](const Row &row) {
        // If several rows match, the last one read is kept.
        note = TNote{row.at(0).toString(), row.at(1).toString()};
    });
    m_notes.insert(key, note);
    return note;
}

bool TWorkRequestLinks::hasParent(qint64 workRequest)
{
    const auto found = m_hasParent.constFind(workRequest);
    if (found != m_hasParent.cend())
        return *found;
    // The request's Parent and Child rows in one read: the root mark and the
    // totals of a record shown alone both want them.
    keepBounded();
    readRelations({workRequest});
    // A request with no Parent row reads as false.
    return m_hasParent.value(workRequest);
}

QList<qint64> TWorkRequestLinks::children(qint64 workRequest)
{
    const auto found = m_children.constFind(workRequest);
    if (found != m_children.cend())
        return *found;
    keepBounded();
    readRelations({workRequest});
    return m_children.value(workRequest);
}

std::optional<TEffort> TWorkRequestLinks::effort(qint64 workRequest)
{
    const auto found = m_efforts.constFind(workRequest);
    if (found != m_efforts.cend())
        return *found;
    keepBounded();
    std::optional<TEffort> effort;
    select(m_effortSql, {workRequest}, [&effort](const Row &row) { effort = TEffort{number(row.at(0)), number(row.at(1))}; });
    m_efforts.insert(workRequest, effort);
    return effort;
}

void TWorkRequestLinks::linksCorrupted(qint64 workRequest, qint64 seenAgain)
{
    // Only traces the event; the walk itself already skips the repeated request.
    trace(QStringLiteral("Links are corrupted"),
          QStringLiteral("Work request %1 reaches work request %2 more than once through its children")
              .arg(workRequest)
              .arg(seenAgain));
}
