// The service's damage step: an amount from a responsible entity goes
// through the entity's full damage rules, and what those rules refuse is
// not taken by the plain step either.
#include <gtest/gtest.h>

#include "animation/services/damage_record.h"
#include "game/entities/base/game_entity.h"
#include "game/entities/base/tests/game_entity_test_support.h"
#include "game/entities/game_entities.h"
#include "game/entities/game_entities_service.h"
#include "physics/bodies/physics_handle.h"

namespace {

class StepEntity : public GameEntity {
 public:
  explicit StepEntity(EntityGuid guid) : GameEntity(2, guid) {
    handle = PhysicsHandle_Create(kPhysicsBodyDynamic);
    health = maxHealth = 100.0f;
    localFlags |= kPhysLocalDamageable;
  }
  bool AcceptsDamageRecord(const DamageRecord& r, bool, uint32_t) override {
    seenResponsible = r.header[0];
    return !refuse;
  }
  bool refuse = false;
  EntityGuid seenResponsible = kEntityGuidNone;
};

class GameEntityDamageStepTest : public GameEntitiesTest {
 protected:
  void SetUp() override {
    GameEntitiesTest::SetUp();
    StartGame();
    GameEntityService_Install(GameEntities_Service());
  }
  void TearDown() override {
    GameEntityService_Install(nullptr);
    GameEntitiesTest::TearDown();
  }
};

TEST_F(GameEntityDamageStepTest, AnAmountGoesThroughTheFullRules) {
  StepEntity* e = Keep(new StepEntity(8100));
  EXPECT_TRUE(e->ApplyDamageAmount(30.0f, 5));
  EXPECT_FLOAT_EQ(e->health, 70.0f);
  EXPECT_EQ(e->seenResponsible, 5u);
  EXPECT_EQ(e->lastAttacker, 5u);

  // Refused by the record rules: nothing is taken.
  e->refuse = true;
  EXPECT_TRUE(e->ApplyDamageAmount(30.0f, 6));
  EXPECT_FLOAT_EQ(e->health, 70.0f);
  EXPECT_EQ(e->lastAttacker, 5u);

  // No game entity of that GUID: the service leaves it to the caller.
  EXPECT_FALSE(GameEntities_Service()->GameEntity_DamageStep(8199, 10.0f, 5));
}

}  // namespace
