// The game's side of the application shell: the four hooks the shell calls
// (pre-initialisation, initialisation, the game frame, shutdown) and the
// top-level modes the frame runs: 0 start-up loading, 1 in game (the in-game
// state machine, game_state.h), 2 level transition, 3 quitting, 4 front end.
// A mode change is only requested during a frame and applied at the start
// of the next one (exit action, enter action, then the request read again).
//
//   GameFlow_Install();          // the program's main, before App_Main
//   TopMode_Request(kTopModeInGame);
//
// Everything runs on the main thread.
#pragma once
#include <cstdint>

#include "app/platform_glue/platform_glue.h"
#include "game/flow/services/gui_service.h"

// The modes beside kTopModeInGame (1) and kTopModeFrontEnd (4), which the
// shell's glue names already.
constexpr int32_t kTopModeStartup = 0;
constexpr int32_t kTopModeTransition = 2;
constexpr int32_t kTopModeQuit = 3;

enum GameStateValue : int32_t {
  kGameStateNone = -1,
  kGameStateLoadBegin = 0,
  kGameStateLoadWait = 1,
  kGameStateConnectWait = 2,
  kGameStateJoin = 3,
  kGameStateHostWait = 4,
  kGameStateClientWait = 5,
  kGameStatePreStart = 6,
  kGameStateIntro = 7,
  kGameStatePlaying = 8,
  kGameStateRestartBegin = 9,
  kGameStateRestartReload = 10,
  kGameStateLevelEnd = 11,
  kGameStateLeave = 12,
};

struct TopMode {
  int32_t current = kTopModeStartup;
  int32_t requested = kTopModeStartup;
};

struct GameState {
  int32_t current = kGameStateNone;
  int32_t requested = kGameStateNone;
};

// The level's end record as the game system message carries it: a result
// byte (1 success), a no-fade byte, the value (a text key) and the end type.
struct LevelEndRecord {
  uint8_t result = 0;
  uint8_t noFade = 0;
  uint32_t value = 0;
  uint32_t endType = 0;
};
constexpr uint32_t kLevelEndRecordSize = 16;
constexpr uint32_t kLobbyStateBlockSize = 28;
constexpr uint32_t kPlayerNameLength = 33;

// Everything the game flow keeps between frames.
struct GameFlowVars {
  TopMode mode;
  uint8_t quitFlag = 0;
  uint8_t frontEndNoticePending = 0;
  float levelTransitionCountdown = 0.0f;
  float padLossPauseTimer = 0.0f;
  // Network set-up handed to the network game by the enter action of mode 1.
  uint8_t networked = 0;
  uint8_t host = 1;
  uint32_t localPlayerCount = 1;
  uint32_t playerCapacity = 2;
  char hostAddress[48] = {};
  // The names of the first two lobby players, set at the intro.
  char16_t playerNames[2][kPlayerNameLength] = {};
  bool usingGamePad = false;            // "Player.UsingGamePad"
  bool displayRatingNotices = false;    // "Corvane.DisplayESRBNotices"
  uint8_t benchmarkRequested = 0;

  // The in-game state machine.
  GameState state;
  float stateTimer = 0.0f;
  int32_t leaveReason = 0;
  // The last network failure handed to the game (code 0: none) and when.
  struct {
    int32_t code = 0;
    float time = 0.0f;
  } networkFailure;
  uint8_t restoreFromCheckpoint = 0;
  uint8_t restartFromStart = 0;
  uint8_t continueToNextLevel = 0;
  uint8_t advanceRequested = 0;
  uint8_t hostStarted = 0;
  uint8_t waitForClientReady = 0;
  uint8_t waitForHostLevel = 0;
  uint8_t joinPending = 0;
  uint8_t spawnPending = 0;
  uint8_t loadingPageTextureSet = 0;
  uint8_t loadCheckpointAtStart = 0;
  // The level's start state was taken before the first warm-up frame
  // (Intro_Enter then takes it no more).
  uint8_t levelStartTaken = 0;
  uint8_t deferredCheckpointRestart = 0;
  // The checkpoint's save request and saved notice are the checkpoint's
  // own (Checkpoint_Vars).
  uint8_t partnerRequestAnswer = 0;
  uint8_t levelEndPending = 0;
  LevelEndRecord levelEnd;
  float endTime = 0.0f;
  float gameStartTime = 0.0f;
  uint8_t gameOver[3] = {};
  uint8_t lobbyBlock[kLobbyStateBlockSize] = {};
  uint8_t lobbyBlockDirty = 0;
  uint8_t waitingTried = 0;  // state 0 tried the loading-page texture
  int32_t lastJoinSendMs = 0;
  uint8_t hostStartTold = 0;
  uint8_t levelEndActed = 0;
  uint8_t tutorialLevel = 0;
  GameMessageBox confirmBox;

  // The playing frame.
  float gameUnpausedTime = 0.0f;
  // Real seconds since the host's entities last posted their whole state.
  float hostSendTimer = 0.0f;
  float warmupTimeLeft = 0.0f;
  uint32_t endStatCodes[8] = {};
  float endStatTimer = 0.0f;
  float appliedTimeScale = 1.0f;
  float cutsceneTimeScale = -1.0f;
  int32_t speedPercent = 100;
  uint8_t musicPaused = 0;
  uint8_t pauseFlag = 0;
  char16_t subtitleText[512] = {};
  uint8_t showSubtitles = 0;
  uint32_t playingFrames = 0;
  bool trace = false;  // "Core.TraceGameFlow": state changes and frames of play printed
};

GameFlowVars& GameFlow_Vars();
// Start values of everything above (tests).
void GameFlow_ResetVars();

// Installs the game's hooks in the shell (GameHooks_Install) and the game flow's
// answers to the shell's glue (PlatformServices_Install).
void GameFlow_Install();
// The hooks themselves.
void GameFlow_PreInit();
void GameFlow_Init();
bool GameFlow_Frame();
void GameFlow_Shutdown();

// Overwrites the requested mode unless it holds 3 (quitting is final).
void TopMode_Request(int32_t mode);
void TopMode_ApplyChange();
// The game's quit request (the shell's quit hook): mode 3.
void GameFlow_RequestQuit();

void Game_ReturnToFrontEnd();
void Game_QuitToFrontEnd();
void Game_BeginNetGame();
void LevelTransition_Update();
void FrontEndMode_Update();
void Game_RegisterSteps();

// The game's answers to the engine hooks (game_hook_answers.cpp): the
// local-player test, the model-part variant (every entity but the local
// player), the camera-shake target (0 for the local player, -1 otherwise),
// the free-camera and trigger tests and the movie start and end.
bool Game_IsLocalPlayerEntity(uint32_t entityId);
bool Game_Hook_NotLocalPlayer(uint32_t entityId);
int32_t Game_Hook_ShakeTarget(uint32_t entityId, float a, float b);
bool Game_Hook_FreeCameraActive();
bool Game_Hook_TriggerAllowed();
void Game_Hook_MoviePause();
void Game_Hook_MovieResume();
// The arrow pointer: 32 x 32 pixels, hot spot 5, 5.
void Game_SetMousePointer();

// The 18 world settings and their two copies into the renderer.
struct RenderWorldSettings;
void WorldSettings_Read(RenderWorldSettings* out);
void WorldSettings_Apply(int32_t instance);

// The 16-byte start-up key of the block cipher: a setting of the game,
// stored into the cipher's key store by initialisation. Never printed.
struct TeaKey;
void GameFlow_SetStartupKey(const TeaKey& key);
const TeaKey& GameFlow_StartupKey();

// Prints "Game flow: mode N (name)".
void GameFlow_PrintMode(int32_t mode);
// Prints "Game flow: ..." when "Core.TraceGameFlow" is set.
void GameFlow_Trace(const char* what, int32_t value);
