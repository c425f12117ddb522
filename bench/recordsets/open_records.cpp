/*
 * Defines "All Open Records" twice: as filter conditions and sorts on a TFilterTable, and as SQL
 * with parameters. statuses and titleWord feed both forms. The placeholders in whereSql,
 * parameterCount and parameters stay in step: one placeholder per status, then one for the title
 * word, last.
 */
#include "open_records.h"

#include "raw_statements.h"

#include "database/catalog.h"
#include "recordsets/filter_table.h"

namespace OpenRecords {

const QStringList &statuses()
{
    // Built once; its order fixes the order of the IN placeholders and of parameters().
    static const QStringList list{QStringLiteral("New"), QStringLiteral("Open"), QStringLiteral("In Progress")};
    return list;
}

QString titleWord()
{
    return QStringLiteral("for");
}

void defineSortedOnly(TFilterTable &table, const TCatalog &catalog)
{
    const TFieldNames &f = catalog.fields();
    table.Sorts = QStringList{f.priority, f.owner};
    table.setSortOrFilter(true);
}

void define(TFilterTable &table, const TCatalog &catalog)
{
    const TFieldNames &f = catalog.fields();
    TFilterList &filter = table.filter();
    filter.clear();
    // Each condition one level deeper than the one before: all three ANDed.
    filter.AddValue(f.closed, QStringLiteral("0"))->matchWhole = true;
    TFilteritem *status = filter.AddValue(f.status, QString());
    status->type = TFilteritem::ValueList;
    status->values = statuses();
    status->matchWhole = true;
    filter.AddValue(f.title, titleWord()); // contained anywhere, any case
    defineSortedOnly(table, catalog);
}

QString whereSql(Engine::Backend backend, const TCatalog &catalog)
{
    const TFieldNames &f = catalog.fields();
    QStringList placeholders;
    // With three statuses this makes placeholders 1 to 4. The last is taken for the title word,
    // leaving 1 to 3 for the IN list, in the same order as parameters().
    for (int i = 1; i <= statuses().size() + 1; ++i)
        placeholders.append(rawPlaceholder(backend, i));
    const QString word = placeholders.takeLast();
    // The title is upper-cased here and the word in parameters(), so the match ignores case.
    // STRPOS or INSTR give 0 when the word is absent.
    const QString contains = backend == Engine::Backend::PostgreSQL
                                 ? QStringLiteral("STRPOS(UPPER(%1), %2) > 0").arg(f.title, word)
                                 : QStringLiteral("INSTR(UPPER(%1), %2) > 0").arg(f.title, word);
    // Status is compared upper-cased with the upper-cased statuses, so stored case does not
    // matter.
    return QStringLiteral("%1 = 0 AND UPPER(%2) IN (%3) AND %4").arg(f.closed, f.status, placeholders.join(u','), contains);
}

int parameterCount()
{
    return int(statuses().size()) + 1;
}

QString selectIdsSql(Engine::Backend backend, const TCatalog &catalog)
{
    const TFieldNames &f = catalog.fields();
    // The trailing identifier makes the order total, so rows with equal priority and owner come
    // out in the same order on both sides.
    const QString byteOrder = backend == Engine::Backend::PostgreSQL ? QStringLiteral(" COLLATE \"C\"") : QString();
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY LOWER(%4)%5, LOWER(%6)%5, %1")
        .arg(f.id, catalog.tableName(CatalogTable::Log), whereSql(backend, catalog), f.priority, byteOrder, f.owner);
}

QStringList parameters()
{
    QStringList values;
    for (const QString &status : statuses())
        values.append(status.toUpper());
    // Appended last, matching the placeholder whereSql takes for the title word.
    values.append(titleWord().toUpper());
    return values;
}

} // namespace OpenRecords
