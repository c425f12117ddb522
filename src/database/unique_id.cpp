/*
 * Numbers a chosen field of new rows in a table and retries the post when the number proves taken.
 * Setting a table moves the handlers it already has into a shared chain and puts wrappers in their
 * place; setting another table, or none, gives them back. Before an insert, allocate() finds a
 * candidate: from the named counter, or one step past the last number in use (within the current
 * master row, where a master field is named). After the insert, assign() writes it into the field.
 * With a counter, beginPost() takes the real number inside a transaction it opens when none is
 * open, the after-post handler commits that transaction, and retry() picks another number after a
 * key violation, up to m_maxRetries.
 */
#include "database/unique_id.h"

#include "core/trace.h"
#include "database/catalog.h"
#include "database/high_water_mark.h"
#include "database/number_allocation.h"
#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/field.h"
#include "platform/engine/table.h"

#include <algorithm>

using Engine::DataAction;
using Engine::Dataset;
using Engine::EngineError;
namespace ErrorCode = Engine::ErrorCode;
using Engine::Field;
using Engine::FieldType;

// The table's handlers from before install(). The installed wrappers share this object, so the
// chained handlers keep running after the component is destroyed.
struct TQuilUniqueID::Chain
{
    Dataset::Event beforeInsert, afterInsert, afterOpen, beforePost, afterPost;
    Dataset::ErrorEvent onPostError;
};

TQuilUniqueID::TQuilUniqueID()
    : TQuilUniqueID(::catalog())
{
}

// m_self holds this for the wrappers' weak references. It dies with the component, so locking it
// fails from then on.
TQuilUniqueID::TQuilUniqueID(const TCatalog &catalog)
    : m_catalog(catalog),
      m_maxRetries(NumberAllocation::DefaultMaxRetries),
      m_chain(std::make_shared<Chain>()),
      m_self(std::make_shared<TQuilUniqueID *>(this))
{
}

// The table's handlers hold only a weak reference to the component, so they
// fall back to the chained handlers once it is gone; the table is left alone
// here because it may already be gone too.
TQuilUniqueID::~TQuilUniqueID() = default;

void TQuilUniqueID::setDataset(Engine::Table *table)
{
    // The same table again installs nothing, which keeps the wrappers from wrapping themselves.
    if (table == m_dataset)
        return;
    uninstall();
    m_dataset = table;
    // The counter is bound to a table and a field when it is built, so it is dropped here and
    // rebuilt on first use.
    m_counter.reset();
    if (m_dataset)
        install();
}

void TQuilUniqueID::setCounterName(const QString &name)
{
    m_counterName = name;
    m_counter.reset();
}

const Dataset::Event &TQuilUniqueID::afterOpen() const
{
    return m_chain->afterOpen;
}

// Stored in the shared chain, so while a table is installed the wrapper picks up the new handler
// at once.
void TQuilUniqueID::setAfterOpen(Dataset::Event handler)
{
    m_chain->afterOpen = std::move(handler);
}

const Dataset::Event &TQuilUniqueID::afterInsert() const
{
    return m_chain->afterInsert;
}

void TQuilUniqueID::setAfterInsert(Dataset::Event handler)
{
    m_chain->afterInsert = std::move(handler);
}

const Dataset::ErrorEvent &TQuilUniqueID::onPostError() const
{
    return m_chain->onPostError;
}

void TQuilUniqueID::setOnPostError(Dataset::ErrorEvent handler)
{
    m_chain->onPostError = std::move(handler);
}

void TQuilUniqueID::install()
{
    Engine::Table &table = *m_dataset;
    Chain &chain = *m_chain;
    // Handlers found on the table join the chain; where the table has none,
    // a handler set on the component beforehand stays.
    const auto adopt = [](auto &chained, auto &onTable) {
        if (onTable)
            chained = std::move(onTable);
    };
    adopt(chain.beforeInsert, table.beforeInsert);
    adopt(chain.afterInsert, table.afterInsert);
    adopt(chain.afterOpen, table.afterOpen);
    adopt(chain.beforePost, table.beforePost);
    adopt(chain.afterPost, table.afterPost);
    adopt(chain.onPostError, table.onPostError);

    const std::weak_ptr<TQuilUniqueID *> self = m_self;
    const std::shared_ptr<Chain> shared = m_chain;
    // Before insert and before post the chained handler runs first and the component's work comes
    // after it. After insert, open and post the component goes first.
    table.beforeInsert = [self, shared](Dataset &dataset) {
        if (shared->beforeInsert)
            shared->beforeInsert(dataset);
        if (const auto component = self.lock())
            (*component)->allocate();
    };
    table.afterInsert = [self, shared](Dataset &dataset) {
        if (const auto component = self.lock())
            (*component)->assign();
        if (shared->afterInsert)
            shared->afterInsert(dataset);
    };
    table.afterOpen = [self, shared](Dataset &dataset) {
        // Called only for its checks, so a table without a field name fails as soon as it opens.
        if (const auto component = self.lock())
            (*component)->numberedField();
        if (shared->afterOpen)
            shared->afterOpen(dataset);
    };
    table.beforePost = [self, shared](Dataset &dataset) {
        if (shared->beforePost)
            shared->beforePost(dataset);
        if (const auto component = self.lock())
            (*component)->beginPost();
    };
    table.afterPost = [self, shared](Dataset &dataset) {
        if (const auto component = self.lock())
            (*component)->finishOwnTransaction(true);
        if (shared->afterPost)
            shared->afterPost(dataset);
    };
    table.onPostError = [self, shared](Dataset &dataset, const EngineError &error) {
        // While the component lives, retry() decides, and it calls the chained handler itself for
        // errors that are not its own.
        if (const auto component = self.lock())
            return (*component)->retry(error);
        return shared->onPostError ? shared->onPostError(dataset, error) : DataAction::Fail;
    };
}

void TQuilUniqueID::uninstall()
{
    if (!m_dataset)
        return;
    // A transaction the component opened is rolled back before the table is let go.
    finishOwnTransaction(false);
    Engine::Table &table = *m_dataset;
    Chain &chain = *m_chain;
    table.beforeInsert = std::move(chain.beforeInsert);
    table.afterInsert = std::move(chain.afterInsert);
    table.afterOpen = std::move(chain.afterOpen);
    table.beforePost = std::move(chain.beforePost);
    table.afterPost = std::move(chain.afterPost);
    table.onPostError = std::move(chain.onPostError);
    // A fresh chain: the handlers given back now belong to the table alone.
    m_chain = std::make_shared<Chain>();
}

Field *TQuilUniqueID::numberedField() const
{
    if (!m_dataset)
        throw EngineError(ErrorCode::InvalidState, QStringLiteral("The unique identifier has no table."));
    if (m_fieldName.isEmpty())
        throw EngineError(ErrorCode::InvalidState,
                          QStringLiteral("The unique identifier of table %1 has no field name.").arg(m_dataset->tableName()));
    return m_dataset->fieldByName(m_fieldName);
}

void TQuilUniqueID::allocate()
{
    // A transaction left open by a post that ended outside our sight (the
    // dataset's own retry limit) must not outlive it.
    finishOwnTransaction(false);
    // Called only for its checks, so a missing table or field name stops the insert.
    numberedField();
    m_retries = 0;

    if (!m_counterName.isEmpty()) {
        if (m_negative)
            throw EngineError(ErrorCode::InvalidState,
                              QStringLiteral("The numbers of %1.%2 come from the counter %3, which only counts upwards.")
                                  .arg(m_dataset->tableName(), m_fieldName, m_counterName));
        // The candidate comes from peek(). For a new row, beginPost() replaces it with the result
        // of take().
        m_nextId = counter().peek();
    } else if (const std::optional<NumberAllocation::Scope> scope = numberScope()) {
        // The embedded database finds the last number through the table's own index.
        const bool throughTable = m_dataset->database()->dialect().isEmbedded();
        // If step() gives 1 and the last number in use is 41, the candidate is 42. An empty table
        // or range through the table gives 0 plus the step.
        m_nextId = (throughTable ? lastThroughTable(*scope) : lastThroughQuery(*scope)) + step();
    } else {
        // A master not saved yet has no rows of its own: its first number is the first there is.
        m_nextId = step();
    }
    trace(QStringLiteral("QuilUnique ID"), QString::number(m_nextId));
}

std::optional<NumberAllocation::Scope> TQuilUniqueID::numberScope() const
{
    NumberAllocation::Scope scope;
    // No master field gives an empty scope, which counts over the whole table.
    if (m_masterFieldName.isEmpty())
        return scope;
    if (!m_masterDataset)
        throw EngineError(ErrorCode::InvalidState,
                          QStringLiteral("The numbers of %1.%2 count within %3, but there is no master dataset.")
                              .arg(m_dataset->tableName(), m_fieldName, m_masterFieldName));
    // The master value is the master dataset's first field. A missing or null field gives nullopt,
    // which is the case of a master not saved yet.
    const Field *master = m_masterDataset->fieldCount() > 0 ? m_masterDataset->field(0) : nullptr;
    if (!master || master->isNull())
        return std::nullopt;
    scope.masterField = m_masterFieldName;
    scope.masterValue = master->value();
    scope.masterType = master->dataType();
    return scope;
}

qint64 TQuilUniqueID::lastThroughTable(const NumberAllocation::Scope &scope)
{
    Engine::Table &table = *m_dataset;
    // With master ORDERID, field LINE and no index field names set, the order is ORDERID;LINE.
    const QString order = !m_indexFieldNames.isEmpty() ? m_indexFieldNames
        : m_masterFieldName.isEmpty()                 ? m_fieldName
                                                      : m_masterFieldName + u';' + m_fieldName;
    // The range set below applies to the order's first field, so that first field must be the
    // master.
    if (scope.hasMaster()
        && order.section(u';', 0, 0).trimmed().compare(m_masterFieldName, Qt::CaseInsensitive) != 0)
        throw EngineError(ErrorCode::InvalidState,
                          QStringLiteral("The numbers of %1.%2 count within %3, but the order %4 does not start with it.")
                              .arg(table.tableName(), m_fieldName, m_masterFieldName, order));
    if (table.indexFieldNames().compare(order, Qt::CaseInsensitive) != 0)
        table.setIndexFieldNames(order);
    // Set on every insert: the master may have moved on while the order stayed.
    if (scope.hasMaster())
        table.setRange({scope.masterValue}, {scope.masterValue});
    if (m_negative)
        table.first();
    else
        table.last();
    trace(QStringLiteral("QuilUnique IndexFieldNames"), order);
    return table.isEmpty() ? 0 : numberedField()->asInteger();
}

qint64 TQuilUniqueID::lastThroughQuery(const NumberAllocation::Scope &scope)
{
    return NumberAllocation::extremeNumber(*m_dataset->database(), m_dataset->tableName(), m_fieldName, m_negative,
                                           scope);
}

void TQuilUniqueID::assign()
{
    numberedField()->setValue(m_nextId);
}

void TQuilUniqueID::beginPost()
{
    m_retries = 0; // each post of the row may try its own run of numbers
    // Only counter numbers are taken at post time, and only for new rows; every other number was
    // already set at insert.
    if (m_counterName.isEmpty() || m_dataset->state() != Engine::DatasetState::Insert)
        return;
    finishOwnTransaction(false);
    // A row the post will refuse anyway needs no number and no transaction.
    Field *numbered = numberedField();
    for (int i = 0; i < m_dataset->storedFieldDefs().size(); ++i) {
        const Field *field = m_dataset->field(i);
        if (field != numbered && field->isRequired() && field->isNull() && field->dataType() != FieldType::AutoInc)
            return;
    }
    Engine::Database &database = *m_dataset->database();
    // Inside a caller's transaction the counter joins it. Only a transaction opened here is
    // committed or rolled back by this component.
    if (!database.inTransaction()) {
        database.startTransaction();
        m_ownTransaction = true;
    }
    try {
        // The number is taken inside the transaction, so it is committed along with the row; any
        // failure rolls it back and is rethrown.
        m_nextId = counter().take();
        numbered->setValue(m_nextId);
        trace(QStringLiteral("QuilUnique ID"), QString::number(m_nextId));
    } catch (...) {
        finishOwnTransaction(false);
        throw;
    }
}

void TQuilUniqueID::finishOwnTransaction(bool commit)
{
    if (!m_ownTransaction)
        return;
    // Cleared before the commit or rollback, so one that throws is not attempted a second time.
    m_ownTransaction = false;
    Engine::Database &database = *m_dataset->database();
    // A failing commit throws to the caller, unlike a failing rollback.
    if (commit) {
        database.commit();
        return;
    }
    try {
        database.rollback();
    } catch (const EngineError &) {
        // The error that ended the post says what went wrong; a lost connection undoes by itself.
    }
}

DataAction TQuilUniqueID::retry(const EngineError &error)
{
    Field *field = numberedField();
    // The catalog's type for the column decides whether a key violation may be retried with
    // another number.
    const FieldType type = m_catalog.fieldType(m_dataset->tableName(), field->fieldName(), field->dataType());
    const bool ours = error.code() == ErrorCode::KeyViolation && NumberAllocation::isRetryableNumberType(type)
        && m_dataset->state() == Engine::DatasetState::Insert;
    // Not this component's error: the chained handler decides, and the component's own transaction
    // survives only if that handler asks for a retry.
    if (!ours) {
        DataAction action = DataAction::Fail;
        try {
            if (m_chain->onPostError)
                action = m_chain->onPostError(*m_dataset, error);
        } catch (...) {
            finishOwnTransaction(false);
            throw;
        }
        if (action != DataAction::Retry)
            finishOwnTransaction(false);
        return action;
    }
    // With a maximum of 3, the fourth violation of one post rolls back and throws, reporting 4
    // attempts.
    if (m_retries >= m_maxRetries) {
        finishOwnTransaction(false);
        throw NumberAllocation::retriesExhausted(m_dataset->tableName(), m_fieldName, field->asInteger(), m_retries + 1);
    }
    ++m_retries;
    try {
        m_nextId = m_counterName.isEmpty() ? numberAfterRefusal(field->asInteger()) : counter().take();
    } catch (...) {
        finishOwnTransaction(false);
        throw;
    }
    field->setValue(m_nextId);
    return DataAction::Retry;
}

qint64 TQuilUniqueID::numberAfterRefusal(qint64 refused)
{
    // Read through a query, as the table itself is busy inserting. Under a
    // steady stream of saves, stepping by one would chase the others' numbers
    // for as long as they keep saving; the number after the last in use
    // catches up at once and skips only numbers that are taken.
    const std::optional<NumberAllocation::Scope> scope = numberScope();
    // Refused 42, step 1, last in use 57: stepped is 43 and afterLast is 58, so 58. Counting
    // downwards takes the smaller of the two instead.
    const qint64 stepped = refused + step();
    // A master not saved yet has nothing to look up, so the number just steps.
    if (!scope)
        return stepped;
    const qint64 afterLast = lastThroughQuery(*scope) + step();
    return m_negative ? std::min(stepped, afterLast) : std::max(stepped, afterLast);
}

THighWaterMark &TQuilUniqueID::counter()
{
    // Built on first use from the table, database, field and counter name current at that moment.
    if (!m_counter)
        m_counter = std::make_unique<THighWaterMark>(m_dataset->database(), m_counterName, m_dataset->tableName(),
                                                     m_fieldName, m_catalog);
    return *m_counter;
}
