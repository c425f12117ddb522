#pragma once

#include "recordsets/filter_item.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TFilterTableInterface;
class TSettingsStore;
class TIniMemo;
namespace Engine {
class Dataset;
class Dialect;
}

// A filter definition: an ordered list of conditions whose levels group them
// into AND and OR terms (FilterGrouping). The same definition filters record
// sets (in memory on the embedded database, as a WHERE clause on servers),
// restricts a user's records, and decides conditional field rules and
// notification rules; the in-memory test and the SQL text select the same
// records.
//
// Before it tests or writes SQL, a list that is neither a combined nor a range
// list puts together its combined list: the range conditions of a filtered
// table that emulates its range, then the user restriction for the dataset's
// table, then its own conditions, each part ANDed as a whole.
class TFilterList
{
public:
    TFilterList();
    ~TFilterList();
    // Copies conditions, binding, flags and value provider.
    TFilterList(const TFilterList &other);
    TFilterList &operator=(const TFilterList &other);

    // --- conditions
    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    TFilteritem &item(int index) { return *m_items.at(size_t(index)); }
    const TFilteritem &item(int index) const { return *m_items.at(size_t(index)); }
    TFilteritem &operator[](int index) { return item(index); }
    const TFilteritem &operator[](int index) const { return item(index); }
    // Appends or inserts a copy (levels as given; a bound list finds the field
    // in its dataset); returns the list's own condition.
    TFilteritem *add(const TFilteritem &condition);
    TFilteritem *insert(int index, const TFilteritem &condition);
    void removeAt(int index);
    void clear();
    QList<int> levels() const;

    // A single-value condition ANDed after what is there (level of the last
    // condition + 1; 1 in an empty list).
    TFilteritem *AddValue(const QString &fieldName, const QString &value);
    // The same at level 1.
    TFilteritem *AddValueTopLevel(const QString &fieldName, const QString &value);
    // A range condition, leveled as AddValue.
    TFilteritem *AddRange(const QString &fieldName, const QString &start, const QString &end);
    // An empty condition whose level is the number of conditions before it (at least 1).
    TFilteritem *NewCondition();
    // Deletes the first condition on the field (any case); the conditions
    // under it (greater levels, up to the first that is not) move up a level.
    void RemoveField(const QString &fieldName);
    // Position of the first condition on the field, or -1 (any case); in the
    // combined list when one is in force.
    int IndexOfField(const QString &fieldName) const;
    // Replaces the conditions by copies of the other list's; a bound list
    // finds their fields in its own dataset, an unbound one keeps theirs.
    void Assign(const TFilterList &other);
    // Appends copies of the other list's conditions, their levels raised by the
    // level of this list's last condition (1 when empty). The appended
    // conditions are ANDed after what is there when this list's levels never
    // go down; combined lists AND their parts as wholes in any case.
    void Append(const TFilterList &other);

    // --- binding
    // Records the dataset (may be null), its table name and its filtered-table
    // interface, and finds each condition's field by name.
    void Bind(Engine::Dataset *dataset);
    Engine::Dataset *dataset() const { return m_dataset; }
    const QString &tableName() const { return m_tableName; }
    TFilterTableInterface *filterTable() const { return m_filterTable; }
    bool isFilterTable() const { return m_filterTable != nullptr; }

    bool isCombinedList() const { return m_combinedList; }
    void setCombinedList(bool combined) { m_combinedList = combined; }
    bool isRangeList() const { return m_rangeList; }
    void setRangeList(bool range) { m_rangeList = range; }

    // Field rules test the values being entered: the provider gives a field's text.
    using ValueProvider = std::function<QString(const Engine::Dataset *dataset, const QString &fieldName)>;
    void setValueProvider(ValueProvider provider) { m_valueProvider = std::move(provider); }
    const ValueProvider &valueProvider() const { return m_valueProvider; }

    // --- evaluation
    // Whether the bound dataset's current record matches (an empty definition matches all).
    bool Matches() const;
    // The SQL condition for the dialect in force (FilterHooks::dialect) or the
    // one given; "" for an empty definition. Every value is a quoted literal or
    // a checked number, every name a field of the bound dataset. KestError
    // "Invalid SQL field: " + name for a range on a field without an order.
    QString BuildWhere() const;
    QString BuildWhere(const Engine::Dialect &dialect) const;
    // The same walk with another writer of single conditions (the embedded
    // database's pre-selection writes a superset of each condition).
    using ConditionWriter = std::function<QString(const TFilteritem &condition, const TFilterList &list)>;
    QString BuildWhere(const ConditionWriter &writer) const;
    // Matches for many records of the bound dataset: the combined list and
    // its grouping are put together once. Valid while the list, its binding
    // and the hooks stay as they are.
    std::function<bool()> preparedMatcher() const;
    // Conditions of its own, or a user restriction for the bound dataset.
    bool HasConditions() const;
    // The lower-case field names of the conditions, each once, in order;
    // calculated fields left out when asked or when the filtered table asks.
    QStringList FieldNames(bool leaveOutCalculated = false) const;

    // --- stored form (sections "P:Filters" and "P:Filters.Detail")
    void SaveToIni(TIniMemo &ini, const QString &prefix) const;
    // Field names pass the field-name mapper; a mapped name that is no field
    // while the name as stored is one keeps the stored name. `isField` tells
    // which names are fields (default: the bound dataset's fields, else the
    // field types the type resolver knows).
    void LoadFromIni(TIniMemo &ini, const QString &prefix, const std::function<bool(const QString &)> &isField = {});
    void EraseFromIni(TIniMemo &ini, const QString &prefix) const;

private:
    // This list, or its combined list rebuilt for the moment.
    const TFilterList &effective() const;
    void resolveField(TFilteritem &condition) const;
    bool matchesPart(int from, int to) const;
    QString wherePart(int from, int to, const ConditionWriter &writer) const;
    QList<int> partEnds() const;
    void copyFrom(const TFilterList &other);

    std::vector<std::unique_ptr<TFilteritem>> m_items;
    Engine::Dataset *m_dataset = nullptr;
    QString m_tableName;
    TFilterTableInterface *m_filterTable = nullptr;
    bool m_combinedList = false;
    bool m_rangeList = false;
    ValueProvider m_valueProvider;
    // The combined list and, in a combined list, where each part ends.
    mutable std::unique_ptr<TFilterList> m_combined;
    QList<int> m_partEnds;
};
