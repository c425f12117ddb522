#pragma once

#include "platform/engine/field_type.h"

#include <QByteArray>
#include <QVariant>

// Values between the engine's QVariants and PostgreSQL's text protocol.
namespace Engine::PostgresValues {

// Type OIDs of the built-in types (fixed in pg_type since the beginning).
namespace Oid {
constexpr unsigned Bool = 16;
constexpr unsigned Bytea = 17;
constexpr unsigned Name = 19;
constexpr unsigned Int8 = 20;
constexpr unsigned Int2 = 21;
constexpr unsigned Int4 = 23;
constexpr unsigned Text = 25;
constexpr unsigned ObjectId = 26;
constexpr unsigned Float4 = 700;
constexpr unsigned Float8 = 701;
constexpr unsigned Bpchar = 1042;
constexpr unsigned Varchar = 1043;
constexpr unsigned Date = 1082;
constexpr unsigned Time = 1083;
constexpr unsigned Timestamp = 1114;
constexpr unsigned TimestampTz = 1184;
constexpr unsigned TimeTz = 1266;
constexpr unsigned Numeric = 1700;
} // namespace Oid

// Type modifiers (atttypmod, PQfmod) of the numeric columns that stand for
// other field types: Currency is numeric(19,4); Word, which has no unsigned
// 16-bit type to go to, is numeric(5,0) (with a range check).
namespace Typmod {
constexpr int None = -1;
constexpr int Currency = ((19 << 16) | 4) + 4;
constexpr int Word = ((5 << 16) | 0) + 4;
} // namespace Typmod

// The field type a column of this type and type modifier shows.
FieldType fieldTypeForOid(unsigned oid, int typmod = Typmod::None);

// A value read in text format, converted by its column's type.
QVariant fromText(unsigned oid, int typmod, const char *text, int length);

struct Parameter
{
    QByteArray data;
    bool null = false;
    bool binary = false; // bytes go as a binary-format parameter: no escaping, no size blow-up
};

// A bound value as PostgreSQL reads it. `type` says how to read an ambiguous
// value (a day number for a date); `parameterOid` is the type the server
// inferred for the placeholder (0 when unknown) and settles the rest.
Parameter toParameter(const QVariant &value, FieldType type, unsigned parameterOid);

} // namespace Engine::PostgresValues
