/*
 * Drives the game from start-up to exit as a small set of top-level modes. The shell enters
 * through the hook object, which forwards to the pre-init, init, frame and shutdown functions. A
 * frame first applies a pending mode change, then updates the platform and network link, runs the
 * current mode's update, waits on the frame limiter and handles votes, chat and pad loss.
 * g_flowVars is the shared state: mode updates and menu calls write requests into it, and the exit
 * and enter actions carry network settings through it from the lobby to the network game.
 * Initialisation has to precede the first frame, and shutdown releases much of what it set up.
 * World settings take a separate path, from the blueprint data to the renderer through two
 * registered steps.
 */
#include "game/flow/game_flow.h"

#include <cstring>

#include "animation/services/game_flow_view.h"
#include "animation/services/net_service.h"
#include "app/command_line.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "app/game_hooks.h"
#include "app/input/input_device.h"
#include "app/input/key_bindings.h"
#include "foundation/text/name_hash.h"
#include "app/platform_glue/platform_glue.h"
#include "foundation/containers/string.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/block_cipher.h"
#include "foundation/tasks/stage_list.h"
#include "foundation/text/text_format.h"
#include "foundation/time/clock.h"
#include "foundation/time/frame_limiter.h"
#include "game/flow/core_commands.h"
#include "game/flow/flow_placeholders.h"
#include "game/flow/profile/benchmark.h"
#include "game/flow/levels/game_glue.h"
#include "game/flow/render_extras.h"
#include "game/flow/game_state.h"
#include "game/flow/levels/current_level.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/profile/checkpoint_slot.h"
#include "game/flow/profile/profile_store.h"
#include "game/flow/profile/profile.h"
#include "game/flow/levels/system_message.h"
#include "game/flow/player_queries.h"
#include "game/flow/levels/level_chunk_hook.h"
#include "game/flow/levels/level_desc.h"
#include "game/flow/levels/level_header.h"
#include "game/flow/levels/level_lists.h"
#include "game/flow/sound_obstruction.h"
#include "game/flow/startup_load.h"
#include "game/flow/services/frontend_service.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_screens.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_setup.h"
#include "game/flow/services/game_multiplayer_social.h"
#include "resources/async_loader.h"
#include "resources/blueprint.h"
#include "resources/chunk_dispatcher.h"
#include "resources/resource_context.h"
#include "resources/services/audio_listener_service.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_sound_data.h"
#include "resources/services/audio_world.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_fsfx_presets.h"
#include "resources/services/render_effects_photo_mode.h"

namespace {

// Console variables are bound to addresses inside this object, so it has to stay in place;
// GameFlow_ResetVars therefore assigns over it instead of replacing it.
GameFlowVars g_flowVars;

// The start-up key until a setting replaces it. It is the key the profile's
// statistics blocks are enciphered with, so a stored profile depends on it.
TeaKey g_flowStartupKey{{0x5175696Cu, 0x6C66656Eu, 0x2D6B6579u, 0x2D763132u}};

// Steps are found by these ids in the engine's stage lists. The anchor and the two render steps
// switched off are looked up in Game_RegisterSteps, not added there, so their ids must match the
// ones used at their registration.
constexpr uint32_t kFlowStepWorldSettingsUpdate = 0x65BBD566;
constexpr uint32_t kFlowStepWorldSettingsRender = 0xFB68BA03;
constexpr uint32_t kFlowStepInputAnchor = 0x4259D1DF;
constexpr uint32_t kFlowStepInputLate = 0xF97CF0EA;
constexpr uint32_t kFlowRenderStepOffA = 0x9AC55336;
constexpr uint32_t kFlowRenderStepOffB = 0x081DF5E8;
// Resource contexts that GameFlow_Shutdown releases by id.
constexpr uint32_t kFlowContextStartup = 0xAF3F29EB;
constexpr uint32_t kFlowContextFrontEnd = 0xB5EC8E12;
// The game's full-screen effect preset mix.
constexpr int32_t kGameFlowPresetMixKey = 999;

// The game as the shell sees it.
class GameFlowHooks final : public GameHooks {
 public:
  void PreInit() override { GameFlow_PreInit(); }
  void Init() override { GameFlow_Init(); }
  bool Frame() override { return GameFlow_Frame(); }
  void Shutdown() override { GameFlow_Shutdown(); }
  void RequestQuit() override { GameFlow_RequestQuit(); }
};

// Static storage keeps the pointer handed to the shell valid for the whole run; the same holds for
// the two service objects below.
GameFlowHooks g_flowHooks;

// What the shell's glue asks of the game flow.
class GameFlowPlatformServices final : public PlatformServices {
 public:
  int32_t TopMode() override { return g_flowVars.mode.current; }
  bool GameTimeRuns() override { return g_flowVars.mode.current == kTopModeInGame; }
  // Tests the in-game state alone, without looking at the top mode.
  bool LevelPlaying() override { return g_flowVars.state.current == kGameStatePlaying; }
  bool Benchmark_IsActive() override { return Benchmark_IsRunning(); }
  // The platform menu text joins start-up's load queue.
  void StartupLoadList_Append(const char* path) override { Loader_AddFile(path, nullptr); }
  // Photo mode's free camera hides the cursor.
  bool PhotoModeFreeCamera() override { return RenderEffectsPhotoMode_Get()->PhotoMode_FreeCamera(); }
  // The store platform's pump, answered by the network.
  bool SignInPending() override { return NetService_Get()->SignInPending(); }
  void Galaxy_RetrySignIn() override { NetService_Get()->Galaxy_RetrySignIn(); }
  void GalaxyP2P_ReceivePackets() override { NetService_Get()->GalaxyP2P_ReceivePackets(); }
  void GalaxyStats_Update() override { NetService_Get()->GalaxyStats_Update(); }
  bool RecentlyOnlineAge(float* seconds) override { return NetService_Get()->RecentlyOnlineAge(seconds); }
  void ClearRecentlyOnline() override { NetService_Get()->ClearRecentlyOnline(); }
  // The HUD screen that is up.
  int32_t InGamePageIndex() override { return HudScreens_Get()->HudScreen_CurrentIndex(); }
  // A negative index means that no HUD screen is up, and the page id is then 0 without asking for
  // the page.
  uint32_t InGamePageId() override { return InGamePageIndex() >= 0 ? HudScreens_Get()->InGamePage_CurrentPageId() : 0; }
  // The vote keys: the bindings of "mp_voteyes" and "mp_voteno".
  bool VoteOpen() override { return GameMultiplayerSocial_Get()->Vote_AwaitsLocalBallot(); }
  // The binding is looked up on each call, so a rebound key is seen at the next query.
  uint32_t VoteYesKey() override { return KeyBindings_ControlOfAction(NameHash_Compute("mp_voteyes")); }
  uint32_t VoteNoKey() override { return KeyBindings_ControlOfAction(NameHash_Compute("mp_voteno")); }
  void Vote_CastYes() override { GameMultiplayerSocial_Get()->Vote_CastYes(); }
  void Vote_CastNo() override { GameMultiplayerSocial_Get()->Vote_CastNo(); }
};

GameFlowPlatformServices g_flowPlatform;

// Animation's view of the game flow.
class GameFlowViewImpl final : public GameFlowView {
 public:
  bool IsPaused() override { return Game_IsPaused(); }
  uint32_t GameType() override { return GameType_Current(); }
  bool HasEventSoundOwnerPredicate() override { return true; }
  bool EventSoundOwnerPredicate(uint32_t ownerGuid) override { return Game_Hook_NotLocalPlayer(ownerGuid); }
  // Passes the end of a fade-out on to the benchmark, which may be waiting for it.
  void ScreenFadeOutEnded() override { Benchmark_OnFadeOutEnded(); }
};

GameFlowViewImpl g_flowView;

void GameFlow_WorldSettingsUpdateStep() { WorldSettings_Apply(0); }
void GameFlow_WorldSettingsRenderStep() { WorldSettings_Apply(1); }
// The input step that runs right after the device step: the held-input
// queries read the state the devices just published.
void GameFlow_InputLateStep() {}

// Lobby states 2 and 7 to 18 count as in play. State 6 or 19, for example, stops the vote and chat
// steps in GameFlow_Frame.
bool GameFlow_LobbyInPlay(NetService* net) {
  const int32_t s = net->LobbyState();
  return s == 2 || (s >= 7 && s <= 18);
}

// True also when no pad is in use, so a keyboard player never starts the pad-loss timer. Otherwise
// one connected pad in the five slots is enough; empty slots are skipped.
bool GameFlow_PadAvailable() {
  if (!Input_PadActive()) return true;
  for (uint32_t slot = 0; slot < 5; ++slot) {
    InputDevice* d = Input_Device(slot);
    if (d && d->IsPad() && d->IsConnected()) return true;
  }
  return false;
}

// Runs while mode.current still holds the mode being left and mode.requested the one to come, so
// an exit action can depend on the destination.
void TopMode_Exit(int32_t mode) {
  GameFlowVars& v = g_flowVars;
  NetService* net = NetService_Get();
  switch (mode) {
    case kTopModeStartup:
      StartupLoad_Finish();
      break;
    case kTopModeInGame:
      // The in-game state machine is left while the network game still exists; the network game
      // ends after it, and the system message goes last.
      GameState_Leave();
      if (net->NetGame_Exists()) net->NetGame_End();
      GameSystemMessage_Uninstall();
      break;
    case kTopModeTransition:
      // The host role and address are copied only on the way into the game, because the enter
      // action of that mode passes them to Game_BeginNetGame. Going back to the front end leaves
      // them alone.
      if (v.mode.requested == kTopModeInGame && net->LobbyActive()) {
        v.host = net->LobbySaysHost() ? 1 : 0;
        const char* address = net->LobbyGameStarted() ? net->LobbyHostAddress() : nullptr;
        String_Format(v.hostAddress, "%s", sizeof(v.hostAddress), 1, address);
      }
      break;
    case kTopModeFrontEnd:
      RenderService_Get()->SetViewAspect(2.35f);
      FrontEndService_Get()->FrontEnd_Exit();
      break;
    default:
      break;
  }
}

// Second half of a mode change. Start-up and quitting have no enter action; their work is done in
// GameFlow_Frame.
void TopMode_Enter(int32_t mode) {
  GameFlowVars& v = g_flowVars;
  switch (mode) {
    case kTopModeInGame: {
      // A network game may have been begun before this mode was entered; it is then kept, whereas
      // Game_BeginNetGame would end it and start another.
      if (!NetService_Get()->NetGame_Exists()) Game_BeginNetGame();
      GameState_ResetLevelValues();
      const uint32_t id = Profile_CurrentLevelId(!GameType_IsSinglePlayer());
      // Id 0 stands for no current level, and the mission selection then stays as it was. The
      // second argument picks the multiplayer list when the game type is not single player.
      if (id != 0) FrontEndService_Get()->SelectMission(LevelList_IndexOf(id, !GameType_IsSinglePlayer()));
      FrontEndService_Get()->SetGameEntered();
      break;
    }
    case kTopModeTransition: {
      const uint32_t type = GameType_Current();
      uint32_t id = 0;
      // Only types 0 and 14 take their level from the profile; for other types the id stays 0. If
      // no path results, the current level and the game type are left unchanged.
      if (type == 0 || type == 14) id = Profile_CurrentLevelId(!GameType_IsSinglePlayer());
      String path;
      if (LevelPath_FromLevelId(id, &path)) {
        Level_SetCurrent(String_Text(&path));
        GameType_UpdateFromLevel(false);
      }
      // Seconds that LevelTransition_Update waits for the lobby before it gives up and goes back
      // to the front end.
      v.levelTransitionCountdown = 4.0f;
      break;
    }
    case kTopModeFrontEnd:
      // Puts the network set-up back to one local host. A game begun from these values without
      // further set-up gets capacity 1, one remote slot and no host address.
      v.localPlayerCount = 1;
      RenderService_Get()->SetViewAspect(1.7777778f);
      v.host = 1;
      v.networked = 0;
      Benchmark_OnFrontEnd();
      FrontEndService_Get()->FrontEnd_Enter();
      break;
    default:
      break;
  }
}

}  // namespace

GameFlowVars& GameFlow_Vars() { return g_flowVars; }
// The start-up key lives outside these variables, so a reset does not touch it.
void GameFlow_ResetVars() { g_flowVars = GameFlowVars{}; }

void GameFlow_Install() {
  GameHooks_Install(&g_flowHooks);
  PlatformServices_Install(&g_flowPlatform);
}

// Call this before GameFlow_Init, which hands the key to the cipher; a key set later is not passed
// on from here.
void GameFlow_SetStartupKey(const TeaKey& key) { g_flowStartupKey = key; }
const TeaKey& GameFlow_StartupKey() { return g_flowStartupKey; }

void GameFlow_Trace(const char* what, int32_t value) {
  if (g_flowVars.trace) Console_PrintfNarrow("Game flow: %s %d", what, value);
}

void GameFlow_PrintMode(int32_t mode) {
  // Indexed by mode number, so the order must follow the mode constants. Numbers outside 0 to 4
  // print "?".
  static const char* const kNames[] = {"start-up loading", "in game", "level transition", "quitting", "front end"};
  Console_PrintfNarrow("Game flow: mode %d (%s)", mode, mode >= 0 && mode <= 4 ? kNames[mode] : "?");
}

// The last request before the next TopMode_ApplyChange wins, so a front-end request followed by an
// in-game request in one frame leads into the game. Once quitting is requested, later requests are
// dropped.
void TopMode_Request(int32_t mode) {
  if (g_flowVars.mode.requested == kTopModeQuit) return;
  g_flowVars.mode.requested = mode;
}

void TopMode_ApplyChange() {
  TopMode& m = g_flowVars.mode;
  if (m.current == m.requested) return;
  // The request is read after the exit action, so a request made by that action decides which mode
  // is entered. current changes only after both actions, and code they call still sees the old
  // mode.
  TopMode_Exit(m.current);
  TopMode_Enter(m.requested);
  m.current = m.requested;
  GameFlow_PrintMode(m.current);
}

void GameFlow_RequestQuit() { TopMode_Request(kTopModeQuit); }

void GameFlow_PreInit() {
  // The engine's player entity class is 32770; the entity library's own
  // player class answers to it already.
  Language_Select();
  LevelChunkHook_Install(&LevelChunkHook_Dispatch);
  {
    // The variable writes straight into g_flowVars, so a console change needs no callback.
    ConsoleVariable* v = Console_RegisterVariable(u"Corvane.DisplayESRBNotices", kConsoleVarBool,
                                                  ConsoleVarDesc_Bool(&g_flowVars.displayRatingNotices));
    v->readOnly = 0;
  }
  if (CmdLine_TokenCount() > 0 && CmdLine_HasOption("-benchmark", nullptr, nullptr)) {
    g_flowVars.benchmarkRequested = 1;
    const char* name = nullptr;
    // The benchmark name is the first non-empty token that does not start with +, - or /, wherever
    // it stands. With "-benchmark +x castle" it is "castle"; without such a token the request is
    // made with a null name.
    for (uint32_t i = 0; i < CmdLine_TokenCount(); ++i) {
      const char* t = CmdLine_Token(i);
      if (!t || !t[0]) continue;
      if (t[0] == '+' || t[0] == '-' || t[0] == '/') continue;
      name = t;
      break;
    }
    Benchmark_Request(name);
  }
}

void GameFlow_Init() {
  // This is the shared answer table itself, not a copy; GameFlow_Shutdown puts it back to its
  // default answers.
  GameHookAnswers& hooks = Game_HookAnswers();
  hooks.modelPartVariant = &Game_Hook_NotLocalPlayer;
  hooks.cutsceneTimeScale = &Game_Hook_CutsceneTimeScale;
  Game_RegisterSteps();
  AudioListenerService_Get()->SetFrameBudget(0.00033333333f);
  AudioListenerService_Get()->SetObstructionHook(&Game_SoundObstructionWeight);
  hooks.shakeTarget = &Game_Hook_ShakeTarget;
  hooks.localPlayerTest = &Game_IsLocalPlayerEntity;
  hooks.freeCameraActive = &Game_Hook_FreeCameraActive;
  CoreCommands_Register();
  CheckpointSlot_InstallSavedState(true);
  // Hands over whatever key is held now, so a replacement must already have been set.
  Tea_SetKey(g_flowStartupKey);
  Game_RegisterConsoleNames();
  Game_SetMousePointer();
  GameMultiplayerSetup_Get()->RegisterConsoleNames();
  hooks.movieStart = &Game_Hook_MoviePause;
  hooks.movieEnd = &Game_Hook_MovieResume;
  hooks.triggerAllowed = &Game_Hook_TriggerAllowed;
  GameFlowView_Install(&g_flowView);
  // Built here and freed as the first act of GameFlow_Shutdown.
  AttribTableMap_Build(AttribTableMap_Get());
  Game_PrintVersion();
  FrontEndService_Get()->ClearMessageBoxPages();
  // TopMode_ApplyChange prints a mode only when it changes, so the starting mode has to be printed
  // here.
  GameFlow_PrintMode(g_flowVars.mode.current);
  RenderService_Get()->ModelMarking_CreateStates();
  // GameFlow_Shutdown destroys the mix by the same key, so the two calls must keep using one
  // constant.
  RenderEffectsFsfxPresets_Get()->FSFXPresetMix_Create(kGameFlowPresetMixKey);
}

// Returns false once quitFlag is set, which tells the shell to stop.
bool GameFlow_Frame() {
  GameFlowVars& v = g_flowVars;
  NetService* net = NetService_Get();
  TopMode_ApplyChange();
  Platform_Update();
  v.usingGamePad = Input_PadActive();
  // The mode is copied once after the change is applied. A request made during this frame cannot
  // alter which branch runs; it takes effect at the start of the next frame.
  const int32_t mode = v.mode.current;
  if (mode != kTopModeStartup && AudioSoundData_Get()->Present()) {
    // The audio world is updated here only where the playing state is not running. In game at the
    // intro (state 7) this applies, at state 8 it does not, and in the front end it depends on
    // service state 1.
    const bool outsidePlay = mode == kTopModeTransition || mode == kTopModeQuit ||
                             (mode == kTopModeFrontEnd && FrontEndService_Get()->State() == 1) ||
                             (mode == kTopModeInGame && v.state.current != kGameStatePlaying);
    if (outsidePlay) AudioWorld_Get()->UpdateOutsidePlay();
  }
  net->NetLink_Update();
  switch (mode) {
    case kTopModeStartup:
      // Start-up repeats until loading reports completion. A requested benchmark then starts in
      // place of the front end; leaving the mode later runs StartupLoad_Finish.
      if (StartupLoad_Update()) {
        if (Benchmark_IsRequested()) {
          Benchmark_Start();
        } else {
          TopMode_Request(kTopModeFrontEnd);
        }
      }
      break;
    case kTopModeInGame:
      GameState_Frame();
      break;
    case kTopModeTransition:
      LevelTransition_Update();
      break;
    case kTopModeQuit:
      // Quitting can take several frames: pending profile operations are updated and failed ones
      // dropped until none is left, and only then are operations switched off and quitFlag set.
      // Setting the flag earlier would end the loop with profile work outstanding.
      if (ProfileOp_Pending() > 0) {
        ProfileOp_Update();
        ProfileOp_DropFailed();
      } else {
        ProfileOp_SwitchOff();
        v.quitFlag = 1;
      }
      break;
    case kTopModeFrontEnd:
      FrontEndMode_Update();
      break;
    default:
      break;
  }
  FrameLimiter_Wait();
  if (GameFlow_LobbyInPlay(net)) {
    GameMultiplayerSocial_Get()->VoteStep();
    // The lobby state is read again because the vote step may have moved the lobby out of play.
    if (GameFlow_LobbyInPlay(net)) GameMultiplayerSocial_Get()->ChatStep();
  }
  if (FrontEndService_Get()->PassedTitleScreen() && !GameFlow_PadAvailable()) {
    // Time without a pad adds up to at most one second, and a returning pad clears it. With frames
    // of 0.4 seconds the timer goes 0.4, 0.8, then 1.0 instead of 1.2.
    v.padLossPauseTimer += FrameClock_Get().frameDelta;
    if (v.padLossPauseTimer > 1.0f) v.padLossPauseTimer = 1.0f;
  } else {
    v.padLossPauseTimer = 0.0f;
  }
  return !v.quitFlag;
}

// Winds down in order: loading stops first, then lobby pages, lobby and network game close, and
// after that resources, level data and hooks are released.
void GameFlow_Shutdown() {
  AttribTableMap_Free(AttribTableMap_Get());
  // Cancel is called only for a load in progress; other loader states are left alone.
  if (Loader_GetState() == kLoaderLoading) Loader_Cancel();
  StartupLoad_WaitForLegalScreen();
  NetService* net = NetService_Get();
  if (FrontEndService_Get()->LobbyPagesUp()) FrontEndService_Get()->ShutdownLobbyPages();
  if (net->LobbyActive()) net->Lobby_Shutdown();
  if (net->NetGame_Exists()) net->NetGame_End();
  GameSystemMessage_Uninstall();
  LevelLists_ClearAtShutdown();
  ResourceContext_Release(kFlowContextStartup);
  ResourceContext_Release(kFlowContextFrontEnd);
  GameMultiplayerSocial_Get()->ResetVote();
  GameMultiplayerSocial_Get()->ResetChat();
  LevelHeaders_Clear();
  CheckpointSlot_InstallSavedState(false);
  // Takes the function pointers back out of the engine's table, so later engine queries no longer
  // reach the game.
  Game_HookAnswers() = GameHookAnswers{};
  LevelDescList_DestroyAll();
  GameFlowView_Install(nullptr);
  RenderService_Get()->ModelMarking_ReleaseStates();
  RenderEffectsFsfxPresets_Get()->FSFXPresetMix_Destroy(kGameFlowPresetMixKey);
}

// The common way back to the menu: it queues a profile operation, forgets the selected level and
// requests the mode. While quitting, the first two still happen but the mode stays at quitting.
void Game_ReturnToFrontEnd() {
  ProfileOp_RequestByKey(0);
  FrontEndService_Get()->ClearLevelSelected();
  TopMode_Request(kTopModeFrontEnd);
}

void Game_QuitToFrontEnd() {
  NetService* net = NetService_Get();
  const bool adversarialMp = !GameType_IsSinglePlayer() && GameType_IsAdversarial();
  // In adversarial multiplayer, a host leaving before the level end tells the lobby that it is
  // returning, and a client closes its lobby pages. A host with a level end pending does neither.
  // Other game types go straight to the return.
  if (g_flowVars.host && !g_flowVars.levelEndPending) {
    if (adversarialMp) net->LobbySetReturningFromGame();
  } else if (adversarialMp && !g_flowVars.host) {
    FrontEndService_Get()->ShutdownLobbyPages();
  }
  Game_ReturnToFrontEnd();
}

// Ends an existing network game first, so two never overlap. The system message is installed after
// the new game begins and is removed by the exit action of the in-game mode.
void Game_BeginNetGame() {
  NetService* net = NetService_Get();
  if (net->NetGame_Exists()) net->NetGame_End();
  const GameFlowVars& v = g_flowVars;
  // Networked games use playerCapacity for both counts: a capacity of 4 gives 4 and 4. Offline,
  // two local players give capacity 2 and remote count 1.
  const uint32_t capacity = v.networked ? v.playerCapacity : v.localPlayerCount;
  const uint32_t remote = v.networked ? v.playerCapacity : 1;
  // A host passes no address; a client passes the one copied from the lobby when the transition
  // mode was left.
  net->NetGame_Begin(v.networked != 0, v.host != 0, v.localPlayerCount, capacity, remote,
                     v.host ? nullptr : v.hostAddress);
  GameSystemMessage_Install();
}

void LevelTransition_Update() {
  GameFlowVars& v = g_flowVars;
  NetService* net = NetService_Get();
  v.levelTransitionCountdown -= FrameClock_Get().frameDelta;
  // Written as a negated test so that zero, negative values and NaN all count as expired. The
  // lobby is left only when it is active and its state is neither 0 nor 19.
  if (!(v.levelTransitionCountdown > 0.0f)) {
    const int32_t s = net->LobbyState();
    if (net->LobbyActive() && s != 0 && s != 19) net->Lobby_Leave(11);
    Game_ReturnToFrontEnd();
  }
  // Read again, since leaving the lobby above may have changed its state.
  const int32_t s = net->LobbyState();
  // Without an active lobby there is nothing to wait for. With one, states 14 and 15 are ready at
  // once, while 13 also needs the game to have started; 13 before that keeps waiting.
  const bool ready = !net->LobbyActive() || s == 14 || s == 15 || (s == 13 && net->LobbyGameStarted());
  const bool lobbyUsable = net->LobbyExists() && !(s >= 7 && s <= 9) && net->LobbyError() == 0;
  if (ready) {
    // Single player enters the game whatever the lobby reports. Multiplayer needs an existing
    // lobby without error, outside states 7 to 9, or it goes back to the front end.
    if (GameType_IsSinglePlayer() || lobbyUsable) {
      TopMode_Request(kTopModeInGame);
    } else {
      Game_ReturnToFrontEnd();
    }
    return;
  }
  // Still waiting, but an unusable lobby ends the wait at once instead of letting the countdown
  // run out.
  if (!lobbyUsable) Game_ReturnToFrontEnd();
}

void FrontEndMode_Update() {
  GameFlowVars& v = g_flowVars;
  FrontEndService* fe = FrontEndService_Get();
  // The notice belongs to multiplayer, so single player drops it. Otherwise the flag stays set,
  // frame after frame, until the loader is idle and the front end has an open page that is not
  // closing.
  if (v.frontEndNoticePending) {
    if (GameType_IsSinglePlayer()) {
      v.frontEndNoticePending = 0;
    } else {
      GuiService* gui = GuiService_Get();
      const uint32_t top = gui->GUIMenu_GetTopPageId();
      if (Loader_IsIdle() && !fe->AdversarialShown() && !fe->Busy() && top != 0 && !gui->GUIMenu_IsPageClosing(top)) {
        NetService* net = NetService_Get();
        if (net->LobbyExists()) {
          const uint32_t players = net->LobbyPlayerCount();
          // Two or more players get one message and a single player another. With no players or no
          // lobby nothing is shown, yet the flag is cleared below, so the check is not repeated.
          if (players > 1) fe->ShowMessage(0x97913F2D, 0x0033155F, 2, 2);
          else if (players == 1) fe->ShowMessage(0x85E3C545, 0x0033155F, 2, 2);
        }
        v.frontEndNoticePending = 0;
      }
    }
  }
  // Runs on every front-end frame, whether or not a notice is pending, and the update comes before
  // the drawing so the frame shows current state.
  ProfileOp_Update();
  fe->FrontEnd_Update();
  fe->FrontEnd_DrawFrame();
}

void Game_RegisterSteps() {
  StageList* render = Engine_StageList(kStageListFirst);
  StageList* update = Engine_StageList(kStageListUpdate);
  StageList_SetEnabled(render, kFlowRenderStepOffA, false);
  StageList_SetEnabled(render, kFlowRenderStepOffB, false);
  StageList_Append(update, kFlowStepWorldSettingsUpdate, FunctionFunctor(&GameFlow_WorldSettingsUpdateStep));
  StageList_Append(render, kFlowStepWorldSettingsRender, FunctionFunctor(&GameFlow_WorldSettingsRenderStep));
  // Placed directly after the anchor step, unlike the two world-settings steps, which go to the
  // end of their lists.
  StageList_InsertAfter(update, kFlowStepInputAnchor, kFlowStepInputLate, FunctionFunctor(&GameFlow_InputLateStep));
}

// ---- world settings

namespace {

// Pairs an attribute key with the value used when the data does not supply one. The position in
// the table below is also the index into RenderWorldSettings::values.
struct WorldSettingKey {
  uint32_t key;
  float defaultValue;
};

// Floats 1..11 of the first group.
const WorldSettingKey kWorldSettingFloats[11] = {
    {0xA4C6296C, -0.9f}, {0xA4C6296D, -0.9f}, {0xA4C66DB8, 0.9f}, {0xA4C66DB9, 0.9f},
    {0x5C17B09B, 0.18f}, {0x2BEF8E6B, 0.5f},  {0xC37E32DE, 0.2f}, {0xA737080C, 10.0f},
    {0x2BD2F0FF, 3.0f},  {0xBAC822E9, 0.0f},  {0xD484F9FC, 0.18f},
};
constexpr uint32_t kWorldSettingsTable = 0xE3810363;
// This object is looked up first; the fallback object serves only when it has no property set.
constexpr uint32_t kWorldSettingsObject = 0xF2E77CEC;
constexpr uint32_t kWorldSettingsFallback = 0x8A2C618B;

}  // namespace

// Fills in the defaults first, so the result is complete even when neither property set exists and
// the function returns early.
void WorldSettings_Read(RenderWorldSettings* out) {
  for (uint32_t i = 0; i < 11; ++i) out->values[i] = kWorldSettingFloats[i].defaultValue;
  out->flag12 = true;
  out->flag13 = true;
  out->float14 = 2.0f;
  out->float15 = 0.1f;
  out->float16 = 2.1f;
  out->int17 = 4;
  out->float18 = 0.85f;
  const AttribSet* set = Blueprint_FindProperty(kWorldSettingsTable, kWorldSettingsObject);
  if (!set) set = Blueprint_FindProperty(kWorldSettingsTable, kWorldSettingsFallback);
  if (!set) return;
  // The value already held is passed as the fallback, so a missing attribute keeps its default;
  // without key 0x5C17B09B, values[4] stays 0.18. The later fields work the same way.
  for (uint32_t i = 0; i < 11; ++i)
    out->values[i] = AttribSet_GetFloat(set, kWorldSettingFloats[i].key, out->values[i]);
  out->flag12 = AttribSet_GetBool(set, 0x875EF34E, out->flag12);
  out->flag13 = AttribSet_GetBool(set, 0xEF51155E, out->flag13);
  out->float14 = AttribSet_GetFloat(set, 0x911D2A30, out->float14);
  out->float15 = AttribSet_GetFloat(set, 0x03B509C4, out->float15);
  out->float16 = AttribSet_GetFloat(set, 0xA994AAD5, out->float16);
  out->int17 = AttribSet_GetInt(set, 0xF9FF1C69, out->int17);
  out->float18 = AttribSet_GetFloat(set, 0xFC63809D, out->float18);
}

// Reads the settings anew on each call, so changed data reaches the renderer with the next step.
// The update step passes 0, which becomes true for the renderer; the render step passes 1, which
// becomes false.
void WorldSettings_Apply(int32_t instance) {
  RenderWorldSettings s;
  WorldSettings_Read(&s);
  RenderService_Get()->ApplyWorldSettings(s, instance == 0);
}
