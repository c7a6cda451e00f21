/*
 * Puts the process-wide state of the game flow into a known start before each test and takes it
 * back down afterwards, since the console, clock, loader, services and flow variables are shared
 * by the tests of one process. Between those two points a test drives the flow by whole frames and
 * reads the outcome from GameFlow_Vars() or from captured console lines. The free functions stand
 * in for the receiver of system messages: Begin zeroes the counter and registers the handler,
 * which turns messages into state requests.
 */
#include "game/flow/tests/flow_test_support.h"

#include "animation/services/engine_entity_service.h"
#include "animation/services/game_characters_anim_sets.h"
#include "animation/services/game_characters_bodies.h"
#include "animation/services/game_characters_body_items.h"
#include "animation/services/game_characters_body_moves.h"
#include "animation/services/game_characters_body_physics.h"
#include "animation/services/game_characters_body_state.h"
#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_characters_hit_reactions.h"
#include "animation/services/game_characters_look_aim.h"
#include "animation/services/game_entities_plane_probes.h"
#include "game/flow/services/game_entities_ghosts.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/flow/services/game_entities_net_players.h"
#include "animation/services/game_entities_contacts.h"
#include "animation/services/game_entities_phys_objects.h"
#include "animation/services/game_flow_view.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "animation/services/game_weapons_hands.h"
#include "game/flow/services/game_weapons_module.h"
#include "game/flow/services/game_weapons_damage_records.h"
#include "animation/services/game_weapons_holders.h"
#include "app/console.h"
#include "app/files.h"
#include "foundation/streams/block_cipher.h"
#include "foundation/text/utf8.h"
#include "foundation/time/clock.h"
#include "game/flow/checkpoint.h"
#include "game/flow/core_commands.h"
#include "game/flow/flow_placeholders.h"
#include "game/flow/profile/benchmark.h"
#include "game/flow/profile/profile_store.h"
#include "game/flow/game_flow.h"
#include "game/flow/game_state.h"
#include "game/flow/leave_state.h"
#include "game/flow/level_setup.h"
#include "game/flow/levels/delayed_messages.h"
#include "game/flow/levels/system_message.h"
#include "game/flow/player_queries.h"
#include "game/flow/levels/current_level.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/profile/profile.h"
#include "game/flow/levels/level_desc.h"
#include "game/flow/levels/level_header.h"
#include "game/flow/levels/level_lists.h"
#include "game/flow/services/game_characters_level_steps.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_input_state.h"
#include "game/flow/services/game_player_records.h"
#include "game/flow/startup_load.h"
#include "tools/chunk_builder.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_answers.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "platform/time.h"
#include "resources/async_loader.h"
#include "resources/chunk_dispatcher.h"
#include "resources/resource_context.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"
#include "game/flow/services/game_multiplayer_answers.h"

void GameFlowTestBase::SetUp() {
  // A failed ASSERT returns from SetUp at once. GoogleTest then skips the test body but still runs
  // TearDown, so TearDown has to cope with a SetUp that stopped here or at the fixed step.
  ASSERT_TRUE(Files_SetWorkingFolder());
  Console_Init();
  ChunkDispatcher_Reset();
  ResourceContext_InitAll();
  PlatTime_FakeEnable(true, 1000);
  Time_Init();
  // With a fixed step, durations become frame counts: 25 frames are 2.5 s, and a 60 s timeout
  // takes about 600 frames however fast the machine is.
  ASSERT_TRUE(Time_SetFixedStep(0.1f));
  Loader_Init(false);
  GameFlow_ResetVars();
  FlowPlaceholders_Reset();
  Benchmark_Reset();
  ProfileStore_Shutdown();
  StartupLoad_Reset();
  GameType_Reset();
  Level_ClearCurrent();
  Checkpoint_Reset();
  Profile_InitDefaults();
  Stats_Clear(Stats_LevelBlock());
  CoreCommands_Register();
  Game_RegisterConsoleNames();
}

void GameFlowTestBase::TearDown() {
  // Done first, while the level's state is still there to ask; LevelSetup_Reset and
  // Level_ClearCurrent come later.
  if (Level_IsSetUp()) Level_RegisterSteps(false);
  LevelSetup_Reset();
  SlicedAnimation_ResetIndex();
  DelayedMessages_Reset();
  GameSystemMessage_Uninstall();
  Leave_Reset();
  PlayerInfoStore_Clear();
  PlayerInfoStore_SetAccept999(false);
  // Doubles declared inside a test body are already destroyed when TearDown runs, so the null
  // installs here and below must drop those pointers before anything calls through them.
  GameCharactersBodies_Install(nullptr);
  GameCharactersBodyState_Install(nullptr);
  GameCharactersBodyMoves_Install(nullptr);
  GameCharactersBodyItems_Install(nullptr);
  GameCharactersLookAim_Install(nullptr);
  GameCharactersAnimSets_Install(nullptr);
  GameCharactersHitReactions_Install(nullptr);
  GameCharactersBodyPhysics_Install(nullptr);
  GameCharactersLevelSteps_Install(nullptr);
  GameEntitiesPlaneProbes_Install(nullptr);
  GameEntitiesGhosts_Install(nullptr);
  GameEntitiesPlayerInfo_Install(nullptr);
  GameEntitiesNetPlayers_Install(nullptr);
  GameEntitiesContacts_Install(nullptr);
  GameEntitiesPhysObjects_Install(nullptr);
  EngineEntityService_Install(nullptr);
  GameWeaponsHands_Install(nullptr);
  GameWeaponsModule_Install(nullptr);
  GameWeaponsDamageRecords_Install(nullptr);
  GameWeaponsHolders_Install(nullptr);
  RenderEffectsAnswers_Install(nullptr);
  AudioAnswers_Install(nullptr);
  Loader_Shutdown();
  // A single-player start leaves this flag true; left set, it would carry over into the next
  // test's load.
  Loader_SetReadyToContinue(false);
  // Must come before the NetGame_End call below. With a FlowTestNet still installed, that call
  // would only clear the double's own netGame flag and leave the default service's game running.
  NetService_Install(nullptr);
  // The null network service keeps the game of this machine alone that the
  // in-game mode began: a test that ends in game leaves none behind.
  NetService_Get()->NetGame_End();
  GameCharactersGestures_Install(nullptr);
  GamePlayerManager_Install(nullptr);
  GamePlayerLocal_Install(nullptr);
  GamePlayerRecords_Install(nullptr);
  GamePlayerControllers_Install(nullptr);
  GamePlayerInputState_Install(nullptr);
  GamePlayerContextMove_Install(nullptr);
  SceneService_Install(nullptr);
  CameraService_Install(nullptr);
  GuiService_Install(nullptr);
  HudAnswers_Install(nullptr);
  FrontEndService_Install(nullptr);
  GameMultiplayerAnswers_Install(nullptr);
  GameFlowView_Install(nullptr);
  GameEntitiesPlaneProbes_Install(nullptr);
  GameEntitiesGhosts_Install(nullptr);
  GameEntitiesPlayerInfo_Install(nullptr);
  GameEntitiesNetPlayers_Install(nullptr);
  GameEntitiesContacts_Install(nullptr);
  GameEntitiesPhysObjects_Install(nullptr);
  EngineEntityService_Install(nullptr);
  // Ends the game that FlowTestGameMessages_Begin starts through NetGame_Begin directly, without
  // going through the network service.
  NetGame_End();
  Checkpoint_Reset();
  Profile_InitDefaults();
  Stats_Clear(Stats_LevelBlock());
  Time_SetScale(1.0f);
  Time_SetFixedStep(0.0f);
  PlatTime_FakeEnable(false);
  ChunkDispatcher_Reset();
  Console_Shutdown();
  // Much of what SetUp resets is reset again here, so that a later test built on another fixture
  // doesn't inherit this one's flow state.
  GameFlow_ResetVars();
  FlowPlaceholders_Reset();
  Benchmark_Reset();
  ProfileStore_Shutdown();
  StartupLoad_Reset();
  LevelLists_ClearAtShutdown();
  LevelHeaders_Clear();
  LevelDescList_DestroyAll();
  GameType_Reset();
  Level_ClearCurrent();
}

// Looks before each frame, so a mode and state already reached cost no frame. It compares
// `current`, not `requested`: a change merely asked for doesn't count yet, and a state entered and
// left within one frame goes unseen.
bool GameFlowTestBase::RunUntil(int32_t mode, int32_t state, int frames) {
  for (int i = 0; i < frames; ++i) {
    const GameFlowVars& v = GameFlow_Vars();
    if (v.mode.current == mode && v.state.current == state) return true;
    GameFlow_Frame();
  }
  // Looks once more after the last frame: with frames = 40 there are up to 40 frames but 41 looks,
  // and with 0 just this one.
  const GameFlowVars& v = GameFlow_Vars();
  return v.mode.current == mode && v.state.current == state;
}

void GameFlowTestBase::Run(int frames) {
  for (int i = 0; i < frames; ++i) GameFlow_Frame();
}

// Copies the ring oldest line first, so a test can print a marker and search only what follows it.
// The strings are copies and stay valid while later frames print.
std::vector<std::string> GameFlowTestBase::Lines() {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < Console_RingLineCount(); i++) {
    char buf[512];
    const uint32_t n = Wide_ToUtf8(Console_RingLine(i), buf, sizeof(buf));
    out.emplace_back(buf, n);
  }
  return out;
}

void FlowTestCapture(const char16_t* line, void* context) {
  char buf[512];
  const uint32_t n = Wide_ToUtf8(line, buf, sizeof(buf));
  // The cast checks nothing: the context must be a live std::vector<std::string>, as Exec passes.
  static_cast<std::vector<std::string>*>(context)->emplace_back(buf, n);
}

std::vector<std::string> GameFlowTestBase::Exec(const char* line) {
  char16_t wide[128] = {};
  // Stops at 127 characters so the zero-filled last element stays as terminator; a longer line is
  // cut. Each byte becomes one UTF-16 unit, which suits ASCII only. The uint8_t step prevents sign
  // extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
  for (uint32_t i = 0; line[i] && i < 127; ++i) wide[i] = char16_t(uint8_t(line[i]));
  std::vector<std::string> out;
  // The hook writes into a local vector, so it may only be used during this call. What later
  // frames print has to be read through Lines().
  Console_Execute(wide, 0, 0, nullptr, &FlowTestCapture, kConsoleSourceProgram, &out);
  return out;
}

bool FlowTestGameMessages_Handle(NetMessage* m) {
  GameFlowVars& v = GameFlow_Vars();
  // Counts each message that arrives, including those refused below.
  ++FlowTestGameMessages_Count();
  // The length is tested before the payload is read; a restart message without payload falls
  // through to the final false.
  if (m->type == kCheckpointRestartMessage && m->payloadLength >= 1) {
    const uint8_t reason = static_cast<const uint8_t*>(m->payload)[0];
    // Exactly one of the two flags ends up set: reason 1 gives restore 1 and restart 0, while
    // reasons 0 or 7 give restore 0 and restart 1. Both are written before the request, so the
    // restart finds them ready.
    v.restoreFromCheckpoint = reason == 1 ? 1 : 0;
    v.restartFromStart = reason != 1 ? 1 : 0;
    GameState_Request(kGameStateRestartBegin);
    return true;
  }
  if (m->type == kCheckpointCoopMessage && m->payloadLength >= 2) {
    const uint8_t* p = static_cast<const uint8_t*>(m->payload);
    CoopRequest_Apply(p[0], p[1]);
    return true;
  }
  // Reached for an unknown type and for a known type with too short a payload alike.
  return false;
}

// Returns a reference so that callers can both read and assign the one shared counter. Neither
// SetUp nor TearDown clears it; only FlowTestGameMessages_Begin does.
int& FlowTestGameMessages_Count() {
  static int count = 0;
  return count;
}

bool FlowTestGameMessages_Begin() {
  // Zeroed before the game begins, so that no message handled from then on is lost from the count,
  // and zeroed even if the begin fails.
  FlowTestGameMessages_Count() = 0;
  return NetGame_Begin(&FlowTestGameMessages_Handle);
}

// "Sample/Sample" is written to "Envs/Sample/Sample.pc", which the tests then start as
// "Sample\Sample". A failed ASSERT leaves only this helper, so the calling test carries on without
// the file.
void GameFlowTestBase::WriteEmptyLevel(const std::string& name) const {
  ChunkBuilder b;
  b.FileHeader();
  b.EndMarker();
  const std::vector<uint8_t> level = b.Take();
  ASSERT_TRUE(roots.WriteGameFile("Envs/" + name + ".pc", level.data(), level.size()));
}
