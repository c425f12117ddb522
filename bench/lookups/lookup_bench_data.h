#pragma once

#include <QList>
#include <QStringList>

class TCatalog;
namespace Engine {
class Database;
}

// The values both sides work on: N lookup values, no two equal without regard
// to case, every tenth inactive, and the texts a user types: mostly values in
// another case, some that are not in the list.
struct LookupBenchData
{
    QStringList values;
    QList<int> inactive;
    QStringList typed;

    static LookupBenchData make(int values, int typed, quint64 seed);
};

// The shared lookup the benchmark loads, and another one around it.
inline constexpr const char *SharedLookup = "Table1";
inline constexpr const char *OtherSharedLookup = "Table2";

// Writes the values into Lookups (under Table1, with as many rows of Table2
// beside them) and into Project, and makes an empty RevTable.
void writeLookupTables(Engine::Database &database, const TCatalog &catalog, const LookupBenchData &data);
