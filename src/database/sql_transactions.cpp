/*
 * Wires a dataset's write transaction to one database: begin opens a transaction only when none is
 * open and returns whether it did, and rollback acts only while one is open.
 */
#include "database/sql_transactions.h"

#include "platform/engine/database.h"
#include "platform/engine/dataset.h"

namespace SqlTransactions {

void install(Engine::Dataset &dataset, Engine::Database &database)
{
    Engine::Database *db = &database;
    dataset.writeTransaction.begin = [db] {
        if (db->inTransaction())
            return false;
        db->startTransaction();
        return true;
    };
    dataset.writeTransaction.commit = [db] { db->commit(); };
    dataset.writeTransaction.rollback = [db] {
        if (db->inTransaction())
            db->rollback();
    };
}

} // namespace SqlTransactions
