#pragma once

#include <QString>

#include <exception>
#include <functional>

struct TInstallAdvice;

// The application's last word on an error that nothing else handled. Database
// engine errors are told apart by their first code: a missing driver gets the
// install advice and ends the program, a record another user deleted is
// reported and otherwise ignored, an out-of-date index offers the repair and
// ends; any other error gets the standard box. Before start-up has finished
// every unhandled error ends the program after a closing box.
namespace ErrorReaction {

enum class Action {
    ClientInstall,   // the install advice for the client's own driver; ends
    SqlClientBox,    // "Database Installation Error" for the SQL client; ends
    SqlClientDialog, // the install advice for the SQL client; ends
    RecordDeleted,   // "Record Deleted"; handled
    IndexRepair,     // the index repair question; ends
    StandardBox,     // the error's own message
};

// `code` is the engine error's first code, 0 for other errors.
Action classify(int code, bool sqlMode);
// Whether the program ends after the action (the standard box ends it only during start-up).
bool endsProgram(Action action, bool startupFinished);

struct Context
{
    bool sqlMode = false;
    int driverType = 0;
    bool startupFinished = false;
    QString serverDirectory;
    QString settingsFile;
    // Shows the install advice; without it the advice goes through the message box.
    std::function<void(const TInstallAdvice &)> showInstallAdvice;
    // The detail window's reaction to a record that is gone (cancel or refresh).
    std::function<void()> recordDeleted;
};

// Reports the error; true when the program must end.
bool handle(const std::exception &error, const Context &context);
// The same for an error of unknown type.
bool handleUnknown(const Context &context);

} // namespace ErrorReaction
