// The checks and stamps of a work request's save, and what its post errors ask.

#include "core/day_number.h"
#include "core/message_box.h"
#include "core/trace.h"
#include "database/catalog.h"
#include "detail/rules.h"
#include "detail/work_data.h"
#include "detail/work_request_save_p.h"
#include "detail/work_request_tree_checks.h"
#include "platform/engine/dataset.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/field.h"

using Engine::DataAction;
using Engine::DatasetState;
using Engine::EngineError;
using Engine::Field;
namespace ErrorCode = Engine::ErrorCode;

namespace {

bool isEmptyValue(const Field *field)
{
    return !field || field->isNull() || field->asString().isEmpty();
}

} // namespace

bool TWorkRequestSave::Private::checks(bool inserting)
{
    const TFieldNames &f = env.catalog->fields();

    // Required fields: the first one missing, its page shown and focused.
    if (env.rules && env.rules->CheckRequired(&ds)) {
        setStatusText(QString());
        if (view.showRequiredField)
            view.showRequiredField(env.rules->MissingField());
        abort(QStringLiteral("Required Field"), env.rules->Message(), MsgIconStop);
    }
    // A field the rules protect from this user, changed all the same.
    if (env.rules)
        if (const auto change = env.rules->CheckProtected(&ds))
            abort(change->title, change->message, MsgIconStop);
    // Lookup values: the window opens the list of the first bad one.
    if (view.checkLookupValues && !view.checkLookupValues())
        abortQuietly();

    // Closed or open, as the status says; Closed_ follows it at once.
    const bool closing = isClosedStatus(text(f.status));
    // It stays in the record when the save stops: noted as the program's, so
    // the next attempt does not take it for the user's change.
    stamp(f.closed, closing ? 1 : 0);

    const qint64 id = ds.fieldCount() && !ds.field(0)->isNull() ? ds.field(0)->asInteger() : 0;
    using Check = std::optional<WorkRequestTreeChecks::TFailure> (*)(TWorkData &, qint64,
                                                                      const WorkRequestTreeChecks::IsClosedStatus &);
    const auto treeCheck = [&](Check check, const QString &failureCaption) {
        if (!env.workData || id <= 0)
            return;
        std::optional<WorkRequestTreeChecks::TFailure> failure;
        try {
            failure = check(*env.workData, id, [this](const QString &status) { return isClosedStatus(status); });
        } catch (const KestError &error) {
            // An error while walking the tree counts as a failed check.
            failure = WorkRequestTreeChecks::TFailure{failureCaption, error.message()};
        }
        if (failure)
            abort(failure->caption, failure->text, MsgIconStop);
    };

    if (!closing) {
        // Reopening under a closed parent is refused (a new item has none yet).
        if (!inserting)
            treeCheck(&WorkRequestTreeChecks::opening, QStringLiteral("Cannot Open"));
    } else if (isOnForm(f.closedBy)) {
        // Only the assigned closer and administrators close, or edit what is closed.
        const QString closer = text(f.closedBy);
        if (closer.compare(login(), Qt::CaseInsensitive) != 0 && level() < 1) {
            if (wasClosed)
                abort(QStringLiteral("Cannot Edit"),
                      QStringLiteral("Only the closer and administrators can edit a closed record."), MsgIconStop);
            abort(QStringLiteral("Cannot Close"),
                  QStringLiteral("You must be the assigned closer or an administrator to close."), MsgIconStop);
        }
        treeCheck(&WorkRequestTreeChecks::closing, QStringLiteral("Cannot Close"));
    }

    // Owner and co-owner must differ (exactly: "abc" and "ABC" are two people).
    if (isOnForm(f.coOwner)) {
        const QString owner = text(f.owner);
        const QString coOwner = text(f.coOwner);
        if (!owner.isEmpty() && owner == coOwner) {
            const Field *ownerField = field(f.owner);
            const Field *coOwnerField = field(f.coOwner);
            const QString coOwnerLabel = coOwnerField->displayLabel();
            const QString question = coOwnerLabel + QStringLiteral(" cannot be equal to ") + ownerField->displayLabel()
                                     + QStringLiteral(".") + QStringLiteral("\r\r") + QStringLiteral("Clear '")
                                     + coOwner + QStringLiteral("' from the ") + coOwnerLabel + QStringLiteral(" field?");
            if (messageBox(QStringLiteral("Duplicate Assignment"), question, MsgIconQuestion, MsgButtons::OkCancel)
                != IdOk)
                abortQuietly();
            stamp(f.coOwner, QVariant());
        }
    }
    return closing;
}

void TWorkRequestSave::Private::stamps(const QDateTime &stampTime, bool inserting, bool closing)
{
    const TFieldNames &f = env.catalog->fields();
    const double now = DayNumber::fromDateTime(stampTime);
    const QString user = login();

    if (!closing) {
        if (!isEmptyValue(field(f.closeDate)))
            stamp(f.closeDate, QVariant());
    } else {
        if (isEmptyValue(field(f.closeDate)))
            stamp(f.closeDate, now);
        if (isEmptyValue(field(f.closedBy)))
            stamp(f.closedBy, user);
    }
    if (inserting) {
        stamp(f.openDate, now);
        stamp(f.createDate, now);
    }

    // A memo's first writer and date: cleared with the memo, kept while it has text.
    bool memoAuthorChanged = false;
    const auto memoAuthor = [&](const QString &memo, const QString &author, const QString &date) {
        const Field *memoField = field(memo);
        if (!memoField)
            return;
        const bool hasAuthor = !isEmptyValue(field(author));
        if (isEmptyValue(memoField) && hasAuthor) {
            stamp(author, QVariant());
            stamp(date, QVariant());
            memoAuthorChanged = true;
        } else if (!isEmptyValue(memoField) && !hasAuthor) {
            stamp(author, user);
            stamp(date, now);
            memoAuthorChanged = true;
        }
    };
    memoAuthor(f.resolution, f.resAuthor, f.resUpdate);
    memoAuthor(f.description, f.descAuthor, f.descDate);

    if (memoAuthorChanged || detail[Notes] || detail[Relations] || detail[Attachments] || ds.isModified()) {
        stamp(f.updated, now);
        stamp(f.updatedBy, user);
    }
}

bool TWorkRequestSave::Private::idIsNumber() const
{
    if (!ds.fieldCount())
        return false;
    const Field *id = ds.field(0);
    const Engine::FieldType type =
        env.catalog->fieldType(env.catalog->tableName(CatalogTable::Log), id->fieldName(), id->dataType());
    return type == Engine::FieldType::Integer || type == Engine::FieldType::BCD;
}

void TWorkRequestSave::Private::cancelAfterError()
{
    try {
        ds.cancel();
        // Show what the record holds now (the other user's values), or move
        // on when it is gone.
        ds.refresh();
    } catch (const KestError &error) {
        trace(QStringLiteral("Save"), QStringLiteral("re-reading after a post error: ") + error.message());
    }
}

DataAction TWorkRequestSave::Private::postError(const EngineError &error)
{
    const auto earlier = [&] {
        return earlierPostError ? earlierPostError(ds, error) : DataAction::Fail;
    };
    if (!idIsNumber()) {
        saveEnded();
        return earlier();
    }
    switch (error.code()) {
    case ErrorCode::KeyViolation:
        // Another client saved this number meanwhile: the next free one.
        if (number.numbers(ds))
            return number.nextNumber(ds);
        break;
    case ErrorCode::RecordDeleted:
    case ErrorCode::RecordNotFound:
    case ErrorCode::KeyDeleted:
    case ErrorCode::LockedRecordDeleted:
        saveEnded();
        if (view.restoreToolbar)
            view.restoreToolbar();
        messageBox(QStringLiteral("Record Deleted"), error.message(), MsgIconStop);
        cancelAfterError();
        return DataAction::Abort;
    case ErrorCode::RecordChanged: {
        if (view.restoreToolbar)
            view.restoreToolbar();
        const QString question = error.message() + QStringLiteral("\r\r")
                                 + QStringLiteral("If you save these changes, the other user's changes may be lost.")
                                 + QStringLiteral("\r\r")
                                 + QStringLiteral("It is better to cancel your edits and reapply them.")
                                 + QStringLiteral("\r\r") + QStringLiteral("Would you like to cancel your changes?");
        if (messageBox(QStringLiteral("Record Changed"), question, MsgIconStop, MsgButtons::YesNo) == IdYes) {
            saveEnded();
            cancelAfterError();
            return DataAction::Abort;
        }
        return DataAction::RetryOverwriting;
    }
    default:
        break;
    }
    saveEnded();
    if (view.restoreToolbar)
        view.restoreToolbar();
    return earlier();
}
