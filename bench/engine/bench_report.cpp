/*
 * Prints the benchmark's result lines to stdout and progress text to stderr, flushing after each
 * line so the two streams appear in the order written.
 */
#include "bench_report.h"

#include <cstdio>

namespace BenchReport {

QString backendLabel(Engine::Backend backend)
{
    return Engine::backendName(backend).toLower();
}

void printCase(const QString &caseName, Engine::Backend backend, double rawMs, double engineMs)
{
    // The ratio is engine over raw with two decimals, or 0.00 when the raw time is zero or less;
    // raw 200 ms and engine 250 ms give ratio=1.25.
    const QString line = QStringLiteral("BENCH %1 %2 ratio=%3 raw_ms=%4 engine_ms=%5")
                             .arg(caseName, backendLabel(backend))
                             .arg(rawMs > 0 ? engineMs / rawMs : 0.0, 0, 'f', 2)
                             .arg(rawMs, 0, 'f', 1)
                             .arg(engineMs, 0, 'f', 1);
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

void printScanMemory(Engine::Backend backend, double peakMb)
{
    std::printf("BENCH scan_memory %s peak_mb=%.1f\n", qPrintable(backendLabel(backend)), peakMb);
    std::fflush(stdout);
}

void progress(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::fflush(stderr);
}

} // namespace BenchReport
