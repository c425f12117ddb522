/*
 * Gives the final reaction to an unhandled error. handle finds the error's kind and code, classify
 * maps the code to an action, react shows the matching box or install advice and runs the
 * record-deleted hook or the repair, and endsProgram decides from the action and start-up state
 * whether the program must end.
 */
#include "startup/error_reaction.h"

#include "core/admin_launcher.h"
#include "core/kest_error.h"
#include "core/message_box.h"
#include "core/startup_state.h"
#include "core/trace.h"
#include "platform/engine/engine_error.h"
#include "startup/install_advice.h"

namespace ErrorReaction {

namespace E = Engine::ErrorCode;

Action classify(int code, bool sqlMode)
{
    switch (code) {
    case E::EngineMissing:
    case E::EngineNotInstalled:
    case E::DriverNotInstalled:
    // These numeric codes are matched as they stand; 0x210A depends on the SQL mode.
    case 0x220B:
        return Action::ClientInstall;
    case 0x210A:
        return sqlMode ? Action::SqlClientBox : Action::ClientInstall;
    case E::RecordDeleted:
    case E::RecordNotFound:
    case E::KeyDeleted:
    case E::LockedRecordDeleted:
        return Action::RecordDeleted;
    case E::IndexOutOfDate:
        return Action::IndexRepair;
    case E::SqlClientMissing:
    case E::SqlClientMissing2:
        return Action::SqlClientDialog;
    // Code 0, used for all non-engine errors, always falls here.
    default:
        return Action::StandardBox;
    }
}

bool endsProgram(Action action, bool startupFinished)
{
    switch (action) {
    // A deleted record never ends the program; the standard box ends it only before start-up has
    // finished; every other action ends it.
    case Action::RecordDeleted:
        return false;
    case Action::StandardBox:
        return !startupFinished;
    default:
        return true;
    }
}

namespace {

void showAdvice(const TInstallAdvice &advice, const Context &context)
{
    // The hook lets a window show the advice in its own way; without it a stop box shows the title
    // and text.
    if (context.showInstallAdvice)
        context.showInstallAdvice(advice);
    else
        messageBox(advice.title, advice.text, MsgIconStop);
}

bool react(const QString &message, int code, const Context &context)
{
    trace(QStringLiteral("Database Error"), message);
    if (code != 0)
        trace(QStringLiteral("Database Error"), QStringLiteral("Error Code: %1").arg(code, 0, 16));
    const Action action = classify(code, context.sqlMode);
    switch (action) {
    case Action::ClientInstall:
        showAdvice(TInstallAdvice::client(), context);
        break;
    case Action::SqlClientDialog:
        showAdvice(TInstallAdvice::sqlClient(context.driverType), context);
        break;
    case Action::SqlClientBox:
        messageBox(QStringLiteral("Database Installation Error"),
                   QStringLiteral("Please make certain that the ") + driverDisplayName(context.driverType)
                       + QStringLiteral("\rclient software is properly installed."),
                   MsgIconStop);
        break;
    case Action::RecordDeleted:
        messageBox(QStringLiteral("Record Deleted"),
                   message + QStringLiteral("\r\rError Code: ") + Engine::EngineError::codeText(code), MsgIconStop);
        // The hook runs after the box is closed.
        if (context.recordDeleted)
            context.recordDeleted();
        break;
    case Action::IndexRepair:
        if (messageBox(QStringLiteral("Cannot Open Database"),
                       QStringLiteral("Table indexes are out of date:: \r\n") + message
                           + QStringLiteral("\r\n\r\nWould you like to repair the errors?"),
                       MsgIconQuestion, MsgButtons::YesNo)
            == IdYes) {
            // The repair is started only on Yes; the program still ends either way.
            AdminLauncher::start(context.serverDirectory, context.settingsFile, 2, QStringLiteral("/Repair"));
        }
        break;
    case Action::StandardBox:
        messageBox(KestTitles::Application, message, MsgIconStop);
        break;
    }
    const bool ends = endsProgram(action, context.startupFinished);
    // Only the standard box gets a closing box; the other ending actions have already said why.
    if (ends && action == Action::StandardBox)
        messageBox(KestTitles::Application + QStringLiteral(" Closing"), QStringLiteral("  The program cannot continue."),
                   MsgIconStop);
    return ends;
}

} // namespace

bool handle(const std::exception &error, const Context &context)
{
    // Engine errors are tested first, so their code drives the action; KestError and other
    // exceptions pass code 0 and get the standard box.
    if (const auto *engine = dynamic_cast<const Engine::EngineError *>(&error))
        return react(engine->message(), engine->code(), context);
    if (const auto *kest = dynamic_cast<const KestError *>(&error))
        return react(kest->message(), 0, context);
    // what() is decoded with the local 8-bit encoding.
    return react(QString::fromLocal8Bit(error.what()), 0, context);
}

bool handleUnknown(const Context &context)
{
    // With code 0 this ends the program only before start-up has finished.
    return react(QStringLiteral("Unknown error."), 0, context);
}

} // namespace ErrorReaction
