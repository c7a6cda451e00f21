/*
 * Runs a level as a state machine, from loading and joining through play and restarts to its end.
 * GameState_Request only stores the wanted state; GameState_Frame applies it at its next call
 * through GameState_ApplyChange, which runs the old state's exit action and the new one's enter
 * action, and then runs the current state's update. The updates poll the loader, the network and a
 * countdown kept in GameFlow_Vars, which the states share, and request the next state when their
 * wait is over. An update must stop once GameState_CheckNetwork returns false, because a leave has
 * then been requested.
 */
#include "game/flow/game_state.h"

#include <cstring>

#include "animation/services/engine_entity_service.h"
#include "animation/services/camera_service.h"
#include "game/flow/services/game_entities_player_info.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "animation/services/net_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "app/input/text_line.h"
#include "foundation/events/event_registry.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/clock.h"
#include "foundation/time/slow_motion.h"
#include "game/flow/services/game_characters_level_steps.h"
#include "physics/world/physics_world.h"
#include "game/flow/checkpoint.h"
#include "game/flow/flow_placeholders.h"
#include "game/flow/profile/benchmark.h"
#include "game/flow/profile/loadout.h"
#include "game/flow/profile/profile.h"
#include "game/flow/profile/stats_block.h"
#include "game/flow/levels/game_glue.h"
#include "game/flow/profile/profile_store.h"
#include "game/flow/levels/level_lists.h"
#include "game/flow/game_flow.h"
#include "game/flow/services/ai_service.h"
#include "game/flow/leave_state.h"
#include "game/flow/level_setup.h"
#include "game/flow/levels/current_level.h"
#include "game/flow/levels/delayed_messages.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/levels/level_load_report.h"
#include "game/flow/services/frontend_service.h"
#include "game/flow/services/gui_service.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_level_state.h"
#include "game/flow/services/hud_screens.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_difficulty.h"
#include "game/flow/services/game_multiplayer_match.h"
#include "game/flow/services/game_multiplayer_stats.h"
#include "game/flow/services/null_defaults.h"
#include "resources/async_loader.h"
#include "resources/blueprint.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_music.h"
#include "network/base/net_message.h"
#include "resources/resource_context.h"

namespace {

// The restart's reload starts the loader on this context, and the exit from the leave state
// releases it, so both must name the same one.
constexpr uint32_t kGameStateLevelContext = 0xB96B3E97;
constexpr uint32_t kGameStateLevelTextureGroup = 3;
constexpr uint32_t kGameStateLoadingPage = 0x4EEE1B37;
constexpr uint32_t kGameStateEscape = 27;
constexpr uint32_t kGameStateWonEvent = 0x13E508BD;
// The level blueprint table and the property of a level's entry that names
// the loadout unlock set its success grants.
constexpr uint32_t kGameStateLevelTable = 0x85253153;
constexpr uint32_t kGameStateUnlockKey = 0xF88556BB;
// Campaign positions with a completed-on-hard flag and a best score; the
// challenge marks follow the hard flags in the same flag array.
constexpr int32_t kGameStateScoredLevels = 11;
// The marks sit after the 11 hard flags, so challenges 0 to 4 use levelFlags 11 to 15 and the
// array needs at least 16 entries.
constexpr int32_t kGameStateChallenges = 5;
constexpr uint32_t kGameStateScoreCounter = 41;
constexpr uint32_t kGameStateChallengeList = 1;

bool GameState_IsHost() { return GameFlow_Vars().host != 0; }
bool GameState_IsCoopNetwork() { return !GameType_IsSinglePlayer() && !GameType_IsAdversarial(); }
bool GameState_LobbyEnding(NetService* net) {
  const int32_t s = net->LobbyState();
  return s >= 7 && s <= 9;
}
float GameState_FrameTime() { return FrameClock_Get().frameDelta; }

// The reason is stored now, but the state changes only at the next GameState_ApplyChange. The
// caller keeps running until it returns, and a later request in the same frame would replace this
// one.
void GameState_RequestLeave(int32_t reason) {
  GameFlow_Vars().leaveReason = reason;
  GameState_Request(kGameStateLeave);
}

// The console's per-frame work while loading and waiting: the console stage
// of the render list does it, so nothing further runs here.
void GameState_ConsoleStep() {}

void GameState_CloseLoaderExtras() {
  HudLevelState_Get()->HideInGamePages();
  HudLevelState_Get()->ClearInventory();
  FrontEndService_Get()->CloseLoadingExtras();
}

// Ends a wait for a co-op partner who is no longer in the lobby: with fewer than two players the
// load goes on to the load wait instead of waiting for a message from the partner.
void GameState_CheckPartnerWait() {
  if (GameState_IsCoopNetwork() && NetService_Get()->LobbyPlayerCount() < 2) GameState_Request(kGameStateLoadWait);
}

void GameState_Advance() {
  GameFlowVars& v = GameFlow_Vars();
  if (GameType_IsSinglePlayer() && !CameraService_Get()->FreeCameraActive()) {
    // The level's start state is the level as loaded, taken before the
    // warm-up frame runs its entities: the triggers, timers and scripts
    // that act in that frame act again after a restart from the start.
    if (!v.loadCheckpointAtStart && !v.restoreFromCheckpoint && !v.restartFromStart) {
      // The mark tells Intro_Enter that the start state is already written; without it the state
      // would be written again after the warm-up frame had changed the entities.
      LevelStart_Write();
      v.levelStartTaken = 1;
    }
    Game_WarmupFrame(true);
  }
  GameState_Request(kGameStateLoadWait);
}

// Loading counts as finished when the loader has left its loading state and no profile load is
// pending. The role then decides: a single-player game or a client that need not wait advances, a
// waiting client polls the host, and a waiting co-op host listens for its partner.
void LoadBegin_Update() {
  GameFlowVars& v = GameFlow_Vars();
  if (!GameState_CheckNetwork() || GameState_CheckPartnerLeft()) return;
  GameState_ConsoleStep();
  Loader_Update();
  ProfileOp_Update();
  if (Loader_GetState() != kLoaderLoading && Profile_PendingLoad() != 1) {
    // A level whose own file did not load has nothing to play: back out.
    if (LevelLoadReport_LevelFileFailed()) {
      GameState_RequestLeave(0);
      return;
    }
    if (!GameState_IsHost()) {
      if (!v.waitForHostLevel) {
        GameState_Advance();
      } else {
        // Waiting for the host's level: the connection to the host keeps
        // running (its handshake, pings and the host's messages).
        GameState_NetPump();
        GameState_SendClientReady();
        GameState_CheckPartnerWait();
      }
    } else if (GameType_IsSinglePlayer()) {
      GameState_Advance();
    } else if (GameType_IsAdversarial() || !v.waitForClientReady) {
      GameState_Request(kGameStateLoadWait);
    } else {
      // Waiting for the partner's ready message: it arrives only while the
      // connections run, and the multiplayer handler (which the join state
      // installs too) is the one that takes it.
      GameMultiplayerMatch_Get()->MP_ClearEndPosted();
      GameState_NetPump();
      GameState_CheckPartnerWait();
    }
    return;
  }
  if (!v.waitingTried) {
    // The loading page's texture element is the front end's; the attempt
    // is made once.
    v.waitingTried = 1;
  }
  GameState_NetPump();
}

// Holds the load until the lobby is ready or the 40 seconds set by GameState_Enter run out. Hosts
// go on to the join state; clients first wait for their connection.
void LoadWait_Update() {
  GameFlowVars& v = GameFlow_Vars();
  NetService* net = NetService_Get();
  if (!GameState_CheckNetwork() || GameState_CheckPartnerLeft()) return;
  Loader_Update();
  GameState_NetPump();
  v.stateTimer -= GameState_FrameTime();
  const int32_t s = net->LobbyState();
  // A host whose game still awaits players (a LAN game's stand-in for the
  // lobby's list) waits for them as long as the timer runs.
  const bool awaiting = GameState_IsHost() && net->NetGame_AwaitsPlayers();
  // Time running out ends the wait in every case. Before that, a game not awaiting players passes
  // if it is single-player, has no lobby player list, or its lobby is in state 14 or 15. A
  // single-player game therefore normally passes in its first frame, with nearly all of the 40
  // seconds left.
  if (!(v.stateTimer > 0.0f) ||
      (!awaiting && (GameType_IsSinglePlayer() || !net->LobbyHasPlayerList() || s == 14 || s == 15)))
    GameState_Request(GameState_IsHost() ? kGameStateJoin : kGameStateConnectWait);
}

void ConnectWait_Update() {
  GameFlowVars& v = GameFlow_Vars();
  NetService* net = NetService_Get();
  if (!GameState_CheckNetwork() || GameState_CheckPartnerLeft()) return;
  Loader_Update();
  GameState_ConsoleStep();
  // Escape is tested before the connection, so a player who gives up leaves even if the host
  // accepts in the same frame.
  if (Input_WasCharTyped(kGameStateEscape)) {
    GameState_RequestLeave(1);
    return;
  }
  GameState_NetPump();
  if (GameState_IsHost() || net->ConnectionAccepted()) {
    GameState_Request(kGameStateJoin);
    return;
  }
  v.stateTimer -= GameState_FrameTime();
  // Without an accepted connection after 60 seconds the client leaves with reason 11, the reason
  // ClientWait_Update also uses when its time runs out.
  if (!(v.stateTimer > 0.0f)) GameState_RequestLeave(11);
}

// Repeats the join request until it is acknowledged, and moves on once a loadout is chosen, a
// benchmark runs or the join is acknowledged. An adversarial host may also go on when a lobby
// player's state is above 3.
void Join_Update() {
  GameFlowVars& v = GameFlow_Vars();
  NetService* net = NetService_Get();
  if (!GameState_CheckNetwork() || GameState_CheckPartnerLeft()) return;
  Loader_Update();
  ProfileOp_Update();
  GameState_ConsoleStep();
  if (v.joinPending) {
    if (net->JoinAcknowledged()) {
      v.joinPending = 0;
    } else {
      const int32_t now = EngineClock_NowMs();
      // Requests are more than a second apart: after one sent at 5000 ms, the next goes out at
      // 6001 ms at the earliest.
      if (now - v.lastJoinSendMs > 1000) {
        net->SendJoinRequest();
        v.lastJoinSendMs = now;
      }
    }
  }
  const bool byLoadout = FrontEndService_Get()->LoadoutChosen() || Benchmark_IsRunning();
  const bool byAck = net->JoinAcknowledged();
  bool ready = byLoadout || byAck;
  if (!ready && GameState_IsHost() && GameType_IsAdversarial() && net->LobbyActive())
    ready = net->LobbyAnyPlayerStateAbove(3);
  if (ready) {
    if (GameState_IsHost()) {
      // Set when the host got here only through the lobby players' states, with no loadout chosen
      // and no acknowledgement. Join_Exit then leaves the spawn alone, and later states neither
      // wait for the loader nor start the opening fade.
      v.spawnPending = (!byLoadout && !byAck) ? 1 : 0;
      GameState_Request(kGameStateHostWait);
    } else {
      GameState_Request(kGameStateClientWait);
    }
  }
  // This runs even when the state has just been requested, so messages are still taken and queued
  // channels flushed in the join state's last frame.
  net->NetGame_Receive();
  net->NetGame_FlushChannels();
}

// Steps the pending spawns until no player is waiting for one. A co-op host whose lobby has
// dropped below two players goes on at once, since the missing partner would otherwise hold the
// level back.
void HostWait_Update() {
  if (!GameState_CheckNetwork() || GameState_CheckPartnerLeft()) return;
  GameMultiplayerMatch* mp = GameMultiplayerMatch_Get();
  Loader_Update();
  GameState_ConsoleStep();
  GameState_NetPump();
  mp->MP_PendingSpawnStep();
  if (!mp->MP_PlayersWaitingToSpawn() || (GameState_IsCoopNetwork() && NetService_Get()->LobbyPlayerCount() < 2))
    GameState_Request(kGameStatePreStart);
}

// A client passes when the host has started, its own player exists and has spawned, and the game's
// start time is known. Until the first three hold, a 120 second countdown runs, and its end means
// leaving.
void ClientWait_Update() {
  GameFlowVars& v = GameFlow_Vars();
  if (!GameState_CheckNetwork() || GameState_CheckPartnerLeft()) return;
  Loader_Update();
  GameState_ConsoleStep();
  GameState_NetPump();
  // The multiplayer rules bind the local player's body and report ready.
  GameMultiplayerMatch_Get()->MP_PendingSpawnStep();
  // The manager's existence is tested before the spawn question is put to it. The host-started
  // flag is cleared for clients by Join_Exit and RestartBegin_Enter, so an earlier start cannot
  // satisfy a new wait.
  if (v.hostStarted && GamePlayerManager_Get()->LocalPlayerManagerExists() &&
      GamePlayerManager_Get()->LocalPlayerSpawned()) {
    // The flag makes this a single announcement, since the branch is entered again in each frame
    // spent waiting for the start time.
    if (!v.hostStartTold) {
      GamePlayerManager_Get()->SetPlayerStartState(2);
      v.hostStartTold = 1;
    }
    if (v.gameStartTime != 0.0f) GameState_Request(kGameStatePreStart);
    // Returning here skips the countdown, so a client that has spawned is not timed out while only
    // the start time is still to come.
    return;
  }
  v.stateTimer -= GameState_FrameTime();
  if (!(v.stateTimer > 0.0f)) GameState_RequestLeave(11);
}

void PreStart_Update() {
  GameFlowVars& v = GameFlow_Vars();
  if (!GameState_CheckNetwork() || GameState_CheckPartnerLeft()) return;
  Loader_Update();
  if (GameState_IsHost()) GameMultiplayerMatch_Get()->MP_PendingSpawnStep();
  GameState_NetPump();
  // A pending spawn goes on without an idle loader; GameState_Exit then closes the loading extras
  // only if the loader is idle at that moment.
  if (Loader_IsIdle() || v.spawnPending) {
    if (!CameraService_Get()->FreeCameraActive()) Game_WarmupFrame(false);
    GameState_Request(kGameStateIntro);
  }
}

void Intro_Update() {
  if (!GameState_CheckNetwork()) return;
  SceneService* scene = SceneService_Get();
  Loader_Update();
  scene->ScreenFade_Step();
  const int32_t fade = scene->ScreenFade_State();
  // The fade is stepped before its state is read, so a fade that ends in this frame starts play
  // now and not a frame later. With no fade running, as when Intro_Enter started none, the intro
  // is over at once.
  if (!scene->ScreenFade_Running() || (fade == 1 && scene->ScreenFade_IsDone()) || fade > 3)
    GameState_Request(kGameStatePlaying);
}

void RestartBegin_Update() {
  if (!GameState_CheckNetwork()) return;
  GuiService* gui = GuiService_Get();
  gui->GUIMenu_Update();
  const uint32_t top = gui->GUIMenu_GetTopPageId();
  // RestartBegin_Enter has asked the menus to close. The reload waits while the top page is still
  // closing; page id 0 means there is no page left to wait for.
  if (top == 0 || !gui->GUIMenu_IsPageClosing(top)) GameState_Request(kGameStateRestartReload);
}

// Undoes or completes what the state set up. An exit action may itself request another state,
// which GameState_ApplyChange picks up because it reads the request again afterwards.
void GameState_Exit(int32_t state) {
  GameFlowVars& v = GameFlow_Vars();
  switch (state) {
    case kGameStateLoadBegin:
      v.partnerRequestAnswer = 0;
      LevelLoadReport_End();
      break;
    case kGameStateLoadWait:
      if (Benchmark_IsRunning()) v.localPlayerCount = 0;
      break;
    case kGameStateJoin:
      Join_Exit();
      break;
    case kGameStateHostWait:
      // With a spawn still pending the loader is not told to continue, because the host has not
      // yet settled its own player.
      if (!v.spawnPending) Loader_SetReadyToContinue(true);
      break;
    case kGameStateClientWait:
      Loader_SetReadyToContinue(true);
      break;
    case kGameStatePreStart:
      if (Loader_IsIdle()) GameState_CloseLoaderExtras();
      break;
    case kGameStatePlaying:
      Playing_Exit();
      break;
    case kGameStateRestartBegin:
      v.gameOver[0] = v.gameOver[1] = v.gameOver[2] = 0;
      // A restart asked for as an advance is turned into a leave here, so the reload is never
      // entered; continueToNextLevel records that this leave leads to another level.
      if (v.advanceRequested) {
        v.advanceRequested = 0;
        v.continueToNextLevel = 1;
        GameState_RequestLeave(0);
      }
      break;
    case kGameStateRestartReload:
      LevelLoadReport_End();
      // RestartReload_Update has already restored the saved buffer by now, so the setup works on
      // the restored world.
      Level_Setup();
      if (GameState_IsHost()) GameMultiplayerMatch_Get()->MP_HostLevelSetup();
      break;
    case kGameStateLevelEnd:
      v.levelEndPending = 0;
      break;
    case kGameStateLeave:
      // Queued loads are dropped and the loading pages closed before the level context is
      // released, so the loader no longer has work queued for that context.
      Loader_ClearQueue();
      Loader_CloseLoadingPages();
      Level_ResetLoadState();
      ResourceContext_Release(kGameStateLevelContext);
      break;
    default:
      break;
  }
}

// Prepares a state before its first update. The waits share one stateTimer, so each timed state
// must set it here; otherwise it would inherit what the previous wait left over.
void GameState_Enter(int32_t state) {
  GameFlowVars& v = GameFlow_Vars();
  switch (state) {
    case kGameStateLoadBegin:
      LevelLoadReport_Begin();
      LoadList_Build();
      break;
    case kGameStateLoadWait:
      v.stateTimer = 40.0f;
      break;
    case kGameStateConnectWait:
      v.stateTimer = 60.0f;
      break;
    case kGameStateJoin:
      v.joinPending = NetService_Get()->LobbyJoinNeeded() ? 1 : 0;
      // Cleared on entry, so that Join_Update alone decides for this level whether the host's
      // spawn is left pending.
      v.spawnPending = 0;
      if (!GameType_IsSinglePlayer()) {
        GameMultiplayerMatch_Get()->MP_ClearEndPosted();
        if (!GameMultiplayerMatch_Get()->MP_Started()) GameMultiplayerMatch_Get()->MP_Start();
      }
      // Clearing the flag means that Join_Exit reacts only to a level end received during the join
      // state, not to one left from before.
      v.levelEndPending = 0;
      break;
    case kGameStateHostWait:
      v.levelEndPending = 0;
      break;
    case kGameStateClientWait:
      v.stateTimer = 120.0f;
      v.levelEndPending = 0;
      break;
    case kGameStatePreStart:
      PreStart_Enter();
      break;
    case kGameStateIntro:
      Intro_Enter();
      break;
    case kGameStatePlaying:
      Playing_Enter();
      break;
    case kGameStateRestartBegin:
      RestartBegin_Enter();
      break;
    case kGameStateRestartReload:
      Loader_ClearQueue();
      Loader_SetReadyToContinue(false);
      Loader_OpenLoadingScreen("GUIMenu\\loading.gui", kGameStateLoadingPage, true);
      LevelLoadReport_Begin();
      Loader_Start(kGameStateLevelContext, kGameStateLevelTextureGroup);
      // Zero lets the first update of the reload fall straight through its timer test to the
      // restore.
      v.stateTimer = 0.0f;
      break;
    case kGameStateLevelEnd:
      LevelEnd_Enter();
      break;
    case kGameStateLeave:
      Leave_Enter();
      break;
    default:
      break;
  }
}

// Publishes the state number in byte 24 of the lobby's block. The block is read first so that its
// other bytes survive; if the read fails, the last copy kept in the flow variables is used. An
// unchanged byte ends the work without a store.
void GameState_StoreLobbyBlock(int32_t state) {
  if (GameType_IsSinglePlayer()) return;
  GameFlowVars& v = GameFlow_Vars();
  uint8_t block[kLobbyStateBlockSize] = {};
  if (!NetService_Get()->LobbyReadStateBlock(block)) std::memcpy(block, v.lobbyBlock, sizeof(block));
  const uint8_t newState = uint8_t(state);
  if (block[24] == newState) return;
  block[24] = newState;
  std::memcpy(v.lobbyBlock, block, sizeof(block));
  v.lobbyBlockDirty = 1;
  NetService_Get()->LobbyStoreStateBlock(block);
}

void GameState_InvitationAccepted() {
  // The loader is released first, so a loading screen waiting for permission to continue does not
  // hold up the quit.
  Loader_SetReadyToContinue(true);
  Game_QuitToFrontEnd();
}

void GameState_InvitationClosed() { NetService_Get()->InvitationDeclined(); }

// A store-platform invitation asks, in the game's box, whether to leave the
// game for it; the box is shown again 100 ms after it was last shown.
void GameState_InvitationStep() {
  NetService* net = NetService_Get();
  if (!net->InvitationPending() && !net->InvitationNoticeSet()) return;
  GuiService* gui = GuiService_Get();
  GameMessageBox& box = GameFlow_Vars().confirmBox;
  // For a box last shown at 2000 ms, nothing is done until 2101 ms, nor while the box is still
  // queued. The queue is given the box's address, so the box must live in the flow variables and
  // not on the stack.
  if (gui->MessageBox_IsQueued(&box) || EngineClock_NowMs() - box.shownAtMs <= 100) return;
  box.textKey = 0x997D5E2B;
  box.value = 0;
  box.style = 8;
  box.buttons = 0;
  box.onConfirm = &GameState_InvitationAccepted;
  box.onClose = &GameState_InvitationClosed;
  if (gui->MessageBox_Push(&box)) {
    box.shownAtMs = EngineClock_NowMs();
    gui->MessageBox_Show(&box);
  }
  box.textKey = GameType_IsSinglePlayer() ? 0x259D0278 : 0x4ADB4B8A;
}

}  // namespace

void GameState_NetworkFailure(int32_t code, float time) {
  GameFlow_Vars().networkFailure.code = code;
  GameFlow_Vars().networkFailure.time = time;
  GameState_RequestLeave(code);
}

// The last request before the next change wins. Requesting the current state cancels a pending
// change, and runs neither its exit nor its enter action.
void GameState_Request(int32_t state) { GameFlow_Vars().state.requested = state; }

// Carries out at most one change a call, in the order exit, enter, lobby block, current state.
// During both actions s.current still names the old state.
void GameState_ApplyChange() {
  GameState& s = GameFlow_Vars().state;
  if (s.current == s.requested) return;
  GameState_Exit(s.current);
  // An exit action may redirect the change (a level end found pending by
  // the join state's exit, the leave that ends a restart): the state
  // entered is the one requested now.
  const int32_t next = s.requested;
  // The full-screen console window is the shell's; it closes itself on a
  // change of input context, so nothing further is done here.
  GameState_Enter(next);
  // An enter action may ask to leave. The leave state's own enter action then runs here, since
  // s.current is about to become Leave and a later call would see no change to make.
  if (next != kGameStateLeave && s.requested == kGameStateLeave) Leave_Enter();
  // Stored after the redirections, so the lobby sees the state actually reached and not one passed
  // over on the way.
  GameState_StoreLobbyBlock(s.requested);
  s.current = s.requested;
  GameFlow_Trace("state", s.current);
}

// The change comes before the update, so a request made in an update takes effect in the next
// frame; the frame in which it was made is still drawn. The invitation box and the rendering run
// whatever the state.
void GameState_Frame() {
  GameFlowVars& v = GameFlow_Vars();
  GameState_ApplyChange();
  switch (v.state.current) {
    case kGameStateLoadBegin: LoadBegin_Update(); break;
    case kGameStateLoadWait: LoadWait_Update(); break;
    case kGameStateConnectWait: ConnectWait_Update(); break;
    case kGameStateJoin: Join_Update(); break;
    case kGameStateHostWait: HostWait_Update(); break;
    case kGameStateClientWait: ClientWait_Update(); break;
    case kGameStatePreStart: PreStart_Update(); break;
    case kGameStateIntro: Intro_Update(); break;
    case kGameStatePlaying: Playing_Update(); break;
    case kGameStateRestartBegin: RestartBegin_Update(); break;
    case kGameStateRestartReload: RestartReload_Update(); break;
    case kGameStateLevelEnd: LevelEnd_Update(); break;
    case kGameStateLeave: Leave_Update(); break;
    default: break;
  }
  GameState_InvitationStep();
  Game_Render();
}

// Closes the machine from whatever state it is in: that state's exit action runs with no enter
// action after it. The multiplayer match is ended and the loading extras closed while the level
// still exists, then the level is torn down.
void GameState_Leave() {
  GameFlowVars& v = GameFlow_Vars();
  v.state.requested = kGameStateNone;
  GameState_Exit(v.state.current);
  v.state.current = kGameStateNone;
  if (!GameType_IsSinglePlayer()) {
    GameMultiplayerMatch_Get()->MP_EndOfGame(0);
    if (GameState_IsHost()) GameMultiplayerMatch_Get()->MP_HostCheckEnd();
  }
  GameState_CloseLoaderExtras();
  v.loadCheckpointAtStart = 0;
  Level_Teardown();
  GameFlow_Trace("state", kGameStateNone);
}

void GameState_ResetLevelValues() {
  GameFlowVars& v = GameFlow_Vars();
  Checkpoint_ResetLevelValues();
  GameState_Request(kGameStateLoadBegin);
  v.continueToNextLevel = 0;
  v.spawnPending = 0;
}

// Returns true when the state may go on. False means that a leave with a reason is already
// requested, so the caller must return without requesting a state of its own, which would replace
// the leave.
bool GameState_CheckNetwork() {
  NetService* net = NetService_Get();
  GameFlowVars& v = GameFlow_Vars();
  const bool ended = GameState_LobbyEnding(net) || net->LobbyEnded() || net->LobbyEndType() == 8;
  // A network game that is gone is a failure only while the lobby is not ending; during an ending
  // its absence is expected.
  if (!net->NetGame_Exists() && !ended) {
    GameState_RequestLeave(1);
    return false;
  }
  if (net->LobbyActive()) {
    const int32_t error = net->LobbyError();
    // Error 2 is let through while a level end is pending, so the end state stays on and
    // LevelEnd_Update handles that error itself.
    if (error != 0 && (error != 2 || !v.levelEndPending)) {
      net->LobbyMarkErrorShown();
      GameState_RequestLeave(error);
      return false;
    }
  }
  const int32_t status = net->NetGame_Status();
  // The normal case: status 0, with either this machine as host or a live connection to it. A
  // client with status 0 but no connection falls through to the tests below.
  if (status == 0 && (GameState_IsHost() || net->ConnectedToHost())) return true;
  // With no lobby player list there is nothing to fall back on, so the network status becomes the
  // leave reason. With a list, an ending lobby or status 2 lets the state continue.
  if (!net->LobbyHasPlayerList()) {
    GameState_RequestLeave(status);
    return false;
  }
  if (ended || status == 2) return true;
  // Status 6 leaves the lobby and not the state: true is returned, and an ending lobby is then
  // handled by the tests above in later frames.
  if (status == 6) {
    if (net->LobbyActive()) net->Lobby_Leave(6);
    return true;
  }
  GameState_RequestLeave(status);
  return false;
}

// Returns true once it has asked for the way out, and the caller must then stop. In co-op it
// watches the choices the other player has taken; in adversarial games only a client with a lobby
// is checked, and the host gets false.
bool GameState_CheckPartnerLeft() {
  if (GameType_IsSinglePlayer()) return false;
  GameFlowVars& v = GameFlow_Vars();
  NetService* net = NetService_Get();
  if (!GameType_IsAdversarial()) {
    const bool gone = net->Lobby_IsChoiceTakenByOther(16) || net->Lobby_IsChoiceTakenByOther(17) ||
                      net->Lobby_IsChoiceTakenByOther(2);
    // This compares state numbers, so the order of the state constants matters: a departure counts
    // only in states numbered above the connection wait. Up to there a missing partner is left to
    // the waits themselves.
    if (gone && v.state.current > kGameStateConnectWait) {
      Loader_SetReadyToContinue(true);
      v.frontEndNoticePending = 1;
      Game_ReturnToFrontEnd();
      return true;
    }
    return false;
  }
  // A client follows the lobby's game state; a game between machines
  // without a lobby (the local network's) ends with its connection.
  if (!GameState_IsHost() && net->LobbyExists()) {
    // The lobby's game phase: back in the lobby (0) or ending (7).
    const int32_t phase = net->LobbyGamePhase();
    if (!net->LobbyHasPlayerList() || phase == 0 || phase == 7) {
      Loader_SetReadyToContinue(true);
      v.frontEndNoticePending = 1;
      GameState_RequestLeave(0);
      return true;
    }
  }
  return false;
}

void GameState_SendClientReady() {
  // While the host's level is awaited the host is polled about once a
  // second (32917); its answer 32918 ends the wait.
  static int32_t lastPollMs = 0;
  const int32_t now = EngineClock_NowMs();
  // A poll at 4000 ms is followed by the next at 5000 ms. The second test covers a clock that has
  // gone back: a reading of 200 after 4000 polls at once instead of staying silent until the clock
  // catches up.
  if (now - lastPollMs >= 1000 || now < lastPollMs) {
    lastPollMs = now;
    // The time was noted before the allocation, so if no message can be had, the poll is skipped
    // and tried again a second later.
    if (NetMessage* m = NetMessage_Alloc(32917, 0, 0, nullptr)) {
      m->destination = kNetDestServer;
      m->flags |= kNetMessageReliable;
      NetMessage_Route(m, true, true);
    }
  }
  // The ready message goes with the next send of the network game.
  NetService_Get()->NetGame_FlushChannels();
}

// Receives first, so that a send in the same frame can reflect what has just arrived. The full
// send waits for its timer; in the frames between, only the channels are flushed.
void GameState_NetPump() {
  NetService* net = NetService_Get();
  net->NetGame_Receive();
  if (net->SendTimerFired()) {
    net->NetGame_Send();
  } else {
    net->NetGame_FlushChannels();
  }
}

// Reads result from byte 0, noFade from byte 1, value from bytes 4 to 7 and endType from bytes 8
// to 11. Null or short records change nothing and return false; longer ones are accepted and the
// rest ignored. A later record overwrites an earlier one.
bool GameState_ReceiveLevelEnd(const uint8_t* record, uint32_t size) {
  if (!record || size < kLevelEndRecordSize) {
    Console_PrintfNarrow("Game flow: level end record of %u bytes dropped (16 expected)", size);
    return false;
  }
  GameFlowVars& v = GameFlow_Vars();
  v.levelEnd.result = record[0];
  v.levelEnd.noFade = record[1];
  // Copied with memcpy because the byte pointer need not be aligned for a 32-bit read; the bytes
  // are taken in this machine's order.
  std::memcpy(&v.levelEnd.value, record + 4, 4);
  std::memcpy(&v.levelEnd.endType, record + 8, 4);
  v.levelEndPending = 1;
  // LevelEnd_Update counts its 30 seconds from this moment.
  v.endTime = GameClock_Time();
  return true;
}

// Finishes the join according to where the game goes next. A leave needs no level setup, and a
// level end that arrived while joining redirects the change to the end state; otherwise the level
// is set up and the local spawn reset.
void Join_Exit() {
  GameFlowVars& v = GameFlow_Vars();
  NetService* net = NetService_Get();
  if (!GameState_IsHost()) v.hostStarted = 0;
  if (v.state.requested == kGameStateLeave) return;
  if (v.levelEndPending && !GameState_LobbyEnding(net) && !net->LobbyEnded()) {
    GameState_Request(kGameStateLevelEnd);
    return;
  }
  if (GamePlayerManager_Get()->PlayerStartState() != 1) {
    Level_Setup();
    GameMultiplayerMatch_Get()->MP_HostLevelSetup();
  }
  if (v.spawnPending) return;
  GamePlayerManager_Get()->ResetSpawn();
  if (!GameType_IsSinglePlayer() && GameType_IsAdversarial()) Loadout_StoreSelection(Profile_Get().progress);
}

// Puts gravity, time scale, navigation, AI and the network's level values back to their starting
// state, so nothing from an earlier run of the level carries over. It runs after a restart too,
// since that path also passes through the pre-start state.
void PreStart_Enter() {
  GameFlowVars& v = GameFlow_Vars();
  Physics_ResetGravity();
  v.speedPercent = 100;
  Time_SetScale(1.0f);
  v.appliedTimeScale = 1.0f;
  v.gameOver[0] = v.gameOver[1] = v.gameOver[2] = 0;
  GameCharactersLevelSteps_Get()->Navigation_ResetNodes();
  NetService_Get()->NetGame_ResetLevelValues();
  GamePlayerLocal_Get()->ResetLevelCharacterData();
  EndStats_Choose();
  AiService_Get()->AIModule_Reset();
  // Every level entity exists now: the node index is laid out once per level.
  EngineEntityService_Get()->NodeIndex_Build();
  GameMultiplayerMatch* mp = GameMultiplayerMatch_Get();
  GameMultiplayerStats_Get()->Stats_ClearLevelCounter();
  // The steps after this concern matches only: scores are cleared, and the host of an adversarial
  // game of type 8 or 12 starts a warm-up.
  if (GameType_IsSinglePlayer()) return;
  mp->MP_ResetScores();
  const uint32_t type = GameType_Current();
  if (GameType_IsAdversarial() && GameState_IsHost() && (type == 8 || type == 12)) mp->MP_StartWarmup(1);
}

// Decides what the level starts from and then uses up the flags that said so. The start state is
// written unless this is a checkpoint restore, a restart from the start, or GameState_Advance has
// already written it.
void Intro_Enter() {
  GameFlowVars& v = GameFlow_Vars();
  // A level starts (or starts again) unpaused, its pause screen closed.
  v.pauseFlag = 0;
  HudLevelState_Get()->InGameScreen_Reset();
  if (v.loadCheckpointAtStart) {
    LevelStart_Write();
    // The load of the checkpoint is only marked here, after the start state is written, so a later
    // restart from the start still has a state to return to.
    v.deferredCheckpointRestart = 1;
  } else {
    if (!v.restoreFromCheckpoint) {
      if (!v.restartFromStart && !v.levelStartTaken) LevelStart_Write();
      // A fresh start or a restart from the start drops the old checkpoint; a restore keeps it, so
      // that it can be used again.
      Checkpoint_ClearBuffer();
    }
    if (!v.spawnPending) SceneService_Get()->ScreenFade_Start(2, 1.5f, 0xFF000000u, 255, true);
  }
  // Cleared after the choices above have read them; a flag left set would steer the next restart
  // wrongly.
  v.restoreFromCheckpoint = 0;
  v.restartFromStart = 0;
  v.levelStartTaken = 0;
  v.continueToNextLevel = 0;
  v.advanceRequested = 0;
  v.loadCheckpointAtStart = 0;
  Checkpoint_UpdateExists();
  if (v.networked && !GameState_IsHost()) CameraService_Get()->CameraSlot_ClearObject(0);
  if (GameType_IsAdversarial()) return;
  NetService* net = NetService_Get();
  for (uint32_t i = 0; i < 2; ++i) {
    char16_t* name = v.playerNames[i];
    std::memset(name, 0, sizeof(v.playerNames[i]));
    if (i < net->LobbyPlayerCount()) net->LobbyPlayerName(i, name, kPlayerNameLength);
    // The last character is forced to zero so the name ends inside its array whatever the lobby
    // wrote. Slots beyond the lobby's player count stay empty.
    name[kPlayerNameLength - 1] = 0;
  }
}

// The host records the restart and tells the other machine, while a client only resets its world.
// Both then drop delayed messages and per-game values, so nothing queued before the restart acts
// after it.
void RestartBegin_Enter() {
  GameFlowVars& v = GameFlow_Vars();
  NetService* net = NetService_Get();
  if (GameState_IsHost()) {
    char16_t file[kPlayerInfoLevelFileLength] = {};
    const char* path = Level_CurrentPath();
    // Stops one short of the array's length, and the array starts zeroed, so a long path is cut
    // but still terminated. A null path gives an empty name. The cast to uint8_t keeps a byte such
    // as 0xE9 as 0x00E9; a signed char would widen to 0xFFE9.
    for (uint32_t i = 0; path && path[i] && i + 1 < kPlayerInfoLevelFileLength; ++i)
      file[i] = char16_t(uint8_t(path[i]));
    GameEntitiesPlayerInfo_Get()->PlayerInfo_StampRestart(file);
    if (!GameType_IsSinglePlayer()) net->Lobby_SendRestart(v.restoreFromCheckpoint != 0);
  } else {
    SaveGame_ResetWorld();
  }
  net->DisarmSendTimer();
  DelayedMessages_Clear();
  GamePlayerManager_Get()->ClearRespawnValue();
  GamePlayerManager_Get()->SetRestartMode(v.restartFromStart != 0);
  if (!GameType_IsSinglePlayer()) GameMultiplayerMatch_Get()->MP_ResetPerGameValues();
  GuiService_Get()->GUIMenu_CloseAll(false, false);
  if (!GameType_IsSinglePlayer()) GuiService_Get()->MessageBox_CloseAll();
  if (!GameState_IsHost()) v.hostStarted = 0;
}

// Restores the saved buffer, then sends the host to its spawn wait and the client to its own wait,
// without passing through the join state again. Only the host acts on a failed restore, by leaving
// with reason 1.
void RestartReload_Update() {
  GameFlowVars& v = GameFlow_Vars();
  if (!GameState_CheckNetwork()) return;
  GameState_ConsoleStep();
  Loader_Update();
  v.stateTimer -= GameState_FrameTime();
  if (v.stateTimer > 0.0f) return;
  // True picks the checkpoint and false the level's start. The flag stays set after a success,
  // because Intro_Enter still needs it to keep the checkpoint.
  const bool restored = SaveGame_RestoreBuffer(v.restoreFromCheckpoint != 0);
  if (!GameState_IsHost()) {
    GameState_Request(kGameStateClientWait);
  } else if (restored) {
    GameState_Request(kGameStateHostWait);
  } else {
    Console_PrintfNarrow("Game flow: the level could not be restored");
    v.restoreFromCheckpoint = 0;
    GameState_RequestLeave(1);
  }
  v.partnerRequestAnswer = 0;
}

// Closes the play screens and shows the outcome. A single-player game gets an end page for
// success, campaign completion or failure and returns there; other games open a results page, if
// showResults allows it.
void LevelEnd_Apply(uint8_t result, uint32_t value, uint32_t endType, bool showResults) {
  LocalPlayer_ResetStates();
  HudScreens* hud = HudScreens_Get();
  GuiService* gui = GuiService_Get();
  hud->HudScreen_CloseCurrent();
  if (gui->GUIMenu_IsPageOpen(0x694B6D1D)) gui->GUIMenu_ClosePage(0x694B6D1D, true);
  if (gui->GUIMenu_IsPageOpen(0xFEBA0F94)) gui->GUIMenu_ClosePage(0xFEBA0F94, true);
  const int32_t index = LevelList_IndexOf(Level_CurrentId(), false);
  // With 11 campaign levels, index 10 gives 10 + 1 == 11 and is the last mission.
  const bool lastMission = index + 1 == int32_t(LevelList_CampaignCount());
  // The storage belongs to the front end's mission pages; nothing is set
  // while they are absent.
  if (Console_FindVariable(u"Frontend.InGame.IsLastMission"))
    Console_SetBoolVariable("Frontend.InGame.IsLastMission", lastMission);
  if (GameType_IsSinglePlayer()) {
    if (result) {
      hud->ShowEndPage(lastMission ? 0x30CFC51C : 0x95F5FC00, value);
    } else {
      hud->ShowEndPage(0x25AF8B28, value);
      if (endType != 5) AudioMusic_Get()->Music_RequestGameOverState();
    }
    // The take is evaluated only after a success or in game type 1, so in other cases its pending
    // value stays untouched.
    if ((result || GameType_Current() == 1) && Level_TakeSinglePlayerMatchmaking())
      NetService_Get()->Matchmaking_Advance();
    return;
  }
  if (!showResults) return;
  const uint32_t page = GameType_IsAdversarial() ? 0xC8C9DFD9 : 0xCAD7D594;
  if (GameFlow_Vars().levelEndPending && !gui->GUIMenu_IsPageOpen(page)) gui->GUIMenu_OpenPage(page, 0, 1, true);
  ProfileOp_RequestByKey(0);
}

// Writes a won level into the profile: weapon unlocks, the next campaign level, the hard flag, the
// best score and the challenge mark. The profile is marked as changed and the event fired even for
// a level outside the campaign.
void LevelEnd_RecordSuccess() {
  ProfileProgress& progress = Profile_Get().progress;
  const uint32_t level = Level_CurrentId();
  if (level != 0) {
    const AttribSet* entry = Blueprint_FindProperty(kGameStateLevelTable, level);
    // A missing entry or property gives 0. The new-weapon marks are then cleared, so those of an
    // earlier level are not shown again.
    const uint32_t unlock = entry ? AttribSet_GetHash(entry, kGameStateUnlockKey, 0) : 0;
    if (unlock != 0) {
      Profile_UnlockWeapons(progress, unlock);
    } else {
      std::memset(progress.newWeapons, 0, sizeof(progress.newWeapons));
    }
  }
  const int32_t index = LevelList_IndexOf(level, false);
  if (index >= 0) {
    // The level after this one, or 0 once the campaign is done.
    const uint32_t after = uint32_t(index) + 1;
    // With 11 campaign levels, index 9 leads to the level at 10, while index 10 gives 11, which is
    // past the end, so 0 is stored.
    const uint32_t next = after < LevelList_CampaignCount() ? LevelList_CampaignIdAt(after) : 0;
    ProfileProgress_SetLevel(progress, next, true);
    if (GameType_IsSinglePlayer()) {
      if (index < kGameStateScoredLevels) {
        GameMultiplayerDifficulty* mp = GameMultiplayerDifficulty_Get();
        const AttribSet* weapon = mp->Difficulty_GetWeaponBlueprint();
        const AttribSet* tactical = mp->Difficulty_GetTacticalBlueprint();
        const AttribSet* ai = mp->Difficulty_GetAIBlueprint();
        // The level counts as hard only if the weapon, tactical and AI settings are all hard; a
        // missing blueprint counts as not hard. The flag is set but not cleared, so an easier
        // replay keeps it.
        const bool hard = weapon && weapon->key == kDifficultyHard && tactical && tactical->key == kDifficultyHard &&
                          ai && ai->key == kDifficultyHard;
        if (hard) progress.levelFlags[index] = 1;
        const uint32_t score = Stats_LevelBlock().counters[kGameStateScoreCounter];
        // Keeps the higher score: with 1200 stored, 900 changes nothing and 1500 replaces it.
        if (score > progress.levelWords[index]) progress.levelWords[index] = score;
      }
      Checkpoint_ClearBuffer();
      ProfileOp_RequestByKey(1);
    }
  }
  const int32_t challenge = LevelList_PositionIn(kGameStateChallengeList, level);
  if (challenge >= 0 && challenge < kGameStateChallenges) progress.levelFlags[kGameStateScoredLevels + challenge] = 1;
  Profile_Get().changed = 1;
  EventRegistry_Fire(kGameStateWonEvent);
}

// Without the HUD no mission-complete page waits for the player: its choice
// is taken in the end state's first frame, on to the next level (the
// continue's restart message with reason 2) or, after the last level of the
// campaign, back to the front end.
namespace {
void LevelEnd_AnswerWithoutHud() {
  GameFlowVars& v = GameFlow_Vars();
  // Marked before acting, because LevelEnd_Update tests it every frame and would otherwise make
  // the choice again.
  v.levelEndActed = 1;
  const int32_t index = LevelList_IndexOf(Level_CurrentId(), false);
  if (index >= 0 && uint32_t(index) + 1 < LevelList_CampaignCount()) {
    Checkpoint_RequestRestart(2);
  } else {
    Game_ReturnToFrontEnd();
  }
}
}  // namespace

// Works on a copy of the record, so the outcome stays the same throughout even if a called
// function changes the stored one. Success is recorded before the profile operation is requested,
// so that the request follows the updated progress.
void LevelEnd_Enter() {
  GameFlowVars& v = GameFlow_Vars();
  const LevelEndRecord e = v.levelEnd;
  // End types 3, 4 and 8 show no results page; LevelEnd_Update sends 4 and 8 back to the front end
  // once the fade has finished.
  const bool showResults = !(e.endType == 3 || e.endType == 4 || e.endType == 8);
  LevelEnd_Apply(e.result, e.value, e.endType, showResults);
  GuiService_Get()->GUIMenu_CloseAll(true, true);
  SlowMotion_Reset();
  SceneService_Get()->ScreenFade_Start(1, 0.0f, 0xFF000000u, 255, false);
  if (!GameType_IsSinglePlayer()) GameMultiplayerMatch_Get()->MP_EndOfGame(e.result);
  if (e.result) LevelEnd_RecordSuccess();
  ProfileOp_RequestByKey(0);
  v.levelEndActed = 0;
}

void LevelEnd_Update() {
  GameFlowVars& v = GameFlow_Vars();
  if (!GameState_CheckNetwork()) return;
  Playing_UpdateLate();
  if (GameType_IsSinglePlayer()) {
    // The null-default test comes first, so the end page is asked only when a real HUD is present.
    // A failed level is not answered here.
    if (!v.levelEndActed && v.levelEnd.result &&
        (HudScreens_IsNullDefault() || !HudScreens_Get()->EndPage_LeftToPlayer()))
      LevelEnd_AnswerWithoutHud();
    return;
  }
  NetService* net = NetService_Get();
  if (net->LobbyActive() && net->LobbyError() == 2) {
    Game_ReturnToFrontEnd();
    if (!GameType_IsAdversarial()) return;
  } else if (!GameType_IsAdversarial() && net->Lobby_IsChoiceTakenByOther(2)) {
    // The other player's choice stays visible over many frames; the flag lets it act once.
    if (!v.levelEndActed) {
      if (v.levelEnd.endType == 3) {
        FrontEndService_Get()->ShowMessage(0x454262A2, 0x0033155F, 64, 2);
      } else {
        v.frontEndNoticePending = 1;
        Game_ReturnToFrontEnd();
      }
      v.levelEndActed = 1;
    }
  } else {
    const uint32_t type = v.levelEnd.endType;
    if (type == 4 || type == 8) {
      if (!SceneService_Get()->ScreenFade_Running()) Game_ReturnToFrontEnd();
    } else if (type == 7 && !GameType_IsAdversarial()) {
      Game_ReturnToFrontEnd();
    }
    if (!GameType_IsAdversarial()) return;
  }
  // Without an end request from the lobby, the results stay for at least 30 seconds: an end at
  // 100.0 is held until 130.0. An endTime of 0 counts as not set, and keeps waiting for the
  // lobby's request.
  if (!net->LobbyEndRequested() && (v.endTime == 0.0f || GameClock_Time() - v.endTime < 30.0f)) return;
  if (FrontEndService_Get()->ResultsPage_EndConditionHolds()) Game_ReturnToFrontEnd();
}
