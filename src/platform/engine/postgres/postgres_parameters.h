#pragma once

#include "platform/engine/field_type.h"
#include "platform/engine/postgres/postgres_values.h"

#include <QByteArray>
#include <QList>
#include <QVariant>

#include <vector>

namespace Engine {

// The values bound to a statement's $1..$n, each written as the type the
// server inferred for its placeholder wants it, and handed to libpq.
class PostgresParameters
{
public:
    // `count` placeholders, all NULL until bound.
    explicit PostgresParameters(int count = 0);

    int count() const { return int(m_values.size()); }
    // The types the server inferred, in placeholder order (0: unknown).
    void setTypes(std::vector<unsigned> types);
    const std::vector<unsigned> &types() const { return m_types; }

    // InvalidValue for an index outside the placeholders.
    void bind(int index, const QVariant &value, FieldType type);

    // The arrays libpq's execute calls take; they point into these parameters,
    // so they hold while nothing is bound anew.
    struct Arrays
    {
        std::vector<const char *> values;
        std::vector<int> lengths;
        std::vector<int> formats;
    };
    Arrays arrays() const;

    // The bound texts, which error messages must not quote.
    QList<QByteArray> boundTexts() const;

private:
    std::vector<unsigned> m_types;
    std::vector<PostgresValues::Parameter> m_values;
};

} // namespace Engine
