#pragma once

namespace Engine {
class Database;
class Dataset;
} // namespace Engine

// The transaction policy of the work-request tables and the user table when
// transactions are used (TQuilSQLConnect::transactionsUsed): a row that enters
// insert or edit state starts a transaction on its database unless one is
// active, a post commits it and a cancel rolls it back. A post that fails
// leaves the transaction open, so the user can correct the row and post again
// or cancel.
namespace SqlTransactions {

// Adds the handlers to the dataset's after-insert, after-edit, after-post and
// after-cancel events; handlers already there still run first. The database
// must outlive the dataset's use of it.
void install(Engine::Dataset &dataset, Engine::Database &database);

} // namespace SqlTransactions
