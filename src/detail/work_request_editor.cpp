/*
 * Turns the detail window's commands and display questions into work on the work-request record
 * set, and leaves the widgets to the window. The constructor fills each empty environment entry
 * from the save object's environment or from a fixed default. Later code can then call those
 * entries without checking them. The exceptions are the rules pointer, which stays optional, and
 * workData. Mode and current ID come from the dataset's state. Goto and the moves first write the
 * focused control and save a pending edit through saveBeforeLeaving, then ask the window to
 * redisplay through TView callbacks, any of which may be empty and is reached through call().
 * Captions and hints read field text and pass it to DetailCaptions.
 */
#include "detail/work_request_editor.h"

#include "access/permission.h"
#include "core/day_number.h"
#include "core/message_box.h"
#include "database/catalog.h"
#include "detail/detail_captions.h"
#include "detail/rules.h"
#include "detail/work_request_save.h"
#include "platform/engine/field.h"
#include "recordsets/filter_table.h"

#include <QRegularExpression>

#include <limits>
#include <utility>

// The save object's environment supplies catalog, workData, rules and login when the caller leaves
// them empty. Because TWorkRequestSave refuses to be built without a catalog, m_env.catalog is
// non-null afterwards and is dereferenced without checks.
TWorkRequestEditor::TWorkRequestEditor(TFilterTable &tabLog, TWorkRequestSave &save, TEnvironment environment, TView view)
    : m_tabLog(tabLog), m_save(save), m_env(std::move(environment)), m_view(std::move(view))
{
    if (!m_env.catalog)
        m_env.catalog = m_save.environment().catalog;
    if (!m_env.workData)
        m_env.workData = m_save.environment().workData;
    if (!m_env.rules)
        m_env.rules = m_save.environment().rules;
    if (!m_env.login)
        m_env.login = m_save.environment().login;
    // The history pointer is captured by value, so the login is read from the history the save
    // object had at construction. A null history gives an empty login.
    if (!m_env.login) {
        const TQuilChangeHistory *history = m_save.environment().history;
        m_env.login = [history] { return history ? history->loginName() : QString(); };
    }
    // The default reads the program permission on every call, so a permission change is seen at
    // once.
    if (!m_env.level)
        m_env.level = [] { return quilPermission().level(); };
    if (!m_env.canEditRecords)
        m_env.canEditRecords = [] { return quilPermission().hasRight(RightEditRecords); };
    if (!m_env.closeWorkOnSave)
        m_env.closeWorkOnSave = [] { return false; };
    if (!m_env.today)
        m_env.today = [] { return QDate::currentDate(); };
    // With no People lookup, the full name is always empty, and userHint passes that empty name
    // on.
    if (!m_env.fullName)
        m_env.fullName = [](const QString &) { return QString(); };
}

TWorkRequestEditor::~TWorkRequestEditor() = default;

// ---------------------------------------------------------------- modes

TWorkRequestEditor::Mode TWorkRequestEditor::mode() const
{
    // Browse, inactive and every other dataset state show as ViewMode.
    switch (m_tabLog.state()) {
    case Engine::DatasetState::Edit:
        return EditMode;
    case Engine::DatasetState::Insert:
        return InsertMode;
    default:
        return ViewMode;
    }
}

QString TWorkRequestEditor::currentId() const
{
    // A record being inserted has no ID yet, so it gives empty text even if the ID field already
    // holds something.
    if (!m_tabLog.isActive() || m_tabLog.state() == Engine::DatasetState::Insert || m_tabLog.isEmpty())
        return QString();
    // When the table names no ID field, its first field is taken as the ID.
    const Engine::Field *id = m_tabLog.idField() ? m_tabLog.idField() : m_tabLog.field(0);
    return id->isNull() ? QString() : id->asString();
}

qint64 TWorkRequestEditor::currentIdValue() const
{
    // Empty or non-numeric text converts to 0, so 0 means there is no current record.
    return currentId().toLongLong();
}

QString TWorkRequestEditor::text(const QString &fieldName) const
{
    if (!m_tabLog.isActive())
        return QString();
    const Engine::Field *field = m_tabLog.findField(fieldName);
    return field ? field->asString() : QString();
}

bool TWorkRequestEditor::isProtected(const QString &fieldName) const
{
    // Without a rules object, no field is protected.
    return m_env.rules && m_env.rules->IsProtected(fieldName);
}

// ---------------------------------------------------------------- permissions

bool TWorkRequestEditor::canEdit() const
{
    return m_env.canEditRecords() && m_tabLog.canModify();
}

bool TWorkRequestEditor::canDelete() const
{
    // Needs level 1 or higher: plain users (0) and guests (-1) cannot delete, whatever their Edit
    // Records right.
    return m_env.level() >= 1 && m_tabLog.canModify();
}

bool TWorkRequestEditor::canDiscuss() const
{
    return canEdit() && !isProtected(m_env.catalog->fields().discuss);
}

bool TWorkRequestEditor::canApprove() const
{
    return canEdit() && !isProtected(m_env.catalog->fields().approved);
}

// ---------------------------------------------------------------- what is shown

int TWorkRequestEditor::pendingRelationCode() const
{
    const TWorkRequestSave::TPendingRelation &pending = m_save.pendingRelation();
    // NoRelation (-1) when nothing is pending.
    return pending.isSet() ? pending.code : NoRelation;
}

QString TWorkRequestEditor::caption() const
{
    DetailCaptions::TCaptionState state;
    state.tableOpen = m_tabLog.isActive();
    state.inserting = m_tabLog.state() == Engine::DatasetState::Insert;
    state.id = currentId();
    const TWorkRequestSave::TPendingRelation &pending = m_save.pendingRelation();
    // The relation parts of the caption are filled only while a relation is pending.
    if (pending.isSet()) {
        state.relationCode = pending.code;
        state.relationId = pending.otherId;
        state.relationTitle = m_relationTitle;
    }
    return DetailCaptions::windowCaption(state);
}

QString TWorkRequestEditor::recordDescription() const
{
    return DetailCaptions::recordDescription(m_tabLog.state() == Engine::DatasetState::Insert, currentId(),
                                             text(m_env.catalog->fields().title));
}

QString TWorkRequestEditor::resolutionPageCaption(const QString &currentCaption) const
{
    // The field is looked up only while the table is open. The label falls back to "Resolution",
    // and the last argument tells whether a resolution has been written.
    const Engine::Field *field = m_tabLog.isActive() ? m_tabLog.findField(m_env.catalog->fields().resolution) : nullptr;
    const QString label = field ? field->displayLabel() : QStringLiteral("Resolution");
    return DetailCaptions::resolutionPage(currentCaption, label, field && !field->asString().isEmpty());
}

QString TWorkRequestEditor::flagHint() const
{
    const TFieldNames &f = m_env.catalog->fields();
    // Flag text "1" counts as set. Empty or other text converts to 0 or another number, so it does
    // not.
    return DetailCaptions::flagHint(text(f.flag).toInt() == 1, text(f.flaggedBy));
}

QString TWorkRequestEditor::overdueHint() const
{
    const TFieldNames &f = m_env.catalog->fields();
    // Empty text converts to 0 for both values.
    return DetailCaptions::overdueHint(text(f.overdue).toInt(), text(f.daysOverdue).toInt());
}

QString TWorkRequestEditor::discussHint() const
{
    const TFieldNames &f = m_env.catalog->fields();
    return DetailCaptions::discussHint(text(f.discuss).toInt() == 1, text(f.discussBy));
}

QString TWorkRequestEditor::daysOpenHint() const
{
    const TFieldNames &f = m_env.catalog->fields();
    QList<QPair<QString, QString>> lines;
    if (m_tabLog.isActive()) {
        // Each of the three fields that exists adds a line. A null field still adds its label with
        // empty text, and a missing field adds nothing.
        for (const QString &name : {f.openDate, f.closeDate, f.updated}) {
            if (const Engine::Field *field = m_tabLog.findField(name))
                lines.append({field->displayLabel(), field->isNull() ? QString() : field->displayText()});
        }
    }
    return DetailCaptions::daysOpenHint(lines);
}

QString TWorkRequestEditor::approvalCaption() const
{
    const TFieldNames &f = m_env.catalog->fields();
    const Engine::Field *field = m_tabLog.isActive() ? m_tabLog.findField(f.approved) : nullptr;
    const QString label = field ? field->displayLabel() : QStringLiteral("Approved");
    return DetailCaptions::approvalCaption(label, text(f.approveBy));
}

QString TWorkRequestEditor::userHint(const QString &hint, const QString &login) const
{
    // A blank login leaves the hint unchanged. Otherwise the trimmed login is looked up, so " jdoe
    // " and "jdoe" give the same name.
    if (login.trimmed().isEmpty())
        return hint;
    return DetailCaptions::fullNameHint(hint, m_env.fullName(login.trimmed()));
}

// ---------------------------------------------------------------- moving

bool TWorkRequestEditor::idFieldHolds(qint64 id) const
{
    // The check depends on the field type. For example, 40000 is refused for SmallInt (max 32767)
    // but fits Word (max 65535). Types not listed accept any qint64.
    const Engine::Field *field = m_tabLog.idField() ? m_tabLog.idField() : m_tabLog.field(0);
    switch (field->dataType()) {
    case Engine::FieldType::SmallInt:
        return id >= std::numeric_limits<qint16>::min() && id <= std::numeric_limits<qint16>::max();
    case Engine::FieldType::Word:
        return id >= 0 && id <= std::numeric_limits<quint16>::max();
    case Engine::FieldType::Integer:
    case Engine::FieldType::AutoInc:
        return id >= std::numeric_limits<qint32>::min() && id <= std::numeric_limits<qint32>::max();
    default:
        return true;
    }
}

TWorkRequestEditor::GotoResult TWorkRequestEditor::gotoId(const QString &typed)
{
    const QString text = typed.trimmed();
    // Accepts an optional sign followed by digits, such as "+12" or "-3". Text like "4.2" or "12a"
    // is NotValid.
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    if (!integer.match(text).hasMatch()) {
        call(m_view.beep);
        messageBox(QStringLiteral("Not Found"), DetailCaptions::gotoNotValid(text), MsgIconInformation);
        call(m_view.focusGoto);
        return GotoResult::NotValid;
    }
    // Written before the isEditing check, so text typed into the focused control counts as an edit
    // that must be saved.
    call(m_view.writeFocusedControl);
    // When the save fails, the record stays and nothing is located.
    if (m_tabLog.isEditing() && !saveBeforeLeaving()) {
        call(m_view.focusGoto);
        return GotoResult::NotSaved;
    }
    // A number too large for the ID field is simply one that is not there.
    bool fits = false;
    // The conversion reports overflow through fits. "99999999999999999999" exceeds qint64 and ends
    // as NotFound.
    const qint64 id = text.toLongLong(&fits);
    // idFieldHolds keeps LocateID from being asked for a value that the ID field's type cannot
    // hold.
    if (fits && m_tabLog.isActive() && idFieldHolds(id) && m_tabLog.LocateID(id)) {
        call(m_view.redisplay);
        call(m_view.focusGoto);
        return GotoResult::Found;
    }
    call(m_view.beep);
    messageBox(QStringLiteral("Not Found"), DetailCaptions::gotoNotFound(text), MsgIconInformation);
    call(m_view.focusGoto);
    return GotoResult::NotFound;
}

bool TWorkRequestEditor::moveTo(Move where)
{
    if (!m_tabLog.isActive())
        return false;
    call(m_view.writeFocusedControl);
    // A pending edit that will not save keeps the record: nothing moves and nothing is
    // redisplayed.
    if (m_tabLog.isEditing() && !saveBeforeLeaving())
        return false;
    switch (where) {
    case Move::First:
        m_tabLog.GotoFirst();
        break;
    case Move::Prior:
        m_tabLog.GotoPrior();
        break;
    case Move::Next:
        m_tabLog.GotoNext();
        break;
    case Move::Last:
        m_tabLog.GotoLast();
        break;
    }
    call(m_view.redisplay);
    return true;
}

void TWorkRequestEditor::refresh()
{
    // Works only in view mode, so nothing is re-read while an edit or insert is pending.
    if (!m_tabLog.isActive() || !isBrowsing())
        return;
    m_tabLog.refresh();
    call(m_view.redisplay);
}

bool TWorkRequestEditor::otherUsersChanged(const QList<qint64> &ids)
{
    if (!m_tabLog.isActive() || !isBrowsing() || m_tabLog.isEmpty())
        return false;
    // While a lookup list is open, the re-read is put off and false is returned.
    if (m_view.lookupDroppedDown && m_view.lookupDroppedDown())
        return false;
    const QString id = currentId();
    // The ID is compared as a number: current ID "42" matches the list entry 42.
    if (id.isEmpty() || !ids.contains(id.toLongLong()))
        return false;
    m_tabLog.refresh();
    call(m_view.redisplay);
    return true;
}

// ---------------------------------------------------------------- next-action date

namespace {

QDate dateOf(const Engine::Field &field)
{
    // A null field gives an invalid QDate, which the steps treat as "no date yet".
    return field.isNull() ? QDate() : DayNumber::toDateTime(field.asDateTime()).date();
}

} // namespace

Engine::Field *TWorkRequestEditor::nextActionField() const
{
    // Null when the table is closed, the user cannot edit, or the field is missing, read-only,
    // calculated or protected. Both steps then change nothing.
    if (!m_tabLog.isActive() || !canEdit())
        return nullptr;
    Engine::Field *field = m_tabLog.findField(m_env.catalog->fields().nxtAction);
    if (!field || field->isReadOnly() || field->isCalculated() || isProtected(field->fieldName()))
        return nullptr;
    return field;
}

bool TWorkRequestEditor::nextActionUp()
{
    Engine::Field *field = nextActionField();
    if (!field)
        return false;
    // If the dataset is still not editing after editCommand, the date is left alone.
    editCommand();
    if (!m_tabLog.isEditing())
        return false;
    const QDate current = dateOf(*field);
    // An empty date becomes tomorrow; a set date D becomes D+1.
    const QDate next = current.isValid() ? current.addDays(1) : m_env.today().addDays(1);
    field->setAsDateTime(DayNumber::fromDate(next));
    call(m_view.redisplay);
    return true;
}

bool TWorkRequestEditor::nextActionDown()
{
    Engine::Field *field = nextActionField();
    if (!field)
        return false;
    const QDate current = dateOf(*field);
    const QDate today = m_env.today();
    // Down never reaches a day before today. A date of today or earlier beeps, and edit mode is
    // not entered because the check comes first. An empty date becomes today; a later date moves
    // one day back, e.g. today+3 becomes today+2.
    if (current.isValid() && current <= today) {
        call(m_view.beep);
        return false;
    }
    editCommand();
    if (!m_tabLog.isEditing())
        return false;
    field->setAsDateTime(DayNumber::fromDate(current.isValid() ? current.addDays(-1) : today));
    call(m_view.redisplay);
    return true;
}
