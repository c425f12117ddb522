#pragma once

#include "platform/engine/driver.h"

#include <QString>
#include <QStringList>

class TCatalog;
class TFilterTable;

// "All Open Records" as a user sets it up: the work requests whose closed
// flag is off, with one of the active statuses and a word in the title,
// sorted by priority, then owner (then identifier). The same record set is
// written once as a filter and sorts of a TFilterTable and once as the SQL a
// C programmer would send.
namespace OpenRecords {

// Statuses of the demo data that count as being worked on.
const QStringList &statuses();
// A word in about a third of the demo titles ("... for new users").
QString titleWord();

// Puts the filter and the sorts on a closed table.
void define(TFilterTable &table, const TCatalog &catalog);
// Sorts only (priority, then owner), no filter: every record in the key list.
void defineSortedOnly(TFilterTable &table, const TCatalog &catalog);

// SELECT of the identifiers in the record set's order. The texts it compares
// are parameters (?1.. on SQLite, $1.. on PostgreSQL), given by parameters().
// The order is the key list's: lower-cased texts in byte order, so on
// PostgreSQL the "C" collation, whatever the database's.
QString selectIdsSql(Engine::Backend backend, const TCatalog &catalog);
QStringList parameters();
// The condition of the record set alone, on the columns of the work-request
// table, with the same parameters; further parameters of a statement that
// uses it are numbered from parameterCount() + 1.
QString whereSql(Engine::Backend backend, const TCatalog &catalog);
int parameterCount();

} // namespace OpenRecords
