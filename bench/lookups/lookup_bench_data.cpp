/*
 * Builds repeatable lookup values and typed inputs and writes them into catalog tables. make
 * produces the values, an inactive flag per value and typed texts drawn from a splitmix64
 * sequence; writeLookupTables creates Lookups, Project and RevTable and fills the first two, each
 * in one transaction through insertRows.
 */
#include "lookup_bench_data.h"

#include "database/catalog.h"
#include "database/catalog_table_defs.h"
#include "platform/engine/database.h"
#include "platform/engine/query.h"

namespace {

// splitmix64: the same sequence for both sides and every run.
quint64 nextRandom(quint64 &state)
{
    quint64 z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Calls row(i) for i from 0 to count - 1 and binds its values by position; any exception rolls
// back and is thrown on.
void insertRows(Engine::Database &database, const QString &sql, int count, const std::function<QVariantList(int)> &row)
{
    database.startTransaction();
    try {
        Engine::Query insert(&database, sql);
        for (int i = 0; i < count; ++i) {
            const QVariantList values = row(i);
            for (int v = 0; v < values.size(); ++v)
                insert.setParam(v, values.at(v));
            insert.execSql();
        }
        database.commit();
    } catch (...) {
        database.rollback();
        throw;
    }
}

} // namespace

LookupBenchData LookupBenchData::make(int values, int typed, quint64 seed)
{
    static const char *const words[] = {"Alpha", "bravo", "Charlie", "delta",  "Echo", "foxtrot",
                                        "Golf",  "hotel", "India",   "juliet", "Kilo", "lima"};
    LookupBenchData data;
    data.values.reserve(values);
    for (int i = 0; i < values; ++i) {
        // For i = 13: words[1] is "bravo", the number is padded to six digits and 13 % 7 is 6,
        // giving "bravo 000013 O'Brien_6%"; the padded index keeps values distinct in any case.
        data.values << QStringLiteral("%1 %2 O'Brien_%3%")
                           .arg(QLatin1String(words[i % 12]))
                           .arg(i, 6, 10, QLatin1Char('0'))
                           .arg(i % 7);
        // Flags 1 for i = 0, 10, 20 and so on.
        data.inactive << (i % 10 == 0 ? 1 : 0);
    }
    quint64 state = seed * 31 + 7;
    data.typed.reserve(typed);
    for (int i = 0; i < typed; ++i) {
        const quint64 pick = nextRandom(state);
        // One in ten picks becomes text that no value starts with; values must be positive for the
        // modulo below.
        if (pick % 10 == 0) {
            data.typed << QStringLiteral("Missing %1").arg(pick % 1000000);
            continue;
        }
        const QString &value = data.values.at(int(pick % quint64(values)));
        // The remainder by 3 picks upper case, lower case or the value as stored.
        data.typed << (pick % 3 == 0 ? value.toUpper() : pick % 3 == 1 ? value.toLower() : value);
    }
    return data;
}

void writeLookupTables(Engine::Database &database, const TCatalog &catalog, const LookupBenchData &data)
{
    const TFieldNames &f = catalog.fields();
    for (CatalogTable table : {CatalogTable::Lookups, CatalogTable::Project, CatalogTable::RevTable})
        database.createTable(catalogTableDef(catalog, table));
    const int count = int(data.values.size());
    const QString lookups = QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6) VALUES (?, ?, ?, ?, ?)")
                                .arg(catalog.tableName(CatalogTable::Lookups), f.lookupTable, f.lookupField,
                                     f.lookupDescription, f.sortOrder, f.inactive);
    // The other lookup's rows interleave with ours in the table.
    insertRows(database, lookups, 2 * count, [&](int i) {
        const int n = i / 2;
        // Even rows belong to SharedLookup, odd rows to OtherSharedLookup, both lowercased; n = i
        // / 2 puts every value under each, so i = 5 writes value 2 under the other lookup.
        const QString table = QString::fromLatin1(i % 2 ? OtherSharedLookup : SharedLookup).toLower();
        return QVariantList{table, data.values.at(n), QStringLiteral("About ") + data.values.at(n), double(n),
                            data.inactive.at(n)};
    });
    const QString projects =
        QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) VALUES (?, ?, ?, ?)")
            .arg(catalog.tableName(CatalogTable::Project), f.project, f.lookupDescription, f.sortOrder, f.inactive);
    // Project gets one row per value, with the same descriptions, sort order and inactive flags.
    insertRows(database, projects, count, [&](int i) {
        return QVariantList{data.values.at(i), QStringLiteral("About ") + data.values.at(i), double(i),
                            data.inactive.at(i)};
    });
}
