/*
 * A dataset over one database table that reads rows in pages by keyset seeks instead of row
 * offsets. buildOrder() fixes an order made of index fields followed by the primary key, so every
 * row has exactly one place in it. The internalFirst/Last/Next/Prior methods load pages through
 * fetch() and then walk m_page, and m_growth enlarges pages while a scan keeps going one way.
 * rangeCondition() narrows every read to a set range or to the master dataset's current values.
 * Writes bind values in text order and return the carried fields with RETURNING. The written row
 * then usually becomes a page of its own.
 */
#include "platform/engine/table.h"

#include "platform/engine/data_source.h"
#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/keyset_sql.h"
#include "platform/engine/text_size.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace Engine {

namespace {

// The first page after a jump is small (a grid shows a screenful); pages grow
// while a caller keeps walking in one direction.
constexpr int FirstPageRows = 64;
// Pages after the second use m_maxPage; see pageSizeAt().
constexpr int SecondPageRows = 256;
// How long the page open() read serves a first() that follows it.
constexpr qint64 OpenedPageLifetimeMs = 1000;

bool isNullValue(const QVariant &value)
{
    // An invalid QVariant and a null one are treated alike as SQL NULL.
    return !value.isValid() || value.isNull();
}

// Runs a statement and hands each row to the reader; the statement is reset on
// every path so that no read lock or result outlives the call.
template<typename Reader>
void runQuery(Statement &statement, const SqlPiece &piece, Reader &&reader)
{
    try {
        // piece.values and piece.types are parallel lists: entry i is bound to placeholder i, so
        // the SQL text must list its placeholders in the same order the values were added.
        for (int i = 0; i < piece.values.size(); ++i)
            statement.bind(i, piece.values.at(i), piece.types.at(i));
        statement.execute();
        while (statement.next()) {
            // A reader returning false stops reading; the statement is still reset below.
            if (!reader(statement))
                break;
        }
    } catch (...) {
        // Resetting before rethrowing releases the read lock even when binding, stepping or the
        // reader throws.
        statement.reset();
        throw;
    }
    statement.reset();
}

} // namespace

// Follows the master dataset and narrows the detail table to the master's key.
class MasterLink : public DataLink
{
public:
    explicit MasterLink(Table *table) : m_table(table) {}
    void activeChanged() override { m_table->masterChanged(); }
    void dataSetChanged() override { m_table->masterChanged(); }
    void dataSetScrolled() override { m_table->masterChanged(); }
    // A change of a single field is ignored; only a whole-record change (null field) makes the
    // detail read the master's values again.
    void recordChanged(Field *field) override
    {
        if (!field)
            m_table->masterChanged();
    }

private:
    Table *m_table;
};

Table::Table(Database *database, const QString &tableName)
    : m_database(database), m_tableName(tableName)
{
}

Table::~Table()
{
    // The link goes first, so that no master notification reaches masterChanged() while the table
    // is being torn down.
    m_masterLink.reset();
    try {
        close();
    } catch (...) {
        // Closing only forgets pages and the registry entry; nothing to report from a destructor.
    }
}

void Table::setDatabase(Database *database)
{
    // These setters refuse an open table because internalOpen built m_def, the order and the claim
    // from these values, and internalClose releases the claim with m_tableName and m_exclusive.
    if (isActive())
        throw EngineError(ErrorCode::InvalidState, QStringLiteral("Cannot change the database of an open table."));
    m_database = database;
}

void Table::setTableName(const QString &name)
{
    if (isActive())
        throw EngineError(ErrorCode::InvalidState, QStringLiteral("Cannot change the name of an open table."));
    m_tableName = name;
}

void Table::setExclusive(bool exclusive)
{
    if (isActive())
        throw EngineError(ErrorCode::InvalidState, QStringLiteral("Cannot change the sharing of an open table."));
    m_exclusive = exclusive;
}

void Table::setReadOnly(bool readOnly)
{
    if (isActive())
        throw EngineError(ErrorCode::InvalidState, QStringLiteral("Cannot make an open table read-only."));
    m_readOnly = readOnly;
}

const TableDef &Table::tableDef() const
{
    return m_def;
}

QStringList Table::keyFields() const
{
    const IndexDef *primary = m_def.primaryIndex();
    // Empty when the table has no primary index.
    return primary ? primary->fields : QStringList();
}

// ---------------------------------------------------------------- order

void Table::setIndexName(const QString &name)
{
    m_indexName = name;
    // buildOrder() prefers m_indexFieldNames over m_indexName, so each setter clears the other and
    // the setter called last decides the order.
    m_indexFieldNames.clear();
    reopenOrder();
}

void Table::setIndexFieldNames(const QString &fields)
{
    m_indexFieldNames = fields;
    m_indexName.clear();
    reopenOrder();
}

void Table::reopenOrder()
{
    // On a closed table only the setting is stored; internalOpen() builds the order later.
    if (!isActive())
        return;
    checkBrowseMode();
    // The key is captured before buildOrder() because currentKey() reads the columns of the order
    // in force now.
    const QVariantList key = currentKey();
    buildOrder();
    m_page.clear();
    m_position = -1;
    QVariantList record;
    // With a current record, the table moves to the first row at or after its key, and to the
    // first row of the set when nothing lies there.
    const bool found = key.isEmpty() ? internalFirst(record) : (positionAt(key, record) || internalFirst(record));
    if (found)
        setHandedRecord(record);
    else
        clearCurrentRecord();
    // An empty set is both EOF and BOF.
    setEofBof(!found, !found);
    dataSetChanged();
}

QStringList Table::indexFields() const
{
    if (!m_keyset)
        return {};
    QStringList names;
    // The order also holds appended key columns; the count below keeps only the fields the caller
    // chose. For example, index fields "Name" on a table keyed by Id give the order Name, Id and a
    // count of 1, so the result is ["Name"].
    int count = int(m_keyset->order().size());
    if (m_indexFieldNames.isEmpty() && !m_indexName.isEmpty()) {
        if (const IndexDef *index = m_def.index(m_indexName))
            count = int(index->fields.size());
    } else if (!m_indexFieldNames.isEmpty()) {
        count = int(m_indexFieldNames.split(u';', Qt::SkipEmptyParts).size());
    } else if (const IndexDef *primary = m_def.primaryIndex()) {
        count = int(primary->fields.size());
    }
    for (int i = 0; i < count && i < m_keyset->order().size(); ++i)
        names.append(m_keyset->order().at(i).name);
    return names;
}

void Table::buildOrder()
{
    QStringList fields;
    QList<bool> caseInsensitive;
    QList<bool> descending;
    if (!m_indexFieldNames.isEmpty()) {
        // Names are split on ';' and trimmed. The first index whose leading fields equal the list
        // (ignoring case) lends its case and direction flags, e.g. "name;city" matches an index on
        // (Name, City, Id).
        fields = m_indexFieldNames.split(u';', Qt::SkipEmptyParts);
        for (QString &name : fields)
            name = name.trimmed();
        // A field list that an index covers orders the way that index does.
        const IndexDef *match = nullptr;
        for (const IndexDef &index : std::as_const(m_def.indexes)) {
            if (index.fields.size() >= fields.size()
                && std::equal(fields.cbegin(), fields.cend(), index.fields.cbegin(),
                              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; })) {
                match = &index;
                break;
            }
        }
        // Index flags apply to the whole index, so every column gets the same flag. Without a
        // match, both flags are false.
        caseInsensitive = QList<bool>(fields.size(), match && match->caseInsensitive);
        descending = QList<bool>(fields.size(), match && match->descending);
    } else if (!m_indexName.isEmpty()) {
        const IndexDef *index = m_def.index(m_indexName);
        if (!index)
            throw EngineError(ErrorCode::IndexNotFound,
                              QStringLiteral("Index '%1' not found in table %2.").arg(m_indexName, m_tableName));
        fields = index->fields;
        caseInsensitive = QList<bool>(fields.size(), index->caseInsensitive);
        descending = QList<bool>(fields.size(), index->descending);
    } else if (const IndexDef *primary = m_def.primaryIndex()) {
        fields = primary->fields;
        caseInsensitive = QList<bool>(fields.size(), primary->caseInsensitive);
        // Ordering by the primary key is always ascending here.
        descending = QList<bool>(fields.size(), false);
    }

    QList<OrderColumn> order;
    const auto addColumn = [&](const QString &name, bool ci, bool desc) {
        const int index = m_def.fieldIndex(name);
        if (index < 0)
            throw EngineError(ErrorCode::FieldNotFound, QStringLiteral("Field '%1' not found in table %2.").arg(name, m_tableName));
        // A field already in the order is skipped. For example, "Id;Name" on a table keyed by Id
        // gives just Id, Name, without a second Id.
        for (const OrderColumn &existing : std::as_const(order)) {
            if (existing.recordIndex == index)
                return;
        }
        const FieldDef &def = m_def.fields.at(index);
        OrderColumn column;
        column.name = def.name;
        column.type = def.type;
        column.recordIndex = index;
        // Case-insensitive ordering is kept only for text types.
        column.caseInsensitive = ci && isTextType(def.type);
        column.descending = desc;
        // Key fields count as required even when their definition does not say so.
        column.required = def.required || m_keyIndexes.contains(index);
        order.append(column);
    };
    for (int i = 0; i < fields.size(); ++i)
        addColumn(fields.at(i), caseInsensitive.at(i), descending.at(i));
    // The key makes the order name every row exactly once, so a page can continue where the last one ended.
    for (int index : std::as_const(m_keyIndexes))
        addColumn(m_def.fields.at(index).name, false, false);
    // Each build replaces the keyset, so seeks and ORDER BY clauses from here on follow the new
    // order.
    m_keyset = std::make_unique<KeysetSql>(m_database->connection(), order);
    // Walking in this order needs its fields in every record read.
    for (const OrderColumn &column : std::as_const(m_keyset->order()))
        m_read[size_t(column.recordIndex)] = true;
    rebuildReadList();
}

// ---------------------------------------------------------------- open and close

QList<FieldDef> Table::internalOpen()
{
    if (!m_database)
        throw EngineError(ErrorCode::InvalidState, QStringLiteral("The table %1 has no database.").arg(m_tableName));
    // The name is passed through checkedIdentifier() before any SQL text is built from it, since
    // it is pasted into every statement.
    checkedIdentifier(m_tableName);
    m_def = m_database->describeTable(m_tableName);
    m_keyIndexes.clear();
    if (const IndexDef *primary = m_def.primaryIndex()) {
        for (const QString &name : primary->fields)
            m_keyIndexes.append(m_def.fieldIndex(name));
    }
    // Seeks, writes and reads by key all address rows through the primary key, so a table without
    // one cannot be opened.
    if (m_keyIndexes.isEmpty())
        throw EngineError(ErrorCode::NotSupported, QStringLiteral("The table %1 has no primary key.").arg(m_tableName));

    // Checking the other sessions and registering this one's use are one step.
    m_registered = m_database->claimTable(m_tableName, m_exclusive);
    m_selectList.clear();
    // Only the order columns are read at first (set in buildOrder()); other fields join the read
    // list through readAlso() or carryFields().
    m_read.assign(size_t(m_def.fields.size()), false);
    // When the table has column defaults, an insert names only the fields it fills, so the
    // defaults apply. Otherwise one cached statement names every field.
    m_insertNamesEveryField = !m_database->hasColumnDefaults(m_tableName);
    buildOrder();
    // The first page after opening is a small one.
    m_growth = 0;
    // A master set before opening is read now, so the first page is already narrowed to it.
    if (m_masterLink)
        masterChanged();
    return m_def.fields;
}

void Table::internalClose()
{
    m_openedPageUntouched = false;
    m_page.clear();
    m_position = -1;
    m_lastKey.clear();
    // A failed open before the claim leaves m_registered false, so nothing is released for it.
    if (m_registered) {
        m_registered = false;
        m_database->releaseTable(m_tableName, m_exclusive);
    }
}

// ---------------------------------------------------------------- reading

QString Table::selectList() const
{
    // Every field of the table, used for whole-record reads and cached by callers in m_selectList.
    QStringList names;
    for (const FieldDef &def : m_def.fields)
        names.append(def.name);
    return names.join(QLatin1String(", "));
}

void Table::readAlso(int field)
{
    // Out-of-range or already-read fields leave the read list untouched, so the list is not
    // rebuilt needlessly.
    if (field < 0 || size_t(field) >= m_read.size() || m_read[size_t(field)])
        return;
    m_read[size_t(field)] = true;
    rebuildReadList();
}

void Table::rebuildReadList()
{
    // m_readPositions maps a row column to its field index, in field order. For example, with
    // fields A, B, C where B and C are read, it holds [1, 2] and m_readList is "B, C".
    m_readPositions.clear();
    QStringList names;
    for (int i = 0; i < int(m_def.fields.size()); ++i) {
        if (m_read[size_t(i)]) {
            m_readPositions.append(i);
            names.append(m_def.fields.at(i).name);
        }
    }
    m_readList = names.join(QLatin1String(", "));
    // The cached insert statements name m_readList in RETURNING, so they must be built again.
    m_insertSql[0].clear(); // they return the carried fields
    m_insertSql[1].clear();
}

QVariantList Table::keyOfRow(const QVariantList &row, const QList<int> &layout) const
{
    QVariantList key;
    // A column that is not in the layout gives indexOf -1, and row.value(-1) yields an invalid
    // QVariant.
    for (const OrderColumn &column : m_keyset->order())
        key.append(row.value(layout.indexOf(column.recordIndex)));
    return key;
}

QVariantList Table::rowOf(const QVariantList &record, const QList<int> &layout)
{
    QVariantList row;
    row.reserve(layout.size());
    // record is indexed by field; the row takes the fields of layout in its order.
    for (int position : layout)
        row.append(record.value(position));
    return row;
}

QString Table::insertSql(const QList<int> &fields) const
{
    QStringList columns, placeholders;
    for (int i : fields) {
        columns.append(m_def.fields.at(i).name);
        placeholders.append(QStringLiteral("?"));
    }
    // With no column to name, DEFAULT VALUES lets every column take its default.
    return columns.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING %2").arg(m_tableName, m_readList)
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
              .arg(m_tableName, columns.join(QLatin1String(", ")), placeholders.join(QLatin1String(", ")), m_readList);
}

// Every stored field by name, NULL or not, except an AutoInc field left empty
// for the database to assign: one statement per table, not one for each
// pattern of empty fields.
const QString &Table::insertSql(bool generatedKey)
{
    // Slot 0 names every field; slot 1 leaves out AutoInc fields. Each slot is built once until
    // rebuildReadList() clears it.
    QString &sql = m_insertSql[generatedKey ? 1 : 0];
    if (sql.isEmpty()) {
        QList<int> fields;
        for (int i = 0; i < int(m_def.fields.size()); ++i) {
            if (!generatedKey || m_def.fields.at(i).type != FieldType::AutoInc)
                fields.append(i);
        }
        sql = insertSql(fields);
    }
    return sql;
}

void Table::carryFields(const QList<int> &fields)
{
    bool changed = false;
    for (const int field : fields) {
        if (field >= 0 && size_t(field) < m_read.size() && !m_read[size_t(field)]) {
            m_read[size_t(field)] = true;
            changed = true;
        }
    }
    // Several fields cost one rebuild of the read list instead of one rebuild each.
    if (changed)
        rebuildReadList();
}

QVariantList Table::primaryKeyOfRow(const QVariantList &row) const
{
    QVariantList key;
    // row is laid out by m_readPositions; the key comes out in primary-key field order.
    for (const int index : m_keyIndexes)
        key.append(row.value(m_readPositions.indexOf(index)));
    return key;
}

// One statement for every block: a short block repeats its last key.
std::vector<QVariantList> Table::fetchByKeys(const QList<QVariantList> &keys)
{
    // Reading by key needs a key, not the right to write: read-only views
    // page through their key lists this way.
    if (m_keyIndexes.isEmpty())
        throw EngineError(ErrorCode::InvalidState,
                          QStringLiteral("Cannot read records by key: table %1 has no key.").arg(m_tableName));
    if (keys.isEmpty())
        return {};
    // KeyBlockRows bounds a block because every block binds exactly that many keys.
    if (keys.size() > KeyBlockRows)
        throw EngineError(ErrorCode::InvalidValue, QStringLiteral("Too many keys in one block."));
    // A block is padded to KeyBlockRows keys, so that one prepared statement
    // serves every block; a single key (a record located by its identifier)
    // has a statement of its own rather than binding the same key 64 times.
    const int blockKeys = keys.size() == 1 ? 1 : KeyBlockRows;
    const bool oneField = m_keyIndexes.size() == 1;
    SqlPiece where;
    QStringList terms;
    for (int i = 0; i < blockKeys; ++i) {
        // Short blocks repeat their last key. For example, three keys fill slots 0, 1, 2, 2, 2 and
        // so on. A row that matches a repeated key is still returned once, since each row is
        // tested once against the whole condition.
        const QVariantList &key = keys.at(std::min(i, int(keys.size()) - 1));
        QStringList parts;
        for (int k = 0; k < m_keyIndexes.size(); ++k) {
            const FieldDef &def = m_def.fields.at(m_keyIndexes.at(k));
            if (!oneField)
                parts << def.name + QStringLiteral(" = ?");
            where.add(def.type == FieldType::String ? QVariant(key.value(k).toString()) : key.value(k), def.type);
        }
        // With a compound key, each key becomes a parenthesised AND of its fields, and the keys
        // are joined by OR.
        if (!oneField)
            terms << u'(' + parts.join(QLatin1String(" AND ")) + u')';
    }
    if (oneField) {
        // "id IN (...)" lets both servers use the key index at once.
        static const QString blockMarks = QStringList(KeyBlockRows, QStringLiteral("?")).join(QLatin1String(", "));
        const QString &name = m_def.fields.at(m_keyIndexes.front()).name;
        where.text = blockKeys == 1 ? name + QStringLiteral(" = ?") : QStringLiteral("%1 IN (%2)").arg(name, blockMarks);
    } else {
        where.text = u'(' + terms.join(QLatin1String(" OR ")) + u')';
    }
    where.andWith(rangeCondition());
    // The range or master condition is applied too, so a key outside it returns no row. Without
    // ORDER BY, rows come in whatever order the database returns them.
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(m_readList, m_tableName, where.text);
    std::vector<QVariantList> result;
    runQuery(*m_database->statement(sql), where, [&](Statement &statement) {
        result.push_back(readRow(statement, int(m_readPositions.size())));
        return true;
    });
    return result;
}

void Table::showAlone(const QVariantList &row)
{
    // The row becomes a one-row page in the current read layout, and m_growth is reset, so moving
    // on reads a small page from its key.
    m_openedPageUntouched = false;
    m_page = {row};
    m_pageLayout = m_readPositions;
    m_position = 0;
    m_growth = 0;
}

QVariantList Table::readRow(Statement &statement, int count) const
{
    QVariantList row;
    row.reserve(count);
    for (int column = 0; column < count; ++column)
        row.append(statement.value(column));
    return row;
}

QString Table::pageSql(const SqlPiece &where, bool backward, int rows) const
{
    // For example, a forward page of 64 rows builds SELECT <read list> FROM <table> WHERE <seek>
    // ORDER BY <order> followed by the dialect's limit for 64.
    return QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4%5")
        .arg(m_readList, m_tableName, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.text,
             m_keyset->orderBy(backward), m_database->dialect().limitClause(rows));
}

std::vector<QVariantList> Table::fetch(const SqlPiece &where, bool backward, int rows)
{
    m_openedPageUntouched = false; // any read moves on from the opened page
    const QString sql = pageSql(where, backward, rows);
    std::vector<QVariantList> result;
    result.reserve(size_t(rows));
    runQuery(*m_database->statement(sql), where, [&](Statement &statement) {
        result.push_back(readRow(statement, int(m_readPositions.size())));
        return true;
    });
    return result;
}

SqlPiece Table::rangeCondition() const
{
    SqlPiece piece;
    // A master link takes precedence over setRange(): while one is set, the range is ignored.
    if (m_masterLink && m_masterSource) {
        // "1 = 0" matches no row, so a detail of an empty or inactive master is empty.
        if (m_masterEmpty)
            piece.text = QStringLiteral("1 = 0");
        else if (m_keyset)
            piece = m_keyset->equals(m_masterValues);
        return piece;
    }
    if (!m_rangeActive || !m_keyset)
        return piece;
    // Start and end equal on every value make one equality test. For example, ["A"]..["A"] becomes
    // equals ["A"], while ["A"]..["C"] becomes AtOrAfter "A" AND AtOrBefore "C".
    bool single = m_rangeStart.size() == m_rangeEnd.size();
    for (int i = 0; single && i < m_rangeStart.size(); ++i)
        single = m_keyset->sameValue(i, m_rangeStart.at(i), m_rangeEnd.at(i));
    if (single)
        return m_keyset->equals(m_rangeStart);
    piece = m_keyset->seek(KeysetSql::Seek::AtOrAfter, m_rangeStart);
    piece.andWith(m_keyset->seek(KeysetSql::Seek::AtOrBefore, m_rangeEnd));
    return piece;
}

SqlPiece Table::seekCondition(int seek, const QVariantList &key) const
{
    // seek is the integer value of a KeysetSql::Seek and is cast back to it below.
    SqlPiece where = rangeCondition();
    where.andWith(m_keyset->seek(KeysetSql::Seek(seek), key));
    return where;
}

int Table::pageSizeAt(int growth) const
{
    // growth 0 (or below) gives 64 rows, 1 gives 256, and 2 or more gives m_maxPage.
    return growth <= 0 ? FirstPageRows : growth == 1 ? SecondPageRows : m_maxPage;
}

int Table::nextPageSize() const
{
    return pageSizeAt(m_growth);
}

bool Table::loadPage(const SqlPiece &where, bool backward, QVariantList &record)
{
    const int wanted = nextPageSize();
    // A backward page is read in reversed order and turned around below, so m_page is always
    // ascending in the table's order.
    std::vector<QVariantList> rows = fetch(where, backward, wanted);
    if (rows.empty())
        return false;
    // A scan going forward page after page asks for the next page now, so the
    // server reads it while this one is used.
    if (!backward && m_growth >= 1 && int(rows.size()) == wanted)
        readNextPageAhead(rows.back());
    if (backward)
        std::reverse(rows.begin(), rows.end());
    m_page = std::move(rows);
    m_pageLayout = m_readPositions;
    // Observers see the whole page once, with the layout it was read in.
    if (onRowsRead)
        onRowsRead(*this, m_page, m_pageLayout);
    // A backward load lands on its last row, which comes just before where the walk started.
    m_position = backward ? int(m_page.size()) - 1 : 0;
    record = m_page[size_t(m_position)];
    return true;
}

void Table::readNextPageAhead(const QVariantList &lastRow)
{
    try {
        // This builds the SQL that internalNext() will build: a seek after the last row, sized for
        // m_growth + 1, which is the value internalNext() raises m_growth to. If the two differ,
        // the prepared read ahead is not used.
        const SqlPiece where = seekCondition(int(KeysetSql::Seek::After), keyOfRow(lastRow, m_readPositions));
        const std::shared_ptr<Statement> statement = m_database->statement(pageSql(where, false, pageSizeAt(m_growth + 1)));
        // Drivers that cannot execute ahead are skipped silently.
        if (!statement->canExecuteAhead())
            return;
        for (int i = 0; i < where.values.size(); ++i)
            statement->bind(i, where.values.at(i), where.types.at(i));
        statement->executeAhead();
    } catch (const EngineError &) {
        // Only a head start: the read itself, if it comes, reports what is wrong.
    }
}

bool Table::positionAt(const QVariantList &key, QVariantList &record)
{
    m_growth = 0;
    // Returns false only when no row of the set lies at or after key.
    return loadPage(seekCondition(int(KeysetSql::Seek::AtOrAfter), key), false, record);
}

bool Table::internalFirst(QVariantList &record)
{
    // open() has just read the first page: a first() straight after it reads it no second time.
    if (std::exchange(m_openedPageUntouched, false) && m_position == 0 && !m_page.empty()
        && m_pageLayout == m_readPositions && m_openedPageAge.elapsed() < OpenedPageLifetimeMs) {
        record = m_page.front();
        return true;
    }
    m_growth = 0;
    const bool found = loadPage(rangeCondition(), false, record);
    // The opened page is marked reusable only when the read happens during opening.
    if (found && isOpening()) {
        m_openedPageUntouched = true;
        m_openedPageAge.start();
    }
    if (!found)
        forgetPage();
    return found;
}

bool Table::internalLast(QVariantList &record)
{
    m_growth = 0;
    const bool found = loadPage(rangeCondition(), true, record);
    if (!found)
        forgetPage();
    return found;
}

// Nothing is in the range (or the master's detail): no row of an earlier
// page may come back as the current record, as a cancelled insert would ask.
void Table::forgetPage()
{
    m_page.clear();
    m_position = -1;
    m_lastKey.clear();
}

bool Table::internalNext(QVariantList &record)
{
    m_openedPageUntouched = false;
    // The next row comes from the page while the page has one. When no page is loaded, the walk
    // starts from the first row.
    if (m_position >= 0 && m_position + 1 < int(m_page.size())) {
        record = m_page[size_t(++m_position)];
        return true;
    }
    if (m_position < 0)
        return internalFirst(record);
    ++m_growth;
    // The seek uses m_pageLayout, the layout this page was read with, which may differ from
    // m_readPositions after fields were added since.
    return loadPage(seekCondition(int(KeysetSql::Seek::After), keyOfRow(m_page[size_t(m_position)], m_pageLayout)),
                    false, record);
}

bool Table::internalPrior(QVariantList &record)
{
    m_openedPageUntouched = false;
    // Within the page, the previous row is handed out. When no page is loaded, the walk starts
    // from the last row.
    if (m_position > 0 && m_position < int(m_page.size())) {
        record = m_page[size_t(--m_position)];
        return true;
    }
    if (m_position < 0)
        return internalLast(record);
    ++m_growth;
    return loadPage(seekCondition(int(KeysetSql::Seek::Before), keyOfRow(m_page[size_t(m_position)], m_pageLayout)),
                    true, record);
}

bool Table::internalCurrent(QVariantList &record)
{
    if (!m_lastKey.isEmpty()) {
        // m_lastKey, set by internalDelete(), is used once. The record after the deleted one
        // becomes current, or the last record when the deleted one was last.
        const QVariantList key = std::exchange(m_lastKey, {});
        return positionAt(key, record) || internalLast(record);
    }
    if (m_position >= 0 && m_position < int(m_page.size())) {
        record = m_page[size_t(m_position)];
        return true;
    }
    return internalFirst(record);
}

QVariantList Table::currentKey() const
{
    if (isEmpty() || !m_keyset)
        return {};
    QVariantList key;
    for (const OrderColumn &column : m_keyset->order()) {
        const int i = column.recordIndex;
        // While editing, the key comes from the original values, so it still finds the stored row
        // when key fields have been edited.
        key.append(state() == DatasetState::Edit ? originalValue(i) : recordValue(i));
    }
    return key;
}

// The field becomes one that pages carry. The rest of the page is read again
// with it, so a scan asks once per field rather than once per record; the
// current record is read whole.
void Table::readMissingValues(QVariantList &record, int field)
{
    if (!m_keyset)
        return;
    m_openedPageUntouched = false;
    // The field joins the read list before any fetch below, so every page read from now on carries
    // it.
    readAlso(field);
    const QVariantList key = m_keyset->keyOf(record);
    const bool onPage = m_position >= 0 && m_position < int(m_page.size())
        && keyOfRow(m_page[size_t(m_position)], m_pageLayout) == key;
    const bool pageLacksField = field >= 0 && field < int(m_def.fields.size()) && !m_pageLayout.contains(field);
    std::vector<QVariantList> rest;
    // The rows after the current one are read again with the field. For example, a 64-row page at
    // position 10 fetches 53 rows.
    if (onPage && pageLacksField && m_position + 1 < int(m_page.size()))
        rest = fetch(seekCondition(int(KeysetSql::Seek::After), key), false, int(m_page.size()) - m_position - 1);

    SqlPiece piece;
    if (m_selectList.isEmpty())
        m_selectList = selectList();
    // The whole record is read by primary key; only the first row is taken.
    piece.text = QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(m_selectList, m_tableName, whereKey(record, piece));
    QVariantList stored;
    runQuery(*m_database->statement(piece.text), piece, [&](Statement &statement) {
        stored = readRow(statement, int(m_def.fields.size()));
        return false;
    });
    // A record gone meanwhile keeps what it had; what is unread reads as null.
    for (int i = 0; i < int(stored.size()) && i < record.size(); ++i) {
        if (isUnread(record.at(i)))
            record[i] = stored.at(i);
    }
    if (onPage && pageLacksField) {
        // The page is rebuilt from the current row: rows before it are dropped, the current row is
        // rewritten in the new layout, and the refetched rest follows. In the example, that gives
        // 1 + 53 rows with position 0.
        m_page.erase(m_page.begin(), m_page.begin() + m_position);
        m_page.front() = rowOf(record, m_readPositions);
        m_page.resize(1);
        std::move(rest.begin(), rest.end(), std::back_inserter(m_page));
        m_pageLayout = m_readPositions;
        m_position = 0;
    }
}

// ---------------------------------------------------------------- counting and positions

qint64 Table::recordCount()
{
    checkActive();
    // Only rows inside the range or master condition are counted.
    const SqlPiece where = rangeCondition();
    qint64 count = 0;
    runQuery(*m_database->statement(QStringLiteral("SELECT COUNT(*) FROM %1%2")
                                       .arg(m_tableName, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.text)),
             where, [&](Statement &statement) {
                 count = statement.value(0).toLongLong();
                 return false;
             });
    return count;
}

qint64 Table::recNo()
{
    checkActive();
    // A record being inserted has no place yet, also while its calculated
    // fields ask for one (each value typed into it recalculates them).
    if (isEmpty() || recordState() == DatasetState::Insert)
        return 0;
    // The rows before the current key within the range are counted. For example, 41 earlier rows
    // give record number 42.
    const SqlPiece where = seekCondition(int(KeysetSql::Seek::Before), currentKey());
    qint64 before = 0;
    runQuery(*m_database->statement(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(m_tableName, where.text)), where,
             [&](Statement &statement) {
                 before = statement.value(0).toLongLong();
                 return false;
             });
    return before + 1;
}

void Table::refresh()
{
    checkActive();
    checkBrowseMode();
    m_openedPageUntouched = false;
    const QVariantList key = currentKey();
    QVariantList record;
    bool found = false;
    // With no current record, refresh starts at the first row. When the current record and
    // everything after it are gone, it ends on the last row.
    if (!key.isEmpty())
        found = positionAt(key, record) || internalLast(record);
    else
        found = internalFirst(record);
    if (found)
        setHandedRecord(record);
    else
        clearCurrentRecord();
    setEofBof(!found, !found);
    dataSetChanged();
}

Dataset::Bookmark Table::bookmark() const
{
    return currentKey();
}

bool Table::gotoBookmark(const Bookmark &bookmark)
{
    checkActive();
    checkBrowseMode();
    if (bookmark.isEmpty())
        return false;
    // A bookmark is a key in the current order. Only a row whose key matches it value for value
    // counts; otherwise the table does not move.
    const std::vector<QVariantList> rows = fetch(seekCondition(int(KeysetSql::Seek::AtOrAfter), bookmark), false, 1);
    if (rows.empty())
        return false;
    const QVariantList key = keyOfRow(rows.front(), m_readPositions);
    for (int i = 0; i < bookmark.size() && i < key.size(); ++i) {
        if (!m_keyset->sameValue(i, key.at(i), bookmark.at(i)))
            return false;
    }
    showAlone(rows.front());
    setHandedRecord(rows.front());
    setEofBof(false, false);
    notifyLinks(LinkEvent::Scrolled);
    return true;
}

// ---------------------------------------------------------------- ranges and searching

void Table::setRange(const QVariantList &start, const QVariantList &end)
{
    // Fewer values than index fields are allowed; more are refused.
    if (start.size() > indexFields().size() || end.size() > indexFields().size())
        throw EngineError(ErrorCode::InvalidValue,
                          QStringLiteral("The range of table %1 has more values than its index has fields.").arg(m_tableName));
    m_rangeStart = start;
    m_rangeEnd = end;
    m_rangeActive = true;
    // An open table moves to the first record of the new range right away.
    if (isActive()) {
        first();
        dataSetChanged();
    }
}

void Table::cancelRange()
{
    // Without an active range there is nothing to re-read.
    if (!m_rangeActive)
        return;
    m_rangeActive = false;
    m_rangeStart.clear();
    m_rangeEnd.clear();
    if (isActive()) {
        first();
        dataSetChanged();
    }
}

bool Table::findKey(const QVariantList &values)
{
    checkActive();
    checkBrowseMode();
    // The values are compared with the leading order columns, inside the range, and the first
    // matching row in order wins.
    SqlPiece where = rangeCondition();
    where.andWith(m_keyset->equals(values));
    const std::vector<QVariantList> rows = fetch(where, false, 1);
    if (rows.empty())
        return false;
    // The record found is a page of its own; moving on reads from its key.
    showAlone(rows.front());
    setHandedRecord(rows.front());
    setEofBof(false, false);
    notifyLinks(LinkEvent::Scrolled);
    return true;
}

void Table::findNearest(const QVariantList &values)
{
    checkActive();
    checkBrowseMode();
    QVariantList record;
    // The table goes to the first row at or after values, or to the last row when none lies after
    // them; an empty set leaves no current record.
    if (positionAt(values, record) || internalLast(record)) {
        setHandedRecord(record);
        setEofBof(false, false);
    } else {
        clearCurrentRecord();
        setEofBof(true, true);
    }
    notifyLinks(LinkEvent::Scrolled);
}

namespace {

SqlPiece locateCondition(const Table &table, const Connection &connection, const QStringList &fields,
                         const QVariantList &values, int options)
{
    // Each field needs exactly one value.
    if (fields.size() != values.size())
        throw EngineError(ErrorCode::InvalidValue, QStringLiteral("Locate needs one value per field."));
    SqlPiece where = table.rangeCondition();
    for (int i = 0; i < fields.size(); ++i) {
        const Field *field = table.fieldByName(fields.at(i).trimmed());
        if (field->isCalculated())
            throw EngineError(ErrorCode::NotSupported, QStringLiteral("Cannot locate on the calculated field '%1'.").arg(field->fieldName()));
        // The stored column name is validated, since it is pasted into the SQL text.
        const QString name = checkedIdentifier(table.tableDef().fields.at(field->index()).name);
        SqlPiece term;
        // The value is converted to the field's type before it is compared or bound.
        const QVariant value = field->converted(values.at(i));
        // A null value must match with IS NULL, because "= NULL" never matches.
        if (isNullValue(value)) {
            term.text = name + QStringLiteral(" IS NULL");
        } else if (isTextType(field->dataType())) {
            const bool ci = options & LocateCaseInsensitive;
            QString column = name;
            QString text = value.toString();
            // A partial key compares only the column's first text.size() characters, so "Sm"
            // matches "Smith".
            if (options & LocatePartialKey)
                column = connection.dialect().leadingText(name, text.size());
            // For a case-insensitive match, the dialect's wrapper is applied to both the column
            // and the placeholder.
            term.text = ci ? connection.dialect().caseInsensitive(column) + QStringLiteral(" = ")
                    + connection.dialect().caseInsensitive(QStringLiteral("?"))
                           : column + QStringLiteral(" = ?");
            term.add(text, FieldType::String);
        } else {
            term.text = name + QStringLiteral(" = ?");
            term.add(value, field->dataType());
        }
        where.andWith(term);
    }
    return where;
}

} // namespace

bool Table::locate(const QStringList &fields, const QVariantList &values, int options)
{
    checkActive();
    checkBrowseMode();
    // Only one row is read, in the table's order, so the first match in that order becomes
    // current.
    const std::vector<QVariantList> rows =
        fetch(locateCondition(*this, m_database->connection(), fields, values, options), false, 1);
    if (rows.empty())
        return false;
    showAlone(rows.front());
    setHandedRecord(rows.front());
    setEofBof(false, false);
    notifyLinks(LinkEvent::Scrolled);
    return true;
}

QVariant Table::lookup(const QStringList &fields, const QVariantList &values, const QString &resultField)
{
    checkActive();
    const Field *result = fieldByName(resultField);
    if (result->isCalculated())
        throw EngineError(ErrorCode::NotSupported, QStringLiteral("Cannot look up the calculated field '%1'.").arg(resultField));
    // The result field joins the read list for every later page too, so its value is in the
    // fetched row.
    readAlso(result->index());
    const std::vector<QVariantList> rows =
        fetch(locateCondition(*this, m_database->connection(), fields, values, 0), false, 1);
    return rows.empty() ? QVariant() : rows.front().value(m_readPositions.indexOf(result->index()));
}

// ---------------------------------------------------------------- master-detail

void Table::setMasterSource(DataSource *source)
{
    m_masterSource = source;
    // The old link is dropped first; a null source leaves the table without a master.
    m_masterLink.reset();
    if (source) {
        m_masterLink = std::make_unique<MasterLink>(this);
        m_masterLink->setDataSource(source);
    }
}

void Table::setMasterFields(const QString &fields)
{
    m_masterFields = fields;
    masterChanged();
}

void Table::masterChanged()
{
    if (!m_masterSource)
        return;
    Dataset *master = m_masterSource->dataset();
    QVariantList values;
    // An inactive or empty master, or no master fields, counts as empty, and the detail then shows
    // nothing.
    bool empty = !master || !master->isActive() || master->isEmpty() || m_masterFields.isEmpty();
    if (!empty) {
        for (const QString &name : m_masterFields.split(u';', Qt::SkipEmptyParts))
            values.append(master->fieldByName(name.trimmed())->value());
    }
    // Unchanged values on an open table need no re-read; a closed table always stores them.
    if (empty == m_masterEmpty && values == m_masterValues && isActive())
        return;
    m_masterEmpty = empty;
    m_masterValues = values;
    // Only browse mode re-reads, so an edit or insert in progress is not disturbed, but the new
    // values still apply to the next read.
    if (isActive() && state() == DatasetState::Browse) {
        first();
        dataSetChanged();
    }
}

// ---------------------------------------------------------------- writing

void Table::requireKey(const char *what) const
{
    // Only a read-only table is refused; what names the refused action in the message.
    if (m_readOnly)
        throw EngineError(ErrorCode::InvalidState, QStringLiteral("Cannot %1 a record: table %2 is read-only.")
                                                       .arg(QLatin1String(what), m_tableName));
}

QString Table::whereKey(const QVariantList &values, SqlPiece &piece) const
{
    QStringList terms;
    for (int index : m_keyIndexes) {
        const FieldDef &def = m_def.fields.at(index);
        terms.append(def.name + QStringLiteral(" = ?"));
        // values is indexed by field. The parameters are appended in key order, matching the "?"s
        // in the returned text, so callers must add values in the same order the SQL text uses
        // them.
        piece.add(values.value(index), def.type);
    }
    return terms.join(QLatin1String(" AND "));
}

// SQLite stores any length whatever the column says and PostgreSQL refuses
// what its varchar(n) cannot hold: checked here first, a value fits on both
// or on neither, with the same message. Only the fields written are checked,
// so a record that already holds a longer text can still be edited.
void Table::checkTextSizes(const QVariantList &values, const QList<bool> &written) const
{
    for (int i = 0; i < int(m_def.fields.size()); ++i) {
        const FieldDef &def = m_def.fields.at(i);
        // Only String fields with a positive size that are being written are checked.
        if (def.type != FieldType::String || def.size <= 0 || !written.value(i))
            continue;
        const QVariant &value = values.at(i);
        // For example, a size of 10 and an 11-character text throw textTooLong.
        if (value.typeId() == QMetaType::QString && textLength(value.toString()) > def.size)
            throw textTooLong(def.name, def.size);
    }
}

QVariantList Table::internalPost(bool inserting, const QVariantList &values, const QVariantList &original,
                                 const QList<bool> &changed)
{
    requireKey(inserting ? "insert" : "change");
    checkTextSizes(values, changed);
    m_openedPageUntouched = false;
    Connection &connection = m_database->connection();
    QVariantList stored;

    if (inserting) {
        SqlPiece piece;
        piece.values.reserve(m_def.fields.size());
        piece.types.reserve(m_def.fields.size());
        bool generatedKey = false;
        QList<int> named;
        for (int i = 0; i < int(m_def.fields.size()); ++i) {
            const FieldType type = m_def.fields.at(i).type;
            const QVariant &value = values.at(i);
            // Null AutoInc fields are left out so the database assigns them. Without every field
            // named, other null fields are left out too, so their column defaults apply.
            if (isNullValue(value) && (type == FieldType::AutoInc || !m_insertNamesEveryField)) {
                generatedKey = generatedKey || type == FieldType::AutoInc;
                continue; // the column's default applies (an AutoInc key is assigned)
            }
            named.append(i);
            piece.add(isNullValue(value) ? QVariant() : value, type);
        }
        // The cached statement names every field except, with generatedKey, AutoInc ones, matching
        // the values added above: for example, Id AutoInc left null, Name and a null Note give the
        // columns (Name, Note) with the values (Name, NULL).
        piece.text = m_insertNamesEveryField ? insertSql(generatedKey) : insertSql(named);
        m_database->runStatement([&] {
            runQuery(*m_database->statement(piece.text), piece, [&](Statement &statement) {
                stored = readRow(statement, int(m_readPositions.size()));
                return false;
            });
        });
    } else {
        SqlPiece piece;
        QStringList assignments;
        for (int i = 0; i < int(m_def.fields.size()); ++i) {
            if (!changed.value(i))
                continue;
            assignments.append(m_def.fields.at(i).name + QStringLiteral(" = ?"));
            piece.add(values.at(i), m_def.fields.at(i).type);
        }
        // With nothing changed, no statement runs and the values come back in the page's layout.
        if (assignments.isEmpty())
            return rowOf(values, m_pageLayout);
        // The key is matched on the original values, so a record whose key is being edited is
        // still found.
        QString where = whereKey(original, piece);
        // Only where nobody changed the same fields since they were read: no lost updates.
        for (int i = 0; i < int(m_def.fields.size()); ++i) {
            // Key fields are already matched by whereKey, so they get no second test.
            if (!changed.value(i) || m_keyIndexes.contains(i))
                continue;
            const FieldDef &def = m_def.fields.at(i);
            const QString column = connection.dialect().comparableColumn(def.name, def.type);
            where += QStringLiteral(" AND ") + connection.dialect().nullSafeEquals(column, QStringLiteral("?"));
            piece.add(original.value(i), def.type);
        }
        // The SQL text lists SET values, then key values, then original values, which is the order
        // in which piece received them.
        piece.text = QStringLiteral("UPDATE %1 SET %2 WHERE %3 RETURNING %4")
                         .arg(m_tableName, assignments.join(QLatin1String(", ")), where, m_readList);
        bool updated = false;
        m_database->runStatement([&] {
            runQuery(*m_database->statement(piece.text), piece, [&](Statement &statement) {
                stored = readRow(statement, int(m_readPositions.size()));
                updated = true;
                return false;
            });
        });
        // No row updated means either the row is gone or a compared field differs; a bare key
        // lookup tells the two cases apart.
        if (!updated) {
            SqlPiece exists;
            exists.text = QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(m_tableName, whereKey(original, exists));
            bool present = false;
            runQuery(*m_database->statement(exists.text), exists, [&](Statement &) {
                present = true;
                return false;
            });
            if (present)
                throw EngineError(ErrorCode::RecordChanged,
                                  QStringLiteral("Couldn't perform the edit because another user changed the record."));
            throw EngineError(ErrorCode::RecordDeleted, QStringLiteral("Record/Key deleted."));
        }
    }
    // A write that returns no row cannot supply the stored values the record needs.
    if (stored.isEmpty())
        throw EngineError(ErrorCode::GeneralSql, QStringLiteral("The database returned no row for the record written to %1.").arg(m_tableName));

    // With no range or master key in force the record written is in the set:
    // it becomes a page of its own, and moving on reads from its key.
    if (rangeCondition().isEmpty()) {
        showAlone(stored);
        return stored;
    }
    QVariantList record;
    // positionAt loads a page from the written row's key within the range and returns its first
    // row.
    if (positionAt(keyOfRow(stored, m_readPositions), record))
        return record;
    // Written, but outside the range or master key in force: keep it current until the next move.
    showAlone(stored);
    return stored;
}

void Table::internalDelete(const QVariantList &values)
{
    requireKey("delete");
    m_openedPageUntouched = false;
    SqlPiece piece;
    // The row is matched by its primary key alone.
    piece.text = QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_tableName, whereKey(values, piece));
    qint64 affected = 0;
    m_database->runStatement([&] {
        // held keeps the statement alive so that rowsAffected() can be read after runQuery() has
        // reset it.
        const std::shared_ptr<Statement> held = m_database->statement(piece.text);
        Statement &statement = *held;
        runQuery(statement, piece, [](Statement &) { return false; });
        affected = statement.rowsAffected();
    });
    // The key is stored even when nothing was deleted, so the next current() positions near it.
    m_lastKey = m_keyset->keyOf(values);
    if (affected == 0)
        throw EngineError(ErrorCode::RecordDeleted, QStringLiteral("Record/Key deleted."));
}

bool Table::internalReread(const QVariantList &record, QVariantList &stored)
{
    SqlPiece piece;
    // The whole record is read by primary key; false means the row no longer exists.
    if (m_selectList.isEmpty())
        m_selectList = selectList();
    piece.text = QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(m_selectList, m_tableName, whereKey(record, piece));
    bool found = false;
    runQuery(*m_database->statement(piece.text), piece, [&](Statement &statement) {
        stored = readRow(statement, int(m_def.fields.size()));
        found = true;
        return false;
    });
    return found;
}

// The page may hold the row of a write that is undone now: it is read again
// where the record was before the write.
bool Table::internalWriteUndone(const QVariantList &before, QVariantList &record)
{
    m_lastKey.clear();
    m_openedPageUntouched = false;
    m_page.clear();
    m_position = -1;
    // The page is cleared so that no row of the undone write can come back. The table then
    // repositions on the record held before the write, or on the last row.
    if (!before.isEmpty() && m_keyset && positionAt(m_keyset->keyOf(before), record))
        return true;
    return internalLast(record);
}

void Table::emptyTable()
{
    requireKey("delete");
    // A closed table can be emptied; an open one must not be editing.
    if (isActive())
        checkBrowseMode();
    m_database->emptyTable(m_tableName);
    // An open table re-reads, and the set is then empty.
    if (isActive()) {
        first();
        dataSetChanged();
    }
}

} // namespace Engine
