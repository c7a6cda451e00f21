#include "game/flow/callout_gate.h"

// Both counters start at 0, so the gate starts open (0 >= 0).
CalloutGate* CalloutGate_Get() {
  static CalloutGate gate;
  return &gate;
}
