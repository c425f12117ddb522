#pragma once

#include "platform/engine/field_type.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Engine {

// A stored field as a table declares it.
struct FieldDef
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0;          // characters for strings; 0 otherwise
    bool required = false; // NOT NULL

    bool operator==(const FieldDef &) const = default;
};

// An index of a table. Field names are those of the table; a primary index is
// unique by nature. Case-insensitive indexes order and compare text without
// regard to case.
struct IndexDef
{
    QString name;
    QStringList fields;
    bool primary = false;
    bool unique = false;
    bool caseInsensitive = false;
    bool descending = false;

    bool operator==(const IndexDef &) const = default;
};

struct TableDef
{
    QString name;
    QList<FieldDef> fields;
    QList<IndexDef> indexes;

    const FieldDef *field(const QString &name) const;   // case-insensitive
    const IndexDef *index(const QString &name) const;   // case-insensitive
    const IndexDef *primaryIndex() const;
    int fieldIndex(const QString &name) const;           // -1 when missing
};

} // namespace Engine
