#pragma once

#include "platform/engine/driver.h"

#include <QString>

class TCatalog;

// The statements of the raw detail window side, on the catalog's names, with
// the backend's parameter marks ($1.. on PostgreSQL, ?1.. on SQLite).
struct RawDetailWindowSql
{
    RawDetailWindowSql(Engine::Backend backend, const TCatalog &catalog);

    QString request;     // every column of the work request: id
    QString counts;      // notes, relations, attachments: id
    QString update;      // priority, estimate, updated, updated by, id
    QString nextId;      // the highest identifier + 1
    QString insert;      // id, title, priority, status, owner, description, author (also the updater), stamp
    QString raise;       // the counter raised and returned: counter name
    QString changeRow;   // id, change number, text, updated, updated by
    QString nextNote;    // the next note number of a request: id
    QString insertNote;  // id, note number, type, date, text, author
    QString markNote;    // discussion marker, updated, updated by, id
    QString holdPair;    // both requests held (locked) and counted: id, id
    QString parentOf;    // the parents of an item: id
    QString pairExists;  // rows of the pair already there: child, parent
    QString insertRelation; // id, kind, other
    QString counterName;
};
