// The stance-change tests: room for the standing body, head room to stand
// up, and the player service's calls for a body with and without a record.
#include "game/characters/moves/stance_moves.h"
#include "game/player/game_player.h"
#include "game/player/tests/context_test_support.h"
#include "physics/characters/box_shapes.h"

namespace {

constexpr uint32_t kStandingBox = 0xd1fc336fu;

class ContextStanceTest : public ContextTest {
 protected:
  void Reload(const PhenWriterLevel& level) {
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(WorldCollision_Install());
    LoadLevel(level);
    ContextMoveState_Refresh(state_);
    state_->activeAction = 0;
  }
  // A ceiling slab over the body, its underside `height` above the ground.
  static PhenWriterLevel Ceiling(float height) {
    PhenWriterLevel level;
    ContextCollision_AddBox(&level, {-2.0f, -height - 0.2f, -2.0f}, {2.0f, -height, 2.0f});
    return level;
  }
};

TEST_F(ContextStanceTest, StandingUpNeedsHeadRoomBetweenTheRiseAndTheDepth) {
  struct Case {
    float ceiling;
    bool stands;
  };
  for (const Case& c : {Case{2.0f, true}, Case{1.6f, false}}) {
    Reload(Ceiling(c.ceiling));
    EXPECT_EQ(ContextMove_TestStand(state_), c.stands) << c.ceiling;
    EXPECT_EQ(state_->activeAction, c.stands ? kContextToStand : 0) << c.ceiling;
  }
  // Running, the stand keeps the target and takes the move direction.
  Reload(Ceiling(2.0f));
  state_->actionPosition = Vec3{5, 0, 5};
  state_->bodyFlags = (state_->bodyFlags & ~kBodySpeedMask) | 2;
  state_->moveDirection = Vec3{1, 0, 0};
  ASSERT_TRUE(ContextMove_TestStand(state_));
  EXPECT_EQ(state_->actionPosition.x, 5.0f);
  EXPECT_NEAR(state_->actionDirection.x, 1.0f, 1e-5f);
}

TEST_F(ContextStanceTest, TheStandingBoxStopsHalfAMetreUpAndShrinksForTheIncapacitated) {
  PhenWriterLevel level;
  ContextCollision_AddBox(&level, {0.35f, -2.0f, -0.1f}, {0.6f, 0.0f, 0.1f});  // a post beside the body
  Reload(level);
  EXPECT_FALSE(ContextMove_TestStanceBox(state_, true)) << "no standing box defined";
  LoadBlueprint(kBoxShapeBlueprintKey, {BoxSet(kStandingBox, {-0.4f, 0.4f, -1.8f, 0.0f, -0.4f, 0.4f})});
  EXPECT_FALSE(ContextMove_TestStanceBox(state_, true));
  player_->stance = kStanceIncapacitated;
  EXPECT_TRUE(ContextMove_TestStanceBox(state_, true));
  EXPECT_EQ(state_->activeAction, kContextToStand);
  // The floor under the ground point does not block: the box ends 0.5 up.
  player_->stance = kStanceStand;
  Reload(PhenWriterLevel{});
  EXPECT_TRUE(ContextMove_TestStanceBox(state_, true));
}

TEST_F(ContextStanceTest, ThePlayerServiceTestsTheBodysRecordAndLetsOthersThrough) {
  GamePlayerService service;
  Reload(Ceiling(1.6f));
  EXPECT_FALSE(service.ContextMove_TestStand(player_));
  EXPECT_TRUE(service.ContextMove_SetCrouch(player_));
  EXPECT_EQ(state_->activeAction, kContextToCrouch);
  Actor* other = Keep(new Actor(kPlayerGuid + 1));
  EXPECT_TRUE(service.ContextMove_TestStand(other));
  EXPECT_TRUE(service.ContextMove_TestStanceBox(other, true));
}

}  // namespace
