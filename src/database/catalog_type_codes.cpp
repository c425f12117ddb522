/*
 * Maps engine field types to the SQL layer's two-letter codes through a single table that both
 * functions search from the start. A type without an entry gives an empty code. A code is matched
 * case-insensitively, and an unknown code throws a KestError.
 */
#include "database/catalog_type_codes.h"

#include "core/kest_error.h"

namespace CatalogTypeCodes {

namespace {

using Engine::FieldType;

struct CodeOfType
{
    FieldType type;
    const char *code;
};

// Each type and each code appears once, so both lookups return the only match. A new type needs a
// row here before it can be stored or read back as a code.
constexpr CodeOfType codes[] = {
    {FieldType::String, "ST"},   {FieldType::SmallInt, "SI"}, {FieldType::Integer, "IN"},
    {FieldType::Float, "FL"},    {FieldType::Currency, "$$"}, {FieldType::Boolean, "BO"},
    {FieldType::DateTime, "DT"}, {FieldType::Date, "DA"},     {FieldType::AutoInc, "AI"},
    {FieldType::Blob, "BL"},     {FieldType::Memo, "ME"},
};

} // namespace

QString typeCode(FieldType type)
{
    for (const CodeOfType &entry : codes) {
        if (entry.type == type)
            return QLatin1String(entry.code);
    }
    return QString();
}

FieldType fieldTypeFromCode(const QString &code)
{
    for (const CodeOfType &entry : codes) {
        if (code.compare(QLatin1String(entry.code), Qt::CaseInsensitive) == 0)
            return entry.type;
    }
    // An empty or misspelt code lands here as well.
    throw KestError(QStringLiteral("Unknown field type code \"%1\".").arg(code));
}

} // namespace CatalogTypeCodes
