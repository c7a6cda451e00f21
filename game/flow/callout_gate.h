// The in-game state's callout gate: two counters; the AI's target callouts
// wait while the second is below the first. The level's flow moves them;
// callouts only read them.
//
//   if (!CalloutGate_IsOpen()) return;          // a soldier stays quiet
#pragma once
#include <cstdint>

struct CalloutGate {
  uint32_t first = 0;
  uint32_t second = 0;
};

CalloutGate* CalloutGate_Get();
inline bool CalloutGate_IsOpen() { return CalloutGate_Get()->second >= CalloutGate_Get()->first; }
