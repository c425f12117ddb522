/*
 * Keeps a filter's conditions as owned copies, binds them to a dataset's fields, and tests them or
 * writes them as SQL. Every mutator (add, insert, removeAt, clear) clears the part ends, and a
 * bound list looks up each new condition's field at once. Matches, BuildWhere, IndexOfField,
 * FieldNames and preparedMatcher first call effective(), which may rebuild a cached combined list
 * from range conditions, user restriction and own conditions. Each part's levels are grouped by
 * FilterGrouping, and the parts are ANDed. The combined list is replaced on every effective()
 * call, so a reference to it lasts only until the next call.
 */
#include "recordsets/filter_list.h"

#include "database/sql_dialect.h"
#include "platform/engine/dataset.h"
#include "platform/engine/table.h"
#include "recordsets/filter_grouping.h"
#include "recordsets/filter_hooks.h"
#include "recordsets/filter_matcher.h"
#include "recordsets/filter_sql.h"
#include "recordsets/filter_storage.h"
#include "recordsets/filter_table_interface.h"

TFilterList::TFilterList() = default;

TFilterList::~TFilterList() = default;

TFilterList::TFilterList(const TFilterList &other)
{
    copyFrom(other);
}

TFilterList &TFilterList::operator=(const TFilterList &other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

// The binding is copied before Assign so that each added copy is looked up in this dataset. The
// part ends are copied after it, since every add clears them. The cached combined list is dropped,
// not shared, and effective() rebuilds it when needed.
void TFilterList::copyFrom(const TFilterList &other)
{
    m_dataset = other.m_dataset;
    m_tableName = other.m_tableName;
    m_filterTable = other.m_filterTable;
    Assign(other);
    m_combinedList = other.m_combinedList;
    m_rangeList = other.m_rangeList;
    m_valueProvider = other.m_valueProvider;
    m_partEnds = other.m_partEnds;
    m_combined.reset();
}

TFilteritem *TFilterList::add(const TFilteritem &condition)
{
    return insert(count(), condition);
}

// The index is clamped to 0..count(), so an out-of-range position prepends or appends. A level
// below 1 is raised to 1. Positions shift, so the old part ends no longer hold.
TFilteritem *TFilterList::insert(int index, const TFilteritem &condition)
{
    auto copy = std::make_unique<TFilteritem>(condition);
    copy->owner = this;
    copy->level = std::max(1, copy->level);
    TFilteritem *inserted = copy.get();
    m_items.insert(m_items.begin() + std::clamp(index, 0, count()), std::move(copy));
    m_partEnds.clear();
    // A bound list finds the field in its dataset; an unbound one keeps what the copy had.
    if (m_dataset)
        resolveField(*inserted);
    return inserted;
}

void TFilterList::removeAt(int index)
{
    // Unlike insert, the index is not clamped; it must be a valid position.
    m_items.erase(m_items.begin() + index);
    m_partEnds.clear();
}

void TFilterList::clear()
{
    m_items.clear();
    m_partEnds.clear();
}

QList<int> TFilterList::levels() const
{
    QList<int> result;
    result.reserve(count());
    for (const auto &condition : m_items)
        result << condition->level;
    return result;
}

TFilteritem *TFilterList::AddValue(const QString &fieldName, const QString &value)
{
    TFilteritem condition;
    condition.fieldName = fieldName;
    condition.values = QStringList{value};
    // Example: levels [1, 2] give the new condition level 3, one deeper than the last, which the
    // outline's lineText shows as AND.
    condition.level = isEmpty() ? 1 : m_items.back()->level + 1;
    return add(condition);
}

TFilteritem *TFilterList::AddValueTopLevel(const QString &fieldName, const QString &value)
{
    TFilteritem *added = AddValue(fieldName, value);
    // The level is set after add. Level 1 after other conditions is not above the last one, which
    // the outline shows as OR.
    added->level = 1;
    return added;
}

TFilteritem *TFilterList::AddRange(const QString &fieldName, const QString &start, const QString &end)
{
    TFilteritem *added = AddValue(fieldName, start);
    // AddValue has already set the level and the field, so only the type and the two bounds are
    // overwritten on the list's own copy.
    added->type = TFilteritem::Range;
    added->values = QStringList{start, end};
    return added;
}

TFilteritem *TFilterList::NewCondition()
{
    TFilteritem condition;
    // count() is taken before add: an empty list and a list of one both give level 1, and a list
    // of three gives level 3.
    condition.level = std::max(1, count());
    return add(condition);
}

void TFilterList::RemoveField(const QString &fieldName)
{
    for (int i = 0; i < count(); ++i) {
        if (item(i).fieldName.compare(fieldName, Qt::CaseInsensitive) != 0)
            continue;
        // After removeAt, index i holds the following condition, so the loop walks the removed
        // condition's descendants. Example: levels [1, 2, 3, 2] without the second condition
        // become [1, 3, 2] and then [1, 2, 2]; the 3 was under it, and the next 2 stops the walk.
        const int removedLevel = item(i).level;
        removeAt(i);
        for (int j = i; j < count() && item(j).level > removedLevel; ++j)
            item(j).level -= 1;
        return;
    }
}

int TFilterList::IndexOfField(const QString &fieldName) const
{
    // The index is a position in the combined list when one is in force, so it may not address
    // this list's own conditions.
    const TFilterList &list = effective();
    for (int i = 0; i < list.count(); ++i) {
        if (list.item(i).fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TFilterList::Assign(const TFilterList &other)
{
    if (this == &other)
        return;
    // clear then add: in a bound list, each copy's field is looked up again, replacing the field
    // pointer copied from the other list.
    clear();
    for (const auto &condition : other.m_items) {
        add(*condition);
    }
}

void TFilterList::Append(const TFilterList &other)
{
    // Example: this list at [1, 2] and the other at [1, 1] give appended levels [3, 3]. An empty
    // list raises by 1, so [1, 2] lands as [2, 3].
    const int raise = isEmpty() ? 1 : m_items.back()->level;
    // Copied first: the other list may be this one.
    std::vector<TFilteritem> copies;
    copies.reserve(size_t(other.count()));
    for (const auto &condition : other.m_items)
        copies.push_back(*condition);
    for (TFilteritem &copy : copies) {
        copy.level += raise;
        add(copy);
    }
}

void TFilterList::Bind(Engine::Dataset *dataset)
{
    m_dataset = dataset;
    // The filtered-table interface and the table name come from the dataset's dynamic type. A
    // plain dataset gives null and an empty name. A null dataset leaves every condition without a
    // field and not unknown.
    m_filterTable = dynamic_cast<TFilterTableInterface *>(dataset);
    const auto *table = dynamic_cast<const Engine::Table *>(dataset);
    m_tableName = table ? table->tableName() : m_filterTable ? m_filterTable->filterTableName() : QString();
    for (const auto &condition : m_items)
        resolveField(*condition);
}

void TFilterList::resolveField(TFilteritem &condition) const
{
    condition.field = m_dataset && !condition.fieldName.isEmpty() ? m_dataset->findField(condition.fieldName) : nullptr;
    // Reset on every lookup so that a rebind can clear it. Without a field, dataType keeps
    // whatever it held.
    condition.unknownField = false;
    if (!condition.field) {
        // Only a dataset that has its fields can tell a field it lacks; a
        // query reading some columns of a filtered table asks the table.
        condition.unknownField = m_dataset && m_dataset->fieldCount() > 0
            && !(m_filterTable && !condition.fieldName.isEmpty() && m_filterTable->tableHasField(condition.fieldName));
        return;
    }
    condition.dataType = condition.field->dataType();
    // A BCD field's storage type says little; the catalog's declared type decides.
    if (condition.dataType == Engine::FieldType::BCD) {
        // Only an answer other than Unknown replaces the BCD type.
        const Engine::FieldType declared = FilterHooks::resolveFieldType(m_tableName, condition.fieldName);
        if (declared != Engine::FieldType::Unknown)
            condition.dataType = declared;
    }
}

const TFilterList &TFilterList::effective() const
{
    // A combined or range list is never combined again, which also keeps the combined list built
    // below from recursing into itself.
    if (m_combinedList || m_rangeList)
        return *this;
    const TFilterList *range = m_filterTable ? m_filterTable->emulatedRangeConditions() : nullptr;
    if (range && range->isEmpty())
        range = nullptr;
    const TFilterList *restriction = FilterHooks::restrictionFor(m_dataset, m_tableName);
    // A restriction that is this list itself is left out, so its conditions are not counted twice.
    if (restriction == this || (restriction && restriction->isEmpty()))
        restriction = nullptr;
    if (!range && !restriction) {
        m_combined.reset();
        return *this;
    }

    auto combined = std::make_unique<TFilterList>();
    combined->m_combinedList = true;
    combined->m_valueProvider = m_valueProvider;
    QList<int> ends;
    // The order is range conditions, then restriction, then own conditions, and ends records the
    // running count after each non-empty part. Example: two range conditions and three own ones
    // give ends [2, 5].
    for (const TFilterList *part : {range, restriction, this}) {
        if (part && !part->isEmpty()) {
            combined->Append(*part);
            ends << combined->count();
        }
    }
    // Bind comes after the appends so every copy is looked up in this dataset. The ends are set
    // last because each add clears them.
    combined->Bind(m_dataset);
    combined->m_partEnds = ends;
    m_combined = std::move(combined);
    return *m_combined;
}

QList<int> TFilterList::partEnds() const
{
    // A list without recorded ends is one part covering all its conditions; an empty list gives
    // the single end 0.
    return m_partEnds.isEmpty() ? QList<int>{count()} : m_partEnds;
}

bool TFilterList::Matches() const
{
    const TFilterList &list = effective();
    int from = 0;
    for (const int end : list.partEnds()) {
        // Each part is grouped and tested on its own, and the first part that fails decides.
        if (!list.matchesPart(from, end))
            return false;
        from = end;
    }
    return true;
}

bool TFilterList::matchesPart(int from, int to) const
{
    // Levels are sliced to the part, and the evaluator's local index is shifted by from back to
    // the list position.
    const FilterGrouping::Node grouping = FilterGrouping::build(levels().mid(from, to - from));
    return FilterGrouping::evaluate(grouping, [this, from](int index) { return FilterMatcher::test(item(from + index), *this); });
}

QString TFilterList::BuildWhere() const
{
    return BuildWhere(FilterHooks::dialect().sql());
}

QString TFilterList::BuildWhere(const Engine::Dialect &dialect) const
{
    return BuildWhere([&dialect](const TFilteritem &condition, const TFilterList &list) {
        return FilterSql::conditionText(condition, list, dialect);
    });
}

QString TFilterList::BuildWhere(const ConditionWriter &writer) const
{
    const TFilterList &list = effective();
    QStringList parts;
    int from = 0;
    for (const int end : list.partEnds()) {
        parts << list.wherePart(from, end, writer);
        from = end;
    }
    // Each part's text goes to SqlDialect::joinConditions, so the parts are joined as wholes.
    return SqlDialect::joinConditions(parts);
}

std::function<bool()> TFilterList::preparedMatcher() const
{
    struct Prepared
    {
        std::shared_ptr<TFilterList> combined; // holds the combined list while the matcher lives
        const TFilterList *list = nullptr;
        std::vector<std::pair<int, FilterGrouping::Node>> parts;
    };
    auto prepared = std::make_shared<Prepared>();
    const TFilterList &list = effective();
    if (&list != this) {
        // The combined list moves from the cache into shared ownership, so later effective()
        // calls, which replace m_combined, cannot free the list the matcher reads. m_combined is
        // left empty. Otherwise the matcher holds a plain pointer to this list.
        prepared->combined = std::shared_ptr<TFilterList>(m_combined.release());
        prepared->list = prepared->combined.get();
    } else {
        prepared->list = this;
    }
    const QList<int> levels = prepared->list->levels();
    int from = 0;
    for (const int end : prepared->list->partEnds()) {
        // Each part's grouping is built once here, not on every call as in matchesPart.
        prepared->parts.emplace_back(from, FilterGrouping::build(levels.mid(from, end - from)));
        from = end;
    }
    return [prepared] {
        const TFilterList &list = *prepared->list;
        for (const auto &[from, grouping] : prepared->parts) {
            const int first = from;
            if (!FilterGrouping::evaluate(grouping, [&](int index) { return FilterMatcher::test(list.item(first + index), list); }))
                return false;
        }
        return true;
    };
}

QString TFilterList::wherePart(int from, int to, const ConditionWriter &writer) const
{
    const FilterGrouping::Node grouping = FilterGrouping::build(levels().mid(from, to - from));
    // Sliced as in matchesPart. The separators end in a carriage return, so each term starts a new
    // line of the SQL text.
    return FilterGrouping::text(
        grouping, [this, from, &writer](int index) { return writer(item(from + index), *this); },
        QStringLiteral(" AND \r"), QStringLiteral(" OR \r"));
}

bool TFilterList::HasConditions() const
{
    if (!isEmpty())
        return true;
    const TFilterList *restriction = FilterHooks::restrictionFor(m_dataset, m_tableName);
    return restriction && restriction != this && !restriction->isEmpty();
}

QStringList TFilterList::FieldNames(bool leaveOutCalculated) const
{
    // The filtered table can force calculated fields out unasked. A condition without a bound
    // field is never left out.
    leaveOutCalculated = leaveOutCalculated || (m_filterTable && m_filterTable->excludesCalculatedFilterFields());
    const TFilterList &list = effective();
    QStringList names;
    for (const auto &condition : list.m_items) {
        if (leaveOutCalculated && condition->field && condition->field->isCalculated())
            continue;
        // Lower-cased before the duplicate check: "Name" and "NAME" give the single entry "name".
        const QString name = condition->fieldName.toLower();
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names;
}

void TFilterList::SaveToIni(TIniMemo &ini, const QString &prefix) const
{
    // Only this list's own conditions are stored, never the combined list.
    FilterStorage::save(*this, ini, prefix);
}

void TFilterList::LoadFromIni(TIniMemo &ini, const QString &prefix, const std::function<bool(const QString &)> &isField)
{
    // Previous conditions go even if nothing loads; loaded ones pass through add, so a bound list
    // resolves their fields.
    clear();
    for (const TFilteritem &condition : FilterStorage::load(ini, prefix, m_dataset, m_tableName, isField))
        add(condition);
}

void TFilterList::EraseFromIni(TIniMemo &ini, const QString &prefix) const
{
    FilterStorage::erase(ini, prefix);
}
