// The component library of the original platform, as the system module
// keeps it: the audio engine is made after it is initialised on the thread
// (apartment-threaded) and it is released at shutdown. The stand-in counts
// the initialisations still open in the process.
#pragma once
#include <cstdint>

int32_t PlatSys_ComInitialize();  // 0 success (1: already initialised)
void PlatSys_ComUninitialize();
int32_t PlatSys_ComOpenCount();
