#pragma once

#include "platform/engine/dataset.h"
#include "platform/engine/field_def.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace Engine {

class Database;
class DataSource;
class KeysetSql;
class MasterLink;
struct SqlPiece;

enum LocateOption { LocateCaseInsensitive = 1, LocatePartialKey = 2 };

// A table opened by name: records in the order of an index, optionally within
// a range or linked to a master dataset. Records are read a page at a time, so
// a table of a million rows opens at once and no read lock outlives a page.
// Edits are written at post time in a short transaction, and only when no
// other session changed the same fields meanwhile.
class Table : public Dataset
{
public:
    explicit Table(Database *database = nullptr, const QString &tableName = QString());
    ~Table() override;

    Database *database() const { return m_database; }
    void setDatabase(Database *database);
    const QString &tableName() const { return m_tableName; }
    void setTableName(const QString &name);
    bool isExclusive() const { return m_exclusive; }
    void setExclusive(bool exclusive);
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);

    // The order: an index by name (empty: the primary key) or a list of fields
    // written "A;B". Setting one clears the other; an open table re-reads.
    QString indexName() const { return m_indexName; }
    void setIndexName(const QString &name);
    QString indexFieldNames() const { return m_indexFieldNames; }
    void setIndexFieldNames(const QString &fields);
    // The fields of the order in force (index fields, without the appended key).
    QStringList indexFields() const;
    // The stored definition of the open table.
    const TableDef &tableDef() const;
    // The primary key's fields.
    QStringList keyFields() const;

    // A range on the leading fields of the order: start and end values, the
    // first field first. Equal start and end select one key prefix.
    void setRange(const QVariantList &start, const QVariantList &end);
    void cancelRange();
    bool hasRange() const { return m_rangeActive; }

    // The first record whose leading order fields equal the values; the
    // position stays when there is none.
    bool findKey(const QVariantList &values);
    // The first record at or after the values (the last record when none is).
    void findNearest(const QVariantList &values);
    // The first record (in order, within the range) with the given field values.
    bool locate(const QStringList &fields, const QVariantList &values, int options = 0);
    // A field of the record that locate would find, without moving; null when none.
    QVariant lookup(const QStringList &fields, const QVariantList &values, const QString &resultField);

    // Master-detail: the detail shows the records whose leading order fields
    // equal the master's fields (written "A;B") of its current record.
    void setMasterSource(DataSource *source);
    DataSource *masterSource() const { return m_masterSource; }
    void setMasterFields(const QString &fields);
    QString masterFields() const { return m_masterFields; }

    // Rows fetched at most per page while scanning.
    void setPageSize(int rows) { m_maxPage = std::max(2, rows); }

    bool canModify() const override { return !m_readOnly; }
    qint64 recordCount() override;
    qint64 recNo() override;
    void refresh() override;
    Bookmark bookmark() const override;
    bool gotoBookmark(const Bookmark &bookmark) override;

    // Deletes every record (of the whole table, ignoring the range).
    void emptyTable();

    // The SQL condition of the range or the master link ("" when none), with its values.
    SqlPiece rangeCondition() const;

protected:
    QList<FieldDef> internalOpen() override;
    void internalClose() override;
    bool internalFirst(QVariantList &record) override;
    bool internalLast(QVariantList &record) override;
    bool internalNext(QVariantList &record) override;
    bool internalPrior(QVariantList &record) override;
    QVariantList internalPost(bool inserting, const QVariantList &values, const QVariantList &original,
                              const QList<bool> &changed) override;
    void internalDelete(const QVariantList &values) override;
    bool internalReread(const QVariantList &record, QVariantList &stored) override;
    bool internalWriteUndone(const QVariantList &before, QVariantList &record) override;
    bool internalCurrent(QVariantList &record) override;
    void readMissingValues(QVariantList &record, int field) override;
    const QList<int> *handedLayout() const override { return &m_pageLayout; }

    // For tables that choose their records themselves (a sorted record set):
    // the stored-field positions that rows carry, in row order.
    const QList<int> &carriedFields() const { return m_readPositions; }
    // Makes pages carry these fields as well (by stored-field position).
    void carryFields(const QList<int> &fields);
    // The rows of the records with these primary-key values (at most
    // KeyBlockRows at a time), carrying carriedFields(), in any order; rows
    // outside the range or master link are left out.
    std::vector<QVariantList> fetchByKeys(const QList<QVariantList> &keys);
    static constexpr int KeyBlockRows = 64;
    // The primary-key values of a row carrying carriedFields().
    QVariantList primaryKeyOfRow(const QVariantList &row) const;
    // Makes the row the current page on its own (as after a search); the
    // dataset then reads it through handedLayout().
    void showRowAlone(const QVariantList &row) { showAlone(row); }

private:
    friend class MasterLink;
    void buildOrder();
    void reopenOrder();
    // Reads up to `rows` records beyond the key in the given direction.
    std::vector<QVariantList> fetch(const SqlPiece &where, bool backward, int rows);
    SqlPiece seekCondition(int seek, const QVariantList &key) const;
    bool loadPage(const SqlPiece &where, bool backward, QVariantList &record);
    void forgetPage();
    bool positionAt(const QVariantList &key, QVariantList &record);
    void masterChanged();
    QString selectList() const;
    // Pages and written records carry the fields of the order and those read
    // so far; the others are read when first asked for.
    void readAlso(int field);
    void rebuildReadList();
    const QString &insertSql(bool generatedKey);
    QString insertSql(const QList<int> &fields) const;
    // Makes the row (of the fields read now) the only one of the page, as after a search or a post.
    void showAlone(const QVariantList &row);
    QVariantList currentKey() const;
    // The first `count` columns of the statement's row.
    QVariantList readRow(class Statement &statement, int count) const;
    // A row carrying the fields at `layout` (values in that order) and a full record.
    QVariantList keyOfRow(const QVariantList &row, const QList<int> &layout) const;
    static QVariantList rowOf(const QVariantList &record, const QList<int> &layout);
    void requireKey(const char *what) const;
    // Refuses a text longer than its field holds, the same on every backend.
    void checkTextSizes(const QVariantList &values, const QList<bool> &written) const;
    QString whereKey(const QVariantList &values, SqlPiece &piece) const;
    int nextPageSize() const;
    int pageSizeAt(int growth) const;
    QString pageSql(const SqlPiece &where, bool backward, int rows) const;
    void readNextPageAhead(const QVariantList &lastRow);

    Database *m_database = nullptr;
    QString m_tableName;
    bool m_exclusive = false;
    bool m_readOnly = false;
    bool m_registered = false;
    QString m_indexName;
    QString m_indexFieldNames;
    TableDef m_def;
    QString m_selectList;   // every stored field, made on first use
    std::vector<bool> m_read; // per stored field: carried by pages and written records
    QList<int> m_readPositions;
    QString m_readList;     // the carried fields, for SELECT and RETURNING
    bool m_insertNamesEveryField = false; // no column defaults: one INSERT serves all
    QString m_insertSql[2]; // naming every field; without a null AutoInc field
    QList<int> m_keyIndexes; // stored-field positions of the primary key
    std::unique_ptr<KeysetSql> m_keyset;

    bool m_rangeActive = false;
    QVariantList m_rangeStart;
    QVariantList m_rangeEnd;

    DataSource *m_masterSource = nullptr;
    QString m_masterFields;
    std::unique_ptr<MasterLink> m_masterLink;
    bool m_masterEmpty = false;
    QVariantList m_masterValues;

    // Rows of the fields read when the page was read (m_pageLayout), not full records.
    std::vector<QVariantList> m_page;
    QList<int> m_pageLayout;
    int m_position = -1;
    QVariantList m_lastKey; // the key of the record current before a delete or insert
    int m_maxPage = 1000;
    int m_growth = 0;
    // The first page as open() read it, while nothing has moved or read since:
    // a first() right after opening, as most callers make, takes it.
    bool m_openedPageUntouched = false;
    QElapsedTimer m_openedPageAge;
};

} // namespace Engine
