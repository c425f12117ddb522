/*
 * Checks a typed value against its lookup table and, when a control is present, shows the Bad
 * Value box until an answer settles a result code. check looks the value up without regard to
 * case. It accepts an active value, or an inactive one equal to the field's previous value;
 * otherwise the code is NotInList or Inactive. The box's Quick Add and Make Active answers go to
 * LookupValueWrites through quickAdd and makeActive, which map each write outcome to a code and
 * report refusals. TAcceptance carries an accepted spelling to the control and to the caller's
 * storedText.
 */
#include "mainview/check_value.h"

#include "access/permission.h"
#include "core/trace.h"
#include "mainview/folded_key.h"
#include "mainview/lookup_value_writes.h"
#include "mainview/quil_lookup_cache.h"
#include "mainview/quil_table_cache.h"
#include "platform/engine/dataset.h"
#include "platform/engine/field.h"

namespace LookupValueCheck {

namespace {

using LookupValueWrites::Outcome;

const QString CannotAddValue = QStringLiteral("Cannot Add Value");
const QString CannotMakeActive = QStringLiteral("Cannot Make Active");

struct TAcceptance
{
    TLookupValueControl *control;
    QString *storedText;

    // Either pointer may be null; each target that is present receives the stored spelling.
    void operator()(const QString &stored) const
    {
        if (control)
            control->showStoredSpelling(stored);
        if (storedText)
            *storedText = stored;
    }
};

// Written, or already present and active, both count as added. Present but inactive is reported
// and answers Inactive. Gone or failed falls through to the trace and error box and answers
// NotInList.
int quickAdd(TQuilTableCache &table, const QString &value, const TAcceptance &accept)
{
    const LookupValueWrites::TResult result = LookupValueWrites::quickAdd(table, value);
    switch (result.outcome) {
    case Outcome::Written:
    case Outcome::ExistsActive:
        accept(result.storedText);
        return QuickAdded;
    case Outcome::ExistsInactive:
        messageBox(CannotAddValue, value + QStringLiteral(" has been archvived by another user."), MsgIconStop);
        return Inactive;
    case Outcome::Gone:
    case Outcome::Failed:
        break;
    }
    trace(QStringLiteral("Cannot Quick Add"), value + QStringLiteral(": ") + result.error);
    messageBox(CannotAddValue, QStringLiteral("Could not add value: ") + value + QStringLiteral("\r\r") + result.error,
               MsgIconStop);
    return NotInList;
}

// Written answers MadeActive. ExistsActive and Gone share one message because the row changed
// under the user; Gone then answers NotInList, while ExistsActive accepts the stored spelling and
// answers Accepted. ExistsInactive and Failed are traced, reported and answer Inactive.
int makeActive(TQuilTableCache &table, const QString &value, const TAcceptance &accept)
{
    const LookupValueWrites::TResult result = LookupValueWrites::makeActive(table, value);
    switch (result.outcome) {
    case Outcome::Written:
        accept(result.storedText);
        return MadeActive;
    case Outcome::ExistsActive:
    case Outcome::Gone:
        messageBox(CannotMakeActive, value + QStringLiteral(" has been made active or deleted by another user."),
                   MsgIconStop);
        if (result.outcome == Outcome::Gone)
            return NotInList;
        accept(result.storedText);
        return Accepted;
    case Outcome::ExistsInactive:
    case Outcome::Failed:
        break;
    }
    trace(QStringLiteral("Cannot Make Active"), value + QStringLiteral(": ") + result.error);
    messageBox(CannotMakeActive,
               QStringLiteral("Cannot  make value active: ") + value + QStringLiteral("\r\r") + result.error,
               MsgIconStop);
    return Inactive;
}

} // namespace

// With mayChangeTable the buttons are Quick Add or Make Active, Setup, Cancel and Help, so cancel
// is index 2; without it they are Cancel and Help, and cancel is 0. Cancel answers the original
// code, so dismissing the box gives back 1 or 4.
MessageBoxRequest badValueBox(const QString &listName, const QString &value, int code, bool mayChangeTable)
{
    const bool missing = code == NotInList;
    const QString caption = listName + (missing ? QStringLiteral(" Not Found") : QStringLiteral(" Is Inactive"));
    const QString text = missing
        ? u'\'' + value + QStringLiteral("' is not in the '") + listName + QStringLiteral("' list.")
        : u'\'' + value + QStringLiteral("' is inactive and can no longer be used in the '") + listName
            + QStringLiteral("' list.");
    QList<MessageBoxButton> buttons;
    if (mayChangeTable) {
        buttons << (missing ? MessageBoxButton{QStringLiteral("Quick Add"), QuickAdded}
                            : MessageBoxButton{QStringLiteral("Make Active"), MadeActive})
                << MessageBoxButton{QStringLiteral("Setup"), OpenEditor};
    }
    // Enter and Escape both cancel: nothing is written by a stray key.
    const int cancel = int(buttons.size());
    buttons << MessageBoxButton{QStringLiteral("Cancel"), code} << MessageBoxButton{QStringLiteral("Help"), HelpAnswer};
    MessageBoxRequest request(caption, text, MsgIconWarning, buttons, cancel);
    request.escapeButton = cancel;
    return request;
}

int check(TQuilLookupCache &cache, const TRequest &request, QString *storedText)
{
    const QString &value = request.value;
    if (value.isEmpty())
        return Accepted;
    TQuilTableCache *table = cache.CacheFor(request.lookupName);
    if (!table)
        return Accepted;
    const TAcceptance accept{request.control, storedText};

    table->EnsureCurrent();
    // The stored spelling is fetched only for whoever shows or keeps it.
    QString stored;
    const bool wantSpelling = request.control || storedText;
    // A negative state means not found; 0 counts as active, and any other non-negative state as
    // inactive.
    const int state = table->findValue(value, wantSpelling ? &stored : nullptr);
    int code = NotInList;
    if (state >= 0) {
        // An inactive value equal, case aside, to the previous value may stay: a record that held
        // "Old" and is saved as "old" is accepted. An empty previous value never matches.
        const bool keptAsItWas = !request.previousValue.isEmpty() && FoldedText::equal(request.previousValue, value);
        if (state == 0 || keptAsItWas) {
            if (wantSpelling)
                accept(stored);
            return Accepted;
        }
        code = Inactive;
    }
    // Without a control no box is shown and the code returns at once.
    if (!request.control)
        return code;

    // An explicit userLevel wins over the logged-in user's level from quilPermission.
    const bool mayChange = table->MayEdit(request.userLevel.value_or(quilPermission().level()));
    // Only a Help answer repeats the box; every other answer returns.
    for (;;) {
        const MessageBoxResult answer = messageBox(badValueBox(table->DisplayLabel(), value, code, mayChange));
        if (answer.code == HelpAnswer) {
            if (request.showHelp)
                request.showHelp();
            continue;
        }
        // Without change rights only Cancel and Help are offered, so any other answer returns the
        // original code.
        if (!mayChange)
            return code;
        // A write button counts only when it matches the code; otherwise the answer falls through
        // to the plain code.
        if (answer.code == QuickAdded && code == NotInList)
            return quickAdd(*table, value, accept);
        if (answer.code == MadeActive && code == Inactive)
            return makeActive(*table, value, accept);
        if (answer.code == OpenEditor)
            return OpenEditor;
        return code;
    }
}

} // namespace LookupValueCheck

// While the dataset is editing and the field is not calculated, previousValue is the value before
// this edit; otherwise it is the field's current text. With no field it stays empty, so an
// inactive value is never kept.
int CheckValue(TQuilLookupCache &cache, const QString &lookupName, const Engine::Field *field,
               TLookupValueControl *control, const QString &value)
{
    LookupValueCheck::TRequest request;
    request.lookupName = lookupName;
    request.value = value;
    request.control = control;
    if (field) {
        const Engine::Dataset *dataset = field->dataset();
        request.previousValue = dataset && dataset->isEditing() && !field->isCalculated()
            ? dataset->originalValue(field->index()).toString()
            : field->asString();
    }
    return LookupValueCheck::check(cache, request);
}
