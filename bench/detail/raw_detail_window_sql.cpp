/*
 * Builds the text of every raw detail window statement once, from the catalog's table and field
 * names and the backend's parameter marks, so a backend can prepare them by name. Each template is
 * filled with QString::arg, whose %N markers are text slots, while marks() produces the SQL
 * parameter numbers that callers bind in the order the header lists. Because a chained arg call
 * always replaces the lowest markers still present, a first call with nine values fills %1..%9 and
 * a second fills %10 upwards. The insert reuses parameter 7 for all three author columns and
 * parameter 8 for all four dates.
 */
#include "raw_detail_window_sql.h"

#include "common/log_columns.h"

#include "database/catalog.h"
#include "database/change_number.h"

namespace {

// Marks 1..count for the backend, from `first`.
QString marks(Engine::Backend backend, int first, int count)
{
    // Example: PostgreSQL with first 3 and count 2 gives "$3, $4", and SQLite gives "?3, ?4"; a
    // count of 0 gives an empty string. Numbered marks on both backends let one statement use the
    // same parameter in several places.
    QStringList list;
    for (int i = first; i < first + count; ++i)
        list << (backend == Engine::Backend::PostgreSQL ? QStringLiteral("$%1") : QStringLiteral("?%1")).arg(i);
    return list.join(QStringLiteral(", "));
}

} // namespace

RawDetailWindowSql::RawDetailWindowSql(Engine::Backend backend, const TCatalog &catalog)
{
    const TFieldNames &f = catalog.fields();
    const QString log = catalog.tableName(CatalogTable::Log);
    const auto mark = [backend](int i) { return marks(backend, i, 1); };
    // The column list comes from logLayout, the same layout whose field types the PostgreSQL side
    // reads column by column, so result columns and types line up by position.
    request = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4").arg(logLayout(catalog).columnList(), log, f.id, mark(1));
    // Each count is a scalar subquery using the same mark 1, so the three counts need only one
    // bound identifier.
    const auto count = [&](CatalogTable table) {
        return QStringLiteral("(SELECT COUNT(*) FROM %1 WHERE %2 = %3)").arg(catalog.tableName(table), f.id, mark(1));
    };
    counts = QStringLiteral("SELECT %1, %2, %3")
                 .arg(count(CatalogTable::LogCmt), count(CatalogTable::LogRel), count(CatalogTable::LogAtt));
    // The nine-value call fills %1..%9; %10 and %11 are left for the second call.
    update = QStringLiteral("UPDATE %1 SET %2 = %3, %4 = %5, %6 = %7, %8 = %9 WHERE %10 = %11")
                 .arg(log, f.priority, mark(1), f.estEffort, mark(2), f.updated, mark(3), f.updatedBy, mark(4))
                 .arg(f.id, mark(5));
    // On an empty table MAX is NULL and COALESCE makes the first identifier 1; with identifiers up
    // to 1000 the result is 1001.
    nextId = QStringLiteral("SELECT COALESCE(MAX(%1), 0) + 1 FROM %2").arg(f.id, log);
    // The stamps of a new request: opened, created, described and updated at
    // the save, by its author; the closed flag off.
    insert = QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7, %8, %9, %10, %11, %12, %13, %14, %15) "
                            "VALUES (%16, %17, %17, %18, %18, %18, %18, 0)")
                 .arg(log, f.id, f.title, f.priority, f.status, f.owner, f.description, f.author, f.descAuthor)
                 .arg(f.updatedBy, f.openDate, f.createDate, f.descDate, f.updated, f.closed)
                 .arg(marks(backend, 1, 7), mark(7), mark(8));
    // Raising and reading in one statement means the number returned is the one this update wrote;
    // no row for the name gives zero rows, which the caller treats as an error.
    raise = QStringLiteral("UPDATE %1 SET %2 = %2 + 1 WHERE %3 = %4 RETURNING %2")
                .arg(catalog.tableName(CatalogTable::RevTable), f.revision, f.revisionName, mark(1));
    changeRow = QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6) VALUES (%7)")
                    .arg(catalog.tableName(CatalogTable::LogChg), f.id, f.changeId, f.changeInfo, f.updated, f.updatedBy,
                         marks(backend, 1, 5));
    const QString notes = catalog.tableName(CatalogTable::LogCmt);
    const QString relations = catalog.tableName(CatalogTable::LogRel);
    // Note numbers run downward per request: no notes gives -1, and a lowest note of -3 gives -4.
    nextNote = QStringLiteral("SELECT COALESCE(MIN(%1), 0) - 1 FROM %2 WHERE %3 = %4").arg(f.commentId, notes, f.id, mark(1));
    insertNote = QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7) VALUES (%8)")
                     .arg(notes, f.id, f.commentId, f.commentType, f.commentDate, f.comments, f.rowUpdatedBy,
                          marks(backend, 1, 6));
    markNote = QStringLiteral("UPDATE %1 SET %2 = %3, %4 = %5, %6 = %7 WHERE %8 = %9")
                   .arg(log, f.discussCmt, mark(1), f.updated, mark(2), f.updatedBy, mark(3), f.id, mark(4));
    // PostgreSQL locks both rows in key order, as two clients relating the
    // same items must take turns; SQLite's write transaction holds the file.
    const QString pair = QStringLiteral("SELECT %1 FROM %2 WHERE %1 IN (%3, %4)").arg(f.id, log, mark(1), mark(2));
    // Example: when child and parent are the same identifier the count is 1, not 2, so the
    // relation is refused as if a request were missing.
    holdPair = backend == Engine::Backend::PostgreSQL
        ? QStringLiteral("SELECT COUNT(*) FROM (%1 ORDER BY %2 FOR UPDATE) AS held").arg(pair, f.id)
        : QStringLiteral("SELECT COUNT(*) FROM (%1) AS held").arg(pair);
    // Kind 1 is the child's row pointing at its parent, so this yields an item's parent; an item
    // without one yields no row.
    parentOf = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4 AND %5 = 1").arg(f.otherId, relations, f.id, mark(1), f.relation);
    // Marks 1 (child) and 2 (parent) are each used twice, matching either the child's kind-1 row
    // or the parent's kind-2 row.
    pairExists = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE (%2 = %3 AND %4 = 1 AND %5 = %6) OR (%2 = %6 AND %4 = 2 AND %5 = %3)")
                     .arg(relations, f.id, mark(1), f.relation, f.otherId, mark(2));
    insertRelation = QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (%5)")
                         .arg(relations, f.id, f.relation, f.otherId, marks(backend, 1, 3));
    // Bound to the raise statement to pick the change-history counter row.
    counterName = changeNumberCounterName();
}
