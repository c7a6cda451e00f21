// The cover moves on a writer-made Actor: the entry chosen by facing,
// speed, distance and stance, its postures, the corner's speed and class
// side-on and its path past the corner in one frame, the emerge's keys and
// postures, the exit handing a pending stance over, and the stop at the
// wall's end playing to at most the clip's end; the cover trigger of the
// stored posture and the camera's part in the top emerge.
#include <cmath>

#include "animation/moves/root_blends.h"
#include "animation/services/camera_service.h"
#include "animation/services/engine_entity_service.h"
#include "game/characters/actor/actor_control.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/moves/cover_moves.h"
#include "game/characters/tests/moves_body_support.h"

namespace {

class MovesCoverTest : public MovesBodyTestBase {
 protected:
  void SetUp() override {
    MovesBodyTestBase::SetUp();
    enter_ = new EnterCoverMove(ctl_);
    exit_ = new ExitCoverMove(ctl_);
    corner_ = new CoverCornerTurnMove(ctl_);
    stop_ = new CoverStopAtEndMove(ctl_);
    emerge_ = new CoverEmergeMove(ctl_);
    actor_->flags = kActorFlagPlayerBody | kActorFlagPlayerControlled;
    actor_->health = 100.0f;
    AddTable({{kEnterCoverRunAnim, "run"},
              {kEnterCoverCrouchedRunAnim, "crouched_run"},
              {kEnterCoverAnim, "near"},
              {kEnterCoverCrouchedAnim, "crouched_near"},
              {kEnterCoverBackAnim, "back"},
              {kExitCoverCrouchedAnim, "exit"},
              {kExitCoverSide, "exit_side"},
              {kCoverEmergeTopLeft, "top_left"},
              {kCoverEmergeTopRight, "top_right"},
              {kCoverEmergeRightAnim, "emerge_right"},
              {kStepLeftAnim, "step_left"}},
             2.0f);
  }
  GameMoveRequest CoverRequest(const GameMove* m, Vec3 position, Vec3 direction) {
    GameMoveRequest r = Request(m->moveId);
    r.position = position;
    r.direction = direction;
    return r;
  }
  void UpdateAt(GameMove* m, float t) {
    AnimInstance* inst = GameMoveAnim_GetInstance(m->moveAnim);
    ASSERT_NE(inst, nullptr);
    inst->time = t;
    AnimInstance_UpdatePhase(inst, false);
    ctl_->Update();
  }
  EnterCoverMove* enter_ = nullptr;
  ExitCoverMove* exit_ = nullptr;
  CoverCornerTurnMove* corner_ = nullptr;
  CoverStopAtEndMove* stop_ = nullptr;
  CoverEmergeMove* emerge_ = nullptr;
};

}  // namespace

TEST_F(MovesCoverTest, TheEntryFollowsFacingSpeedDistanceAndStance) {
  struct Case {
    const char* what;
    Vec3 wall, direction;
    uint32_t speed, stance;
    const char* clip;
    float factor;
  };
  // The body faces +z from the origin.
  const Case cases[] = {
      {"near, walking", {0, 0, 0.5f}, {0, 0, -1}, 1, 2, "near", 0.5f},
      {"running", {0, 0, 0.5f}, {0, 0, -1}, 2, 2, "run", 0.5f},
      {"distant", {0, 0, 1.5f}, {0, 0, -1}, 0, 2, "run", 0.5f},
      {"distant, crouched", {0, 0, 1.5f}, {0, 0, -1}, 0, 0, "crouched_run", 0.5f},
      {"near, crouched", {0, 0, 0.5f}, {0, 0, -1}, 0, 0, "crouched_near", 0.5f},
      {"wall behind", {0, 0, -0.5f}, {0, 0, 1}, 0, 2, "back", 0.4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    actor_->posture = 0;
    actor_->speedMode = c.speed;
    actor_->stance = c.stance;
    ASSERT_TRUE(StartMove(CoverRequest(enter_, c.wall, c.direction)));
    EXPECT_EQ(PlayedClip(enter_), Hash(c.clip));
    EXPECT_FLOAT_EQ(enter_->positionBlender->duration, 2.0f * c.factor);
    EXPECT_FLOAT_EQ(enter_->rotationBlender->duration, 0.4f);
    EXPECT_EQ(enter_->stateCode, 4);
    EXPECT_EQ(actor_->posture, 9u);
    EXPECT_EQ(Actor_GetPostureCode(actor_), 9u);
    MoveManager_StopCurrent(ctl_);
  }
  // Low cover is reached past half the clip.
  ASSERT_TRUE(StartMove(CoverRequest(enter_, Vec3{0, 0, 0.5f}, Vec3{0, 0, -1})));
  Frame();
  UpdateAt(enter_, 0.4f);
  EXPECT_EQ(enter_->posture, 9);
  UpdateAt(enter_, 0.6f);
  EXPECT_EQ(enter_->posture, 11);
  EXPECT_EQ(actor_->posture, 11u);
}

TEST_F(MovesCoverTest, TheCornerTurnsSideOnSlowerAndPassesTheCornerInOneFrame) {
  actor_->posture = 1;
  actor_->speedMode = 1;
  // The wall's direction 0.09 off the body's facing axis: side-on.
  const Vec3 d = Vec3_Normalized(Vec3{1, 0, 0.09f});
  ASSERT_TRUE(StartMove(CoverRequest(corner_, Vec3{0.05f, 0, 0}, d)));
  EXPECT_FLOAT_EQ(corner_->speed, 1.0f);
  EXPECT_EQ(corner_->cornerClass, 1);
  Vec3 dir;
  int32_t cls = -1;
  EXPECT_TRUE(corner_->GetMoveRequest(&dir, &cls));
  EXPECT_EQ(cls, 1);
  EXPECT_GT(dir.x, 0.0f);  // the body's side axis, towards the corner
  // A frame of 0.1 s goes 0.1 m: past the corner 0.05 m away.
  Frame();
  ASSERT_EQ(ctl_->current, corner_);
  EXPECT_EQ(corner_->pastCorner, 1);
  const Vec3& p = ctl_->motion.position;
  EXPECT_NEAR(p.x, 0.05f + corner_->exitDir.x * 0.05f, 1e-4f);
  EXPECT_NEAR(Vec3_Length(ctl_->motion.velocity), 1.0f, 1e-5f);
  MoveManager_StopCurrent(ctl_);
  // Head-on, running: 1.767 m/s, class 2.
  actor_->speedMode = 2;
  ASSERT_TRUE(StartMove(CoverRequest(corner_, Vec3{0, 0, 2}, Vec3{0, 0, 1})));
  EXPECT_FLOAT_EQ(corner_->speed, 1.767f);
  EXPECT_EQ(corner_->cornerClass, 2);
}

TEST_F(MovesCoverTest, EmergingChoosesByTheSideAndReportsItsPosture) {
  // From side posture 1 over the top (vector z exactly 1): a top key.
  actor_->posture = 1;
  actor_->lookPoint = Vec3{1, 0, 0};
  GameMoveRequest r = CoverRequest(emerge_, Vec3{0, 0, 0}, Vec3{0, 0, 1});
  r.vector = Vec3{0, 0, 1.0f};
  ASSERT_TRUE(StartMove(r));
  EXPECT_EQ(PlayedClip(emerge_), Hash("top_right"));  // d.x r.z - d.z r.x = -1
  MoveManager_StopCurrent(ctl_);
  r.vector = Vec3{0, 0, 0.5f};
  ASSERT_TRUE(StartMove(r));
  EXPECT_EQ(PlayedClip(emerge_), Hash("emerge_right"));
  EXPECT_EQ(emerge_->posture, 3);
  Frame();
  UpdateAt(emerge_, 0.3f);
  EXPECT_EQ(emerge_->posture, 6);
  EXPECT_EQ(actor_->posture, 6u);
  EXPECT_EQ(emerge_->attachState, 4);
}

TEST_F(MovesCoverTest, LeavingHandsAPendingStanceOverAndStopsShortOfTheEnd) {
  actor_->posture = 11;
  actor_->moveMode = 0;  // a crouch is pending
  actor_->speedMode = 1;
  ASSERT_TRUE(StartMove(CoverRequest(exit_, Vec3{0, 0, 0}, Vec3{1, 0, 0})));
  EXPECT_EQ(PlayedClip(exit_), Hash("exit_side"));
  EXPECT_EQ(exit_->posture, 7);
  EXPECT_TRUE(exit_->IsMoveInputActive(actorBody_));
  Frame();
  UpdateAt(exit_, 0.33f);
  EXPECT_EQ(exit_->posture, 8);
  MoveController_EndCurrentFromOutside(ctl_);
  EXPECT_EQ(actor_->stance, 0u);

  // 1.5 m from the wall's end: the step plays to the clip's end, not past it.
  actor_->posture = 11;
  ASSERT_TRUE(StartMove(CoverRequest(stop_, Vec3{1.5f, 0, 0}, Vec3{0, 0, 1})));
  EXPECT_EQ(PlayedClip(stop_), Hash("step_left"));
  EXPECT_FLOAT_EQ(stop_->moveAnim->endPhase, 1.0f);
  EXPECT_FLOAT_EQ(stop_->moveAnim->blendIn, 0.2f);
  MoveManager_StopCurrent(ctl_);
  ASSERT_TRUE(StartMove(CoverRequest(stop_, Vec3{0.25f, 0, 0}, Vec3{0, 0, 1})));
  EXPECT_FLOAT_EQ(stop_->moveAnim->endPhase, 0.25f);
  EXPECT_FLOAT_EQ(stop_->moveAnim->blendIn, 0.2f);  // min(0.4 * 0.5, 0.2)
  EXPECT_FLOAT_EQ(stop_->positionBlender->duration, 0.5f);
}

namespace {
class CoverTriggers : public EngineEntityService {
 public:
  void ActionTrigger_FireByKey(uint32_t key) override { fired.push_back(key); }
  std::vector<uint32_t> fired;
};
class CoverCamera : public CameraService {
 public:
  bool PlayerCamera_Forward(Actor*, Vec3* forward) override {
    *forward = Vec3{-1, 0.5f, 0};
    return true;
  }
};
}  // namespace

TEST_F(MovesCoverTest, TheStoredPostureFiresTheCoverTriggersAndTheCameraTurnsTheTopEmerge) {
  CoverTriggers triggers;
  EngineEntityService_Install(&triggers);
  actor_->posture = 0;
  ASSERT_TRUE(StartMove(CoverRequest(enter_, Vec3{0, 0, 0.5f}, Vec3{0, 0, -1})));
  EXPECT_EQ(triggers.fired, std::vector<uint32_t>{kTriggerOnCover});
  MoveManager_StopCurrent(ctl_);
  EngineEntityService_Install(nullptr);
  // Over the top from side posture 1: the look direction turns one way, the
  // player camera's forward direction the other.
  actor_->posture = 1;
  actor_->lookPoint = Vec3{1, 0, 0};
  GameMoveRequest r = CoverRequest(emerge_, Vec3{0, 0, 0}, Vec3{0, 0, 1});
  r.vector = Vec3{0, 0, 1.0f};
  CoverCamera camera;
  CameraService_Install(&camera);
  ASSERT_TRUE(StartMove(r));
  EXPECT_EQ(PlayedClip(emerge_), Hash("top_right"));  // without a camera record, the look
  MoveManager_StopCurrent(ctl_);
  actor_->posture = 1;
  actor_->playerCamera = actor_;
  ASSERT_TRUE(StartMove(r));
  EXPECT_EQ(PlayedClip(emerge_), Hash("top_left"));  // d.x r.z - d.z r.x = 1
  MoveManager_StopCurrent(ctl_);
  actor_->playerCamera = nullptr;
  CameraService_Install(nullptr);
}
