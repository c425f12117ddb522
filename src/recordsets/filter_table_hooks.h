#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class TFilterQuery;
class TFilterTable;

// What filtered tables ask of the rest of the program, installed once at
// start-up (tests install their own for a scope). Every hook may be missing;
// the table then goes without: names unchanged, no range, no dependencies.
namespace FilterTableHooks {

// A table name read from a stored definition (old names to new ones).
using TableNameHook = std::function<QString(const QString &tableName)>;
// An index name read from a stored definition, for the table.
using IndexNameHook = std::function<QString(const QString &tableName, const QString &indexName)>;
// A sort or column field name read from a stored definition; empty drops it.
using FieldNameHook = std::function<QString(const QString &tableName, const QString &fieldName)>;
// Applies the range that goes with the table's current index (a table range,
// or range conditions while the index is emulated).
using RangeHook = std::function<void(TFilterTable &table, const QString &indexName)>;
// Whether the table's index is emulated: only remembered, its range given as conditions.
using IndexEmulation = std::function<bool(const TFilterTable &table)>;
// The stored fields a calculated field is computed from.
using FieldDependencies = std::function<QStringList(const QString &tableName, const QString &calculatedField)>;
// Attaches the calculation of calculated fields to a query over the table.
using QueryOpenHook = std::function<void(TFilterQuery &query, const QString &tableName)>;
// A table is opening: its stored fields are made, nothing is read yet. The
// hook may add calculated fields, install their calculation and set how
// fields show; the table's own settings (translations, columns) apply after.
using TableOpenHook = std::function<void(TFilterTable &table)>;

struct Hooks
{
    TableNameHook tableName;
    IndexNameHook indexName;
    FieldNameHook sortName;
    FieldNameHook columnName;
    RangeHook range;
    IndexEmulation indexEmulation;
    FieldDependencies fieldDependencies;
    QueryOpenHook queryOpen;
    TableOpenHook tableOpen;
};

const Hooks &hooks();
Hooks install(Hooks hooks);

class Scope
{
public:
    explicit Scope(Hooks hooks) : m_previous(install(std::move(hooks))) {}
    ~Scope() { install(std::move(m_previous)); }
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

private:
    Hooks m_previous;
};

} // namespace FilterTableHooks
