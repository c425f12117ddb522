/*
 * Hooks a work-request dataset's events so each post is checked, stamped, numbered, written with
 * its change row, and followed by the pending relation and notifications. The constructor requires
 * a database and a catalog and creates a shared Private that holds all state. install() chains
 * handlers after the dataset's existing ones; each handler holds Private weakly and does nothing
 * once the owner has cleared alive. Insert and new-record events clear old values and stamp
 * defaults, edit snapshots the values before editing, and beforePost runs checks and stamps,
 * throwing AbortOperation to stop. afterPost writes the change row, and afterCommit runs when the
 * wrapped transaction commits, or at once inside a caller's transaction.
 */
#include "detail/work_request_save.h"

#include "core/day_number.h"
#include "core/message_box.h"
#include "core/trace.h"
#include "database/catalog.h"
#include "database/sql_transactions.h"
#include "detail/rules.h"
#include "detail/work_data.h"
#include "detail/work_request_save_p.h"
#include "platform/engine/database.h"
#include "platform/engine/dataset.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/field.h"
#include "recordsets/filter_table.h"

#include <utility>

using Engine::DataAction;
using Engine::Dataset;
using Engine::DatasetState;
using Engine::Field;
using Engine::FieldType;

namespace {

// Chains a handler after the ones a dataset already has.
void chain(Dataset::Event &slot, Dataset::Event added)
{
    // The earlier handler is moved into the lambda and runs first; an empty one is skipped. The
    // slot ends up owning the whole chain.
    slot = [earlier = std::move(slot), added = std::move(added)](Dataset &ds) {
        if (earlier)
            earlier(ds);
        added(ds);
    };
}

} // namespace

// --- Private: environment ----------------------------------------------------

TWorkRequestSave::Private::Private(Dataset &dataset, TEnvironment environment, TView windowView)
    : ds(dataset), env(std::move(environment)), view(std::move(windowView)),
      number(env.database, *env.catalog)
{
}

QString TWorkRequestSave::Private::login() const
{
    // An injected login comes first, then the history's login, then empty text.
    if (env.login)
        return env.login();
    return env.history ? env.history->loginName() : QString();
}

int TWorkRequestSave::Private::level() const
{
    // Level 0 when no source is given.
    return env.level ? env.level() : 0;
}

QDateTime TWorkRequestSave::Private::now() const
{
    return env.clock ? env.clock() : QDateTime::currentDateTime();
}

bool TWorkRequestSave::Private::isClosedStatus(const QString &status) const
{
    // Without a test, no status counts as closed.
    return env.isClosedStatus && env.isClosedStatus(status);
}

bool TWorkRequestSave::Private::isOnForm(const QString &name) const
{
    // Without a test, every field counts as on the form: the opposite default to isClosedStatus.
    return !env.isOnForm || env.isOnForm(name);
}

QString TWorkRequestSave::Private::caption() const
{
    if (view.caption)
        return view.caption();
    if (ds.state() == DatasetState::Insert)
        return QStringLiteral("New Work Request");
    // A dataset with no fields gives "Work Request " with no ID after it.
    return QStringLiteral("Work Request ") + (ds.fieldCount() ? ds.field(0)->asString() : QString());
}

void TWorkRequestSave::Private::setStatusText(const QString &text) const
{
    if (view.setStatusText)
        view.setStatusText(text);
}

Field *TWorkRequestSave::Private::field(const QString &name) const
{
    return ds.findField(name);
}

QString TWorkRequestSave::Private::text(const QString &name) const
{
    const Field *f = field(name);
    return f ? f->asString() : QString();
}

void TWorkRequestSave::Private::stampingAtOnce(const std::function<void()> &stamping)
{
    // The guard switches automatic calculation off for the stamping and restores the previous
    // setting even when stamping throws.
    struct CalculateAtEnd
    {
        Dataset &ds;
        bool previous = std::exchange(ds.autoCalcFields, false);
        ~CalculateAtEnd() { ds.autoCalcFields = previous; }
    };
    // Reset so that only a stamp from this call can trigger the calculation below.
    lastStamped = nullptr;
    {
        // The guard must be gone before fieldChanged runs so autoCalcFields has its old value
        // back. If calculation was already off, nothing is computed.
        const CalculateAtEnd deferred{ds};
        stamping();
    }
    // Telling the dataset of the last change computes the calculated fields.
    if (lastStamped && ds.autoCalcFields)
        ds.fieldChanged(std::exchange(lastStamped, nullptr));
}

void TWorkRequestSave::Private::stamp(const QString &name, const QVariant &value)
{
    Field *f = field(name);
    // Missing and calculated fields are skipped silently, and lastStamped keeps its previous
    // field.
    if (!f || f->isCalculated())
        return;
    f->setValue(value);
    lastStamped = f;
    // The rules are told the value came from the program. afterCommit and afterCancel make them
    // forget it again.
    if (env.rules)
        env.rules->NoteSetByProgram(&ds, f->fieldName());
}

// --- Private: handlers -------------------------------------------------------

void TWorkRequestSave::Private::install()
{
    // Each handler holds the state weakly: once the owner is gone they do nothing.
    const std::weak_ptr<Private> weak = weak_from_this();
    // Wraps a step so it runs only while Private still exists and alive is set.
    const auto live = [weak](auto step) {
        return [weak, step](Dataset &) {
            if (const auto self = weak.lock(); self && self->alive)
                step(*self);
        };
    };
    // A new record starts with no before-edit values and counts as not closed.
    chain(ds.beforeInsert, live([](Private &p) {
        p.beforeEdit.clear();
        p.wasClosed = false;
    }));
    chain(ds.onNewRecord, live([](Private &p) { p.newRecord(); }));
    chain(ds.beforeEdit, live([](Private &p) { p.editing(); }));
    chain(ds.beforePost, live([](Private &p) { p.beforePost(); }));
    chain(ds.afterPost, live([](Private &p) { p.afterPost(); }));
    chain(ds.afterCancel, live([](Private &p) { p.afterCancel(); }));

    // The previous error handler is kept, and it answers once Private is gone or no longer alive.
    earlierPostError = std::move(ds.onPostError);
    ds.onPostError = [weak, earlier = earlierPostError](Dataset &dataset, const Engine::EngineError &error) {
        if (const auto self = weak.lock(); self && self->alive)
            return self->postError(error);
        return earlier ? earlier(dataset, error) : DataAction::Fail;
    };

    // The row and its change row go in one short transaction; what follows a
    // save (the pending relation, notification) runs once it is committed.
    if (!ds.writeTransaction.begin)
        SqlTransactions::install(ds, *env.database);
    // Copies the current begin, commit and rollback so the wrappers below can call them.
    const Engine::WriteTransaction inner = ds.writeTransaction;
    ds.writeTransaction.begin = [weak, inner] {
        // own records whether begin opened a transaction itself rather than joining the caller's;
        // afterPost reads it through ownWrite.
        const bool own = inner.begin();
        if (const auto self = weak.lock())
            self->ownWrite = own;
        return own;
    };
    ds.writeTransaction.commit = [weak, inner] {
        inner.commit();
        // Exchanging postWritten to false makes afterCommit run at most once per post, and only
        // for a post written in this object's own transaction.
        if (const auto self = weak.lock(); self && self->alive && std::exchange(self->postWritten, false))
            self->afterCommit();
    };
    ds.writeTransaction.rollback = [weak, inner] {
        // A rollback clears postWritten so a later commit does not run afterCommit for a post that
        // was taken back.
        if (const auto self = weak.lock())
            self->postWritten = false;
        inner.rollback();
    };
}

void TWorkRequestSave::Private::newRecord()
{
    // One moment is used for every stamp of the new record.
    const QDateTime stampTime = now();
    // A few dozen yes/no fields are stamped: the calculated fields are
    // computed once, when the stamps are in.
    stampingAtOnce([&] { stampNewRecord(stampTime); });
    if (env.rules) {
        env.rules->MarkRequired(&ds);
        env.rules->FillDefaults(&ds);
    }
}

void TWorkRequestSave::Private::stampNewRecord(const QDateTime &stampTime)
{
    const TFieldNames &f = env.catalog->fields();
    stamp(f.openDate, DayNumber::fromDateTime(stampTime));
    stamp(f.author, login());
    if (env.defaultProject) {
        const QString project = env.defaultProject();
        // A blank default project is not stamped.
        if (!project.trimmed().isEmpty())
            stamp(f.project, project);
    }
    stamp(f.discuss, 0);
    stamp(f.approved, 0);
    // Yes/no fields start as "no" rather than empty.
    const QString logTable = env.catalog->tableName(CatalogTable::Log);
    // Each non-calculated null field whose catalog type is SmallInt or Boolean gets 0. Fields
    // stamped above are already non-null and are skipped.
    for (const auto &each : ds.fields()) {
        if (each->isCalculated() || !each->isNull())
            continue;
        const FieldType type = env.catalog->fieldType(logTable, each->fieldName(), each->dataType());
        if (type == FieldType::SmallInt || type == FieldType::Boolean)
            stamp(each->fieldName(), 0);
    }
}

void TWorkRequestSave::Private::editing()
{
    // Without a history, beforeEdit is an empty Values.
    beforeEdit = env.history ? env.history->currentValues(ds) : TQuilChangeHistory::Values();
    const Field *closeDate = field(env.catalog->fields().closeDate);
    // A close date of 0 counts as not closed, the same as null.
    wasClosed = closeDate && !closeDate->isNull() && closeDate->asDateTime() != 0;
    // Only a TFilterTable dataset takes a snapshot.
    if (auto *table = dynamic_cast<TFilterTable *>(&ds))
        table->TakeSnapshot();
}

void TWorkRequestSave::Private::beforePost()
{
    if (!ds.isEditing())
        return;
    // With checks suppressed, the checks, confirmation and stamps are all skipped, but numbering
    // below still runs.
    if (!suppressChecks) {
        inSave = true;
        setStatusText(QStringLiteral("Saving..."));
        const bool inserting = ds.state() == DatasetState::Insert;
        // One moment for every stamp of this save.
        const QDateTime stampTime = now();
        // The checks run first and may abort. Their result, whether this save closes the request,
        // goes to the stamps.
        const bool closing = checks(inserting);
        // Asked before anything is stamped: "No" leaves the input as typed.
        if (env.confirmWorkSave && env.confirmWorkSave() && !savePressed
            && messageBox(QStringLiteral("Confirm Save Changes"), QStringLiteral("Save changes to this record?"),
                          MsgIconQuestion, MsgButtons::YesNo)
                   != IdYes)
            abortQuietly();
        stampingAtOnce([&] { stamps(stampTime, inserting, closing); });
        // Reset after stamping, so a later post that does not come from the Save command asks for
        // confirmation again.
        savePressed = false;
    }
    // Every post of a new request is numbered the same way, internal ones too.
    if (number.numbers(ds))
        number.propose(ds);
}

void TWorkRequestSave::Private::afterPost()
{
    if (!alive)
        return;
    // The change row joins the post's transaction: a row that cannot be
    // written takes the post back with it.
    if (env.history && ds.fieldCount())
        env.history->writeChange(ds.field(0)->asInteger(), beforeEdit, false, QStringLiteral("Log"), ds);
    // ownWrite tells whether afterCommit must wait for this object's own commit.
    if (ownWrite) {
        postWritten = true;
    } else {
        // Inside the caller's transaction: nothing is committed here.
        afterCommit();
    }
}

void TWorkRequestSave::Private::afterCommit() noexcept
{
    // The catch-all together with noexcept means nothing escapes into the commit wrapper after the
    // row is stored.
    try {
        if (env.rules)
            env.rules->ForgetProgramValues(&ds);
        // The relation gets the new record's ID from its first field. With no fields the ID is 0,
        // and createPendingRelation returns without relating.
        if (pending.isSet())
            createPendingRelation(ds.fieldCount() ? ds.field(0)->asInteger() : 0);
        clearDetail();
        saveEnded();
        if (view.saved)
            view.saved();
        if (env.recordSetChanged)
            env.recordSetChanged();
        if (env.notify)
            env.notify(ds, login());
        else
            trace(QStringLiteral("Check Notifications"), caption());
    } catch (const KestError &error) {
        // The request is saved; what follows it cannot take that back.
        trace(QStringLiteral("Save"), QStringLiteral("after the save: ") + error.message());
    } catch (...) {
        trace(QStringLiteral("Save"), QStringLiteral("after the save: unexpected error"));
    }
}

void TWorkRequestSave::Private::createPendingRelation(qint64 id)
{
    // The pending relation is cleared first, so it is tried only once, even when it fails.
    const TPendingRelation relation = std::exchange(pending, TPendingRelation());
    bool numeric = false;
    // The other ID is trimmed: " 57 " gives 57, while non-numeric text such as "ABC" leads to the
    // Not Found message.
    const qint64 otherId = relation.otherId.trimmed().toLongLong(&numeric);
    // Without workData or a positive ID, the relation is dropped without a message.
    if (!env.workData || id <= 0)
        return;
    if (!numeric) {
        messageBox(QStringLiteral("Not Found"), relation.otherId + QStringLiteral(" not found"), MsgIconStop);
        return;
    }
    // The codes of the commands name the other item the way relation kinds do:
    // child of X is "X is my parent", parent of X is "X is my child".
    const int kind = relation.code == ChildOf    ? TWorkData::OtherIsParent
                     : relation.code == ParentOf ? TWorkData::OtherIsChild
                                                 : TWorkData::Peer;
    try {
        // A refusal and an exception are each shown as a stop message; in both cases
        // relatedChanged still runs.
        const TWorkData::TRefusal refusal = env.workData->createRelation(id, otherId, kind);
        if (refusal.refused())
            messageBox(refusal.caption, refusal.text, MsgIconStop);
    } catch (const KestError &error) {
        messageBox(QStringLiteral("Cannot Relate"), error.message(), MsgIconStop);
    }
    if (view.relatedChanged)
        view.relatedChanged();
}

void TWorkRequestSave::Private::afterCancel()
{
    // A cancel drops the pending relation, the detail marks and any pending afterCommit.
    pending = TPendingRelation();
    clearDetail();
    postWritten = false;
    if (env.rules)
        env.rules->ForgetProgramValues(&ds);
    saveEnded();
}

void TWorkRequestSave::Private::clearDetail()
{
    detail[Notes] = detail[Relations] = detail[Attachments] = false;
}

void TWorkRequestSave::Private::saveEnded()
{
    inSave = false;
    setStatusText(QString());
}

void TWorkRequestSave::Private::abort(const QString &boxCaption, const QString &boxText, int icon)
{
    // The status text is cleared before the box appears, not after it is closed.
    setStatusText(QString());
    messageBox(boxCaption, boxText, icon);
    abortQuietly();
}

void TWorkRequestSave::Private::abortQuietly()
{
    saveEnded();
    if (view.restoreToolbar)
        view.restoreToolbar();
    // Thrown from beforePost, this stops the post; save() catches it and returns false.
    throw Engine::AbortOperation();
}

// --- TWorkRequestSave ------------------------------------------------------------

TWorkRequestSave::TWorkRequestSave(Dataset &workRequest, TEnvironment environment, TView view)
{
    // Throws before Private exists, so no handler is installed on the dataset.
    if (!environment.database || !environment.catalog)
        throw KestError(QStringLiteral("The work-request save needs a database and a catalog."));
    d = std::make_shared<Private>(workRequest, std::move(environment), std::move(view));
    d->install();
}

TWorkRequestSave::~TWorkRequestSave()
{
    // The handlers stay chained on the dataset. Clearing alive makes them do nothing, and the
    // earlier onPostError handler takes over.
    d->alive = false;
}

Dataset &TWorkRequestSave::dataset() const
{
    return d->ds;
}

void TWorkRequestSave::setView(TView view)
{
    d->view = std::move(view);
}

const TWorkRequestSave::TEnvironment &TWorkRequestSave::environment() const
{
    return d->env;
}

bool TWorkRequestSave::save(bool fromSaveCommand)
{
    Dataset &ds = d->ds;
    // An inactive dataset is never saved.
    if (!ds.isActive())
        return false;
    if (!ds.isEditing()) {
        // Only a note, relation or attachment changed: the request is saved
        // all the same, so it is stamped and its change row tells of it.
        if (!anyDetailChanged() || !ds.fieldCount() || ds.isEmpty())
            return true;
        ds.edit();
    }
    // Tells beforePost that the confirmation question is not needed.
    if (fromSaveCommand)
        d->savePressed = true;
    try {
        ds.post();
    } catch (const Engine::AbortOperation &) {
        d->savePressed = false;
        d->saveEnded();
        return false;
    } catch (...) {
        d->savePressed = false;
        d->saveEnded();
        if (d->view.restoreToolbar)
            d->view.restoreToolbar();
        throw;
    }
    // True only when the post left the dataset out of edit mode.
    return !ds.isEditing();
}

const TWorkRequestSave::TPendingRelation &TWorkRequestSave::pendingRelation() const
{
    return d->pending;
}

void TWorkRequestSave::setPendingRelation(const QString &otherId, int code)
{
    // Only the first 20 characters of the other ID are kept.
    d->pending.otherId = otherId.left(20);
    d->pending.code = code;
}

void TWorkRequestSave::clearPendingRelation()
{
    d->pending = TPendingRelation();
}

const TQuilChangeHistory::Values &TWorkRequestSave::beforeEditValues() const
{
    return d->beforeEdit;
}

void TWorkRequestSave::setDetailChanged(DetailTable table, bool changed)
{
    d->detail[table] = changed;
}

bool TWorkRequestSave::detailChanged(DetailTable table) const
{
    return d->detail[table];
}

bool TWorkRequestSave::anyDetailChanged() const
{
    // True when any of the three detail tables changed.
    return d->detail[Notes] || d->detail[Relations] || d->detail[Attachments];
}

void TWorkRequestSave::clearDetailChanged()
{
    d->clearDetail();
}

bool TWorkRequestSave::inSave() const
{
    return d->inSave;
}

bool TWorkRequestSave::savePressed() const
{
    return d->savePressed;
}

void TWorkRequestSave::setSavePressed(bool pressed)
{
    d->savePressed = pressed;
}

bool TWorkRequestSave::suppressChecks() const
{
    return d->suppressChecks;
}

void TWorkRequestSave::setSuppressChecks(bool suppress)
{
    d->suppressChecks = suppress;
}

void TWorkRequestSave::noteSetByProgram(const QString &field)
{
    // Without rules this does nothing.
    if (d->env.rules)
        d->env.rules->NoteSetByProgram(&d->ds, field);
}
