/*
 * Times the Project Tree of one item against a single recursive SQL query that yields the same
 * lines. plantTree writes a 1000-item tree of depth 10 as request rows plus paired relation rows,
 * and returns an item halfway down. recursiveSql builds the query in the backend's dialect. run
 * times both sides each round, requires identical lines, and reports the medians.
 */
#include "project_tree_case.h"

#include "common/bench_report.h"
#include "common/scratch_database.h"

#include "database/catalog.h"
#include "detail/project_tree.h"
#include "detail/work_data.h"
#include "platform/engine/bound_statements.h"
#include "platform/engine/database.h"

#include <algorithm>
#include <stdexcept>

using Engine::Backend;

namespace {

constexpr qint64 FirstId = 10001;
constexpr int Items = 1000;
constexpr int Depth = 10;

// Level 1 holds the root; levels 2 to 10 hold 111 items each, every item
// the child of an item of the level above, taken in turn.
qint64 plantTree(Engine::Database &database, const TCatalog &catalog)
{
    const TFieldNames &f = catalog.fields();
    const QString insertRequest = QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
                                      .arg(catalog.tableName(CatalogTable::Log), f.id, f.title, f.status);
    const QString insertRelation = QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
                                       .arg(catalog.tableName(CatalogTable::LogRel), f.id, f.relation, f.otherId);
    // perLevel = (1000 - 1) / (10 - 1) = 111, so the root plus nine levels of 111 give exactly
    // 1000 items.
    const int perLevel = (Items - 1) / (Depth - 1);
    qint64 middle = 0;
    database.runWrite([&] {
        QList<qint64> above{FirstId};
        Engine::BoundStatements::execute(database, insertRequest,
                                         {FirstId, QStringLiteral("Item %1").arg(FirstId), QStringLiteral("Open")});
        qint64 next = FirstId + 1;
        for (int level = 2; level <= Depth; ++level) {
            QList<qint64> here;
            for (int i = 0; i < perLevel; ++i) {
                const qint64 id = next++;
                // Parents are taken in turn. At level 2 all 111 items share the one root; from
                // level 3 on, both levels hold 111, so each item above gets exactly one child.
                const qint64 parent = above.at(i % above.size());
                Engine::BoundStatements::execute(database, insertRequest,
                                                 {id, QStringLiteral("Item %1").arg(id),
                                                  id % 3 ? QStringLiteral("Open") : QStringLiteral("Closed")});
                // Each edge is stored twice: relation 1 from child to parent, and relation 2 from
                // parent to child. The query climbs by 1 and descends by 2.
                Engine::BoundStatements::execute(database, insertRelation, {id, 1, parent});
                Engine::BoundStatements::execute(database, insertRelation, {parent, 2, id});
                here << id;
            }
            // Depth / 2 is level 5, and its middle item, at index 55 of 111, is the one whose tree
            // is measured.
            if (level == Depth / 2)
                middle = here.at(here.size() / 2);
            above = here;
        }
    });
    return middle;
}

// Up to the root, then depth first down again, children in key order: the
// order of the path of zero-padded IDs.
QString recursiveSql(Backend backend, const TCatalog &catalog, qint64 item)
{
    const TFieldNames &f = catalog.fields();
    // Padding to ten digits makes text order follow numeric order, e.g. 9 and 10 compare as
    // 0000000009 < 0000000010.
    const auto padded = [backend](const QString &column) {
        // Put together without arg(): "%010d" would read as a place marker.
        return backend == Backend::SQLite
            ? QStringLiteral("printf('%010d', ") + column + QLatin1Char(')')
            : QStringLiteral("lpad(CAST(") + column + QStringLiteral(" AS text), 10, '0')");
    };
    const QString relations = catalog.tableName(CatalogTable::LogRel);
    // The padding expressions hold "%0": they go in after the arguments.
    QString sql = QStringLiteral("WITH RECURSIVE up(id) AS (SELECT CAST(%1 AS integer) UNION ALL "
                                 "SELECT r.%2 FROM %3 r JOIN up ON r.%4 = up.id WHERE r.%5 = 1), "
                                 "root(id) AS (SELECT id FROM up WHERE NOT EXISTS "
                                 "(SELECT 1 FROM %3 p WHERE p.%4 = up.id AND p.%5 = 1)), "
                                 "down(id, lvl, path) AS (SELECT id, 1, {PAD_ID} FROM root UNION ALL "
                                 "SELECT r.%2, down.lvl + 1, down.path || '/' || {PAD_OTHER} FROM %3 r "
                                 "JOIN down ON r.%4 = down.id WHERE r.%5 = 2) "
                                 "SELECT down.id, down.lvl, l.%6, l.%7 FROM down JOIN %8 l ON l.%4 = down.id "
                                 "ORDER BY down.path")
                      .arg(QString::number(item), f.otherId, relations, f.id, f.relation, f.title, f.status,
                           catalog.tableName(CatalogTable::Log));
    // up climbs relation-1 rows from the item; root keeps the one with no parent; down descends
    // relation-2 rows, appending each padded id to the path. Sorting by path then yields
    // depth-first order.
    sql.replace(QLatin1String("{PAD_ID}"), padded(QStringLiteral("id")));
    sql.replace(QLatin1String("{PAD_OTHER}"), padded(QStringLiteral("r.") + f.otherId));
    return sql;
}

// Takes the middle value of an odd count; with an even count it takes the upper of the two middle
// values.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

void ProjectTreeCase::run(Backend backend, Engine::Database &database, const TCatalog &catalog, int rounds)
{
    const qint64 item = plantTree(database, catalog);
    const QString sql = recursiveSql(backend, catalog, item);
    TWorkData workData(database, catalog, nullptr);
    TProjectTree tree(database, catalog, workData);

    QList<double> rawMs, kestMs;
    QStringList rawLines, kestLines;
    // Each round times the raw query, turning every row into the tree's own line text plus "|" and
    // the status, and then times the tree build.
    for (int round = 0; round < rounds; ++round) {
        rawMs << double(timedNs([&] {
                     rawLines.clear();
                     Engine::BoundStatements::select(database, sql, {}, [&rawLines](const QVariantList &row) {
                         rawLines << TProjectTree::lineText(row.at(1).toInt(), row.at(0).toLongLong(),
                                                            row.at(2).toString())
                                 + QLatin1Char('|') + row.at(3).toString();
                     });
                 }))
                / 1e6;
        TProjectTree::TOutline outline;
        kestMs << double(timedNs([&] { outline = tree.build(item); })) / 1e6;
        if (!outline.error.isEmpty())
            throw std::runtime_error(outline.error.toStdString());
        kestLines.clear();
        for (int line = 1; line < outline.peersHeading; ++line)
            kestLines << outline.lines.at(line) + QLatin1Char('|') + outline.statuses.at(line);
    }
    // Both sides must hold exactly 1000 lines and match line for line. On a mismatch, the first
    // differing index and both of its texts are reported.
    if (kestLines.size() != Items || kestLines != rawLines) {
        qsizetype first = 0;
        while (first < kestLines.size() && first < rawLines.size() && kestLines.at(first) == rawLines.at(first))
            ++first;
        throw std::runtime_error(QStringLiteral("project_tree: %1 tree lines, %2 from the recursive query; line %3 "
                                                "is \"%4\", not \"%5\"")
                                     .arg(kestLines.size())
                                     .arg(rawLines.size())
                                     .arg(first)
                                     .arg(kestLines.value(first), rawLines.value(first))
                                     .toStdString());
    }
    BenchReport::printRatio(QStringLiteral("project_tree"), backend, QStringLiteral("raw_ms"), median(rawMs),
                            QStringLiteral("kest_ms"), median(kestMs));
}
