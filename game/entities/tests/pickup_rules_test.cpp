// The dropped pickups' cap: what counts, the open quantity and the choice
// of the pickup the cap removes.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "foundation/streams/attrib_set.h"
#include "game/entities/objects/pickup_rules.h"

namespace {

TEST(PickupRules, FlagsTagsAndVanishingPickupsAreNeverCounted) {
  for (int32_t kind = 0; kind <= 8; ++kind) {
    EXPECT_FALSE(CorvanePickup_IsCounted(kind, true)) << kind;
    EXPECT_EQ(CorvanePickup_IsCounted(kind, false), kind != kPickupKindFlag && kind != kPickupKindTag) << kind;
  }
}

TEST(PickupRules, OpenQuantityStaysWithinItsBounds) {
  // 3..7 gives every value of the range and nothing else.
  bool seen[8] = {};
  for (uint32_t r = 0; r < 64; ++r) {
    const int32_t q = CorvanePickup_RollQuantity(3, 7, r * 2654435761u);
    ASSERT_GE(q, 3);
    ASSERT_LE(q, 7);
    seen[q] = true;
  }
  for (int32_t q = 3; q <= 7; ++q) EXPECT_TRUE(seen[q]) << q;
  // A high bound below the low one always gives the low one.
  for (uint32_t r : {0u, 1u, 12345u, 0xFFFFFFFFu}) EXPECT_EQ(CorvanePickup_RollQuantity(5, 2, r), 5);
  // The widest bounds: the range is 2^32, which a 32-bit sum would wrap to
  // 0 and divide by; here it stays inside the bounds.
  const int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  EXPECT_EQ(CorvanePickup_RollQuantity(lo, hi, 0), lo);
  EXPECT_EQ(CorvanePickup_RollQuantity(lo, hi, 0xFFFFFFFFu), lo + 0x7FFFFFFF);
  EXPECT_EQ(CorvanePickup_RollQuantity(hi, hi, 0xFFFFFFFFu), hi);
}

TEST(PickupRules, EvictionTakesTheOldestFarthest) {
  const Vec3 player{0, 0, 0};
  struct Row {
    const char* what;
    PickupEvictionCandidate c[3];
    uint32_t count;
    uint32_t players;
    int32_t want;
  } rows[] = {
      {"equal age: the farther one", {{{10, 0, 0}, 1.0f}, {{20, 0, 0}, 1.0f}, {{5, 0, 0}, 1.0f}}, 3, 1, 1},
      {"beyond 200 counts as 200: the older one",
       {{{300, 0, 0}, 5.0f}, {{250, 0, 0}, 4.0f}, {{1000, 0, 0}, 5.0f}}, 3, 1, 1},
      {"a tie keeps the first", {{{30, 0, 0}, 2.0f}, {{0, 0, 30}, 2.0f}, {{0, 30, 0}, 2.0f}}, 3, 1, 0},
      {"all spawned now: none", {{{30, 0, 0}, 10.0f}, {{60, 0, 0}, 10.0f}, {{90, 0, 0}, 10.0f}}, 3, 1, -1},
      {"a player on the pickup scores 0", {{{0, 0, 0}, 1.0f}, {{0, 0, 0}, 2.0f}, {{0, 0, 0}, 3.0f}}, 3, 1, -1},
      {"no players: every one at 200, the oldest", {{{1, 0, 0}, 3.0f}, {{2, 0, 0}, 1.0f}, {{3, 0, 0}, 2.0f}}, 3, 0, 1},
      {"no candidates", {}, 0, 1, -1},
  };
  for (const Row& row : rows) EXPECT_EQ(CorvanePickup_ChooseEviction(row.c, row.count, &player, row.players, 10.0f), row.want) << row.what;
  // The nearest of several players decides.
  const Vec3 players[2] = {{0, 0, 0}, {100, 0, 0}};
  const PickupEvictionCandidate c[2] = {{{90, 0, 0}, 0.0f}, {{50, 0, 0}, 0.0f}};
  EXPECT_EQ(CorvanePickup_ChooseEviction(c, 2, players, 2, 1.0f), 1);
}

TEST(PickupRules, IndexKeysContinueThePrefixOverTwoDigits) {
  // Index 0 reads the digits "0" and "1" after the prefix: h * 31 + c twice.
  const uint32_t want = (kPickupIndexKeyPrefix * 31u + uint32_t('0')) * 31u + uint32_t('1');
  EXPECT_EQ(CorvanePickup_IndexKey(0), want);
  EXPECT_EQ(CorvanePickup_IndexKey(9), NameHash_Continue(kPickupIndexKeyPrefix, "10"));
  AttribSet set;
  AttribSet_Reserve(&set, 2);
  AttribEntry off{};
  off.key = CorvanePickup_IndexKey(0);
  AttribValue_SetBool(&off.value, false);
  AttribSet_AddEntry(&set, &off);
  AttribEntry on{};
  on.key = CorvanePickup_IndexKey(1);
  AttribValue_SetBool(&on.value, true);
  AttribSet_AddEntry(&set, &on);
  EXPECT_FALSE(CorvanePickup_IsIndexEnabled(&set, false, 0));
  EXPECT_TRUE(CorvanePickup_IsIndexEnabled(&set, true, 0));  // the override byte wins
  EXPECT_TRUE(CorvanePickup_IsIndexEnabled(&set, false, 1));
  EXPECT_TRUE(CorvanePickup_IsIndexEnabled(&set, false, 2));  // a missing key
  EXPECT_TRUE(CorvanePickup_IsIndexEnabled(nullptr, false, 0));
  AttribSet_Clear(&set);
}

}  // namespace
