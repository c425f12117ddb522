/*
 * Implements TFilterTable's opening, mode switching, range handling, counting, snapshot and
 * labels. On open, internalOpened runs the open hook, installs value translations, binds the
 * filter, no-filter and range lists to the table, tags fields, resolves the identifier field and
 * applies pending looks. It then resets the key-list state, applies any active range and scans
 * when needed. setSortOrFilter and setRangeActive ask scanningNeeded to choose between a key-list
 * scan and plain navigation. Counts and identifier MAX or MIN go through rangeSql, which joins the
 * emulated range's WHERE text with the table's own range condition. The count is kept for
 * CountCacheMsecs.
 */
#include "recordsets/filter_table.h"

#include "core/trace.h"
#include "database/sql_dialect.h"
#include "platform/engine/data_source.h"
#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/field.h"
#include "platform/engine/keyset_sql.h"
#include "recordsets/filter_hooks.h"
#include "recordsets/filter_preselection.h"
#include "recordsets/filter_query.h"
#include "recordsets/filter_table_hooks.h"
#include "recordsets/filter_table_rows.h"


using Engine::FieldType;

namespace {
// A count read less than 30 seconds ago is reused while UseCountCache is set; forgetCounts makes
// the next call read it again.
constexpr qint64 CountCacheMsecs = 30000;
} // namespace

TFilterTable::TFilterTable(Engine::Database *database, const QString &tableName)
    : Table(database, tableName), m_filter(std::make_unique<TFilterList>()),
      m_rangeConditions(std::make_unique<TFilterList>()), m_rows(std::make_unique<TFilterTableRows>())
{
    m_rangeConditions->setRangeList(true);
}

TFilterTable::~TFilterTable()
{
    // Closing here means internalClose runs as TFilterTable's override; in the base destructor the
    // virtual call would no longer reach it.
    close();
}

// ---------------------------------------------------------------- opening

void TFilterTable::setActiveState(bool active)
{
    // Activating a table that is already open re-reads it instead of doing nothing.
    if (active && isActive()) {
        refresh();
        return;
    }
    setActive(active);
}

void TFilterTable::setDormant(bool dormant)
{
    // Dormancy has no effect before the first opening. After that, turning dormant on closes an
    // active table and turning it off reopens it.
    if (!m_wasOpened)
        return;
    m_dormant = dormant;
    if (dormant == isActive())
        setActive(!isActive());
}

void TFilterTable::internalOpened()
{
    if (const auto &hook = FilterTableHooks::hooks().tableOpen)
        hook(*this);
    // Only an index name goes: an order by a field list is the engine's own to keep.
    if (isIndexEmulated() && !Table::indexName().isEmpty())
        Table::setIndexName(QString());
    applyTranslations();
    bindFilter();
    setFieldTags();
    resolveIdField();
    carryDefinitionFields();
    // Looks taken by AssignFrom can only be applied once fields exist. Names the opened table
    // lacks are ignored, and the list is emptied either way.
    for (const FieldLook &look : std::as_const(m_pendingLooks)) {
        if (Engine::Field *to = findField(look.name)) {
            to->setDisplayLabel(look.label);
            to->setDisplayWidth(look.width);
            to->setPosition(look.position);
            to->setVisible(look.visible);
        }
    }
    m_pendingLooks.clear();
    m_wasOpened = true;
    // The key list is emptied so a reopened table never navigates identifiers from an earlier
    // opening; a scan rebuilds it.
    m_keyListMode = false;
    m_keys.clear();
    m_keyPosition = -1;
    m_rows->clear();
    // The range is applied before the scan because scanningNeeded and the scan depend on the range
    // conditions that applyRange binds.
    if (m_rangeActive)
        applyRange();
    if (scanningNeeded())
        runScan();
}

void TFilterTable::internalClose()
{
    // The probe, key list, rows, counts and progress are dropped before the base table closes, so
    // the next opening starts from empty caches.
    m_probeMatcher = nullptr;
    m_probeFilter.reset();
    m_probe.reset();
    m_keys.clear();
    m_keyPosition = -1;
    m_keyListMode = false;
    m_rows->clear();
    forgetCounts();
    m_progress = 0;
    Table::internalClose();
}

void TFilterTable::applyTranslations()
{
    // Each line reads "Field=texts", with texts separated by line breaks, and integer value i
    // shows text i. Example: "Status=Open\nClosed" shows 0 as Open and 1 as Closed; 5 shows "5"
    // and NULL shows empty. Lines without a name before '=' or naming no field are skipped.
    for (const QString &line : std::as_const(Translations)) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        Engine::Field *field = findField(line.left(equals).trimmed());
        if (!field)
            continue;
        QString text = line.mid(equals + 1);
        // CRLF is reduced to LF first so no "\r" is left at the end of a shown text.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const QStringList shown = text.split(u'\n');
        field->setOnGetText([shown](const Engine::Field &f, bool) {
            if (f.isNull())
                return QString();
            const qint64 value = f.asInteger();
            return value >= 0 && value < shown.size() ? shown.at(value) : QString::number(value);
        });
        field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

const TFilterList &TFilterTable::activeFilter() const
{
    return m_sortOrFilter ? *m_filter : m_noFilter;
}

void TFilterTable::bindFilter()
{
    m_filter->Bind(this);
    m_noFilter.Bind(this);
    m_rangeConditions->Bind(this);
}

void TFilterTable::setFieldTags()
{
    // Bit 0x1 marks sort fields and bit 0x2 marks filtered fields; other tag bits are kept. Both
    // bits are cleared first so fields dropped from the sorts or the filter lose their mark.
    for (const auto &field : fields())
        field->setTag(field->tag() & ~0x3);
    for (const QString &name : std::as_const(Sorts)) {
        if (Engine::Field *field = findField(name))
            field->setTag(field->tag() | 0x1);
    }
    for (int i = 0; i < m_filter->count(); ++i) {
        if (Engine::Field *field = findField(m_filter->item(i).fieldName))
            field->setTag(field->tag() | 0x2);
    }
}

void TFilterTable::resolveIdField()
{
    // An empty IDFieldName takes the first field; a table without fields, or a name it lacks,
    // gives null and throws.
    m_idField = IDFieldName.isEmpty() ? (fieldCount() > 0 ? field(0) : nullptr) : findField(IDFieldName);
    if (!m_idField)
        throw KestError(QStringLiteral("Invalid ID Field - Illegal field type for IDField."));
    switch (m_idField->dataType()) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
    case FieldType::String:
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::DateTime:
        break;
    default:
        throw KestError(QStringLiteral("Invalid ID Field - Illegal field type for IDField."));
    }
    if (keyFields().size() > 3)
        throw KestError(QStringLiteral("Too many fields in index"));
    // Example: display width 8 gives "%8d".
    m_idFormat = QStringLiteral("%") + QString::number(m_idField->displayWidth()) + QStringLiteral("d");
}

bool TFilterTable::integerIds() const
{
    // Identifiers count as integers only when the key has exactly one field and the identifier
    // field has an integer type.
    if (!m_idField || keyFields().size() != 1)
        return false;
    switch (m_idField->dataType()) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- modes

bool TFilterTable::scanningNeeded() const
{
    if (BlockScanning)
        return false;
    // An emulated range needs a scan because the table's own range is not set then, and only the
    // scan applies these conditions.
    const bool emulatedRange = isIndexEmulated() && m_rangeActive && !m_rangeConditions->isEmpty();
    return m_sortOrFilter || activeFilter().HasConditions() || emulatedRange;
}

const Engine::Dialect &TFilterTable::serverDialect() const
{
    if (database())
        return database()->dialect();
    return FilterHooks::dialect().sql();
}

QString TFilterTable::filterWhere(const TFilterList &filter) const
{
    const Engine::Dialect &dialect = serverDialect();
    // The embedded database gets the pre-selection; a server gets the exact conditions in its
    // dialect.
    return dialect.isEmbedded() ? filter.BuildWhere(FilterPreselection::conditionText) : filter.BuildWhere(dialect);
}

bool TFilterTable::isIndexEmulated() const
{
    const auto &emulation = FilterTableHooks::hooks().indexEmulation;
    return emulation && emulation(*this);
}

void TFilterTable::setSortOrFilter(bool value)
{
    m_sortOrFilter = value;
    if (isActive()) {
        // Both the filter binding and the field tags are refreshed before choosing a mode, because
        // scanningNeeded reads the active filter. The notification fires even while the table is
        // closed.
        checkBrowseMode();
        bindFilter();
        setFieldTags();
        if (scanningNeeded()) {
            Scan();
        } else {
            leaveKeyList();
            if (m_rangeActive)
                applyRange();
            else
                cancelRangeNow();
            first();
            dataSetChanged();
        }
    }
    fireNotify(OnSortorFilter);
}

void TFilterTable::leaveKeyList()
{
    m_keyListMode = false;
    m_keys.clear();
    m_keyPosition = -1;
    m_rows->clear();
}

void TFilterTable::setRowLifetime(qint64 msecs)
{
    m_rows->setLifetime(msecs);
}

void TFilterTable::setUseQuery(bool value)
{
    m_useQuery = value;
}

void TFilterTable::setIndexName(const QString &name)
{
    m_indexName = name;
    // While the index is emulated the base table is given no index; m_indexName keeps the name,
    // and an active range is applied again for it.
    Table::setIndexName(isIndexEmulated() ? QString() : name);
    if (isActive() && m_rangeActive)
        setRangeActive(true);
}

// ---------------------------------------------------------------- range

void TFilterTable::setRangeConditions(const TFilterList &conditions)
{
    m_rangeConditions->Assign(conditions);
    // The conditions are bound to the table only once it has fields; otherwise they are left
    // unbound.
    m_rangeConditions->Bind(isActive() || fieldCount() > 0 ? this : nullptr);
}

const TFilterList *TFilterTable::emulatedRangeConditions() const
{
    return isIndexEmulated() && m_rangeActive && !m_indexName.isEmpty() ? m_rangeConditions.get() : nullptr;
}

void TFilterTable::setRangeActive(bool value)
{
    m_rangeActive = value;
    if (!isActive())
        return;
    checkBrowseMode();
    // Controls are re-enabled before any error from applying or cancelling the range is rethrown,
    // so a failure does not leave them disabled.
    disableControls();
    try {
        if (value)
            applyRange();
        else
            cancelRangeNow();
    } catch (...) {
        enableControls();
        throw;
    }
    // The range changes the record set, so cached counts no longer hold.
    forgetCounts();
    if (scanningNeeded()) {
        runScan();
        first();
    } else {
        leaveKeyList();
        first();
    }
    enableControls();
    dataSetChanged();
}

void TFilterTable::applyRange()
{
    const auto &hook = FilterTableHooks::hooks().range;
    // Without a range hook the range is only marked pending (isRangePending) and is not applied.
    if (!hook) {
        m_rangePending = true;
        return;
    }
    trace(QStringLiteral("Range Set"), m_indexName);
    hook(*this, m_indexName);
    m_rangeConditions->Bind(this);
    m_rangePending = false;
}

void TFilterTable::cancelRangeNow()
{
    if (hasRange())
        cancelRange();
    m_rangeConditions->clear();
    m_rangePending = false;
    trace(QStringLiteral("Range Cleared"), m_indexName);
}

Engine::SqlPiece TFilterTable::rangeSql() const
{
    Engine::SqlPiece piece;
    if (const TFilterList *emulated = emulatedRangeConditions())
        piece.text = filterWhere(*emulated);
    const Engine::SqlPiece own = rangeCondition();
    if (!own.isEmpty()) {
        piece.text = SqlDialect::joinConditions(piece.text, own.text);
        piece.values = own.values;
        piece.types = own.types;
    }
    return piece;
}

QString TFilterTable::RangeWhere() const
{
    const Engine::SqlPiece piece = rangeSql();
    // Values written in as literals: the text is for callers that add it to their own statements.
    QString text;
    int value = 0;
    const Engine::Dialect &dialect = serverDialect();
    // Each '?' takes the next value in order. A NULL or invalid value becomes NULL, strings and
    // memos become the dialect's quoted text, and other values become its literal for the type. A
    // '?' with no value left is copied unchanged.
    for (const QChar c : piece.text) {
        if (c == u'?' && value < piece.values.size()) {
            const QVariant &v = piece.values.at(value);
            const FieldType type = piece.types.value(value);
            ++value;
            if (v.isNull() || !v.isValid())
                text += QStringLiteral("NULL");
            else if (type == FieldType::String || type == FieldType::Memo)
                text += dialect.quotedText(v.toString());
            else
                text += dialect.valueLiteral(v.toString(), type);
            continue;
        }
        text += c;
    }
    return text;
}

// ---------------------------------------------------------------- counting

qint64 TFilterTable::RecNum()
{
    // A closed table counts 0 unless a scan is running. In key-list mode the count is the number
    // of collected identifiers.
    if (!isActive() && !m_scanRunning)
        return 0;
    if (m_keyListMode && !BlockScanning)
        return m_keys.size();
    return countRecords();
}

qint64 TFilterTable::countRecords()
{
    // A detail table whose master source has no dataset, or an inactive one, counts 0 without
    // querying.
    if (Engine::DataSource *master = masterSource()) {
        if (!master->dataset() || !master->dataset()->isActive())
            return 0;
    }
    if (UseCountCache && m_cachedCount >= 0 && m_countTime.isValid() && m_countTime.elapsed() < CountCacheMsecs)
        return m_cachedCount;
    Engine::SqlPiece where = rangeSql();
    const QString id = m_idField ? m_idField->fieldName() : QStringLiteral("*");
    // Example: identifier ID, table T, no range, on a dialect that counts through a key condition:
    // "SELECT COUNT(ID) FROM T WHERE ID > 0".
    if (where.text.isEmpty() && m_idField && serverDialect().countsThroughKeyCondition())
        where.text = id + QStringLiteral(" > 0");
    const QString sql = QStringLiteral("SELECT COUNT(%1) FROM %2%3")
                            .arg(id, tableName(), where.text.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.text);
    // value(0) yields 0 when the query returns no row.
    m_cachedCount = integerColumn(sql, where).value(0);
    m_countTime.start();
    return m_cachedCount;
}

qint64 TFilterTable::MaxID()
{
    return idAggregate(QStringLiteral("MAX"));
}

qint64 TFilterTable::MinID()
{
    return idAggregate(QStringLiteral("MIN"));
}

// MAX or MIN of the identifier within the range.
qint64 TFilterTable::idAggregate(const QString &function)
{
    // Without an identifier field both MaxID and MinID return 0.
    if (!m_idField)
        return 0;
    const Engine::SqlPiece where = rangeSql();
    return integerColumn(QStringLiteral("SELECT %1(%2) FROM %3%4")
                             .arg(function, m_idField->fieldName(), tableName(),
                                  where.text.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.text),
                         where)
        .value(0);
}

qint64 TFilterTable::recordCount()
{
    return RecNum();
}

// ---------------------------------------------------------------- snapshot

void TFilterTable::TakeSnapshot()
{
    // Only fields of the listed simple types are stored, each as "Name=text"; fields of other
    // types have no original text.
    m_snapshot.clear();
    for (const auto &field : fields()) {
        switch (field->dataType()) {
        case FieldType::String:
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::Word:
        case FieldType::Boolean:
        case FieldType::Float:
        case FieldType::Currency:
        case FieldType::BCD:
        case FieldType::Memo:
        case FieldType::Date:
        case FieldType::Time:
        case FieldType::DateTime:
            m_snapshot << field->fieldName() + u'=' + field->asString();
            break;
        default:
            break;
        }
    }
}

std::optional<QString> TFilterTable::originalText(const QString &fieldName) const
{
    const QString prefix = fieldName + u'=';
    for (const QString &line : m_snapshot) {
        // The prefix includes '=', so "Amount" never matches "AmountDue=…". The match ignores case
        // and the first matching line wins: "amount" finds "Amount=12.5" and returns "12.5".
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            return line.mid(prefix.size());
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- labels

QString TFilterTable::labelFromFieldName(const QString &fieldName)
{
    QString name = fieldName;
    // Only one leading and one trailing underscore are removed.
    if (name.startsWith(u'_'))
        name.remove(0, 1);
    if (name.endsWith(u'_'))
        name.chop(1);
    // Words split at "_" and blanks, each capitalised (no pattern compiled per
    // call: pages of history and lists of fields ask for many labels).
    QString label;
    label.reserve(name.size());
    // Example: "_CLOSED_BY" becomes "CLOSED_BY" and then "Closed By". A run of separators such as
    // "A__B" still gives a single blank.
    bool wordStart = true;
    for (const QChar c : std::as_const(name)) {
        if (c == u'_' || c == u' ') {
            wordStart = true;
            continue;
        }
        if (wordStart && !label.isEmpty())
            label += u' ';
        label += wordStart ? c.toUpper() : c.toLower();
        wordStart = false;
    }
    // Only a whole label is replaced, so "Desc Code" stays as it is.
    if (label == QLatin1String("Desc"))
        return QStringLiteral("Description");
    if (label == QLatin1String("Mi"))
        return QStringLiteral("MI");
    return label;
}
