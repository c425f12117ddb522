/*
 * Holds one lookup list in memory: its values in a fixed case-insensitive order, the other
 * simple-typed columns of each row, which rows are inactive, and the labels and access level shown
 * for the list. EnsureCurrent asks the shared revisions whether this copy is current and calls
 * load when it is not. load reads and sorts the rows outside the lock, swaps the result in under
 * the write lock, and then tells the revisions which revision it used. Readers take the read lock
 * and find rows through the firstRow index.
 */
#include "mainview/quil_table_cache.h"

#include "core/trace.h"
#include "database/catalog.h"
#include "mainview/lookup_table_info.h"
#include "mainview/quil_lookup_cache.h"
#include "mainview/quil_revisions.h"
#include "platform/engine/database.h"
#include "platform/engine/dataset.h"
#include "platform/engine/driver.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/field.h"
#include "recordsets/filter_table.h"

#include <QReadLocker>
#include <QWriteLocker>

#include <algorithm>
#include <numeric>

using Engine::FieldType;

namespace {

// Without regard to case first, then by the exact text, so that values equal
// but for case keep one fixed order whatever the database returned.
bool valueLess(const QString &a, const QString &b)
{
    // Example: "apple" and "Apple" fold equal, so the exact comparison decides, and "Apple" sorts
    // first because 'A' precedes 'a' in code-unit order.
    const int folded = FoldedText::compare(a, b);
    return folded < 0 || (folded == 0 && a < b);
}

QVariant emptyOfType(FieldType type)
{
    // FieldValue returns this for a null cell, so callers get an empty value of the column's kind
    // instead of an invalid QVariant: an empty string, false, integer 0 or 0.0.
    if (Engine::isTextType(type))
        return QString();
    if (type == FieldType::Boolean)
        return false;
    if (Engine::isIntegerType(type))
        return qlonglong(0);
    return 0.0;
}

// The label a field shows: its own display label, else one made from its name.
QString labelOfField(const Engine::Field &field)
{
    const QString label = field.displayLabel();
    // A display label equal to the field name, in any case, counts as unset, so a label is made
    // from the name instead.
    if (label.compare(field.fieldName(), Qt::CaseInsensitive) == 0)
        return TFilterTable::labelFromFieldName(field.fieldName());
    return label;
}

} // namespace

TQuilTableCache::TQuilTableCache(TQuilLookupCache &owner, const QString &tableName, const QString &physicalTable,
                                 bool shared)
    : m_owner(owner),
      m_name(tableName.toLower()),
      m_tableName(tableName),
      m_physicalTable(physicalTable),
      m_shared(shared),
      m_revision(owner.revisions().item(m_name)),
      m_level(LookupTableInfo::DefaultLevel)
{
    // applyLabels reads and writes the label members, so it always runs under the write lock.
    // m_revision above is bound to the revisions' item for the lower-case name.
    QWriteLocker lock(&m_lock);
    applyLabels();
}

TQuilTableCache::~TQuilTableCache() = default;

QString TQuilTableCache::ValueField() const
{
    QReadLocker lock(&m_lock);
    // The first field is the value column; the list is empty until the first load.
    return m_data.fields.isEmpty() ? QString() : m_data.fields.first().name;
}

QList<TQuilTableCache::TField> TQuilTableCache::Fields() const
{
    QReadLocker lock(&m_lock);
    return m_data.fields;
}

// --- Properties -----------------------------------------------------------------

QString TQuilTableCache::DisplayLabel() const
{
    QReadLocker lock(&m_lock);
    return m_displayLabel;
}

QString TQuilTableCache::FieldLabel() const
{
    QReadLocker lock(&m_lock);
    return m_fieldLabel;
}

QString TQuilTableCache::DefaultDisplayLabel() const
{
    QReadLocker lock(&m_lock);
    return m_defaultDisplayLabel;
}

QString TQuilTableCache::DefaultFieldLabel() const
{
    QReadLocker lock(&m_lock);
    return m_defaultFieldLabel;
}

int TQuilTableCache::DisplayType() const
{
    QReadLocker lock(&m_lock);
    return m_displayType;
}

int TQuilTableCache::AccessLevel() const
{
    QReadLocker lock(&m_lock);
    return m_level;
}

void TQuilTableCache::setLabels(const QString &label, const QString &fieldLabel)
{
    QWriteLocker lock(&m_lock);
    m_storedLabel = label.trimmed();
    m_storedFieldLabel = fieldLabel.trimmed();
    applyLabels();
}

void TQuilTableCache::setDisplayType(int displayType)
{
    QWriteLocker lock(&m_lock);
    m_displayType = displayType;
    applyLabels();
}

void TQuilTableCache::setAccessLevel(int level)
{
    QWriteLocker lock(&m_lock);
    // A level outside LevelUser..LevelSystem is not stored; DefaultLevel takes its place.
    m_level = (level >= LookupTableInfo::LevelUser && level <= LookupTableInfo::LevelSystem)
        ? level
        : LookupTableInfo::DefaultLevel;
}

void TQuilTableCache::SaveProperties()
{
    TIniMemo *settings = m_owner.settings();
    if (!settings)
        return;
    LookupTableInfo::TTableInfo info;
    {
        // Only the stored labels are written, not the shown ones. Defaults and labels taken from a
        // source field are therefore never saved.
        QReadLocker lock(&m_lock);
        info.level = m_level;
        info.displayType = m_displayType;
        info.label = m_storedLabel;
        info.fieldLabel = m_storedFieldLabel;
    }
    LookupTableInfo::write(*settings, m_tableName, info);
}

void TQuilTableCache::ReadProperties()
{
    TIniMemo *settings = m_owner.settings();
    // Without settings, the registered display type is kept and the other properties take the
    // defaults of TTableInfo.
    int registeredDisplayType = 0;
    {
        QReadLocker lock(&m_lock);
        registeredDisplayType = m_registeredDisplayType;
    }
    LookupTableInfo::TTableInfo info;
    info.displayType = registeredDisplayType;
    if (settings)
        info = LookupTableInfo::read(*settings, m_tableName, registeredDisplayType);
    // The settings are read outside the lock, and the results are then stored together under one
    // write lock.
    QWriteLocker lock(&m_lock);
    m_level = info.level;
    m_displayType = info.displayType;
    m_storedLabel = info.label;
    m_storedFieldLabel = info.fieldLabel;
    applyLabels();
}

void TQuilTableCache::setSource(const QString &fieldLabel, const QString &fieldName, const Engine::Dataset *dataset,
                                int displayType)
{
    QWriteLocker lock(&m_lock);
    m_registeredFieldLabel = fieldLabel.trimmed();
    m_sourceField = fieldName;
    m_sourceDataset = dataset;
    m_registeredDisplayType = displayType;
    // The registered display type also becomes the current one, and ReadProperties later uses it
    // as the fallback when reading the settings.
    m_displayType = displayType;
    applyLabels();
}

void TQuilTableCache::applyLabels()
{
    // The default label is made from the table name. The default field label prefers the label the
    // source registered.
    m_defaultDisplayLabel = TFilterTable::labelFromFieldName(m_tableName);
    m_defaultFieldLabel = m_registeredFieldLabel.isEmpty() ? m_defaultDisplayLabel : m_registeredFieldLabel;
    // Under display type 1 the labels follow the field the lookup serves, so
    // a renamed work-request field renames its list too.
    if (m_displayType == 1 && m_sourceDataset && !m_sourceField.isEmpty()) {
        // When the source field is not found, the stored or default labels apply, as they do under
        // other display types.
        if (const Engine::Field *field = m_sourceDataset->findField(m_sourceField)) {
            m_displayLabel = m_fieldLabel = labelOfField(*field);
            return;
        }
    }
    // Empty stored labels (setLabels trims them) mean the defaults.
    m_displayLabel = m_storedLabel.isEmpty() ? m_defaultDisplayLabel : m_storedLabel;
    m_fieldLabel = m_storedFieldLabel.isEmpty() ? m_defaultFieldLabel : m_storedFieldLabel;
}

// --- Loading --------------------------------------------------------------------

void TQuilTableCache::EnsureCurrent()
{
    TQuilRevisions &revisions = m_owner.revisions();
    // Within the minute after a check that found the cache current, this reads only the clock and
    // two atomics of the item bound at construction.
    const TQuilRevisions::TCheck check = revisions.IsCurrent(m_revision);
    if (check.current && IsLoaded())
        return;
    // A check that read the row hands its revision to load. Otherwise (answered from memory, or
    // not yet loaded) the row is read here, so Loaded records the revision that was current before
    // the rows were read.
    load(check.checked ? check.latest : revisions.readRevision(m_name));
}

void TQuilTableCache::ForceCheck(bool on)
{
    m_owner.revisions().ForceCheck(m_name, on);
}

void TQuilTableCache::CheckSoon()
{
    m_owner.revisions().checkSoon(m_name);
}

void TQuilTableCache::Reload()
{
    // Reload ignores the check window and always reads both the revision row and the table.
    load(m_owner.revisions().readRevision(m_name));
}

void TQuilTableCache::Touch()
{
    m_owner.revisions().Touch(m_name);
}

bool TQuilTableCache::IsLoaded() const
{
    return m_loaded;
}

QList<TQuilTableCache::TField> TQuilTableCache::listFields() const
{
    // Fields whose type isSimpleType rejects are left out of the cache.
    const Engine::TableDef &def = m_owner.database()->describeTable(m_physicalTable);
    QList<TField> fields;
    for (int i = 0; i < def.fields.size(); ++i) {
        const Engine::FieldDef &field = def.fields.at(i);
        // A shared table's first field names the lookup: it is the same in every row.
        if (m_shared && i == 0)
            continue;
        if (Engine::isSimpleType(field.type))
            fields.append({field.name, field.type});
    }
    // A table with no usable field cannot serve as a list, so this throws instead of leaving an
    // empty cache.
    if (fields.isEmpty())
        throw Engine::EngineError(Engine::ErrorCode::FieldNotFound,
                                  QStringLiteral("The lookup table %1 has no field for its values.").arg(m_physicalTable));
    return fields;
}

void TQuilTableCache::load(double revision)
{
    // m_loadMutex lets only one load run at a time, while readers keep using the old data under
    // m_lock until the swap.
    QMutexLocker loading(&m_loadMutex);
    TData data;
    int expectedRows = 0;
    {
        // The previous field list is reused, and the previous row count sizes the new containers
        // in advance.
        QReadLocker lock(&m_lock);
        data.fields = m_data.fields;
        expectedRows = int(m_data.values.size());
    }
    // The embedded database may have been restructured by another client; the
    // definition is cached by the database, so asking again costs nothing.
    if (data.fields.isEmpty() || m_owner.database()->backend() == Engine::Backend::SQLite)
        data.fields = listFields();
    // readRows fills the rows in the database's order. order then sorts them by valueLess, so
    // values equal but for case end up next to each other for findRow.
    readRows(data, expectedRows);
    order(data);

    const int columns = int(data.fields.size());
    // Field names are indexed in lower case for FieldValue; index 0 is the value column.
    for (int c = 0; c < columns; ++c)
        data.fieldIndex.insert(data.fields.at(c).name.toLower(), c);
    const int rows = int(data.values.size());
    // Each row goes to exactly one of active and inactive, and both keep the sorted order.
    data.active.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        const QString &value = data.values.at(r);
        (data.inactiveFlags[size_t(r)] ? data.inactive : data.active).append(value);
    }

    // The index is built from the sorted values, and findRow starts its scan at the row it
    // returns.
    data.firstRow.build(data.values);

    {
        QWriteLocker lock(&m_lock);
        // The new data replaces the old in one move under the write lock, so readers see either
        // the old list or the new one, never a mix.
        m_data = std::move(data);
        m_loaded = true;
    }
    // Loaded comes after the swap, so the revisions never count the cache current before its data
    // is in place.
    m_owner.revisions().Loaded(m_revision, revision);
}

void TQuilTableCache::readRows(TData &data, int expectedRows) const
{
    Engine::Database &database = *m_owner.database();
    const TFieldNames &f = m_owner.catalog().fields();
    QStringList names;
    for (int c = 0; c < data.fields.size(); ++c) {
        // Each name passes checkedIdentifier before it goes into the SQL. The inactive column is
        // found by its catalog name, in any case.
        names << Engine::checkedIdentifier(data.fields.at(c).name);
        if (data.fields.at(c).name.compare(f.inactive, Qt::CaseInsensitive) == 0)
            data.inactiveField = c;
    }
    QString sql = QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
        + Engine::checkedIdentifier(m_physicalTable);
    if (m_shared)
        sql += QStringLiteral(" WHERE ") + Engine::checkedIdentifier(f.lookupTable) + QStringLiteral(" = ?");
    // The dialect orders the first column without regard to case. order() still re-sorts when that
    // collation disagrees with valueLess.
    sql += QStringLiteral(" ORDER BY ") + database.dialect().caseInsensitive(names.first());

    const int columns = int(names.size());
    if (expectedRows > 0) {
        data.values.reserve(expectedRows);
        // cells holds columns-1 entries per row, row after row, because column 0 goes to values.
        // Example: 3 fields and 10 expected rows reserve 20 cells.
        data.cells.reserve(size_t(expectedRows) * size_t(columns - 1));
        data.inactiveFlags.reserve(size_t(expectedRows));
    }
    const std::shared_ptr<Engine::Statement> held = database.statement(sql);
    Engine::Statement &statement = *held;
    try {
        // A shared table holds many lookups, so the lower-case lookup name is bound to pick out
        // this one's rows.
        if (m_shared)
            statement.bind(0, m_name, FieldType::String);
        statement.execute();
        while (statement.next()) {
            // A null value becomes an empty string, which findRow never matches.
            data.values.append(statement.isNull(0) ? QString() : statement.value(0).toString());
            bool inactive = false;
            for (int c = 1; c < columns; ++c) {
                // Null cells stay invalid QVariants here; FieldValue later turns them into typed
                // empty values.
                data.cells.push_back(statement.isNull(c) ? QVariant() : statement.value(c));
                if (c == data.inactiveField)
                    inactive = data.cells.back().toLongLong() != 0;
            }
            data.inactiveFlags.push_back(inactive);
        }
    } catch (...) {
        // The statement is shared, so it is reset on the throwing path as well as after the loop.
        statement.reset();
        throw;
    }
    statement.reset();
}

void TQuilTableCache::order(TData &data)
{
    const int rows = int(data.values.size());
    // A list that already arrives in order costs only this one linear pass.
    if (std::is_sorted(data.values.cbegin(), data.values.cend(), valueLess))
        return;
    // The database's order differs from ours (its collation, or values equal
    // but for case): put the rows in ours.
    std::vector<int> permutation(static_cast<size_t>(rows));
    std::iota(permutation.begin(), permutation.end(), 0);
    // stable_sort keeps the database's order among rows that valueLess holds equal, which happens
    // only for identical text.
    std::stable_sort(permutation.begin(), permutation.end(),
                     [&](int a, int b) { return valueLess(data.values.at(a), data.values.at(b)); });
    // Example: 4 fields give 3 cells per row, so the cells of row 2 start at index 6.
    const size_t columns = size_t(data.fields.size()) - 1; // in `cells`
    TData sorted;
    sorted.cells.reserve(data.cells.size());
    sorted.values.reserve(rows);
    sorted.inactiveFlags.reserve(size_t(rows));
    for (int from : permutation) {
        for (size_t c = 0; c < columns; ++c)
            sorted.cells.push_back(std::move(data.cells[size_t(from) * columns + c]));
        sorted.values.append(data.values.at(from));
        sorted.inactiveFlags.push_back(data.inactiveFlags[size_t(from)]);
    }
    data.cells = std::move(sorted.cells);
    data.values = std::move(sorted.values);
    data.inactiveFlags = std::move(sorted.inactiveFlags);
}

// --- Values ---------------------------------------------------------------------

void TQuilTableCache::Values(QStringList &list, int mode) const
{
    QReadLocker lock(&m_lock);
    switch (mode) {
    case ActiveValues:
        // QStringList copies share their data, so the assignment is cheap while the read lock is
        // held.
        list = m_data.active;
        break;
    case InactiveValues:
        list = m_data.inactive;
        break;
    default:
        list = m_data.values;
        break;
    }
}

QStringList TQuilTableCache::Values(int mode) const
{
    QStringList list;
    Values(list, mode);
    return list;
}

int TQuilTableCache::Count() const
{
    QReadLocker lock(&m_lock);
    return int(m_data.values.size());
}

int TQuilTableCache::findRow(QStringView value, int mode) const
{
    // findRow reads m_data without locking, so its callers hold the read lock. An empty value
    // never matches.
    if (value.isEmpty())
        return -1;
    const int first = m_data.firstRow.find(value);
    if (first < 0)
        return -1;
    // Values equal but for case stand next to each other.
    const int rows = int(m_data.values.size());
    int fallback = -1;
    // The scan walks the block of case-folded matches that begins at first. ActiveValues and
    // AllValues prefer an active row, and InactiveValues an inactive one. Example: with "Red"
    // inactive followed by "red" active, AllValues returns the "red" row; if both were inactive,
    // it returns the "Red" row as the fallback.
    for (int r = first; r < rows; ++r) {
        if (r != first && !FoldedText::equal(m_data.values.at(r), value))
            break;
        const bool inactive = m_data.inactiveFlags[size_t(r)];
        if (mode == ActiveValues ? !inactive : mode == InactiveValues ? inactive : !inactive)
            return r;
        if (mode == AllValues && fallback < 0)
            fallback = r;
    }
    return fallback;
}

int TQuilTableCache::findValue(QStringView value, QString *storedText) const
{
    QReadLocker lock(&m_lock);
    const int row = findRow(value, AllValues);
    if (row < 0)
        return -1;
    if (storedText)
        *storedText = m_data.values.at(row);
    // The result is -1 when the value is absent, 0 for an active row and 1 for an inactive one.
    // storedText receives the value as stored, with its own case.
    return m_data.inactiveFlags[size_t(row)] ? 1 : 0;
}

TQuilTableCache::TValueState TQuilTableCache::ValueState(const QString &value, int mode) const
{
    QReadLocker lock(&m_lock);
    const int row = findRow(value, mode);
    // An unknown value gives a default-constructed TValueState.
    if (row < 0)
        return {};
    return {m_data.values.at(row), bool(m_data.inactiveFlags[size_t(row)])};
}

QVariant TQuilTableCache::FieldValue(const QString &value, const QString &fieldName, const QVariant &defaultValue) const
{
    QReadLocker lock(&m_lock);
    const int row = findRow(value, AllValues);
    // Field names match without regard to case through the lower-case index.
    const auto column = m_data.fieldIndex.constFind(fieldName.toLower());
    if (row < 0 || column == m_data.fieldIndex.cend())
        return defaultValue;
    // Column 0 is the value itself, which is kept in values rather than in cells.
    if (column.value() == 0)
        return m_data.values.at(row);
    const size_t perRow = size_t(m_data.fields.size()) - 1;
    // The cell sits at row * (fields - 1) + column - 1.
    const QVariant &cell = m_data.cells[size_t(row) * perRow + size_t(column.value()) - 1];
    return cell.isNull() ? emptyOfType(m_data.fields.at(column.value()).type) : cell;
}
