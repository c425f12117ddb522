/*
 * Holds the lookup editor's data side on two datasets over the same physical table. m_table is
 * editable, and every post or delete through it bumps the lookup's revision. m_list is a
 * read-only, filtered and sorted dataset that is rebuilt after each write. open chooses the cache
 * and calls reopen, which builds m_table and then m_list; setShowInactive, save and deleteCurrent
 * rebuild m_list again. m_originalValue keeps the value from the moment Edit starts, so save can
 * tell a rename from an unchanged value. People rows get extra checks on permission level and on
 * the ADMIN user.
 */
#include "mainview/lookup_editor.h"

#include "access/permission.h"
#include "core/message_box.h"
#include "database/catalog.h"
#include "mainview/lookup_value_writes.h"
#include "mainview/quil_lookup_cache.h"
#include "mainview/quil_table_cache.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/field.h"
#include "platform/engine/table.h"
#include "recordsets/filter_list.h"
#include "recordsets/filter_table.h"

namespace {

const QString AdminId = QStringLiteral("ADMIN");

bool isAdmin(const QString &value)
{
    // The comparison ignores case, so "admin" and "Admin" also count as the ADMIN user.
    return value.compare(AdminId, Qt::CaseInsensitive) == 0;
}

} // namespace

TLookupEditor::TLookupEditor(TQuilLookupCache &lookups, int userLevel)
    : m_lookups(lookups), m_userLevel(userLevel)
{
}

TLookupEditor::~TLookupEditor() = default;

bool TLookupEditor::open(const QString &lookupName)
{
    TQuilTableCache *cache = m_lookups.CacheFor(lookupName);
    // For a name the cache does not know, CacheFor gives null and the lookup already open stays as
    // it was.
    if (!cache)
        return false;
    // An unsaved edit on the old lookup's table is dropped before that table is replaced.
    if (m_table && m_table->isEditing())
        m_table->cancel();
    m_cache = cache;
    m_cache->EnsureCurrent();
    reopen();
    return true;
}

void TLookupEditor::reopen()
{
    // Each call builds a new table; assigning it destroys the previous table.
    m_table = std::make_unique<Engine::Table>(m_lookups.database(), m_cache->PhysicalTable());
    if (m_lookups.prepareTable)
        m_lookups.prepareTable(*m_table);
    // Installed before the table opens, so every later post or delete through this table bumps the
    // lookup's revision.
    LookupValueWrites::bumpRevisionWithEveryWrite(*m_table, *m_cache);
    m_table->open();
    labelFields(*m_table);
    // A shared lookup sees and writes only its own rows.
    if (m_cache->IsShared())
        m_table->setRange({m_cache->SharedKey()}, {m_cache->SharedKey()});
    m_table->first();
    // Must follow the opening of m_table: the list asks m_table, through shownFields and
    // findField, which fields exist and which are visible.
    reopenList();
}

void TLookupEditor::reopenList()
{
    const TFieldNames &f = m_lookups.catalog().fields();
    // Reads the same physical table through its own dataset, separate from m_table's current
    // record.
    auto list = std::make_unique<TFilterTable>(m_lookups.database(), m_cache->PhysicalTable());
    if (m_lookups.prepareTable)
        m_lookups.prepareTable(*list);
    list->setReadOnly(true);
    list->Columns = shownFields();
    list->Sorts = {m_cache->ValueField()};
    if (m_cache->IsShared())
        list->filter().AddValue(f.lookupTable, m_cache->SharedKey());
    // The inactive filter applies only when the table has an inactive field; a table without one
    // lists every row.
    if (!m_showInactive && m_table->findField(f.inactive))
        list->filter().AddValue(f.inactive, QStringLiteral("0"));
    list->setSortOrFilter(true);
    list->open();
    list->ApplyColumns();
    labelFields(*list);
    m_list = std::move(list);
}

void TLookupEditor::labelFields(Engine::Dataset &dataset) const
{
    const QString valueField = m_cache->ValueField();
    const QString valueLabel = m_cache->FieldLabel();
    for (const auto &field : dataset.fields()) {
        // A field whose label already differs from its name has a label of its own and is left
        // alone.
        if (field->displayLabel() != field->fieldName())
            continue;
        const bool isValue = field->fieldName().compare(valueField, Qt::CaseInsensitive) == 0;
        // The value field takes FieldLabel when that is not empty; every other field, and the
        // value field when FieldLabel is empty, takes labelFromFieldName.
        field->setDisplayLabel(isValue && !valueLabel.isEmpty() ? valueLabel
                                                                 : TFilterTable::labelFromFieldName(field->fieldName()));
    }
}

QStringList TLookupEditor::shownFields() const
{
    if (!m_cache)
        return {};
    const TFieldNames &f = m_lookups.catalog().fields();
    // These fields are hidden only in People, and they are matched without regard to case.
    const QStringList secret{f.password, f.profile, f.profileInfo, f.profileType, f.settings, f.userType};
    QStringList fields;
    for (const TQuilTableCache::TField &field : m_cache->Fields()) {
        // When m_table is not open or lacks the field, stored is null and the field is kept; only
        // a field that the table has and marks invisible is dropped.
        const Engine::Field *stored = m_table ? m_table->findField(field.name) : nullptr;
        if ((isPeople() && secret.contains(field.name, Qt::CaseInsensitive)) || (stored && !stored->isVisible()))
            continue;
        fields << field.name;
    }
    return fields;
}

void TLookupEditor::setShowInactive(bool on)
{
    m_showInactive = on;
    if (m_cache)
        reopenList();
}

bool TLookupEditor::isPeople() const
{
    // People is recognised by comparing the physical table name with the catalog's People table,
    // ignoring case.
    return m_cache
        && m_cache->PhysicalTable().compare(m_lookups.catalog().tableName(CatalogTable::People), Qt::CaseInsensitive)
        == 0;
}

bool TLookupEditor::mayEdit() const
{
    return m_cache && m_cache->MayEdit(m_userLevel);
}

bool TLookupEditor::mayEditCurrent() const
{
    // An empty table has no current row to edit.
    if (!mayEdit() || !m_table || m_table->isEmpty())
        return false;
    if (!isPeople())
        return true;
    const Engine::Field *perm = m_table->findField(m_lookups.catalog().fields().perm);
    // A People row without a perm field may be edited. Otherwise the row's level must not exceed
    // the editor's: an editor at level 1 may edit people at level 1 or below, but not at level 2.
    return !perm || quilPermission().levelOf(perm->asString()) <= m_userLevel;
}

QStringList TLookupEditor::values() const
{
    if (!m_cache)
        return {};
    // Brings the cache up to date before the values are listed, even though the method is const.
    m_cache->EnsureCurrent();
    return m_cache->Values(m_showInactive ? TQuilTableCache::AllValues : TQuilTableCache::ActiveValues);
}

bool TLookupEditor::gotoValue(const QString &value)
{
    if (!m_table)
        return false;
    if (m_table->isEditing())
        m_table->cancel();
    // ValueState gives the spelling the lookup stores, so typing "high" finds the row stored as
    // "High"; when the value is not found, the typed text is used as given.
    const QString stored = m_cache->ValueState(value).text;
    return m_table->locate({m_cache->ValueField()}, {stored.isEmpty() ? value : stored});
}

QString TLookupEditor::currentValue() const
{
    if (!m_table || m_table->isEmpty())
        return {};
    return m_table->fieldByName(m_cache->ValueField())->asString();
}

bool TLookupEditor::newRecord()
{
    if (!m_table || !mayEdit())
        return false;
    m_table->insert();
    const TFieldNames &f = m_lookups.catalog().fields();
    // A shared row gets its lookup key, so it falls inside the range reopen set on the table.
    if (m_cache->IsShared())
        m_table->fieldByName(f.lookupTable)->setValue(m_cache->SharedKey());
    if (Engine::Field *inactive = m_table->findField(f.inactive))
        inactive->setValue(0);
    if (isPeople()) {
        if (Engine::Field *perm = m_table->findField(f.perm))
            perm->setValue(TQuilPermission::Guest);
    }
    // Cleared so that save compares a new row's non-blank value with "", counts it as renamed and
    // always checks it for duplicates.
    m_originalValue.clear();
    return true;
}

bool TLookupEditor::editRecord()
{
    if (!m_table || !mayEdit() || m_table->isEmpty())
        return false;
    // People: only rows up to the editor's own level.
    if (isPeople()) {
        if (!mayEditCurrent()) {
            messageBox(QStringLiteral("Cannot Edit"),
                       QStringLiteral("You cannot change a user with more access than your own."), MsgIconStop);
            return false;
        }
    }
    // Remembered so that save skips the duplicate check when the value is unchanged or changes
    // only in case.
    m_originalValue = currentValue();
    m_table->edit();
    return true;
}

bool TLookupEditor::isEditing() const
{
    return m_table && m_table->isEditing();
}

bool TLookupEditor::checkPeopleRules()
{
    const TFieldNames &f = m_lookups.catalog().fields();
    Engine::Field *perm = m_table->findField(f.perm);
    // With no perm field, none of the People rules apply.
    if (!perm)
        return true;
    // ADMIN is not refused: a wrong level is reset to System, and the level check below is
    // skipped.
    if (isAdmin(currentValue())) {
        if (perm->asString().compare(TQuilPermission::System, Qt::CaseInsensitive) != 0) {
            messageBox(QStringLiteral("Repairing Admin Access"),
                       QStringLiteral("ADMIN user must have system access. Reseting access."), MsgIconWarning);
            perm->setValue(TQuilPermission::System);
        }
        return true;
    }
    // Giving a level above the editor's is refused, and the row stays in edit mode to be corrected
    // or cancelled.
    if (quilPermission().levelOf(perm->asString()) > m_userLevel) {
        messageBox(QStringLiteral("Cannot Save"),
                   QStringLiteral("You cannot give a user more access than your own."), MsgIconStop);
        return false;
    }
    return true;
}

bool TLookupEditor::save()
{
    if (!isEditing())
        return false;
    // A control may have put the row in edit mode by itself: a user who may
    // not change the table writes nothing.
    if (!mayEdit()) {
        // The pending change is discarded so that no row is left in edit mode.
        cancel();
        return false;
    }
    const QString value = currentValue();
    // A value of spaces only counts as blank; the row stays in edit mode.
    if (value.trimmed().isEmpty()) {
        messageBox(QStringLiteral("Blank Record"),
                   QStringLiteral("You must supply a value for '") + m_cache->FieldLabel() + QStringLiteral("'."),
                   MsgIconStop);
        return false;
    }
    // Another row of that value (in any case), as the lookup holds it now.
    m_cache->CheckSoon();
    m_cache->EnsureCurrent();
    // Editing "High" to "HIGH" is not a rename, so finding "High" itself is not a duplicate;
    // changing "High" to "Low" while "Low" exists is one.
    const bool renamed = value.compare(m_originalValue, Qt::CaseInsensitive) != 0;
    const auto duplicate = [&] {
        messageBox(QStringLiteral("Duplicate Value"),
                   QStringLiteral("'") + value + QStringLiteral("'") + QStringLiteral(" already exists.")
                       + QStringLiteral("\r") + QStringLiteral("This value cannot be added to the '")
                       + m_cache->DisplayLabel() + QStringLiteral("' table."),
                   MsgIconStop);
        return false;
    };
    if (renamed && m_cache->ValueState(value).found())
        return duplicate();
    // The People rules run after the duplicate check and may change perm before the post.
    if (isPeople() && !checkPeopleRules())
        return false;
    try {
        m_table->post();
    } catch (const Engine::EngineError &error) {
        // Another user added the value since the lookup was read.
        if (error.code() == Engine::ErrorCode::KeyViolation)
            return duplicate();
        // Any other engine error shows its own message, and the row stays in edit mode.
        messageBox(QStringLiteral("Cannot Save"), error.message(), MsgIconStop);
        return false;
    }
    m_originalValue.clear();
    // After a successful post, the cache is refreshed and the list rebuilt so the saved value
    // appears.
    m_cache->EnsureCurrent();
    reopenList();
    return true;
}

void TLookupEditor::cancel()
{
    if (isEditing())
        m_table->cancel();
    m_originalValue.clear();
}

TLookupEditor::DeleteOutcome TLookupEditor::deleteCurrent()
{
    // Refused without a message when the user may not edit or there is no row; only the ADMIN case
    // below shows a message.
    if (!m_table || !mayEdit() || m_table->isEmpty())
        return DeleteOutcome::Refused;
    // Discarding a pending edit first means currentValue and the inactive field read the stored
    // row.
    if (isEditing())
        cancel();
    if (isPeople() && isAdmin(currentValue())) {
        messageBox(QStringLiteral("Cannot Delete"), QStringLiteral("Cannot delete ADMIN user. Aborting delete."),
                   MsgIconStop);
        return DeleteOutcome::Refused;
    }
    Engine::Field *inactive = m_table->findField(m_lookups.catalog().fields().inactive);
    // A row counts as active only when the inactive field exists, is not null and holds 0; every
    // other row goes straight to the plain Yes/No confirmation.
    const bool active = inactive && !inactive->isNull() && inactive->asInteger() == 0;
    bool remove = false;
    if (!active) {
        remove = messageBox(QStringLiteral("Confirm Delete Record"),
                            QStringLiteral("Are you sure you want to delete this record?"), MsgIconQuestion,
                            MsgButtons::YesNo)
            == IdYes;
    } else {
        // Codes for the two custom buttons; Cancel answers IdCancel, which matches neither and
        // ends as Kept.
        enum { MakeInactive = 100, Delete = 101 };
        MessageBoxRequest request(
            QStringLiteral("Confirm Delete Record"),
            QStringLiteral("You can make the current record inactive") + QStringLiteral("\r")
                + QStringLiteral("or permanently delete it losing this information.") + QStringLiteral("\r\r")
                + QStringLiteral("It is recommended that you make the record inactive."),
            MsgIconQuestion,
            {{QStringLiteral("Make Inactive"), MakeInactive}, {QStringLiteral("Delete"), Delete},
             {QStringLiteral("Cancel"), IdCancel}});
        const int answer = messageBox(request).code;
        if (answer == MakeInactive) {
            try {
                // Written through m_table, so the revision bump installed in reopen applies to
                // this change.
                m_table->edit();
                inactive->setValue(1);
                m_table->post();
            } catch (const Engine::EngineError &error) {
                // On failure the edit is undone, so the row is not left half-changed, and the
                // outcome is Kept.
                if (m_table->isEditing())
                    m_table->cancel();
                messageBox(QStringLiteral("Cannot Save"), error.message(), MsgIconStop);
                return DeleteOutcome::Kept;
            }
            m_cache->EnsureCurrent();
            reopenList();
            return DeleteOutcome::MadeInactive;
        }
        remove = answer == Delete;
    }
    // No, and Cancel in the three-button box, both leave the row in place.
    if (!remove)
        return DeleteOutcome::Kept;
    try {
        // The removal goes through m_table, so it also bumps the revision.
        m_table->remove();
    } catch (const Engine::EngineError &error) {
        messageBox(QStringLiteral("Cannot Delete"), error.message(), MsgIconStop);
        return DeleteOutcome::Kept;
    }
    m_cache->EnsureCurrent();
    reopenList();
    return DeleteOutcome::Deleted;
}
