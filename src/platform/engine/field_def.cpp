/*
 * Looks up fields and indexes of a table definition by name without regard to case, giving -1 or
 * null when none matches. When names repeat, the first match in list order wins.
 */
#include "platform/engine/field_def.h"

namespace Engine {

int TableDef::fieldIndex(const QString &name) const
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

const FieldDef *TableDef::field(const QString &name) const
{
    const int i = fieldIndex(name);
    // The pointer points into fields, so changing that list can invalidate it.
    return i < 0 ? nullptr : &fields.at(i);
}

const IndexDef *TableDef::index(const QString &name) const
{
    for (const IndexDef &def : indexes) {
        if (def.name.compare(name, Qt::CaseInsensitive) == 0)
            return &def;
    }
    return nullptr;
}

const IndexDef *TableDef::primaryIndex() const
{
    for (const IndexDef &def : indexes) {
        // The first index flagged primary is returned, even if more than one is flagged.
        if (def.primary)
            return &def;
    }
    return nullptr;
}

} // namespace Engine
