#pragma once

#include "platform/engine/field_type.h"

#include <QString>

// The two-letter type codes of the SQL layer, which stored filter items and
// the type overrides carry: ST string, SI small integer, IN integer, FL float,
// $$ currency, BO boolean, DT date-time, DA date, AI auto-increment, BL binary
// large object, ME memo.
namespace CatalogTypeCodes {

// The code of a type; empty for a type without one (word, BCD, time).
QString typeCode(Engine::FieldType type);

// The type of a code (case-insensitive); KestError for an unknown code.
Engine::FieldType fieldTypeFromCode(const QString &code);

} // namespace CatalogTypeCodes
