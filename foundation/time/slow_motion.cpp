/*
 * Holds one slow-motion request: a start replaces the running one, and updates count it down to a
 * reset.
 */
#include "foundation/time/slow_motion.h"

namespace {
SlowMotionState g_slowMotion{1.0f, 0.0f, 0};
}  // namespace

const SlowMotionState& SlowMotion_Get() { return g_slowMotion; }

void SlowMotion_Start(float factor, float seconds) {
  if (!(seconds > 0.0f)) return;
  // Written as a negation so a NaN factor becomes 0.01 too.
  if (!(factor >= 0.01f)) factor = 0.01f;
  if (factor > 1.0f) factor = 1.0f;
  g_slowMotion = SlowMotionState{factor, seconds, 1};
}

void SlowMotion_Update(float realDelta) {
  if (!g_slowMotion.active) return;
  g_slowMotion.timeLeft -= realDelta;
  if (g_slowMotion.timeLeft <= 0.0f) SlowMotion_Reset();
}

void SlowMotion_Reset() { g_slowMotion = SlowMotionState{1.0f, 0.0f, 0}; }
