// The stealth kill on two Actors: the killer's key picks the victim's
// animation, a victim lower than the killer's reference by more than 0.02
// takes a root offset, a killer without a placement set starts nothing;
// and the revive chain on one Actor: cancelled in its start, done in its
// loop; the killer's override layer emptied at its start and its root
// offset dropped at its end.
#include "animation/character/char_anim_ctrl.h"
#include "animation/character/char_move_support.h"
#include "animation/model/model_instance.h"
#include "game/characters/tests/moves_pair_test_support.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/characters/char_physics.h"
#include "physics/world/physics_world.h"

namespace {
// MakeActor lists its actors in actors_. A test that runs several rows has to stop, delete and
// unlist them itself before making the next pair with the same guids.
class MovesStealthTest : public MovesPairTest {
 protected:
  // Only the killer gets a message. The victim's guid travels in it, and the victim's own move
  // starts as a result of the killer's. setKey names the placement set, and a key with no set
  // behind it makes the kill fail.
  void Kill(Actor* killer, Actor* victim, uint32_t key, uint32_t setKey = Hash("GrabSet")) {
    killer->HandleMessage(Request(killer->guid, "Corvane_Move_StealthKill", victim->guid, key, setKey));
  }
};
}  // namespace

TEST_F(MovesStealthTest, KillerKeyPicksTheVictimAnimation) {
  struct Case {
    uint32_t key;
    const char* victimAnim;
  };
  for (const Case& c : {Case{kStealthKillerKey, "killed_a"}, Case{Hash("OtherKill"), "killed_b"}}) {
    Actor* killer = MakeActor(kCarrier);
    Actor* victim = MakeActor(kBody);
    Kill(killer, victim, c.key);
    ASSERT_STREQ(Current(killer), "Corvane_Move_StealthKill");
    ASSERT_STREQ(Current(victim), "Corvane_Move_StealthKilled");
    EXPECT_EQ(Now(victim)->moveAnim->animId, Hash(c.victimAnim));
    EXPECT_EQ(victim->pairIds[1], kCarrier);
    EXPECT_TRUE(Actor_IsCurrentMoveStealthKilled(victim));
    // Ending the move from outside has to release the pairing, or the victim would go on naming
    // the killer in pairIds.
    MoveController_EndCurrentFromOutside(victim->moveController);
    EXPECT_EQ(victim->pairIds[1], kEntityGuidNone);
    for (Actor* a : actors_) {
      MoveManager_StopCurrent(a->moveController);
      delete a;
    }
    // Without this the list would keep pointers to the actors just deleted.
    actors_.clear();
  }
}

TEST_F(MovesStealthTest, AVictimLowerThanTheReferenceTakesARootOffset) {
  struct Case {
    float below, offset, blend;
  };
  // 0.03 exceeds the limit of 0.02 and gives the whole 0.03 as offset, not the 0.01 beyond the
  // limit, blended over 0.2 s. 0.01 stays under the limit and gives no offset.
  for (const Case& c : {Case{0.03f, 0.03f, 0.2f}, Case{0.01f, 0.0f, 0.0f}}) {
    Actor* killer = MakeActor(kCarrier);
    Actor* victim = MakeActor(kBody);
    victim->animController = new CharAnimCtrl(victim);
    victim->SetTransform(Vec3{2, c.below, 3}, Matrix3_Identity());  // y points down
    Kill(killer, victim, kStealthKillerKey);
    ASSERT_STREQ(Current(victim), "Corvane_Move_StealthKilled");
    const CharAnimCtrl* ctrl = victim->animController;
    EXPECT_EQ(ctrl->rootOffsetState, c.offset > 0.0f ? 1 : 0) << c.below;
    if (c.offset > 0.0f) {
      EXPECT_NEAR(ctrl->rootOffset, c.offset, 1e-6f) << c.below;
      EXPECT_FLOAT_EQ(ctrl->rootOffsetBlendTime, c.blend) << c.below;
    } else {
      // 1e30 is the value of a root offset that is not set, hence the exact comparison.
      EXPECT_EQ(ctrl->rootOffset, 1e30f) << c.below;
    }
    for (Actor* a : actors_) {
      MoveManager_StopCurrent(a->moveController);
      delete a;
    }
    actors_.clear();
  }
}

// A refused kill must leave no trace: neither actor has a move, and the victim is not paired with
// the killer.
TEST_F(MovesStealthTest, NoPlacementSetNoKill) {
  Actor* killer = MakeActor(kCarrier);
  Actor* victim = MakeActor(kBody);
  Kill(killer, victim, kStealthKillerKey, Hash("Missing"));
  EXPECT_STREQ(Current(killer), "none");
  EXPECT_STREQ(Current(victim), "none");
  EXPECT_EQ(victim->pairIds[1], kEntityGuidNone);
}

// Only the reviver exists as an Actor; kBody is just a guid in the request. reviveFlags[0] keeps
// the revive going, and dropping it ends the chain within two updates, with no loop or end move
// following.
TEST_F(MovesStealthTest, ReviveCancelledInItsStartEndsTheChain) {
  Actor* a = MakeActor(kCarrier);
  a->reviveFlags[0] = 1;
  ASSERT_TRUE(a->HandleMessage(Request(kCarrier, "Corvane_Move_ResuscitationStart", kBody)));
  a->moveController->Update();
  ASSERT_STREQ(Current(a), "Corvane_Move_ResuscitationStart");
  a->reviveFlags[0] = 0;
  a->moveController->Update();  // the step marks the stop
  a->moveController->Update();
  EXPECT_STREQ(Current(a), "none");
}

TEST_F(MovesStealthTest, ReviveDoneInItsLoopHandsOnToTheEnd) {
  Actor* a = MakeActor(kCarrier);
  a->reviveFlags[0] = 1;
  ASSERT_TRUE(a->HandleMessage(Request(kCarrier, "Corvane_Move_ResuscitationStart", kBody)));
  a->moveController->Update();
  // Marks the start clip finished by hand, so the next update goes on to the loop without playing
  // the clip through.
  Now(a)->anim->SetState(kPartFinished);
  a->moveController->Update();
  ASSERT_STREQ(Current(a), "Corvane_Move_ResuscitationLoop");
  a->moveController->Update();
  EXPECT_STREQ(Current(a), "Corvane_Move_ResuscitationLoop");  // loops while the revive goes on
  a->reviveFlags[1] = 1;
  // Allows up to three updates for the hand-over and stops as soon as the current move changes, so
  // the test does not fix the exact number.
  for (int i = 0; i < 3 && std::strcmp(Current(a), "Corvane_Move_ResuscitationLoop") == 0; ++i)
    a->moveController->Update();
  EXPECT_STREQ(Current(a), "Corvane_Move_ResuscitationEnd");
  // The hand-over uses up the done flag.
  EXPECT_EQ(a->reviveFlags[1], 0);
}

// The two clean-ups come at different times: the override layer goes when the kill starts, while
// the root offset of 0.5 survives the start and is dropped when the move ends.
TEST_F(MovesStealthTest, TheKillerEmptiesItsOverrideLayerAndDropsItsRootOffsetAtTheEnd) {
  Actor* killer = MakeActor(kCarrier);
  Actor* victim = MakeActor(kBody);
  killer->animController = new CharAnimCtrl(killer);
  CharAnimCtrl* ctrl = killer->animController;
  ctrl->model = ModelInstance_Construct(Hash("soldier"));
  ASSERT_TRUE(CharAnimCtrl_StartOverride(ctrl, Hash("revive_loop")));
  EXPECT_TRUE(CharAnimCtrl_IsOverridePlaying(ctrl));
  EXPECT_TRUE(Actor_IsAnimLocked(killer));  // a full-body override plays
  CharAnimCtrl_StartRootOffset(ctrl, 0.5f, 0.2f);
  Kill(killer, victim, kStealthKillerKey);
  ASSERT_STREQ(Current(killer), "Corvane_Move_StealthKill");
  EXPECT_FALSE(CharAnimCtrl_IsOverridePlaying(ctrl));
  EXPECT_FALSE(Actor_IsAnimLocked(killer));
  EXPECT_EQ(ctrl->rootOffset, 0.5f);
  MoveController_EndCurrentFromOutside(killer->moveController);
  EXPECT_EQ(ctrl->rootOffset, 1e30f);
  EXPECT_EQ(killer->pairIds[0], kEntityGuidNone);
}

// The victim's physics body is held and loses its contacts; a static body
// changed so asks the world to rebuild its static grid.
TEST_F(MovesStealthTest, TheVictimsBodyIsHeldAndAStaticOneRebuildsTheGrid) {
  for (bool isStatic : {false, true}) {
    SCOPED_TRACE(isStatic ? "static" : "dynamic");
    Actor* killer = MakeActor(kCarrier);
    Actor* victim = MakeActor(kBody);
    ASSERT_TRUE(victim->charPhysics && victim->charPhysics->handle && victim->charPhysics->handle->body);
    PhysicsBody* body = victim->charPhysics->handle->body;
    const uint32_t flags = body->flags;
    if (isStatic) body->flags |= kBodyStatic;
    // The world is reached globally and outlives the row, so its dirty mark is saved here and put
    // back after the checks.
    const uint8_t dirty = Physics_World()->staticGridDirty;
    // Cleared first, so that a 1 afterwards can only come from the kill.
    Physics_World()->staticGridDirty = 0;
    Kill(killer, victim, kStealthKillerKey);
    ASSERT_STREQ(Current(victim), "Corvane_Move_StealthKilled");
    EXPECT_TRUE(body->flags & kBodyDisabled);
    EXPECT_EQ(Physics_World()->staticGridDirty, isStatic ? 1 : 0);
    Physics_World()->staticGridDirty = dirty;
    // Put back before the actors are stopped and deleted, so the static bit set by the test is
    // gone by then.
    body->flags = flags;
    for (Actor* a : actors_) {
      MoveManager_StopCurrent(a->moveController);
      delete a;
    }
    actors_.clear();
  }
}
