// The AI ray mode: set while a cast runs for the AI's own questions (line
// of sight, stepping aside), so that the hit-part lookup answers for the
// AI's view of a body. Each thread has its own flag, so that a worker's
// cast sees only its own mode.
//
//   { AIRayModeScope mode(def->gameFlag != 0); RayQuery_Cast(q, &hit); }
#pragma once
#include <cstdint>

extern thread_local uint8_t AIRayMode;

// Sets the flag for a scope and puts the old value back at its end: a cast
// inside another never clears the outer one's mode.
class AIRayModeScope {
 public:
  explicit AIRayModeScope(bool on) : old_(AIRayMode) { AIRayMode = on ? 1 : 0; }
  ~AIRayModeScope() { AIRayMode = old_; }
  AIRayModeScope(const AIRayModeScope&) = delete;
  AIRayModeScope& operator=(const AIRayModeScope&) = delete;

 private:
  uint8_t old_;
};
