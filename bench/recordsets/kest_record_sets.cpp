/*
 * Builds TFilterTable record sets on the work-request table for the system side of the benchmark.
 * Each open method makes a table through newTable, applies an OpenRecords definition and opens it,
 * and the caller owns the result. calculatedFields returns lambdas capturing this, which run under
 * calculated-field hooks built by calculatedFieldHooks. The tree page's table and its hook scope
 * live in mutable members between calls and are rebuilt when the user changes.
 */
#include "kest_record_sets.h"

#include "open_records.h"

#include "common/field_totals.h"

#include "core/day_number.h"
#include "database/catalog.h"
#include "mainview/quil_lookup_cache.h"
#include "mainview/quil_table_cache.h"
#include "recordsets/catalog_open_handler.h"
#include "recordsets/filter_list.h"
#include "recordsets/filter_table.h"
#include "recordsets/filter_table_hooks.h"

KestRecordSets::KestRecordSets(Engine::Database *database, const TCatalog &catalog)
    : m_database(database), m_catalog(catalog), m_layout(logLayout(catalog))
{
}

KestRecordSets::~KestRecordSets()
{
    // The tree page's table goes before the hooks it was opened under.
    m_treeTable.reset();
    m_treeHooks.reset();
}

std::unique_ptr<TFilterTable> KestRecordSets::newTable() const
{
    // Every table uses the layout's table name, taken from the catalog once at construction.
    return std::make_unique<TFilterTable>(m_database, m_layout.table.name);
}

std::unique_ptr<TFilterTable> KestRecordSets::openOpenRecords() const
{
    std::unique_ptr<TFilterTable> table = newTable();
    OpenRecords::define(*table, m_catalog);
    table->open();
    return table;
}

std::unique_ptr<TFilterTable> KestRecordSets::openSortedOnly() const
{
    std::unique_ptr<TFilterTable> table = newTable();
    OpenRecords::defineSortedOnly(*table, m_catalog);
    table->open();
    return table;
}

std::unique_ptr<TFilterTable> KestRecordSets::openPlain() const
{
    std::unique_ptr<TFilterTable> table = newTable();
    table->open();
    return table;
}

QList<qint64> KestRecordSets::keyListIds(const TFilterTable &table)
{
    // Identifiers come out in key-list order, so the result follows whatever sort and filter the
    // table was opened with.
    const TKeyList &keys = table.keyList();
    QList<qint64> ids;
    ids.reserve(keys.size());
    for (int i = 0; i < keys.size(); ++i)
        ids.append(keys.identifier(i).toLongLong());
    return ids;
}

QList<qint64> KestRecordSets::openRecordIds() const
{
    const std::unique_ptr<TFilterTable> table = openOpenRecords();
    QList<qint64> ids = keyListIds(*table);
    // The ids are collected before the table is closed and destroyed at the end of the scope.
    table->close();
    return ids;
}

void KestRecordSets::readFirstPage(int rows, ReadTotals &totals) const
{
    // The list fields are the window's columns.
    std::unique_ptr<TFilterTable> table = newTable();
    table->Columns = m_layout.scanFields;
    table->open();
    // Fields are looked up once after open, in scanFields order, so the row loop only reads
    // values.
    QList<const Engine::Field *> fields;
    for (const QString &name : std::as_const(m_layout.scanFields))
        fields.append(table->fieldByName(name));
    table->first();
    // Stops at `rows` or at the end of the table, whichever comes first; with `rows` of zero the
    // table is still opened and closed.
    for (int row = 0; row < rows && !table->eof(); ++row) {
        ++totals.rows;
        for (const Engine::Field *field : std::as_const(fields))
            addFieldValue(*field, totals);
        table->next();
    }
    table->close();
}

// The filtered-table hooks start-up installs for the calculated fields, on
// the given day and for the given user; delivery dates come from the Target
// lookup's cache, as in the client.
FilterTableHooks::Hooks KestRecordSets::calculatedFieldHooks(const QDate &today, const QString &userId) const
{
    // The lookup cache is made on first use and kept for the object's life, so every later hook
    // set reads the same Target cache.
    if (!m_lookups)
        m_lookups = std::make_unique<TQuilLookupCache>(m_database, m_catalog);
    TQuilTableCache *targets = m_lookups->CacheFor(m_catalog.tableName(CatalogTable::Target));
    WorkRequestFields::TContext context;
    context.catalog = &m_catalog;
    // The clock is pinned to noon of the given day, so every calculation in the run compares with
    // the same moment.
    context.clock = [today] { return QDateTime(today, QTime(12, 0)); };
    context.userId = [userId] { return userId; };
    const QString deliveryDate = m_catalog.fields().deliveryDate;
    // Returns an empty date when there is no Target cache or the row has no delivery date.
    // Otherwise the stored day number is converted to a date. EnsureCurrent runs before each read.
    context.deliveryDates = [targets, deliveryDate](const QString &target) -> QDate {
        if (!targets)
            return {};
        targets->EnsureCurrent();
        const QVariant date = targets->FieldValue(target, deliveryDate);
        return date.isNull() ? QDate() : DayNumber::toDateTime(date.toDouble()).date();
    };
    FilterTableHooks::Hooks hooks = FilterTableHooks::hooks();
    CatalogOpenHandler::addTo(hooks, context);
    return hooks;
}

CalculatedFieldsKestSide KestRecordSets::calculatedFields() const
{
    const TFieldNames &f = m_catalog.fields();
    CalculatedFieldsKestSide side;
    // "All Open Records" with a filter on the overdue mark, sorted by due date.
    side.overdueIds = [this, &f](const QDate &today) {
        // The scope is held for the whole body, so the table opens and builds its key list under
        // the calculated-field hooks for that day, with an empty user.
        const FilterTableHooks::Scope hooks(calculatedFieldHooks(today, QString()));
        std::unique_ptr<TFilterTable> table = newTable();
        OpenRecords::define(*table, m_catalog);
        table->filter().AddValue(f.overdue, QStringLiteral("1"))->matchWhole = true;
        // Identifier after due date makes the order total, so ties come out as in the raw query's
        // ORDER BY due_date, id.
        table->Sorts = {f.dueDate, f.id};
        table->open();
        QList<qint64> ids = keyListIds(*table);
        table->close();
        return ids;
    };
    // The first page of "All Open Records" by identifier showing the child
    // count, effort total, discussion and flag: the record set is open (its
    // scan is the open_sorted_filtered case), and each page is read afresh
    // as a grid's refresh reads it.
    side.treePage = [this, &f](int rows, const QString &userId) {
        // The set is rebuilt on first use or when the user changes. Its hooks take today's real
        // date, not a parameter.
        if (!m_treeTable || m_treeUser != userId) {
            m_treeHooks = std::make_unique<FilterTableHooks::Scope>(calculatedFieldHooks(QDate::currentDate(), userId));
            m_treeTable = newTable();
            OpenRecords::define(*m_treeTable, m_catalog);
            m_treeTable->Sorts = {f.id};
            m_treeTable->Columns = {f.id, f.children, f.totEstEffort, f.discuss, f.flag};
            m_treeTable->open();
            m_treeTable->ApplyColumns();
            m_treeUser = userId;
        }
        TFilterTable &table = *m_treeTable;
        // Each call goes back to the first row and refreshes before reading, and the fields are
        // looked up again after the refresh.
        table.first();
        table.refresh();
        const Engine::Field *id = table.fieldByName(f.id);
        const Engine::Field *children = table.fieldByName(f.children);
        const Engine::Field *estimate = table.fieldByName(f.totEstEffort);
        const Engine::Field *discuss = table.fieldByName(f.discuss);
        const Engine::Field *flag = table.fieldByName(f.flag);
        QList<TreePageRow> page;
        for (int row = 0; row < rows && !table.eof(); ++row) {
            // Discussion and flag are narrowed to int to fit TreePageRow.
            page.append({id->asInteger(), children->asInteger(), estimate->asFloat(), int(discuss->asInteger()),
                         int(flag->asInteger())});
            table.next();
        }
        return page;
    };
    return side;
}
