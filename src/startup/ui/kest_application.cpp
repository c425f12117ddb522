/*
 * Routes exceptions that escape an event handler, and those start-up catches itself, through
 * ErrorReaction with a context copied from startupState(). When the reaction says the program must
 * end, an end with exit code 1 is requested.
 */
#include "startup/ui/kest_application.h"

#include "core/startup_state.h"
#include "startup/error_reaction.h"
#include "startup/termination.h"

KestApplication::KestApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

KestApplication *KestApplication::instance()
{
    return qobject_cast<KestApplication *>(QCoreApplication::instance());
}

template<typename Report>
bool KestApplication::report(Report &&run)
{
    // Runs before the reaction, so the hook can move the splash window out of the way of any box
    // the reaction shows.
    if (beforeReport)
        beforeReport();
    const TStartupState &s = startupState();
    ErrorReaction::Context context;
    context.sqlMode = s.sqlMode;
    context.driverType = s.driverType;
    context.startupFinished = s.startupFinished;
    context.serverDirectory = s.serverDirectory;
    context.settingsFile = s.systemSettingsFile;
    context.showInstallAdvice = showInstallAdvice;
    const bool ends = run(context);
    if (ends)
        KestTermination::request(1);
    return ends;
}

bool KestApplication::reportError(const std::exception &error)
{
    return report([&](const ErrorReaction::Context &context) { return ErrorReaction::handle(error, context); });
}

bool KestApplication::reportUnknownError()
{
    return report([](const ErrorReaction::Context &context) { return ErrorReaction::handleUnknown(context); });
}

bool KestApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        reportError(error);
    } catch (...) {
        reportUnknownError();
    }
    // After a reported exception the event counts as not handled; whether the program ends was
    // already decided by the reaction.
    return false;
}
