#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The one message-box routine of the system: a caption, a text, an icon kind
// and a button set, answered with one of the classic result codes. The core
// only dispatches: the program installs a presenter (widgets, or the console
// for tools), tests install a recorder, and end-to-end runs answer through the
// automation file named by KEST_AUTOMATION.
//
// A box may also have buttons of its own ("Quick Add", "Setup", "Cancel"),
// each answering with the code its caller chose, and a check box ("Confirm
// Each Replacement") whose state when the box closed comes back with the answer.

enum MsgIcon { MsgIconStop = 1, MsgIconInformation = 2, MsgIconQuestion = 3, MsgIconWarning = 4 };

enum class MsgButtons { Ok, YesNo, OkCancel, YesNoCancel };

enum MsgResult {
    IdOk = 1,
    IdCancel = 2,
    IdAbort = 3,
    IdRetry = 4,
    IdIgnore = 5,
    IdYes = 6,
    IdNo = 7,
};

// A button as shown: its text ("&" marks the access key) and the code the box
// answers with when it is pressed.
struct MessageBoxButton
{
    QString text;
    int code = IdOk;

    bool operator==(const MessageBoxButton &) const = default;
};

struct MessageBoxRequest
{
    MessageBoxRequest() = default;
    MessageBoxRequest(const QString &boxCaption, const QString &boxText, int iconKind = MsgIconInformation,
                      MsgButtons buttonSet = MsgButtons::Ok)
        : caption(boxCaption), text(boxText), icon(iconKind), buttons(buttonSet) {}
    MessageBoxRequest(const QString &boxCaption, const QString &boxText, int iconKind,
                      const QList<MessageBoxButton> &ownButtons, int defaultAt = 0)
        : caption(boxCaption), text(boxText), icon(iconKind), namedButtons(ownButtons), defaultButton(defaultAt) {}

    QString caption;
    QString text;
    int icon = MsgIconInformation;
    MsgButtons buttons = MsgButtons::Ok;
    // Buttons of the caller's own, shown in this order in place of the set above.
    QList<MessageBoxButton> namedButtons;
    // The named button that Enter presses, by index; the first when out of range.
    int defaultButton = 0;
    // The named button that Escape and closing the box press, by index (see
    // escapeIndex for the choice when none is given).
    std::optional<int> escapeButton;
    // A check box below the text (none when the text is empty) and its state
    // when the box opens.
    QString checkBoxText;
    bool checkBoxChecked = false;

    bool hasNamedButtons() const { return !namedButtons.isEmpty(); }
    bool hasCheckBox() const { return !checkBoxText.isEmpty(); }
    // The buttons as shown: the named ones, or those of the standard set.
    QList<MessageBoxButton> shownButtons() const;
    // The button Enter presses (an index into the shown buttons): the default
    // named button, or OK, or Yes where there is no OK.
    qsizetype defaultIndex() const;
    int defaultAnswer() const;
    // The button Escape and closing the box press: the one given, else
    // "Cancel", else "No", else the only button; none when the box has to be
    // answered with one of its buttons.
    std::optional<qsizetype> escapeIndex() const;
    std::optional<int> escapeAnswer() const;
};

// What a box answered: the code of the button pressed and the check box's
// state when the box closed (its initial state when it has none).
struct MessageBoxResult
{
    int code = IdOk;
    bool checked = false;

    bool operator==(const MessageBoxResult &) const = default;
};

// An answer given before the box is shown (a recorder's queue, KEST_ANSWERS):
// a button's code and, when given, the state to leave the check box in.
struct MessageBoxAnswer
{
    // A plain code is an answer that leaves the check box as it is.
    MessageBoxAnswer(int answerCode) : code(answerCode) {}
    MessageBoxAnswer(int answerCode, bool checkBox) : code(answerCode), checked(checkBox) {}

    int code;
    std::optional<bool> checked;
};

using MessageBoxPresenter = std::function<MessageBoxResult(const MessageBoxRequest &)>;

int messageBox(const QString &caption, const QString &text, int icon = MsgIconInformation,
               MsgButtons buttons = MsgButtons::Ok);
// The full form: named buttons, a check box.
MessageBoxResult messageBox(const MessageBoxRequest &request);

// Installs the presenter used when no automation file is set; returns the previous one.
MessageBoxPresenter setMessageBoxPresenter(MessageBoxPresenter presenter);

// The result of a box answered in advance; the default result is the default
// button with the check box left as it opened.
MessageBoxResult answeredResult(const MessageBoxRequest &request, const MessageBoxAnswer &answer);
MessageBoxResult defaultResult(const MessageBoxRequest &request);

// The automation file's line for a request: caption, a tab, the text with line
// breaks written as the two characters \r and \n. A box with named buttons or
// a check box adds a tab and its buttons ("text=code" joined by "|", the
// default one marked "*"), and with a check box another tab and "[x] text" or
// "[ ] text" for its state when the box opens.
QString automationLine(const MessageBoxRequest &request);

// One entry of KEST_ANSWERS for this box: a code ("6"), or a button's text
// ("Quick Add", without regard to case or "&"), either optionally followed by
// ":1" or ":0" to tick or clear the check box. None when the entry answers no
// button of the box; a standard box takes any of the classic codes, as always.
std::optional<MessageBoxAnswer> parseAutomationAnswer(const QString &entry, const MessageBoxRequest &request);
