#include "database/sql_transactions.h"

#include "platform/engine/database.h"
#include "platform/engine/dataset.h"

namespace {

using Engine::Dataset;

// Runs the handler that was there first, then the added one.
void chain(Dataset::Event &event, Dataset::Event added)
{
    Dataset::Event previous = std::move(event);
    event = [previous = std::move(previous), added = std::move(added)](Dataset &dataset) {
        if (previous)
            previous(dataset);
        added(dataset);
    };
}

} // namespace

namespace SqlTransactions {

void install(Engine::Dataset &dataset, Engine::Database &database)
{
    Engine::Database *db = &database;
    const auto start = [db](Dataset &) {
        if (!db->inTransaction())
            db->startTransaction();
    };
    chain(dataset.afterInsert, start);
    chain(dataset.afterEdit, start);
    chain(dataset.afterPost, [db](Dataset &) {
        if (db->inTransaction())
            db->commit();
    });
    chain(dataset.afterCancel, [db](Dataset &) {
        if (db->inTransaction())
            db->rollback();
    });
}

} // namespace SqlTransactions
