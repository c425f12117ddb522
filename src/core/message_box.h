#pragma once

#include <QString>

#include <functional>

// The one message-box routine of the system: a caption, a text, an icon kind
// and a button set, answered with one of the classic result codes. The core
// only dispatches: the program installs a presenter (widgets, or the console
// for tools), tests install a recorder, and end-to-end runs answer through the
// automation file named by KEST_AUTOMATION.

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

struct MessageBoxRequest
{
    QString caption;
    QString text;
    int icon = MsgIconInformation;
    MsgButtons buttons = MsgButtons::Ok;
    // The answer a user gets by pressing Enter: OK, or Yes where there is no OK.
    int defaultAnswer() const;
};

using MessageBoxPresenter = std::function<int(const MessageBoxRequest &)>;

int messageBox(const QString &caption, const QString &text, int icon = MsgIconInformation,
               MsgButtons buttons = MsgButtons::Ok);

// Installs the presenter used when no automation file is set; returns the previous one.
MessageBoxPresenter setMessageBoxPresenter(MessageBoxPresenter presenter);

// The automation file's line for a request: caption, a tab, the text with line
// breaks written as the two characters \r and \n.
QString automationLine(const MessageBoxRequest &request);
