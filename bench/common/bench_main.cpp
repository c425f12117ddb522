/*
 * Runs the work and maps its outcome to an exit code, printing the message of an EngineError or
 * any std::exception as "program: message" on stderr.
 */
#include "common/bench_main.h"

#include "platform/engine/engine_error.h"

#include <cstdio>
#include <stdexcept>

int runReportingFailures(const char *program, const std::function<void()> &work)
{
    try {
        work();
    } catch (const Engine::EngineError &failure) {
        std::fprintf(stderr, "%s: %s\n", program, qPrintable(failure.message()));
        return 1;
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "%s: %s\n", program, failure.what());
        return 1;
    }
    return 0;
}
