/*
 * Keeps the process-wide end request in two file-local values: request() sets them, requested()
 * and exitCode() read them, and reset() clears them.
 */
#include "startup/termination.h"

#include "core/trace.h"

#include <QCoreApplication>

namespace KestTermination {

namespace {
bool g_requested = false;
int g_exitCode = 0;
} // namespace

void request(int exitCode)
{
    // Only the first request sets the code, so request(0) after request(1) still exits with 1.
    if (!g_requested) {
        g_requested = true;
        g_exitCode = exitCode;
        trace(QStringLiteral("Terminate"), QStringLiteral("Exit code %1").arg(exitCode));
    }
    QCoreApplication::exit(g_exitCode);
}

bool requested()
{
    return g_requested;
}

int exitCode()
{
    return g_exitCode;
}

void reset()
{
    g_requested = false;
    g_exitCode = 0;
}

} // namespace KestTermination
