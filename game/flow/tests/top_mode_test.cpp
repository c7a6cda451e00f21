/*
 * Drives the game's top-level mode machine, mostly by writing a pair of current and requested mode
 * into the flow variables and running single frames. A request becomes current in a later frame or
 * through TopMode_ApplyChange, and entering a mode may itself request the next one. Quitting is
 * the exception to a plain change: it cannot be replaced by a later request, and it waits for
 * queued profile operations. Further tests cover the benchmark option, the answers given to other
 * parts of the game, and the registered steps with the world settings they send.
 */
#include <gtest/gtest.h>

#include <vector>

#include "animation/services/game_flow_view.h"
#include "app/command_line.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/tasks/stage_list.h"
#include "resources/services/render_service.h"

#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "game/flow/flow_placeholders.h"
#include "game/flow/profile/benchmark.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/profile/profile_store.h"
#include "app/user_files.h"
#include "game/flow/services/game_player_records.h"
#include "game/flow/tests/flow_test_support.h"

class TopModeTest : public GameFlowTestBase {};

TEST_F(TopModeTest, StartUpGoesToTheFrontEndAndQuittingIsFinal) {
  FlowTestFrontEnd fe;
  FrontEndService_Install(&fe);
  // Start-up is done after its 6 s wait: 4 requested.
  for (int i = 0; i < 200 && GameFlow_Vars().mode.requested != kTopModeFrontEnd; ++i) EXPECT_TRUE(GameFlow_Frame());
  EXPECT_EQ(GameFlow_Vars().mode.requested, kTopModeFrontEnd);
  EXPECT_TRUE(GameFlow_Frame());
  EXPECT_EQ(GameFlow_Vars().mode.current, kTopModeFrontEnd);
  EXPECT_EQ(fe.entered, 1);

  // 1 then 3 in one frame enters 3; 3 then 1 still enters 3.
  TopMode_Request(kTopModeInGame);
  TopMode_Request(kTopModeQuit);
  TopMode_Request(kTopModeInGame);
  // Quit was requested second and the game after it, yet quit stands.
  EXPECT_EQ(GameFlow_Vars().mode.requested, kTopModeQuit);
  // The front end's scan queued the saves of both slots: quitting waits for
  // them.
  int frames = 0;
  while (GameFlow_Frame() && frames < 40) ++frames;
  // The loop gives up after 40 frames, so reaching that limit means the queue never drained.
  EXPECT_LT(frames, 40);
  EXPECT_EQ(ProfileOp_Pending(), 0u);
  EXPECT_EQ(GameFlow_Vars().mode.current, kTopModeQuit);
  EXPECT_EQ(fe.exited, 1);
  EXPECT_TRUE(ProfileOp_SwitchedOff());
}

TEST_F(TopModeTest, QuittingWaitsForQueuedProfileOperations) {
  ProfileStore_Init(kCheckpointSlotSize);
  ProfileStore_Get().profileWritable = 1;
  // Current and requested are both quit, so no mode change runs and the frames do nothing but wait
  // for the queue.
  GameFlow_Vars().mode = TopMode{kTopModeQuit, kTopModeQuit};
  ProfileOp_RequestByKey(0);
  // The same key again: requests are not merged, so two are pending.
  ProfileOp_RequestByKey(0);
  EXPECT_EQ(ProfileOp_Pending(), 2u);
  int frames = 0;
  while (GameFlow_Frame() && frames < 20) {
    ++frames;
    // While frames still report true, the operations must stay switched on, or those still queued
    // could not finish.
    EXPECT_FALSE(ProfileOp_SwitchedOff());
  }
  EXPECT_GE(frames, 3);
  EXPECT_EQ(ProfileOp_Pending(), 0u);
  EXPECT_TRUE(ProfileOp_SwitchedOff());
  char path[kProfilePathSize];
  ProfilePath_Slot(path, 0);
  // The slot's file has its full size, so the queue was worked off and not just emptied.
  EXPECT_EQ(UserFile_Size(path), int64_t(kProfileSlotImageSize));
  GameFlow_RequestQuit();  // the shell's quit hook changes nothing more
  EXPECT_FALSE(GameFlow_Frame());
}

// Entering mode 2 in a network game without a lobby returns to the front
// end from the enter action's frame: the redirect becomes current without
// running the front end's enter action in that frame.
TEST_F(TopModeTest, ARedirectSkipsItsOwnEnterAction) {
  FlowTestFrontEnd fe;
  FrontEndService_Install(&fe);
  GameFlow_Vars().mode = TopMode{kTopModeFrontEnd, kTopModeTransition};
  GameType_SetSinglePlayer(false);
  GameFlow_Frame();
  // The countdown has not run out; with no lobby the transition gives up.
  EXPECT_EQ(GameFlow_Vars().mode.current, kTopModeTransition);
  EXPECT_EQ(GameFlow_Vars().mode.requested, kTopModeFrontEnd);
  GameFlow_Frame();
  EXPECT_EQ(GameFlow_Vars().mode.current, kTopModeFrontEnd);
  EXPECT_EQ(fe.entered, 1);

  // An enter action that requests another mode: mode 1 enters the
  // in-game machine, whose request is its own; a quit requested from
  // there stays.
  GameFlow_Vars().mode = TopMode{kTopModeFrontEnd, kTopModeInGame};
  // Applies the change without a whole frame, so the in-game machine's first request can be seen
  // before anything acts on it.
  TopMode_ApplyChange();
  EXPECT_EQ(GameFlow_Vars().mode.current, kTopModeInGame);
  EXPECT_EQ(GameFlow_Vars().state.requested, kGameStateLoadBegin);
}

TEST_F(TopModeTest, TransitionLastsOneFrameInSinglePlayer) {
  GameFlow_Vars().mode = TopMode{kTopModeInGame, kTopModeTransition};
  GameFlow_Vars().state = GameState{kGameStateLeave, kGameStateLeave};
  GameFlow_Frame();
  EXPECT_EQ(GameFlow_Vars().mode.current, kTopModeTransition);
  // A frame lasts 0.1 s, so one step leaves 3.9, while a second step would already bring it down
  // to about 3.8.
  EXPECT_GT(GameFlow_Vars().levelTransitionCountdown, 3.8f);  // counted down once from 4
  EXPECT_EQ(GameFlow_Vars().mode.requested, kTopModeInGame);
  GameFlow_Frame();
  EXPECT_EQ(GameFlow_Vars().mode.current, kTopModeInGame);
}

TEST_F(TopModeTest, ALobbyThatNeverGetsReadyIsLeftAfterFourSeconds) {
  FlowTestNet net;
  net.lobbyActive = true;
  net.lobbyExists = true;
  net.lobbyState = 12;  // neither ready nor ending
  NetService_Install(&net);
  GameType_SetSinglePlayer(false);
  GameFlow_Vars().mode = TopMode{kTopModeFrontEnd, kTopModeTransition};
  int frames = 0;
  // The limit of 100 frames ends the loop even if the lobby is never given up.
  while (GameFlow_Vars().mode.requested == kTopModeTransition && frames < 100) {
    GameFlow_Frame();
    ++frames;
  }
  EXPECT_NEAR(frames, 40, 1);  // 4 s of 0.1 s frames
  EXPECT_EQ(GameFlow_Vars().mode.requested, kTopModeFrontEnd);
  // The lobby is left once, not again in each frame after the time has run out.
  ASSERT_EQ(net.leaveReasons.size(), 1u);
  EXPECT_EQ(net.leaveReasons[0], 11);

  // A ready lobby goes back into the game.
  GameFlow_Frame();
  net.lobbyState = 14;
  GameFlow_Vars().mode = TopMode{kTopModeFrontEnd, kTopModeTransition};
  GameFlow_Frame();
  EXPECT_EQ(GameFlow_Vars().mode.requested, kTopModeInGame);
}

TEST_F(TopModeTest, LeavingTheFrontEndSetsTheNetworkValues) {
  GameFlow_Vars().mode = TopMode{kTopModeStartup, kTopModeFrontEnd};
  // All three values start out different from what is expected, so each one has to be written by
  // the change.
  GameFlow_Vars().networked = 1;
  GameFlow_Vars().host = 0;
  GameFlow_Vars().localPlayerCount = 2;
  TopMode_ApplyChange();
  EXPECT_EQ(GameFlow_Vars().networked, 0);
  EXPECT_EQ(GameFlow_Vars().host, 1);
  EXPECT_EQ(GameFlow_Vars().localPlayerCount, 1u);
}

TEST_F(TopModeTest, BenchmarkOptionAndItsSettingsFile) {
  struct Case {
    std::vector<const char*> args;
    bool requested;
    const char* file;
  };
  // Arguments that begin with a minus, plus or slash are passed over, so the second row finds
  // 1bench.ini. In the third row a plain name without the benchmark option leaves the default file
  // in place.
  const std::vector<Case> cases = {
      {{"-benchmark"}, true, "Quillfen_Benchmark/Settings.ini"},
      {{"-benchmark", "+x", "/y", "1bench.ini"}, true, "1bench.ini"},
      {{"-novid", "settings.ini"}, false, "Quillfen_Benchmark/Settings.ini"},
  };
  for (const Case& c : cases) {
    FlowPlaceholders_Reset();
    // The chosen file outlives a case, so without the reset the third row would still see
    // 1bench.ini.
    Benchmark_Reset();
    ASSERT_TRUE(CmdLine_ParseArgs(int(c.args.size()), c.args.data()));
    GameFlow_PreInit();
    EXPECT_EQ(Benchmark_IsRequested(), c.requested) << c.args[0];
    EXPECT_STREQ(Benchmark_SettingsFile(), c.file);
    CmdLine_Free();
  }
}

// One object that is installed as three services. Entity 42 is the local player, 43 an actor it
// controls, and any other number neither.
class FlowTestLocalPlayer : public FlowTestPlayer, public GamePlayerLocal {
 public:
  bool IsLocalPlayerEntity(uint32_t id) override { return id == 42; }
  bool IsPlayerControlledActor(uint32_t id, float, float) override { return id == 43; }
  bool BulletCameraShotsQueued() override { return shots; }
  bool shots = false;
};

class FlowTestFreeCamera : public CameraService {
 public:
  bool FreeCameraActive() override { return on; }
  bool on = false;
};

TEST_F(TopModeTest, HookAnswers) {
  FlowTestLocalPlayer player;
  FlowTestFreeCamera camera;
  GamePlayerManager_Install(&player);
  GamePlayerRecords_Install(&player);
  GamePlayerLocal_Install(&player);
  CameraService_Install(&camera);
  // No entity at all counts as the local player here, the same as 42.
  EXPECT_FALSE(Game_Hook_NotLocalPlayer(kEntityGuidNone));
  EXPECT_FALSE(Game_Hook_NotLocalPlayer(42));
  EXPECT_TRUE(Game_Hook_NotLocalPlayer(7));
  EXPECT_EQ(Game_Hook_ShakeTarget(42, 0, 0), -1);  // no local player manager
  player.manager = true;
  EXPECT_EQ(Game_Hook_ShakeTarget(42, 0, 0), 0);
  EXPECT_EQ(Game_Hook_ShakeTarget(43, 0, 0), 0);
  EXPECT_EQ(Game_Hook_ShakeTarget(44, 0, 0), -1);
  EXPECT_TRUE(Game_Hook_TriggerAllowed());
  player.shots = true;
  EXPECT_FALSE(Game_Hook_TriggerAllowed());
  // Put back so that the free camera alone accounts for the next refusal.
  player.shots = false;
  camera.on = true;
  EXPECT_FALSE(Game_Hook_TriggerAllowed());
  EXPECT_TRUE(Game_Hook_FreeCameraActive());

  // Animation's view once initialisation installed it.
  GameFlow_Init();
  // Set after initialisation, so the view has to read the current type and not one kept from when
  // it was installed.
  GameType_Set(5);
  EXPECT_EQ(GameFlowView_Get()->GameType(), 5u);
  EXPECT_TRUE(GameFlowView_Get()->HasEventSoundOwnerPredicate());
  // The predicate gives the same answers as the hook above: true for 7, false for the local player
  // 42.
  EXPECT_TRUE(GameFlowView_Get()->EventSoundOwnerPredicate(7));
  EXPECT_FALSE(GameFlowView_Get()->EventSoundOwnerPredicate(42));
  GameFlow_Shutdown();
  // The view itself can still be asked after shutdown; only its predicate is gone.
  EXPECT_FALSE(GameFlowView_Get()->HasEventSoundOwnerPredicate());
}

class FlowTestWorldRenderer : public RenderService {
 public:
  void ApplyWorldSettings(const RenderWorldSettings& s, bool secondGroup) override {
    last = s;
    groups.push_back(secondGroup);
  }
  RenderWorldSettings last{};
  std::vector<bool> groups;
};

TEST_F(TopModeTest, StepsAndWorldSettings) {
  Engine_RegisterStages();
  Engine_RegisterUpdateStages();
  Game_RegisterSteps();
  StageList* render = Engine_StageList(kStageListFirst);
  StageList* update = Engine_StageList(kStageListUpdate);
  // Both steps are registered but switched off, so finding a step in the list does not mean that
  // it runs.
  EXPECT_EQ(StageList_Find(render, 0x9AC55336)->enabled, 0);
  EXPECT_EQ(StageList_Find(render, 0x081DF5E8)->enabled, 0);
  EXPECT_EQ(StageList_Find(update, 0x4259D1DF)->next->key, 0xF97CF0EAu);
  EXPECT_NE(StageList_Find(update, 0x65BBD566), StageList_End(update));
  EXPECT_NE(StageList_Find(render, 0xFB68BA03), StageList_End(render));

  FlowTestWorldRenderer renderer;
  // Kept so that the earlier service can be put back before the local renderer goes out of scope.
  RenderService* before = RenderService_Get();
  RenderService_Install(&renderer);
  // The update list runs first, so the recorder's last settings are those sent from the render
  // list, and the order of the groups is true, then false.
  StageList_Run(update);
  StageList_Run(render);
  RenderService_Install(before);
  Engine_ClearStages();
  EXPECT_EQ(renderer.groups, (std::vector<bool>{true, false}));  // the update list's copy takes 13-18
  EXPECT_FLOAT_EQ(renderer.last.values[0], -0.9f);
  EXPECT_FLOAT_EQ(renderer.last.values[7], 10.0f);
  EXPECT_TRUE(renderer.last.flag12);
  EXPECT_EQ(renderer.last.int17, 4);
  EXPECT_FLOAT_EQ(renderer.last.float18, 0.85f);
}
