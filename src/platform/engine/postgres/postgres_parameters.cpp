/*
 * Holds one value per placeholder of a statement, every slot NULL until bound, and converts each
 * bound QVariant through PostgresValues::toParameter using the type the server inferred for that
 * slot. setTypes belongs before bind, since bind reads the stored type of its slot. arrays() lays
 * the values out as the parallel pointer, length and format arrays libpq's execute calls take, and
 * boundTexts gives the text values to blank out of error messages.
 */
#include "platform/engine/postgres/postgres_parameters.h"

#include "platform/engine/engine_error.h"

namespace Engine {

PostgresParameters::PostgresParameters(int count) : m_types(size_t(count), 0)
{
    PostgresValues::Parameter unbound;
    unbound.null = true;
    m_values.assign(size_t(count), unbound);
}

void PostgresParameters::setTypes(std::vector<unsigned> types)
{
    // Pads with 0 (unknown) or cuts to the placeholder count, so bind can index m_types for every
    // valid slot: three placeholders and one type give {type, 0, 0}.
    types.resize(m_values.size(), 0);
    m_types = std::move(types);
}

void PostgresParameters::bind(int index, const QVariant &value, FieldType type)
{
    if (index < 0 || index >= count())
        throw EngineError(ErrorCode::InvalidValue,
                          QStringLiteral("Parameter %1 does not exist; the statement has %2.").arg(index + 1).arg(count()));
    m_values[size_t(index)] = PostgresValues::toParameter(value, type, m_types[size_t(index)]);
}

PostgresParameters::Arrays PostgresParameters::arrays() const
{
    const size_t count = m_values.size();
    Arrays arrays;
    arrays.values.resize(count);
    arrays.lengths.resize(count);
    arrays.formats.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const PostgresValues::Parameter &parameter = m_values[i];
        // A NULL is passed as a null pointer, which libpq reads as SQL NULL whatever its length
        // and format say.
        arrays.values[i] = parameter.null ? nullptr : parameter.data.constData();
        arrays.lengths[i] = int(parameter.data.size());
        arrays.formats[i] = parameter.binary ? 1 : 0;
    }
    return arrays;
}

QList<QByteArray> PostgresParameters::boundTexts() const
{
    QList<QByteArray> texts;
    for (const PostgresValues::Parameter &parameter : m_values) {
        if (!parameter.null && !parameter.binary)
            texts.append(parameter.data);
    }
    return texts;
}

} // namespace Engine
