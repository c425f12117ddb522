/*
 * Holds the Data Properties dialog's edits of a filtered record set as working copies and writes
 * them back in one step. load copies the table's sorts, filter, visible columns and base set and
 * clears the change mask. Each editing method checks its input against the table's fields, alters
 * a copy and sets a bit in m_changes only when that copy changed. apply writes the copies to the
 * table and reads it again when sorts, filter or base set changed. It then hands any crosstab
 * definition back through its callback and sends the owner one message, while confirmLeave asks
 * the user before pending bits are applied or dropped.
 */
#include "recordsets/data_properties.h"

#include "core/kest_error.h"
#include "core/message_box.h"
#include "core/window_message.h"
#include "database/catalog_field_marks.h"
#include "platform/engine/field.h"
#include "recordsets/base_sets.h"
#include "recordsets/filter_table.h"

#include <QScopeGuard>

#include <utility>

namespace {

// A function-local static, so the provider installed by setDefaultColumns is shared by every
// instance and starts empty; while it is empty, defaultColumns falls back to table order.
TDataProperties::DefaultColumns &defaultColumnsProvider()
{
    static TDataProperties::DefaultColumns provider;
    return provider;
}

// Empty until setUserName is called; apply then passes an empty user name to SelectBaseSet.
TDataProperties::UserName &userNameProvider()
{
    static TDataProperties::UserName provider;
    return provider;
}

// Whether `order` holds exactly the names of `list`, in any order.
bool samePermutation(const QStringList &list, const QStringList &order)
{
    // Both copies are sorted and compared entry by entry, case-insensitively, so duplicates count:
    // {A, a} against {A, B} gives false because the entries at index 1 differ.
    if (list.size() != order.size())
        return false;
    QStringList sortedList = list;
    QStringList sortedOrder = order;
    sortedList.sort(Qt::CaseInsensitive);
    sortedOrder.sort(Qt::CaseInsensitive);
    for (int i = 0; i < sortedList.size(); ++i) {
        if (sortedList.at(i).compare(sortedOrder.at(i), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

void moveWithin(QStringList &list, int from, int to)
{
    // Out-of-range indexes and a move onto the same place are ignored; callers detect a real move
    // by comparing a snapshot of the list.
    if (from < 0 || from >= list.size() || to < 0 || to >= list.size() || from == to)
        return;
    list.move(from, to);
}

} // namespace

void TDataProperties::setDefaultColumns(DefaultColumns provider)
{
    defaultColumnsProvider() = std::move(provider);
}

void TDataProperties::setUserName(UserName provider)
{
    userNameProvider() = std::move(provider);
}

// Resets every page before reading, so re-targeting never carries edits over; with a null table
// every page stays empty and m_baseSet stays -1. The crosstab is copied, so edits reach the
// caller's definition only in apply.
void TDataProperties::load(QObject *owner, const QString &title, TFilterTable *table, QStringList *sharedColumns,
                           TCrosstabTableDef *crosstab)
{
    m_owner = owner;
    m_title = title;
    m_table = table;
    m_sharedColumns = sharedColumns;
    m_crosstab = crosstab;
    m_changes = 0;
    m_sorts.clear();
    m_filter = TFilterList();
    m_columns.clear();
    m_baseSet = -1;
    m_crosstabEdit = crosstab ? *crosstab : TCrosstabTableDef();
    if (!table)
        return;
    // Names as the open table spells them (servers may fold their case).
    for (const QString &name : std::as_const(table->Sorts)) {
        // A sort naming no field of the table is kept under its stored name; names differing only
        // in case are added once.
        const Engine::Field *field = fieldOf(name);
        const QString spelled = field ? field->fieldName() : name;
        if (!m_sorts.contains(spelled, Qt::CaseInsensitive))
            m_sorts << spelled;
    }
    // The copy keeps the binding, so conditions show the fields' labels.
    m_filter = table->filter();
    for (const QString &name : table->visibleColumns()) {
        // Only names that resolve to a field of the table become columns, stored in the table's
        // spelling.
        if (fieldOf(name) && !m_columns.contains(name, Qt::CaseInsensitive))
            m_columns << fieldOf(name)->fieldName();
    }
    m_baseSet = BaseSetOf(*table);
}

Engine::Field *TDataProperties::fieldOf(const QString &name) const
{
    return m_table ? m_table->findField(name) : nullptr;
}

// Fields of simple types that grids may show.
bool TDataProperties::listable(const QString &name) const
{
    const Engine::Field *field = fieldOf(name);
    return field && Engine::isSimpleType(field->dataType()) && !(field->tag() & FieldTags::Hidden);
}

QString TDataProperties::fieldLabel(const Engine::Field *field, const QString &name)
{
    return field ? field->displayLabel() : name;
}

QString TDataProperties::label(const QString &fieldName) const
{
    return fieldLabel(fieldOf(fieldName), fieldName);
}

// ---------------------------------------------------------------- sorts

QStringList TDataProperties::sortTexts() const
{
    QStringList texts;
    // The first entry reads "Sort by" and each later one "then sort by", followed by the field's
    // display label in quotes.
    for (int i = 0; i < m_sorts.size(); ++i)
        texts << (i == 0 ? QStringLiteral("Sort by  \"") : QStringLiteral("then sort by  \"")) + label(m_sorts.at(i))
                + u'"';
    return texts;
}

QStringList TDataProperties::availableSortFields() const
{
    QStringList fields;
    // Sort fields are offered from the chosen columns in column order, not from the whole table.
    for (const QString &name : m_columns) {
        if (listable(name) && !m_sorts.contains(name, Qt::CaseInsensitive))
            fields << name;
    }
    return fields;
}

bool TDataProperties::addSort(const QString &fieldName, int after)
{
    const Engine::Field *field = fieldOf(fieldName);
    // Here only the simple type is checked, not the Hidden tag that listable also tests.
    if (!field || !Engine::isSimpleType(field->dataType()) || m_sorts.contains(fieldName, Qt::CaseInsensitive))
        return false;
    // An `after` outside the list appends; otherwise the entry goes right after it, e.g. after 0
    // with [A, B] inserts at 1, giving [A, new, B].
    const int at = after < 0 || after >= m_sorts.size() ? int(m_sorts.size()) : after + 1;
    m_sorts.insert(at, field->fieldName());
    m_changes |= SortsChanged;
    return true;
}

void TDataProperties::removeSort(int index)
{
    if (index < 0 || index >= m_sorts.size())
        return;
    m_sorts.removeAt(index);
    m_changes |= SortsChanged;
}

void TDataProperties::clearSorts()
{
    if (m_sorts.isEmpty())
        return;
    m_sorts.clear();
    m_changes |= SortsChanged;
}

void TDataProperties::moveSort(int from, int to)
{
    // Compares against a snapshot, so an ignored move leaves the change mask untouched.
    const QStringList before = m_sorts;
    moveWithin(m_sorts, from, to);
    if (m_sorts != before)
        m_changes |= SortsChanged;
}

bool TDataProperties::reorderSorts(const QStringList &order)
{
    // Refuses any list that adds, drops or renames a field; only a reordering of the same names
    // passes.
    if (!samePermutation(m_sorts, order))
        return false;
    if (order != m_sorts) {
        m_sorts = order;
        m_changes |= SortsChanged;
    }
    return true;
}

// ---------------------------------------------------------------- filters

void TDataProperties::setFilter(const TFilterList &filter)
{
    // Marks the filter changed on every call, even when the same conditions are assigned again.
    m_filter.Assign(filter);
    m_changes |= FiltersChanged;
}

QStringList TDataProperties::filterFields() const
{
    QStringList fields;
    if (!m_table)
        return fields;
    for (const auto &field : m_table->fields()) {
        // Memo fields are offered for conditions even where listable refuses them.
        if (listable(field->fieldName()) || field->dataType() == Engine::FieldType::Memo)
            fields << field->fieldName();
    }
    return fields;
}

// ---------------------------------------------------------------- columns

QStringList TDataProperties::availableColumns() const
{
    QStringList fields;
    if (!m_table)
        return fields;
    for (const auto &field : m_table->fields()) {
        if (listable(field->fieldName()) && !m_columns.contains(field->fieldName(), Qt::CaseInsensitive))
            fields << field->fieldName();
    }
    return fields;
}

bool TDataProperties::addColumn(const QString &fieldName, int at)
{
    if (!listable(fieldName) || m_columns.contains(fieldName, Qt::CaseInsensitive))
        return false;
    // An `at` below 0 or above the size appends; `at` equal to the size also appends.
    m_columns.insert(at < 0 || at > m_columns.size() ? int(m_columns.size()) : at, fieldOf(fieldName)->fieldName());
    m_changes |= ColumnsChanged;
    return true;
}

void TDataProperties::removeColumn(int index)
{
    if (index < 0 || index >= m_columns.size())
        return;
    m_columns.removeAt(index);
    m_changes |= ColumnsChanged;
}

void TDataProperties::addAllColumns()
{
    // The missing listable fields are appended in table order after the current columns.
    const QStringList missing = availableColumns();
    if (missing.isEmpty())
        return;
    m_columns += missing;
    m_changes |= ColumnsChanged;
}

void TDataProperties::clearColumns()
{
    if (m_columns.isEmpty())
        return;
    m_columns.clear();
    m_changes |= ColumnsChanged;
}

void TDataProperties::defaultColumns()
{
    if (!m_table)
        return;
    QStringList wanted;
    // With a provider, its list in its own order is kept to listable fields without case-only
    // duplicates; without one, every listable field is taken in table order.
    if (const DefaultColumns &provider = defaultColumnsProvider())
        wanted = provider(*m_table);
    else
        wanted = availableColumns() + m_columns;
    QStringList columns;
    const auto keepListable = [&](const QString &name) {
        if (listable(name) && !columns.contains(name, Qt::CaseInsensitive))
            columns << fieldOf(name)->fieldName();
    };
    if (defaultColumnsProvider()) {
        for (const QString &name : std::as_const(wanted))
            keepListable(name);
    } else {
        for (const auto &field : m_table->fields())
            keepListable(field->fieldName());
    }
    // Nothing is marked when the result equals the current columns in the same order.
    if (columns == m_columns)
        return;
    m_columns = columns;
    m_changes |= ColumnsChanged;
}

void TDataProperties::moveColumn(int from, int to)
{
    const QStringList before = m_columns;
    moveWithin(m_columns, from, to);
    if (m_columns != before)
        m_changes |= ColumnsChanged;
}

bool TDataProperties::reorderColumns(const QStringList &order)
{
    if (!samePermutation(m_columns, order))
        return false;
    if (order != m_columns) {
        m_columns = order;
        m_changes |= ColumnsChanged;
    }
    return true;
}

// ---------------------------------------------------------------- records

QStringList TDataProperties::baseSetNames() const
{
    return m_table ? BaseSetNames(*m_table) : QStringList();
}

bool TDataProperties::baseSetEditable() const
{
    // The base set can be chosen only when the table offers more than one name.
    return baseSetNames().size() > 1;
}

void TDataProperties::setBaseSet(int entry)
{
    // Re-selecting the current entry or an index outside the names changes nothing.
    if (entry == m_baseSet || entry < 0 || entry >= baseSetNames().size())
        return;
    m_baseSet = entry;
    m_changes |= BaseSetChanged;
}

QString TDataProperties::recordsDescription() const
{
    QString text = QStringLiteral("This selection determines the initial set of records displayed before filters are applied.");
    if (m_table) {
        const QStringList descriptions = BaseSetDescriptions(*m_table);
        // The chosen set's text is appended only for an index within the descriptions, so -1 adds
        // nothing.
        if (m_baseSet >= 0 && m_baseSet < descriptions.size())
            text += QStringLiteral("\n\n") + descriptions.at(m_baseSet);
    }
    if (!baseSetEditable())
        text += QStringLiteral("\n\nNote: The data source for this item cannot be modified.");
    return text;
}

// ---------------------------------------------------------------- crosstab

void TDataProperties::setCrosstab(const TCrosstabTableDef &definition)
{
    // Ignored for a dialog loaded without a crosstab, or when the six edited values already match;
    // functions and apply keep the values they had at load.
    if (!m_crosstab || m_crosstabEdit.sameDefinition(definition))
        return;
    m_crosstabEdit.rowField = definition.rowField;
    m_crosstabEdit.columnField = definition.columnField;
    m_crosstabEdit.includeAllColumns = definition.includeAllColumns;
    m_crosstabEdit.function = definition.function;
    m_crosstabEdit.calculationField = definition.calculationField;
    m_crosstabEdit.blanksAsZeros = definition.blanksAsZeros;
    m_changes |= CrosstabChanged;
}

// ---------------------------------------------------------------- apply

std::optional<KestMessage> TDataProperties::apply()
{
    if (!m_table)
        return std::nullopt;
    // The empty-column check comes before the change check, so it warns even when nothing is
    // pending.
    if (m_columns.isEmpty()) {
        messageBox(QStringLiteral("No Columns Selected"), QStringLiteral("Select at least one column."), MsgIconWarning);
        return std::nullopt;
    }
    if (!hasChanges())
        return std::nullopt;

    TFilterTable &table = *m_table;
    const int changes = m_changes;
    // Only sorts, filter or base set need the table read again; a change of columns or crosstab
    // alone does not.
    const bool redefines = changes & (SortsChanged | FiltersChanged | BaseSetChanged);
    table.raiseChange(TFilterTable::SortChanged);
    table.raiseChange(TFilterTable::FilterChanged);
    table.raiseChange(TFilterTable::ColumnsChanged);
    try {
        if (redefines) {
            // The parts go in with scanning held back; the one read below
            // puts them in force together.
            const bool blocked = std::exchange(table.BlockScanning, true);
            const auto unblock = qScopeGuard([&table, blocked] { table.BlockScanning = blocked; });
            table.Sorts = m_sorts;
            table.filter().Assign(m_filter);
            if (changes & BaseSetChanged) {
                const UserName &user = userNameProvider();
                SelectBaseSet(table, m_baseSet, user ? user() : QString());
                // Reads back the entry the table actually took, so the dialog shows that one.
                m_baseSet = BaseSetOf(table);
            }
        }
        table.Columns = m_columns;
        table.ApplyColumns();
        if (m_sharedColumns)
            *m_sharedColumns = m_columns;
        // Read with the new columns in place (the scan carries the shown
        // fields), and whether or not an owner listens: the owner only shows it.
        if (redefines)
            table.ApplyDefinition();
        if ((changes & CrosstabChanged) && m_crosstab) {
            // The callback and function list are saved and put back, so copying the edit cannot
            // replace them with the values copied at load.
            const auto applyCallback = m_crosstab->apply;
            const QStringList functions = m_crosstab->functions;
            *m_crosstab = m_crosstabEdit;
            m_crosstab->apply = applyCallback;
            m_crosstab->functions = functions;
            if (applyCallback)
                applyCallback(*m_crosstab);
        }
    } catch (const KestError &error) {
        // What could not be applied stays pending in the dialog.
        messageBox(QStringLiteral("Data Properties"), error.message(), MsgIconStop);
        // m_changes is not cleared on failure, so the edits stay pending.
        return std::nullopt;
    }
    m_changes = 0;

    // One message covers all changes, chosen by precedence: filter or base set, then sorts, then
    // crosstab, else columns; e.g. sorts plus columns sends SortsChanged.
    KestMessage code = KestMessage::ColumnsChanged;
    if (changes & (FiltersChanged | BaseSetChanged))
        code = KestMessage::FilterChanged;
    else if (changes & SortsChanged)
        code = KestMessage::SortsChanged;
    else if (changes & CrosstabChanged)
        code = KestMessage::CrosstabChanged;
    sendKestMessage(m_owner, code);
    return code;
}

// True means the caller may leave. Without cancel, the empty-column warning is skipped and every
// answer returns true, even after a failed apply.
bool TDataProperties::confirmLeave(bool cancellable)
{
    if (!m_table)
        return true;
    if (cancellable && m_columns.isEmpty()) {
        messageBox(QStringLiteral("No Columns Selected"), QStringLiteral("Select at least one column."), MsgIconWarning);
        return false;
    }
    if (!hasChanges())
        return true;
    const int answer = messageBox(QStringLiteral("Confirm Save Changes"),
                                  QStringLiteral("Save changes to '") + m_title + QStringLiteral("' data properties?"),
                                  MsgIconQuestion, cancellable ? MsgButtons::YesNoCancel : MsgButtons::YesNo);
    // With cancel, a failed apply returns false, so the dialog stays open on its pending edits.
    if (answer == IdYes)
        return apply().has_value() || !cancellable;
    if (answer == IdNo) {
        // No drops the pending edits by clearing the mask only; the copies keep their values until
        // the next load.
        m_changes = 0;
        return true;
    }
    return !cancellable;
}
