#pragma once

#include "platform/engine/field.h"
#include "platform/engine/field_def.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace Engine {

class DataSource;
class EngineError;

enum class DatasetState { Inactive, Browse, Edit, Insert, CalcFields };

// What a post-error or delete-error handler asks for. Retry writes the record
// again as it stands (a handler that raised a key that was taken). After
// "another user changed the record" (RecordChanged), RetryOverwriting reads
// what the record holds now and writes this edit's changed fields over it;
// elsewhere it is a plain Retry.
enum class DataAction { Fail, Abort, Retry, RetryOverwriting };

// The transaction each post and delete runs in, when an owner gives one: it
// begins just before the row is written and ends after the after-post (or
// after-delete) handlers, so what they write goes with the row; the write, a
// handler or the commit failing rolls all of it back. No transaction is open
// while the record is merely being edited or an error handler asks the user.
// begin answers false when a transaction of the caller's is open already:
// that one is left to its owner.
struct WriteTransaction
{
    std::function<bool()> begin;
    std::function<void()> commit;
    std::function<void()> rollback;
};

// Thrown to end an operation silently (a handler chose Abort, or a before-event refused).
class AbortOperation
{
};

// A record set with a current record: fields, states, navigation, editing with
// events, calculated fields and the links of data-aware controls. Tables and
// queries supply the records.
class Dataset
{
public:
    Dataset();
    virtual ~Dataset();

    Dataset(const Dataset &) = delete;
    Dataset &operator=(const Dataset &) = delete;

    // --- opening
    void open();
    void close();
    bool isActive() const { return m_state != DatasetState::Inactive; }
    void setActive(bool active) { active ? open() : close(); }
    DatasetState state() const { return m_state; }
    // The state of the record itself: while its calculated fields are
    // computed (state CalcFields), the state that computing interrupted, so a
    // calculation can tell a record being inserted from a stored one.
    DatasetState recordState() const { return m_state == DatasetState::CalcFields ? m_calculatingFor : m_state; }
    bool isEditing() const { return m_state == DatasetState::Edit || m_state == DatasetState::Insert; }

    // --- fields: stored fields first, then calculated fields
    const std::vector<std::unique_ptr<Field>> &fields() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    Field *field(int index) const { return m_fields.at(size_t(index)).get(); }
    Field *findField(const QString &name) const;            // null when missing; ignores case
    Field *fieldByName(const QString &name) const;          // FieldNotFound when missing
    // Adds a calculated field, computed by the calc-fields handler whenever a
    // record is read. Only while closed (before-open handlers may add them).
    // Fields and their display properties live on across close and reopen.
    Field *addCalculatedField(const QString &name, FieldType type, int size = 0);
    // Adds a calculated field when the dataset lacks one of that name.
    Field *ensureCalculatedField(const QString &name, FieldType type, int size = 0);
    // The stored field definitions of the open dataset (or of its last opening).
    const QList<FieldDef> &storedFieldDefs() const { return m_storedDefs; }
    QStringList fieldNames() const;

    // --- navigation
    void first();
    void last();
    void next();
    void prior();
    // Moves up to distance records; returns how far it moved.
    int moveBy(int distance);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const;
    virtual qint64 recordCount() = 0;
    // 1-based position of the current record; 0 when unknown or empty.
    virtual qint64 recNo() = 0;
    // Re-reads the current record and the records around it.
    virtual void refresh() = 0;

    // Bookmarks: an opaque value naming the current record.
    using Bookmark = QVariantList;
    virtual Bookmark bookmark() const = 0;
    // False when the record is gone.
    virtual bool gotoBookmark(const Bookmark &bookmark) = 0;

    // --- editing
    // False for read-only datasets: insert, edit and delete are refused.
    virtual bool canModify() const { return true; }
    void insert();
    void append() { insert(); }
    void edit();
    void post();
    void cancel();
    void remove(); // delete the current record
    // Writes what data-aware controls hold, then posts; leaves browse state alone.
    void checkBrowseMode();

    // --- events
    using Event = std::function<void(Dataset &)>;
    using ErrorEvent = std::function<DataAction(Dataset &, const EngineError &)>;
    Event beforeOpen, afterOpen, beforeClose, afterClose;
    Event beforeInsert, afterInsert, onNewRecord, beforeEdit, afterEdit;
    Event beforePost, afterPost, beforeCancel, afterCancel, beforeDelete, afterDelete;
    Event beforeScroll, afterScroll, onCalcFields;
    ErrorEvent onPostError, onDeleteError, onEditError;
    // A block of rows was read (a page of a table, a block of a record set's
    // keys), each row holding the stored fields `layout` names, in that
    // order: a calculation may read what the whole block needs at once.
    using RowsReadEvent =
        std::function<void(Dataset &, const std::vector<QVariantList> &rows, const QList<int> &layout)>;
    RowsReadEvent onRowsRead;
    // Empty: each write is a transaction of its own (or part of the caller's).
    WriteTransaction writeTransaction;

    // Calculated fields are computed each time a record becomes current.
    bool autoCalcFields = true;

    // While controls are disabled, links hear nothing until enableControls.
    void disableControls();
    void enableControls();

    // Computes the calculated fields of the current record again, in browse
    // state (what they are computed from outside the record changed, or a
    // view began to need one it did not need before).
    void recalculate();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // --- record access for fields (and owners that read whole records)
    const QVariant &recordValue(int index) const;
    void setRecordValue(int index, const QVariant &value);
    // The value a field had when editing began (null outside edit state).
    QVariant originalValue(int index) const;
    bool isModified() const { return m_modified; }
    // A stored value this client has just written to the record's row itself
    // (outside the record's own post) while the record is being edited: the
    // record and the value editing began with both take it, so the post
    // neither writes it again nor takes it for another user's change.
    void storedValueWritten(int index, const QVariant &value);

    // Called by Field::setValue after a change.
    void fieldChanged(Field *field);

protected:
    // Whether the first record being read is open()'s own.
    bool isOpening() const { return m_opening; }

    // Subclasses: make the stored field definitions known before the first record is read.
    virtual QList<FieldDef> internalOpen() = 0;
    virtual void internalClose() = 0;
    // After the fields exist and before the first record is read; the
    // dataset is not active yet. Throwing closes it again.
    virtual void internalOpened() {}
    // Each returns the record read (stored values), or nothing at the end.
    virtual bool internalFirst(QVariantList &record) = 0;
    virtual bool internalLast(QVariantList &record) = 0;
    virtual bool internalNext(QVariantList &record) = 0;
    virtual bool internalPrior(QVariantList &record) = 0;
    // Writes the current record; on success returns the stored values as now in the database.
    virtual QVariantList internalPost(bool inserting, const QVariantList &values, const QVariantList &original,
                                      const QList<bool> &changed) = 0;
    virtual void internalDelete(const QVariantList &values) = 0;
    // The record with the primary key of `record` as stored now (every stored
    // field); false when it is gone. A post that overwrites reads it.
    virtual bool internalReread(const QVariantList &record, QVariantList &stored);
    // A write that was rolled back after internalPost or internalDelete had
    // succeeded: forget what it left behind and hand out the record that is
    // stored where `before` (the record current before the write) was; false
    // when there is none.
    virtual bool internalWriteUndone(const QVariantList &before, QVariantList &record);
    // After a cancel or failed insert: the record that is current again (false: none).
    virtual bool internalCurrent(QVariantList &record) = 0;
    // Default values of a new record.
    virtual void initRecord(QVariantList &record);

    // Records may leave stored values unread (fields nobody has read yet, so
    // a scan carries only what is used). The first read of such a value asks
    // readMissingValues to fill in the record; editing and deleting fill in
    // the whole record first, so subclasses are handed complete records.
    static const QVariant &unreadValue();
    static bool isUnread(const QVariant &value) { return value.metaType().iface() == s_unreadType; }
    // Fills in every unread value of the current record (`field` is the one
    // asked for; -1 when the whole record is wanted). Values it cannot read
    // are left unread and then read as null.
    virtual void readMissingValues(QVariantList &record, int field);

    // Makes the given stored values the current record and computes calculated fields.
    void setCurrentRecord(const QVariantList &stored);
    // The same for a record an internal function handed out, which may carry
    // only some stored fields (see handedLayout).
    void setHandedRecord(QVariantList stored);
    // When the records the internal functions hand out carry only some stored
    // fields: their positions, in the order the record lists their values;
    // the others are unread. Null when the records are complete.
    virtual const QList<int> *handedLayout() const { return nullptr; }
    void clearCurrentRecord();
    void setEofBof(bool eof, bool bof) { m_eof = eof; m_bof = bof; }
    int storedFieldCount() const { return m_storedCount; }
    // Throws InvalidState unless the dataset is open.
    void checkActive() const;
    void checkCanModify() const;
    // Tells every link of every source.
    enum class LinkEvent { Active, DataSet, Scrolled, Record, Editing, UpdateData };
    void notifyLinks(LinkEvent event, Field *field = nullptr);
    // For subclasses that re-read records (refresh): announce a changed set.
    void dataSetChanged() { notifyLinks(LinkEvent::DataSet); }
    void fire(const Event &event);
    void calculateFields();

private:
    friend class DataSource;
    static const QtPrivate::QMetaTypeInterface *const s_unreadType;
    void createFields(const QList<FieldDef> &definitions);
    void setState(DatasetState state);
    void scrolled(bool moved);
    void readMissing(int field);
    void completeRecord();
    bool beginWrite();
    void commitWrite();
    void rollbackWrite() noexcept;
    bool undoneWrite(const QVariantList &before, QVariantList &record) noexcept;
    QList<bool> changedFields(bool inserting) const;
    void placeHandedValues();
    void recordChangedBeyondLayout()
    {
        placeHandedValues();
        m_layoutPlaced = false;
    }

    std::vector<std::unique_ptr<Field>> m_fields;
    int m_storedCount = 0;
    QList<FieldDef> m_storedDefs;
    DatasetState m_state = DatasetState::Inactive;
    DatasetState m_calculatingFor = DatasetState::Inactive;
    bool m_opening = false;
    QVariantList m_record;
    // While set, m_record holds unread values exactly outside m_placedLayout,
    // so the next record of the same layout only brings its own values.
    QList<int> m_placedLayout;
    std::vector<int> m_slotOf; // per stored field: its place in m_placedLayout, or -1
    bool m_layoutPlaced = false;
    // While set, the values of m_placedLayout's fields are read from the
    // handed record itself, which a scan then never copies.
    QVariantList m_handed;
    bool m_handedActive = false;
    QVariantList m_original;
    bool m_hasRecord = false;
    bool m_eof = true;
    bool m_bof = true;
    bool m_modified = false;
    int m_disableCount = 0;
    bool m_pendingDataSetChange = false;
    QList<DataSource *> m_sources;
};

} // namespace Engine
