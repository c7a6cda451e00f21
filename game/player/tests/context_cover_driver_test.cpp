// The cover driver on builder-made walls: leaving on the cover input,
// sliding along the wall, the wall's ends found when cover is taken and the
// turn at a reached end, and the posture the input asks for.
#include <cmath>

#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor_control.h"
#include "game/characters/services/game_player_body_control.h"
#include "game/characters/services/game_player_heart_rate.h"
#include "game/characters/services/game_player_room_tests.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_input_state.h"
#include "game/flow/services/game_player_records.h"
#include "game/player/context/context_hooks.h"
#include "game/player/controller/player_controller.h"
#include "game/player/game_player.h"
#include "game/player/tests/context_test_support.h"
#include "tools/testsupport/player_seams.h"

namespace {

class CoverPlayers : public GamePlayerService {
 public:
  PlayerController* LocalPlayer_Controller() override { return &pc; }
  PlayerController pc;
};

class CoverDriverTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    players_.pc.blockAllTimer = 0.0f;
    GamePlayer_InstallService(&players_);
    // Flat ground before a wall passes the side-ground test (the value a
    // tuning set without the key stores).
    ContextMoveTuning t = ContextMove_Tuning();
    t.CoverWallCos = 0.258819f;
    ContextMoveTuning_Set(t);
  }
  void TearDown() override {
    PlayerSeams_Reset();
    ContextTest::TearDown();
  }
  // A wall behind the body (which faces +z) from x0 to x1.
  void TakeCover(float x0, float x1) {
    PhenWriterLevel level;
    const float back = -ContextMove_Tuning().BodyDepth;
    ContextCollision_AddBox(&level, {x0, -1.2f, back - 0.3f}, {x1, 0.0f, back});
    LoadLevel(level);
    Actor_SetPostureCode(player_, 11);
  }
  Vec3 Drive(const Vec3& input, uint32_t flags = 0) {
    ContextMoveState_Refresh(state_);
    return ContextMove_UpdateCover(player_, input, flags);
  }
  uint32_t Starts(const char* move) const {
    uint32_t n = 0;
    for (const RoutedMessage& m : router_.routed) n += m.Request().head.moveId == NameHash_Compute(move);
    return n;
  }
  CoverPlayers players_;
};

TEST_F(CoverDriverTest, TheCoverInputLeavesCoverUnlessBlocked) {
  // Without an exit animation leaving clears the posture at once.
  TakeCover(-3.0f, 3.0f);
  players_.pc.blockAllTimer = 1.0f;
  Drive(Vec3{0, 0, 0}, kCoverRequest);
  EXPECT_EQ(Actor_GetPostureCode(player_), 11u) << "the block-all timer runs";
  players_.pc.blockAllTimer = 0.0f;
  players_.pc.actionBlocked[kSlotCover] = 1;
  Drive(Vec3{0, 0, 0}, kCoverRequest);
  EXPECT_EQ(Actor_GetPostureCode(player_), 11u) << "the cover slot is blocked";
  players_.pc.actionBlocked[kSlotCover] = 0;
  const Vec3 out = Drive(Vec3{1, 0, 0}, kCoverRequest);
  EXPECT_EQ(Actor_GetPostureCode(player_), 0u);
  EXPECT_EQ(Vec3_LengthSq(out), 0.0f);
  EXPECT_EQ(Vec3_LengthSq(state_->coverEndA[2]), 0.0f) << "the ends belong to the wall left";
}

// Pushing away from the wall leaves cover only once the push has lasted
// longer than ExitCoverPushTime (0.5 s); a frame without input starts the
// count again.
TEST_F(CoverDriverTest, PushingAwayLongerThanItsTimeLeavesCover) {
  TakeCover(-3.0f, 3.0f);
  Time_Init();
  ASSERT_TRUE(Time_SetFixedStep(0.125f));
  Time_EndFrame();
  const Vec3 away{0, 0, 1};  // the body backs onto the wall and faces +z
  for (int i = 0; i < 3; ++i) Drive(away);
  Drive(Vec3{0, 0, 0});
  for (int i = 0; i < 4; ++i) Drive(away);
  EXPECT_EQ(Actor_GetPostureCode(player_), 11u) << "0.5 s since the input was let go is not longer";
  Drive(away);
  EXPECT_EQ(Actor_GetPostureCode(player_), 0u) << "0.625 s of pushing leaves";
  EXPECT_EQ(state_->pushTime, 0.0f);
  EXPECT_EQ(Starts("Corvane_Move_Cover_CornerTurn"), 0u) << "a push straight away turns no corner";
  Time_SetFixedStep(0.0f);
}

// Aiming in cover while facing along the body emerges over the wall at
// once (posture 4); in the normal view the body stays down.
TEST_F(CoverDriverTest, AimingInCoverEmergesOverTheWall) {
  TakeCover(-3.0f, 3.0f);
  Drive(Vec3{0, 0, 0});
  EXPECT_EQ(Actor_GetPostureCode(player_), 11u);
  players_.pc.wantedView = 2;
  Drive(Vec3{0, 0, 0});
  EXPECT_EQ(Actor_GetPostureCode(player_), 4u);
}

TEST_F(CoverDriverTest, SprintingWithAnInputLeavesCover) {
  TakeCover(-3.0f, 3.0f);
  Drive(Vec3{1, 0, 0}, kCoverSprint);
  EXPECT_EQ(Actor_GetPostureCode(player_), 0u);
}

TEST_F(CoverDriverTest, ASideInputSlidesAlongTheWallAndHeadsToThatSide) {
  TakeCover(-3.0f, 3.0f);
  const Vec3 out = Drive(Vec3{1, 0, 0});
  EXPECT_EQ(out.x, 1.0f) << "the input is kept while sliding";
  const Vec3 move = state_->coverMove;
  EXPECT_NEAR(std::fabs(move.x), 1.0f, 1e-4f) << "along the wall";
  EXPECT_NEAR(move.z, 0.0f, 1e-4f);
  const uint32_t code = Actor_GetPostureCode(player_);
  EXPECT_TRUE(code == 12 || code == 13) << code;
  EXPECT_TRUE(router_.routed.empty());
  // Idle the body stays and its input is cleared.
  EXPECT_EQ(Vec3_LengthSq(Drive(Vec3{0, 0, 0})), 0.0f);
  EXPECT_EQ(Vec3_LengthSq(state_->coverMove), 0.0f);
}

TEST_F(CoverDriverTest, TheCompiledInWallCosineStopsTheSlideOnFlatGround) {
  ContextMoveTuning_Reset();
  TakeCover(-3.0f, 3.0f);
  EXPECT_EQ(Vec3_LengthSq(Drive(Vec3{1, 0, 0})), 0.0f);
  EXPECT_EQ(Vec3_LengthSq(state_->coverMove), 0.0f);
}

// The ground beside the body decides the slide through the side-ground
// ray: where the floor ends with nothing within the cover height below, the
// slide stops without an offer (the stop at the wall's end, 29, comes from
// the wall's own end); a lower floor within reach is ground, and the body
// slides on towards it; ground steeper than 45 degrees stops it too.
TEST_F(CoverDriverTest, TheGroundBesideTheBodyDecidesTheSlide) {
  struct Case {
    float lowerFloor;  // depth of the floor beyond the walkway, 0: none
    float rampDegrees;  // ground rising beyond the walkway, 0: none
    bool slides;
  };
  const Case cases[] = {{0.0f, 0.0f, false}, {0.3f, 0.0f, true}, {1.5f, 0.0f, false},
                        {0.0f, 30.0f, true}, {0.0f, 50.0f, false}};
  for (const Case& c : cases) {
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(WorldCollision_Install());
    router_.routed.clear();
    PhenWriterLevel level;
    const float back = -ContextMove_Tuning().BodyDepth;
    // The wall stands on the lower floor; the body on a walkway 1.8 m wide
    // and 0.3 m high along it, whose edges lie just short of the side
    // ground's point (CoverProbeLength, 1 m, to either side).
    ContextCollision_AddBox(&level, {-3.0f, -2.5f, back - 0.3f}, {3.0f, 0.3f, back});
    ContextCollision_AddBox(&level, {-0.9f, 0.0f, back}, {0.9f, 0.3f, 3.0f});
    if (c.lowerFloor > 0.0f) ContextCollision_AddFloor(&level, 20.0f, c.lowerFloor);
    if (c.rampDegrees > 0.0f) {
      const float rise = 2.1f * std::tan(c.rampDegrees * 0.017453292f);
      for (float side : {1.0f, -1.0f})
        ContextCollision_AddQuad(&level, {0.9f * side, 0.0f, back}, {3.0f * side, -rise, back},
                                 {3.0f * side, -rise, 3.0f}, {0.9f * side, 0.0f, 3.0f}, {-side * rise / 2.1f, -1.0f, 0.0f});
    }
    LoadLevel(level, false);
    Actor_SetPostureCode(player_, 11);
    const Vec3 out = Drive(Vec3{1, 0, 0});
    SCOPED_TRACE(testing::Message() << "lower floor " << c.lowerFloor << ", ramp " << c.rampDegrees);
    EXPECT_EQ(Vec3_LengthSq(out) != 0.0f, c.slides);
    EXPECT_EQ(Vec3_LengthSq(state_->coverMove) != 0.0f, c.slides);
    EXPECT_EQ(Starts("Corvane_Move_Cover_StopAtEnd"), 0u);
  }
}

TEST_F(CoverDriverTest, TakingCoverFindsBothEndsOfTheWall) {
  TakeCover(-2.0f, 1.0f);
  Drive(Vec3{0, 0, 0});
  const float tangentX = state_->coverEndA[2].x;
  ASSERT_NEAR(std::fabs(tangentX), 1.0f, 1e-4f);
  const Vec3& a = state_->coverEndA[1];
  const Vec3& b = state_->coverEndB[1];
  EXPECT_NEAR(tangentX > 0 ? a.x : b.x, 1.0f, 0.05f);
  EXPECT_NEAR(tangentX > 0 ? b.x : a.x, -2.0f, 0.05f);
  EXPECT_NEAR(a.z, -ContextMove_Tuning().BodyDepth, 0.02f) << "on the wall's face";
  EXPECT_NEAR(a.y, -ContextMove_Tuning().CoverHeight / 2, 0.02f) << "at half cover height";
  EXPECT_NEAR(state_->coverEndA[0].z, 1.0f, 1e-4f) << "the wall's normal at the end";
  EXPECT_EQ(state_->stateFlags & 0xc00u, 0u) << "neither end within reach";
}

TEST_F(CoverDriverTest, AReachedEndIsMarkedAndMovingIntoItTurnsThere) {
  // The wall ends just beside the body on one side.
  TakeCover(-3.0f, 3.0f);
  Drive(Vec3{0, 0, 0});
  const bool aIsPlusX = state_->coverEndA[2].x > 0.0f;
  player_->contextMove = nullptr;
  ContextMoveState_Destroy(state_);
  Blueprints_ReleaseAll();
  WorldCollision_Free();
  ASSERT_TRUE(WorldCollision_Install());
  state_ = ContextMoveState_Create(player_);
  player_->contextMove = state_;
  // The body's box leads to end A by the width the end test uses.
  const float reach = std::fabs(ContextProbeBox_Get().minX);
  if (aIsPlusX) TakeCover(-3.0f, reach + 0.05f);
  else TakeCover(-reach - 0.05f, 3.0f);
  Drive(Vec3{0, 0, 0});
  ASSERT_NE(state_->stateFlags & 0x400u, 0u) << "end A is within the margin";
  EXPECT_EQ(state_->stateFlags & 0x800u, 0u);
  // Towards end A: the wall round the end faces the same way, a turn (12).
  // The body faces out of the wall: an input to -x moves it along the
  // basis' first column, towards end A.
  Drive(Vec3{-1, 0, 0});
  EXPECT_EQ(Starts("Corvane_Move_Cover_CornerTurn"), 1u);
  EXPECT_EQ(state_->stateFlags & 0xc00u, 0u) << "the end bits are cleared by the turn";
}

TEST_F(CoverDriverTest, ThePostureFollowsTheSideAndIdleFacing) {
  TakeCover(-3.0f, 3.0f);
  ContextMoveState_Refresh(state_);
  EXPECT_EQ(ContextMove_ChooseCoverPosture(state_, true, false, false), 12u);
  EXPECT_EQ(ContextMove_ChooseCoverPosture(state_, false, true, false), 13u);
  // Facing straight out of the wall, idle: no side.
  state_->facing = state_->bodyDirection;
  Actor_SetPostureCode(player_, 12);
  EXPECT_EQ(ContextMove_ChooseCoverPosture(state_, false, false, true), 11u);
  // Facing along the wall, idle: the side the facing points to.
  state_->facing = Vec3{1, 0, 0};
  Actor_SetPostureCode(player_, 11);
  const uint32_t code = ContextMove_ChooseCoverPosture(state_, false, false, true);
  EXPECT_EQ(code, state_->bodyDirection.z * 1.0f > 0.0f ? 12u : 13u);
  Actor_SetPostureCode(player_, 1);
  EXPECT_EQ(ContextMove_ChooseCoverPosture(state_, false, false, true), 1u) << "at a side edge it stays";
}

}  // namespace
