// The finiteness test of a damage record.
#include "game/flow/services/damage_record.h"

#include <cmath>

// Reinterprets the stored words as floats and fails at the first NaN or infinity.
bool DamageRecord_IsFinite(const DamageRecord& r) {
  if (!std::isfinite(DamageRecord_Amount(r))) return false;
  // Words 0-2 are the hit point, 3-5 the direction.
  for (uint32_t i = 0; i < 6; ++i)
    if (!std::isfinite(DamageRecord_Float(r.body[i]))) return false;
  return std::isfinite(DamageRecord_ImpulseStrength(r)) && std::isfinite(DamageRecord_ReactionStrength(r));
}
