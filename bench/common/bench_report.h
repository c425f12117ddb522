#pragma once

#include "platform/engine/driver.h"

#include <QString>

// The figures scripts/bench prints and people compare, one line each:
//   BENCH <case> <backend> ratio=<measured/baseline> <baseline>=<x> <measured>=<y>
//   BENCH <case> <backend> <figure>=<z>
// The engine benchmark names its sides raw_ms and engine_ms, the record-set
// benchmark raw_ms and kest_ms.
namespace BenchReport {

QString backendLabel(Engine::Backend backend);
// Milliseconds of two sides of one case; the ratio is measured / baseline.
void printRatio(const QString &caseName, Engine::Backend backend, const QString &baselineName, double baselineMs,
                const QString &measuredName, double measuredMs);
// A single figure (memory), with one decimal.
void printFigure(const QString &caseName, Engine::Backend backend, const QString &figureName, double value);
// Progress and warnings go to stderr, apart from the figures.
void progress(const QString &text);

} // namespace BenchReport
