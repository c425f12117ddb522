#pragma once

#include "database/number_allocation.h"
#include "platform/engine/dataset.h"

#include <QString>

class TCatalog;

namespace Engine {
class Database;
class Dataset;
} // namespace Engine

// Numbers of new work requests, given when the detail window saves one: the
// highest number in use + 1 (1 in an empty table) is written into the first
// field just before the post, and each key violation - another client saved
// that number meanwhile - raises it by one, or to the highest number now in
// use + 1 when others saved more than one meanwhile, and posts again. Two
// clients saving at once thus end up with consecutive numbers.
//
// Inside an open transaction each post runs in a savepoint of its own, so a
// refused number leaves the transaction and the work done in it intact.
class TWorkRequestNumber
{
public:
    explicit TWorkRequestNumber(Engine::Database *database);
    TWorkRequestNumber(Engine::Database *database, const TCatalog &catalog);

    // The highest work-request number in use + 1; 1 in an empty table.
    qint64 proposal();

    // Posts the work request being edited in the dataset (over Log). A new
    // one whose first field is an integer or BCD field is numbered as above;
    // any other dataset state or field type is posted as it is. After
    // maxRetries() refused numbers the post fails with a KeyViolation naming
    // the last number tried, leaving the work request unsaved and still in
    // insert state. Post errors other than key violations go to the
    // dataset's own post-error handler, which is restored afterwards.
    void post(Engine::Dataset &workRequest);

    // The same numbering for a caller that posts the dataset itself and
    // handles its post errors (the detail window's save, whatever path
    // posts): numbers() tells whether a post of the dataset numbers a new
    // work request, propose() writes the first number just before the post,
    // and nextNumber() answers a key violation of that post with the next
    // number and Retry (throwing the KeyViolation post() would after
    // maxRetries() refused numbers).
    bool numbers(const Engine::Dataset &workRequest) const;
    void propose(Engine::Dataset &workRequest);
    Engine::DataAction nextNumber(Engine::Dataset &workRequest);

    int maxRetries() const { return m_maxRetries; }
    void setMaxRetries(int retries) { m_maxRetries = std::max(0, retries); }
    // How many numbers the last save of a new work request tried (1: the first was free).
    int attempts() const { return m_attempts; }

private:
    Engine::Database *m_database;
    const TCatalog &m_catalog;
    int m_maxRetries = NumberAllocation::DefaultMaxRetries;
    int m_attempts = 0;
};
