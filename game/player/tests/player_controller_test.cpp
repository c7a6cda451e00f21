#include <cstring>
#include <vector>

#include "app/console_registry.h"
#include "foundation/streams/memory_stream.h"
#include "game/player/controller/player_controller.h"
#include "game/player/tests/player_test_support.h"
#include "tools/chunk_builder.h"

namespace {

class PlayerControllerTest : public PlayerTest {};

// Reads an "inpt" body through a chunk the way a checkpoint restore does.
bool ReadInpt(PlayerController* pc, const std::vector<uint8_t>& body) {
  ChunkBuilder b;
  b.Begin("inpt", 0, 0);
  b.Bytes(body.data(), uint32_t(body.size()));
  b.End();
  MemReadStream s(b.Bytes().data(), uint32_t(b.Bytes().size()));
  uint32_t h[4];
  if (!ChunkReader_ReadTag(&s) || !ChunkReader_ReadHeader(&s, h, 16)) return false;
  return PlayerController_ReadState(pc, &s);
}

std::vector<uint8_t> InptBody(uint32_t version, uint32_t count, uint32_t flagBytes) {
  std::vector<uint8_t> v;
  auto u32 = [&](uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
  };
  u32(version);
  v.push_back(1);  // lookAtOn
  v.push_back(0);  // forcedScope
  u32(4242);       // target
  const float cone = 0.5f;
  uint32_t coneBits;
  std::memcpy(&coneBits, &cone, 4);
  u32(coneBits);
  u32(count);
  for (uint32_t i = 0; i < flagBytes; ++i) v.push_back(uint8_t(i % 3 == 0 ? 7 : 0));
  return v;
}

TEST_F(PlayerControllerTest, PauseInSinglePlayerStopsTheStepsButTheTimerAndHudRun) {
  world.paused = true;
  pc->blockAllTimer = 0.5f;
  Set(kActMoveFb, 1.0f);
  PlayerController_Update(pc, kBodyId);
  EXPECT_EQ(pc->moveInput.z, 0.0f);  // no movement step
  EXPECT_NEAR(pc->blockAllTimer, 0.5f - 1.0f / 60.0f, 1e-6f);
  EXPECT_EQ(world.flushes, 1);

  // In an adversarial game the pause page does not stop the controller.
  Adversarial();
  pc->blockAllTimer = 0.0f;
  PlayerController_Update(pc, kBodyId);
  EXPECT_EQ(pc->moveInput.z, 1.0f);
}

TEST_F(PlayerControllerTest, ACutsceneClearsTheIdleFlagAndABulletShotResetsCover) {
  body->flags |= kActorFlagIdle;
  cutscene.playing = true;
  PlayerController_Update(pc, kBodyId);
  EXPECT_EQ(body->flags & kActorFlagIdle, 0u);
  cutscene.playing = false;

  // Normal play: an idle player sets the flag again.
  PlayerController_Update(pc, kBodyId);
  EXPECT_NE(body->flags & kActorFlagIdle, 0u);

  // The adversarial bullet-camera shot over a cover posture drops the view
  // to normal, clears the toggles and the scope slot.
  Adversarial();
  world.bulletCam = true;
  body->posture = 5;
  pc->wantedView = 3;
  pc->scopeToggle = pc->aimToggle = 1;
  Set(kActAdsOrScope, 1.0f);
  Set(kActMoveFb, 1.0f);
  PlayerController_Update(pc, kBodyId);
  EXPECT_EQ(pc->wantedView, 1u);
  EXPECT_EQ(pc->scopeToggle + pc->aimToggle, 0);
  EXPECT_EQ(pc->gameplayContext->values[kActAdsOrScope], 0.0f);
  EXPECT_EQ(pc->moveInput.z, 0.0f);
}

TEST_F(PlayerControllerTest, TheSpawnBlockHoldsForOneSecondInSinglePlayerOnly) {
  PlayerController_Reset(pc);
  EXPECT_EQ(pc->blockAllTimer, 1.0f);
  Set(kActFire, 1.0f);
  EXPECT_TRUE(PlayerCtrl_IsActionBlocked(pc, kActFire));
  EXPECT_TRUE(PlayerCtrl_IsActionBlocked(pc, 80));  // slots past the table too
  EXPECT_EQ(PlayerController_GetActionValue(pc, kActFire), 0.0f);
  for (int i = 0; i < 61; ++i) PlayerController_Update(pc, kBodyId);
  EXPECT_LE(pc->blockAllTimer, 0.0f);
  EXPECT_FALSE(PlayerCtrl_IsActionBlocked(pc, 80));
  EXPECT_EQ(PlayerController_GetActionValue(pc, kActFire), 1.0f);

  // An adversarial spawn keeps the timer's value.
  Adversarial();
  pc->blockAllTimer = 0.0f;
  PlayerController_Reset(pc);
  EXPECT_EQ(pc->blockAllTimer, 0.0f);
}

TEST_F(PlayerControllerTest, AtZeroTheFlagsDecideAndASlotPastTheContextReadsZero) {
  pc->blockAllTimer = 0.0f;
  pc->actionBlocked[kActFire] = 1;
  Set(kActFire, 1.0f);
  Set(kActReload, 1.0f);
  EXPECT_TRUE(PlayerCtrl_IsActionBlocked(pc, kActFire));
  EXPECT_FALSE(PlayerCtrl_IsActionBlocked(pc, kActReload));
  EXPECT_EQ(PlayerController_GetActionValue(pc, kActReload), 1.0f);
  // A context with fewer actions answers 0 for the rest.
  pc->currentContext->actionCount = 20;
  EXPECT_EQ(PlayerController_GetActionValue(pc, kActReload), 0.0f);
  pc->currentContext->actionCount = kPlayerActionCount;
  pc->currentContext = nullptr;
  EXPECT_EQ(PlayerController_GetActionValue(pc, kActReload), 0.0f);
  EXPECT_TRUE(PlayerController_IsIdle(pc));
}

TEST_F(PlayerControllerTest, TheSavedStateRoundTripsAndRefusesWhatDoesNotFit) {
  pc->lookAtOn = 1;
  pc->lookAtTarget = 77;
  pc->lookAtCone = 0.25f;
  pc->actionBlocked[3] = pc->actionBlocked[79] = 1;
  MemReadStream* w = MemReadStream_Create(256, false);
  PlayerController_WriteState(pc, w);
  ASSERT_EQ(w->Tell(), 18u + 80u);
  const std::vector<uint8_t> bytes(w->data, w->data + w->Tell());
  delete w;

  PlayerController* other = PlayerController_New(9500);
  ASSERT_TRUE(ReadInpt(other, bytes));
  EXPECT_EQ(other->lookAtOn, 1);
  EXPECT_EQ(other->lookAtTarget, 77u);
  EXPECT_EQ(other->lookAtCone, 0.25f);
  EXPECT_EQ(std::memcmp(other->actionBlocked, pc->actionBlocked, 80), 0);

  struct Case {
    const char* what;
    std::vector<uint8_t> body;
    bool ok;
    uint32_t target;  // the look-at target after the read
  };
  std::vector<uint8_t> cut = InptBody(0, 80, 80);
  cut.resize(cut.size() - 5);
  std::vector<uint8_t> shortHeader = InptBody(0, 80, 0);
  shortHeader.resize(9);
  const Case cases[] = {
      {"version 1 changes nothing", InptBody(1, 80, 80), true, 9},
      {"90 flags: the first 80 count, ten are skipped", InptBody(0, 90, 90), true, 4242},
      {"a cut flag block is refused whole", cut, false, 9},
      {"a cut header is refused whole", shortHeader, false, 9},
  };
  for (const Case& c : cases) {
    other->lookAtTarget = 9;
    std::memset(other->actionBlocked, 0, 80);
    EXPECT_EQ(ReadInpt(other, c.body), c.ok) << c.what;
    EXPECT_EQ(other->lookAtTarget, c.target) << c.what;
  }
  ASSERT_TRUE(ReadInpt(other, InptBody(0, 90, 90)));
  EXPECT_EQ(other->actionBlocked[0], 1);  // bytes become 0 or 1
  EXPECT_EQ(other->actionBlocked[1], 0);
  EXPECT_EQ(other->actionBlocked[78], 1);
  PlayerController_Delete(other);
}

TEST_F(PlayerControllerTest, TheVariablesAndTheCheckpointPathReachTheController) {
  PlayerController_RegisterVariables();
  ASSERT_NE(Console_FindVariable(u"Player.ContextMovePrompted"), nullptr);
  ASSERT_NE(Console_FindVariable(u"Qel.HUD.TimeInLockedAirlock"), nullptr);
  EXPECT_TRUE(PlayerController_Variables().contextMovePrompted);
  // Team chat in a free-for-all type sets the variable and opens nothing.
  Adversarial();
  GameType_Set(5);
  Set(kActMpTeamChat, 1.0f);
  PlayerController_Update(pc, kBodyId);
  EXPECT_TRUE(PlayerController_Variables().usingTeamChat);
}

}  // namespace
