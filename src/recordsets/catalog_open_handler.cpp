/*
 * Prepares datasets over catalog tables as they open and installs that preparation into
 * filter-table hooks. open looks the table up in the catalog and runs the table-specific set-up
 * first. It then shows every small-integer field as Yes/No, marks hidden and maintained fields in
 * their tags, applies form marks and finally labels. The hooks copy the options for each dataset
 * and point the work-request context at that dataset's own database.
 */
#include "recordsets/catalog_open_handler.h"

#include "database/catalog.h"
#include "database/catalog_field_marks.h"
#include "platform/engine/dataset.h"
#include "platform/engine/field.h"
#include "recordsets/filter_query.h"
#include "recordsets/filter_table.h"

namespace CatalogOpenHandler {

namespace {

bool isWorkRequests(const TCatalog &catalog, const QString &tableName)
{
    return catalog.findTable(tableName) == CatalogTable::Log;
}

void showYesNo(Engine::Field &field)
{
    field.setOnGetText([](const Engine::Field &f, bool displayText) {
        // Typed text stays a number: only what is shown reads as a word.
        if (!displayText)
            return f.isNull() ? QString() : QString::number(f.asInteger());
        // Any non-zero value shows as Yes, 1 and -1 alike; 0 shows as No.
        return f.asInteger() != 0 ? QStringLiteral("Yes") : QStringLiteral("No");
    });
    field.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void mark(Engine::Dataset &dataset, const QStringList &names, int tag)
{
    for (const QString &name : names) {
        // Names the dataset lacks are skipped, and the OR keeps tags set earlier.
        if (Engine::Field *field = dataset.findField(name))
            field->setTag(field->tag() | tag);
    }
}

} // namespace

void open(Engine::Dataset &dataset, const QString &tableName, const TOptions &options)
{
    const WorkRequestFields::TContext &context = options.workRequests;
    const PeopleSetup &people = options.people;
    const TCatalog &catalog = *context.catalog;
    const std::optional<CatalogTable> table = catalog.findTable(tableName);
    if (table == CatalogTable::Log)
        WorkRequestFields::install(dataset, context, WorkRequestFields::Wanted::ShownOrUsed);
    // Skipped once the dataset has a tabSettings field, so the set-up does not install fields
    // twice.
    if (table == CatalogTable::People && people && !dataset.findField(catalog.fields().tabSettings))
        people(dataset);
    // Runs after the work-request and People set-up, so small-integer fields they add also show
    // Yes/No.
    for (const auto &field : dataset.fields()) {
        if (field->dataType() == Engine::FieldType::SmallInt)
            showYesNo(*field);
    }
    if (table == CatalogTable::Rules && options.rules)
        options.rules(dataset);
    // Tables outside the catalog get no marks.
    if (table) {
        mark(dataset, hiddenInGridFields(catalog, *table), FieldTags::Hidden);
        if (table == CatalogTable::Log)
            mark(dataset, maintainedFields(catalog), FieldTags::Maintained);
    }
    if (table == CatalogTable::Log && options.formMarks)
        options.formMarks(dataset);
    // The Rules table shows its own titles; rules do not rename its columns.
    if (options.labels && table != CatalogTable::Rules)
        options.labels(dataset, tableName);
}

void addTo(FilterTableHooks::Hooks &hooks, const WorkRequestFields::TContext &context)
{
    TOptions options;
    options.workRequests = context;
    addTo(hooks, options);
}

void addTo(FilterTableHooks::Hooks &hooks, const TOptions &options)
{
    const WorkRequestFields::TContext &context = options.workRequests;
    // Each dataset reads its links on its own database.
    hooks.tableOpen = [options](TFilterTable &table) {
        // Each opening works on a copy, so the shared options never hold any one table's database.
        TOptions own = options;
        own.workRequests.database = table.database();
        open(table, table.tableName(), own);
    };
    hooks.queryOpen = [context](TFilterQuery &query, const QString &tableName) {
        if (!isWorkRequests(*context.catalog, tableName))
            return;
        WorkRequestFields::TContext own = context;
        own.database = query.filterTable()->database();
        WorkRequestFields::install(query, own, WorkRequestFields::Wanted::All);
    };
    hooks.fieldDependencies = [context](const QString &tableName, const QString &calculatedField) {
        return isWorkRequests(*context.catalog, tableName)
            ? WorkRequestFields::dependencies(*context.catalog, calculatedField)
            : QStringList();
    };
}

} // namespace CatalogOpenHandler
