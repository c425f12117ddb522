#pragma once

#include "database/number_allocation.h"
#include "platform/engine/dataset.h"

#include <QString>

#include <algorithm>
#include <memory>
#include <optional>

class TCatalog;
class THighWaterMark;

namespace Engine {
class Field;
class Table;
} // namespace Engine

// Numbers for the rows of a shared table: note and attachment numbers within
// a work request, change-history numbers over the whole table. Clients insert
// at the same time and no server sequence serves every database we run on, so
// numbers are proposed optimistically: before an insert, the highest number in
// use (within the master's rows) plus one; when another client saved that
// number first, the post is refused as a key violation and is tried again with
// the next number - or, when others have saved more rows meanwhile, with the
// number after the last one now in use - at most maxRetries() times.
//
// Attaching a table installs the component's handlers on it: before insert
// (propose), after insert (write the proposal), after open (check the
// numbered field), on post error (the next number), and, for counted numbers,
// before and after post. Handlers already on the table are kept and called as
// well: the before-handlers first, then the component's work; the after- and
// error-handlers after it. Set further chained handlers on the component, not
// on the table. The table may outlive the component: its handlers then only
// call the chained ones.
//
// On the embedded database the proposal is read through the table itself, as
// the desktop tables always were: the table is put in the order of
// indexFieldNames(), restricted to the master's rows and moved to its last
// row (first, numbering downwards), and stays so. On server databases, and for
// every retry, the component asks its own query instead.
class TQuilUniqueID
{
public:
    TQuilUniqueID();
    explicit TQuilUniqueID(const TCatalog &catalog);
    ~TQuilUniqueID();

    TQuilUniqueID(const TQuilUniqueID &) = delete;
    TQuilUniqueID &operator=(const TQuilUniqueID &) = delete;

    // The table whose rows get numbers; null detaches (the table gets its own
    // handlers back).
    Engine::Table *dataset() const { return m_dataset; }
    void setDataset(Engine::Table *table);

    // The numbered field (integer or small integer).
    const QString &fieldName() const { return m_fieldName; }
    void setFieldName(const QString &name) { m_fieldName = name; }
    // The order that sorts the table by the number ("ID_;Comment_ID_"); empty:
    // the master field followed by the numbered field.
    const QString &indexFieldNames() const { return m_indexFieldNames; }
    void setIndexFieldNames(const QString &names) { m_indexFieldNames = names; }
    // Optional grouping: numbers count within the rows whose master field
    // holds the value of the master dataset's first field.
    const QString &masterFieldName() const { return m_masterFieldName; }
    void setMasterFieldName(const QString &name) { m_masterFieldName = name; }
    Engine::Dataset *masterDataset() const { return m_masterDataset; }
    void setMasterDataset(Engine::Dataset *master) { m_masterDataset = master; }

    // Downwards from -1: step -1 from the lowest number in use.
    bool negativeID() const { return m_negative; }
    void setNegativeID(bool negative) { m_negative = negative; }
    int step() const { return m_negative ? -1 : 1; }

    // The number proposed for the row being inserted; meaningful from the
    // insert to its post.
    qint64 nextID() const { return m_nextId; }

    // Counted numbers: with a counter name, numbers come from a high-water
    // mark row of that name in RevTable (see THighWaterMark) and are never
    // given twice, even after their rows were deleted. The number is taken
    // when the row is posted, in the transaction that writes the row; when
    // none is open the component opens one around the post. Upwards only.
    const QString &counterName() const { return m_counterName; }
    void setCounterName(const QString &name);

    // Refused numbers tried per post before the post fails with a KeyViolation
    // that names the field and the last number tried.
    int maxRetries() const { return m_maxRetries; }
    void setMaxRetries(int retries) { m_maxRetries = std::max(0, retries); }

    // Chained handlers, called after the component's own.
    const Engine::Dataset::Event &afterOpen() const;
    void setAfterOpen(Engine::Dataset::Event handler);
    const Engine::Dataset::Event &afterInsert() const;
    void setAfterInsert(Engine::Dataset::Event handler);
    // Errors other than a key violation on the numbered field.
    const Engine::Dataset::ErrorEvent &onPostError() const;
    void setOnPostError(Engine::Dataset::ErrorEvent handler);

private:
    struct Chain;

    void install();
    void uninstall();
    Engine::Field *numberedField() const;
    void allocate();
    void assign();
    void beginPost();
    void finishOwnTransaction(bool commit);
    Engine::DataAction retry(const Engine::EngineError &error);
    // The rows the number counts over; none while the master is not saved yet.
    std::optional<NumberAllocation::Scope> numberScope() const;
    // The highest number in use (the lowest, numbering downwards); 0 for none.
    qint64 lastThroughTable(const NumberAllocation::Scope &scope);
    qint64 lastThroughQuery(const NumberAllocation::Scope &scope);
    qint64 numberAfterRefusal(qint64 refused);
    THighWaterMark &counter();

    const TCatalog &m_catalog;
    Engine::Table *m_dataset = nullptr;
    QString m_fieldName;
    QString m_indexFieldNames;
    QString m_masterFieldName;
    Engine::Dataset *m_masterDataset = nullptr;
    bool m_negative = false;
    qint64 m_nextId = 0;
    QString m_counterName;
    int m_maxRetries;
    int m_retries = 0;
    bool m_ownTransaction = false;
    std::unique_ptr<THighWaterMark> m_counter;
    // Shared with the installed handlers, which outlive the component when the table does.
    std::shared_ptr<Chain> m_chain;
    std::shared_ptr<TQuilUniqueID *> m_self;
};
