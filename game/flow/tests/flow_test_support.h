// The fixture and recording doubles the game flow tests share: their own
// roots, the console, a fake clock with a fixed 0.1 s frame, the loader
// without its thread, and every service back to its default at the end.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "animation/services/camera_service.h"
#include "animation/services/engine_entity_service.h"
#include "animation/services/game_entities_views.h"
#include "animation/services/game_player_manager.h"
#include "animation/services/net_service.h"
#include "game/flow/services/frontend_service.h"
#include "game/flow/services/game_player_records.h"
#include "game/flow/services/gui_service.h"
#include "game/flow/services/mp_service.h"
#include "tools/testsupport/test_roots.h"

// A network of two machines seen from this one: lobby and link values the
// test sets.
class FlowTestNet : public NetService {
 public:
  bool LobbyActive() override { return lobbyActive; }
  bool LobbyExists() override { return lobbyExists; }
  int32_t LobbyState() override { return lobbyState; }
  bool LobbyHasPlayerList() override { return playerList; }
  uint32_t LobbyPlayerCount() override { return players; }
  int32_t LobbyError() override { return lobbyError; }
  void Lobby_Leave(int32_t reason) override { leaveReasons.push_back(reason); }
  bool NetGame_Exists() override { return netGame; }
  void NetGame_Begin(bool, bool, uint32_t, uint32_t, uint32_t, const char*) override {
    netGame = true;
    ++begun;
  }
  void NetGame_End() override { netGame = false; }
  bool ConnectedToHost() override { return connected; }
  bool ConnectionAccepted() override { return accepted; }
  bool NetGame_AwaitsPlayers() override { return awaitsPlayers; }
  void SendJoinRequest() override { ++joinRequests; }
  bool JoinAcknowledged() override { return joinAck; }
  bool LobbyJoinNeeded() override { return joinNeeded; }
  void LobbyStoreStateBlock(const uint8_t* block) override { storedStates.push_back(block[24]); }
  void NetGame_Receive(bool playedAlone = false) override {
    if (!playedAlone) ++receives;
  }

  bool lobbyActive = false, lobbyExists = false, playerList = true, netGame = false;
  bool connected = true, accepted = false, joinAck = false, joinNeeded = false, awaitsPlayers = false;
  int32_t lobbyState = 0, lobbyError = 0;
  uint32_t players = 2;
  int begun = 0, joinRequests = 0, receives = 0;
  std::vector<int32_t> leaveReasons;
  std::vector<uint8_t> storedStates;
};

// Records the pages opened and closed.
class FlowTestGui : public GuiService {
 public:
  void GUIMenu_OpenPage(uint32_t id, int32_t, int32_t, bool) override { opened.push_back(id); }
  void GUIMenu_CloseAll(bool, bool) override { ++closeAll; }
  bool MessageBox_Push(GameMessageBox* box) override {
    pushedKeys.push_back(box->textKey);
    last = box;
    return true;
  }
  std::vector<uint32_t> opened;
  std::vector<uint32_t> pushedKeys;
  GameMessageBox* last = nullptr;
  int closeAll = 0;
};

// Records the screen fades asked for; none ever runs.
class FlowTestScene : public SceneService {
 public:
  void ScreenFade_Start(int32_t state, float seconds, uint32_t, uint8_t, bool) override {
    fades.push_back(state);
    durations.push_back(seconds);
  }
  std::vector<int32_t> fades;
  std::vector<float> durations;
};

class FlowTestFrontEnd : public FrontEndService {
 public:
  void FrontEnd_Enter() override { ++entered; }
  void FrontEnd_Exit() override { ++exited; }
  bool LoadoutChosen() override { return loadoutChosen; }
  bool loadoutChosen = true;
  int entered = 0, exited = 0;
};

class FlowTestPlayer : public GamePlayerManager, public GamePlayerRecords {
 public:
  bool LocalPlayerManagerExists() override { return manager; }
  bool LocalPlayerSpawned() override { return spawned; }
  int32_t PlayerStartState() override { return startState; }
  void SetPlayerStartState(int32_t s) override { startState = s; }
  bool PlayerInfo_AnyPaused() override { return paused; }
  bool manager = false, spawned = false, paused = false;
  int32_t startState = 0;
};

// The game-message handler of a running game as the multiplayer rules have
// it: 32866 becomes the restart (reason 1 from the checkpoint, else from the
// start, state 9), 32867 the partner's answer. Begin starts a network game
// with it as the system handler (the fixture ends it).
struct NetMessage;
bool FlowTestGameMessages_Handle(NetMessage* message);
int& FlowTestGameMessages_Count();
bool FlowTestGameMessages_Begin();

// The console hook that collects what a line prints (context: a vector of
// strings).
void FlowTestCapture(const char16_t* line, void* context);

class GameFlowTestBase : public RootedTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs whole game frames (at most `frames`) until the top mode and the
  // in-game state are the ones given; false when they never are.
  bool RunUntil(int32_t mode, int32_t state, int frames = 200);
  // Runs `frames` game frames.
  void Run(int frames);
  // Console lines printed since the start of the test.
  static std::vector<std::string> Lines();
  // Executes a console line and returns the lines it printed.
  static std::vector<std::string> Exec(const char* line);
  // A level file of no chunks at "Envs/<name>.pc" ("/" separators), for a
  // start that must find its level.
  void WriteEmptyLevel(const std::string& name) const;
};
