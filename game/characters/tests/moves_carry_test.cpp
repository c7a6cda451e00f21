// Carrying a body as a pair of moves on two Actors: the grab starts the
// body's Grabbed, the carrier carries from half the grab on, the lift and
// the carry follow on both sides, the drop picks the body's animation by
// the carrier's key, a second carrier takes the body from the first, a body
// gone before half ends the grab, and a ragdolled body blends in over at
// most half a second.
#include "animation/character/anim_set_entry.h"
#include "animation/character/char_anim_ctrl.h"
#include "game/characters/tests/moves_pair_test_support.h"

namespace {
class MovesCarryTest : public MovesPairTest {};
}  // namespace

TEST_F(MovesCarryTest, GrabLiftCarryAndDropRunAsPairs) {
  Actor* carrier = MakeActor(kCarrier);
  Actor* body = MakeActor(kBody);
  carrier->stance = 0;  // a crouched carrier stands up to grab
  Grab(carrier, body);
  EXPECT_STREQ(Current(carrier), "Corvane_Move_GrabBody");
  EXPECT_STREQ(Current(body), "Corvane_Move_Grabbed");
  EXPECT_EQ(carrier->stance, 2u);
  EXPECT_EQ(carrier->prevStance, 0u);
  EXPECT_EQ(carrier->grabbing, 1);
  EXPECT_EQ(carrier->heldBodyId, kBody);
  EXPECT_EQ(carrier->carrying, 0);
  EXPECT_EQ(body->holderId, kCarrier);
  EXPECT_EQ(body->heldState, 0u);
  // The carrier's place: the set's offset in the body's frame, blended in
  // over 0.3 of the grab.
  GameMove* grab = Now(carrier);
  ASSERT_NE(grab->positionBlender, nullptr);
  EXPECT_FLOAT_EQ(grab->positionBlender->duration, 0.3f);
  EXPECT_NEAR(Vec3_Length(Vec3_Sub(grab->positionBlender->target, Vec3{2, 0, 3})), 1.0f, 1e-5f);
  // Carrying from past half the grab.
  SetPhase(carrier, 0.5f);
  carrier->moveController->Update();
  EXPECT_EQ(carrier->carrying, 0);
  SetPhase(carrier, 0.6f);
  carrier->moveController->Update();
  EXPECT_EQ(carrier->carrying, 1);
  // Both ends hand on: the lift on the carrier, Pickedup then Carried on the body.
  SetPhase(carrier, 1.0f);
  Now(carrier)->anim->SetState(kPartFinished);
  carrier->moveController->Update();
  EXPECT_STREQ(Current(carrier), "Corvane_Move_PickupBody");
  Now(body)->anim->SetState(kPartFinished);
  body->moveController->Update();
  EXPECT_STREQ(Current(body), "Corvane_Move_Pickedup");
  EXPECT_EQ(body->heldState, 1u);
  Now(body)->anim->SetState(kPartFinished);
  body->moveController->Update();
  EXPECT_STREQ(Current(body), "Corvane_Move_Carried");
  EXPECT_EQ(body->heldState, 2u);
  Now(carrier)->anim->SetState(kPartFinished);
  carrier->moveController->Update();
  EXPECT_STREQ(Current(carrier), "none");
  EXPECT_EQ(carrier->grabbing, 0);
  EXPECT_EQ(carrier->carrying, 1);
  // The drop: the carrier's key picks the body's animation.
  ASSERT_TRUE(carrier->HandleMessage(Request(kCarrier, "Corvane_Move_DropBody", kBody, kDropAnimKey)));
  EXPECT_EQ(carrier->dropping, 1);
  EXPECT_STREQ(Current(body), "Corvane_Move_Dropped");
  EXPECT_EQ(Now(body)->moveAnim->animId, Hash("dropped_a"));
  EXPECT_EQ(body->heldState, 3u);
  carrier->moveController->Update();
  SetPhase(carrier, 0.6f);
  carrier->moveController->Update();
  EXPECT_EQ(carrier->carrying, 0);
  Now(carrier)->anim->SetState(kPartFinished);
  carrier->moveController->Update();
  EXPECT_EQ(carrier->dropping, 0);
  EXPECT_EQ(carrier->heldBodyId, kEntityGuidNone);
  MoveManager_StopCurrent(body->moveController);
  EXPECT_EQ(body->heldState, 4u);
  EXPECT_EQ(body->holderId, kEntityGuidNone);
}

TEST_F(MovesCarryTest, AnyOtherDropKeyPlaysTheOtherDroppedAnimation) {
  Actor* carrier = MakeActor(kCarrier);
  Actor* body = MakeActor(kBody);
  ASSERT_TRUE(carrier->HandleMessage(Request(kCarrier, "Corvane_Move_DropBody", kBody, Hash("OtherDrop"))));
  ASSERT_STREQ(Current(body), "Corvane_Move_Dropped");
  EXPECT_EQ(Now(body)->moveAnim->animId, Hash("dropped_b"));
}

TEST_F(MovesCarryTest, ASecondCarrierTakesTheBodyFromTheFirst) {
  Actor* first = MakeActor(kCarrier);
  Actor* body = MakeActor(kBody);
  Actor* second = MakeActor(kSecondCarrier);
  Grab(first, body);
  SetPhase(first, 0.6f);
  first->moveController->Update();
  ASSERT_EQ(first->carrying, 1);
  Grab(second, body);
  EXPECT_STREQ(Current(first), "none");
  EXPECT_EQ(first->carrying, 0);
  EXPECT_EQ(first->heldBodyId, kEntityGuidNone);
  EXPECT_EQ(body->holderId, kSecondCarrier);
  EXPECT_STREQ(Current(second), "Corvane_Move_GrabBody");
}

TEST_F(MovesCarryTest, ABodyGoneBeforeHalfEndsTheGrab) {
  Actor* carrier = MakeActor(kCarrier);
  Actor* body = MakeActor(kBody);
  Grab(carrier, body);
  actors_.pop_back();
  delete body;
  SetPhase(carrier, 0.4f);
  carrier->moveController->Update();
  EXPECT_STREQ(Current(carrier), "Corvane_Move_GrabBody");
  SetPhase(carrier, 0.6f);
  carrier->moveController->Update();
  EXPECT_STREQ(Current(carrier), "none");
  EXPECT_EQ(carrier->carrying, 0);
  EXPECT_EQ(carrier->grabbing, 0);
  EXPECT_EQ(carrier->heldBodyId, kEntityGuidNone);
}

TEST_F(MovesCarryTest, RagdolledBodyBlendsInOverAtMostHalfASecond) {
  struct Case {
    const char* set;
    float blend;
  };
  for (const Case& c : {Case{"GrabSet", 0.5f}, Case{"ShortSet", 0.3f}}) {
    Actor* carrier = MakeActor(kCarrier);
    Actor* body = MakeActor(kBody);
    body->ragdollLatched = 1;
    ASSERT_TRUE(carrier->HandleMessage(Request(kCarrier, "Corvane_GrabBody", kBody, 0, Hash(c.set))));
    ASSERT_STREQ(Current(body), "Corvane_Move_Grabbed") << c.set;
    EXPECT_FLOAT_EQ(Now(body)->moveAnim->blendIn, c.blend) << c.set;
    EXPECT_EQ(body->ragdollLatched, 0);
    for (Actor* a : {carrier, body}) {
      MoveManager_StopCurrent(a->moveController);
      delete a;
    }
    actors_.clear();
  }
}

TEST_F(MovesCarryTest, NoSetNoGrabAndNoPartnerStart) {
  Actor* carrier = MakeActor(kCarrier);
  Actor* body = MakeActor(kBody);
  carrier->HandleMessage(Request(kCarrier, "Corvane_GrabBody", kBody, 0, Hash("Missing")));
  EXPECT_STREQ(Current(carrier), "none");
  EXPECT_STREQ(Current(body), "none");
  EXPECT_EQ(carrier->grabbing, 0);
  EXPECT_EQ(body->holderId, kEntityGuidNone);
}

TEST_F(MovesCarryTest, ABodyNamedAsItsOwnPartnerStartsNothing) {
  // A routed request may name the sender itself: no pair starts inside its
  // own start.
  Actor* carrier = MakeActor(kCarrier);
  for (const char* move : {"Corvane_GrabBody", "Corvane_Move_DropBody", "Corvane_Move_StealthKill"}) {
    carrier->HandleMessage(Request(kCarrier, move, kCarrier, kDropAnimKey));
    EXPECT_STREQ(Current(carrier), "none") << move;
    EXPECT_EQ(carrier->grabbing, 0);
    EXPECT_EQ(carrier->dropping, 0);
    EXPECT_EQ(carrier->holderId, kEntityGuidNone);
  }
}

// The body dropped by a carrier with an animation controller takes the
// carrier's drop animation (its table's drop entry) as its set key and
// steps on with it.
TEST_F(MovesCarryTest, TheDroppedBodyKeepsItsCarriersDropAnimation) {
  Actor* carrier = MakeActor(kCarrier);
  Actor* body = MakeActor(kBody);
  carrier->animController = new CharAnimCtrl(carrier);
  AnimSetCell cell;
  cell.clipWord1 = kMoveAnimTableDefault;
  carrier->animController->currentCell = &cell;
  body->holderId = kCarrier;
  ASSERT_TRUE(carrier->HandleMessage(Request(kCarrier, "Corvane_Move_DropBody", kBody, kDropAnimKey)));
  ASSERT_STREQ(Current(body), "Corvane_Move_Dropped");
  EXPECT_EQ(static_cast<DroppedMove*>(Now(body))->setKey, Hash("drop"));
  body->moveController->Update();
  EXPECT_STREQ(Current(body), "Corvane_Move_Dropped");
  carrier->animController->currentCell = nullptr;
}
