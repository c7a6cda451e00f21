// The frame's evaluation: which inputs run the tests, the order of the
// directions, the prompts and the commits by slot.
#include <vector>

#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "app/console_registry.h"
#include "foundation/text/name_hash.h"
#include "game/characters/moves/actor_moves.h"
#include "game/characters/services/game_player_body_control.h"
#include "game/characters/services/game_player_heart_rate.h"
#include "game/characters/services/game_player_room_tests.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_input_state.h"
#include "game/flow/services/game_player_records.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_answers.h"
#include "game/player/controller/player_controller.h"
#include "game/player/game_player.h"
#include "game/player/tests/context_test_support.h"
#include "tools/testsupport/player_seams.h"

namespace {

// Keeps the event numbers in the order they arrive and drops the second argument, so a test
// compares the whole list and also catches a prompt sent twice.
class RecordingHud : public HudAnswers {
 public:
  void HudPrompt_OnGameEvent(uint32_t event, uint32_t) override { events.push_back(event); }
  std::vector<uint32_t> events;
};

// The local player's controller (a whole record: the body's update reads its
// view mode) and its slots.
class TestPlayers : public GamePlayerService {
 public:
  PlayerController* LocalPlayer_Controller() override { return &controller; }
  PlayerController controller;
};
class TestControls : public ContextMoveControls {
 public:
  // The check against 64 comes first because shifting a 64-bit value by 64 or more is undefined;
  // such slots read as not held.
  bool SlotActive(PlayerController*, uint32_t slot) override { return slot < 64 && (slots >> slot) & 1u; }
  uint64_t slots = 0;
};

// Installs the recording HUD, the player service and the slot table as members of the fixture, so
// what an evaluation reads and sends is under the test's control.
class ContextEvaluateTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    GamePlayer_InstallService(&players_);
    HudAnswers_Install(&hud_);
    ContextMoveControls_Install(&controls_);
    LoadContextClass(ContextTest_DefaultBoxes());
  }
  // The console variable's description is built from the address of prompted_, so it must be
  // unregistered before the fixture goes. This runs for tests that never registered it too. The
  // base is torn down last because the services were installed on top of it.
  void TearDown() override {
    Console_UnregisterVariable(u"Player.ContextMovePrompted");
    ContextMoveControls_Install(nullptr);
    HudAnswers_Install(nullptr);
    PlayerSeams_Reset();
    ContextTest::TearDown();
  }
  // Bits are only ever added, so a slot stays held until the test ends. The 64-bit one matters:
  // slots 37 and 49 lie beyond a 32-bit shift.
  void Hold(uint32_t slot) { controls_.slots |= uint64_t(1) << slot; }
  // Refreshes the state from the body before each evaluation. A test that sets directions by hand
  // must call ContextMove_Evaluate itself, or this refresh comes between.
  void Evaluate() {
    ContextMoveState_Refresh(state_);
    ContextMove_Evaluate(state_);
  }
  // Each comparison adds 0 or 1, so the result is the number of routed messages asking for that
  // move, counted since the router was last emptied.
  uint32_t Starts(const char* move) const {
    uint32_t n = 0;
    for (const RoutedMessage& m : router_.routed) n += m.Request().head.moveId == NameHash_Compute(move);
    return n;
  }
  TestPlayers players_;
  RecordingHud hud_;
  TestControls controls_;
  bool prompted_ = false;
};

// The first evaluation runs with no slot held and may only prompt; the second, on the same
// obstacle, must turn the found vault into one move message and mark the state committed.
TEST_F(ContextEvaluateTest, AVaultAheadIsPromptedThenCommittedByTheContextSlot) {
  LoadLevel(Obstacle(0.8f, 1.2f, 1.0f));
  Evaluate();
  EXPECT_EQ(state_->activeAction, kContextVault);
  EXPECT_EQ(hud_.events, std::vector<uint32_t>{1u});
  EXPECT_TRUE(router_.routed.empty());
  Hold(kSlotContextMove);
  Evaluate();
  EXPECT_EQ(Starts("Corvane_Move_Vault"), 1u);
  EXPECT_NE(state_->stateFlags & kStateCommitted, 0u);
}

TEST_F(ContextEvaluateTest, UnpromptedTheTestsRunOnlyWhileTheSlotIsHeldAndATapCommitsAtOnce) {
  // prompted_ is false, so registering it turns prompting off. If registration failed, the rest
  // would run in the prompted mode of the test above, hence the assert.
  ASSERT_FALSE(Console_IsRejected(
      Console_RegisterVariable(u"Player.ContextMovePrompted", kConsoleVarBool, ConsoleVarDesc_Bool(&prompted_))));
  LoadLevel(Obstacle(0.8f, 1.2f, 1.0f));
  Evaluate();
  EXPECT_EQ(state_->activeAction, 0);
  EXPECT_TRUE(hud_.events.empty());
  // One evaluation with the slot held both finds the vault and commits it; no earlier prompt is
  // needed.
  Hold(kSlotContextMove);
  Evaluate();
  EXPECT_EQ(Starts("Corvane_Move_Vault"), 1u);
}

TEST_F(ContextEvaluateTest, ACarryingBodyTestsOnlyTheDropWhichOnlyTheCarrySlotCommits) {
  LoadLevel(Obstacle(2.0f, 2.4f, 1.0f));
  player_->carrying = 1;
  Evaluate();
  EXPECT_EQ(state_->activeAction, kContextDropBody);
  EXPECT_EQ(hud_.events, std::vector<uint32_t>{26u});
  Hold(kSlotContextMove);
  Evaluate();
  EXPECT_TRUE(router_.routed.empty()) << "slot 37 leaves drops to slot 49";
  // The context slot's bit is still set here, so this also shows that holding both slots does not
  // stop the drop.
  Hold(kSlotCarryCorpse);
  Evaluate();
  EXPECT_EQ(Starts("Corvane_Move_DropBody"), 1u);
}

TEST_F(ContextEvaluateTest, OnATurretTheContextSlotDismounts) {
  // With an empty level there is no obstacle to act on, so the dismount can come only from the
  // turret id.
  LoadLevel(PhenWriterLevel{});
  player_->turretId = 9490;
  Hold(kSlotContextMove);
  Evaluate();
  EXPECT_EQ(Starts("Corvane_Move_Dismount"), 1u);
}

TEST_F(ContextEvaluateTest, StandingStillTheTestsTryTheMoveCameraAndBodyDirections) {
  LoadLevel(Obstacle(0.8f, 1.2f, 1.0f));
  ContextMoveState_Refresh(state_);
  state_->moveDirection = Vec3{0, 0, 0};
  // The obstacle lies along +z. A zero move direction and a facing along +x both miss it, which
  // leaves the body's own direction as the one that can find the vault.
  state_->facing = Vec3{1, 0, 0};
  ContextMove_Evaluate(state_);
  EXPECT_EQ(state_->activeAction, kContextVault) << "found along the body's direction";
  // Replaces only the speed field with 1 and keeps the other body flags, so the second result
  // differs because of speed alone.
  state_->bodyFlags = (state_->bodyFlags & ~kBodySpeedMask) | 1u;
  ContextMove_Evaluate(state_);
  EXPECT_EQ(state_->activeAction, 0) << "a moving body does not fall back to its own direction";
}

TEST_F(ContextEvaluateTest, AnInteractionInReachSilencesTheContextPrompt) {
  LoadLevel(Obstacle(0.8f, 1.2f, 1.0f));
  // The vault is still found and stored as the active action; only the HUD event is held back.
  player_->interactFound = 1;
  Evaluate();
  EXPECT_EQ(state_->activeAction, kContextVault);
  EXPECT_TRUE(hud_.events.empty()) << "the interaction shows its own prompt";
}

TEST_F(ContextEvaluateTest, TheObstacleProbeAnswersTrueWithDistance999WhenOnlyTheSideBoxesMeetIt) {
  // Two blocks with a gap for the ray between them.
  PhenWriterLevel level;
  // The blocks leave x from -0.15 to 0.15 open, so a ray along x = 0 passes between them while a
  // wider box meets both.
  ContextCollision_AddBox(&level, {-1.0f, -1.0f, 0.8f}, {-0.15f, 0.0f, 1.2f});
  ContextCollision_AddBox(&level, {0.15f, -1.0f, 0.8f}, {1.0f, 0.0f, 1.2f});
  LoadLevel(level);
  ProbeForward();
  // Starts at 0 so that the 999 below must have been written by the probe.
  float d = 0;
  EXPECT_TRUE(ContextMove_ProbeObstacle(state_, 0.9f, ContextMove_Tuning().ObstacleReach, &d, nullptr));
  EXPECT_EQ(d, 999.0f);
  ContextMove_TestVaultMantle(state_);
  EXPECT_EQ(state_->activeAction, 0) << "no face within reach";
}

TEST_F(ContextEvaluateTest, TheDropLandingTestFindsAWaistHighLedgeWithRoomOnTop) {
  LoadLevel(Obstacle(0.8f, 3.0f, 1.0f));
  ContextMoveState_Refresh(state_);
  EXPECT_TRUE(ContextMove_TestDropLanding(state_));
  EXPECT_EQ(state_->probeOrigin.x, 0.0f) << "the origin is restored";
  PhenWriterLevel high = Obstacle(0.8f, 3.0f, 1.5f);
  // The old world is freed and the dispatcher reset before installing again, so that the higher
  // obstacle replaces the first one instead of joining it.
  WorldCollision_Free();
  ChunkDispatcher_Reset();
  ASSERT_TRUE(WorldCollision_Install());
  LoadLevel(high);
  EXPECT_FALSE(ContextMove_TestDropLanding(state_));
}

}  // namespace

namespace {

TEST_F(ContextEvaluateTest, TheBodysUpdateLetsACommittedActionSettleForAFrame) {
  LoadLevel(Obstacle(0.8f, 1.2f, 1.0f));
  ASSERT_TRUE(Actor_BuildMoveSet(player_));
  // The flag is set by hand, without a real commit. The first update must clear it and skip the
  // tests; the second finds the vault that was there all along.
  state_->stateFlags |= kStateCommitted;
  player_->Update();
  EXPECT_EQ(state_->stateFlags & kStateCommitted, 0u);
  EXPECT_EQ(state_->activeAction, 0) << "no evaluation while settling";
  player_->Update();
  EXPECT_EQ(state_->activeAction, kContextVault);
}

}  // namespace
