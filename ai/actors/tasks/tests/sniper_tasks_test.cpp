// The sniper-point tasks: the posture by elevation, the shot count, the
// relocation to a linked point, the hidden target's memory and a point
// destroyed between ticks.
#include "ai/actors/tasks/sniper_tasks.h"
#include "ai/actors/tasks/tests/combat_fixture.h"
#include "animation/services/game_entities_plane_probes.h"
#include "foundation/ids/entity_ids.h"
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

// Drives the shooting task (1028) and the watching task (1027) at sniper points held in an
// in-memory double. SetUp registers point 50 and gives it to the soldier; the tasks look that id
// up in the double and clear it from the brain when the point is lost or unusable. Some tests call
// one decision directly, such as ChoosePosture or RelocationCheck, while others start a node and
// tick it. The brain's point id, shot count and target are shared by the nodes of a test, so the
// order of starts, ticks and resets matters.
constexpr float kDegree = 0.017453292f;

class SniperTasksTest : public CombatTasksTest {
 protected:
  void SetUp() override {
    CombatTasksTest::SetUp();
    // The double belongs to the fixture, so TearDown resets the seams before it goes away.
    GameEntitiesSniperPoints_Install(&points);
    points.Add(50, Vec3{0, 0, 0});
    soldier.sniperPointId = 50;
    character->isSniper = 1;
    character->postureType = 2;  // index 0
  }
  void TearDown() override {
    GameEntitySeams_Reset();
    CombatTasksTest::TearDown();
  }
  BTSnipeFromSniperPointNode* Snipe() { return static_cast<BTSnipeFromSniperPointNode*>(SoldierTask(1028)); }
  Character* Foe(EntityGuid guid, Vec3 at) {
    Character* f = MakeCharacter(guid);
    // A different faction is what makes this Character a foe of the soldier.
    f->faction = character->faction + 1;
    f->position = at;
    f->health = 100.0f;
    return f;
  }
  SniperPointsDouble points;
};

TEST_F(SniperTasksTest, PostureIndicesMapBothWays) {
  // The two mappings are not exact inverses: postures 2 and 3 both give index 0, and index 0 gives
  // back posture 2.
  const uint32_t postureToIndex[][2] = {{0, 1}, {1, 2}, {2, 0}, {3, 0}};
  for (const auto& c : postureToIndex) EXPECT_EQ(SniperTasks_IndexOfPosture(c[0]), c[1]) << c[0];
  const uint32_t indexToPosture[][2] = {{0, 2}, {1, 0}, {2, 1}};
  for (const auto& c : indexToPosture) EXPECT_EQ(SniperTasks_PostureOfIndex(c[0]), c[1]) << c[0];
}

TEST_F(SniperTasksTest, TheElevationChoosesTheIndexWithAFiveSecondCooldown) {
  struct Case {
    float degrees;
    uint32_t index;
  } cases[] = {{5, 2}, {-5, 2}, {20, 1}, {60, 0}};
  for (const Case& c : cases) {
    BTSnipeFromSniperPointNode* n = Snipe();
    n->sniperPointId = 50;
    // Each node starts at index 0, so the 60 degree row asks for no change and must leave the
    // cooldown at 0, while the others start it at 5 seconds.
    n->postureIndex = n->desiredPostureIndex = 0;
    // Positive degrees put the foe below the point at a distance of 10: for 20 degrees y is about
    // -3.42 and z about 9.40. Adding 100 keeps the id offset positive for the -5 row.
    Character* foe = Foe(600 + uint32_t(c.degrees + 100), Vec3{0, -10 * std::sin(c.degrees * kDegree),
                                                              10 * std::cos(c.degrees * kDegree)});
    n->ChoosePosture(foe->guid, 0);
    EXPECT_EQ(n->desiredPostureIndex, c.index) << c.degrees;
    EXPECT_FLOAT_EQ(n->postureCooldown, c.index == 0 ? 0.0f : 5.0f) << c.degrees;
  }
  // Within the cooldown a further change is not made.
  BTSnipeFromSniperPointNode* n = Snipe();
  n->sniperPointId = 50;
  n->postureIndex = n->desiredPostureIndex = 0;
  Character* level = Foe(690, Vec3{0, 0, 10});
  n->ChoosePosture(level->guid, 0);
  ASSERT_EQ(n->desiredPostureIndex, 2u);
  n->postureIndex = 0;
  Character* high = Foe(691, Vec3{0, -10 * std::sin(20 * kDegree), 10 * std::cos(20 * kDegree)});
  // With 4.9 seconds still to run, the foe at 20 degrees, who would give index 1 as in the table,
  // must leave the wanted index at 2.
  n->postureCooldown = 4.9f;
  n->ChoosePosture(high->guid, 0);
  EXPECT_EQ(n->desiredPostureIndex, 2u);
}

TEST_F(SniperTasksTest, TheShotCountIsDrawnBetweenTheLimitsAndNeverBelowTheMinimum) {
  // The limits are crossed on purpose: with a minimum of 3 over a maximum of 1 the count must be 3
  // on every draw.
  soldier.shotsMin = 3;
  soldier.shotsMax = 1;
  for (int i = 0; i < 6; ++i) {
    BTSnipeFromSniperPointNode* n = Snipe();
    ASSERT_TRUE(n->Start()) << i;
    EXPECT_EQ(soldier.shotsLeft, 3) << i;
  }
  soldier.shotsMax = 5;
  // The count is random, so several starts are tried; both limits, 3 and 5, are allowed results.
  for (int i = 0; i < 12; ++i) {
    BTSnipeFromSniperPointNode* n = Snipe();
    ASSERT_TRUE(n->Start());
    EXPECT_GE(soldier.shotsLeft, 3);
    EXPECT_LE(soldier.shotsLeft, 5);
  }
}

TEST_F(SniperTasksTest, OutOfShotsTheSniperMovesToAFreeLinkedPointOrStays) {
  Character* foe = Foe(620, Vec3{0, 0, 30});
  soldier.targetId = foe->guid;
  SniperPointView& here = points.points[50];
  here.links[0] = 51;
  here.links[1] = 52;
  // The first link is already occupied, so the search has to pass over it and take 52.
  points.Add(51, Vec3{5, 0, 0}).flags |= kSniperPointOccupied;
  points.Add(52, Vec3{9, 0, 0});
  BTSnipeFromSniperPointNode* n = Snipe();
  ASSERT_TRUE(n->Start());
  // Start draws a fresh shot count, so it has to be emptied afterwards, or the check would find
  // shots left.
  soldier.shotsLeft = 0;
  n->RelocationCheck();
  EXPECT_EQ(n->mode, 1u);
  EXPECT_EQ(soldier.sniperPointId, 52u);
  // 3 lies outside the posture indices 0 to 2, so no real posture is wanted during the move.
  EXPECT_EQ(n->desiredPostureIndex, 3u);
  EXPECT_EQ(n->candidateSlot, 8u);
  // The new point is claimed as soon as the move begins, not on arrival, which keeps a second
  // sniper from choosing it meanwhile.
  EXPECT_TRUE(SniperPoint_IsOccupied(points.points[52]));
  auto* move = static_cast<CombatTestBrain::MoveDouble*>(BTNode_FindChild(n, 5, false));
  ASSERT_NE(move, nullptr);
  EXPECT_FLOAT_EQ(move->goal.x, 9.0f);

  // Both linked points taken: nothing happens.
  points.points[52].flags |= kSniperPointOccupied;
  // The first relocation left the brain holding 52, so it is put back on 50 before the second node
  // starts.
  soldier.sniperPointId = 50;
  BTSnipeFromSniperPointNode* stays = Snipe();
  ASSERT_TRUE(stays->Start());
  soldier.shotsLeft = 0;
  stays->RelocationCheck();
  EXPECT_EQ(stays->mode, 0u);
  EXPECT_EQ(soldier.sniperPointId, 50u);
}

TEST_F(SniperTasksTest, AHiddenTargetIsKeptForTheMemoryTimeWithItsShootingChild) {
  Character* foe = Foe(630, Vec3{0, 0, 30});
  soldier.targetId = foe->guid;
  soldier.sniperTargetMemory = 1.0f;
  BTSnipeFromSniperPointNode* n = Snipe();
  ASSERT_TRUE(n->Start());
  soldier.targetValid = true;
  n->Tick(0.1f);
  EXPECT_EQ(n->targetId, foe->guid);
  EXPECT_NE(BTNode_FindChild(n, 1002, false), nullptr) << "the muzzle lines up with the target";
  EXPECT_NE(character->stateFlags & kCharStateWeaponRaised, 0u);
  soldier.targetValid = false;  // hidden from now on; the point cannot see it
  // Nine ticks of 0.1 make 0.9 seconds, still inside the memory time of 1 second, so target and
  // shooting child must both survive.
  for (int i = 0; i < 9; ++i) {
    n->Tick(0.1f);
    EXPECT_EQ(n->targetId, foe->guid) << i;
    EXPECT_EQ(soldier.sniperTargetHidden, 1) << i;
    EXPECT_NE(BTNode_FindChild(n, 1002, false), nullptr) << i;
  }
  n->Tick(0.1f);
  // Two ticks bring the hidden time to about 1.1 seconds, so rounding in the sum of 0.1 steps
  // cannot decide the result. The target, the child and the raised weapon then go together.
  n->Tick(0.1f);
  EXPECT_EQ(n->targetId, kEntityGuidNone);
  EXPECT_EQ(BTNode_FindChild(n, 1002, false), nullptr);
  EXPECT_EQ(character->stateFlags & kCharStateWeaponRaised, 0u);
}

TEST_F(SniperTasksTest, APointDestroyedBetweenTicksEndsTheTasks) {
  BTSnipeFromSniperPointNode* snipe = Snipe();
  ASSERT_TRUE(snipe->Start());
  BTNode* watch = SoldierTask(1027);
  ASSERT_TRUE(watch->Start());
  points.points.erase(50);
  // The shooting task must tick first: it finds the point gone and clears the brain's id, and that
  // cleared id is what makes the watcher fail.
  snipe->Tick(0.1f);
  EXPECT_TRUE(Done(snipe));
  EXPECT_EQ(soldier.sniperPointId, kEntityGuidNone);
  watch->Update(0.1f);
  EXPECT_TRUE(Done(watch) && Failed(watch)) << "the brain no longer holds its point";
  // Stop runs here with the point already erased, so its clean-up may not rely on finding one.
  snipe->Stop();
}

TEST_F(SniperTasksTest, TheWatcherLooksRoundItsPointAndFailsWithoutOne) {
  // No point 77 was added, so Start must fail and also clear the id from the brain.
  soldier.sniperPointId = 77;
  BTNode* lost = SoldierTask(1027);
  EXPECT_FALSE(lost->Start());
  EXPECT_TRUE(Failed(lost));
  EXPECT_EQ(soldier.sniperPointId, kEntityGuidNone);

  soldier.sniperPointId = 50;
  auto* watch = static_cast<BTWatchFromSniperPointNode*>(SoldierTask(1027));
  ASSERT_TRUE(watch->Start());
  EXPECT_GE(watch->lookTimer, 5.0f);
  EXPECT_LT(watch->lookTimer, 9.0f);
  EXPECT_EQ(watch->slot, 0u);  // the slot along the soldier's facing at index 0
  // Stepping just past the drawn time, which lies from 5 up to 9 seconds, forces one change of
  // view whatever the draw was.
  watch->Update(watch->lookTimer + 0.1f);
  EXPECT_FALSE(Done(watch));
  EXPECT_FLOAT_EQ(soldier.facings.back().x, 1.0f);
  // A point that still exists but is unusable ends the watch without failure, unlike the missing
  // point above; the brain's id is cleared in both cases.
  points.points[50].state[1] = 0;  // no longer usable
  watch->Update(0.1f);
  EXPECT_TRUE(Done(watch) && !Failed(watch));
  EXPECT_EQ(soldier.sniperPointId, kEntityGuidNone);
}

}  // namespace
