#pragma once

#include "platform/engine/driver.h"

#include <QString>

// The figures scripts/bench prints and people compare, one line each:
//   BENCH <case> <backend> ratio=<engine/raw> raw_ms=<x> engine_ms=<y>
//   BENCH scan_memory <backend> peak_mb=<z>
namespace BenchReport {

QString backendLabel(Engine::Backend backend);
void printCase(const QString &caseName, Engine::Backend backend, double rawMs, double engineMs);
void printScanMemory(Engine::Backend backend, double peakMb);
// Progress and warnings go to stderr, apart from the figures.
void progress(const QString &text);

} // namespace BenchReport
