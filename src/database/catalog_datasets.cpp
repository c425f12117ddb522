/*
 * Adapts open engine datasets to the catalog rules. loadFieldLabels turns each field into a
 * TLabelField and hands the list to CatalogDatasetRules; zeroFields asks the catalog for each
 * field's type, override first, before applying needsZero; addField adds a hidden calculated field
 * unless one of that name exists; openAuxiliaryTable turns a missing table into a null result.
 */
#include "database/catalog_datasets.h"

#include "core/trace.h"
#include "database/catalog.h"
#include "database/catalog_dataset_rules.h"
#include "database/catalog_field_marks.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/table.h"

namespace CatalogDatasets {

void loadFieldLabels(const TCatalog &catalog, const Engine::Dataset &dataset, int width,
                     const std::function<bool(const QString &)> &isOnForm, QStringList *labels)
{
    QList<CatalogDatasetRules::TLabelField> fields;
    for (const auto &field : dataset.fields()) {
        CatalogDatasetRules::TLabelField described;
        described.name = field->fieldName();
        described.displayLabel = field->displayLabel();
        described.type = field->dataType();
        described.size = field->size();
        // Hidden comes from the tag bit, not from the field's visibility.
        described.hidden = (field->tag() & FieldTags::Hidden) != 0;
        fields.append(described);
    }
    CatalogDatasetRules::loadFieldLabels(catalog, fields, width, isOnForm, labels);
}

void zeroFields(const TCatalog &catalog, Engine::Dataset &dataset, const QString &tableName)
{
    // Outside edit or insert state nothing is written.
    if (!dataset.isEditing())
        return;
    for (const auto &field : dataset.fields()) {
        // Calculated fields are not stored, so they are never zeroed.
        if (field->isCalculated())
            continue;
        // The catalog type wins over the engine's: a Marker field the engine reports as Integer is
        // overridden to SmallInt and so gets 0 when null.
        const Engine::FieldType type = catalog.fieldType(tableName, field->fieldName(), field->dataType());
        if (CatalogDatasetRules::needsZero(type, field->isNull(), field->isRequired()))
            field->setValue(0);
    }
}

Engine::Field *addField(Engine::Dataset &dataset, const QString &name, Engine::FieldType type, int size)
{
    // An existing field is returned as it is, without checking its type or size, so a second call
    // adds no duplicate.
    if (Engine::Field *existing = dataset.findField(name))
        return existing;
    Engine::Field *field = dataset.addCalculatedField(name, type, size);
    field->setVisible(false);
    // The tag bit is set as well as invisibility because label lists read the tag.
    field->setTag(field->tag() | FieldTags::Hidden);
    field->setAlignment(Engine::isTextType(type) ? Qt::AlignLeft : Qt::AlignRight);
    return field;
}

qint64 recordCount(Engine::Dataset &dataset)
{
    return dataset.recordCount();
}

std::unique_ptr<Engine::Table> openAuxiliaryTable(Engine::Database *database, const QString &tableName)
{
    auto table = std::make_unique<Engine::Table>(database, tableName);
    try {
        table->open();
    } catch (const Engine::EngineError &error) {
        // Only a missing table is tolerated; the bare throw rethrows the original exception
        // object.
        if (error.code() != Engine::ErrorCode::TableNotFound)
            throw;
        // The error code is written in hexadecimal.
        trace(QStringLiteral("CreateAndOpenTable DBError"),
              QStringLiteral("Error Code: %1").arg(error.code(), 0, 16));
        return nullptr;
    }
    return table;
}

} // namespace CatalogDatasets
