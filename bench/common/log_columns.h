#pragma once

#include "platform/engine/field_def.h"

#include <QList>
#include <QString>
#include <QStringList>

class TCatalog;

// The work-request table as the catalog lays it out, and the ten fields the
// scan reads (those a list of requests shows), by their physical names.
struct LogLayout
{
    Engine::TableDef table;
    QString keyField;
    QStringList scanFields;
    QList<int> scanIndexes; // positions of the scan fields in table.fields

    // Every column name, joined for a select or insert list.
    QString columnList() const;
};

LogLayout logLayout(const TCatalog &catalog);
