#include "recordsets/filter_value_source.h"

#include "platform/engine/driver.h"
#include "platform/engine/query.h"
#include "platform/engine/table.h"
#include "recordsets/filter_hooks.h"
#include "recordsets/filter_list.h"
#include "recordsets/filter_table.h"
#include "recordsets/filter_type_class.h"
#include "recordsets/filter_values.h"

#include <exception>

namespace FilterValueSource {

namespace {

Provider &provider()
{
    static Provider current;
    return current;
}

QString valueText(const Engine::Field &field)
{
    switch (filterTypeClass(field.dataType())) {
    case FilterTypeClass::Date: return FilterValues::dateValueText(field.asDateTime());
    case FilterTypeClass::Float: return FilterValues::numberText(field.asFloat());
    default: return field.asString();
    }
}

QStringList distinctValues(const Engine::Table &table, const Engine::Field &field, int limit)
{
    // Names come from the open table; checked all the same, as every name in SQL text is.
    const QString name = Engine::checkedIdentifier(field.fieldName());
    Engine::Query query(table.database(), QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %1 IS NOT NULL ORDER BY %1")
                                              .arg(name, Engine::checkedIdentifier(table.tableName())));
    query.open();
    QStringList values;
    for (query.first(); !query.eof() && values.size() < limit; query.next()) {
        const QString text = valueText(*query.field(0));
        if (!text.isEmpty() && !values.contains(text))
            values << text;
    }
    return values;
}

} // namespace

Provider setProvider(Provider newProvider)
{
    Provider previous = std::move(provider());
    provider() = std::move(newProvider);
    return previous;
}

QStringList valuesFor(const Engine::Dataset *dataset, const QString &fieldName, int limit)
{
    const Engine::Field *field = dataset ? dataset->findField(fieldName) : nullptr;
    if (field && field->dataType() == Engine::FieldType::SmallInt)
        return {QStringLiteral("Yes"), QStringLiteral("No")};
    if (provider()) {
        if (std::optional<QStringList> values = provider()(dataset, fieldName))
            return *values;
    }
    const auto *table = dynamic_cast<const Engine::Table *>(dataset);
    if (!field || field->isCalculated() || !table || !table->database()
        || filterTypeClass(field->dataType()) == FilterTypeClass::Other)
        return {};
    try {
        // A filtered table reads only what the user restriction admits; any
        // other dataset of a restricted table offers nothing rather than the
        // values of records the user may not see.
        if (const auto *filtered = dynamic_cast<const TFilterTable *>(table))
            return filtered->RestrictedValues(field->fieldName(), limit, valueText);
        const TFilterList *restriction = FilterHooks::restrictionFor(table, table->tableName());
        if (restriction && !restriction->isEmpty())
            return {};
        return distinctValues(*table, *field, limit);
    } catch (const std::exception &) {
        // The lists only offer choices; typing a value still works without them.
        return {};
    }
}

} // namespace FilterValueSource
