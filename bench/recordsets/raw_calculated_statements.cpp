#include "raw_calculated_statements.h"

#include "open_records.h"
#include "raw_statements.h"

#include "database/catalog.h"

namespace RawCalculatedStatements {

namespace {

constexpr int ChildRelation = 2;

// A _Target text that reads as a date, once trimmed: digits in three groups
// split by two separators ("-", "/" or "."), with a year of four digits first
// or last ("2030-06-12", "6/12/2030", "12.6.2030"). Any other text, a release
// number such as "4.1" or "4.1.2" among them, names a Target lookup row. LTRIM
// with a set of characters, SUBSTR and LENGTH are the same on both backends.
QString targetIsDate(const QString &target)
{
    const QString separators = QStringLiteral("('-', '/', '.')");
    return QStringLiteral("(LTRIM(%1, '0123456789/.-') = '' "
                          "AND LENGTH(%1) - LENGTH(REPLACE(REPLACE(REPLACE(%1, '/', ''), '.', ''), '-', '')) = 2 "
                          "AND ((LTRIM(SUBSTR(%1, 1, 4), '0123456789') = '' AND SUBSTR(%1, 5, 1) IN %2) "
                          "OR (LTRIM(SUBSTR(%1, 1, 1), '0123456789') = '' "
                          "AND LTRIM(SUBSTR(%1, LENGTH(%1) - 3, 4), '0123456789') = '' "
                          "AND SUBSTR(%1, LENGTH(%1) - 4, 1) IN %2)))")
        .arg(target, separators);
}

// The day parameter as the backend compares it with a date column.
QString day(Engine::Backend backend, int parameter)
{
    const QString placeholder = rawPlaceholder(backend, parameter);
    return backend == Engine::Backend::PostgreSQL ? QStringLiteral("CAST(%1 AS DATE)").arg(placeholder) : placeholder;
}

// A line break in SQL text, and the function that finds one text in another.
QString lineBreak(Engine::Backend backend)
{
    return backend == Engine::Backend::PostgreSQL ? QStringLiteral("CHR(10)") : QStringLiteral("CHAR(10)");
}

QString carriageReturn(Engine::Backend backend)
{
    return backend == Engine::Backend::PostgreSQL ? QStringLiteral("CHR(13)") : QStringLiteral("CHAR(13)");
}

QString contains(Engine::Backend backend, const QString &text, const QString &part)
{
    return backend == Engine::Backend::PostgreSQL ? QStringLiteral("STRPOS(%1, %2) > 0").arg(text, part)
                                                  : QStringLiteral("INSTR(%1, %2) > 0").arg(text, part);
}

} // namespace

QString overdueIds(Engine::Backend backend, const TCatalog &catalog)
{
    const TFieldNames &f = catalog.fields();
    const int today = OpenRecords::parameterCount() + 1;
    // The earlier of the two dates; either alone when the other is not set.
    return QStringLiteral("WITH open_requests AS (SELECT %1, %2, %3, %4, %5 FROM %6 WHERE %7), "
                          "dated AS (SELECT o.%1 AS id, o.%5 AS closed_on, o.%4 AS next_action, "
                          "CASE WHEN %8 THEN o.%3 ELSE t.%9 END AS target_date "
                          "FROM open_requests o LEFT JOIN %10 t ON t.%2 = TRIM(o.%2)), "
                          "due AS (SELECT id, closed_on, CASE WHEN target_date IS NULL OR next_action < target_date "
                          "THEN next_action ELSE target_date END AS due_date FROM dated) "
                          "SELECT id FROM due WHERE closed_on IS NULL AND due_date IS NOT NULL AND due_date <= %11 "
                          "ORDER BY due_date, id")
        .arg(f.id, f.target, f.targetDate, f.nxtAction, f.closeDate, catalog.tableName(CatalogTable::Log),
             OpenRecords::whereSql(backend, catalog), targetIsDate(QStringLiteral("TRIM(o.%1)").arg(f.target)),
             f.deliveryDate)
        .arg(catalog.tableName(CatalogTable::Target), day(backend, today));
}

QString treePage(Engine::Backend backend, const TCatalog &catalog)
{
    const TFieldNames &f = catalog.fields();
    const int rows = OpenRecords::parameterCount() + 1;
    const QString user = rawPlaceholder(backend, rows + 1);
    const QString log = catalog.tableName(CatalogTable::Log), relations = catalog.tableName(CatalogTable::LogRel),
                  notes = catalog.tableName(CatalogTable::LogCmt);
    const QString newLine = lineBreak(backend);
    // The recipients one to a line, upper-cased and framed by line breaks, so
    // that the user framed likewise matches a whole line only.
    const QString recipientLines =
        QStringLiteral("%1 || UPPER(REPLACE(n.%2, %3, '')) || %1").arg(newLine, f.recipients, carriageReturn(backend));
    const QString userLine = QStringLiteral("%1 || %2 || %1").arg(newLine, user);
    // The walk follows child relations to work requests that exist; UNION
    // keeps each (record, descendant) pair once, so a loop ends.
    const QString descendants =
        QStringLiteral("descendants(root, node, estimate) AS ("
                       "SELECT p.id, r.%1, c.%2 FROM page p JOIN %3 r ON r.%4 = p.id AND r.%5 = %6 "
                       "JOIN %7 c ON c.%4 = r.%1 "
                       "UNION "
                       "SELECT d.root, r.%1, c.%2 FROM descendants d JOIN %3 r ON r.%4 = d.node AND r.%5 = %6 "
                       "JOIN %7 c ON c.%4 = r.%1)")
            .arg(f.otherId, f.estEffort, relations, f.id, f.relation)
            .arg(ChildRelation)
            .arg(log);
    const QString page = QStringLiteral("page AS (SELECT %1 AS id, %2 AS estimate, %3 AS discuss_note, %4 AS flag_note "
                                        "FROM %5 WHERE %6 ORDER BY %1 LIMIT %7)")
                             .arg(f.id, f.estEffort, f.discussCmt, f.flagCmt, log,
                                  OpenRecords::whereSql(backend, catalog), rawPlaceholder(backend, rows));
    const QString noteExists = QStringLiteral("EXISTS (SELECT 1 FROM %1 n WHERE n.%2 = p.id AND n.%3 = p.%4%5)");
    return QStringLiteral("WITH RECURSIVE %1, %2 "
                          "SELECT p.id, COUNT(d.node), COALESCE(p.estimate, 0) + COALESCE(SUM(d.estimate), 0), "
                          "CASE WHEN p.discuss_note < 0 AND %3 THEN 1 ELSE 0 END, "
                          "CASE WHEN p.flag_note < 0 AND %4 THEN 1 ELSE 0 END "
                          "FROM page p LEFT JOIN descendants d ON d.root = p.id AND d.node <> p.id "
                          "GROUP BY p.id, p.estimate, p.discuss_note, p.flag_note ORDER BY p.id")
        .arg(page, descendants, noteExists.arg(notes, f.id, f.commentId, QStringLiteral("discuss_note"), QString()),
             noteExists.arg(notes, f.id, f.commentId, QStringLiteral("flag_note"),
                            QStringLiteral(" AND ") + contains(backend, recipientLines, userLine)));
}

} // namespace RawCalculatedStatements
