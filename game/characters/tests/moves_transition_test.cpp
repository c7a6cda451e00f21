// The movement state transition move on a writer-made Actor: the turn
// angle wrapped into a heading offset, the angle-table bounds narrowed to
// 40 degrees, the player's steering by at most a full turn per second,
// and the local player's move leaving the turning to the controller.
#include <cmath>

#include "animation/character/char_anim_ctrl.h"
#include "foundation/time/clock.h"
#include "game/characters/moves/transition_move.h"
#include "game/characters/tests/moves_body_support.h"

namespace {

class SteeringView : public LocomotionTransitionView {
 public:
  bool PlayerMoveInput(Actor*, Vec3* out) override {
    *out = input;
    return steering;
  }
  bool steering = false;
  Vec3 input{0, 0, 0};
};

class MovesTransitionTest : public MovesBodyTestBase {
 protected:
  void SetUp() override {
    MovesBodyTestBase::SetUp();
    move_ = new MovementStateTransitionMove(ctl_);
    AddClip("turn", 1.0f);
    LocomotionTransitionView_Install(&view_);
  }
  void TearDown() override {
    LocomotionTransitionView_Install(nullptr);
    MovesBodyTestBase::TearDown();
  }
  bool Start(float turn) {
    MovementStateTransitionRequest r{};
    r.head.moveId = move_->moveId;
    r.animId = Hash("turn");
    r.turnAngle = turn;
    r.key0 = 1;
    ctl_->HandleMessage(Message(kMoveMsgStart, kGuid, &r, sizeof r));
    return ctl_->current == move_;
  }
  MovementStateTransitionMove* move_ = nullptr;
  SteeringView view_;
};

}  // namespace

TEST_F(MovesTransitionTest, TheTurnAngleBecomesAHeadingOffsetWithItsOwnRotationSource) {
  actor_->flags = kActorFlagAIBody;
  ASSERT_TRUE(Start(-0.5f));
  EXPECT_NEAR(move_->yaw, 5.7831855f, 1e-5f);
  EXPECT_FLOAT_EQ(move_->yawMin, move_->yaw);
  EXPECT_EQ(move_->rotationBlend, &move_->turnBlend);
  EXPECT_EQ(move_->moveAnim->usePose, 1);
  // Facing +z, the heading is the offset itself.
  EXPECT_NEAR(move_->targetDirection.x, std::sin(-0.5f), 1e-5f);
  EXPECT_NEAR(move_->targetDirection.z, std::cos(-0.5f), 1e-5f);
  Vec3 d;
  int32_t cls = -1;
  EXPECT_TRUE(move_->GetMoveRequest(&d, &cls));
  EXPECT_EQ(cls, 1);
  // An AI body whose speed changes cuts the move.
  actor_->speedMode = 2;
  EXPECT_TRUE(move_->IsMoveInputActive(actorBody_));
  actor_->speedMode = 1;
  EXPECT_FALSE(move_->IsMoveInputActive(actorBody_));
  MoveManager_StopCurrent(ctl_);
  EXPECT_FALSE(Start(NAN));
}

TEST_F(MovesTransitionTest, TableBoundsAreNarrowedToFortyDegrees) {
  struct Case {
    uint32_t i, n;
    float lo, hi, wantLo, wantHi;
  };
  const Case cases[] = {
      {1, 4, 0.2f, 1.2f, 0.7f - 0.34906584f, 0.7f + 0.34906584f},  // centred
      {0, 3, 0.2f, 1.2f, 0.2f, 0.2f + 0.6981317f},                  // from the first bound
      {1, 3, 0.2f, 1.2f, 1.2f - 0.6981317f, 1.2f},                  // to the last bound
      {1, 4, 0.2f, 0.6f, 0.2f, 0.6f},                               // narrow enough
  };
  for (const Case& c : cases) {
    float lo = c.lo, hi = c.hi;
    MovementStateTransition_NarrowRange(c.i, c.n, &lo, &hi);
    EXPECT_NEAR(lo, c.wantLo, 1e-5f) << c.i << " " << c.n;
    EXPECT_NEAR(hi, c.wantHi, 1e-5f) << c.i << " " << c.n;
  }
}

TEST_F(MovesTransitionTest, TheLocalPlayerSteersWithoutARotationBlend) {
  actor_->flags = kActorFlagPlayerBody | kActorFlagPlayerControlled;
  actor_->animController = new CharAnimCtrl(actor_);
  players.exists = true;
  players.body = kGuid;
  ASSERT_TRUE(Start(0.0f));
  EXPECT_EQ(move_->rotationBlend, nullptr);
  EXPECT_EQ(move_->flags & 0x1E00u, 0u);
  EXPECT_EQ(actor_->animController->updateFlags & 0x22u, 0x22u);
  // Steering towards +x within [0, 2] at 1/60 s a frame.
  move_->yawMin = 0.0f;
  move_->yawMax = 2.0f;
  view_.steering = true;
  view_.input = Vec3{1, 0, 0};
  Time_SetFixedStep(1.0f / 60.0f);
  NextFrame();
  move_->UpdateParts(GameClock_Step());
  EXPECT_NEAR(move_->yaw, 0.10471976f, 1e-5f);
  // Outside the range: towards the nearer bound.
  view_.input = Vec3{0, 0, -1};
  move_->yaw = 1.95f;
  move_->UpdateParts(GameClock_Step());
  EXPECT_FLOAT_EQ(move_->yaw, 2.0f);
}
