/*
 * Checks what the entity registries answer for entries that are present but should not be found:
 * the none id 999, entries pending destruction, lookups while the level is being cleared, and
 * entries removed during a walk. The registries and the clearing flag are global and refer to
 * entities on a test's stack, so each test removes its entries again, and TearDown resets the
 * flags and empties the sets in case a test ended early.
 */
#include <gtest/gtest.h>

#include "entity/core/entity_core.h"
#include "entity/core/entity_globals.h"
#include "game/entities/base/entity_registries.h"

namespace {

class RegisteredThing : public Entity {
 public:
  RegisteredThing(uint16_t cls, EntityGuid id) : EntityCore(), Entity(cls, id) {}
};

class EntityRegistriesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EntityLevel_SetClearing(false);
    for (EntitySet* s : {SniperPointRegistry(), PlayerInfoRegistry(), TacticalNodeRegistry()}) {
      EntitySet_SetAllowNone(s, false);
      EntitySet_Clear(s);
    }
  }
};

TEST_F(EntityRegistriesTest, NoneIdIsFoundOnlyWhereAllowed) {
  // An entity made with 999 takes a dynamic id; the registry entry is
  // made under 999 and the entity's own id restored before it goes.
  RegisteredThing none(32777, 999);
  const EntityGuid own = none.guid;
  none.guid = 999;
  ASSERT_TRUE(EntityRegistry_Add(SniperPointRegistry(), &none));
  EXPECT_EQ(SniperPointRegistry_Find(999), nullptr);
  EntitySet_SetAllowNone(SniperPointRegistry(), true);
  EXPECT_EQ(SniperPointRegistry_Find(999), &none);
  EntityRegistry_Remove(SniperPointRegistry(), &none);
  none.guid = own;
}

TEST_F(EntityRegistriesTest, PendingEntriesAndTheLockHideObjects) {
  RegisteredThing dying(32777, 40), live(32777, 40), other(32777, 44);
  // The pending one is the newest, at the chain's head: the live one behind
  // it is still answered.
  ASSERT_TRUE(EntityRegistry_Add(SniperPointRegistry(), &live));
  ASSERT_TRUE(EntityRegistry_Add(SniperPointRegistry(), &dying));
  ASSERT_TRUE(EntityRegistry_Add(SniperPointRegistry(), &other));
  EntityCore_SetPending(&dying, true);
  // `dying` and `live` share id 40. The lookup has to go on past the pending head instead of
  // answering null at the first match.
  EXPECT_EQ(SniperPointRegistry_Find(40), &live);
  EXPECT_EQ(SniperPointRegistry_Find(41), nullptr);
  EntityLevel_SetClearing(true);
  EXPECT_EQ(SniperPointRegistry_Find(44), nullptr);
  EntityLevel_SetClearing(false);
  EXPECT_EQ(SniperPointRegistry_Find(44), &other);
  for (RegisteredThing* t : {&dying, &live, &other}) EntityRegistry_Remove(SniperPointRegistry(), t);
}

TEST_F(EntityRegistriesTest, PlayerInfoWithoutLiveOnlySkipsOnlyRemovedEntries) {
  RegisteredThing record(32778, 7);
  ASSERT_TRUE(EntityRegistry_Add(PlayerInfoRegistry(), &record));
  EntityCore_SetPending(&record, true);
  EntityLevel_SetClearing(true);
  EXPECT_EQ(PlayerInfoRegistry_Find(7, true), nullptr);
  EXPECT_EQ(PlayerInfoRegistry_Find(7, false), &record);
  EntityLevel_SetClearing(false);
  // The clearing flag is off again, so the pending state alone now hides the record from a
  // live-only lookup.
  EXPECT_EQ(PlayerInfoRegistry_Find(7, true), nullptr);
  EntityRegistry_Remove(PlayerInfoRegistry(), &record);
  EXPECT_EQ(PlayerInfoRegistry_Find(7, false), nullptr);
}

TEST_F(EntityRegistriesTest, RemovalDuringAWalkIsDeferredAndHidden) {
  RegisteredThing a(32783, 1), b(32783, 2);
  ASSERT_TRUE(EntityRegistry_Add(TacticalNodeRegistry(), &a));
  ASSERT_TRUE(EntityRegistry_Add(TacticalNodeRegistry(), &b));
  {
    // The inner block sets the walk's lifetime. While it lives, a removal only flags the entry and
    // the count stays 2; when it is destroyed the entry is unlinked and the count falls to 1.
    EntitySetBucketWalk walk(TacticalNodeRegistry(), true);
    int seen = 0;
    while (walk.Next()) {
      // Only the first step removes `b`, yet the lookup below must fail on every step from then
      // on, whichever of the two entries the walk met first.
      if (seen++ == 0) EntityRegistry_Remove(TacticalNodeRegistry(), &b);
      EXPECT_EQ(TacticalNodeRegistry_Find(2), nullptr);
    }
    EXPECT_EQ(TacticalNodeRegistry()->hash.elementCount, 2);  // still chained, flagged
  }
  EXPECT_EQ(TacticalNodeRegistry()->hash.elementCount, 1);
  EXPECT_EQ(TacticalNodeRegistry_Find(1), &a);
  EntityRegistry_Remove(TacticalNodeRegistry(), &a);
}

}  // namespace
