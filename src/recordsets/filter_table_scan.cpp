// The scan of a filtered table: the candidate records are read once by a
// filter query that selects only the columns needed, each is tested in
// memory, and the identifiers of the matching ones are kept with their sort
// keys and sorted once. Servers select the candidates with the definition's
// own WHERE clause; the embedded database with a pre-selection that lets
// through at least every matching record.

#include "recordsets/filter_table.h"

#include "core/trace.h"
#include "database/sql_dialect.h"
#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/field.h"
#include "platform/engine/keyset_sql.h"
#include "recordsets/filter_query.h"
#include "recordsets/filter_sort_key.h"
#include "recordsets/filter_table_hooks.h"
#include "recordsets/filter_table_rows.h"

#include <QScopeGuard>

using Engine::FieldType;

// Does nothing on an inactive table; otherwise calls checkBrowseMode before the key list is
// rebuilt, then moves to the first record and reports that the whole data set has changed.
void TFilterTable::Scan()
{
    if (!isActive())
        return;
    checkBrowseMode();
    runScan();
    first();
    dataSetChanged();
}

void TFilterTable::runScan()
{
    // A second request while a scan runs is traced and ignored, so the key list the running loop
    // is appending to is not cleared under it.
    if (m_scanRunning) {
        trace(QStringLiteral("Collision"), QStringLiteral("Table scan requested while scanning in progress"));
        return;
    }
    m_scanRunning = true;
    m_scanning = true;
    if (SetOwnerEnabled)
        SetOwnerEnabled(false);
    // Resets both flags and re-enables the owner on every way out, including when the catch below
    // rethrows.
    const auto finished = qScopeGuard([&] {
        m_scanRunning = false;
        m_scanning = false;
        if (SetOwnerEnabled)
            SetOwnerEnabled(true);
    });
    try {
        // The identifier kind chosen here later decides, in scanCandidates and keyMakerFor,
        // whether ids are stored as integers or as comma-joined key text.
        m_keys.clear(integerIds() ? TKeyList::IdKind::Integer : TKeyList::IdKind::Text);
        m_rows->clear();
        m_keyPosition = -1;
        bindFilter();
        setFieldTags();
        carryDefinitionFields();
        m_progress = 0;
        forgetCounts();
        // The count comes first: it is the progress total, it sizes the key list, and when it is 0
        // no filter query is opened. OnPercentStart then never fires, while OnPercentChange,
        // OnPercentStop and AfterScan still do.
        const qint64 total = countRecords();
        m_progressTotal = total;
        fireNotify(BeforeScan);
        // The highest change number is read before any candidate is.
        if (ChangeTable)
            m_lastChange = changeNumberMax();
        // Key-list mode is set even when there are no records, so an empty scan still leaves an
        // empty key list in use.
        m_keyListMode = true;
        if (total > 0) {
            disableControls();
            // Controls are enabled again even when reading or sorting throws.
            const auto enable = qScopeGuard([this] { enableControls(); });
            m_progress = 0;
            fireNotify(OnPercentStart);
            scanCandidates(total);
            // Keys are appended unsorted during the read and sorted once here.
            m_keys.sort();
        }
        fireNotify(OnPercentChange);
        fireNotify(OnPercentStop);
        fireNotify(AfterScan);
    } catch (const KestError &error) {
        trace(QStringLiteral("Database Error"), error.message());
        throw;
    }
}

// The fields the definition reads and the columns a list shows: pages carry
// them, so testing, sorting and showing records never goes back for a field.
void TFilterTable::carryDefinitionFields()
{
    // The names may repeat or be unknown. Unknown names and calculated fields are skipped, since
    // only stored fields have positions.
    QList<int> positions;
    QStringList names = definitionFieldNames() + m_filter->FieldNames() + visibleColumns();
    // What calculated fields are computed from, so computing them never goes back for a field.
    if (const auto &dependencies = FilterTableHooks::hooks().fieldDependencies) {
        for (const auto &field : fields()) {
            if (field->isCalculated())
                names << dependencies(tableName(), field->fieldName());
        }
    }
    for (const QString &name : std::as_const(names)) {
        const Engine::Field *field = findField(name);
        if (field && !field->isCalculated())
            positions << field->index();
    }
    carryFields(positions);
}

// Index fields, the first field, the identifier, the sort fields and the
// filter's fields (range conditions and restriction included).
QStringList TFilterTable::definitionFieldNames() const
{
    // The list may hold the same field several times; filterQueryColumns removes the repeats. Sort
    // fields count only when m_sortOrFilter is set.
    QStringList names = indexFields();
    if (fieldCount() > 0)
        names << field(0)->fieldName();
    if (m_idField)
        names << m_idField->fieldName();
    names << keyFields();
    if (m_sortOrFilter)
        names << Sorts;
    names << activeFilter().FieldNames();
    return names;
}

// Turns wanted names into a column list, adding what calculated fields depend on. Unknown names
// are dropped and repeats removed case-insensitively. Stored fields are appended to defs and
// calculated ones to calculated, neither of which is cleared first. For example, wanted "b", "A",
// "a" and "calc", where calc depends on "c", gives the columns "A, b, c" and the calculated list
// "calc".
QString TFilterTable::filterQueryColumns(const QStringList &wanted, QList<Engine::FieldDef> &defs,
                                        QStringList &calculated, bool firstFieldFirst) const
{
    QStringList names;
    const auto addName = [&](const QString &name) {
        const Engine::Field *field = findField(name);
        if (!field)
            return;
        for (const QString &present : std::as_const(names)) {
            if (present.compare(field->fieldName(), Qt::CaseInsensitive) == 0)
                return;
        }
        names << field->fieldName();
    };
    for (const QString &name : wanted) {
        addName(name);
        const Engine::Field *field = findField(name);
        if (field && field->isCalculated()) {
            if (const auto &dependencies = FilterTableHooks::hooks().fieldDependencies) {
                for (const QString &needed : dependencies(tableName(), field->fieldName()))
                    addName(needed);
            }
        }
    }
    // Sorting case-insensitively gives the same column order whatever order the names came in.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // The first field is put at the front even when it was not asked for.
    if (firstFieldFirst && fieldCount() > 0) {
        const QString first = field(0)->fieldName();
        names.removeAll(first);
        names.prepend(first);
    }
    QStringList columns;
    for (const QString &name : std::as_const(names)) {
        const Engine::Field *field = findField(name);
        // Never null: only names of fields that were found reach this list.
        if (field->isCalculated()) {
            calculated << name;
            continue;
        }
        // A stored field with no matching definition in storedFieldDefs is left out of the columns
        // without notice.
        for (const Engine::FieldDef &def : storedFieldDefs()) {
            if (def.name.compare(name, Qt::CaseInsensitive) == 0) {
                defs << def;
                columns << def.name;
                break;
            }
        }
    }
    return columns.join(QLatin1String(", "));
}

Engine::SqlPiece TFilterTable::candidateCondition(const TFilterList &filter) const
{
    // The bound values and types come from the range piece; the filter adds only text, joined to
    // it as one more condition.
    Engine::SqlPiece where = rangeCondition(); // the table's own range; an emulated one is in the filter
    const QString text = filterWhere(filter);
    if (!text.isEmpty())
        where.text = SqlDialect::joinConditions(where.text, text);
    return where;
}

QString TFilterTable::openFilterQuery(TFilterQuery &query, const QStringList &fieldNames, const Engine::SqlPiece &where,
                                      const QString &tail, bool distinct) const
{
    QList<Engine::FieldDef> defs;
    QStringList calculated;
    // Distinct rows are rows of the fields asked for, without the identifier.
    const QString columns = filterQueryColumns(fieldNames, defs, calculated, !distinct);
    for (const QString &name : std::as_const(calculated)) {
        const Engine::Field *field = findField(name);
        query.addCalculatedField(field->fieldName(), field->dataType(), field->size());
    }
    // The queryOpen hook runs only when the query has calculated fields to compute.
    query.CalcFields = !calculated.isEmpty();
    if (query.CalcFields) {
        if (const auto &hook = FilterTableHooks::hooks().queryOpen)
            hook(query, tableName());
    }
    QString sql = QStringLiteral("SELECT %1%2 FROM %3")
                      .arg(distinct ? QStringLiteral("DISTINCT ") : QString(), columns, tableName());
    // WHERE is added only when there is a condition; the tail, such as an ORDER BY, is appended as
    // it is given.
    if (!where.text.isEmpty())
        sql += QStringLiteral(" WHERE \r") + where.text;
    sql += tail;
    query.setSql(sql, defs, where.values, where.types);
    query.open();
    return sql;
}

void TFilterTable::scanCandidates(qint64 total)
{
    TFilterQuery query(this);
    const TFilterList &filter = activeFilter();
    const QString sql = openFilterQuery(query, definitionFieldNames(), candidateCondition(filter));
    trace(QStringLiteral("Filter Query"), sql);
    trace(QStringLiteral("Filter Query"),
          QStringLiteral("RecordCount=%1, PFilters.count=%2").arg(total).arg(filter.count()));

    // The filter is copied and the copy is bound to this query, so the active filter keeps its own
    // binding.
    TFilterList scanFilter(filter);
    scanFilter.Bind(&query);
    // With no conditions and no emulated range there is no matcher, and every candidate read is
    // kept.
    const std::function<bool()> matches =
        scanFilter.HasConditions() || emulatedRangeConditions() ? scanFilter.preparedMatcher() : std::function<bool()>();
    const KeyMaker keyMaker = keyMakerFor(query);
    // Reserves room for the counted total, at the key width computed from the query's fields.
    m_keys.reserve(total, keyMaker.width);

    std::string key;
    const bool integerKeys = m_keys.idKind() == TKeyList::IdKind::Integer;
    const Engine::Field *id = query.findField(m_idField->fieldName());
    for (; !query.eof(); query.next()) {
        // Progress counts every candidate read, whether or not it matches.
        ++m_progress;
        if (OnPercentChange)
            OnPercentChange(*this);
        if (matches && !matches())
            continue;
        // One buffer is reused for every record, and each key starts empty.
        key.clear();
        keyMaker.append(key);
        if (integerKeys)
            m_keys.append(key, id->asInteger());
        else
            m_keys.append(key, textIdOf(query));
    }
    query.close();
}

// The sort fields of the record set as the dataset has them (for a table
// keyed by text without sorts: its key fields), and how wide their keys are.
TFilterTable::KeyMaker TFilterTable::keyMakerFor(const Engine::Dataset &dataset) const
{
    // For example, a String sort field of size 30 and display width 40 followed by an Integer
    // field gives a width of 40 + NumberWidth. Sort fields the dataset lacks are skipped and add
    // nothing to the width.
    KeyMaker maker;
    QStringList names = m_sortOrFilter ? Sorts : QStringList();
    if (names.isEmpty() && m_keys.idKind() == TKeyList::IdKind::Text)
        names = keyFields();
    for (const QString &name : std::as_const(names)) {
        const Engine::Field *field = dataset.findField(name);
        if (!field)
            continue;
        // Fields listed in DateFields, matched case-insensitively, are keyed as dates.
        const bool dates = DateFields.contains(field->fieldName(), Qt::CaseInsensitive);
        maker.fields.push_back({field, dates});
        maker.width += field->dataType() == FieldType::String ? std::max(field->size(), field->displayWidth())
                                                              : FilterSortKey::NumberWidth;
    }
    return maker;
}

void TFilterTable::KeyMaker::append(std::string &key) const
{
    for (const auto &[field, dates] : fields)
        FilterSortKey::append(key, *field, dates);
}

QString TFilterTable::textIdOf(const Engine::Dataset &dataset) const
{
    // The key field values are joined with commas in key field order, so the values "7" and "x"
    // give the id "7,x".
    QStringList parts;
    for (const QString &name : keyFields())
        parts << dataset.fieldByName(name)->asString();
    return parts.join(u',');
}

qint64 TFilterTable::changeNumberMax()
{
    // Without a change table, or with no change field name, there is no change number and the
    // result is 0.
    if (!ChangeTable || ChangeFieldName.isEmpty())
        return 0;
    // The change table may live in its own database; without one, this table's database is used.
    Engine::Database *changes = ChangeTable->database() ? ChangeTable->database() : database();
    const QString sql = QStringLiteral("SELECT MAX(%1) FROM %2")
                            .arg(Engine::checkedIdentifier(ChangeFieldName), Engine::checkedIdentifier(ChangeTable->tableName()));
    trace(QStringLiteral("Change Query: "), sql);
    // The shared pointer keeps the statement alive while the reference is in use.
    const std::shared_ptr<Engine::Statement> held = changes->statement(sql);
    Engine::Statement &statement = *held;
    qint64 last = 0;
    try {
        statement.execute();
        if (statement.next())
            last = statement.value(0).toLongLong();
    } catch (...) {
        // The statement is reset on both the failing and the normal path before the error or
        // result leaves.
        statement.reset();
        throw;
    }
    statement.reset();
    trace(QStringLiteral("Last Change="), QString::number(last));
    return last;
}
