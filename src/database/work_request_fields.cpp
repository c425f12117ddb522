/*
 * Wires the WorkRequestCalc arithmetic into datasets. install places one shared TCalculator behind
 * three chained handlers. beforeOpen unbinds it, onRowsRead passes each read block's ids and note
 * numbers to its TWorkRequestLinks for batch reads, and onCalcFields computes the current record.
 * On each calculation the calculator binds stored and calculated fields by name, once per opening
 * and dataset, and works out which field groups are wanted. It then snapshots the stored values
 * into a TStored and writes each group's results into whichever output fields exist.
 */
#include "database/work_request_fields.h"

#include "core/day_number.h"
#include "core/trace.h"
#include "database/catalog.h"
#include "database/catalog_calculated_fields.h"
#include "database/catalog_field_marks.h"
#include "database/work_request_calc.h"
#include "database/work_request_links.h"
#include "platform/engine/dataset.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/field.h"

#include <memory>

namespace WorkRequestFields {

namespace {

using Engine::Field;
using namespace WorkRequestCalc;

// The groups of calculated fields computed together.
enum Group {
    // Bit flags, combined into one int mask of the groups to compute.
    CurrentUser = 0x1,
    DaysOpen = 0x2,
    Due = 0x4,
    Discussion = 0x8,
    Flag = 0x10,
    RemainingEffort = 0x20,
    Root = 0x40,
    Totals = 0x80,
};

struct TOutput
{
    QString name;
    int group;
};

// Maps each calculated field name to its group. bind uses this to list the outputs the dataset
// has, and dependencies uses it to look a name up.
QList<TOutput> outputs(const TFieldNames &f)
{
    return {
        {f.currentUser, CurrentUser}, {f.daysOpen, DaysOpen},     {f.dueDate, Due},
        {f.daysLeft, Due},            {f.daysOverdue, Due},       {f.overdue, Due},
        {f.discuss, Discussion},      {f.discussBy, Discussion},  {f.flag, Flag},
        {f.flaggedBy, Flag},          {f.flagNames, Flag},        {f.remEffort, RemainingEffort},
        {f.root, Root},               {f.children, Totals},       {f.totActEffort, Totals},
        {f.totEstEffort, Totals},     {f.totRemEffort, Totals},
    };
}

// Lists the stored fields each group reads. CurrentUser reads none, because its value comes from
// the context.
QStringList groupInputs(const TFieldNames &f, int group)
{
    switch (group) {
    case CurrentUser: return {};
    case DaysOpen: return {f.openDate, f.closeDate};
    case Due: return {f.nxtAction, f.target, f.targetDate, f.closeDate};
    case Discussion: return {f.id, f.discussCmt};
    case Flag: return {f.id, f.flagCmt};
    case RemainingEffort: return {f.actEffort, f.estEffort};
    case Root: return {f.id};
    case Totals: return {f.id, f.actEffort, f.estEffort};
    default: return {};
    }
}

// The calculation installed on one dataset: the fields bound by position
// once per opening, and the dataset's own link reads.
class TCalculator
{
public:
    // The field names are copied from the catalog here, so this calculator works with the names
    // the catalog held when it was built.
    TCalculator(const TContext &context, Wanted wanted)
        : m_context(context), m_f(context.catalog->fields()), m_wanted(wanted),
          m_links(context.database, *context.catalog, context.deliveryDates)
    {
    }

    // What was read outside the record is read again (this client wrote notes or relations).
    void forgetLinks() { m_links.forget(); }

    void unbind() { m_bound = false; }

    void calculate(Engine::Dataset &dataset)
    {
        // Binding comes first because the handler may run for a dataset it has not bound yet, or
        // for one that was opened again.
        bind(dataset);
        const int groups = wantedGroups();
        // When no output field is wanted, no stored value is read and no link query runs.
        if (!groups)
            return;
        const TStored stored = storedValues();
        const QDateTime now = m_context.clock ? m_context.clock() : QDateTime::currentDateTime();
        if (groups & CurrentUser)
            set(m_out.currentUser, m_context.userId ? m_context.userId() : QString());
        if (groups & DaysOpen)
            set(m_out.daysOpen, stored.openDate.isValid() ? QVariant(daysOpen(stored, now)) : QVariant());
        if (groups & Due) {
            // When the target text is a date, the delivery date is not looked up and an empty date
            // is passed; due then takes the stored target date instead.
            const bool targetIsDate = targetTextAsDate(stored.target).isValid();
            const TDue d = due(stored, targetIsDate ? QDate() : m_links.deliveryDate(stored.target.trimmed()), now);
            set(m_out.dueDate, d.due.isValid() ? QVariant(DayNumber::fromDate(d.due)) : QVariant());
            set(m_out.daysLeft, d.daysLeft ? QVariant(*d.daysLeft) : QVariant());
            set(m_out.daysOverdue, d.daysOverdue ? QVariant(*d.daysOverdue) : QVariant());
            set(m_out.overdue, d.overdue ? 1 : 0);
        }
        if (groups & Discussion) {
            const TDiscussion d = discussion(stored, m_links);
            set(m_out.discuss, d.discussed ? 1 : 0);
            set(m_out.discussBy, d.by.isEmpty() ? QVariant() : QVariant(d.by));
        }
        if (groups & Flag) {
            const TFlag d = flag(stored, m_context.userId ? m_context.userId() : QString(), m_links);
            set(m_out.flag, d.flagged ? 1 : 0);
            set(m_out.flaggedBy, d.flaggedBy.isEmpty() ? QVariant() : QVariant(d.flaggedBy));
            set(m_out.flagNames, d.names.isEmpty() ? QVariant() : QVariant(d.names));
        }
        if (groups & RemainingEffort) {
            const std::optional<double> remaining = remainingEffort(stored);
            set(m_out.remEffort, remaining ? QVariant(*remaining) : QVariant());
        }
        // Root and totals both need the relation rows. The first read of a request's rows caches
        // its parent mark and its children together.
        if (groups & (Root | Totals))
            relations(stored, groups);
    }

    // A block of rows was read: what its notes and relations say is read at once.
    void rowsRead(const std::vector<QVariantList> &rows, const QList<int> &layout, Engine::Dataset &dataset)
    {
        bind(dataset);
        const int groups = wantedGroups();
        int needs = 0;
        if (groups & (Discussion | Flag))
            needs |= TWorkRequestLinks::Notes;
        if (groups & (Root | Totals))
            needs |= TWorkRequestLinks::Relations;
        // layout gives the dataset field index held in each slot of a row, so the id's slot is
        // found through that index. If the block has no id column, nothing is prefetched.
        const qsizetype idSlot = m_in.id ? layout.indexOf(m_in.id->index()) : -1;
        if (!needs || idSlot < 0)
            return;
        const qsizetype discussSlot = m_in.discussCmt ? layout.indexOf(m_in.discussCmt->index()) : -1;
        const qsizetype flagSlot = m_in.flagCmt ? layout.indexOf(m_in.flagCmt->index()) : -1;
        QList<TWorkRequestLinks::TBlockRecord> records;
        records.reserve(qsizetype(rows.size()));
        for (const QVariantList &row : rows) {
            // Rows shorter than the id slot, or with a null id, are left out. A missing note slot
            // reads as 0, which means no note.
            if (row.size() <= idSlot || row.at(idSlot).isNull())
                continue;
            TWorkRequestLinks::TBlockRecord record;
            record.id = row.at(idSlot).toLongLong();
            record.discussNote = discussSlot >= 0 ? row.value(discussSlot).toLongLong() : 0;
            record.flagNote = flagSlot >= 0 ? row.value(flagSlot).toLongLong() : 0;
            records << record;
        }
        // Notes are read for the block only when the rows carry the note numbers.
        if (discussSlot < 0 && flagSlot < 0)
            needs &= ~TWorkRequestLinks::Notes;
        // prefetch drops everything cached before, so afterwards the cache holds only the block
        // just read.
        m_links.prefetch(records, needs);
    }

private:
    struct TInputs
    {
        Field *id = nullptr, *openDate = nullptr, *closeDate = nullptr, *nxtAction = nullptr, *target = nullptr,
              *targetDate = nullptr, *discussCmt = nullptr, *flagCmt = nullptr, *actEffort = nullptr,
              *estEffort = nullptr;
    };
    struct TOutputs
    {
        Field *currentUser = nullptr, *daysOpen = nullptr, *dueDate = nullptr, *daysLeft = nullptr,
              *daysOverdue = nullptr, *overdue = nullptr, *discuss = nullptr, *discussBy = nullptr, *flag = nullptr,
              *flaggedBy = nullptr, *flagNames = nullptr, *remEffort = nullptr, *root = nullptr, *children = nullptr,
              *totActEffort = nullptr, *totEstEffort = nullptr, *totRemEffort = nullptr;
    };

    // Bound once per opening; a handler copied onto another dataset (a record
    // set made from another) binds again to the dataset it runs for.
    void bind(Engine::Dataset &dataset)
    {
        // The pointer check makes the calculator rebind when it runs for a different dataset, even
        // if it is already bound to another one.
        if (m_bound && m_boundTo == &dataset)
            return;
        m_boundTo = &dataset;
        // A field found under the right name but of the other kind, stored or calculated, is
        // treated as absent. This keeps outputs from being written into stored columns.
        const auto stored = [&dataset](const QString &name) -> Field * {
            Field *field = dataset.findField(name);
            return field && !field->isCalculated() ? field : nullptr;
        };
        const auto calculated = [&dataset](const QString &name) -> Field * {
            Field *field = dataset.findField(name);
            return field && field->isCalculated() ? field : nullptr;
        };
        m_in = {stored(m_f.id),        stored(m_f.openDate), stored(m_f.closeDate), stored(m_f.nxtAction),
                stored(m_f.target),    stored(m_f.targetDate), stored(m_f.discussCmt), stored(m_f.flagCmt),
                stored(m_f.actEffort), stored(m_f.estEffort)};
        m_out = {calculated(m_f.currentUser), calculated(m_f.daysOpen),     calculated(m_f.dueDate),
                 calculated(m_f.daysLeft),    calculated(m_f.daysOverdue),  calculated(m_f.overdue),
                 calculated(m_f.discuss),     calculated(m_f.discussBy),    calculated(m_f.flag),
                 calculated(m_f.flaggedBy),   calculated(m_f.flagNames),    calculated(m_f.remEffort),
                 calculated(m_f.root),        calculated(m_f.children),     calculated(m_f.totActEffort),
                 calculated(m_f.totEstEffort), calculated(m_f.totRemEffort)};
        // m_groups keeps only the outputs this dataset really has, each paired with its group, for
        // wantedGroups to scan.
        m_groups.clear();
        for (const TOutput &output : outputs(m_f)) {
            if (Field *field = calculated(output.name))
                m_groups.append({field, output.group});
        }
        m_bound = true;
    }

    // The groups with a field that is wanted now (a record set's columns may
    // change between records).
    int wantedGroups() const
    {
        int groups = 0;
        for (const auto &[field, group] : m_groups) {
            // Shown, sorted (0x1) or filtered (0x2) on, or marking rows.
            if (m_wanted == Wanted::All || field->isVisible() || (field->tag() & (0x3 | FieldTags::RowMark)) != 0)
                groups |= group;
        }
        return groups;
    }

    // Null or missing fields give defaults: id 0, invalid dates, effort 0 and an empty target. A
    // null close date therefore makes the request count as open.
    TStored storedValues() const
    {
        TStored s;
        const auto dateTime = [](const Field *field) {
            return field && !field->isNull() ? DayNumber::toDateTime(field->asDateTime()) : QDateTime();
        };
        const auto number = [](const Field *field) { return field && !field->isNull() ? field->asFloat() : 0.0; };
        const auto integer = [](const Field *field) { return field && !field->isNull() ? field->asInteger() : 0; };
        s.id = integer(m_in.id);
        s.openDate = dateTime(m_in.openDate);
        s.closeDate = dateTime(m_in.closeDate);
        s.nextAction = dateTime(m_in.nxtAction).date();
        s.target = m_in.target ? m_in.target->asString() : QString();
        s.targetDate = dateTime(m_in.targetDate).date();
        s.discussNote = integer(m_in.discussCmt);
        s.flagNote = integer(m_in.flagCmt);
        s.actualEffort = number(m_in.actEffort);
        s.estimatedEffort = number(m_in.estEffort);
        return s;
    }

    void relations(const TStored &stored, int groups)
    {
        // Without an id field there is nothing to look up, and the Root and Totals outputs are not
        // written.
        if (!m_in.id)
            return;
        try {
            if (groups & Root)
                set(m_out.root, m_links.hasParent(stored.id) ? 0 : 1);
            if (groups & Totals) {
                const TTotals t = totals(stored, m_links);
                set(m_out.children, t.children);
                set(m_out.totActEffort, t.actualEffort);
                set(m_out.totEstEffort, t.estimatedEffort);
                set(m_out.totRemEffort, t.remainingEffort());
            }
        } catch (const Engine::EngineError &error) {
            // A failed read is only traced. Outputs written before the failure keep their new
            // values, and later ones are not written.
            trace(QStringLiteral("Exception"), QStringLiteral("Cannot Load Relationships: \r") + error.message());
        }
    }

    // Outputs the dataset lacks are null, so callers can attempt every write without checking
    // first.
    static void set(Field *field, const QVariant &value)
    {
        if (field)
            field->setValue(value);
    }

    TContext m_context;
    const TFieldNames m_f;
    const Wanted m_wanted;
    TWorkRequestLinks m_links;
    bool m_bound = false;
    const Engine::Dataset *m_boundTo = nullptr;
    TInputs m_in;
    TOutputs m_out;
    QList<std::pair<Field *, int>> m_groups;
};

// The dataset's handlers: one object per dataset, recognised on a second install.
struct TCalcHandler
{
    // Shared with the beforeOpen and onRowsRead handlers that install adds.
    std::shared_ptr<TCalculator> calculator;
    Engine::Dataset::Event previous;
    // The handler that was replaced runs first, then the calculation.
    void operator()(Engine::Dataset &dataset) const
    {
        if (previous)
            previous(dataset);
        calculator->calculate(dataset);
    }
};

} // namespace

QStringList dependencies(const TCatalog &catalog, const QString &calculatedField)
{
    const TFieldNames &f = catalog.fields();
    for (const TOutput &output : outputs(f)) {
        if (output.name.compare(calculatedField, Qt::CaseInsensitive) == 0)
            return groupInputs(f, output.group);
    }
    return {};
}

bool isInstalled(const Engine::Dataset &dataset)
{
    // The handler is found only while the TCalcHandler itself is the dataset's onCalcFields. If a
    // later handler wraps it, it is not seen, and another install would add a second calculator.
    return dataset.onCalcFields.target<TCalcHandler>() != nullptr;
}

void linksChanged(Engine::Dataset &dataset)
{
    // The cache is dropped only where the calculation is installed. Recalculation happens only in
    // browse state with rows present.
    if (const TCalcHandler *handler = dataset.onCalcFields.target<TCalcHandler>())
        handler->calculator->forgetLinks();
    if (dataset.isActive() && dataset.state() == Engine::DatasetState::Browse && !dataset.isEmpty())
        dataset.recalculate();
}

void install(Engine::Dataset &dataset, const TContext &context, Wanted wanted)
{
    // A record set has every calculated field (also one whose handlers were
    // copied from another record set); a scan's query only those it needs.
    if (wanted == Wanted::ShownOrUsed) {
        // Fields are added before the installed check, so a repeated install still adds any listed
        // calculated fields the dataset lacks.
        for (const Engine::FieldDef &def : calculatedFields(*context.catalog, CatalogTable::Log))
            dataset.ensureCalculatedField(def.name, def.type, def.size);
    }
    if (isInstalled(dataset))
        return;
    // The three handlers own this one calculator jointly, so it lives as long as any of them
    // remains on the dataset.
    auto calculator = std::make_shared<TCalculator>(context, wanted);
    dataset.onCalcFields = TCalcHandler{calculator, dataset.onCalcFields};
    // Fields are bound again at every opening (their set may change).
    Engine::Dataset::Event previousOpen = dataset.beforeOpen;
    dataset.beforeOpen = [calculator, previousOpen](Engine::Dataset &opening) {
        if (previousOpen)
            previousOpen(opening);
        // Unbinding makes the next calculation or block look up the fields of the newly opened
        // dataset.
        calculator->unbind();
    };
    Engine::Dataset::RowsReadEvent previousRows = dataset.onRowsRead;
    dataset.onRowsRead = [calculator, previousRows](Engine::Dataset &reading, const std::vector<QVariantList> &rows,
                                                    const QList<int> &layout) {
        if (previousRows)
            previousRows(reading, rows, layout);
        calculator->rowsRead(rows, layout, reading);
    };
}

} // namespace WorkRequestFields
