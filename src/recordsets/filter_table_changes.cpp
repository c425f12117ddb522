// Other users' changes: the change table tells which records changed since
// the last look, and each of them is tested again on its own, so the record
// set follows the others without a new scan.

#include "recordsets/filter_table.h"

#include "core/kest_error.h"
#include "core/trace.h"
#include "platform/engine/database.h"
#include "platform/engine/field.h"
#include "recordsets/filter_query.h"
#include "recordsets/filter_table_rows.h"

// Does nothing while inactive, while a scan runs, or without a change table and change field. A
// first call with last at 0 only stores the current highest change number as the starting point
// and reports no ids. Later calls append the id of each change row whose number is above last and
// raise last to the highest number read. Example: last=40 and rows (7,41), (9,45), (7,43) add ids
// 7 and 9 and leave last at 45.
void TFilterTable::ChangedRecords(QList<qint64> &ids, qint64 &last)
{
    if (!isActive() || m_scanRunning || !ChangeTable || ChangeFieldName.isEmpty())
        return;
    if (last == 0) {
        last = changeNumberMax();
        return;
    }
    // Change rows are read from the change table's own database when it has one, otherwise from
    // this table's.
    Engine::Database *changes = ChangeTable->database() ? ChangeTable->database() : database();
    const Engine::TableDef &def = changes->describeTable(ChangeTable->tableName());
    if (def.fields.isEmpty())
        return;
    // The change table's first field is read as the record id; the table name comes from the
    // database's own description, and the change field name is checked as an identifier before it
    // goes into the text.
    const QString sql = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %2 > ?")
                            .arg(def.fields.front().name, Engine::checkedIdentifier(ChangeFieldName), def.name);
    trace(QStringLiteral("Change Query: "), sql);
    // held keeps the shared statement alive while the reference below is used.
    const std::shared_ptr<Engine::Statement> held = changes->statement(sql);
    Engine::Statement &statement = *held;
    try {
        statement.bind(0, last, Engine::FieldType::Integer);
        statement.execute();
        while (statement.next()) {
            const qint64 id = statement.value(0).toLongLong();
            // An id changed several times is listed once.
            if (!ids.contains(id))
                ids << id;
            // last only grows, so each change row is reported by at most one call.
            last = std::max(last, statement.value(1).toLongLong());
        }
    } catch (...) {
        // The statement is reset on failure as well as on success, so the next call finds it
        // ready; the error is then passed on.
        statement.reset();
        throw;
    }
    statement.reset();
    trace(QStringLiteral("Last Change="), QString::number(last));
}

// Returns false when inactive or given no ids. Outside key-list mode the whole set is refreshed
// and reported as changed. In key-list mode the listed ids leave the key list, are read again in
// blocks of KeyBlockRows, and those that still match come back with newly built keys; the result
// says whether any record left, arrived or moved.
bool TFilterTable::RefreshRecords(const QList<qint64> &ids)
{
    if (!isActive() || ids.isEmpty())
        return false;
    if (!m_keyListMode) {
        refresh();
        return true;
    }
    checkBrowseMode();
    // The current record's identifier and position are taken before the key list is touched, so
    // they can be found again afterwards.
    const QVariant current = m_keyPosition >= 0 && m_keyPosition < m_keys.size() ? m_keys.identifier(m_keyPosition) : QVariant();
    const int currentPosition = m_keyPosition;
    bool changed = false;
    try {
        // Duplicate ids collapse here, so each record is read and counted once.
        const QSet<qint64> set(ids.begin(), ids.end());
        std::vector<TKeyList::NewEntry> removed;
        // removed receives the taken-out entries with their old keys, for the comparison below.
        m_keys.removeIds(set, &removed);
        prepareProbe();
        const KeyMaker keyMaker = keyMakerFor(*m_probe);
        std::vector<TKeyList::NewEntry> fresh;
        const QList<qint64> unique(set.begin(), set.end());
        for (int start = 0; start < unique.size(); start += KeyBlockRows) {
            QList<QVariantList> keys;
            for (int i = start; i < unique.size() && i < start + KeyBlockRows; ++i) {
                keys << QVariantList{unique.at(i)};
                // The cached row is dropped so the record is shown from the new read.
                m_rows->forget(unique.at(i));
            }
            for (const QVariantList &row : fetchByKeys(keys)) {
                const QVariant id = idOfRow(row);
                trace(QStringLiteral("Refresh Record: "), id.toString());
                // A record that no longer passes the filter stays out of the key list, and this
                // counts as a change.
                if (!rowMatches(row))
                    continue;
                trace(QStringLiteral("Add Filtered"), id.toString());
                TKeyList::NewEntry entry{std::string(), id};
                keyMaker.append(entry.key);
                fresh.push_back(std::move(entry));
            }
        }
        // Changed unless every record came back with the key it had.
        const auto byIdentifier = [](const TKeyList::NewEntry &a, const TKeyList::NewEntry &b) {
            return a.id.toString() < b.id.toString();
        };
        std::sort(removed.begin(), removed.end(), byIdentifier);
        std::vector<TKeyList::NewEntry> added = fresh;
        std::sort(added.begin(), added.end(), byIdentifier);
        // Both lists are sorted by identifier text, so equal entries line up. Example: id 5 taken
        // out with key "B" and put back with key "C" counts as changed; id 5 put back with "B"
        // does not.
        changed = removed.size() != added.size() || !std::equal(removed.begin(), removed.end(), added.begin(), [](const auto &a, const auto &b) {
                      return a.key == b.key && a.id.toLongLong() == b.id.toLongLong();
                  });
        m_keys.insertSorted(std::move(fresh));
    } catch (const KestError &error) {
        // A record that could not be read again counts as changed.
        trace(QStringLiteral("Refresh Record: "), error.message());
        changed = true;
    }
    // The record that was current stays current when it is still in the set.
    int position = current.isValid() ? m_keys.indexOf(current) : -1;
    if (position < 0)
        position = std::min(std::max(0, currentPosition), m_keys.size() - 1);
    m_keyPosition = position;
    QVariantList record;
    // Searches forward from the position for a record to show; with an empty list the position is
    // -1 and the search starts at 0.
    const bool found = positionKeyList(std::max(0, position), +1, record, true);
    showRecord(found, record);
    // Listeners hear of the change only when something really changed.
    if (changed)
        dataSetChanged();
    return changed;
}
