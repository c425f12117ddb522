#pragma once

#include "platform/engine/field_type.h"

#include <QString>
#include <QVariant>

namespace Engine {
class Database;
class EngineError;
} // namespace Engine

// What the allocators of row numbers share: reading the highest (or lowest)
// number in use, which field types can be numbered, and the error that ends
// a run of refused numbers.
namespace NumberAllocation {

// How many refused numbers one post tries before it gives up. Each refusal
// means another client saved a row meanwhile, so even a busy database stays
// far below this; a run this long means something other than a race (another
// unique index, a number the field cannot hold) and looping on would hide it.
constexpr int DefaultMaxRetries = 100;

// The rows a number is counted over: the whole table, or the rows whose
// master field holds the master value.
struct Scope
{
    QString masterField;
    QVariant masterValue;
    Engine::FieldType masterType = Engine::FieldType::Unknown;

    bool hasMaster() const { return !masterField.isEmpty(); }
};

// The highest value of the field within the scope (the lowest with `lowest`);
// 0 when the scope has no rows. The master value is bound, never pasted; the
// names must be plain identifiers (they come from the catalog and the dataset).
qint64 extremeNumber(Engine::Database &database, const QString &table, const QString &field, bool lowest,
                     const Scope &scope = {});

// Integer and small-integer fields take part in the retry on key violations.
bool isRetryableNumberType(Engine::FieldType type);

// KeyViolation, so callers that react to the code still do, with a message
// that says which numbers were tried.
Engine::EngineError retriesExhausted(const QString &table, const QString &field, qint64 lastTried, int attempts);

} // namespace NumberAllocation
