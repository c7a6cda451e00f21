// What the running process has used, and the switch that keeps a run's
// standard output for one listing.
//
//   PlatProcessUsage u;
//   if (PlatProcess_GetUsage(&u)) ... u.cpuSeconds, u.maxResidentBytes
#pragma once
#include <cstdint>

struct PlatProcessUsage {
  double cpuSeconds = 0.0;        // user and system time of every thread
  uint64_t maxResidentBytes = 0;  // the peak resident set size
};
// From getrusage(RUSAGE_SELF); false (and zeros) when it fails or out is null.
bool PlatProcess_GetUsage(PlatProcessUsage* out);

// While muted, PlatSys_WriteStdout writes nothing (from any thread);
// standard error is never muted.
void PlatSys_SetStdoutMuted(bool muted);
bool PlatSys_StdoutMuted();
