// The slow-motion state: a time factor that effects (the bullet camera, a
// kill) ask for over a time, blended back to 1. The game flow resets it
// whenever a level ends.
#pragma once
#include <cstdint>

struct SlowMotionState {
  float factor;     // 1: normal speed
  float timeLeft;   // seconds of slow motion still to run (unscaled)
  uint8_t active;
};

const SlowMotionState& SlowMotion_Get();
// Slow motion at `factor` (clamped to 0.01..1) for `seconds` (unscaled).
void SlowMotion_Start(float factor, float seconds);
// Counts the time down by an unscaled frame time; ends it at 0.
void SlowMotion_Update(float realDelta);
// Normal speed at once: factor 1, no time left, inactive.
void SlowMotion_Reset();
