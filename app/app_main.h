// The spine of the program: single-instance lock, command line, platform
// start-up, the engine and game phases, the main loop and the release order.
#pragma once
#include <cstdint>

// The process entry: returns the exit code (0, or -3 after a fatal device
// error). A second instance returns 0 at once; a failed start-up returns
// non-zero with its reason on standard error.
int32_t App_Main(int argc, char** argv);

// Start-up steps, in the order App_Main runs them.
bool App_SetWorkingDirectory();
void App_ReadWindowOptions();
bool App_InitPlatform();

// Set by "-RV6xx"; read by the water renderer.
bool App_RV6xxWorkaround();

// Hook points filled by later subsystems at start-up.
using AppCrashFilterInstaller = void (*)();
void App_SetCrashFilterInstaller(AppCrashFilterInstaller fn);
// Receives the lines of "-exec=FILE", one per frame (the console executes them).
using AppLineSink = void (*)(const char* line);
void App_SetExecLineSink(AppLineSink sink);
// A frame presented by a blocking loop inside a frame of the main loop (a
// full-screen movie): the headless run counts it as one of its frames, so
// -frames, -input and -shot see it as they see the main loop's. Nothing
// outside the main loop. `seconds` is the time the frame stands for: a
// fixed-step run renders that much sound after it, as the main loop does
// after each of its steps.
void App_BlockingFrameShown(float seconds);
