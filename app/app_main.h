// The spine of the program: single-instance lock, command line, platform
// start-up, the engine and game phases, the main loop and the release order.
#pragma once
#include <cstdint>

// The process entry (the original's WinMain): returns the exit code.
int32_t App_Main(int argc, char** argv);
