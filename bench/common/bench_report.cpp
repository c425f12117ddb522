/*
 * Formats benchmark results as BENCH lines on stdout and progress text on stderr, flushing each
 * line at once so the two streams stay in step when piped.
 */
#include "common/bench_report.h"

#include <cstdio>

namespace BenchReport {

QString backendLabel(Engine::Backend backend)
{
    return Engine::backendName(backend).toLower();
}

void printRatio(const QString &caseName, Engine::Backend backend, const QString &baselineName, double baselineMs,
                const QString &measuredName, double measuredMs)
{
    // Two decimals hide a ratio far below 1 (a cached count): then more are shown.
    const double ratio = baselineMs > 0 ? measuredMs / baselineMs : 0.0;
    // A ratio of 0.025 prints as 0.0250 instead of 0.03, and 1.37 stays 1.37; a zero baseline
    // gives ratio 0, printed with two decimals as 0.00.
    const int decimals = ratio > 0 && ratio < 0.1 ? 4 : 2;
    const QString line = QStringLiteral("BENCH %1 %2 ratio=%3 %4=%5 %6=%7")
                             .arg(caseName, backendLabel(backend))
                             .arg(ratio, 0, 'f', decimals)
                             .arg(baselineName)
                             .arg(baselineMs, 0, 'f', 1)
                             .arg(measuredName)
                             .arg(measuredMs, 0, 'f', 1);
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

void printFigure(const QString &caseName, Engine::Backend backend, const QString &figureName, double value)
{
    // Unlike printRatio, the value always has exactly one decimal.
    std::printf("BENCH %s %s %s=%.1f\n", qPrintable(caseName), qPrintable(backendLabel(backend)),
                qPrintable(figureName), value);
    std::fflush(stdout);
}

void progress(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::fflush(stderr);
}

} // namespace BenchReport
