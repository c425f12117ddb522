#pragma once

// The process's peak resident memory (VmHWM), which Linux lets a process
// reset, so a single phase of a run can be measured.
namespace PeakMemory {

// Starts a new peak from the current resident size; false when the kernel refuses.
bool reset();
// The peak resident size since the last reset, in MB; 0 when unknown.
double peakMb();
// The resident size now (VmRSS), in MB; 0 when unknown.
double residentMb();

} // namespace PeakMemory
