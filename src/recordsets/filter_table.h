#pragma once

#include "recordsets/filter_list.h"
#include "recordsets/filter_table_interface.h"
#include "recordsets/key_list.h"
#include "platform/engine/keyset_sql.h"
#include "platform/engine/table.h"

#include <QElapsedTimer>
#include <QFlags>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TFilterQuery;
class TFilterTableRows;
class TIniMemo;

// Parts of a record-set definition that the settings-text operations leave alone.
enum class FiltSortIniOption {
    excludeFilters = 0x1,
    excludeFields = 0x2,
    excludeSorts = 0x4,
    excludeRanges = 0x8,
    excludeTitle = 0x10,
};
Q_DECLARE_FLAGS(FiltSortIniOptions, FiltSortIniOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(FiltSortIniOptions)

// A bookmark that works in every mode: the table's own bookmark, the
// key-list position and the record's primary-key values.
struct TFilterBookMarkRec
{
    Engine::Dataset::Bookmark tableBookmark;
    int keyListPosition = -1;
    int pagePosition = -1;
    QVariantList indexValues; // the primary index's values (at most three fields)
};

// The dataset every list, report, crosstab, chart and detail window works
// on: a table carrying a whole record-set definition (filter, sorts, range,
// visible columns, title) that it can store in a settings text and rebuild
// from it. It runs in one of three modes:
//
// - plain: the table's own order, index and range, read a page at a time;
// - key list: when anything is sorted or filtered, a scan collects the
//   matching records' identifiers with fixed-width sort keys, sorts them once,
//   and navigation follows that list, re-reading records by identifier (a
//   block at a time) so a record another user deleted or changed out of the
//   set drops out the first time navigation reaches it;
// - paged query (UseQuery): as key list, and in plain mode the identifiers of
//   a page come from a work query in identifier order.
//
// The ordinary dataset navigation (first, next, ...) follows the mode, so a
// grid or a report iterates the record set without knowing which is in force.
class TFilterTable : public Engine::Table, public TFilterTableInterface
{
public:
    explicit TFilterTable(Engine::Database *database = nullptr, const QString &tableName = QString());
    ~TFilterTable() override;

    // --- properties
    QString ErrorMessage;
    bool SortOrFilter() const { return m_sortOrFilter; }
    void setSortOrFilter(bool value);
    bool RangeActive() const { return m_rangeActive; }
    void setRangeActive(bool value);
    QStringList Sorts;
    QStringList TitleLines;
    // The most title lines a stored definition is read with: a report heading
    // of a page at most.
    static constexpr int MaxTitleLines = 100;
    QStringList DateFields;
    qint64 RecNum();
    QString IDFieldName;
    bool Active() const { return isActive(); }
    void setActiveState(bool active);
    bool Dormant() const { return m_dormant; }
    void setDormant(bool dormant);
    bool Scanning() const { return m_scanning; }
    void setScanning(bool scanning) { m_scanning = scanning; }
    FiltSortIniOptions IniOptions;
    QStringList Translations;
    bool UseOrigValues() const override { return m_useOrigValues; }
    void setUseOrigValues(bool value) { m_useOrigValues = value; }
    bool UseQuery() const { return m_useQuery; }
    void setUseQuery(bool value);
    bool UseCountCache = true;
    // How long records read ahead by identifier are shown without reading them again.
    void setRowLifetime(qint64 msecs);
    bool BlockScanning = false;
    // The change table: every change of a record leaves an entry whose first
    // field is the record's identifier and whose ChangeFieldName ascends.
    Engine::Table *ChangeTable = nullptr;
    QString ChangeFieldName;
    // The current index. While the index is emulated it is only remembered;
    // range conditions take the place of the table's range.
    QString IndexName() const { return m_indexName; }
    void setIndexName(const QString &name);

    // --- events
    using NotifyEvent = std::function<void(TFilterTable &)>;
    NotifyEvent OnPercentStart, OnPercentStop, OnPercentChange, OnSortorFilter, BeforeScan, AfterScan;
    using RangeEvent = std::function<void(TFilterTable &, QStringList &rangeList)>;
    RangeEvent BeforeIniOpenRange, BeforeIniSaveRange;
    using SeekNotifyEvent = std::function<void(TFilterTable &, int count)>;
    SeekNotifyEvent OnSeekRecord;
    // Progress: records visited so far and how many there are.
    qint64 percentPosition() const { return m_progress; }
    qint64 percentTotal() const { return m_progressTotal; }
    // The owner window is disabled while a scan runs (so the user cannot
    // re-enter); the window installs how.
    std::function<void(bool enabled)> SetOwnerEnabled;

    // --- definition
    TFilterList &filter() { return *m_filter; }
    const TFilterList &filter() const { return *m_filter; }
    // Range lines: field name "=" start "=" end.
    QStringList RangeList;
    const TFilterList &rangeConditions() const { return *m_rangeConditions; }
    // Replaces the range conditions (the range hook of an emulated index).
    void setRangeConditions(const TFilterList &conditions);
    // Visible columns in order (empty: every simple visible field).
    QStringList Columns;

    // Reading fails with "Unable to read table information: " CR "File: " + file.
    // mode 3 opens the table; mode 2 reads the column list without applying it.
    bool LoadDefinition(TIniMemo &ini, const QString &prefix, const Engine::Dataset *templateDataset = nullptr,
                        int mode = 3);
    void ReadSettings(TIniMemo &ini, const QString &prefix);
    void ReadColumns(TIniMemo &ini, const QString &prefix);
    void ApplyColumns();
    void SaveDefinition(TIniMemo *ini, const QString &prefix);
    void EraseDefinition(TIniMemo &ini, const QString &prefix);
    void AssignFrom(const Engine::Table &source);
    void CopyFieldLooks(const Engine::Dataset &source, bool withOrder);
    void RefreshDefinition();
    // Puts the sorts and the filter as they now stand in force and reads the
    // record set again: sorting and filtering are on exactly while there is
    // something to sort or filter by. Whoever changes the definition calls
    // it, so the table never shows a definition only half applied.
    void ApplyDefinition();

    void RemoveFieldCondition(const QString &fieldName);
    bool HasFieldCondition(const QString &fieldName, bool combined = false) const;
    void AddSort(const QString &fieldName);
    void RemoveSort(const QString &fieldName);
    bool IsSortField(const QString &fieldName) const;
    void SetTitle(const QString &title);
    QString Title() const;

    // Change flags raised by the editing windows; a raised flag means unsaved changes.
    enum ChangeFlag { SortChanged = 0x1, FilterChanged = 0x2, ColumnsChanged = 0x4, LayoutChanged = 0x8, TitleChanged = 0x10 };
    void raiseChange(ChangeFlag flag) { m_changeFlags |= flag; }
    bool hasChanges() const { return m_changeFlags != 0; }
    int changeFlags() const { return m_changeFlags; }
    void clearChanges() { m_changeFlags = 0; }

    // --- navigation
    void GotoFirst();
    void GotoNext();
    void GotoPrior();
    void GotoLast();
    int MoveBy(int distance);
    bool AtEnd();
    bool AtStart();
    qint64 Position();
    bool isKeyListMode() const { return m_keyListMode; }
    const TKeyList &keyList() const { return m_keys; }

    TFilterBookMarkRec *GetBookmark();
    bool GotoBookmark(const TFilterBookMarkRec *bookmark);
    void FreeBookmark(TFilterBookMarkRec *bookmark);

    // By identifier on the primary index, ignoring the filter.
    bool LocateID(const QVariant &id);
    // As LocateID, then the filter: a record that does not match leaves the current one current.
    bool LocateMatching(const QVariant &id);
    enum SeekDirection { SeekFirst, SeekPrior, SeekNext, SeekLast };
    bool SeekMatching(SeekDirection direction);
    // Moves to the first record whose leading order value is at or after the
    // text, as a user types it in a grid: the first sort field in key-list
    // mode (the identifier when nothing is sorted), the order's first field
    // otherwise; the last record when none is. False when the set is empty
    // or the text cannot be a value of that field (nothing moves then).
    bool FindNearestValue(const QString &text);
    // Whether two bookmarks name the same record. A key-list bookmark carries
    // the record's place, which moves as records leave the list; the record is
    // the same as long as its identifier is.
    static bool SameRecord(const Bookmark &a, const Bookmark &b);

    // Re-tests the given records; true when the record set changed.
    bool RefreshRecords(const QList<qint64> &ids);
    // Adds the identifiers of records changed after `last` and advances it;
    // with last = 0 only sets it to the newest change number.
    void ChangedRecords(QList<qint64> &ids, qint64 &last);
    // The newest change number seen by the last scan.
    qint64 lastChangeSeen() const { return m_lastChange; }

    void TakeSnapshot();
    void ClearSnapshot() { m_snapshot.clear(); }
    const QStringList &snapshot() const { return m_snapshot; }

    QString RangeWhere() const;
    // --- what the user restriction leaves (everything when none applies)
    // The records within the range that the user restriction admits: what the
    // set holds without its own filter, the total a filtered set is "n of".
    // Kept for half a minute, as the record count is.
    qint64 RestrictedCount();
    // The field's distinct values among the records the user restriction
    // admits, in the database's order, at most `limit`; `text` gives a value's
    // text, and empty texts are left out. None for a calculated field.
    QStringList RestrictedValues(const QString &fieldName, int limit,
                                 const std::function<QString(const Engine::Field &)> &text) const;
    qint64 MaxID();
    qint64 MinID();

    // Runs a scan now (the owner's refresh); dropped while one runs.
    void Scan();
    bool scanningNeeded() const;
    bool isRangePending() const { return m_rangePending; }
    bool isIndexEmulated() const;
    // The SQL dialect of the table's database; the configured server's while
    // the table has none.
    const Engine::Dialect &serverDialect() const;
    // A filter's WHERE text for the table's database: the exact condition on
    // a server; the embedded database's pre-selection, which lets through at
    // least every record the in-memory test (which then decides) accepts.
    QString filterWhere(const TFilterList &filter) const;

    // The identifier field (IDFieldName or the first field); null while closed.
    Engine::Field *idField() const { return m_idField; }
    // Display format of identifiers: "%" + width + "d".
    const QString &idFormat() const { return m_idFormat; }

    // --- TFilterTableInterface
    const TFilterList *emulatedRangeConditions() const override;
    std::optional<QString> originalText(const QString &fieldName) const override;
    QString filterTableName() const override { return tableName(); }

    // Display label made from a field name: "_Closed_By" -> "Closed By"; "Desc" -> "Description".
    static QString labelFromFieldName(const QString &fieldName);

    // Dataset overrides.
    qint64 recordCount() override;
    qint64 recNo() override;
    void refresh() override;
    Bookmark bookmark() const override;
    bool gotoBookmark(const Bookmark &bookmark) override;

    // The visible columns in order (the stored Fields section).
    QStringList visibleColumns() const;
    // The definition in force: the own filter while SortOrFilter is set, else
    // none (the restriction and an emulated range still apply).
    const TFilterList &activeFilter() const;

protected:
    void internalOpened() override;
    void internalClose() override;
    bool internalFirst(QVariantList &record) override;
    bool internalLast(QVariantList &record) override;
    bool internalNext(QVariantList &record) override;
    bool internalPrior(QVariantList &record) override;
    bool internalCurrent(QVariantList &record) override;
    QVariantList internalPost(bool inserting, const QVariantList &values, const QVariantList &original,
                              const QList<bool> &changed) override;
    void internalDelete(const QVariantList &values) override;

private:
    // The sort fields of a dataset and how to write their keys.
    struct KeyMaker
    {
        std::vector<std::pair<const Engine::Field *, bool>> fields; // field, holds dates
        qint64 width = 0;
        void append(std::string &key) const;
    };

    // opening and modes
    // The user restriction for the table, null when none or empty.
    const TFilterList *userRestriction() const;
    void forgetCounts()
    {
        m_cachedCount = -1;
        m_restrictedCount = -1;
    }
    void applyTranslations();
    void bindFilter();
    void setFieldTags();
    void resolveIdField();
    bool integerIds() const;
    void leaveKeyList();
    void applyRange();
    void cancelRangeNow();
    Engine::SqlPiece rangeSql() const;
    qint64 countRecords();
    qint64 idAggregate(const QString &function);
    QList<qint64> integerColumn(const QString &sql, const Engine::SqlPiece &piece);

    // definition
    const Engine::TableDef *knownTable(const QString &name) const;
    QString knownFieldName(const QString &name) const;
    QString knownStoredField(const QString &storedName, const std::function<QString(const QString &, const QString &)> &hook) const;
    void writeDefinition(TIniMemo &ini, const QString &prefix);

    // scan
    void runScan();
    void carryDefinitionFields();
    QStringList definitionFieldNames() const;
    QString filterQueryColumns(const QStringList &wanted, QList<Engine::FieldDef> &defs, QStringList &calculated,
                               bool firstFieldFirst = true) const;
    Engine::SqlPiece candidateCondition(const TFilterList &filter) const;
    // Opens the query on the stored columns the fields need (calculated ones
    // computed) over the rows `where` selects; returns the statement text.
    QString openFilterQuery(TFilterQuery &query, const QStringList &fieldNames, const Engine::SqlPiece &where,
                            const QString &tail = QString(), bool distinct = false) const;
    void scanCandidates(qint64 total);
    KeyMaker keyMakerFor(const Engine::Dataset &dataset) const;
    QString textIdOf(const Engine::Dataset &dataset) const;
    qint64 changeNumberMax();

    // key-list navigation
    QVariant idOfRow(const QVariantList &row) const;
    QVariantList keyValuesOf(const QVariant &id) const;
    void prepareProbe();
    void prepareProbe(const TFilterList &filter);
    bool rowMatches(const QVariantList &row);
    void fetchKeyListRows(int position, int direction);
    const QVariantList *keyListRow(int position, int direction);
    bool positionKeyList(int position, int direction, QVariantList &record, bool clamp);
    bool gotoKeyListId(const QVariant &id, int hint);
    void showRecord(bool found, const QVariantList &record);
    void fireNotify(const NotifyEvent &event)
    {
        if (event)
            event(*this);
    }

    std::unique_ptr<TFilterList> m_filter;
    TFilterList m_noFilter;
    std::unique_ptr<TFilterList> m_rangeConditions;
    bool m_sortOrFilter = false;
    bool m_rangeActive = false;
    bool m_rangePending = false;
    bool m_dormant = false;
    bool m_wasOpened = false;
    bool m_scanning = false;
    bool m_scanRunning = false;
    bool m_useOrigValues = false;
    bool m_useQuery = false;
    bool m_keyListMode = false;
    QString m_indexName;
    QString m_databaseName;
    int m_tableType = 0;
    int m_changeFlags = 0;
    // The looks AssignFrom took, applied when the table opens: a copy, since
    // the source (a tab being replaced) may be gone by then.
    struct FieldLook
    {
        QString name;
        QString label;
        int width = 0;
        int position = 0;
        bool visible = true;
    };
    QList<FieldLook> m_pendingLooks;

    TKeyList m_keys;
    int m_keyPosition = -1;
    std::unique_ptr<TFilterTableRows> m_rows;
    std::unique_ptr<TFilterQuery> m_probe;
    std::unique_ptr<TFilterList> m_probeFilter;
    std::function<bool()> m_probeMatcher;
    Engine::Field *m_idField = nullptr;
    QString m_idFormat;
    qint64 m_cachedCount = -1;
    QElapsedTimer m_countTime;
    qint64 m_restrictedCount = -1;
    QString m_restrictedCountSignature;
    QElapsedTimer m_restrictedCountTime;
    qint64 m_lastChange = 0;
    qint64 m_progress = 0;
    qint64 m_progressTotal = 0;
    QStringList m_snapshot;
};
