#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "animation/services/game_player_manager.h"
#include "app/input/input_device.h"
#include "app/console.h"
#include "app/input/text_line.h"
#include "entity/placed/placed_object.h"
#include "entity/placed/query_tree.h"
#include "foundation/math/matrix3.h"
#include "network/base/net_game.h"
#include "physics/geometry/bvh_tree.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "game/flow/core_commands.h"
#include "game/flow/flow_placeholders.h"
#include "game/flow/game_flow.h"
#include "game/flow/game_state.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/levels/level_chunk_hook.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_answers.h"
#include "game/flow/tests/flow_test_support.h"
#include "resources/async_loader.h"
#include "resources/chunk_dispatcher.h"
#include "tools/chunk_builder.h"

class GameStateTest : public GameFlowTestBase {
 protected:
  // The front end is up; the game has not started.
  void ToFrontEnd() { ASSERT_TRUE(RunUntil(kTopModeFrontEnd, kGameStateNone, 200)); }
  // In game, in `state`, as a joining machine of a co-op network game.
  void AsJoinerIn(int32_t state) {
    net.netGame = true;
    NetService_Install(&net);
    GameType_SetSinglePlayer(false);
    GameFlowVars& v = GameFlow_Vars();
    v.host = 0;
    v.mode = TopMode{kTopModeInGame, kTopModeInGame};
    v.state = GameState{kGameStateLoadWait, state};
  }
  FlowTestNet net;
};

// Single-player: 0 -> 1 -> 3 -> 4 -> 6 -> 7 -> 8, with the intro's fade-in
// from black and the playing state's HUD page and fade.
TEST_F(GameStateTest, SinglePlayerPassesTheLoadingStatesIntoPlay) {
  FlowTestGui gui;
  FlowTestScene scene;
  GuiService_Install(&gui);
  SceneService_Install(&scene);
  ToFrontEnd();
  WriteEmptyLevel("Sample/Sample");
  EXPECT_TRUE(Core_StartGame("Sample\\Sample"));
  std::vector<int32_t> seen;
  for (int i = 0; i < 40 && GameFlow_Vars().state.current != kGameStatePlaying; ++i) {
    GameFlow_Frame();
    const int32_t s = GameFlow_Vars().state.current;
    if (seen.empty() || seen.back() != s) seen.push_back(s);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 3, 4, 6, 7, 8}));
  EXPECT_TRUE(Loader_ReadyToContinue());  // the host's wait let the loader go on
  ASSERT_EQ(scene.fades.size(), 2u);
  EXPECT_EQ(scene.fades[0], 2);  // intro: fade in over 1.5 s
  EXPECT_FLOAT_EQ(scene.durations[0], 1.5f);
  EXPECT_EQ(scene.fades[1], 3);  // play: faster fade over 1 s
  ASSERT_FALSE(gui.opened.empty());
  EXPECT_EQ(gui.opened.back(), 0x881555E2u);
  EXPECT_EQ(GamePlayerManager_Get()->PlayerStartState(), 0);  // the null player keeps nothing

  // Play runs from the frame that entered it; quitting leaves the machine
  // (state -1).
  GameFlow_Frame();
  EXPECT_EQ(GameFlow_Vars().playingFrames, 2u);
  GameFlow_RequestQuit();
  GameFlow_Frame();
  EXPECT_EQ(GameFlow_Vars().state.current, kGameStateNone);
  EXPECT_EQ(GameFlow_Vars().mode.current, kTopModeQuit);
}

// A body of half-width 0.5 m that rays meet as a sphere around its place.
class FlowTestBody : public PlacedObject {
 public:
  FlowTestBody(EntityGuid id, Vec3 at) : EntityCore(40, id), PlacedObject(id) {
    SetTransform(at, Matrix3_Identity());
  }
  void GetBounds(Aabb* out) override {
    const Vec3 p = GetPosition();
    *out = Aabb{p.x - 0.5f, p.x + 0.5f, p.y - 0.5f, p.y + 0.5f, p.z - 0.5f, p.z + 0.5f};
  }
  bool TestQuery(const RayQuery& q, RayHit* hit) override {
    const Vec3 to = Vec3_Sub(GetPosition(), q.origin);
    const float along = Vec3_Dot(to, q.direction);
    if (along <= 0.0f || along >= hit->distance) return false;
    if (Vec3_LengthSq(to) - along * along > 0.25f) return false;
    hit->distance = along;
    hit->ownerGuid = guid;
    return true;
  }
};

// In a game of this machine alone a body that moves without changing the
// set (a soldier walking) is found by the next ray where it stands once a
// playing frame has passed, and no longer where it stood: the frame
// refreshes the query tree in single-player as between machines.
TEST_F(GameStateTest, ASinglePlayerFrameLetsRaysFindAMovedBodyWhereItStands) {
  ToFrontEnd();
  WriteEmptyLevel("Sample/Sample");
  ASSERT_TRUE(Core_StartGame("Sample\\Sample"));
  ASSERT_TRUE(RunUntil(kTopModeInGame, kGameStatePlaying, 40));
  ASSERT_TRUE(NetGame_IsRunning()) << "single-player runs as a game of this machine alone";
  ASSERT_FALSE(GameFlow_Vars().networked);
  auto cast = [](float x) {
    RayQuery q{};
    q.origin = Vec3{x, 0, 0};
    q.direction = Vec3{0, 0, 1};
    q.maxDistance = 100.0f;
    q.includeMask = -1;
    RayHit hit;
    RayQuery_Cast(q, &hit);
    return hit.ownerGuid;
  };
  {
    FlowTestBody body(7301, Vec3{0, 0, 10});
    Run(1);
    ASSERT_EQ(cast(0.0f), 7301u) << "a new body is found the frame after it joins the set";
    body.SetTransform(Vec3{6, 0, 10}, Matrix3_Identity());
    EXPECT_EQ(cast(6.0f), 0u) << "within the frame of the move the tree still has the old box";
    Run(1);
    EXPECT_EQ(cast(6.0f), 7301u);
    EXPECT_EQ(cast(0.0f), 0u);
    EXPECT_FALSE(QueryTree_Get()->dirty) << "a move does not change the set";
  }
  Run(1);
  EXPECT_EQ(cast(6.0f), 0u) << "a body gone leaves the tree";
  GameFlow_RequestQuit();
  Run(1);
}

// A co-op host whose level has loaded waits for its partner's ready
// message: its connections keep running meanwhile (else the message never
// arrives), and the message lets it go on to the load wait.
TEST_F(GameStateTest, ACoopHostWaitingForItsPartnerKeepsReceiving) {
  AsJoinerIn(kGameStateLoadBegin);
  GameFlowVars& v = GameFlow_Vars();
  v.host = 1;
  v.waitForClientReady = 1;
  for (int i = 0; i < 5; ++i) GameFlow_Frame();
  EXPECT_EQ(v.state.current, kGameStateLoadBegin);
  EXPECT_GE(net.receives, 5);
  v.waitForClientReady = 0;  // what the partner's message does
  GameFlow_Frame();
  GameFlow_Frame();
  EXPECT_EQ(v.state.current, kGameStateLoadWait);
}

TEST_F(GameStateTest, AJoinerGivesUpAfterSixtyAndAHundredTwentySeconds) {
  AsJoinerIn(kGameStateConnectWait);
  int frames = 0;
  while (GameFlow_Vars().state.requested != kGameStateLeave && frames < 2000) {
    GameFlow_Frame();
    ++frames;
  }
  EXPECT_NEAR(frames, 600, 2);  // 60 s of 0.1 s frames
  EXPECT_EQ(GameFlow_Vars().leaveReason, 11);

  AsJoinerIn(kGameStateClientWait);
  frames = 0;
  while (GameFlow_Vars().state.requested != kGameStateLeave && frames < 3000) {
    GameFlow_Frame();
    ++frames;
  }
  EXPECT_NEAR(frames, 1200, 2);
  EXPECT_EQ(GameFlow_Vars().leaveReason, 11);
  // The lobby's state block carries each new state outside single-player.
  EXPECT_NE(std::find(net.storedStates.begin(), net.storedStates.end(), uint8_t(kGameStateClientWait)),
            net.storedStates.end());
}

// A host whose network game still awaits players (a LAN host told to wait
// for them) holds the load wait, in single-player and without a lobby list
// alike, until they are in or its 40 s have run out.
TEST_F(GameStateTest, AHostAwaitingPlayersHoldsTheLoadWaitUntilTheyAreInOrFortySeconds) {
  for (const bool arrive : {true, false}) {
    SCOPED_TRACE(arrive ? "the players come" : "nobody comes");
    AsJoinerIn(kGameStateLoadWait);
    GameFlow_Vars().host = 1;
    GameType_SetSinglePlayer(true);
    net.playerList = false;
    net.awaitsPlayers = true;
    GameFlow_Vars().stateTimer = 40.0f;  // as the state's enter action sets it
    int frames = 0;
    while (GameFlow_Vars().state.requested == kGameStateLoadWait && frames < 1000) {
      if (arrive && frames == 30) net.awaitsPlayers = false;
      GameFlow_Frame();
      ++frames;
    }
    EXPECT_EQ(GameFlow_Vars().state.requested, kGameStateJoin);
    EXPECT_NEAR(frames, arrive ? 31 : 401, 2);  // 0.1 s frames
  }
  // Nothing awaited: the single-player host goes on at once.
  AsJoinerIn(kGameStateLoadWait);
  GameFlow_Vars().host = 1;
  net.awaitsPlayers = false;
  GameFlow_Vars().stateTimer = 40.0f;
  GameFlow_Frame();
  EXPECT_EQ(GameFlow_Vars().state.requested, kGameStateJoin);
}

TEST_F(GameStateTest, EscapeWhileWaitingForTheHostLeavesWithReasonOne) {
  AsJoinerIn(kGameStateConnectWait);
  GameFlow_Frame();
  GameFlow_Frame();
  EXPECT_EQ(GameFlow_Vars().state.current, kGameStateConnectWait);
  Input_BeginPumpPass();
  Input_QueueKeyDown(27);
  ASSERT_TRUE(Input_WasCharTyped(27));
  GameFlow_Frame();
  EXPECT_EQ(GameFlow_Vars().state.requested, kGameStateLeave);
  EXPECT_EQ(GameFlow_Vars().leaveReason, 1);
  Input_BeginPumpPass();

  // The host accepting the connection goes on to the join state instead.
  AsJoinerIn(kGameStateConnectWait);
  net.accepted = true;
  GameFlow_Frame();
  EXPECT_EQ(GameFlow_Vars().state.requested, kGameStateJoin);
}

TEST_F(GameStateTest, JoinRequestsRepeatAtMostOncePerSecond) {
  AsJoinerIn(kGameStateJoin);
  net.joinNeeded = true;
  FlowTestFrontEnd fe;
  fe.loadoutChosen = false;
  FrontEndService_Install(&fe);
  Run(25);  // 2.5 s
  EXPECT_EQ(GameFlow_Vars().state.current, kGameStateJoin);
  EXPECT_GE(net.joinRequests, 2);
  EXPECT_LE(net.joinRequests, 3);
  net.joinAck = true;
  const int sent = net.joinRequests;
  Run(1);
  EXPECT_EQ(GameFlow_Vars().state.requested, kGameStateClientWait);
  Run(20);
  EXPECT_EQ(net.joinRequests, sent);
}

TEST_F(GameStateTest, ARestoreThatFailsLeavesWithReasonOne) {
  GameFlowVars& v = GameFlow_Vars();
  NetService_Get()->NetGame_Begin(false, true, 1, 1, 1, nullptr);
  v.mode = TopMode{kTopModeInGame, kTopModeInGame};
  v.state = GameState{kGameStateRestartBegin, kGameStateRestartReload};
  v.restoreFromCheckpoint = 1;  // no checkpoint was ever saved
  GameFlow_Frame();
  GameFlow_Frame();
  EXPECT_EQ(v.state.requested, kGameStateLeave);
  EXPECT_EQ(v.leaveReason, 1);
  EXPECT_EQ(v.restoreFromCheckpoint, 0);

  // From the level start, once the intro has written it, the host goes on.
  v.state = GameState{kGameStatePreStart, kGameStateIntro};
  GameState_ApplyChange();
  v.state.requested = kGameStateRestartReload;
  GameFlow_Frame();
  EXPECT_EQ(v.state.requested, kGameStateHostWait);
  NetService_Get()->NetGame_End();
}

// An enter action that requests 12 leaves in the same change, with the
// leave state's own enter action run.
class FlowTestLeavingFrontEnd : public FrontEndService {
 public:
  void MarkLoadingPageFirstUpdate() override {
    GameFlow_Vars().leaveReason = 7;
    GameState_Request(kGameStateLeave);
  }
};

TEST_F(GameStateTest, LeaveRequestedByAnEnterActionRunsTheLeaveEnterAtOnce) {
  FlowTestLeavingFrontEnd fe;
  FrontEndService_Install(&fe);
  GameFlow_Vars().trace = true;
  GameFlow_Vars().state = GameState{kGameStateNone, kGameStateLoadBegin};
  GameState_ApplyChange();
  EXPECT_EQ(GameFlow_Vars().state.current, kGameStateLeave);
  bool left = false;
  // Reason 7 has no name: nothing follows the "=".
  for (const std::string& l : Lines()) left = left || l.rfind("connection terminated/failed, reason =", 0) == 0;
  EXPECT_TRUE(left);
}

TEST_F(GameStateTest, NoNetworkGameLeavesWithReasonOneAndShortEndRecordsAreDropped) {
  GameFlowVars& v = GameFlow_Vars();
  v.state = GameState{kGameStatePlaying, kGameStatePlaying};
  EXPECT_FALSE(GameState_CheckNetwork());
  EXPECT_EQ(v.state.requested, kGameStateLeave);
  EXPECT_EQ(v.leaveReason, 1);

  uint8_t record[16] = {1, 1, 0, 0, 0x2A, 0, 0, 0, 5, 0, 0, 0};
  EXPECT_FALSE(GameState_ReceiveLevelEnd(record, 12));
  EXPECT_FALSE(GameState_ReceiveLevelEnd(nullptr, 16));
  EXPECT_EQ(v.levelEndPending, 0);
  EXPECT_TRUE(GameState_ReceiveLevelEnd(record, 16));
  EXPECT_EQ(v.levelEndPending, 1);
  EXPECT_EQ(v.levelEnd.value, 0x2Au);
  EXPECT_EQ(v.levelEnd.endType, 5u);
}

// The end of a single-player level: the fade is skipped by the record, the
// end state shows the mission-complete page and returns nothing by itself.
class FlowTestEndHud : public HudAnswers {
 public:
  void ShowEndPage(uint32_t page, uint32_t key) override {
    pages.push_back(page);
    keys.push_back(key);
  }
  std::vector<uint32_t> pages, keys;
};

TEST_F(GameStateTest, TheLevelEndShowsTheEndPage) {
  FlowTestEndHud hud;
  HudAnswers_Install(&hud);
  NetService_Get()->NetGame_Begin(false, true, 1, 1, 1, nullptr);
  GameFlowVars& v = GameFlow_Vars();
  v.mode = TopMode{kTopModeInGame, kTopModeInGame};
  v.state = GameState{kGameStatePlaying, kGameStatePlaying};
  uint8_t record[16] = {1, 1, 0, 0, 0x34, 0x12, 0, 0, 1, 0, 0, 0};
  ASSERT_TRUE(GameState_ReceiveLevelEnd(record, sizeof(record)));
  GameFlow_Frame();
  EXPECT_EQ(v.state.requested, kGameStateLevelEnd);
  GameFlow_Frame();
  EXPECT_EQ(v.state.current, kGameStateLevelEnd);
  ASSERT_EQ(hud.pages.size(), 1u);
  // Without a campaign list the level counts as the last mission.
  EXPECT_EQ(hud.pages[0], 0x30CFC51Cu);
  EXPECT_EQ(hud.keys[0], 0x1234u);
  NetService_Get()->NetGame_End();
}

// Without the HUD the won level's end page is answered in the end state's
// first frame: after the last level of the campaign (here: no campaign
// list) the game returns to the front end; a page of the installed HUD is
// left to its player, unless that HUD has no end pages yet.
class FlowTestHudWithoutEndPages : public HudAnswers {
 public:
  bool EndPage_LeftToPlayer() override { return false; }
};

TEST_F(GameStateTest, AWonLevelWithoutTheHudMovesOnByItself) {
  GameFlowVars& v = GameFlow_Vars();
  for (int kind : {0, 1, 2}) {
    const bool withHud = kind == 1;
    NetService_Get()->NetGame_Begin(false, true, 1, 1, 1, nullptr);
    FlowTestEndHud hud;
    FlowTestHudWithoutEndPages bare;
    if (kind == 1) HudAnswers_Install(&hud);
    if (kind == 2) HudAnswers_Install(&bare);
    v.mode = TopMode{kTopModeInGame, kTopModeInGame};
    v.state = GameState{kGameStatePlaying, kGameStatePlaying};
    uint8_t record[16] = {1, 1, 0, 0, 0x34, 0x12, 0, 0, 1, 0, 0, 0};
    ASSERT_TRUE(GameState_ReceiveLevelEnd(record, sizeof(record)));
    GameFlow_Frame();
    GameFlow_Frame();
    ASSERT_EQ(v.state.current, kGameStateLevelEnd) << withHud;
    GameFlow_Frame();
    EXPECT_EQ(v.mode.requested, withHud ? kTopModeInGame : kTopModeFrontEnd) << withHud;
    HudAnswers_Install(nullptr);
    NetService_Get()->NetGame_End();
  }
}

class FlowTestInvitingNet : public FlowTestNet {
 public:
  bool InvitationPending() override { return pending; }
  void InvitationDeclined() override { ++declined; }
  bool pending = true;
  int declined = 0;
};

TEST_F(GameStateTest, AnInvitationAsksBeforeLeavingTheGame) {
  FlowTestInvitingNet inviting;
  inviting.netGame = true;
  NetService_Install(&inviting);
  FlowTestGui gui;
  GuiService_Install(&gui);
  GameFlowVars& v = GameFlow_Vars();
  v.mode = TopMode{kTopModeInGame, kTopModeInGame};
  v.state = GameState{kGameStatePlaying, kGameStatePlaying};
  Run(10);  // 1 s of frames: the box comes back only 100 ms after it was shown
  ASSERT_GE(gui.pushedKeys.size(), 2u);
  EXPECT_LT(gui.pushedKeys.size(), 10u);
  EXPECT_EQ(gui.pushedKeys[0], 0x997D5E2Bu);
  EXPECT_EQ(gui.last->textKey, 0x259D0278u);
  EXPECT_EQ(gui.last->buttons, 0u);
  EXPECT_EQ(v.mode.requested, kTopModeInGame);  // nothing happens without an answer
  gui.last->onClose();
  EXPECT_EQ(inviting.declined, 1);
  gui.last->onConfirm();
  EXPECT_EQ(v.mode.requested, kTopModeFrontEnd);
}

// A level end that arrived while joining turns the change into the level
// end state, with its own enter action.
TEST_F(GameStateTest, JoinExitRedirectsAPendingLevelEndIntoTheEndState) {
  FlowTestEndHud hud;
  HudAnswers_Install(&hud);
  GameFlowVars& v = GameFlow_Vars();
  uint8_t record[16] = {0, 1, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0};
  ASSERT_TRUE(GameState_ReceiveLevelEnd(record, sizeof(record)));
  v.state = GameState{kGameStateJoin, kGameStateHostWait};
  GameState_ApplyChange();
  EXPECT_EQ(v.state.current, kGameStateLevelEnd);
  ASSERT_EQ(hud.pages.size(), 1u);
  EXPECT_EQ(hud.pages[0], 0x25AF8B28u);  // failure: the game-over page
  EXPECT_EQ(hud.keys[0], 9u);
}

// What the level load refused is said once the load is over: one line per
// refused tag as the file is read, then the counts of the whole load. A
// level file that cannot be loaded is named in one line.
TEST_F(GameStateTest, ALevelLoadSaysWhatItRefusedAndWhatItCouldNotLoad) {
  FlowTestGui gui;
  GuiService_Install(&gui);
  ToFrontEnd();
  LevelChunkHook_Install(&LevelChunkHook_Dispatch);
  ChunkBuilder b;
  b.FileHeader();
  b.Begin("BLUE", 7).U32(1).End();
  b.Begin("BLUE", 8).U32(2).End();
  b.Begin("mhdr", 4).U32(0).End();
  b.EndMarker();
  const std::vector<uint8_t> level = b.Take();
  ASSERT_TRUE(roots.WriteGameFile("Envs/Bad/Bad.pc", level.data(), level.size()));
  // There, but no resource file: nothing of the level loads.
  ASSERT_TRUE(roots.WriteGameFile("Envs/Junk/Junk.pc", "not a level", 11));

  struct Row {
    const char* name;
    bool starts;  // a missing level is refused and the front end stays
    bool plays;   // the level file loaded: the level reaches play
    std::vector<std::string> said;  // each in exactly one line
  } rows[] = {
      {"Bad\\Bad", true, true,
       {"chunk \"BLUE\": version 7 is not read (only version 0 is)", "chunk \"mhdr\": version 4 is not read",
        "Level Envs/Bad\\Bad.pc: chunks refused: Envs/Bad\\Bad.pc \"BLUE\" 2, \"mhdr\" 1"}},
      {"Gone\\Gone", false, false, {"Core.StartGame: \"Gone\\Gone\" not started: Envs/Gone\\Gone.pc is absent"}},
      {"Junk\\Junk", true, false,
       {"Load: could not load Envs/Junk\\Junk.pc",
        "Game flow: the level file Envs/Junk\\Junk.pc could not be loaded; the level does not start"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ToFrontEnd();
    const std::string marker = std::string("test: starting ") + r.name;
    Console_PrintfNarrow("%s", marker.c_str());
    ASSERT_EQ(Core_StartGame(r.name), r.starts);
    for (int i = 0; i < 40 && GameFlow_Vars().state.current != kGameStatePlaying; ++i) GameFlow_Frame();
    EXPECT_EQ(GameFlow_Vars().state.current == kGameStatePlaying, r.plays);
    if (r.starts && !r.plays) {
      for (int i = 0; i < 120 && GameFlow_Vars().mode.current != kTopModeFrontEnd; ++i) GameFlow_Frame();
      EXPECT_EQ(GameFlow_Vars().mode.current, kTopModeFrontEnd) << "back to the front end";
    }
    if (!r.starts) {
      EXPECT_EQ(GameFlow_Vars().mode.current, kTopModeFrontEnd);
      EXPECT_EQ(GameFlow_Vars().state.current, kGameStateNone);
    }
    std::vector<std::string> lines = Lines();
    const auto from = std::find(lines.begin(), lines.end(), marker);
    ASSERT_NE(from, lines.end()) << "the console ring kept the lines of this load";
    lines.erase(lines.begin(), from);
    for (const std::string& want : r.said) {
      const auto n = std::count_if(lines.begin(), lines.end(),
                                   [&](const std::string& l) { return l.find(want) != std::string::npos; });
      EXPECT_EQ(n, 1) << want;
    }
    if (!r.plays) continue;
    GameState_Request(kGameStateLeave);
    for (int i = 0; i < 60 && GameFlow_Vars().mode.current != kTopModeFrontEnd; ++i) GameFlow_Frame();
  }
}
