#pragma once

#include "core/message_box.h"

#include <QString>

#include <functional>
#include <optional>

class TQuilLookupCache;
class TQuilTableCache;
namespace Engine {
class Field;
}

// What an entry control offers the value check: the combo shows the value in
// the table's spelling once it is accepted. The lookup combo implements it;
// the check knows no widget.
class TLookupValueControl
{
public:
    virtual ~TLookupValueControl() = default;
    virtual void showStoredSpelling(const QString &storedText) = 0;
};

// Checking a typed value against its lookup table (CheckValue), as the entry
// controls and the field rules do before a save:
//   0 accepted (respelled as stored: "urgent" becomes "Urgent")
//   1 not in the list
//   4 inactive (accepted after all when the field held that value before)
// With a control the "Bad Value" box then asks what to do, and its answer is
// returned:
//   2 quick add: the value was added (or another user had just added it)
//   3 Setup: the caller opens the lookup editor on the table
//   5 make active: the value was made active
// Cancel answers 1 or 4 again; so does a quick add or make active that was
// refused (the refusal has been reported). "Quick Add", "Make Active" and
// "Setup" are offered only to users whose level reaches the table's access
// level. The control's text is then replaced by the stored spelling whenever
// the value ends accepted.
//
// A name that is no lookup table, and an empty value, are accepted: there is
// nothing to check them against.
namespace LookupValueCheck {

enum Code { Accepted = 0, NotInList = 1, QuickAdded = 2, OpenEditor = 3, Inactive = 4, MadeActive = 5 };
// The box's Help button, which shows help and asks again.
constexpr int HelpAnswer = 9;

// Whether a code leaves the value usable as it now stands.
inline bool isAccepted(int code)
{
    return code == Accepted || code == QuickAdded || code == MadeActive;
}

struct TRequest
{
    QString lookupName;
    QString value;
    // The field's value before this edit: an inactive value that was already
    // there may stay.
    QString previousValue;
    // With a control the bad-value box decides; without one the code is returned.
    TLookupValueControl *control = nullptr;
    // The user's permission level; the logged-in user's when not given.
    std::optional<int> userLevel;
    // Shows help for the box (its Help button); the box asks again afterwards.
    std::function<void()> showHelp;
};

// The "Bad Value" box for a value missing from (code 1) or inactive in
// (code 4) the list labelled `listName`.
MessageBoxRequest badValueBox(const QString &listName, const QString &value, int code, bool mayChangeTable);

// The check. `storedText`, when given, receives the value in the table's
// spelling when it ends accepted.
int check(TQuilLookupCache &cache, const TRequest &request, QString *storedText = nullptr);

} // namespace LookupValueCheck

// The check as the controls call it: the field's value before the edit comes
// from the field (its dataset's original value while editing).
int CheckValue(TQuilLookupCache &cache, const QString &lookupName, const Engine::Field *field,
               TLookupValueControl *control, const QString &value);
