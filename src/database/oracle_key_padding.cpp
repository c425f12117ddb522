/*
 * Gives empty key text fields a single blank before a row is posted, on servers that store empty
 * text as NULL. install keeps the table's existing beforePost handler, runs it first, and pads
 * afterwards.
 */
#include "database/oracle_key_padding.h"

#include "database/sql_dialect.h"
#include "platform/engine/field.h"
#include "platform/engine/table.h"

namespace OracleKeyPadding {

void padCurrentRecord(Engine::Table &table)
{
    const Engine::TableDef &definition = table.tableDef();
    const Engine::IndexDef *index = definition.primaryIndex();
    // A table without a primary index uses its first declared index instead. A table with no index
    // at all is not touched.
    if (!index && !definition.indexes.isEmpty())
        index = &definition.indexes.first();
    if (!index)
        return;
    for (const QString &name : index->fields) {
        Engine::Field *field = table.findField(name);
        if (field && field->dataType() == Engine::FieldType::String && field->asString().isEmpty())
            field->setValue(QStringLiteral(" "));
    }
}

void install(Engine::Table &table, const SqlDialect &dialect)
{
    if (!dialect.sql().storesEmptyTextAsNull())
        return;
    // The old handler is moved into the lambda, so the padding sees any values that handler set.
    Engine::Dataset::Event previous = std::move(table.beforePost);
    Engine::Table *padded = &table;
    table.beforePost = [previous = std::move(previous), padded](Engine::Dataset &dataset) {
        if (previous)
            previous(dataset);
        padCurrentRecord(*padded);
    };
}

} // namespace OracleKeyPadding
