// The prone tests: room to lie down (shifted back before a wall, a soldier
// lying in place), the ground strip, the crawl stopped at a marked edge,
// the turn of the lying body and the paced aim turn.
#include "animation/character/char_anim_ctrl.h"
#include "animation/character/look_aim_ctrl.h"
#include "game/characters/moves/stance_moves.h"
#include "game/player/context/context_hooks.h"
#include "game/player/game_player.h"
#include "game/player/tests/context_test_support.h"
#include "physics/characters/box_shapes.h"

namespace {

constexpr uint32_t kProneBox = 0xf159dce1u;

class ContextProneTest : public ContextTest {
 protected:
  void Reload(const PhenWriterLevel& level, bool floor = true) {
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(WorldCollision_Install());
    LoadLevel(level, floor);
    LoadBlueprint(kBoxShapeBlueprintKey, {BoxSet(kProneBox, {-0.3f, 0.3f, -0.4f, 0.0f, -0.9f, 1.1f})});
    ContextMoveState_Refresh(state_);
    state_->activeAction = 0;
    state_->stateFlags = 0;
  }
};

TEST_F(ContextProneTest, LyingDownNeedsTheBodysLengthAndShiftsBackBeforeAWall) {
  Reload(PhenWriterLevel{});
  ASSERT_TRUE(ContextMove_TestProne(state_, 0));
  EXPECT_EQ(state_->activeAction, kContextToProne);
  EXPECT_EQ(state_->actionPosition.z, 0.0f) << "open ground: the body lies where it is";
  EXPECT_EQ(state_->stateFlags & kStateProneShifted, 0u);

  // A wall 0.8 ahead: the body is shifted back by what is missing in front.
  PhenWriterLevel wall;
  ContextCollision_AddBox(&wall, {-2.0f, -2.0f, 0.8f}, {2.0f, 0.0f, 1.2f});
  Reload(wall);
  ASSERT_TRUE(ContextMove_TestProne(state_, 0));
  EXPECT_NE(state_->stateFlags & kStateProneShifted, 0u);
  EXPECT_LT(state_->actionPosition.z, -0.2f);
  EXPECT_GT(state_->actionPosition.z, -0.5f);

  // Walls at both ends: the player cannot lie down, a falling soldier lies in place.
  ContextCollision_AddBox(&wall, {-2.0f, -2.0f, -1.4f}, {2.0f, 0.0f, -0.6f});
  Reload(wall);
  EXPECT_FALSE(ContextMove_TestProne(state_, 0));
  player_->flags |= kActorFlagAIBody;
  ASSERT_TRUE(ContextMove_TestProne(state_, 3));
  EXPECT_EQ(state_->activeAction, kContextToIncapacitated);
  EXPECT_NE(state_->stateFlags & kStateProneKept, 0u);
  EXPECT_EQ(state_->actionPosition.z, state_->probeOrigin.z);
  player_->flags &= ~kActorFlagAIBody;
  // Without the prone box nothing lies down.
  Blueprints_ReleaseAll();
  EXPECT_FALSE(ContextMove_TestProne(state_, 0));
}

TEST_F(ContextProneTest, AShortGroundStripTakesTwoStepsAndCountsWhatIsMissing) {
  PhenWriterLevel ledge;
  ContextCollision_AddBox(&ledge, {-2.0f, 0.0f, -2.0f}, {2.0f, 1.0f, 0.45f});  // ground ends 0.45 ahead
  Reload(ledge, false);
  Vec3 n{0, 0, 0};
  float missing = 0.0f;
  EXPECT_TRUE(ContextMove_TestGroundStrip(Vec3{0, 0, 0}, Vec3{0, 0, -1}, Vec3{0, 0, -1}, 0, -1, &n, 0.5f, &missing));
  EXPECT_LT(n.y, 0.0f) << "the summed ground normal faces up";
  EXPECT_FALSE(ContextMove_TestGroundStrip(Vec3{0, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 0, 1}, 0, -1, &n, 0.5f, &missing));
  EXPECT_NEAR(missing, 0.25f, 1e-4f) << "two steps of 0.25, the second over the edge";
  EXPECT_FALSE(ContextMove_TestGroundStrip(Vec3{0, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 0, 1}, 0, -1, &n, 2.0f, &missing));
  EXPECT_NEAR(missing, 1.6f, 1e-4f) << "five steps of 0.4, four of them missing";
}

TEST_F(ContextProneTest, AMarkedEdgeStopsTheCrawlThatWayOnly) {
  PhenWriterLevel level;
  // A marked sheet over the ground just beyond the head of the lying body.
  ContextCollision_AddBox(&level, {-2.0f, -0.02f, 1.15f}, {2.0f, -0.01f, 3.0f}, kProbeIgnoreC);
  Reload(level);
  player_->stance = kStanceProne;
  player_->speedMode = 1;
  Vec3 out = ContextMove_ClampProneMove(player_, Vec3{0, 0, 1});
  EXPECT_EQ(out.z, 0.0f) << "no crouch box: the crawl stops";
  out = ContextMove_ClampProneMove(player_, Vec3{0, 0, -1});
  EXPECT_EQ(out.z, -1.0f);
  out = ContextMove_ClampProneMove(player_, Vec3{1, 0, 0});
  EXPECT_EQ(out.x, 1.0f);
  // Without ground beside the body, no sideways crawl.
  PhenWriterLevel narrow;
  ContextCollision_AddBox(&narrow, {-0.35f, 0.0f, -3.0f}, {0.35f, 1.0f, 3.0f});
  Reload(narrow, false);
  out = ContextMove_ClampProneMove(player_, Vec3{1, 0, 0});
  EXPECT_EQ(out.x, 0.0f);
  EXPECT_EQ(out.z, 0.0f);
  out = ContextMove_ClampProneMove(player_, Vec3{0, 0, 1});
  EXPECT_EQ(out.z, 1.0f);
}

TEST_F(ContextProneTest, LyingAcrossASteepSlopeGetsUpToCrouchWhenThereIsRoom) {
  Reload(PhenWriterLevel{});
  LoadBlueprint(kBoxShapeBlueprintKey, {BoxSet(kProneBox, {-0.3f, 0.3f, -0.4f, 0.0f, -0.9f, 1.1f}),
                                        BoxSet(kContextProbeBoxKey, {-0.3f, 0.45f, -1.0f, 0.0f, -0.375f, 0.5f})});
  player_->stance = kStanceProne;
  Matrix3 rolled;
  Matrix3_FromEuler(Vec3{0.0f, 0.0f, 0.8726646f}, &rolled);  // 50 degrees across the body
  player_->SetTransform(Vec3{0, 0, 0}, rolled);
  ContextMove_ClampProneMove(player_, Vec3{0, 0, 1});
  EXPECT_EQ(player_->stance, kStanceCrouch);
  // Lying level, the body stays prone.
  player_->stance = kStanceProne;
  player_->SetTransform(Vec3{0, 0, 0}, Matrix3_Identity());
  ContextMove_ClampProneMove(player_, Vec3{0, 0, 1});
  EXPECT_EQ(player_->stance, kStanceProne);
}

TEST_F(ContextProneTest, TheLyingBodyTurnsOnOpenGroundAndNotIntoAWall) {
  Reload(PhenWriterLevel{});
  GamePlayerService service;
  EXPECT_TRUE(service.ContextMove_TestTurnByAngle(player_, 0.5f));
  EXPECT_TRUE(service.ContextMove_TestTurnByAngle(player_, -1.2f));
  // Walls close on both sides: the turned quarters are both blocked.
  PhenWriterLevel walls;
  ContextCollision_AddBox(&walls, {0.35f, -2.0f, -3.0f}, {1.0f, 0.0f, 3.0f});
  ContextCollision_AddBox(&walls, {-1.0f, -2.0f, -3.0f}, {-0.35f, 0.0f, 3.0f});
  Reload(walls);
  EXPECT_FALSE(service.ContextMove_TestTurnByAngle(player_, 0.5f));
  EXPECT_NE(state_->activeAction, kContextProneEdgeTurn);
  Actor* other = Keep(new Actor(kPlayerGuid + 1));
  EXPECT_TRUE(service.ContextMove_TestTurnByAngle(other, 0.5f));
  EXPECT_TRUE(service.ContextMove_TestProne(other, 0));
}

TEST_F(ContextProneTest, AFallingSoldierLiesBehindItselfOrIsMovedForwardFromAWall) {
  Reload(PhenWriterLevel{});
  Character* soldier = MakeCharacter(9500);
  Vec3 out{1, 1, 1};
  ASSERT_TRUE(ContextMove_FindProneSpot(soldier, &out));
  EXPECT_EQ(out.x, 0.0f);
  EXPECT_EQ(out.z, 0.0f) << "open ground: it falls where it stands";
  PhenWriterLevel wall;
  ContextCollision_AddBox(&wall, {-2.0f, -2.0f, -1.0f}, {2.0f, 0.0f, -0.5f});
  Reload(wall);
  ASSERT_TRUE(ContextMove_FindProneSpot(soldier, &out));
  EXPECT_NEAR(out.z, 0.9f - 0.395f, 0.02f) << "moved forward until the back of the box fits";
  EXPECT_FALSE(ContextMove_FindProneSpot(nullptr, &out));
}

// The turn record the animation controller gives.
class TurnControls : public ContextMoveControls {
 public:
  bool TurnRecord(Actor* /*actor*/, ContextTurnRecord* out) override {
    *out = record;
    return has;
  }
  void ResetTurnTime(Actor* /*actor*/) override { ++resets; }
  ContextTurnRecord record;
  bool has = true;
  int resets = 0;
};

TEST_F(ContextProneTest, TheAimTurnIsPacedByTheTurnStepAndRefusedIntoAWall) {
  Reload(PhenWriterLevel{});
  TurnControls controls;
  controls.record.step = 0.5f;
  controls.record.currentAim = Vec3{0, 0, 1};
  controls.record.allowRight = true;
  ContextMoveControls_Install(&controls);
  player_->stance = kStanceProne;
  player_->speedMode = 1;
  const Vec3 wanted{std::sin(0.4f), 0.0f, std::cos(0.4f)};  // 0.8 L: the middle band
  EXPECT_NEAR(ContextMove_LimitAimTurn(player_, wanted).x, wanted.x, 1e-5f) << "the turn is free";
  PhenWriterLevel walls;
  ContextCollision_AddBox(&walls, {0.35f, -2.0f, -3.0f}, {1.0f, 0.0f, 3.0f});
  ContextCollision_AddBox(&walls, {-1.0f, -2.0f, -3.0f}, {-0.35f, 0.0f, 3.0f});
  Reload(walls);
  // The middle band turns only where its allow flag is set.
  Vec3 out = ContextMove_LimitAimTurn(player_, wanted);
  EXPECT_EQ(out.x, 0.0f) << "the prone body cannot turn: the aim stays";
  EXPECT_EQ(controls.resets, 1);
  controls.record.allowRight = false;
  out = ContextMove_LimitAimTurn(player_, wanted);
  EXPECT_NEAR(out.x, wanted.x, 1e-5f) << "not allowed this way: nothing is tested";
  // A small wanted turn while lying still is left as it is.
  player_->speedMode = 0;
  const Vec3 small{std::sin(0.1f), 0.0f, std::cos(0.1f)};
  EXPECT_NEAR(ContextMove_LimitAimTurn(player_, small).x, small.x, 1e-5f);
  controls.has = false;
  player_->speedMode = 1;
  EXPECT_NEAR(ContextMove_LimitAimTurn(player_, wanted).x, wanted.x, 1e-5f) << "no turn record";
  ContextMoveControls_Install(nullptr);
}

// The player's own answers give a prone body its look controller's turn
// record: the aim's half yaw range as the step, a way allowed where its
// cell has a turn animation, the look's time out of range; so a lying
// body's turn into a wall is refused. Standing, he has none.
TEST_F(ContextProneTest, TheProneBodysTurnRecordIsItsLookControllers) {
  Reload(PhenWriterLevel{});
  GamePlayer_InstallAnswers();
  CharAnimCtrl* previous = player_->animController;
  const uint32_t stance = player_->stance;
  CharAnimCtrl ctrl(player_);
  ctrl.lookAim = new LookAimCtrl(&ctrl);
  ctrl.lookAim->turnHalfPos = 1;
  ctrl.lookAim->turnIdleTime = 0.5f;
  player_->animController = &ctrl;
  ContextTurnRecord record;
  EXPECT_FALSE(ContextMoveControls_Get()->TurnRecord(player_, &record)) << "standing";
  player_->stance = kStanceProne;
  ASSERT_TRUE(ContextMoveControls_Get()->TurnRecord(player_, &record));
  EXPECT_FLOAT_EQ(record.step, ctrl.lookAim->yawRange);
  EXPECT_FALSE(record.allowLeft);
  EXPECT_TRUE(record.allowRight);
  EXPECT_FLOAT_EQ(record.accumulated, 0.5f);
  // Lying between two walls, a turn of 1.2 steps (the fast band) is refused.
  PhenWriterLevel walls;
  ContextCollision_AddBox(&walls, {0.35f, -2.0f, -3.0f}, {1.0f, 0.0f, 3.0f});
  ContextCollision_AddBox(&walls, {-1.0f, -2.0f, -3.0f}, {-0.35f, 0.0f, 3.0f});
  Reload(walls);
  player_->speedMode = 1;
  const float a = 1.2f * ctrl.lookAim->yawRange;
  const Vec3 wanted{std::sin(a), 0.0f, std::cos(a)};
  EXPECT_NEAR(ContextMove_LimitAimTurn(player_, wanted).x, 0.0f, 1e-4f) << "the aim stays ahead";
  EXPECT_FLOAT_EQ(ctrl.lookAim->turnIdleTime, 0.0f) << "the refusal restarts the look's time";
  player_->animController = previous;
  player_->stance = stance;
  player_->speedMode = 0;
  ContextMoveControls_Install(nullptr);
}

}  // namespace
