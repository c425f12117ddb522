// Moving through a filtered table. In key-list mode the positions are those
// of the key list: records are read by identifier a block at a time, and a
// record that is gone or no longer matches leaves the list the first time
// navigation reaches it. Otherwise the table's own paging serves.

#include "recordsets/filter_table.h"

#include "core/kest_error.h"
#include "database/sql_dialect.h"
#include "platform/engine/database.h"
#include "platform/engine/field.h"
#include "platform/engine/engine_error.h"
#include "recordsets/filter_query.h"
#include "recordsets/filter_sort_key.h"
#include "recordsets/filter_table_rows.h"

using Engine::FieldType;

namespace {
// Identifiers SeekMatching asks the server for in each round; a round that returns fewer than this
// ends the search, and this count is also passed to OnSeekRecord after a round that matched
// nothing.
constexpr int SeekBlockRows = 500;
// First element of a key-list bookmark, which is {mark, position, identifier}; gotoBookmark and
// SameRecord recognise such bookmarks by this mark together with a size of three.
const QString KeyListMark = QStringLiteral("filter-key-list");
} // namespace

// ---------------------------------------------------------------- identifiers

QVariant TFilterTable::idOfRow(const QVariantList &row) const
{
    // An integer identifier is the first key value as a qint64; any other kind joins all key
    // values with commas, so the key (12, "AB") gives "12,AB".
    const QVariantList key = primaryKeyOfRow(row);
    if (m_keys.idKind() == TKeyList::IdKind::Integer)
        return key.value(0).toLongLong();
    QStringList parts;
    for (const QVariant &value : key)
        parts << value.toString();
    return parts.join(u',');
}

QVariantList TFilterTable::keyValuesOf(const QVariant &id) const
{
    // The integer form is the whole key: a one-element list.
    if (m_keys.idKind() == TKeyList::IdKind::Integer)
        return {id};
    QVariantList values;
    // "12,AB" splits back into {"12", "AB"}; every part comes back as a QString, not in the type
    // it was read with.
    const QStringList parts = id.toString().split(u',');
    for (const QString &part : parts)
        values << part;
    return values;
}

// ---------------------------------------------------------------- testing records read by identifier

void TFilterTable::prepareProbe()
{
    // The probe tests against the filter currently in force.
    prepareProbe(activeFilter());
}

void TFilterTable::prepareProbe(const TFilterList &filter)
{
    carryDefinitionFields();
    // The probe query is made once and reused; later calls only rebuild its filter and matcher.
    if (!m_probe) {
        m_probe = std::make_unique<TFilterQuery>(this);
        m_probe->openAsProbe(storedFieldDefs());
    }
    // The filter is copied and bound to the probe, so its conditions read the probe's fields
    // rather than the table's current record.
    m_probeFilter = std::make_unique<TFilterList>(filter);
    m_probeFilter->Bind(m_probe.get());
    // A matcher is built only when there are conditions or emulated range conditions; an empty
    // function makes rowMatches accept every row.
    m_probeMatcher = m_probeFilter->HasConditions() || emulatedRangeConditions() ? m_probeFilter->preparedMatcher()
                                                                                 : std::function<bool()>();
}

// Shows the row on the probe (its fields then hold the row) and tests it.
bool TFilterTable::rowMatches(const QVariantList &row)
{
    // The carried layout gives, for each value of a fetched row, its stored field index. With
    // layout {0, 3} and row (7, "x"), record[0] is 7 and record[3] is "x", and every other stored
    // field stays invalid.
    QVariantList record(storedFieldCount());
    const QList<int> &layout = carriedFields();
    for (int i = 0; i < layout.size() && i < row.size(); ++i)
        record[layout.at(i)] = row.at(i);
    m_probe->showRow(record);
    return !m_probeMatcher || m_probeMatcher();
}

// Reads the records of up to a block of identifiers from `position` onwards
// in the direction given, and keeps each one that still belongs to the set.
void TFilterTable::fetchKeyListRows(int position, int direction)
{
    QList<QVariantList> keys;
    QList<QVariant> ids;
    // Walks from position in the given direction until either end of the list or KeyBlockRows
    // identifiers are collected. Identifiers already held are skipped, except the one at position,
    // which the caller asks for only after finding it missing.
    for (int i = position; i >= 0 && i < m_keys.size() && keys.size() < KeyBlockRows; i += direction) {
        const QVariant id = m_keys.identifier(i);
        if (m_rows->contains(id) && i != position)
            continue;
        ids << id;
        keys << keyValuesOf(id);
    }
    // Prepared afresh for each block, so rows are tested against the filter as it stands now.
    prepareProbe();
    const std::vector<QVariantList> rows = fetchByKeys(keys);
    // The callback sees the rows as read, before any of them is tested.
    if (onRowsRead)
        onRowsRead(*this, rows, carriedFields());
    m_rows->makeRoom(ids.size());
    for (const QVariant &id : std::as_const(ids))
        m_rows->put(id, {}); // gone unless read below
    for (const QVariantList &row : rows)
        m_rows->put(idOfRow(row), rowMatches(row) ? row : QVariantList());
}

const QVariantList *TFilterTable::keyListRow(int position, int direction)
{
    // Held rows must follow the current carried layout before any is looked up.
    m_rows->useLayout(carriedFields());
    const QVariant id = m_keys.identifier(position);
    const QVariantList *row = m_rows->find(id);
    if (!row) {
        // On a miss, a whole block is read from here in the direction of travel, so the next steps
        // are likely to be held already.
        fetchKeyListRows(position, direction);
        // Just read: what the block found stands, however long reading it took.
        row = m_rows->findRead(id);
    }
    // An empty row stands for a record that is gone or out of the set; returning null makes
    // positionKeyList drop it.
    return row && !row->isEmpty() ? row : nullptr;
}

bool TFilterTable::positionKeyList(int position, int direction, QVariantList &record, bool clamp)
{
    // Each failed position removes one identifier, so the loop ends with a readable row or an
    // empty list.
    while (!m_keys.isEmpty()) {
        if (position >= m_keys.size() || position < 0) {
            if (!clamp)
                return false;
            // With eight keys, position 10 becomes 7 and position -1 becomes 0.
            position = std::clamp(position, 0, m_keys.size() - 1);
        }
        const QVariantList *row = keyListRow(position, direction);
        if (!row) {
            // Gone, or changed out of the set: dropped, and the same place tried again.
            m_keys.removeAt(position);
            // Keeps m_keyPosition on the same identifier after the removal shifts later entries
            // down.
            if (m_keyPosition > position)
                --m_keyPosition;
            // Going forward, removal brings the next identifier into the same place. Going back,
            // the one before sits at position - 1: in a, b, c at 2 with c gone, b at 1 is tried
            // next.
            if (direction < 0)
                --position;
            continue;
        }
        m_keyPosition = position;
        record = *row;
        showRowAlone(record);
        return true;
    }
    // The list emptied, so there is no current position.
    m_keyPosition = -1;
    return false;
}

// ---------------------------------------------------------------- dataset navigation

bool TFilterTable::internalFirst(QVariantList &record)
{
    if (!m_keyListMode)
        return Table::internalFirst(record);
    // Starts forward from the first key without clamping; an empty list fails at once.
    return positionKeyList(0, +1, record, false);
}

bool TFilterTable::internalLast(QVariantList &record)
{
    if (!m_keyListMode)
        return Table::internalLast(record);
    // With an empty list, size() - 1 is -1, and the loop in positionKeyList does not run.
    return positionKeyList(m_keys.size() - 1, -1, record, false);
}

bool TFilterTable::internalNext(QVariantList &record)
{
    if (!m_keyListMode)
        return Table::internalNext(record);
    // If the step fails, the position returns to where it was, capped at the last entry because
    // drops may have shortened the list. It becomes -1 when the list emptied.
    const int current = m_keyPosition;
    if (positionKeyList(m_keyPosition + 1, +1, record, false))
        return true;
    m_keyPosition = std::min(current, m_keys.size() - 1);
    return false;
}

bool TFilterTable::internalPrior(QVariantList &record)
{
    if (!m_keyListMode)
        return Table::internalPrior(record);
    const int current = m_keyPosition;
    // At the first position, or with no position, there is nothing before to move to.
    if (m_keyPosition > 0 && positionKeyList(m_keyPosition - 1, -1, record, false))
        return true;
    m_keyPosition = std::min(current, m_keys.size() - 1);
    return false;
}

bool TFilterTable::internalCurrent(QVariantList &record)
{
    if (!m_keyListMode)
        return Table::internalCurrent(record);
    // The current row is forgotten so it is read anew. Clamping shows the nearest remaining record
    // when it is gone: the one that followed it, or the last one if it was at the end.
    if (m_keyPosition >= 0 && m_keyPosition < m_keys.size())
        m_rows->forget(m_keys.identifier(m_keyPosition));
    return positionKeyList(std::max(0, m_keyPosition), +1, record, true);
}

QVariantList TFilterTable::internalPost(bool inserting, const QVariantList &values, const QVariantList &original,
                                        const QList<bool> &changed)
{
    // Any post may change the counts, and the current record's held row is forgotten so its stored
    // values are read next. The key list itself is not extended on insert.
    QVariantList stored = Table::internalPost(inserting, values, original, changed);
    forgetCounts();
    if (m_keyListMode && m_keyPosition >= 0 && m_keyPosition < m_keys.size())
        m_rows->forget(m_keys.identifier(m_keyPosition));
    return stored;
}

void TFilterTable::internalDelete(const QVariantList &values)
{
    Table::internalDelete(values);
    forgetCounts();
    // Only a valid key-list position has an entry to remove.
    if (!m_keyListMode || m_keyPosition < 0 || m_keyPosition >= m_keys.size())
        return;
    // The deleted record leaves the list; the next one takes its place.
    const QVariant id = m_keys.identifier(m_keyPosition);
    m_rows->forget(id);
    QVariantList key;
    // The deleted values are gathered in key-field order and compared as text with the parts of
    // the current identifier. Only when all agree does the entry leave the list: id "12,AB"
    // against values (12, "AB") compares "12" with "12" and "AB" with "AB".
    for (const QString &name : keyFields())
        key << values.value(fieldByName(name)->index());
    if (keyValuesOf(id).size() == key.size()) {
        const QVariantList idKey = keyValuesOf(id);
        bool same = true;
        for (int i = 0; i < key.size(); ++i)
            same = same && idKey.at(i).toString() == key.at(i).toString();
        if (same)
            m_keys.removeAt(m_keyPosition);
    }
}

void TFilterTable::GotoFirst()
{
    // While scanning, GotoFirst starts progress with RecNum() as the total, each GotoNext counts
    // one step, and AtEnd fires OnPercentStop and ends the scan once eof is reached.
    if (m_scanning) {
        m_progress = 0;
        m_progressTotal = RecNum();
        fireNotify(OnPercentStart);
    }
    first();
}

void TFilterTable::GotoNext()
{
    if (m_scanning) {
        ++m_progress;
        fireNotify(OnPercentChange);
    }
    next();
}

void TFilterTable::GotoPrior()
{
    prior();
}

void TFilterTable::GotoLast()
{
    last();
}

int TFilterTable::MoveBy(int distance)
{
    return moveBy(distance);
}

bool TFilterTable::AtEnd()
{
    const bool end = eof();
    if (end && m_scanning) {
        fireNotify(OnPercentStop);
        m_scanning = false;
    }
    return end;
}

bool TFilterTable::AtStart()
{
    return bof();
}

qint64 TFilterTable::Position()
{
    // Positions are 1-based in key-list mode; an empty set reports 0.
    if (m_keyListMode)
        return isEmpty() ? 0 : m_keyPosition + 1;
    return Table::recNo();
}

qint64 TFilterTable::recNo()
{
    return Position();
}

void TFilterTable::refresh()
{
    if (!m_keyListMode) {
        Table::refresh();
        return;
    }
    // Drops every held row and re-reads the current position, clamped; the key list itself is
    // kept.
    checkActive();
    checkBrowseMode();
    m_rows->clear();
    QVariantList record;
    const bool found = positionKeyList(std::max(0, m_keyPosition), +1, record, true);
    showRecord(found, record);
    dataSetChanged();
}

void TFilterTable::showRecord(bool found, const QVariantList &record)
{
    if (found)
        setHandedRecord(record);
    else
        clearCurrentRecord();
    // A record not found sets eof and bof together.
    setEofBof(!found, !found);
}

// ---------------------------------------------------------------- bookmarks

Engine::Dataset::Bookmark TFilterTable::bookmark() const
{
    if (!m_keyListMode)
        return Table::bookmark();
    // An empty set, or one without a current position, gives an empty bookmark.
    if (isEmpty() || m_keyPosition < 0)
        return {};
    return {KeyListMark, m_keyPosition, m_keys.identifier(m_keyPosition)};
}

bool TFilterTable::gotoBookmark(const Bookmark &bookmark)
{
    // A table bookmark is honoured only outside key-list mode, and a key-list bookmark only inside
    // it.
    if (bookmark.size() != 3 || bookmark.at(0) != KeyListMark)
        return !m_keyListMode && Table::gotoBookmark(bookmark);
    if (!m_keyListMode)
        return false;
    return gotoKeyListId(bookmark.at(2), bookmark.at(1).toInt());
}

bool TFilterTable::gotoKeyListId(const QVariant &id, int hint)
{
    checkActive();
    checkBrowseMode();
    // The stored position is used while it still holds the identifier; otherwise the list is
    // searched. A bookmark taken at 40 after two earlier records were dropped is found at 38.
    int position = hint >= 0 && hint < m_keys.size() && m_keys.identifier(hint) == id ? hint : m_keys.indexOf(id);
    if (position < 0)
        return false;
    // Forgotten so the record is read and tested again rather than taken from what is held.
    m_rows->forget(id);
    QVariantList record;
    // positionKeyList may drop the bookmarked record and land on the one after it; comparing
    // identifiers detects that.
    if (!positionKeyList(position, +1, record, false) || m_keys.identifier(m_keyPosition) != id) {
        // The record is gone: the place it had is shown, and the bookmark fails.
        QVariantList near;
        // Clamping shows whatever now occupies that place, or the last record.
        showRecord(positionKeyList(std::max(0, position), +1, near, true), near);
        notifyLinks(LinkEvent::Scrolled);
        return false;
    }
    showRecord(true, record);
    notifyLinks(LinkEvent::Scrolled);
    return true;
}

TFilterBookMarkRec *TFilterTable::GetBookmark()
{
    auto *mark = new TFilterBookMarkRec;
    if (!isActive() || isEmpty())
        return mark;
    mark->tableBookmark = Table::bookmark();
    mark->keyListPosition = m_keyListMode ? m_keyPosition : -1;
    const QStringList key = keyFields();
    // At most three key fields fit a bookmark. Bookmarks of an inactive or empty table keep empty
    // indexValues, which GotoBookmark rejects.
    if (key.size() > 3)
        throw KestError(QStringLiteral("Too many fields in index"));
    for (const QString &name : key)
        mark->indexValues << fieldByName(name)->value();
    return mark;
}

bool TFilterTable::GotoBookmark(const TFilterBookMarkRec *mark)
{
    if (!mark || mark->indexValues.isEmpty())
        return false;
    if (m_keyListMode) {
        QVariant id;
        if (m_keys.idKind() == TKeyList::IdKind::Integer) {
            // Rebuilds the identifier from the key values the same way idOfRow does.
            id = mark->indexValues.front().toLongLong();
        } else {
            QStringList parts;
            for (const QVariant &value : mark->indexValues)
                parts << value.toString();
            id = parts.join(u',');
        }
        return gotoKeyListId(id, mark->keyListPosition);
    }
    // Outside key-list mode only the table bookmark is used; the key values serve as a guard only.
    return Table::gotoBookmark(mark->tableBookmark);
}

void TFilterTable::FreeBookmark(TFilterBookMarkRec *mark)
{
    // Bookmarks from GetBookmark are owned by the caller and released here.
    delete mark;
}

// ---------------------------------------------------------------- finding by identifier

bool TFilterTable::LocateID(const QVariant &id)
{
    checkActive();
    checkBrowseMode();
    if (!m_idField || !id.isValid())
        return false;
    const bool integer = m_keys.idKind() == TKeyList::IdKind::Integer;
    // An integer identifier cannot name a record of a compound key.
    if (integer && keyFields().size() != 1)
        return false;
    // Reads the one record directly without testing the filter; LocateMatching adds that test.
    std::vector<QVariantList> rows = fetchByKeys({keyValuesOf(integer ? QVariant(id.toLongLong()) : id)});
    if (rows.empty())
        return false;
    if (m_keyListMode) {
        // The position moves only if the record is in the list; otherwise the record is shown
        // while the position stays where it was.
        const int position = m_keys.indexOf(idOfRow(rows.front()));
        if (position >= 0)
            m_keyPosition = position;
    }
    showRowAlone(rows.front());
    showRecord(true, rows.front());
    notifyLinks(LinkEvent::Scrolled);
    return true;
}

bool TFilterTable::LocateMatching(const QVariant &id)
{
    // Kept to return to the earlier record when the located one fails the filter; with no earlier
    // bookmark, the located record stays shown.
    const Bookmark before = bookmark();
    const int beforePosition = m_keyPosition;
    if (!LocateID(id))
        return false;
    if (m_filter->Matches())
        return true;
    if (!before.isEmpty()) {
        gotoBookmark(before);
        // Restores the exact earlier position, whatever gotoBookmark settled on.
        m_keyPosition = beforePosition;
    }
    return false;
}

bool TFilterTable::FindNearestValue(const QString &text)
{
    checkActive();
    checkBrowseMode();
    if (m_keyListMode) {
        if (m_keys.isEmpty())
            return false;
        const KeyMaker maker = keyMakerFor(*this);
        int position = 0;
        // With no sort fields the text must parse as an integer and the identifiers must be
        // integers; the first position whose identifier is not below it is taken.
        if (maker.fields.empty()) {
            // Nothing sorted: the list runs in identifier order.
            bool ok = false;
            const qint64 id = text.trimmed().toLongLong(&ok);
            if (!ok || m_keys.idKind() != TKeyList::IdKind::Integer)
                return false;
            position = m_keys.lowerBoundId(id);
        } else {
            const auto &[field, dates] = maker.fields.front();
            std::string probe;
            // Encodes the text as a sort key of the first sort field, as the list's keys are
            // encoded, and fails when the text does not convert to that field's type.
            if (!FilterSortKey::appendTyped(probe, field->dataType(), dates, text))
                return false;
            position = m_keys.lowerBound(probe);
        }
        QVariantList record;
        // When every key sorts below the text, position equals size(); min brings it to the last
        // entry.
        const bool found = positionKeyList(std::min(position, m_keys.size() - 1), +1, record, true);
        showRecord(found, record);
        notifyLinks(LinkEvent::Scrolled);
        return found;
    }
    const QStringList order = indexFields();
    const Engine::Field *field = order.isEmpty() ? nullptr : findField(order.front());
    if (!field || isEmpty())
        return false;
    QVariant value;
    try {
        value = field->converted(text);
    } catch (const Engine::EngineError &) {
        return false; // "abc" typed over a number column
    }
    // Reports whether the table has records, not whether the value was found exactly.
    findNearest({value});
    return !isEmpty();
}

bool TFilterTable::SameRecord(const Bookmark &a, const Bookmark &b)
{
    // Key-list bookmarks name the same record when their identifiers agree, even if their
    // positions differ; other bookmarks must be equal in full.
    const auto keyListMark = [](const Bookmark &mark) { return mark.size() == 3 && mark.at(0) == KeyListMark; };
    if (keyListMark(a) && keyListMark(b))
        return a.at(2) == b.at(2);
    return a == b;
}

bool TFilterTable::SeekMatching(SeekDirection direction)
{
    checkActive();
    checkBrowseMode();
    // Seeking needs a single integer key with an identifier field.
    if (!m_idField || keyFields().size() != 1 || m_keys.idKind() != TKeyList::IdKind::Integer)
        return false;
    const bool descending = direction == SeekPrior || direction == SeekLast;
    std::optional<qint64> from;
    // Next and Prior search beyond the current identifier; First and Last start from one end with
    // no bound.
    if ((direction == SeekNext || direction == SeekPrior) && !isEmpty())
        from = m_idField->asInteger();

    const QString id = m_idField->fieldName();
    // Seeking follows the definition's filter even while no key list is in force.
    const QString filterText = filterWhere(*m_filter);
    prepareProbe(*m_filter);
    for (;;) {
        // Each round takes the range SQL, adds the identifier bound, joins the filter text, and
        // asks for up to SeekBlockRows identifiers in the order of travel.
        Engine::SqlPiece where = rangeSql();
        if (from) {
            Engine::SqlPiece after;
            after.text = id + (descending ? QStringLiteral(" < ?") : QStringLiteral(" > ?"));
            after.add(*from, FieldType::Integer);
            where.andWith(after);
        }
        if (!filterText.isEmpty())
            where.text = SqlDialect::joinConditions(where.text, filterText);
        const QString sql = QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %1 %4%5")
                                .arg(id, tableName(), where.text.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.text,
                                     descending ? QStringLiteral("DESC") : QStringLiteral("ASC"),
                                     database()->dialect().limitClause(SeekBlockRows));
        const QList<qint64> ids = integerColumn(sql, where);
        if (ids.isEmpty())
            return false;
        // Each round's identifiers are read in KeyBlockRows chunks. The map lets them be checked
        // in identifier order whatever order the rows arrive in; identifiers that were not read
        // are skipped.
        for (int start = 0; start < ids.size(); start += KeyBlockRows) {
            QList<QVariantList> keys;
            for (int i = start; i < ids.size() && i < start + KeyBlockRows; ++i)
                keys << QVariantList{ids.at(i)};
            const std::vector<QVariantList> rows = fetchByKeys(keys);
            QHash<qint64, const QVariantList *> byId;
            for (const QVariantList &row : rows)
                byId.insert(idOfRow(row).toLongLong(), &row);
            for (int i = start; i < ids.size() && i < start + KeyBlockRows; ++i) {
                // Reports one per identifier examined.
                if (OnSeekRecord)
                    OnSeekRecord(*this, 1);
                const QVariantList *row = byId.value(ids.at(i));
                // The first identifier that passes the in-memory test is shown through LocateID,
                // which reads that record again.
                if (row && rowMatches(*row))
                    return LocateID(ids.at(i));
            }
        }
        if (OnSeekRecord)
            OnSeekRecord(*this, SeekBlockRows);
        // A short round means no identifiers remain. Otherwise the next round starts past the last
        // one: an ascending round ending at 9120 next asks for id > 9120.
        if (ids.size() < SeekBlockRows)
            return false;
        from = ids.back();
    }
}

QList<qint64> TFilterTable::integerColumn(const QString &sql, const Engine::SqlPiece &piece)
{
    // Values are bound in order with their types, and the statement is reset both after success
    // and before an exception propagates, so it can be used again.
    const std::shared_ptr<Engine::Statement> held = database()->statement(sql);
    Engine::Statement &statement = *held;
    QList<qint64> values;
    try {
        for (int i = 0; i < piece.values.size(); ++i)
            statement.bind(i, piece.values.at(i), piece.types.value(i));
        statement.execute();
        while (statement.next())
            values << statement.value(0).toLongLong();
    } catch (...) {
        statement.reset();
        throw;
    }
    statement.reset();
    return values;
}
