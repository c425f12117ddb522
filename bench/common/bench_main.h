#pragma once

#include <functional>

// Runs a benchmark's work and turns a failure into its message on stderr
// ("program: message") and exit code 1; 0 when the work ends normally.
int runReportingFailures(const char *program, const std::function<void()> &work);
