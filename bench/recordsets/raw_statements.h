#pragma once

#include "platform/engine/driver.h"

#include <QString>

class TCatalog;

// The SQL of the raw side on one backend, parameters numbered from 1 ("?1" on
// SQLite, "$1" on PostgreSQL).
struct RawStatements
{
    QString openRecords;         // OpenRecords::selectIdsSql
    QString firstPage;           // the list fields of the first (1) work requests by identifier
    QString count;               // COUNT of the identifiers
    QString readTitleAndStatus;  // of the identifier (1)
    QString writeTitleAndStatus; // title (1) and status (2) of the identifier (3)
    QString overdueIds;          // RawCalculatedStatements::overdueIds
    QString treePage;            // RawCalculatedStatements::treePage
};

RawStatements rawStatements(Engine::Backend backend, const TCatalog &catalog);
// The placeholder of parameter `number` in the backend's SQL.
QString rawPlaceholder(Engine::Backend backend, int number);
