// The sound masker and the shoot-at node: which points and kinds a masker
// hides, a masker that follows an object, and both records saved as loaded.
#include <gtest/gtest.h>

#include <vector>

#include "animation/services/shoot_at_view.h"
#include "entity/core/entity_set.h"
#include "game/entities/ai_markup/shoot_at_node.h"
#include "game/entities/ai_markup/sound_masker.h"
#include "game/entities/base/entity_registries.h"
#include "game/entities/tests/ai_markup_test_support.h"
#include "game/entities/game_entities.h"
#include "game/entities/game_entities_service.h"
#include "tools/ai_markup_writer.h"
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

// SoundMasker_IsMasked takes a point and a kind but no masker: the loaded ones answer together. A
// test that loads a second masker must therefore stop the first or clear the registry, or the
// earlier one may still answer.
class SoundMaskerTest : public AIMarkupTest {
 protected:
  void TearDown() override {
    GameEntitySeams_Reset();
    AIMarkupTest::TearDown();
  }
  // A masker at (10, 0, 0) of radius 2 whose volume, when used, is a box
  // x in [20, 30].
  static AIMarkupWriterSoundMasker Masker(uint32_t bits, bool useVolume) {
    // The sphere covers x from 8 to 12 and the box x from 20 to 30. They do not overlap, so the x
    // of a test point tells which of the two hid it. The box is written even when useVolume is 0,
    // which lets a test show that it is then ignored.
    AIMarkupWriterSoundMasker m;
    m.node.position[0] = 10.0f;
    m.radius = 2.0f;
    m.maskBits = bits;
    m.useVolume = useVolume ? 1 : 0;
    VolumeShapeRecord box;
    box.type = 1;
    // Pairs of minimum and maximum for x, y and z in turn.
    box.fields = {20, 30, -5, 5, -5, 5};
    m.volume.shapes = {box};
    return m;
  }
};

TEST_F(SoundMaskerTest, TheAreaIsTheStrictSphereAndTheVolumeWhenUsed) {
  Loaded<SoundMasker>(AIMarkupWriter_SoundMasker(Masker(kSoundMaskAll, true)), 8000);
  struct Case {
    Vec3 p;
    bool masked;
  } cases[] = {{{10, 0, 0}, true},   {{11.9f, 0, 0}, true}, {{12, 0, 0}, false} /* at the radius */,
               {{25, 0, 0}, true} /* in the volume */,  {{15, 0, 0}, false}};
  // A point at 11.9 is 1.9 from the centre and hidden; one at 12 is exactly the radius away and is
  // not. The point at 15 lies between sphere and box and belongs to neither.
  for (const Case& c : cases) EXPECT_EQ(SoundMasker_IsMasked(c.p, 1), c.masked) << c.p.x;
  // Without useVolume the volume counts for nothing.
  EntitySet_Clear(SoundMaskerRegistry());
  // The registry was cleared first because masker 8000 uses its volume and would still hide x =
  // 25.
  Loaded<SoundMasker>(AIMarkupWriter_SoundMasker(Masker(kSoundMaskAll, false)), 8001);
  EXPECT_FALSE(SoundMasker_IsMasked(Vec3{25, 0, 0}, 1));
  EXPECT_TRUE(SoundMasker_IsMasked(Vec3{10, 1, 0}, 1));
}

// Bit 0 covers each kind in the list, bit 1 covers kinds 1 and 0x10000, and bit 9 covers 0x10005.
// The maskers are added one after another, so each check sees the sum of those still running.
TEST_F(SoundMaskerTest, BitsChooseTheKindsAndOnlyRunningMaskersMask) {
  const uint32_t kinds[] = {1, 0x10000, 2, 3, 4, 0x10001, 0x10002, 0x10003, 0x10004, 0x10005, 5, 0x10006};
  SoundMasker* all = Loaded<SoundMasker>(AIMarkupWriter_SoundMasker(Masker(0x1, false)), 8100);
  for (uint32_t k : kinds) EXPECT_TRUE(SoundMasker_IsMasked(Vec3{10, 0, 0}, k)) << k;
  // This also takes the masker out of the later checks. Left running, its bit 0 would hide every
  // kind and the narrower masks could not be told apart.
  all->ownState = 0;
  for (uint32_t k : kinds) EXPECT_FALSE(SoundMasker_IsMasked(Vec3{10, 0, 0}, k)) << "not running: " << k;
  Loaded<SoundMasker>(AIMarkupWriter_SoundMasker(Masker(0x2, false)), 8101);
  for (uint32_t k : kinds) EXPECT_EQ(SoundMasker_IsMasked(Vec3{10, 0, 0}, k), k == 1 || k == 0x10000) << k;
  // Masker 8101 is still running beside this one, so from here kinds 1, 0x10000 and 0x10005 are
  // hidden.
  Loaded<SoundMasker>(AIMarkupWriter_SoundMasker(Masker(1u << 9, false)), 8102);
  EXPECT_TRUE(SoundMasker_IsMasked(Vec3{10, 0, 0}, 0x10005));
  // The service answers the same.
  GameEntitiesPlaneProbes_Install(GameEntities_Service());
  // The remaining interfaces are plugged into the same entities service, so that
  // GameEntitiesAiMarkup_Get can be queried below.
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
  EXPECT_TRUE(GameEntitiesAiMarkup_Get()->SoundMasker_IsMasked(Vec3{10, 0, 0}, 1));
  // Kind 3 belongs to neither running masker; the stopped one would have hidden it.
  EXPECT_FALSE(GameEntitiesAiMarkup_Get()->SoundMasker_IsMasked(Vec3{10, 0, 0}, 3));
}

// The masker starts at its own x = 10, and the followed object stands at 50, far outside the
// radius of 2. Only a real move can make the point at 50 masked.
TEST_F(SoundMaskerTest, AFollowingMaskerTakesTheObjectsPositionWhileRunning) {
  GameObject* target = Keep(new GameObject(8200));
  target->SetTransform(Vec3{50, 0, 0}, Matrix3_Identity());
  AIMarkupWriterSoundMasker w = Masker(0x1, false);
  w.follow = 8200;
  SoundMasker* m = Loaded<SoundMasker>(AIMarkupWriter_SoundMasker(w), 8201);
  // Loading does not move the masker; the position is taken over in Update.
  EXPECT_FALSE(SoundMasker_IsMasked(Vec3{50, 0, 0}, 1));
  m->Update();
  EXPECT_TRUE(SoundMasker_IsMasked(Vec3{50, 0, 0}, 1));
  target->SetTransform(Vec3{70, 0, 0}, Matrix3_Identity());
  // The object moves to 70 while the masker is stopped, so an Update that ignored the state would
  // show up as 70 instead of 50.
  m->ownState = 0;
  m->Update();
  EXPECT_EQ(m->position[0], 50.0f) << "a masker not running stays";
  m->ownState = 1;
  // Once running again, a single Update catches up with the object's present place.
  m->Update();
  EXPECT_EQ(m->position[0], 70.0f);
}

// Mask, mode, follow id and volume are all set to something, so a field lost on the way through
// load and save would change the bytes.
TEST_F(SoundMaskerTest, RecordsSaveAsTheyLoadAndAnotherMaskerVersionKeepsOnlyTheNode) {
  AIMarkupWriterSoundMasker w = Masker(0x6, true);
  w.mode = 3;
  w.follow = 8301;
  const std::vector<uint8_t> masker = AIMarkupWriter_SoundMasker(w);
  EXPECT_EQ(Saved(Loaded<SoundMasker>(masker, 8300)), masker);
  w.version = 1;
  SoundMasker* old = Loaded<SoundMasker>(AIMarkupWriter_SoundMasker(w), 8302);
  // The node's position survives from the version 1 record, but radius and mask do not: they read
  // 1 and 0 where 2 and 6 were written. Such a masker hides no kind.
  EXPECT_EQ(old->position[0], 10.0f);
  EXPECT_EQ(old->radius, 1.0f);
  EXPECT_EQ(old->maskBits, 0u);

  AIMarkupWriterShootAt s;
  s.flagA = 1;
  s.flagB = 1;
  s.target = 8401;
  const std::vector<uint8_t> shoot = AIMarkupWriter_ShootAt(s);
  ShootAtNode* n = Loaded<ShootAtNode>(shoot, 8400);
  EXPECT_EQ(Saved(n), shoot);
  EXPECT_EQ(ShootAtNode_FindById(8400), n);
  s.version = 7;  // any version reads the same fields, saved as 1
  ShootAtNode* later = Loaded<ShootAtNode>(AIMarkupWriter_ShootAt(s), 8402);
  EXPECT_EQ(later->target, 8401u);
  // Equal to the bytes of the first record, although this one was written as version 7 and loaded
  // under another guid.
  EXPECT_EQ(Saved(later), shoot);
  // The gunners read it through the service, with its activity bytes.
  GameEntitiesPlaneProbes_Install(GameEntities_Service());
  // Installed again here because this test reads the node through GameEntitiesAiMarkup_Get.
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
  // Deactivating the node clears the first activity byte and leaves the second at 1. ShootAt_Find
  // still returns an inactive node, so its caller has to look at the state bytes.
  EntityCore_SetActive(n, false);
  ShootAtView v;
  ASSERT_TRUE(GameEntitiesAiMarkup_Get()->ShootAt_Find(8400, &v));
  EXPECT_EQ(v.id, 8400u);
  EXPECT_EQ(v.state[0], 0u);
  EXPECT_EQ(v.state[1], 1u);
  // Both flags were written as 1, so both answers must be true; the check does not show which flag
  // feeds which answer.
  EXPECT_TRUE(v.hasTarget && v.targetsPlayer);
  EXPECT_EQ(v.target, 8401u);
  EXPECT_FALSE(GameEntitiesAiMarkup_Get()->ShootAt_Find(8403, &v));
}

}  // namespace
