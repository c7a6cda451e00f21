// Held inputs: an action that must be held for a while turns into a
// progress value from 0 to 1 (the HUD's filling meter). When the progress
// reaches 1 the completion callable runs and the progress stays at 1 for the
// reset delay. The game's one tracker follows the player's action 62
// (carrying a body) and publishes its progress as
// "Input.CarryCorpseHeld.Parametric"; "Input.AnyHeld" prints whether it is
// being held.
//
//   HeldInputs_Init();         // game initialisation: names and description
//   HeldInputs_Update();       // once per frame
#pragma once
#include <cstdint>

// A small callable: a function pointer that may be empty.
template <class Fn>
struct HeldInputCallable {
  Fn fn = nullptr;
  bool IsEmpty() const { return fn == nullptr; }
};
using HeldInputCompleteFn = void (*)(uint32_t index);
using HeldInputPermitFn = bool (*)(uint8_t* cancel);
using HeldInputPressFilterFn = bool (*)(bool pressed);
using HeldInputRateFn = float (*)(uint32_t index);

struct HeldInput {
  HeldInputCallable<HeldInputCompleteFn> complete;
  HeldInputCallable<HeldInputPermitFn> permit;
  HeldInputCallable<HeldInputPressFilterFn> pressFilter;  // optional
  HeldInputCallable<HeldInputRateFn> rate;                // optional
  float progress = 0.0f;
  float completedTimer = 0.0f;
  float holdTime = 1.0f;
  float resetDelay = 1.0f;
  uint8_t started = 0;
  uint8_t cancelled = 0;
  uint16_t spare = 0;
};

constexpr uint32_t kHeldInputCarryAction = 62;

// The game's tracker.
HeldInput& HeldInput_Tracker();
// Registers the variable and the command and installs the carry-body
// description.
void HeldInputs_Init();
// Copies the description into the tracker unless the tracker is in use
// (both its completion and permission callables set).
void HeldInput_Install(const HeldInput& description);
// The per-frame step of the tracker, from the local player's action 62.
void HeldInputs_Update();
void HeldInput_Update(HeldInput* tracker, uint32_t index, bool pressed, bool wasActive);
// Clears the tracker (game shutdown).
void HeldInputs_Shutdown();
