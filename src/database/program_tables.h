#pragma once

class TCatalog;

namespace Engine {
class Database;
class Dialect;
}

// The tables the program creates on its own when a database lacks them:
// RevTable (revisions of cached lookups and stored definitions) and Contact.
// On the embedded database the engine creates them from the catalog's
// definitions; on an SQL server the table creator writes them in the server's
// dialect. Pass the server's dialect for a server, nullptr for the embedded
// database.
//
// Each table is created in a transaction of its own, or in a savepoint of the
// caller's, so a failure leaves neither half a table nor a spoilt transaction.
namespace ProgramTables {

// Creates RevTable when it is missing. False when it is missing and could not
// be created; the reason goes to the trace only, since the program carries on
// without revisions.
bool ensureRevTable(Engine::Database &database, const TCatalog &catalog, const Engine::Dialect *serverDialect);

// Creates Contact when it is missing; failures propagate. Where an empty text
// is NULL (Oracle) the company part of its key then defaults to a blank.
void ensureContactTable(Engine::Database &database, const TCatalog &catalog, const Engine::Dialect *serverDialect);

// Both of the above: Contact's failures propagate, RevTable's give false.
bool ensureProgramTables(Engine::Database &database, const TCatalog &catalog, const Engine::Dialect *serverDialect);

} // namespace ProgramTables
