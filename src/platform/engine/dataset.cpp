/*
 * Runs a dataset's state machine (Inactive, Browse, Edit, Insert, CalcFields) over virtual
 * internal hooks that open, move, reread, post and delete, and keeps the current record in
 * m_record. Stored fields come first (m_storedCount of them) and calculated ones after. A stored
 * value may be an unread marker filled on demand by readMissingValues, or may sit in m_handed
 * according to a layout until placeHandedValues copies it in. Posts and deletes run in the
 * optional writeTransaction callbacks, are retried as the error handlers choose, and are undone
 * when afterPost, afterDelete or the commit fails. Link events reach every enabled source's links;
 * while controls are disabled they collapse into one pending data-set change.
 */
#include "platform/engine/dataset.h"

#include "platform/engine/data_source.h"
#include "platform/engine/engine_error.h"

#include <utility>

namespace Engine {

namespace {

// A post-error handler that keeps asking for a retry must not hang the program.
constexpr int MaxPostRetries = 1000;

// Returned by reference by recordValue, so it must outlive every call.
const QVariant NullValue;

// The marker of a value not read yet; trivially copyable, so rows full of
// markers copy as cheaply as rows of numbers.
struct UnreadMarker
{
};

// One shared marker value; s_unreadType holds its metatype so a value's type can be compared
// against it.
const QVariant UnreadValue = QVariant::fromValue(UnreadMarker());

} // namespace

const QtPrivate::QMetaTypeInterface *const Dataset::s_unreadType = QMetaType::fromType<UnreadMarker>().iface();

const QVariant &Dataset::unreadValue()
{
    return UnreadValue;
}

// The default reads nothing; readMissing then turns every marker that remains into a null.
void Dataset::readMissingValues(QVariantList &, int)
{
}

void Dataset::readMissing(int field)
{
    // field is the index asked for, or -1 from completeRecord. Afterwards no stored value is left
    // unread, so no value is requested twice.
    recordChangedBeyondLayout();
    readMissingValues(m_record, field);
    for (int i = 0; i < m_storedCount && i < m_record.size(); ++i) {
        if (isUnread(m_record.at(i)))
            m_record[i] = QVariant();
    }
}

void Dataset::placeHandedValues()
{
    // Example: layout [2, 5] with handed values [a, b] sets m_record[2] = a and m_record[5] = b.
    // The layout itself is kept, so the next row with the same layout reuses m_record.
    if (!m_handedActive)
        return;
    m_handedActive = false;
    for (qsizetype slot = 0; slot < m_placedLayout.size(); ++slot)
        m_record[m_placedLayout.at(slot)] = m_handed.at(slot);
    m_handed.clear();
}

void Dataset::completeRecord()
{
    // Edit and delete need every stored value: one unread value triggers a single readMissing(-1)
    // for the whole record.
    if (!m_hasRecord)
        return;
    placeHandedValues();
    for (int i = 0; i < m_storedCount && i < m_record.size(); ++i) {
        if (isUnread(m_record.at(i))) {
            readMissing(-1);
            return;
        }
    }
}

Dataset::Dataset() = default;

Dataset::~Dataset()
{
    // Sources are detached directly; their links receive no event.
    for (DataSource *source : std::as_const(m_sources))
        source->m_dataset = nullptr;
}

void Dataset::checkActive() const
{
    if (!isActive())
        throw EngineError(ErrorCode::InvalidState, QStringLiteral("Cannot perform this operation on a closed dataset."));
}

void Dataset::fire(const Event &event)
{
    if (event)
        event(*this);
}

// ---------------------------------------------------------------- fields

Field *Dataset::findField(const QString &name) const
{
    // A linear search without regard to case that includes calculated fields.
    for (const auto &field : m_fields) {
        if (field->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field.get();
    }
    return nullptr;
}

Field *Dataset::fieldByName(const QString &name) const
{
    if (Field *field = findField(name))
        return field;
    throw EngineError(ErrorCode::FieldNotFound, QStringLiteral("Field '%1' not found.").arg(name));
}

QStringList Dataset::fieldNames() const
{
    QStringList names;
    for (const auto &field : m_fields)
        names.append(field->fieldName());
    return names;
}

Field *Dataset::addCalculatedField(const QString &name, FieldType type, int size)
{
    // Only while closed, because the record's width is fixed when the dataset opens; the new field
    // always goes last.
    if (isActive())
        throw EngineError(ErrorCode::InvalidState,
                          QStringLiteral("Cannot add the calculated field '%1' to an open dataset.").arg(name));
    if (findField(name))
        throw EngineError(ErrorCode::InvalidValue, QStringLiteral("Duplicate field name '%1'.").arg(name));
    m_fields.push_back(std::make_unique<Field>(this, name, type, size, int(m_fields.size()), true));
    m_fields.back()->setPosition(int(m_fields.size()) - 1);
    return m_fields.back().get();
}

Field *Dataset::ensureCalculatedField(const QString &name, FieldType type, int size)
{
    if (Field *existing = findField(name))
        return existing;
    return addCalculatedField(name, type, size);
}

// Stored fields are rebuilt only when the definitions changed, so owners keep
// their field pointers and display settings across close and reopen.
void Dataset::createFields(const QList<FieldDef> &definitions)
{
    // Stored fields count as the same when their count matches and each has the same name
    // (ignoring case), type and size; the existing Field objects are then kept.
    bool same = m_storedCount == definitions.size();
    for (int i = 0; same && i < m_storedCount; ++i) {
        const Field *field = m_fields.at(size_t(i)).get();
        same = field->fieldName().compare(definitions.at(i).name, Qt::CaseInsensitive) == 0
            && field->dataType() == definitions.at(i).type && field->size() == definitions.at(i).size;
    }
    m_storedDefs = definitions;
    if (!same) {
        // Calculated fields are set aside and appended after the new stored ones, keeping their
        // objects.
        std::vector<std::unique_ptr<Field>> calculated;
        for (auto &field : m_fields) {
            if (field->isCalculated())
                calculated.push_back(std::move(field));
        }
        m_fields.clear();
        for (const FieldDef &def : definitions) {
            if (std::any_of(calculated.begin(), calculated.end(), [&](const auto &f) {
                    return f->fieldName().compare(def.name, Qt::CaseInsensitive) == 0;
                })) {
                throw EngineError(ErrorCode::InvalidValue,
                                  QStringLiteral("The calculated field '%1' has the name of a stored field.").arg(def.name));
            }
            auto field = std::make_unique<Field>(this, def.name, def.type, def.size, int(m_fields.size()), false);
            field->setRequired(def.required);
            field->setPosition(int(m_fields.size()));
            m_fields.push_back(std::move(field));
        }
        // Counts stored fields only; every index at or above it is a calculated field.
        m_storedCount = int(m_fields.size());
        for (auto &field : calculated) {
            field->setPosition(int(m_fields.size()));
            m_fields.push_back(std::move(field));
        }
    }
    // Every index is renumbered, since calculated fields may have moved.
    for (size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i]->m_index = int(i);
}

// ---------------------------------------------------------------- open and close

void Dataset::open()
{
    if (isActive())
        return;
    fire(beforeOpen);
    // Fields exist before internalOpened and the first read, which may use them.
    createFields(internalOpen());
    QVariantList record;
    try {
        internalOpened();
        m_state = DatasetState::Browse;
        // m_opening is true only around the first read made by open.
        m_opening = true;
        const bool found = internalFirst(record);
        m_opening = false;
        if (found) {
            setHandedRecord(std::move(record));
            // The first argument is eof and the second bof: a found first record sets bof only,
            // and an empty result sets both.
            setEofBof(false, true);
        } else {
            clearCurrentRecord();
            setEofBof(true, true);
        }
    } catch (...) {
        m_opening = false;
        m_state = DatasetState::Inactive;
        internalClose();
        throw;
    }
    notifyLinks(LinkEvent::Active);
    fire(afterOpen);
}

void Dataset::close()
{
    if (!isActive())
        return;
    fire(beforeClose);
    // Closing discards a pending edit rather than posting it.
    if (isEditing())
        cancel();
    internalClose();
    m_state = DatasetState::Inactive;
    clearCurrentRecord();
    setEofBof(true, true);
    notifyLinks(LinkEvent::Active);
    fire(afterClose);
}

void Dataset::setState(DatasetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    // Links hear Editing only on a real change of state.
    notifyLinks(LinkEvent::Editing);
}

// ---------------------------------------------------------------- records

const QVariant &Dataset::recordValue(int index) const
{
    // No record and out-of-range indexes give a shared null value.
    if (!m_hasRecord || index < 0 || index >= m_record.size())
        return NullValue;
    // A field of the current layout is served straight from m_handed, without placing the row.
    if (m_handedActive && index < m_storedCount) {
        const int slot = m_slotOf[size_t(index)];
        if (slot >= 0)
            return m_handed.at(slot);
    }
    const QVariant &value = m_record.at(index);
    // A marker is filled lazily, even through this const method, and then read again from
    // m_record.
    if (Q_UNLIKELY(isUnread(value))) {
        const_cast<Dataset *>(this)->readMissing(index);
        return m_record.at(index);
    }
    return value;
}

QVariant Dataset::originalValue(int index) const
{
    // Only in Edit: in Insert m_original holds the record the insert started from, not this
    // record's originals.
    if (m_state != DatasetState::Edit || index < 0 || index >= m_original.size())
        return QVariant();
    return m_original.at(index);
}

void Dataset::setRecordValue(int index, const QVariant &value)
{
    checkActive();
    // Calculated fields take values in any state once there is a record, as onCalcFields needs;
    // stored fields only while editing. Calculated values never set m_modified.
    const bool calculated = index >= m_storedCount;
    if (!calculated && !isEditing())
        throw EngineError(ErrorCode::InvalidState, QStringLiteral("Dataset not in edit or insert mode."));
    if (calculated && !m_hasRecord)
        return;
    m_record[index] = value;
    if (!calculated) {
        m_modified = true;
        recordChangedBeyondLayout();
    }
}

void Dataset::storedValueWritten(int index, const QVariant &value)
{
    checkActive();
    if (m_state != DatasetState::Edit || index < 0 || index >= m_storedCount)
        throw EngineError(ErrorCode::InvalidState, QStringLiteral("Dataset not in edit mode."));
    // Written into both record and original, so changedFields sees no change for this field and
    // the guarded UPDATE expects the new value.
    m_record[index] = value;
    if (index < m_original.size())
        m_original[index] = value;
    recordChangedBeyondLayout();
    notifyLinks(LinkEvent::Record, field(index));
}

void Dataset::fieldChanged(Field *field)
{
    // Only a stored field's change triggers recalculation, so a calculated field being set cannot
    // start the calculation again.
    if (!field->isCalculated() && autoCalcFields)
        calculateFields();
    notifyLinks(LinkEvent::Record, field);
}

void Dataset::setCurrentRecord(const QVariantList &stored)
{
    m_handedActive = false;
    m_handed.clear();
    m_layoutPlaced = false;
    // Example: 5 stored and 2 calculated fields with a 5-value row resize to 7, which copies once;
    // the new slots are null.
    m_record = stored;
    // Sharing the stored row is free; resizing a shared list would copy it.
    if (m_record.size() != qsizetype(m_fields.size()))
        m_record.resize(m_fields.size());
    m_hasRecord = true;
    calculateFields();
}

// A scan hands out records of a few fields each: they are placed into the
// record in place, and the unread values around them stay from the record
// before, instead of building a full record for every row.
void Dataset::setHandedRecord(QVariantList stored)
{
    // Without a layout the row is taken as a full record.
    const QList<int> *layout = handedLayout();
    if (!layout) {
        setCurrentRecord(stored);
        return;
    }
    // Example: 6 stored fields and layout [0, 3] give a record of 6 markers plus the calculated
    // slots, and m_slotOf becomes [0, -1, -1, 1, -1, -1]. An unchanged layout skips all of this.
    if (!m_layoutPlaced || *layout != m_placedLayout || m_record.size() != qsizetype(m_fields.size())) {
        m_record = QVariantList(qsizetype(m_fields.size()));
        for (int i = 0; i < m_storedCount; ++i)
            m_record[i] = unreadValue();
        m_placedLayout = *layout;
        m_slotOf.assign(size_t(m_storedCount), -1);
        for (qsizetype slot = 0; slot < m_placedLayout.size(); ++slot)
            m_slotOf[size_t(m_placedLayout.at(slot))] = int(slot);
        m_layoutPlaced = true;
    }
    // The row stays in m_handed; recordValue reads it there through m_slotOf.
    m_handed = std::move(stored);
    m_handedActive = true;
    m_hasRecord = true;
    calculateFields();
}

void Dataset::clearCurrentRecord()
{
    m_handedActive = false;
    m_handed.clear();
    // Reset so that the next handed row rebuilds the record.
    m_layoutPlaced = false;
    m_record.clear();
    m_hasRecord = false;
}

void Dataset::recalculate()
{
    // Only in Browse; during an edit, calculation follows field changes.
    if (m_state == DatasetState::Browse)
        calculateFields();
}

void Dataset::calculateFields()
{
    // Calculated slots are nulled before the handler runs, so it starts from nulls.
    if (!m_hasRecord || m_storedCount == int(m_fields.size()))
        return;
    for (int i = m_storedCount; i < m_record.size(); ++i)
        m_record[i] = QVariant();
    if (!onCalcFields)
        return;
    const DatasetState previous = m_state;
    // m_calculatingFor keeps the state being calculated for; a nested call made while in
    // CalcFields keeps the outer one.
    if (previous != DatasetState::CalcFields)
        m_calculatingFor = previous;
    m_state = DatasetState::CalcFields;
    try {
        onCalcFields(*this);
    } catch (...) {
        // The state is restored even when the handler throws.
        m_state = previous;
        throw;
    }
    m_state = previous;
}

void Dataset::initRecord(QVariantList &record)
{
    // Stored fields only; insert resizes the result in case an override returns another length.
    record = QVariantList(m_storedCount);
}

bool Dataset::isEmpty() const
{
    return !isActive() || !m_hasRecord;
}

// ---------------------------------------------------------------- navigation

void Dataset::scrolled(bool moved)
{
    // afterScroll fires even when nothing moved; links hear only a real move.
    if (moved)
        notifyLinks(LinkEvent::Scrolled);
    fire(afterScroll);
}

void Dataset::first()
{
    checkActive();
    // A pending edit is posted or cancelled before moving.
    checkBrowseMode();
    fire(beforeScroll);
    QVariantList record;
    if (internalFirst(record)) {
        setHandedRecord(std::move(record));
        setEofBof(false, true);
    } else {
        clearCurrentRecord();
        setEofBof(true, true);
    }
    scrolled(true);
}

void Dataset::last()
{
    checkActive();
    checkBrowseMode();
    fire(beforeScroll);
    QVariantList record;
    if (internalLast(record)) {
        setHandedRecord(std::move(record));
        setEofBof(true, false);
    } else {
        clearCurrentRecord();
        setEofBof(true, true);
    }
    scrolled(true);
}

void Dataset::next()
{
    checkActive();
    checkBrowseMode();
    // At eof nothing fires at all.
    if (m_eof)
        return;
    fire(beforeScroll);
    QVariantList record;
    // With no record nothing is read; a failed move sets eof but keeps the current record and bof.
    const bool moved = m_hasRecord && internalNext(record);
    if (moved) {
        setHandedRecord(std::move(record));
        setEofBof(false, false);
    } else {
        m_eof = true;
    }
    scrolled(moved);
}

void Dataset::prior()
{
    checkActive();
    checkBrowseMode();
    if (m_bof)
        return;
    fire(beforeScroll);
    QVariantList record;
    const bool moved = m_hasRecord && internalPrior(record);
    if (moved) {
        setHandedRecord(std::move(record));
        setEofBof(false, false);
    } else {
        m_bof = true;
    }
    scrolled(moved);
}

// Counts only steps that did not hit an end. Example: three records, on the first, moveBy(5) moves
// twice, the third next sets eof, and it returns 2; negative distances count down the same way.
int Dataset::moveBy(int distance)
{
    int moved = 0;
    while (distance > 0 && !eof()) {
        next();
        if (!eof()) {
            ++moved;
            --distance;
        }
    }
    while (distance < 0 && !bof()) {
        prior();
        if (!bof()) {
            --moved;
            ++distance;
        }
    }
    return moved;
}

// ---------------------------------------------------------------- editing

void Dataset::checkBrowseMode()
{
    checkActive();
    if (!isEditing())
        return;
    // Controls write their values first, since UpdateData passes even while controls are disabled;
    // only then is m_modified read.
    notifyLinks(LinkEvent::UpdateData);
    if (m_modified)
        post();
    else
        cancel();
}

void Dataset::checkCanModify() const
{
    if (!canModify())
        throw EngineError(ErrorCode::InvalidState, QStringLiteral("Cannot modify a read-only dataset."));
}

void Dataset::insert()
{
    checkActive();
    checkCanModify();
    checkBrowseMode();
    fire(beforeInsert);
    // Placing first makes m_original a full copy of the record the insert started from;
    // undoneWrite receives it if the commit fails.
    placeHandedValues();
    m_original = m_hasRecord ? m_record : QVariantList();
    QVariantList record;
    initRecord(record);
    record.resize(m_storedCount);
    // setCurrentRecord adds the calculated slots; calculateFields runs again after onNewRecord so
    // that it sees the defaults set there.
    setCurrentRecord(record);
    m_modified = false;
    m_state = DatasetState::Insert;
    fire(onNewRecord);
    calculateFields();
    // The state was set directly, so Editing is announced here together with Record.
    notifyLinks(LinkEvent::Editing);
    notifyLinks(LinkEvent::Record);
    fire(afterInsert);
}

void Dataset::edit()
{
    checkActive();
    if (isEditing())
        return;
    checkCanModify();
    // With no current record, edit becomes insert.
    if (!m_hasRecord) {
        insert();
        return;
    }
    fire(beforeEdit);
    // The record is completed first so that m_original holds no markers when compared in
    // changedFields.
    completeRecord();
    m_original = m_record;
    m_modified = false;
    setState(DatasetState::Edit);
    fire(afterEdit);
}

bool Dataset::beginWrite()
{
    // True only when a begin callback exists and returns true; only then are commit and rollback
    // called.
    return writeTransaction.begin && writeTransaction.begin();
}

void Dataset::commitWrite()
{
    if (writeTransaction.commit)
        writeTransaction.commit();
}

void Dataset::rollbackWrite() noexcept
{
    // Errors are swallowed because this runs while another error is already being handled.
    if (!writeTransaction.rollback)
        return;
    try {
        writeTransaction.rollback();
    } catch (...) {
        // The failure being reported says what went wrong; a connection that
        // is gone has rolled back by itself.
    }
}

QList<bool> Dataset::changedFields(bool inserting) const
{
    // An insert marks every stored field. Otherwise a field counts as changed when its value
    // differs or when only one side is null, which catches a null and a non-null value that
    // compare equal.
    QList<bool> changed(m_storedCount, inserting);
    if (!inserting) {
        for (int i = 0; i < m_storedCount; ++i)
            changed[i] = m_record.at(i) != m_original.at(i) || m_record.at(i).isNull() != m_original.at(i).isNull();
    }
    return changed;
}

bool Dataset::internalReread(const QVariantList &, QVariantList &)
{
    // Its EngineError reaches onPostError like any other failure of an attempt.
    throw EngineError(ErrorCode::NotSupported, QStringLiteral("This dataset cannot read a record again."));
}

bool Dataset::internalWriteUndone(const QVariantList &, QVariantList &record)
{
    // By default, reading the current record again stands for undoing the write.
    return internalCurrent(record);
}

bool Dataset::undoneWrite(const QVariantList &before, QVariantList &record) noexcept
{
    try {
        return internalWriteUndone(before, record);
    } catch (...) {
        // The failure being reported comes first; the records are read again on the next move.
        return false;
    }
}

void Dataset::post()
{
    checkActive();
    if (!isEditing())
        return;
    notifyLinks(LinkEvent::UpdateData);
    fire(beforePost);
    // AutoInc fields are exempt from the required check.
    for (int i = 0; i < m_storedCount; ++i) {
        const Field *field = m_fields.at(size_t(i)).get();
        if (field->isRequired() && field->isNull() && field->dataType() != FieldType::AutoInc)
            throw EngineError(ErrorCode::RequiredField,
                              QStringLiteral("Field '%1' must have a value.").arg(field->displayLabel()));
    }
    const bool inserting = m_state == DatasetState::Insert;
    // What the guarded UPDATE expects to find: the values read when editing
    // began, or, once the user chose to overwrite, the values stored now.
    QVariantList original = inserting ? QVariantList() : m_original.mid(0, m_storedCount);

    QVariantList stored;
    QVariantList written;
    bool overwrite = false;
    bool began = false;
    // Each attempt begins its own write transaction and recomputes the written values, so a
    // handler that changed the record retries with its new values.
    for (int attempt = 0;; ++attempt) {
        try {
            began = beginWrite();
            if (overwrite) {
                QVariantList now;
                // When overwriting, the values stored now become what the guard expects; a
                // vanished row becomes RecordDeleted, which goes to the handler again.
                if (!internalReread(m_original, now))
                    throw EngineError(ErrorCode::RecordDeleted, QStringLiteral("Record/Key deleted."));
                original = now.mid(0, m_storedCount);
            }
            written = m_record.mid(0, m_storedCount);
            stored = internalPost(inserting, written, original, changedFields(inserting));
            break;
        } catch (const EngineError &error) {
            // began is cleared here so the rollback is not repeated.
            if (std::exchange(began, false))
                rollbackWrite();
            const DataAction action = onPostError ? onPostError(*this, error) : DataAction::Fail;
            if (action == DataAction::Abort)
                throw AbortOperation();
            if (action == DataAction::Fail || attempt >= MaxPostRetries)
                throw;
            // The same write against the same values can only meet the same
            // guard again: without overwriting, a changed record ends here.
            if (error.code() == ErrorCode::RecordChanged && action == DataAction::Retry
                && m_record.mid(0, m_storedCount) == written)
                throw;
            // Once chosen, overwriting stays on for later attempts; for an insert it is ignored.
            overwrite = overwrite || (action == DataAction::RetryOverwriting && !inserting);
        } catch (...) {
            if (began)
                rollbackWrite();
            throw;
        }
    }
    // Kept to restore the edit if afterPost or the commit fails.
    const QVariantList before = m_original;
    const QVariantList posted = m_record;
    m_state = DatasetState::Browse;
    m_modified = false;
    m_original.clear();
    // The record becomes the row internalPost returned, not what was typed.
    setHandedRecord(std::move(stored));
    setEofBof(false, false);
    notifyLinks(LinkEvent::Editing);
    notifyLinks(LinkEvent::DataSet);
    // Without a transaction there is nothing to commit, and a failing afterPost leaves the post in
    // place.
    if (!began) {
        fire(afterPost);
        return;
    }
    try {
        fire(afterPost);
        commitWrite();
    } catch (...) {
        // Nothing of the post stays: the record goes back to the state it was
        // posted from, with what the user typed, to be corrected or cancelled.
        rollbackWrite();
        // The result of undoneWrite is not used; the typed values replace the record and the state
        // returns to Insert or Edit with m_modified set.
        QVariantList record;
        undoneWrite(before, record);
        setCurrentRecord(posted);
        m_original = before;
        m_modified = true;
        m_state = inserting ? DatasetState::Insert : DatasetState::Edit;
        notifyLinks(LinkEvent::Editing);
        notifyLinks(LinkEvent::Record);
        throw;
    }
}

void Dataset::cancel()
{
    checkActive();
    if (!isEditing())
        return;
    fire(beforeCancel);
    const bool inserting = m_state == DatasetState::Insert;
    m_state = DatasetState::Browse;
    m_modified = false;
    // A cancelled insert returns to whatever record is current in the data; a cancelled edit
    // returns to the values read when editing began.
    if (inserting) {
        QVariantList record;
        if (internalCurrent(record))
            setHandedRecord(std::move(record));
        else
            clearCurrentRecord();
        // Both flags are true with nothing current and both false otherwise.
        setEofBof(!m_hasRecord, !m_hasRecord);
    } else {
        setCurrentRecord(m_original);
    }
    m_original.clear();
    notifyLinks(LinkEvent::Editing);
    notifyLinks(LinkEvent::Record);
    fire(afterCancel);
}

void Dataset::remove()
{
    checkActive();
    // An unposted insert is simply cancelled; an edit in progress is discarded before deleting.
    if (m_state == DatasetState::Insert) {
        cancel();
        return;
    }
    checkCanModify();
    if (!m_hasRecord)
        throw EngineError(ErrorCode::InvalidState, QStringLiteral("Cannot perform this operation on an empty dataset."));
    if (m_state == DatasetState::Edit)
        cancel();
    fire(beforeDelete);
    // The record is completed so that internalDelete gets every stored value.
    completeRecord();
    const QVariantList deleted = m_record.mid(0, m_storedCount);
    bool began = false;
    // The same retry loop as post, without the RecordChanged check or overwriting.
    for (int attempt = 0;; ++attempt) {
        try {
            began = beginWrite();
            internalDelete(deleted);
            break;
        } catch (const EngineError &error) {
            if (std::exchange(began, false))
                rollbackWrite();
            const DataAction action = onDeleteError ? onDeleteError(*this, error) : DataAction::Fail;
            if (action == DataAction::Abort)
                throw AbortOperation();
            if (action == DataAction::Fail || attempt >= MaxPostRetries)
                throw;
        } catch (...) {
            if (began)
                rollbackWrite();
            throw;
        }
    }
    QVariantList record;
    // The hook says which record is current once the deleted one is gone.
    if (internalCurrent(record)) {
        setHandedRecord(std::move(record));
        setEofBof(false, false);
    } else {
        clearCurrentRecord();
        setEofBof(true, true);
    }
    notifyLinks(LinkEvent::DataSet);
    if (!began) {
        fire(afterDelete);
        return;
    }
    try {
        fire(afterDelete);
        commitWrite();
    } catch (...) {
        // The record is back: it becomes current again.
        rollbackWrite();
        QVariantList restored;
        // undoneWrite receives the deleted values; the restored row becomes current, otherwise the
        // dataset is left empty.
        if (undoneWrite(deleted, restored)) {
            setHandedRecord(std::move(restored));
            setEofBof(false, false);
        } else {
            clearCurrentRecord();
            setEofBof(true, true);
        }
        notifyLinks(LinkEvent::DataSet);
        throw;
    }
}

// ---------------------------------------------------------------- links

void Dataset::disableControls()
{
    // The count nests: each call needs its own enableControls.
    ++m_disableCount;
}

void Dataset::enableControls()
{
    // An enable without a matching disable is ignored.
    if (m_disableCount == 0)
        return;
    // At most one DataSet event, on the last enable and only if something was held back.
    if (--m_disableCount == 0 && m_pendingDataSetChange) {
        m_pendingDataSetChange = false;
        notifyLinks(LinkEvent::DataSet);
    }
}

void Dataset::notifyLinks(LinkEvent event, Field *field)
{
    // While disabled, every event except UpdateData turns into one pending DataSet change;
    // UpdateData still has to reach controls before a post.
    if (m_disableCount > 0 && event != LinkEvent::UpdateData) {
        m_pendingDataSetChange = true;
        return;
    }
    // Copies of both lists, so a callback may attach or detach links and sources while the loop
    // runs.
    const QList<DataSource *> sources = m_sources;
    for (DataSource *source : sources) {
        // A disabled source is skipped and its events are not queued.
        if (!source->isEnabled())
            continue;
        const QList<DataLink *> links = source->links();
        for (DataLink *link : links) {
            switch (event) {
            case LinkEvent::Active: link->activeChanged(); break;
            case LinkEvent::DataSet: link->dataSetChanged(); break;
            case LinkEvent::Scrolled: link->dataSetScrolled(); break;
            case LinkEvent::Record: link->recordChanged(field); break;
            case LinkEvent::Editing: link->editingChanged(); break;
            case LinkEvent::UpdateData: link->updateData(); break;
            }
        }
    }
}

} // namespace Engine
