/*
 * Registers the game's console commands and variables for starting, restarting and quitting, and
 * holds the values behind them. Commands that need consent go through Core_ShowConfirmation, which
 * fills the shared box and leaves the action to its callback; the others act directly.
 * Core_StartGame validates a level name completely before it touches any state and then requests
 * the in-game mode. The variables are bound by address to g_coreValues or the game flow's values,
 * so those must outlive the console.
 */
#include "game/flow/core_commands.h"

#include <cstring>

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/time/clock.h"
#include "game/flow/checkpoint.h"
#include "game/flow/flow_placeholders.h"
#include "game/flow/profile/benchmark.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/current_level.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/level_setup.h"
#include "game/flow/services/gui_service.h"
#include "platform/fs.h"
#include "resources/chunk_dispatcher.h"

namespace {

constexpr uint32_t kCoreBoxPushKey = 0x997D5E2B;
constexpr uint32_t kCoreInitialNavigationPage = 0x3C00F9CA;
constexpr uint32_t kCoreAdvertPage = 0xAEE85A34;

// Most fields here are the storage behind a console variable, so the console and the code see the
// same value. initialNavigationTime has no variable and is read through its accessor.
struct CoreConsoleValues {
  bool swapActionAndStance = false;
  bool campaignCanContinue = false;
  bool otherPlayerResumed = false;
  int32_t leaderboardRow = 0;
  bool advertEnable = false;
  int32_t advertPage = 0;
  bool advertFinals = false;
  float existingRagdollImpulse = 1.0f;
  float ragdollImpulseToAll = 0.0f;
  float initialNavigationTime = 0.0f;
};

CoreConsoleValues g_coreValues;

void Core_ConfirmReturn() { Game_ReturnToFrontEnd(); }
void Core_ConfirmQuitToFrontEnd() { Game_QuitToFrontEnd(); }
void Core_ConfirmRestart() { Checkpoint_RequestRestart(0); }

// The menus are closed before the page opens; the other order would close the new page too.
void Advert_ShowFinalPage() {
  g_coreValues.advertFinals = true;
  GuiService_Get()->GUIMenu_CloseAll(false, false);
  GuiService_Get()->GUIMenu_OpenPage(kCoreAdvertPage, 0, 1, true);
}

// While adverts are enabled, confirming leads to the final page instead of quitting.
// Core.OnQuitApplicationConfirmed requests the quit without this detour.
void Core_ConfirmQuitApplication() {
  if (g_coreValues.advertEnable) {
    Advert_ShowFinalPage();
  } else {
    TopMode_Request(kTopModeQuit);
  }
}

// Prepares the game's confirmation box, pushes it and, once pushed, shows
// it; `textKey` 0 keeps the push key.
void Core_ShowConfirmation(uint32_t textKey, void (*onConfirm)()) {
  GameMessageBox& box = GameFlow_Vars().confirmBox;
  box.textKey = kCoreBoxPushKey;
  box.value = 0;
  box.style = 8;
  box.buttons = 256;
  box.onConfirm = onConfirm;
  box.onClose = nullptr;
  if (GuiService_Get()->MessageBox_Push(&box)) {
    box.shownAtMs = EngineClock_NowMs();
    // Both marks are set between a successful push and the show; a refused push leaves them as
    // they were and shows nothing.
    box.shown = 0;
    GuiService_Get()->MessageBox_Show(&box);
  }
  // The push and the show run with the push key in place, and the caller's text key goes into the
  // same box object only afterwards.
  if (textKey != 0) box.textKey = textKey;
}

bool Core_Quit(bool help) {
  if (!help) Game_ReturnToFrontEnd();
  return true;
}

bool Core_OnQuitPressed(bool help) {
  // A nonzero answer in the partner request makes the command do nothing, yet it still reports
  // success.
  if (help || GameFlow_Vars().partnerRequestAnswer) return true;
  if (GameType_IsSinglePlayer()) {
    Core_ShowConfirmation(0x4ADB4B8A, &Core_ConfirmReturn);
  } else {
    Core_ShowConfirmation(0x259D0278, &Core_ConfirmQuitToFrontEnd);
  }
  return true;
}

bool Core_Restart(bool help) {
  if (!help) Checkpoint_RequestRestart(0);
  return true;
}

bool Core_StartGameCommand(const char* value, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow("Starts a single player game from the front end, using the given level name");
    return true;
  }
  // A missing argument becomes null, which Core_StartGame reports in the same way as an empty
  // name.
  return Core_StartGame(noArgument ? nullptr : value);
}

bool Core_OnRestartPressed(bool help) {
  if (help) return true;
  const uint32_t type = GameType_Current();
  // Restarts without asking only when the type is neither 0 nor 14 and gameOver[0] is clear. Type
  // 3 in a running game restarts at once; type 14, or type 3 with gameOver[0] set, asks first.
  if (type != 0 && type != 14 && !GameFlow_Vars().gameOver[0]) {
    Checkpoint_RequestRestart(0);
  } else {
    Core_ShowConfirmation(0xCECA478F, &Core_ConfirmRestart);
  }
  return true;
}

bool Core_OnQuitApplicationPressed(bool help) {
  if (!help) Core_ShowConfirmation(0, &Core_ConfirmQuitApplication);
  return true;
}

bool Core_OnQuitApplicationConfirmed(bool help) {
  if (!help) TopMode_Request(kTopModeQuit);
  return true;
}

bool Core_DXVersionText(uint32_t, bool noArgument, bool help) {
  if (!help && !noArgument) Console_PrintfNarrow("%s", "WKDirectX Abstracted");
  return true;
}

bool Core_InitialNavigation(bool help) {
  if (help) return true;
  GuiService_Get()->GUIMenu_OpenPage(kCoreInitialNavigationPage, 0, 1, true);
  // Remembers when the page was opened, on the frame clock's real time; Core_InitialNavigationTime
  // hands it out.
  g_coreValues.initialNavigationTime = FrameClock_Get().realTotal;
  return true;
}

bool Core_AdvertSetPage(uint32_t value, bool noArgument, bool help) {
  // Compared while still unsigned, so 7 and 0xFFFFFFFF both become 1 instead of the latter turning
  // into -1. This keeps the value inside the 0 to 1 range the variable is registered with.
  if (!help && !noArgument) g_coreValues.advertPage = value > 1 ? 1 : int32_t(value);
  return true;
}
// These two stand behind names that are accepted but have no effect; returning true reports the
// command as handled.
bool Core_AdvertNothingUInt(uint32_t, bool, bool) { return true; }
bool Core_AdvertNothing(bool) { return true; }

void Core_RegisterNoArg(const char16_t* name, ConsoleNoArgFn fn) {
  Console_RegisterNewCommand(name, ConsoleCommand_InitNoArg(new ConsoleCommand, name, fn));
}
void Core_RegisterUInt(const char16_t* name, ConsoleUIntArgFn fn) {
  Console_RegisterNewCommand(name, ConsoleCommand_InitUIntArg(new ConsoleCommand, name, fn));
}
void Core_RegisterBool(const char16_t* name, bool* storage, bool readOnly) {
  ConsoleVariable* v = Console_RegisterVariable(name, kConsoleVarBool, ConsoleVarDesc_Bool(storage));
  v->readOnly = readOnly ? 1 : 0;
}

}  // namespace

// The result does not say whether a level starts: a missing name or the wrong mode gives true,
// while an unusable path or absent file gives false. All tests come before the first state change,
// so a refusal leaves level, game type and host flag alone.
bool Core_StartGame(const char* levelName) {
  if (!levelName || !levelName[0]) {
    Console_PrintfNarrow("Core.StartGame: no level name given; not started");
    return true;
  }
  // A level starts only from the front end; said, so a script or the remote
  // console that asks too early learns why nothing happens.
  const int32_t mode = GameFlow_Vars().mode.current;
  if (mode != kTopModeFrontEnd) {
    Console_PrintfNarrow("Core.StartGame: \"%s\" not started: a level starts only from the front end (mode %d), "
                         "the game is in mode %d",
                         levelName, int32_t(kTopModeFrontEnd), mode);
    return true;
  }
  // Console text (scripts, the remote console) becomes a data path here:
  // only a plain path inside the game root is taken.
  char name[256];
  if (!Resource_ConfineDataPath(levelName, name, sizeof(name))) {
    Console_PrintfNarrow("Core.StartGame: the level name \"%s\" is not a plain data path; not started", levelName);
    return false;
  }
  char path[kLevelPathSize + 8];
  const size_t length = std::strlen("Envs/") + std::strlen(name) + std::strlen(".pc");
  // "Envs/" and ".pc" add 8 characters, so "a/b" becomes "Envs/a/b.pc" with 11. Measuring before
  // the copy keeps the strcpy and strcat calls below within path.
  if (length > kLevelPathSize - 1) {
    Console_PrintfNarrow("Core.StartGame: the level path would be longer than %u characters; not started",
                         kLevelPathSize - 1);
    return false;
  }
  std::strcpy(path, "Envs/");
  std::strcat(path, name);
  std::strcat(path, ".pc");
  // A level file that is not there (or is no file) is refused before
  // anything changes: the game stays in the front end.
  char host[kPlatFsMaxHostPath];
  const bool found = PlatFs_ResolveDataPath(path, host, sizeof host, true);
  // A path that cannot be resolved is treated like a missing file and reported as absent.
  const PlatFsNodeType type = found ? PlatFs_NodeType(host, true) : kPlatFsNodeNone;
  if (type != kPlatFsNodeFile) {
    Console_PrintfNarrow("Core.StartGame: \"%s\" not started: %s is %s", levelName, path,
                         type == kPlatFsNodeNone  ? "absent"
                         : type == kPlatFsNodeDir ? "a folder"
                                                  : "not a file");
    return false;
  }
  // The level is set before the game type is updated from it, and the mode request comes last,
  // when level, type and host flag are all in place. The host flag also makes
  // Checkpoint_UpdateExists look at this machine's own buffer.
  Level_SetCurrent(path);
  GameType_UpdateFromLevel(false);
  GameFlow_Vars().host = 1;
  TopMode_Request(kTopModeInGame);
  return true;
}

void CoreCommands_Register() {
  Core_RegisterNoArg(u"Core.Quit", &Core_Quit);
  Core_RegisterNoArg(u"Core.OnQuitPressed", &Core_OnQuitPressed);
  Core_RegisterNoArg(u"Core.Restart", &Core_Restart);
  Console_RegisterNewCommand(u"Core.StartGame",
                             ConsoleCommand_InitStringArg(new ConsoleCommand, u"Core.StartGame", &Core_StartGameCommand));
  Core_RegisterNoArg(u"Core.OnRestartPressed", &Core_OnRestartPressed);
  Core_RegisterNoArg(u"Core.OnQuitApplicationPressed", &Core_OnQuitApplicationPressed);
  Core_RegisterNoArg(u"Core.OnQuitApplicationConfirmed", &Core_OnQuitApplicationConfirmed);
  Core_RegisterUInt(u"Core.DXVersionText", &Core_DXVersionText);
  Core_RegisterNoArg(u"Core.InitialNavigation", &Core_InitialNavigation);
  // The game flow's own trace switch: mode and state changes and the frames
  // of play are printed while it is set.
  Core_RegisterBool(u"Core.TraceGameFlow", &GameFlow_Vars().trace, false);
}

void Game_RegisterConsoleNames() {
  GameSettings_Register();
  Console_RegisterVariable(u"Corvane.Actor.ExistingRagdollImpulseModifier", kConsoleVarFloat,
                           ConsoleVarDesc_Float(&g_coreValues.existingRagdollImpulse, 0.0f, 1.0f));
  Console_RegisterVariable(u"Corvane.Actor.RagdollImpulseToAllFraction", kConsoleVarFloat,
                           ConsoleVarDesc_Float(&g_coreValues.ragdollImpulseToAll, 0.0f, 1.0f));
  Benchmark_RegisterCommands();
  Core_RegisterBool(u"Frontend.Options.ControlLayout.SwapActionAndStance", &g_coreValues.swapActionAndStance, true);
  Core_RegisterBool(u"FrontEnd.SinglePlayer.Campaign.CanContinue", &g_coreValues.campaignCanContinue, false);
  Core_RegisterBool(u"FrontEnd.InGame.Pause.OtherPlayerResumed", &g_coreValues.otherPlayerResumed, false);
  Console_RegisterVariable(u"FrontEnd.Leaderboards.Row", kConsoleVarInt,
                           ConsoleVarDesc_Int(&g_coreValues.leaderboardRow, 0, 2147483647));
  Checkpoint_RegisterConsoleNames();
  SlicedAnimation_RegisterConsoleNames();
  Core_RegisterBool(u"Player.UsingGamePad", &GameFlow_Vars().usingGamePad, false);
  Core_RegisterBool(u"Project.Advert.Enable", &g_coreValues.advertEnable, true);
  {
    ConsoleVariable* v = Console_RegisterVariable(u"Project.Advert.CurrentPage", kConsoleVarInt,
                                                  ConsoleVarDesc_Int(&g_coreValues.advertPage, 0, 1));
    // The page is read-only as a variable; Project.Advert.SetPage changes it and clamps the
    // number.
    v->readOnly = 1;
  }
  Core_RegisterBool(u"Project.Advert.FinalsAds", &g_coreValues.advertFinals, false);
  Core_RegisterUInt(u"Project.Advert.SetPage", &Core_AdvertSetPage);
  Core_RegisterUInt(u"Project.Advert.OpenStoreForPage", &Core_AdvertNothingUInt);
  static const char16_t* const kNoArg[] = {u"Project.Advert.OpenFB", u"Project.Advert.OpenTwitter",
                                           u"Project.Advert.OpenYouTube", u"Project.Advert.OpenHalvorn",
                                           u"Project.Advert.OnDeInit"};
  // The names are string literals, so the pointers handed to the registry stay valid for the whole
  // run.
  for (const char16_t* n : kNoArg) Core_RegisterNoArg(n, &Core_AdvertNothing);
  static const char16_t* const kUInt[] = {
      u"Project.Advert.PopButtonImage",   u"Project.Advert.AdPopPageImage",     u"Project.Advert.AdPopPageHeading",
      u"Project.Advert.AdPopPageSubHead", u"Project.Advert.AdHasSash",          u"Project.Advert.AdPopPageSashImage",
      u"Project.Advert.AdPopPageSashText"};
  for (const char16_t* n : kUInt) Core_RegisterUInt(n, &Core_AdvertNothingUInt);
}

void Game_PrintVersion() { Console_Printf(u"Quillfen v%S", "12 (Sep  2 2019 13:10:20)"); }

float Core_InitialNavigationTime() { return g_coreValues.initialNavigationTime; }
float Core_ExistingRagdollImpulse() { return g_coreValues.existingRagdollImpulse; }
float Core_RagdollImpulseToAll() { return g_coreValues.ragdollImpulseToAll; }

// Writes the storage of FrontEnd.InGame.Pause.OtherPlayerResumed directly, so the console variable
// shows the change without a further call.
void Core_SetOtherPlayerResumed(bool resumed) { g_coreValues.otherPlayerResumed = resumed; }
