#include <cstring>

#include "animation/services/camera_service.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "animation/services/net_service.h"
#include "app/console.h"
#include "entity/manager/entity_manager.h"
#include "entity/placed/query_tree.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"
#include "foundation/tasks/stage_list.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "game/flow/checkpoint.h"
#include "game/flow/flow_placeholders.h"
#include "game/flow/profile/benchmark.h"
#include "game/flow/game_flow.h"
#include "game/flow/player_queries.h"
#include "game/flow/game_state.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/profile/stats_block.h"
#include "game/flow/services/frontend_service.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_records.h"
#include "game/flow/services/gui_service.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_level_state.h"
#include "game/flow/services/hud_screens.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_match.h"
#include "network/base/net_game.h"
#include "platform/time.h"
#include "render/scene/lights/light.h"
#include "resources/async_loader.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_music.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_module.h"
#include "resources/services/render_effects_photo_mode.h"

namespace {

constexpr uint32_t kPlayingHudPage = 0x881555E2;
constexpr uint32_t kPlayingCoopPausePage = 0x694B6D1D;
constexpr uint32_t kPlayingFullScreenPages[4] = {0x25AF8B28, 0x95F5FC00, 0x30CFC51C, 0xCAD7D594};
constexpr uint32_t kPlayingEndStatCodes[8] = {1016, 1019, 1017, 1011, 1020, 1023, 1033, 1034};
constexpr float kPlayingWarmupScale = 3.5f;
constexpr uint32_t kPlayingWarmupRequests = 9999;

bool Playing_LobbyEnding() {
  const int32_t s = NetService_Get()->LobbyState();
  return s >= 7 && s <= 9;
}

void Playing_BlackScreen() { RenderService_Get()->FillScreen(0xFF000000u); }

}  // namespace

void Playing_Enter() {
  GameFlowVars& v = GameFlow_Vars();
  if (v.spawnPending) return;
  Loader_ClearQueue();
  Loader_CloseLoadingPages();
  GamePlayerContextMove_Get()->ContextMoveTuning_Load();
  GuiService_Get()->GUIMenu_OpenPage(kPlayingHudPage, 0, 0, false);
  SceneService_Get()->ScreenFade_Start(3, 1.0f, 0xFF000000u, 255, true);
  if (!GameType_IsSinglePlayer() && GameType_IsAdversarial()) {
    v.partnerRequestAnswer = 0;
    if (v.gameOver[0]) HudScreens_Get()->HudScreen_CloseCurrent();
  }
  v.playingFrames = 0;
}

void Playing_Update() {
  GameFlowVars& v = GameFlow_Vars();
  GamePlayerControllers_Get()->LocalController_UpdatePhotoModeKeys();
  if (!GameState_CheckNetwork()) return;
  if (v.host) {
    GameMultiplayerMatch_Get()->MP_PendingSpawnStep();
    if (FrontEndService_Get()->LoadoutChosen() && Loader_GetState() != kLoaderIdle) {
      if (!GamePlayerRecords_Get()->LocalPlayerInfoExists()) {
        v.spawnPending = 0;
        Join_Exit();
      } else if (Loader_GetState() == kLoaderFinished) {
        HudLevelState_Get()->ClearInventory();
        FrontEndService_Get()->CloseLoadingExtras();
        Playing_Enter();
      } else {
        Loader_Update();
        Loader_SetReadyToContinue(true);
        if (Loader_IsIdle()) HudLevelState_Get()->HideInGamePages();
      }
    }
  }
  Playing_UpdateLate();
  if (!GameType_IsSinglePlayer() && v.host) GameMultiplayerMatch_Get()->MP_HostCheckEnd();
  NetService* net = NetService_Get();
  if (v.levelEndPending && !Playing_LobbyEnding() && !net->LobbyEnded()) {
    SceneService* scene = SceneService_Get();
    if (!scene->ScreenFade_Running() && !v.levelEnd.noFade) scene->ScreenFade_Start(1, 3.0f, 0xFF000000u, 255, true);
    if (scene->ScreenFade_IsDone() || v.levelEnd.noFade) GameState_Request(kGameStateLevelEnd);
  }
  if (v.padLossPauseTimer >= 1.0f && !v.gameOver[0]) InGamePage_RequestPause();
  ++v.playingFrames;
  if (v.trace) Console_PrintfNarrow("Game flow: playing frame %u", v.playingFrames);
}

namespace {
constexpr float kHostSendInterval = 0.09f;
}  // namespace

void Playing_UpdateLate() {
  GameFlowVars& v = GameFlow_Vars();
  // A networked game reads what the other machines sent before the world
  // update and sends after it.
  // (A game hosted for the network's loopback mirror is networked too.)
  NetService* net = NetService_Get();
  const bool networked = (v.networked || NetGame_IsNetworked()) && net->NetGame_Exists();
  if (networked) net->NetGame_Receive();
  else net->NetGame_Receive(true);
  StageList_Run(Engine_StageList(kStageListUpdate));
  // After the camera's update, in every game: the query tree takes the
  // bounds every placed object has now (a refit, a rebuild after 100), so
  // the ray pass finds a moving body, a copy walked by its samples too,
  // where it stands.
  QueryTree_Refresh();
  if (!Game_IsPaused()) v.gameUnpausedTime += FrameClock_Get().frameDelta;
  if (Benchmark_IsRunning()) Benchmark_FrameStep();
  // The host's entities post their changes to their run-time copies (the
  // objective list the HUD and "Objective.*" read) at the network game's
  // send rate: everything once 0.09 s have gathered, a share between.
  // The network game's receive step comes before they post (the
  // replication opens its bundles there), its send step after.
  if (v.host) {
    v.hostSendTimer += FrameClock_Get().frameDelta;
    const bool sendTick = v.hostSendTimer >= kHostSendInterval;
    if (sendTick) v.hostSendTimer = 0.0f;
    EntityManager_SendNetStates(sendTick);
  }
  if (networked) {
    if (net->SendTimerFired()) {
      net->NetGame_Send();
    } else {
      net->NetGame_FlushChannels();
    }
  } else {
    net->NetGame_Send(true);
  }
  Checkpoint_LateWork();
  Checkpoint_UpdateExists();
  v.showSubtitles = 0;
  if (v.levelEndPending) EndStats_Rotate();
  v.warmupTimeLeft = 0.0f;
  // ---- environment geometry passes: the environment items near the view
  // ask for their textures at the close distance, then the distance returns.
  RenderService* render = RenderService_Get();
  const float streamingDistance = render->SetStreamingDistanceScale(kPlayingWarmupScale);
  render->StreamingStep();
  render->SetStreamingDistanceScale(streamingDistance);
}

void Playing_Exit() {
  GameFlowVars& v = GameFlow_Vars();
  float seconds = 0.0f;
  if (v.levelEndPending) {
    seconds = v.endTime - v.gameStartTime;
  } else if (v.gameStartTime != 0.0f) {
    seconds = GameClock_Time() - v.gameStartTime;
  }
  int32_t whole = int32_t(seconds);
  if (whole < 0) whole = 0;
  Stats_Add(34, whole);
}

void Game_Render() {
  const GameFlowVars& v = GameFlow_Vars();
  RenderService* render = RenderService_Get();
  SceneService_Get()->BeginSceneFrame();
  render->BeginFrame();
  switch (v.state.current) {
    case kGameStatePlaying:
      if (Loader_GetState() == kLoaderIdle) {
        Playing_Render();
      } else {
        Playing_BlackScreen();
      }
      break;
    case kGameStateLevelEnd:
      if (Benchmark_IsRunning()) {
        Playing_BlackScreen();
      } else {
        Playing_Render();
      }
      break;
    case kGameStateLeave:
      Playing_BlackScreen();
      break;
    case kGameStateRestartBegin:
      Playing_BlackScreen();
      GuiService_Get()->GUIMenu_Render();
      break;
    default:
      // The loading pages over black: the loader's step updates them, the
      // frame draws them inside its render lock.
      Playing_BlackScreen();
      GuiService_Get()->GUIMenu_Render();
      break;
  }
  // The scene is drawn: lights may be created and released again.
  LightSystem_Unlock();
  RenderEffectsPhotoMode* fx = RenderEffectsPhotoMode_Get();
  fx->ClearCaptureRequest();
  render->FlushQuadsAndLines();
  RenderEffectsModule_Get()->WaitForWorker();
  render->FlushQuadsAndLines();
  render->EndFrame();
  GuiService_Get()->EndOfFrame();
}

void Playing_Render() {
  const GameFlowVars& v = GameFlow_Vars();
  GuiService* gui = GuiService_Get();
  bool fullScreen = v.gameOver[0] && v.gameOver[2] && !v.gameOver[1];
  for (uint32_t page : kPlayingFullScreenPages) fullScreen = fullScreen || gui->GUIMenu_IsPageOpen(page);
  if (fullScreen) {
    RenderService_Get()->FillScreen(0);
    gui->GUIMenu_Render();
    gui->DrawMovieAndConsole();
    return;
  }
  StageList_Run(Engine_StageList(kStageListFirst));
}

void Game_GetStartTransform(Vec3* position, Matrix3* orientation, bool inputFlag) {
  if (GameType_IsSinglePlayer()) {
    // Checkpoint start records are not kept yet: a checkpoint start uses
    // the level's start point as well.
    if (!GamePlayerManager_Get()->LocalStartPoint(position, orientation)) {
      *position = Vec3{0.0f, -0.2f, 0.0f};
      *orientation = Matrix3_Identity();
    }
    if (inputFlag) return;
  }
  if (GamePlayerManager_Get()->LocalPlayerManagerExists())
    GamePlayerLocal_Get()->BodyCameraTransform(position, orientation);
}

void Game_WarmupFrame(bool inputFlag) {
  CameraService* camera = CameraService_Get();
  Vec3 cameraPos{0, 0, 0};
  Matrix3 cameraRot = Matrix3_Identity();
  if (camera->CurrentCameraTransform(&cameraPos, &cameraRot)) {
    Vec3 pos = cameraPos;
    Matrix3 rot = cameraRot;
    Game_GetStartTransform(&pos, &rot, inputFlag);
    if (pos.x != cameraPos.x || pos.y != cameraPos.y || pos.z != cameraPos.z) camera->SetCameraPosition(pos);
    if (!Matrix3_NearlyEqual(rot, cameraRot)) camera->SetCameraOrientation(rot);
  }
  RenderService* render = RenderService_Get();
  const float previous = render->SetStreamingDistanceScale(kPlayingWarmupScale);
  EntityManager_Update();
  render->SetStreamingDistanceScale(previous);
  render->StreamingStep();
  const int64_t start = PlatTime_Counter();
  const int64_t limit = int64_t(double(PlatTime_Frequency()) * 1.5);
  while (render->StreamingOutstandingRequests() > kPlayingWarmupRequests && PlatTime_Counter() - start < limit) {
    PlatTime_SleepMs(1);
    render->StreamingStep();
  }
}

void TimeScale_Update() {
  GameFlowVars& v = GameFlow_Vars();
  GamePlayerRecords_Get()->PauseStep();
  HudScreens_Get()->HudScreen_Update();
  // A single-player game's paused local player wants the pause page.
  if (GameType_IsSinglePlayer() && v.pauseFlag && !v.gameOver[0]) InGamePage_RequestPause();
  bool paused = false;
  if (GamePlayerRecords_Get()->PlayerInfo_AnyPaused()) {
    if (!v.gameOver[0] && GamePlayerRecords_Get()->PlayerInfo_AnyWantsPausePage()) InGamePage_RequestPause();
    paused = true;
  }
  if (!GameType_IsSinglePlayer()) {
    if (GameType_IsAdversarial()) {
      paused = false;
    } else if (GuiService_Get()->GUIMenu_IsPageOpen(kPlayingCoopPausePage) && !Game_IsPaused()) {
      paused = false;
    }
  }
  const bool fade = SceneService_Get()->ScreenFade_Running();
  AudioMusic* audio = AudioMusic_Get();
  if (paused && !fade) {
    if (!v.musicPaused && !v.levelEndPending) {
      audio->Music_Pause();
      v.musicPaused = 1;
    }
    if (v.appliedTimeScale != 0.0f) {
      v.appliedTimeScale = 0.0f;
      Time_SetScale(0.0f);
    }
    return;
  }
  if (v.musicPaused) {
    audio->Music_Resume();
    v.musicPaused = 0;
  }
  const float base = RenderEffectsPhotoMode_Get()->PhotoMode_TimeFactor();  // photo mode's freeze
  float scale;
  if (v.cutsceneTimeScale >= 0.0f) {
    scale = base * v.cutsceneTimeScale;
  } else {
    // A cutscene runs at its own pace; otherwise a bullet-camera shot's
    // slow motion, or in single-player the held breath's, slows the game.
    float h = 1.0f;
    CameraService* cameras = CameraService_Get();
    if (!cameras->Cutscene_Playing()) {
      const float shot = cameras->BulletCam_TimeFactor();
      if (shot < 1.0f) h = shot;
      else if (GameType_IsSinglePlayer())
        h = GamePlayerLocal_Get()->BreathTimeFactor();
    }
    if (!(h >= 0.0f)) h = 1.0f;  // a factor that is no number leaves time running
    scale = base * h * float(v.speedPercent) / 100.0f;
  }
  if (v.appliedTimeScale == scale) return;
  v.appliedTimeScale = scale;
  // Below 1e-6 the simulation stands still; the applied value keeps the
  // request so that it is not written again every frame.
  Time_SetScale(scale > 0.0f && scale < 1e-6f ? 0.0f : scale);
}

float Game_Hook_CutsceneTimeScale(float value) {
  GameFlow_Vars().cutsceneTimeScale = value < 0.0f ? -1.0f : value;
  return value;
}

void Subtitle_Post(const char16_t* text) {
  GameFlowVars& v = GameFlow_Vars();
  if (!text) return;
  uint32_t n = 0;
  while (n < 511 && text[n]) {
    v.subtitleText[n] = text[n];
    ++n;
  }
  v.subtitleText[n] = 0;
  v.showSubtitles = 1;
}

void EndStats_Choose() {
  GameFlowVars& v = GameFlow_Vars();
  v.endStatTimer = 5.0f;
  RandomSequence seq;
  seq.n = 8;
  RandomSequence_Begin(&seq);
  for (uint32_t k = 0; k < 8; ++k) {
    const int32_t i = RandomSequence_Next(&seq);
    v.endStatCodes[k] = kPlayingEndStatCodes[i >= 0 && i < 8 ? i : k];
  }
}

void EndStats_Rotate() {
  GameFlowVars& v = GameFlow_Vars();
  if (v.endStatTimer > 0.0f) {
    v.endStatTimer -= FrameClock_Get().frameDelta;
    return;
  }
  uint32_t old[8];
  std::memcpy(old, v.endStatCodes, sizeof(old));
  for (uint32_t i = 0; i < 8; ++i) v.endStatCodes[i] = old[(i + 3) % 8];
  v.endStatTimer = 5.0f;
}
