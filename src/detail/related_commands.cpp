/*
 * Carries out the Related page's commands through the editor, save and work-data objects in
 * TEnvironment, all of which must be set before use. Add and Delete first check canAdd and put the
 * editor into edit state. They then ask or confirm, write through TWorkData, and only after a
 * successful write flag the relations as changed on TWorkRequestSave. A refusal or a thrown
 * exception ends the command with a message box and a false return, and the flag is left alone.
 * Goto checks that the ID exists before it asks the editor to move.
 */
#include "detail/related_commands.h"

#include "core/kest_error.h"
#include "core/message_box.h"
#include "database/catalog.h"
#include "detail/work_data.h"
#include "detail/work_request_editor.h"
#include "detail/work_request_save.h"
#include "platform/engine/field.h"
#include "recordsets/filter_table.h"

#include <exception>

namespace {

const QString CannotRelate = QStringLiteral("Cannot Relate");

QString errorText(const std::exception &error)
{
    // A KestError supplies its own message text; any other exception falls back to what(), read as
    // UTF-8.
    if (const auto *kest = dynamic_cast<const KestError *>(&error))
        return kest->message();
    return QString::fromUtf8(error.what());
}

} // namespace

TRelatedCommands::TRelatedCommands(TEnvironment environment) : m_env(std::move(environment)) {}

bool TRelatedCommands::canAdd() const
{
    // A work request being created has no rows to relate yet: New Peer,
    // Child and Parent relate it once it is saved.
    return m_env.editor->canEdit() && m_env.editor->mode() != TWorkRequestEditor::InsertMode;
}

bool TRelatedCommands::canDelete(int count) const
{
    // Delete needs at least one relation shown, as well as everything Add needs; a count of 0 or
    // less disables it.
    return count > 0 && canAdd();
}

void TRelatedCommands::beep() const
{
    // The beep callback is optional; an empty std::function is skipped rather than called.
    if (m_env.beep)
        m_env.beep();
}

QString TRelatedCommands::currentTitle() const
{
    TFilterTable &requests = m_env.editor->tabLog();
    // The title field's name comes from the catalog reached through the save's environment. An
    // inactive log table or a missing field gives an empty title rather than an error.
    const Engine::Field *title =
        requests.isActive() ? requests.findField(m_env.editor->save().environment().catalog->fields().title) : nullptr;
    return title ? title->asString() : QString();
}

bool TRelatedCommands::addRelationship(const AskRelation &ask)
{
    if (!canAdd()) {
        beep();
        return false;
    }
    // Edit state is entered before any check that can fail, so even a refused command leaves the
    // work request being edited.
    m_env.editor->editCommand();
    const qint64 id = m_env.editor->currentIdValue();
    bool hasParent = false;
    try {
        // The rows of an item that is not stored would be left behind: the
        // command ends here (createRelation refuses such an item too).
        if (id <= 0 || !m_env.workData->exists(id)) {
            messageBox(QStringLiteral("Cannot Relate the Work Request"),
                       QStringLiteral("The work request is not found: %1").arg(id), MsgIconStop);
            return false;
        }
        // This is read before the dialog opens, so TRelateChoices can disable Parent of for an
        // item that already has a parent.
        hasParent = m_env.workData->hasParent(id);
    } catch (const std::exception &error) {
        messageBox(CannotRelate, errorText(error), MsgIconStop);
        return false;
    }

    const TRelateChoices choices(id, currentTitle(), hasParent);
    // Without an ask callback the command behaves as if the dialog had been cancelled.
    const std::optional<TAnswer> answer = ask ? ask(choices) : std::nullopt;
    if (!answer || TRelateChoices::isEmptyId(answer->otherId))
        return false;
    const QString otherText = answer->otherId.trimmed();
    bool numeric = false;
    // The number counts only if the whole trimmed text parses. "12a" leaves numeric false and is
    // reported as not found, while "12" with a current ID of 12 is refused as relating an item to
    // itself.
    const qint64 otherId = otherText.toLongLong(&numeric);
    if (numeric && otherId == id) {
        messageBox(CannotRelate, QStringLiteral("Cannot relate an item to itself."), MsgIconStop);
        return false;
    }
    if (!numeric || otherId <= 0) {
        messageBox(QStringLiteral("Not Found"),
                   QStringLiteral("Cannot relate items.\rRecord does not exist: ") + otherText + QLatin1Char('.'),
                   MsgIconStop);
        return false;
    }
    try {
        // A refusal comes back as a value carrying its own caption and text, which are shown as
        // they are; only failures arrive as exceptions.
        const TWorkData::TRefusal refusal =
            m_env.workData->createRelation(id, otherId, TRelateChoices::kindOf(answer->choice));
        if (refusal.refused()) {
            messageBox(refusal.caption, refusal.text, MsgIconStop);
            return false;
        }
    } catch (const std::exception &error) {
        // Nothing of the pair was written.
        messageBox(CannotRelate, errorText(error), MsgIconStop);
        return false;
    }
    // This is reached only when createRelation returned without a refusal and without throwing.
    m_env.save->setDetailChanged(TWorkRequestSave::Relations);
    return true;
}

QString TRelatedCommands::deleteQuestion(int kind)
{
    switch (kind) {
    case TWorkData::Peer:
        return QStringLiteral("Delete peer relationship?");
    case TWorkData::OtherIsParent:
    case TWorkData::OtherIsChild:
        return QStringLiteral("Delete parent / child relationship?");
    default:
        // Any kind other than 0, 1 or 2, including the -1 that kindOfText returns, gets an empty
        // question.
        return {};
    }
}

int TRelatedCommands::kindOfText(const QString &relationship)
{
    // The comparison is exact and case-sensitive against the grid's Relationship text, so "peer"
    // gives -1.
    if (relationship == QLatin1String("Peer"))
        return TWorkData::Peer;
    if (relationship == QLatin1String("Parent"))
        return TWorkData::OtherIsParent;
    if (relationship == QLatin1String("Child"))
        return TWorkData::OtherIsChild;
    return -1;
}

bool TRelatedCommands::deleteRelationship(const TRelatedItemsModel::TItem &item)
{
    if (!canAdd()) {
        beep();
        return false;
    }
    m_env.editor->editCommand();
    const int kind = kindOfText(item.relationship);
    // A blank grid row, or a row outside the grid, has no ID to delete and beeps. A row with an ID
    // but an unrecognised kind, such as Dependant, returns false silently on the next check.
    if (item.isBlank()) {
        beep();
        return false;
    }
    if (kind < 0)
        return false;
    // Any answer other than IdYes cancels, and nothing is deleted.
    if (messageBox(QStringLiteral("Confirm Delete Relationship"), deleteQuestion(kind), MsgIconQuestion, MsgButtons::YesNo)
        != IdYes)
        return false;
    try {
        // The relation is identified by the current ID, the row's other ID and the kind read from
        // its Relationship text.
        m_env.workData->deleteRelation(m_env.editor->currentIdValue(), item.id, kind);
    } catch (const std::exception &error) {
        // Both rows are still there.
        messageBox(QStringLiteral("Cannot Delete Relationship"), errorText(error), MsgIconStop);
        return false;
    }
    m_env.save->setDetailChanged(TWorkRequestSave::Relations);
    return true;
}

bool TRelatedCommands::gotoRelated(const QString &idText)
{
    const QString text = idText.trimmed();
    if (text.isEmpty())
        return false;
    bool numeric = false;
    const qint64 id = text.toLongLong(&numeric);
    bool found = false;
    try {
        // Non-numeric text short-circuits before the database is asked, so "abc" is reported as
        // not found without a query.
        found = numeric && m_env.workData->exists(id);
    } catch (const std::exception &error) {
        messageBox(QStringLiteral("Not Found"), errorText(error), MsgIconStop);
        return false;
    }
    if (!found) {
        messageBox(QStringLiteral("Not Found"), text + QStringLiteral(" not found"), MsgIconStop);
        return false;
    }
    // The trimmed text, not the parsed number, is passed to gotoId; only a Found result counts as
    // having moved.
    return m_env.editor->gotoId(text) == TWorkRequestEditor::GotoResult::Found;
}
