/*
 * Holds the small decisions behind dropped pickups, as functions that keep no state and work from
 * their arguments alone. The caller gathers the candidates, the player positions and the random
 * word, then acts on the answer.
 */
#include "game/entities/objects/pickup_rules.h"

#include <cstdio>

#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"

#include <cmath>

bool CorvanePickup_IsCounted(int32_t kind, bool vanishAtRest) {
  return !vanishAtRest && kind != kPickupKindFlag && kind != kPickupKindTag;
}

// Bounds 2 and 5 with r = 11 give 5 mod 4 = 1, so 3.
int32_t CorvanePickup_RollQuantity(int32_t low, int32_t high, uint32_t r) {
  if (high < low) return low;
  const uint64_t range = uint64_t(int64_t(high) - int64_t(low)) + 1u;
  return int32_t(int64_t(low) + int64_t(uint64_t(r >> 1) % range));
}

// Without players the distance stays 200, so the oldest wins. At 50 units and 10 seconds old the
// score is 500, which beats 400 for 200 units and 2 seconds.
int32_t CorvanePickup_ChooseEviction(const PickupEvictionCandidate* c, uint32_t count, const Vec3* players,
                                     uint32_t playerCount, float now) {
  int32_t best = -1;
  float bestScore = 0.0f;
  for (uint32_t i = 0; i < count; ++i) {
    float nearest = kPickupEvictionNearest;
    for (uint32_t p = 0; p < playerCount; ++p) {
      const float d = Vec3_Length(Vec3_Sub(players[p], c[i].position));
      if (d < nearest) nearest = d;
    }
    const float score = nearest * (now - c[i].spawnTime);
    if (score > bestScore) {
      bestScore = score;
      best = int32_t(i);
    }
  }
  return best;
}

// Index 0 hashes "01" and index 11 hashes "12".
uint32_t CorvanePickup_IndexKey(uint32_t index) {
  char digits[16];
  std::snprintf(digits, sizeof(digits), "%02u", index + 1u);
  return NameHash_Continue(kPickupIndexKeyPrefix, digits);
}

bool CorvanePickup_IsIndexEnabled(const AttribSet* blueprint, bool overrideSet, uint32_t index) {
  if (overrideSet) return true;
  if (!blueprint) return true;
  return AttribSet_GetBool(blueprint, CorvanePickup_IndexKey(index), true);
}
