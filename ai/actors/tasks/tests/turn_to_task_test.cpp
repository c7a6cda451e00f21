// The soldier's turn-to: the substitute for a target at the soldier's own
// place, the actor mode and the two forms of its saved state.
#include "ai/actors/tasks/turn_to_task.h"
#include "ai/actors/tasks/tests/combat_fixture.h"
#include "ai/behaviour/nodes/bt_action_defs.h"

namespace {

Vec3 Unit(Vec3 v) {
  Vec3_Normalize(&v);
  return v;
}

class TurnToTest : public CombatTasksTest {
 protected:
  // A turn-to whose target is the node's restored target (the test moves
  // it); the definition's tolerance and finish flag.
  BTGameTurnToNode* Turn(Vec3 target) {
    auto* n = static_cast<BTGameTurnToNode*>(SoldierTask(104));
    n->cachedTarget = target;
    return n;
  }
};

TEST_F(TurnToTest, TheBrainMakesTheGameVersion) {
  BTNode* n = SoldierTask(104);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(soldier.GetNodeSize(104), sizeof(BTGameTurnToNode));
}

TEST_F(TurnToTest, ATargetAtTheEyesGivesNoDirection) {
  soldier.actorAt = Vec3{1, 1.7f, 1};
  BTGameTurnToNode* n = Turn(Vec3{1, 0.5f, 1});  // straight below the eyes
  EXPECT_FALSE(n->Start());
  EXPECT_TRUE(soldier.facings.empty());
  ASSERT_FALSE(soldier.modes.empty());
  EXPECT_EQ(soldier.modes.front(), 1);
  n->Stop();
  EXPECT_EQ(soldier.modes.back(), -1);
}

TEST_F(TurnToTest, ANearTargetIsFacedTwoMetresBeyondUntilItMovesAway) {
  soldier.actorAt = Vec3{0, 0, 0};
  BTGameTurnToNode* n = Turn(Vec3{0, 1, 0.3f});
  ASSERT_TRUE(n->Start());
  EXPECT_TRUE(n->adjusted);
  EXPECT_TRUE(CombatNear(n->substitute, Vec3{0, 1, 2.3f}));
  EXPECT_TRUE(CombatNear(soldier.facings.back(), Unit(Vec3{0, 1, 2.3f})));
  // Unchanged, the substitute stays.
  n->Update(0.1f);
  EXPECT_TRUE(CombatNear(soldier.facings.back(), Unit(Vec3{0, 1, 2.3f})));
  // Moved, still near: a new substitute beyond the new place.
  n->cachedTarget = Vec3{0.3f, 1, 0};
  n->Update(0.1f);
  EXPECT_TRUE(CombatNear(n->substitute, Vec3{2.3f, 1, 0}));
  // Moved to 0.6 m: the real target.
  n->cachedTarget = Vec3{0, 1, 0.6f};
  n->Update(0.1f);
  EXPECT_FALSE(n->adjusted);
  EXPECT_TRUE(CombatNear(soldier.facings.back(), Unit(Vec3{0, 1, 0.6f})));
  EXPECT_FALSE(Failed(n));
}

TEST_F(TurnToTest, WithTheWeaponRaisedTheMuzzleMovedBackIsTheReference) {
  soldier.actorAt = Vec3{5, 0, 5};  // the eyes, far from the target
  soldier.muzzle = Vec3{0, 0, 1};   // forward +z: the reference is the origin
  character->stateFlags |= kCharStateWeaponRaised;
  BTGameTurnToNode* n = Turn(Vec3{0, 0, 0.3f});
  ASSERT_TRUE(n->Start());
  EXPECT_TRUE(CombatNear(n->substitute, Vec3{0, 0, 2.3f}));
  character->stateFlags &= ~kCharStateWeaponRaised;
  BTGameTurnToNode* eyes = Turn(Vec3{0, 0, 0.3f});
  ASSERT_TRUE(eyes->Start());
  EXPECT_FALSE(eyes->adjusted);
}

TEST_F(TurnToTest, EngineAndGameRecordsLoad) {
  BTGameTurnToNode* n = Turn(Vec3{0, 1, 0.3f});
  ASSERT_TRUE(n->Start());
  MemReadStream* game = MemReadStream_Create(256, true);
  n->Save(game);
  game->position = 0;
  BTGameTurnToNode* back = Turn(Vec3{9, 9, 9});
  ASSERT_TRUE(back->Load(game));
  EXPECT_TRUE(back->adjusted);
  EXPECT_TRUE(CombatNear(back->substitute, Vec3{0, 1, 2.3f}));
  EXPECT_TRUE(CombatNear(back->cachedTarget, Vec3{0, 1, 0.3f}));
  delete game;

  MemReadStream* engine = MemReadStream_Create(256, true);
  n->BTTurnToNode::Save(engine);
  engine->position = 0;
  BTGameTurnToNode* fromEngine = Turn(Vec3{9, 9, 9});
  ASSERT_TRUE(fromEngine->Load(engine));
  EXPECT_FALSE(fromEngine->adjusted);
  EXPECT_TRUE(CombatNear(fromEngine->cachedTarget, Vec3{0, 1, 0.3f}));
  delete engine;
}

}  // namespace
