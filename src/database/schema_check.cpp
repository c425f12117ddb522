/*
 * Checks every table the catalog defines against the live database. A missing table is reported
 * once. Otherwise the described table is compared with the expected definition, field by field and
 * index by index, and one readable line per difference is added to a shared list. Extra fields in
 * the database show only through the field-count line, and indexes the catalog does not define are
 * not looked at.
 */
#include "database/schema_check.h"

#include "database/catalog.h"
#include "database/catalog_table_defs.h"
#include "platform/engine/database.h"

namespace {

bool sameNames(const QStringList &a, const QStringList &b)
{
    // Index fields must match in the same order, with names compared regardless of case. For
    // example, "Id;Name" matches "ID;NAME" but not "NAME;ID".
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).compare(b.at(i), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

void compareTable(const Engine::TableDef &expected, const Engine::TableDef &actual, QStringList &problems)
{
    const QString table = expected.name;
    // A count difference is reported in addition to any per-field lines below. For example, one
    // missing field gives both a count line and a "missing" line.
    if (expected.fields.size() != actual.fields.size())
        problems.append(QStringLiteral("%1: %2 fields instead of %3").arg(table).arg(actual.fields.size()).arg(expected.fields.size()));
    for (const Engine::FieldDef &field : expected.fields) {
        const Engine::FieldDef *found = actual.field(field.name);
        if (!found) {
            problems.append(QStringLiteral("%1.%2: missing").arg(table, field.name));
            continue;
        }
        if (found->type != field.type)
            problems.append(QStringLiteral("%1.%2: type %3 instead of %4")
                                .arg(table, field.name, Engine::fieldTypeName(found->type), Engine::fieldTypeName(field.type)));
        // Size is compared only for string fields, so numeric fields of another size pass.
        if (field.type == Engine::FieldType::String && found->size != field.size)
            problems.append(QStringLiteral("%1.%2: size %3 instead of %4").arg(table, field.name).arg(found->size).arg(field.size));
    }
    for (const Engine::IndexDef &index : expected.indexes) {
        // The primary key is found by its role, not its name, so a name the server gave it never
        // counts as a difference.
        const Engine::IndexDef *found = index.primary ? actual.primaryIndex() : actual.index(index.name);
        const QString name = index.primary ? QStringLiteral("primary key") : QStringLiteral("index ") + index.name;
        if (!found) {
            problems.append(QStringLiteral("%1: %2 missing").arg(table, name));
            continue;
        }
        if (!sameNames(found->fields, index.fields))
            problems.append(QStringLiteral("%1: %2 on %3 instead of %4")
                                .arg(table, name, found->fields.join(u';'), index.fields.join(u';')));
        // Unique and case-insensitive options are compared only for secondary indexes.
        if (!index.primary && (found->unique != index.unique || found->caseInsensitive != index.caseInsensitive))
            problems.append(QStringLiteral("%1: %2 has other options").arg(table, name));
    }
}

} // namespace

QStringList checkSchemaAgainstCatalog(Engine::Database &database, const TCatalog &catalog)
{
    QStringList problems;
    for (const Engine::TableDef &expected : allCatalogTableDefs(catalog)) {
        if (!database.tableExists(expected.name)) {
            problems.append(QStringLiteral("%1: table missing").arg(expected.name));
            continue;
        }
        // describeTable is called only for tables that exist.
        compareTable(expected, database.describeTable(expected.name), problems);
    }
    return problems;
}
