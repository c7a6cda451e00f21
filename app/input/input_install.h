// Puts the input layer into the engine's phases: the program calls
// Input_Install once before the shell starts.
//
//   first init:  the devices (Input_CreateDevices)
//   second init: the device update and the context evaluation bound to the
//                engine's input stages of the update list
//   shutdown:    the context stack and registry emptied, the devices destroyed
#pragma once
#include <cstdint>

// The update-list stages the input layer binds.
constexpr uint32_t kStageInputDevices = 0x4259D1DF;
constexpr uint32_t kStageInputContexts = 0xD607E1BF;

void Input_Install();
// The loading screen's input step: the device update, then the contexts.
void Input_UpdateAll();
