/*
 * Builds every SQL text of the raw side for one backend from the catalog's field names and log
 * layout, numbering placeholders with rawPlaceholder. The open-records query comes from
 * OpenRecords and the calculated ones from RawCalculatedStatements.
 */
#include "raw_statements.h"

#include "open_records.h"
#include "raw_calculated_statements.h"

#include "common/log_columns.h"

#include "database/catalog.h"

RawStatements rawStatements(Engine::Backend backend, const TCatalog &catalog)
{
    const TFieldNames &f = catalog.fields();
    const LogLayout layout = logLayout(catalog);
    const QString table = layout.table.name;
    // For example, p(2) is "$2" on PostgreSQL and "?2" on SQLite.
    const auto p = [backend](int number) { return rawPlaceholder(backend, number); };
    RawStatements sql;
    sql.openRecords = OpenRecords::selectIdsSql(backend, catalog);
    sql.firstPage = QStringLiteral("SELECT %1 FROM %2 ORDER BY %3 LIMIT %4")
                        .arg(layout.scanFields.join(QLatin1String(", ")), table, f.id, p(1));
    sql.count = QStringLiteral("SELECT COUNT(%1) FROM %2").arg(f.id, table);
    sql.readTitleAndStatus = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = %5").arg(f.title, f.status, table, f.id, p(1));
    sql.writeTitleAndStatus =
        QStringLiteral("UPDATE %1 SET %2 = %3, %4 = %5 WHERE %6 = %7").arg(table, f.title, p(1), f.status, p(2), f.id, p(3));
    sql.overdueIds = RawCalculatedStatements::overdueIds(backend, catalog);
    sql.treePage = RawCalculatedStatements::treePage(backend, catalog);
    return sql;
}

QString rawPlaceholder(Engine::Backend backend, int number)
{
    // Numbered placeholders let a parameter be referred to by position on both backends; for
    // example, number 3 gives "$3" or "?3".
    return (backend == Engine::Backend::PostgreSQL ? QStringLiteral("$") : QStringLiteral("?")) + QString::number(number);
}
