#pragma once

namespace Engine {
class Database;
class Dataset;
} // namespace Engine

// The transaction policy of the work-request tables and the user table when
// transactions are used (TQuilSQLConnect::transactionsUsed): each post and
// each delete is one short transaction on the dataset's database, begun just
// before the row is written and committed after the after-post (after-delete)
// handlers, so that what they write (the change-history row) goes with the
// row or not at all. A failure of the write, of a handler or of the commit
// rolls it all back and leaves the record as it was before the post, to be
// corrected or cancelled. Nothing is open while a user edits or a question is
// on screen, so other sessions can write meanwhile. Inside a transaction the
// caller began itself, the rows join that one.
namespace SqlTransactions {

// Gives the dataset its write transaction on the database, which must
// outlive the dataset's use of it.
void install(Engine::Dataset &dataset, Engine::Database &database);

} // namespace SqlTransactions
