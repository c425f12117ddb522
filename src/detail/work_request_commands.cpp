// The detail window's commands that create, save, cancel and delete work
// requests.

#include "detail/work_request_editor.h"

#include "core/kest_error.h"
#include "core/message_box.h"
#include "core/startup_state.h"
#include "database/catalog.h"
#include "detail/detail_captions.h"
#include "detail/work_data.h"
#include "detail/work_request_save.h"
#include "platform/engine/field.h"
#include "recordsets/filter_table.h"

#include <QHash>

namespace {

void showError(const QString &message)
{
    messageBox(KestTitles::Application, message, MsgIconStop);
}

} // namespace

// ---------------------------------------------------------------- modes

void TWorkRequestEditor::editCommand()
{
    // An empty record set has nothing to edit: the dataset would start a new
    // record instead.
    if (!m_tabLog.isActive() || m_tabLog.isEditing() || m_tabLog.isEmpty() || !canEdit())
        return;
    m_tabLog.edit();
    call(m_view.redisplay);
}

bool TWorkRequestEditor::enterViewMode()
{
    if (!m_tabLog.isActive() || !m_tabLog.isEditing())
        return true;
    const bool saved = saveBeforeLeaving();
    call(m_view.redisplay);
    return saved;
}

bool TWorkRequestEditor::saveBeforeLeaving(bool fromSaveCommand)
{
    try {
        return m_save.save(fromSaveCommand);
    } catch (const Engine::AbortOperation &) {
        return false;
    } catch (const KestError &error) {
        // The database refused the row: the input stays in the record.
        showError(error.message());
        return false;
    }
}

// ---------------------------------------------------------------- creating

void TWorkRequestEditor::startInsert()
{
    call(m_view.showDescriptionPage);
    if (m_tabLog.state() == Engine::DatasetState::Insert) {
        call(m_view.focusTitle);
        return;
    }
    call(m_view.focusTitle);
    // The save's insert handler clears the before-edit values and stamps the
    // new record; entering insert mode fills the rule defaults.
    m_tabLog.insert();
}

void TWorkRequestEditor::newWorkRequest()
{
    if (!m_tabLog.isActive() || !canEdit()) {
        call(m_view.beep);
        return;
    }
    if (m_tabLog.state() == Engine::DatasetState::Edit && !saveBeforeLeaving())
        return;
    startInsert();
    call(m_view.redisplay);
}

void TWorkRequestEditor::newRelated(int relationCode)
{
    if (relationCode < PeerRelation || relationCode > ParentRelation)
        return;
    // A relation needs a saved record to point to.
    if (!m_tabLog.isActive() || !canEdit() || m_tabLog.state() == Engine::DatasetState::Insert || currentId().isEmpty()) {
        call(m_view.beep);
        return;
    }
    if (m_tabLog.isEditing() && !saveBeforeLeaving())
        return;
    const QString otherId = currentId();
    const QString title = text(m_env.catalog->fields().title);
    startInsert();
    m_save.setPendingRelation(otherId, relationCode);
    m_relationTitle = title;
    call(m_view.redisplay);
}

bool TWorkRequestEditor::duplicate(int relationCode)
{
    if (relationCode < NoRelation || relationCode > ParentRelation)
        return false;
    if (!m_tabLog.isActive() || !canEdit()) {
        call(m_view.beep);
        return false;
    }
    if (m_tabLog.isEditing()) {
        if (messageBox(QStringLiteral("Save Work Request"), DetailCaptions::duplicateSaveQuestion(caption()),
                       MsgIconQuestion, MsgButtons::OkCancel)
            != IdOk)
            return false;
        if (!saveBeforeLeaving())
            return false;
    }
    if (m_tabLog.isEmpty() || currentId().isEmpty()) {
        call(m_view.beep);
        return false;
    }

    // The source record as stored, by field.
    const TFieldNames &f = m_env.catalog->fields();
    const QString sourceId = currentId();
    const QString sourceTitle = text(f.title);
    QList<QPair<Engine::Field *, QVariant>> copied;
    const QStringList leftOut = {f.openDate.toUpper(), f.closeDate.toUpper(), f.status.toUpper()};
    for (int i = 1; i < m_tabLog.fieldCount(); ++i) {
        Engine::Field *field = m_tabLog.field(i);
        if (field->isCalculated() || field == m_tabLog.idField() || leftOut.contains(field->fieldName().toUpper())
            || isProtected(field->fieldName()))
            continue;
        copied.append({field, field->value()});
    }

    startInsert();
    for (const auto &[field, value] : copied)
        field->setValue(value);

    // What belongs to the source alone goes back to what a new record has.
    const auto reset = [&](const QString &name, const QVariant &value) {
        Engine::Field *field = m_tabLog.findField(name);
        if (!field || field->isCalculated())
            return;
        field->setValue(value);
        m_save.noteSetByProgram(field->fieldName());
    };
    reset(f.discuss, 0);
    reset(f.discussBy, QVariant());
    reset(f.approved, 0);
    reset(f.approveBy, QVariant());
    // The note markers hold 0 when there is no such note (the fields are required).
    reset(f.discussCmt, 0);
    reset(f.flagCmt, 0);
    reset(f.author, m_env.login());
    reset(f.descAuthor, QVariant());
    reset(f.descDate, QVariant());

    if (relationCode != NoRelation) {
        m_save.setPendingRelation(sourceId, relationCode);
        m_relationTitle = sourceTitle;
    }
    call(m_view.redisplay);
    return true;
}

// ---------------------------------------------------------------- saving, cancelling, closing

TWorkRequestEditor::TSaveResult TWorkRequestEditor::saveCommand(bool fromToolbar)
{
    TSaveResult result;
    if (!m_tabLog.isActive())
        return result;
    result.saved = saveBeforeLeaving(true);
    result.closeWindow = result.saved && fromToolbar && m_env.closeWorkOnSave();
    call(m_view.redisplay);
    return result;
}

bool TWorkRequestEditor::cancelCommand()
{
    if (!m_tabLog.isActive() || !m_tabLog.isEditing()) {
        call(m_view.beep);
        return false;
    }
    if (messageBox(QStringLiteral("Confirm Cancel Changes"), QStringLiteral("Cancel changes to this record?"),
                   MsgIconQuestion, MsgButtons::YesNo)
        != IdYes)
        return false;
    dropEdits();
    return true;
}

void TWorkRequestEditor::dropEdits()
{
    m_save.clearPendingRelation();
    m_relationTitle.clear();
    // The cancel clears the detail-changed flags; what they said is wanted after it.
    const bool detailsChanged = m_save.anyDetailChanged();
    m_tabLog.cancel();
    afterCancel();
    if (m_view.cancelled)
        m_view.cancelled(detailsChanged);
}

void TWorkRequestEditor::afterCancel()
{
    // Another user may have changed the record out of the record set while
    // it was being edited: then the last record is shown. Re-reading a
    // filtered set already passes over such a record, so having moved off
    // it counts as not matching too.
    const QString shown = currentId();
    if (!m_tabLog.isEmpty())
        m_tabLog.refresh();
    if (!m_tabLog.isEmpty() && m_tabLog.SortOrFilter() && m_tabLog.filter().HasConditions()
        && (currentId() != shown || !m_tabLog.filter().Matches()))
        m_tabLog.GotoLast();
    m_save.clearDetailChanged();
    call(m_view.redisplay);
}

bool TWorkRequestEditor::queryClose()
{
    if (!m_tabLog.isActive() || !m_tabLog.isEditing())
        return true;
    switch (messageBox(QStringLiteral("Save Work Request"), DetailCaptions::closeSaveQuestion(caption()),
                       MsgIconQuestion, MsgButtons::YesNoCancel)) {
    case IdYes: {
        const bool saved = saveBeforeLeaving();
        call(m_view.redisplay);
        return saved;
    }
    case IdNo:
        dropEdits();
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- deleting

bool TWorkRequestEditor::deleteCommand()
{
    if (!m_tabLog.isActive())
        return false;
    // The menu item is disabled without the right; this holds whatever calls it.
    if (!canDelete()) {
        messageBox(QStringLiteral("Cannot Delete"),
                   QStringLiteral("Only administrators can permanently delete a Work Request."), MsgIconStop);
        return false;
    }
    const bool inserting = m_tabLog.state() == Engine::DatasetState::Insert;
    const QString id = currentId();
    if (!inserting && id.isEmpty()) {
        call(m_view.beep);
        return false;
    }
    TWorkData::TDependentCounts counts;
    try {
        if (!inserting && m_env.workData)
            counts = m_env.workData->dependentCounts(id.toLongLong());
    } catch (const KestError &error) {
        showError(error.message());
        return false;
    }
    const QString description = recordDescription();
    if (messageBox(QStringLiteral("Confirm Delete Work Request"),
                   DetailCaptions::deleteFirstQuestion(description, counts.notes, counts.relations, counts.attachments),
                   MsgIconQuestion, MsgButtons::YesNo)
        != IdYes)
        return false;
    if (messageBox(QStringLiteral("Confirm Work Request Delete"), DetailCaptions::deleteSecondQuestion(description),
                   MsgIconQuestion, MsgButtons::YesNo)
        != IdYes)
        return false;

    // What is being edited goes; a record not yet saved has nothing stored.
    if (m_tabLog.isEditing())
        dropEdits();
    if (inserting || id.isEmpty() || currentId() != id)
        return false;
    if (!m_env.workData) {
        showError(QStringLiteral("Work requests cannot be deleted here."));
        return false;
    }

    // The record to show afterwards: the next one, else the one before.
    QVariant neighbour;
    m_tabLog.next();
    if (!m_tabLog.eof() && currentId() != id)
        neighbour = currentIdValue();
    m_tabLog.LocateID(id.toLongLong());
    if (!neighbour.isValid()) {
        m_tabLog.prior();
        if (!m_tabLog.bof() && currentId() != id)
            neighbour = currentIdValue();
        m_tabLog.LocateID(id.toLongLong());
    }

    try {
        m_env.workData->deleteWorkRequest(id.toLongLong());
    } catch (const KestError &error) {
        // Nothing was deleted: the transaction was rolled back whole.
        showError(error.message());
        m_tabLog.refresh();
        call(m_view.redisplay);
        return false;
    }
    moveAfterDelete(neighbour);
    return true;
}

void TWorkRequestEditor::moveAfterDelete(const QVariant &neighbourId)
{
    if (!neighbourId.isValid() || !m_tabLog.LocateID(neighbourId)) {
        // Navigation passes over the deleted record.
        m_tabLog.first();
    }
    if (m_tabLog.isEmpty()) {
        call(m_view.closeWindow);
        return;
    }
    call(m_view.redisplay);
}
