// Puts the input layer into the engine's phases: the program calls
// Input_Install once before the shell starts.
//
//   first init:  the devices (Input_CreateDevices)
//   second init: the device update and the context evaluation bound to the
//                engine's first input stage of the update list (the second
//                input stage is the anchor the player controllers' step is
//                placed before)
//   shutdown:    the context stack and registry emptied, the devices destroyed
#pragma once
#include <cstdint>

// The update-list stages of the input layer.
constexpr uint32_t kStageInputDevices = 0x4259D1DF;
constexpr uint32_t kStageInputContexts = 0xD607E1BF;

void Input_Install();
// The loading screen's input step: the device update, then the contexts.
void Input_UpdateAll();
