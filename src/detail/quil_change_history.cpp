/*
 * Records change-history rows for saves and deletes of a dataset. attach() chains handlers onto
 * the dataset's post and delete events: the before handlers store the old values and the ID in a
 * Pending shared by that attach's handlers, and the after handlers hand them to writeChange or
 * writeDeleted. writeChange compares the stored texts with the current ones through changeText,
 * and writeRow takes a number from a high-water-mark counter and inserts the row. OwnTransaction
 * lets these writes join a transaction that is already open, or else open and commit their own.
 * Values are keyed by upper-cased field name, and upperName caches those names by field position.
 */
#include "detail/quil_change_history.h"

#include "core/day_number.h"
#include "database/catalog.h"
#include "database/catalog_table.h"
#include "database/catalog_table_defs.h"
#include "database/change_number.h"
#include "database/high_water_mark.h"
#include "database/sql_transactions.h"
#include "detail/change_text.h"
#include "platform/engine/database.h"
#include "platform/engine/dataset.h"
#include "platform/engine/field.h"
#include "platform/engine/query.h"
#include "platform/engine/text_size.h"

#include <stdexcept>

using Engine::Dataset;
using Engine::Field;

namespace {

// Fields a change row never lists: calculated ones, blobs, and the stamps of
// the save itself.
bool isRecorded(const Field &field, const TCatalog &catalog)
{
    // The stamp fields are compared without regard to case, so any spelling of the catalog's names
    // is left out.
    if (field.isCalculated() || ChangeText::recordingOf(field.dataType()) == ChangeText::Recording::None)
        return false;
    const QString &name = field.fieldName();
    return name.compare(catalog.fields().updated, Qt::CaseInsensitive) != 0
           && name.compare(catalog.fields().updatedBy, Qt::CaseInsensitive) != 0;
}

// The recorded text of a field; a target whose delivery date is known is
// recorded as that date.
template<typename ValueOf>
QString recordedText(const Field &field, const Field *targetDate, const TCatalog &catalog, const ValueOf &valueOf)
{
    QString text = ChangeText::valueText(field.dataType(), valueOf(field));
    // The target's own text is kept when there is no target-date field or when the date's text is
    // empty.
    if (targetDate && field.fieldName().compare(catalog.fields().target, Qt::CaseInsensitive) == 0) {
        QString date = ChangeText::valueText(targetDate->dataType(), valueOf(*targetDate));
        if (!date.isEmpty())
            text = std::move(date);
    }
    return text;
}

// Shared by currentValues and originalValues, which differ only in where each field's value is
// read. The target-date field is looked up once for all the fields.
template<typename ValueOf>
TQuilChangeHistory::Values valuesOf(const Dataset &source, const TCatalog &catalog, const ValueOf &valueOf)
{
    TQuilChangeHistory::Values values;
    values.reserve(source.fields().size());
    const Field *targetDate = source.findField(catalog.fields().targetDate);
    for (const auto &field : source.fields()) {
        if (isRecorded(*field, catalog))
            values.insert(field->fieldName().toUpper(), recordedText(*field, targetDate, catalog, valueOf));
    }
    return values;
}

// Begins a transaction unless the caller has one; commits or rolls back only its own.
class OwnTransaction
{
public:
    explicit OwnTransaction(Engine::Database &db)
        : m_db(db), m_own(!db.inTransaction())
    {
        if (m_own)
            m_db.startTransaction();
    }
    ~OwnTransaction()
    {
        // Still in the transaction only when commit() was not reached, as when a statement threw.
        // A rollback failure is swallowed because this can run while an exception is unwinding the
        // stack, where a second throw would end the program.
        if (m_own && m_db.inTransaction()) {
            try {
                m_db.rollback();
            } catch (...) {
            }
        }
    }
    void commit()
    {
        if (m_own)
            m_db.commit();
    }

private:
    Engine::Database &m_db;
    bool m_own;
};

} // namespace

// Carries the old values from the before handler to the after handler of the same attach, and the
// ID from beforeDelete to afterDelete.
struct TQuilChangeHistory::Pending
{
    Values before;
    qint64 id = 0;
};

TQuilChangeHistory::TQuilChangeHistory(Engine::Database &database, const TCatalog &catalog)
    : m_database(database), m_catalog(catalog)
{
}

TQuilChangeHistory::~TQuilChangeHistory() = default;

TQuilChangeHistory::Values TQuilChangeHistory::currentValues(const Dataset &source) const
{
    return valuesOf(source, m_catalog, [](const Field &f) { return f.value(); });
}

TQuilChangeHistory::Values TQuilChangeHistory::originalValues(const Dataset &source) const
{
    return valuesOf(source, m_catalog, [&source](const Field &f) { return source.originalValue(f.index()); });
}

QString TQuilChangeHistory::changeText(const Values &before, bool deleted, const QString &section,
                                       const Dataset &source) const
{
    // The new texts are made field by field as the loop reaches them; a
    // deleted row has none.
    const Field *targetDate = deleted ? nullptr : source.findField(m_catalog.fields().targetDate);
    const auto current = [](const Field &f) { return f.value(); };
    ChangeText::Writer writer(section);
    // Plain fields first, in field order; memo sections follow the Edits section.
    qsizetype position = 0;
    for (const auto &field : source.fields()) {
        const qsizetype index = position++;
        if (!isRecorded(*field, m_catalog))
            continue;
        // Looked up through the cached upper-case name, matching the keys valuesOf made.
        const QString oldText = before.value(upperName(index, field->fieldName()));
        const QString newText = deleted ? QString() : recordedText(*field, targetDate, m_catalog, current);
        // Unchanged fields are left out; on a delete, so is every field whose old text was already
        // empty.
        if (oldText == newText)
            continue;
        if (ChangeText::recordingOf(field->dataType()) == ChangeText::Recording::Memo)
            writer.addMemo(field->fieldName(), oldText, newText);
        else
            writer.addEdit(field->fieldName(), oldText, newText);
    }
    return writer.text();
}

// When field 3 is "Title", the entry at position 3 becomes ("Title", "TITLE") and later calls
// reuse it. A different name at that position replaces the entry.
const QString &TQuilChangeHistory::upperName(qsizetype index, const QString &name) const
{
    // Saves of one table meet the same fields in the same order every time.
    if (index >= m_upperNames.size())
        m_upperNames.resize(index + 1);
    auto &known = m_upperNames[index];
    if (known.first != name)
        known = {name, name.toUpper()};
    return known.second;
}

qint64 TQuilChangeHistory::writeChange(qint64 id, const Values &before, bool deleted, const QString &section,
                                       const Dataset &source)
{
    const QString text = changeText(before, deleted, section, source);
    // No row, and 0, only when nothing changed and alwaysWrite is off.
    if (text.isEmpty() && !m_alwaysWrite)
        return 0;
    // The dataset's own update stamp is used when present and set; a stamp of 0 or none falls back
    // to now(), and a delete always uses now().
    double updated = 0;
    if (!deleted)
        if (const Field *stamp = source.findField(m_catalog.fields().updated); stamp && !stamp->isNull())
            updated = stamp->asDateTime();
    return writeRow(id, text, updated != 0 ? updated : now());
}

qint64 TQuilChangeHistory::writeDeleted(qint64 id)
{
    // The delete and the new row share one transaction; writeRow sees it open and joins it, so a
    // failed insert also undoes the delete.
    OwnTransaction transaction(m_database);
    const auto &f = m_catalog.fields();
    Engine::Query remove(&m_database, QStringLiteral("DELETE FROM %1 WHERE %2 = :id")
                                          .arg(m_catalog.tableName(CatalogTable::LogChg), f.id));
    remove.setParam(QStringLiteral("id"), id, Engine::FieldType::Integer);
    remove.execSql();
    const qint64 changeId = writeRow(id, QStringLiteral("Deleted"), now());
    transaction.commit();
    return changeId;
}

qint64 TQuilChangeHistory::writeRow(qint64 id, const QString &text, double updated)
{
    const auto &f = m_catalog.fields();
    const QString table = m_catalog.tableName(CatalogTable::LogChg);
    // Not every database refuses a text longer than its field.
    if (Engine::textLength(m_loginName) > CatalogSizes::UserId)
        throw Engine::textTooLong(f.updatedBy, CatalogSizes::UserId);
    // The length check comes before the transaction, so a login name that is too long starts
    // nothing.
    OwnTransaction transaction(m_database);
    // The number is taken in the transaction that writes the row: the counter
    // row stays locked until the row is committed, so no watcher sees a higher
    // number before this one. A plain INSERT, not a table: a change row is
    // written on every save, and nothing of it is read back.
    if (!m_counter)
        m_counter = std::make_unique<THighWaterMark>(&m_database, changeNumberCounterName(), table, f.changeId,
                                                     m_catalog);
    // The counter is made on the first write and kept for later ones.
    const qint64 changeId = m_counter->take();
    Engine::Query insert(&m_database, QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6) "
                                                     "VALUES (:id, :change, :updated, :updatedBy, :text)")
                                          .arg(table, f.id, f.changeId, f.updated, f.updatedBy, f.changeInfo));
    insert.setParam(QStringLiteral("id"), id, Engine::FieldType::Integer);
    insert.setParam(QStringLiteral("change"), changeId, Engine::FieldType::Integer);
    insert.setParam(QStringLiteral("updated"), updated, Engine::FieldType::DateTime);
    insert.setParam(QStringLiteral("updatedBy"), m_loginName, Engine::FieldType::String);
    insert.setParam(QStringLiteral("text"), text, Engine::FieldType::Memo);
    insert.execSql();
    transaction.commit();
    return changeId;
}

double TQuilChangeHistory::now() const
{
    // A clock given through setClock takes the place of the current time; either way the result is
    // a day number.
    return DayNumber::fromDateTime(m_clock ? m_clock() : QDateTime::currentDateTime());
}

void TQuilChangeHistory::attach(Dataset &source, Engine::Database &database, const QString &section,
                                const QString &idField, OnDelete onDelete)
{
    // A source that already has a write transaction keeps it.
    if (!source.writeTransaction.begin)
        SqlTransactions::install(source, database);
    auto pending = std::make_shared<Pending>();
    // Wraps the slot so the earlier handler, when there is one, runs first and the added one after
    // it.
    const auto chain = [](Dataset::Event &slot, Dataset::Event added) {
        slot = [earlier = std::move(slot), added = std::move(added)](Dataset &ds) {
            if (earlier)
                earlier(ds);
            added(ds);
        };
    };
    chain(source.beforePost, [this, pending](Dataset &ds) {
        // A new record has no old values.
        pending->before = ds.state() == Engine::DatasetState::Edit ? originalValues(ds) : Values();
    });
    chain(source.afterPost, [this, pending, section, idField](Dataset &ds) {
        // The ID is read from the record just posted.
        writeChange(ds.fieldByName(idField)->asInteger(), pending->before, false, section, ds);
    });
    chain(source.beforeDelete, [this, pending, idField](Dataset &ds) {
        // The ID and the old values are kept here because the after-delete handler takes them from
        // Pending, not from the dataset's fields.
        pending->before = currentValues(ds);
        pending->id = ds.fieldByName(idField)->asInteger();
    });
    chain(source.afterDelete, [this, pending, section, onDelete](Dataset &ds) {
        // The source is still passed on a delete: its fields decide which names the change text
        // lists.
        if (onDelete == OnDelete::ReplaceHistory)
            writeDeleted(pending->id);
        else
            writeChange(pending->id, pending->before, true, section, ds);
    });
}
