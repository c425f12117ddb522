/*
 * Decides labels, zero-filling and count queries from plain field descriptions. loadFieldLabels
 * filters each field through qualifiesForFieldLabels and then the catalog's optional-field check,
 * and keeps field order; needsZero and recordCountSql are independent single-step rules.
 */
#include "database/catalog_dataset_rules.h"

#include "core/kest_error.h"
#include "database/catalog.h"
#include "platform/engine/driver.h"

namespace CatalogDatasetRules {

using Engine::FieldType;

bool qualifiesForFieldLabels(FieldType type, int size, bool hidden, int width)
{
    if (hidden)
        return false;
    // Memo fields pass only at AnyWidthWithMemos (-2); AnyWidth (-1) and every positive width
    // exclude them.
    if (type == FieldType::Memo)
        return width == AnyWidthWithMemos;
    // A negative width lifts the size limit: at width 30 a 40-character string fails, at AnyWidth
    // it passes.
    return Engine::isSimpleType(type) && (width < 0 || size <= width);
}

void loadFieldLabels(const TCatalog &catalog, const QList<TLabelField> &fields, int width,
                     const std::function<bool(const QString &)> &isOnForm, QStringList *labels)
{
    // Checked before clear(), so a null pointer fails with nothing changed.
    if (!labels)
        throw KestError(QStringLiteral("Null List Passed to LoadFieldLabels"));
    labels->clear();
    for (const TLabelField &field : fields) {
        if (!qualifiesForFieldLabels(field.type, field.size, field.hidden, width))
            continue;
        // With isOnForm empty, every optional field is left out.
        if (catalog.isOptionalField(field.name) && !(isOnForm && isOnForm(field.name)))
            continue;
        labels->append(field.displayLabel.isEmpty() ? field.name : field.displayLabel);
    }
}

bool needsZero(FieldType catalogType, bool isNull, bool required)
{
    if (!isNull)
        return false;
    // A null small integer is always zeroed; a null BCD only when required, so a null optional BCD
    // stays null.
    return catalogType == FieldType::SmallInt || (catalogType == FieldType::BCD && required);
}

QString recordCountSql(const QString &table, const QString &field, const QString &valueLiteral)
{
    // Table and field are joined into the SQL text, hence the identifier check; valueLiteral goes
    // in exactly as given.
    if (!Engine::isPlainIdentifier(table) || !Engine::isPlainIdentifier(field))
        throw KestError(QStringLiteral("Cannot count records of %1.%2: not a table and field name.").arg(table, field));
    if (valueLiteral.isEmpty())
        throw KestError(QStringLiteral("Cannot count records of %1 without a value.").arg(table));
    return QStringLiteral("Select Count(") + field + QStringLiteral(") from ") + table + QStringLiteral(" where ")
        + field + u'=' + valueLiteral;
}

} // namespace CatalogDatasetRules
