// The service's damage step: an amount from a responsible entity goes
// through the entity's full damage rules, and what those rules refuse is
// not taken by the plain step either.
#include <gtest/gtest.h>

#include "game/flow/services/damage_record.h"
#include "game/entities/base/game_entity.h"
#include "game/entities/base/tests/game_entity_test_support.h"
#include "game/entities/game_entities.h"
#include "game/entities/game_entities_service.h"
#include "physics/bodies/physics_handle.h"
#include "animation/services/game_entities_plane_probes.h"
#include "game/cameras/services/game_entities_x_ray.h"
#include "game/flow/services/game_entities_ghosts.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/characters/services/game_entities_player_teams.h"
#include "game/flow/services/game_entities_net_players.h"
#include "animation/services/game_entities_contacts.h"
#include "game/entities/base/services/game_entities_damage.h"
#include "animation/services/game_entities_phys_objects.h"
#include "game/characters/services/game_entities_pickups.h"
#include "game/characters/services/game_entities_traps.h"
#include "game/characters/services/game_entities_areas.h"
#include "game/player/services/game_entities_airlocks.h"
#include "game/player/services/game_entities_triggers.h"
#include "game/cameras/services/game_entities_viewpoints.h"
#include "game/characters/services/game_entities_squads.h"
#include "ai/actors/tasks/services/game_entities_ai_markup.h"
#include "ai/actors/tasks/services/game_entities_sniper_points.h"
#include "tools/testsupport/game_entity_seams.h"

namespace {

// Runs a damage amount through a real entity and the real service, with a small entity class that
// can be told to refuse. The amount enters at ApplyDamageAmount, reaches the entity's
// AcceptsDamageRecord override by way of the service, and shows its outcome in health and
// lastAttacker. The fixture must have put the service in place before the entity is hit. The
// override notes who was responsible, which proves that the record rules were consulted.
class StepEntity : public GameEntity {
 public:
  explicit StepEntity(EntityGuid guid) : GameEntity(2, guid) {
    handle = PhysicsHandle_Create(kPhysicsBodyDynamic);
    // Full health of 100 makes the arithmetic plain: a hit of 30 leaves 70.
    health = maxHealth = 100.0f;
    localFlags |= kPhysLocalDamageable;
  }
  bool AcceptsDamageRecord(const DamageRecord& r, bool, uint32_t) override {
    // Noted before the answer is given, so a refused record leaves its responsible entity here
    // too.
    seenResponsible = r.header[0];
    return !refuse;
  }
  // Switches the answer between two hits on the same entity; by default records are accepted.
  bool refuse = false;
  EntityGuid seenResponsible = kEntityGuidNone;
};

// Starts a game on top of the base fixture, then installs the service accessor by accessor.
// GameEntities_Install is not called here.
class GameEntityDamageStepTest : public GameEntitiesTest {
 protected:
  void SetUp() override {
    GameEntitiesTest::SetUp();
    StartGame();
    GameEntitiesPlaneProbes_Install(GameEntities_Service());
    GameEntitiesXRay_Install(GameEntities_Service());
    GameEntitiesGhosts_Install(GameEntities_Service());
    GameEntitiesPlayerInfo_Install(GameEntities_Service());
    GameEntitiesPlayerTeams_Install(GameEntities_Service());
    GameEntitiesNetPlayers_Install(GameEntities_Service());
    GameEntitiesContacts_Install(GameEntities_Service());
    GameEntitiesDamage_Install(GameEntities_Service());
    GameEntitiesPhysObjects_Install(GameEntities_Service());
    GameEntitiesPickups_Install(GameEntities_Service());
    GameEntitiesTraps_Install(GameEntities_Service());
    GameEntitiesAreas_Install(GameEntities_Service());
    GameEntitiesAirlocks_Install(GameEntities_Service());
    GameEntitiesTriggers_Install(GameEntities_Service());
    GameEntitiesViewpoints_Install(GameEntities_Service());
    GameEntitiesSquads_Install(GameEntities_Service());
    GameEntitiesAiMarkup_Install(GameEntities_Service());
    GameEntitiesSniperPoints_Install(GameEntities_Service());
  }
  void TearDown() override {
    // Undoes the installs before the base fixture shuts down, the reverse of the order in SetUp,
    // so later tests do not inherit the service.
    GameEntitySeams_Reset();
    GameEntitiesTest::TearDown();
  }
};

TEST_F(GameEntityDamageStepTest, AnAmountGoesThroughTheFullRules) {
  StepEntity* e = Keep(new StepEntity(8100));
  // The 5 is the responsible entity's GUID. It must turn up both in the record the override sees
  // and as the last attacker.
  EXPECT_TRUE(e->ApplyDamageAmount(30.0f, 5));
  EXPECT_FLOAT_EQ(e->health, 70.0f);
  EXPECT_EQ(e->seenResponsible, 5u);
  EXPECT_EQ(e->lastAttacker, 5u);

  // Refused by the record rules: nothing is taken.
  e->refuse = true;
  // True means the hit was dealt with, not that health was lost. A false here would invite the
  // caller to apply the 30 itself, and health would drop to 40. The attacker staying 5 rather than
  // 6 shows that a refused hit leaves no trace there.
  EXPECT_TRUE(e->ApplyDamageAmount(30.0f, 6));
  EXPECT_FLOAT_EQ(e->health, 70.0f);
  EXPECT_EQ(e->lastAttacker, 5u);

  // No game entity of that GUID: the service leaves it to the caller.
  EXPECT_FALSE(GameEntities_Service()->GameEntity_DamageStep(8199, 10.0f, 5));
}

}  // namespace
