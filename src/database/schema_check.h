#pragma once

#include <QStringList>

class TCatalog;

namespace Engine {
class Database;
}

// Compares a database with the catalog: every table, field (type and size)
// and index (fields and options) the catalog defines must be there as
// defined. Returns one line per difference; empty when the database matches.
QStringList checkSchemaAgainstCatalog(Engine::Database &database, const TCatalog &catalog);
