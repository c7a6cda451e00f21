// The rules of dropped pickups that do not depend on the pickup's halves:
// which pickups count towards the cap of 32, the amount a drop with an
// open quantity gets, and which counted pickup the cap removes (the oldest
// and farthest from every player).
//
//   if (counted >= kPickupCountedCap) {
//     const int32_t i = CorvanePickup_ChooseEviction(candidates, n, players, np, now);
//     if (i >= 0) Entity_DestroyAndReplicate(pickups[i]);
//   }
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

struct AttribSet;

// What a character gains by taking a pickup, or the special role it plays.
enum PickupKind : int32_t {
  kPickupKindWeapon = 1,
  kPickupKindAmmunition = 2,
  kPickupKindItem = 3,
  kPickupKindFixed = 4,        // never taken; its body is static
  kPickupKindCollectible = 5,  // counted in the collected table by index
  kPickupKindFlag = 6,
  kPickupKindTag = 7,
};
constexpr uint32_t kPickupCountedCap = 32;
// Players farther than this count as this far.
constexpr float kPickupEvictionNearest = 200.0f;
constexpr uint32_t kPickupCategory = 0xDD8C4577u;
constexpr uint32_t kPickupAttrQuantityLow = 0xD79E6671u;
constexpr uint32_t kPickupAttrQuantityHigh = 0x4446AF1Fu;

// A spawned pickup joins the counted set unless it vanishes at rest or is a
// flag or a tag.
bool CorvanePickup_IsCounted(int32_t kind, bool vanishAtRest);
// low + (r >> 1) mod (high - low + 1), both bounds inclusive; low when high
// is below low. The range is computed in 64 bits, so the extreme bounds
// neither overflow nor divide by zero.
int32_t CorvanePickup_RollQuantity(int32_t low, int32_t high, uint32_t r);

// A counted pickup that may be evicted (its removal countdown is 0 or less).
struct PickupEvictionCandidate {
  Vec3 position{0, 0, 0};
  float spawnTime = 0.0f;
};
// The candidate with the greatest score nearest x age, nearest being the
// distance to the closest player capped at 200; a later candidate wins only
// with a strictly greater score and a score of 0 or less never wins. -1:
// none (also when every pickup was spawned now).
int32_t CorvanePickup_ChooseEviction(const PickupEvictionCandidate* candidates, uint32_t count, const Vec3* players,
                                     uint32_t playerCount, float now);

// The blueprint key that enables an index of a pickup body: the hash of a
// fixed prefix (0xc6785237) continued over the two decimal digits of
// index + 1 ("%02d").
constexpr uint32_t kPickupIndexKeyPrefix = 0xC6785237u;
uint32_t CorvanePickup_IndexKey(uint32_t index);
// An index is enabled when the body's override byte is set, else by the
// blueprint bool of its key; a missing blueprint or key answers true.
bool CorvanePickup_IsIndexEnabled(const AttribSet* blueprint, bool overrideSet, uint32_t index);
