#pragma once

#include "common/read_totals.h"

#include "platform/engine/field_type.h"

#include <QList>
#include <QString>

// The raw side of the lookup benchmark: the database's own C library doing
// what the cache does, statement for statement.
class RawLookups
{
public:
    virtual ~RawLookups() = default;

    // Runs a lookup's SELECT (the cache's own text; one "?" for the shared
    // lookup's name when `sharedKey` is given) and reads every column.
    // `values` counts the rows and the characters of the first column.
    virtual void load(const QString &sql, const QList<Engine::FieldType> &types, const QString &sharedKey,
                      ReadTotals &values, ReadTotals &everything) = 0;

    // One case-insensitive single-row query per typed value: 0 found active,
    // 4 found inactive, 1 not found.
    virtual void prepareCheck(const QString &table, const QString &valueField, const QString &inactiveField) = 0;
    virtual int check(const QString &typed) = 0;

    // The one-row read of a revision.
    virtual void prepareRevision(const QString &table, const QString &valueField, const QString &nameField) = 0;
    virtual double revision(const QString &name) = 0;
};
