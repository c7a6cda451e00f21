/*
 * Checks the player controller by setting input slots, world flags and fields, then running the
 * whole update or one of its steps and reading back the controller, the body and the returned
 * message. The cases cover what holds input back (pause page, spawn timer, block flags, warmup),
 * the state message sent on the net tick, and the saved state read through its chunk. Test doubles
 * are local objects installed as global services, so a case puts the former service or null back
 * before its double goes out of scope. Cases that switch the game to networked switch it back for
 * the same reason.
 */
#include <cstring>
#include <vector>

#include "animation/services/camera_service.h"
#include "app/console_registry.h"
#include "game/flow/game_flow.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "animation/services/net_service.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "resources/services/renderer_services.h"
#include "foundation/streams/bit_stream.h"
#include "foundation/streams/memory_stream.h"
#include "game/characters/character/character_net.h"
#include "game/player/controller/player_controller.h"
#include "game/player/tests/player_test_support.h"
#include "tools/input_state_writer.h"
#include "game/flow/services/hud_answers.h"

namespace {

// Adds nothing to PlayerTest; the separate name gives these cases their own suite.
class PlayerControllerTest : public PlayerTest {};

// Reads an "inpt" body through its chunk the way a checkpoint restore does.
bool ReadInpt(PlayerController* pc, const InputStateRecord& record) {
  const std::vector<uint8_t> bytes = InputStateWriter_Chunk(record);
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  uint32_t h[4];
  // The tag and the 16-byte header have to be consumed first, in this order, because the state
  // reader starts at the body.
  if (!ChunkReader_ReadTag(&s) || !ChunkReader_ReadHeader(&s, h, 16)) return false;
  return PlayerController_ReadState(pc, &s);
}

// The claimed count and the number of flag bytes are separate arguments so that a record can
// promise more than it holds, such as 80 flags over 75 bytes.
InputStateRecord Inpt(uint32_t version, int64_t count, uint32_t flagBytes) {
  InputStateRecord r;
  r.version = version;
  r.lookAtOn = 1;
  r.lookAtTarget = 4242;
  r.lookAtCone = 0.5f;
  r.count = count;
  // Indices 0, 3, 6 and so on get 7, a nonzero value other than 1, so that a reader that copies
  // bytes unchanged can be told from one that turns them into 0 or 1.
  for (uint32_t i = 0; i < flagBytes; ++i) r.flags.push_back(uint8_t(i % 3 == 0 ? 7 : 0));
  return r;
}

TEST_F(PlayerControllerTest, PauseInSinglePlayerStopsTheStepsButTheTimerAndHudRun) {
  world.paused = true;
  pc->blockAllTimer = 0.5f;
  Set(kActMoveFb, 1.0f);
  PlayerController_Update(pc, kBodyId);
  EXPECT_EQ(pc->moveInput.z, 0.0f);  // no movement step
  // The block timer loses one step of 1/60 s although the game is paused.
  EXPECT_NEAR(pc->blockAllTimer, 0.5f - 1.0f / 60.0f, 1e-6f);
  EXPECT_EQ(world.flushes, 1);

  // In an adversarial game the pause page does not stop the controller.
  Adversarial();
  // The timer has to be zero here: while it is positive the actions read 0, and the movement step
  // would leave no trace. The pause is still on.
  pc->blockAllTimer = 0.0f;
  PlayerController_Update(pc, kBodyId);
  EXPECT_EQ(pc->moveInput.z, 1.0f);
}

TEST_F(PlayerControllerTest, ACutsceneClearsTheIdleFlagAndABulletShotResetsCover) {
  // Set beforehand so that the clearing shows; the idle flag would otherwise be clear from the
  // start.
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
  // The scope slot and the movement slot are both pressed, so the zeros expected below can't come
  // from missing input.
  Set(kActAdsOrScope, 1.0f);
  Set(kActMoveFb, 1.0f);
  PlayerController_Update(pc, kBodyId);
  EXPECT_EQ(pc->wantedView, 1u);
  EXPECT_EQ(pc->scopeToggle + pc->aimToggle, 0);
  EXPECT_EQ(pc->gameplayContext->values[kActAdsOrScope], 0.0f);
  EXPECT_EQ(pc->moveInput.z, 0.0f);
}

// Leaving the scope view allows the stereo pair again; other view changes
// leave the switch to the HUD.
class StereoSwitchScene : public SceneService {
 public:
  // Keeps each value in order, so a case can check how often the switch was used as well as what
  // it was set to.
  void Stereo_SetAllowed(bool allowed) override { calls.push_back(allowed); }
  std::vector<bool> calls;
};

TEST_F(PlayerControllerTest, LeavingTheScopeViewAllowsStereoAgain) {
  StereoSwitchScene scene;
  // The scene is a local object, so the service found here is put back at the end; otherwise the
  // global would point at a dead object.
  SceneService* before = SceneService_Get();
  SceneService_Install(&scene);
  PlayerController_SetViewMode(pc, 2);
  PlayerController_SetViewMode(pc, 3);
  EXPECT_TRUE(scene.calls.empty());
  PlayerController_SetViewMode(pc, 1);
  EXPECT_EQ(scene.calls, (std::vector<bool>{true}));
  PlayerController_SetViewMode(pc, 2);
  // View 2 to 1 is also a return to normal, but not from the scope view, so the list stays at the
  // one call made by 3 to 1.
  PlayerController_SetViewMode(pc, 1);
  EXPECT_EQ(scene.calls.size(), 1u);
  SceneService_Install(before);
}

TEST_F(PlayerControllerTest, TheSpawnBlockHoldsForOneSecondInSinglePlayerOnly) {
  PlayerController_Reset(pc);
  EXPECT_EQ(pc->blockAllTimer, 1.0f);
  Set(kActFire, 1.0f);
  EXPECT_TRUE(PlayerCtrl_IsActionBlocked(pc, kActFire));
  EXPECT_TRUE(PlayerCtrl_IsActionBlocked(pc, 80));  // slots past the table too
  EXPECT_EQ(PlayerController_GetActionValue(pc, kActFire), 0.0f);
  // 60 steps of 1/60 s make up the second; the 61st covers a rounding remainder that could leave
  // the timer just above zero.
  for (int i = 0; i < 61; ++i) PlayerController_Update(pc, kBodyId);
  EXPECT_LE(pc->blockAllTimer, 0.0f);
  EXPECT_FALSE(PlayerCtrl_IsActionBlocked(pc, 80));
  // The fire slot has been held since before the block, and its value comes through without a new
  // press once the timer has run out.
  EXPECT_EQ(PlayerController_GetActionValue(pc, kActFire), 1.0f);

  // An adversarial spawn keeps the timer's value.
  Adversarial();
  // Zero differs from the one second a single-player reset writes, so an unwanted write would
  // show.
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
  // With no context at all a value still reads 0, and the controller counts as idle.
  pc->currentContext = nullptr;
  EXPECT_EQ(PlayerController_GetActionValue(pc, kActReload), 0.0f);
  EXPECT_TRUE(PlayerController_IsIdle(pc));
}

struct SendTick : public NetService {
  // The timer stays due until the case clears it, so consecutive updates can each send.
  bool SendTimerFired() override { return due; }
  bool due = false;
};
// The state message carries the body's own replicated state: the raw form
// in the first 72 of 88 bytes, the packed form at its own length.
TEST_F(PlayerControllerTest, TheStateMessageGoesOutOnTheSendTick) {
  SendTick tick;
  NetService_Install(&tick);
  body->SetTransform(Vec3{1.5f, -2.0f, 3.25f}, Matrix3_Identity());
  EXPECT_EQ(PlayerController_Update(pc, kBodyId), nullptr);  // no tick
  tick.due = true;
  PlayerNetState expected;
  // The expected bytes are built before the update, from the same body, so the message must hold
  // the state as it stands here.
  PlayerNetState_Build(&expected, body);
  uint8_t raw[kPlayerNetStateRawBytes];
  PlayerNetState_WriteRaw(expected, raw);
  NetMessage* m = PlayerController_Update(pc, kBodyId);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->type, kGameMsgPlayerStatePlain);
  ASSERT_EQ(m->payloadLength, 88);
  // Compares the 72 raw bytes only; the remaining 16 of the payload are not checked.
  EXPECT_EQ(std::memcmp(m->payload, raw, sizeof raw), 0);
  // The update hands the message over to its caller, who has to free it.
  NetMessage_Free(m);
  // On a client the packed record goes as 32823 of its own length.
  NetGame_Get()->networked = true;
  NetGame_Get()->host = false;
  m = PlayerController_Update(pc, kBodyId);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->type, kGameMsgPlayerStatePacked);
  EXPECT_GT(m->payloadLength, 0);
  EXPECT_LE(m->payloadLength, 88);
  BitReader r;
  // The reader takes its length in bits, the message gives it in bytes.
  BitReader_Init(&r, static_cast<const uint8_t*>(m->payload), m->payloadLength * 8);
  PlayerNetState read;
  ASSERT_TRUE(PlayerNetState_Read(&read, &r));
  // Packing loses precision, so the position is compared within 0.05, where the raw form is
  // compared byte for byte.
  EXPECT_NEAR(read.position.x, 1.5f, 0.05f);
  EXPECT_NEAR(read.position.z, 3.25f, 0.05f);
  NetMessage_Free(m);
  NetGame_Get()->networked = false;
  NetGame_Get()->host = true;
  // Without a body there is none.
  EXPECT_EQ(PlayerController_Update(pc, 12345), nullptr);
  NetService_Install(nullptr);
}

struct WarmupRules : public GameMultiplayerAnswers {
  bool WarmupConfigured() override { return true; }
};

TEST_F(PlayerControllerTest, TheWarmupBlocksMovementAndFireOnly) {
  WarmupRules rules;
  GameMultiplayerAnswers_Install(&rules);
  Adversarial();
  NetGame_Get()->networked = true;
  // A start time ten seconds ahead of the game clock keeps the warmup running; setting it to 0
  // below ends it.
  GameFlow_Vars().gameStartTime = GameClock_Time() + 10.0f;
  for (uint32_t slot : {10u, 11u, 33u, 34u, 35u, 36u}) EXPECT_TRUE(PlayerCtrl_IsActionBlocked(pc, slot)) << slot;
  // Slots 12, 32 and 37 lie right beside the blocked runs 10 to 11 and 33 to 36, which pins both
  // ends.
  for (uint32_t slot : {12u, 32u, 37u}) EXPECT_FALSE(PlayerCtrl_IsActionBlocked(pc, slot)) << slot;
  GameFlow_Vars().gameStartTime = 0.0f;
  EXPECT_FALSE(PlayerCtrl_IsActionBlocked(pc, 33));
  NetGame_Get()->networked = false;
  GameMultiplayerAnswers_Install(nullptr);
}

TEST_F(PlayerControllerTest, TheSavedStateRoundTripsAndRefusesWhatDoesNotFit) {
  pc->lookAtOn = 1;
  pc->lookAtTarget = 77;
  pc->lookAtCone = 0.25f;
  // Index 79 is the last of the 80 flags, so a loop that stops one short would lose it.
  pc->actionBlocked[3] = pc->actionBlocked[79] = 1;
  MemReadStream* w = MemReadStream_Create(256, false);
  PlayerController_WriteState(pc, w);
  // 18 bytes of fixed fields, then one byte per flag: 98 in all.
  ASSERT_EQ(w->Tell(), 18u + 80u);
  InputStateRecord written;
  written.version = 0;
  written.lookAtOn = w->data[4];
  written.forcedScope = w->data[5];
  // The target starts at byte 6 and the cone at byte 10, neither a multiple of four, so they are
  // copied out rather than read through a cast pointer.
  std::memcpy(&written.lookAtTarget, w->data + 6, 4);
  std::memcpy(&written.lookAtCone, w->data + 10, 4);
  written.flags.assign(w->data + 18, w->data + 98);
  // Rebuilding the body with the tool's writer and comparing all 98 bytes also checks the bytes
  // not picked out above.
  EXPECT_EQ(InputStateWriter_Body(written), std::vector<uint8_t>(w->data, w->data + 98));
  delete w;

  // A second controller does the reading, so matching values can only have come through the body.
  PlayerController* other = PlayerController_New(9500);
  ASSERT_TRUE(ReadInpt(other, written));
  EXPECT_EQ(other->lookAtOn, 1);
  EXPECT_EQ(other->lookAtTarget, 77u);
  EXPECT_EQ(other->lookAtCone, 0.25f);
  EXPECT_EQ(std::memcmp(other->actionBlocked, pc->actionBlocked, 80), 0);

  struct Case {
    const char* what;
    InputStateRecord record;
    bool ok;
    uint32_t target;  // the look-at target after the read
  };
  const Case cases[] = {
      {"version 1 changes nothing", Inpt(1, -1, 80), true, 9},
      {"90 flags: the first 80 count, ten are skipped", Inpt(0, -1, 90), true, 4242},
      {"a count past the body is refused whole", Inpt(0, 80, 75), false, 9},
      {"a huge count is refused whole", Inpt(0, 0x7FFFFFFF, 80), false, 9},
      {"a short count sets only its flags", Inpt(0, -1, 10), true, 4242},
  };
  for (const Case& c : cases) {
    // 9 marks an untouched target: it survives a refused or skipped record, while an applied one
    // leaves 4242. The flags are cleared too, so no case inherits them from the one before.
    other->lookAtTarget = 9;
    std::memset(other->actionBlocked, 0, 80);
    EXPECT_EQ(ReadInpt(other, c.record), c.ok) << c.what;
    EXPECT_EQ(other->lookAtTarget, c.target) << c.what;
  }
  // A body cut inside its header is refused whole.
  std::vector<uint8_t> cut = InputStateWriter_Body(Inpt(0, -1, 80));
  // Nine bytes end inside the target, which takes up bytes 6 to 9.
  cut.resize(9);
  {
    MemReadStream s(cut.data(), uint32_t(cut.size()));
    // These bytes carry no tag or header, so the body is entered directly with its length.
    ChunkReader_EnterBody(&s, uint32_t(cut.size()));
    other->lookAtTarget = 9;
    EXPECT_FALSE(PlayerController_ReadState(other, &s));
    EXPECT_EQ(other->lookAtTarget, 9u);
  }
  ASSERT_TRUE(ReadInpt(other, Inpt(0, -1, 90)));
  EXPECT_EQ(other->actionBlocked[0], 1);  // bytes become 0 or 1
  EXPECT_EQ(other->actionBlocked[1], 0);
  // 78 is a multiple of three, so its byte was 7 and has to read as 1.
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

// Photo mode as the renderer keeps it, entered and left on request; the HUD
// that allows it or not.
struct PcPhotoModeRenderer : public RendererServices {
  bool PhotoMode_IsActive() override { return active; }
  // Entries and exits are counted apart from the active flag, so a repeated call would show even
  // when the flag looks right.
  void PhotoMode_Enter() override { active = true, ++enters; }
  void PhotoMode_Leave() override { active = false, ++leaves; }
  bool active = false;
  int enters = 0, leaves = 0;
};
struct PcPhotoModeHud : public TestHud {
  using TestHud::TestHud;
  bool Hud_PhotoModeAllowed() override { return allowed; }
  bool allowed = true;
};

TEST_F(PlayerControllerTest, ThePhotoModeKeysToggleTheRenderersPhotoModeWhichHoldsTheViewStep) {
  PcPhotoModeRenderer renderer;
  PcPhotoModeHud photoHud{&world};
  RendererServices_Install(&renderer);
  HudAnswers_Install(&photoHud);
  Set(kActTogglePhotoMode, 1.0f);
  PlayerController_UpdatePhotoModeKeys(pc);
  EXPECT_TRUE(renderer.active);
  // The view step adds to this time, which makes it the sign of whether the step ran.
  const float viewTime = pc->timeInViewMode;
  PlayerController_UpdateViewMode(pc, body);
  EXPECT_EQ(pc->timeInViewMode, viewTime) << "no view-mode step in photo mode";

  // The first key has to be let go, or it would still be pressed together with the alternate one.
  ClearInput();
  Set(kActTogglePhotoModeAlt, 1.0f);
  PlayerController_UpdatePhotoModeKeys(pc);
  EXPECT_FALSE(renderer.active);
  PlayerController_UpdateViewMode(pc, body);
  EXPECT_GT(pc->timeInViewMode, viewTime);

  // Neither while the HUD refuses it nor for a dead body.
  photoHud.allowed = false;
  PlayerController_UpdatePhotoModeKeys(pc);
  photoHud.allowed = true;
  body->health = 0.0f;
  PlayerController_UpdatePhotoModeKeys(pc);
  body->health = 100.0f;
  // One entry and one exit come from the two key presses; the refused calls add nothing.
  EXPECT_EQ(renderer.enters, 1);
  EXPECT_EQ(renderer.leaves, 1);

  // A controller that goes away, or whose settings are refreshed, leaves it.
  renderer.active = true;
  PlayerController_RefreshSettings(pc);
  EXPECT_FALSE(renderer.active);
  renderer.active = true;
  PlayerController_Delete(PlayerController_New(kManagerId + 1));
  EXPECT_FALSE(renderer.active);
  // One exit by key, one by the refresh, one by the deleted controller. The case sets the active
  // flag by hand before the last two, so the entries stay at 1.
  EXPECT_EQ(renderer.leaves, 3);
  // The fixture's own HUD goes back in, not null, because the local one ends with this case.
  HudAnswers_Install(&hud);
  RendererServices_Install(nullptr);
}

}  // namespace
