/*
 * Numbers new work requests in the Log table at post time. proposal() reads the highest key in use
 * and adds one, propose() writes that number into the dataset's first field, and nextNumber()
 * answers each key violation with a higher number and Retry until m_attempts passes m_maxRetries.
 * post() joins them: for one post it swaps in its own post-error handler, sends other errors to
 * the handler it saved, and lets a guard restore that handler. m_attempts is shared state: post()
 * resets it, propose() sets it to 1 and each retry raises it.
 */
#include "database/work_request_number.h"

#include "database/catalog.h"
#include "platform/engine/database.h"
#include "platform/engine/dataset.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/field.h"

#include <algorithm>

using Engine::DataAction;
using Engine::Dataset;
using Engine::EngineError;
namespace ErrorCode = Engine::ErrorCode;
using Engine::FieldType;

namespace {

// Only these two key types can take a computed integer number; a new request whose first field has
// any other type is posted without numbering.
bool isWorkRequestNumberType(FieldType type)
{
    return type == FieldType::Integer || type == FieldType::BCD;
}

// Gives the dataset its own post-error handler back however the post ends.
class PostErrorHandlerGuard
{
public:
    // Copies the dataset's handler into m_saved before post() replaces it, so the replacement
    // lambda can still reach the original through saved().
    explicit PostErrorHandlerGuard(Dataset &dataset)
        : m_dataset(dataset), m_saved(dataset.onPostError)
    {
    }
    // Runs on a normal return and on a throw from post(), so the lambda, which captures this guard
    // by reference, never stays installed after the guard is gone.
    ~PostErrorHandlerGuard() { m_dataset.onPostError = std::move(m_saved); }

    const Dataset::ErrorEvent &saved() const { return m_saved; }

private:
    Dataset &m_dataset;
    Dataset::ErrorEvent m_saved;
};

} // namespace

TWorkRequestNumber::TWorkRequestNumber(Engine::Database *database)
    : TWorkRequestNumber(database, ::catalog())
{
}

TWorkRequestNumber::TWorkRequestNumber(Engine::Database *database, const TCatalog &catalog)
    : m_database(database), m_catalog(catalog)
{
}

qint64 TWorkRequestNumber::proposal()
{
    if (!m_database)
        throw EngineError(ErrorCode::InvalidState, QStringLiteral("Work-request numbers need a database."));
    // Numbers start at 1, whatever stray zero or negative number a table holds.
    const qint64 highest = NumberAllocation::extremeNumber(*m_database, m_catalog.tableName(CatalogTable::Log),
                                                           m_catalog.fields().id, false);
    // A highest number of 41 gives 42; a highest of 0 or -3 gives max(..., 0) + 1 = 1.
    return std::max<qint64>(highest, 0) + 1;
}

bool TWorkRequestNumber::numbers(const Dataset &workRequest) const
{
    // Only a record being inserted is numbered, so an edited record keeps its key; a dataset with
    // no fields has no first field to write.
    if (workRequest.state() != Engine::DatasetState::Insert || workRequest.fieldCount() == 0)
        return false;
    const Engine::Field *id = workRequest.field(0);
    // The catalog decides the type, looked up by the Log table and the first field's name, with
    // the field's own data type passed along.
    return isWorkRequestNumberType(
        m_catalog.fieldType(m_catalog.tableName(CatalogTable::Log), id->fieldName(), id->dataType()));
}

void TWorkRequestNumber::propose(Dataset &workRequest)
{
    workRequest.field(0)->setValue(proposal());
    // The first try counts as attempt one, so attempts() reads 1 when this number is taken without
    // a retry.
    m_attempts = 1;
}

DataAction TWorkRequestNumber::nextNumber(Dataset &workRequest)
{
    Engine::Field *id = workRequest.field(0);
    // With maxRetries 3: the first three key violations raise m_attempts to 2, 3 and 4 and retry;
    // the fourth finds 4 > 3 and throws, naming the number still in the field.
    if (m_attempts > m_maxRetries)
        throw NumberAllocation::retriesExhausted(m_catalog.tableName(CatalogTable::Log), m_catalog.fields().id,
                                                 id->asInteger(), m_attempts);
    ++m_attempts;
    // Stepping by one would chase the numbers of clients that keep saving;
    // the proposal catches up at once and skips only numbers that are taken.
    id->setValue(std::max(id->asInteger() + 1, proposal()));
    return DataAction::Retry;
}

void TWorkRequestNumber::post(Dataset &workRequest)
{
    // Reset first, so attempts() reads 0 after a post that numbers nothing.
    m_attempts = 0;
    if (!numbers(workRequest)) {
        workRequest.post();
        return;
    }
    propose(workRequest);
    // Built before the handler is replaced, so it saves the caller's own handler rather than the
    // lambda.
    PostErrorHandlerGuard guard(workRequest);
    workRequest.onPostError = [&](Dataset &dataset, const EngineError &error) {
        // Errors other than key violations go to the saved handler; with none saved, the post
        // fails.
        if (error.code() != ErrorCode::KeyViolation)
            return guard.saved() ? guard.saved()(dataset, error) : DataAction::Fail;
        return nextNumber(dataset);
    };
    // Each Retry that the handler returns makes this post try again with the number just written,
    // so every retry happens inside this call.
    workRequest.post();
}
