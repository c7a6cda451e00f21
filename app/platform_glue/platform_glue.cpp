/*
 * Ties the engine's start-up, shutdown and frame to the shell's window and input services and to
 * the installed PlatformServices. Platform_Install registers steps that later bind the pointer and
 * put the display settings into effect. Platform_Update then pumps the store, casts votes, decides
 * on the cursor and settles a waiting pause. g_glue carries what must last between calls:
 * Platform_OnMinimize only notes a pause there, and a later Platform_Update delivers or drops it.
 * The window reads the cursor decision back through ShellWindowServices.
 */
#include "app/platform_glue/platform_glue.h"

#include "app/console_registry.h"
#include "app/engine.h"
#include "app/input/input_device.h"
#include "app/input/pointer.h"
#include "app/platform_glue/shell_services.h"
#include "app/settings/display_settings.h"
#include "app/window.h"
#include "foundation/tasks/stage_list.h"
#include "foundation/text/utf8.h"
#include "foundation/time/clock.h"
#include "platform/store.h"
#include "platform/sys.h"

namespace {
// After the input devices (200) and the resource layer (300).
constexpr uint32_t kOrderPointer = 210;
// The reserved input stages the pointer binds.
constexpr uint32_t kStagePointerIdle = 0xC26B40D3;
constexpr uint32_t kStagePointerDraw = 0xBCB649A0;
constexpr float kRecentlyOnlineSeconds = 30.0f;

PlatformServices g_defaultPlatformServices;
PlatformServices* g_platformServices = &g_defaultPlatformServices;

struct PlatformGlueState {
  bool pauseRequested = false;
  bool cursorWanted = false;
  // Tells the very first pump from a frame counter that stands at 0, which is also the initial
  // lastPumpFrame.
  bool pumpedOnce = false;
  uint32_t lastPumpFrame = 0;
  // Counts up for the whole run: a successful sign-in does not clear it, only Platform_ResetState
  // does.
  uint32_t signInAttempts = 0;
  char16_t playerName[kPlayerNameChars + 1] = {};
};
PlatformGlueState g_glue;
bool g_dx11Mode = true;

void PlatformGlueCopyName(const char* utf8) {
  char16_t wide[kPlayerNameChars + 1];
  Utf8_ToWide(utf8, wide, kPlayerNameChars + 1);
  for (uint32_t i = 0; i <= kPlayerNameChars; ++i) g_glue.playerName[i] = wide[i];
}

// Runs as an engine step. The draw functor goes on both the first and the second list, the idle
// update on the update list.
void PlatformGlueBindPointer() {
  StageList_SetFunctor(Engine_StageList(kStageListUpdate), kStagePointerIdle, FunctionFunctor(&Pointer_UpdateIdle));
  StageList_SetFunctor(Engine_StageList(kStageListFirst), kStagePointerDraw, FunctionFunctor(&Pointer_Draw));
  StageList_SetFunctor(Engine_StageList(kStageListSecond), kStagePointerDraw, FunctionFunctor(&Pointer_Draw));
}

// Index -1 means no page, so just 0 to 159 count as showing.
bool PlatformGlueInGamePageShowing(PlatformServices& sv) {
  const int32_t page = sv.InGamePageIndex();
  return page >= 0 && page <= kInGamePageLast;
}

// Runs its body at most once per frame counter value, so a second Platform_Update in the same
// frame neither pumps the store again nor spends a sign-in attempt.
void PlatformGluePumpStore(PlatformServices& sv) {
  if (!PlatStore_IsUp()) return;
  const uint32_t frame = FrameClock_Get().frameCounter;
  if (g_glue.pumpedOnce && frame == g_glue.lastPumpFrame) return;
  g_glue.pumpedOnce = true;
  g_glue.lastPumpFrame = frame;
  PlatStore_ProcessData();
  // One retry per pumped frame, up to 600: about ten seconds at 60 frames a second.
  if (sv.SignInPending() && !PlatStore_SignedIn() && g_glue.signInAttempts < kPlatformSignInAttempts) {
    g_glue.signInAttempts++;
    sv.Galaxy_RetrySignIn();
  }
  sv.GalaxyP2P_ReceivePackets();
  float age = 0.0f;
  // The mark goes once its age reaches 30 seconds; an age of 29.9 leaves it standing.
  if (sv.RecentlyOnlineAge(&age) && age >= kRecentlyOnlineSeconds) sv.ClearRecentlyOnline();
  sv.GalaxyStats_Update();
  if (PlatStore_GetError() != 0) {
    // Fetched and dropped: the store's errors change nothing here.
  }
}

bool PlatformGlueKeyPressed(uint32_t key) {
  // The unbound key, 272, fails the range test before the input query, so a vote without a bound
  // key cannot be cast.
  return key < kPlatformVoteKeyUnbound && Input_IsControlJustPressed(0, key);
}
}  // namespace

void PlatformServices_Install(PlatformServices* services) {
  // Null brings back the default table, so the pointer is never null and PlatformServices_Get can
  // dereference it. The table is not owned here and must outlive its use.
  g_platformServices = services ? services : &g_defaultPlatformServices;
}
PlatformServices& PlatformServices_Get() { return *g_platformServices; }

void Platform_Install() {
  WindowServices_Install(&Shell_WindowServices());
  InputServices_Install(&Shell_InputServices());
  Engine_AddStep(kEnginePhaseInitSecond, kOrderPointer, "Pointer", &PlatformGlueBindPointer);
  Engine_AddStep(kEnginePhaseInitSecond, 0, "Platform_InitSettings", &Platform_InitSettings);
  Engine_AddStep(kEnginePhaseShutdown, kOrderPointer, "Pointer", &CursorImages_Clear);
}

void Platform_InitSettings() {
  WindowMinimiseHook_Install(&Platform_OnMinimize);
  g_dx11Mode = true;
  // Listed and readable from the console window's typed lines as well.
  ConsoleScope scope(kConsoleDefaultContextMask | 1);
  // The variable is bound to the address of g_dx11Mode, which therefore has to be a static and not
  // a local.
  ConsoleVariable* v = Console_RegisterVariable(u"Render.VAR.DX11Mode", kConsoleVarBool, ConsoleVarDesc_Bool(&g_dx11Mode));
  v->ownerId = 0;
  // The settings must be read before the next calls, which take the size and mode from them.
  DisplaySettings_Read();
  Display_SetResolution(g_displaySettings.width, g_displaySettings.height);
  // A borderless or full-screen window would take the monitor's size.
  WindowServices_Get().SetDisplayMode(DisplaySettings_WinSizeGiven() ? 2 : g_displaySettings.displayMode);
  Window_ChangeDisplayMode(true);
}

// The persona is copied first and the login name then overwrites it. When neither can be read, the
// earlier name stays.
void Platform_GetUserName() {
  char name[256];
  if (PlatStore_IsUp() && PlatStore_SignedIn() && PlatStore_PersonaName(name, sizeof name)) PlatformGlueCopyName(name);
  // The login name wins whenever it can be read, so other players see it
  // rather than the store persona.
  if (PlatSys_LoginName(name, sizeof name) && name[0]) PlatformGlueCopyName(name);
}

const char16_t* Platform_PlayerName() { return g_glue.playerName; }

void Platform_Update() {
  PlatformServices& sv = PlatformServices_Get();
  PlatformGluePumpStore(sv);
  const int32_t mode = sv.TopMode();

  if (mode == kTopModeInGame && sv.VoteOpen()) {
    // The yes key is tested first, so pressing both in one frame casts only a yes.
    if (PlatformGlueKeyPressed(sv.VoteYesKey())) sv.Vote_CastYes();
    else if (PlatformGlueKeyPressed(sv.VoteNoKey())) sv.Vote_CastNo();
  }

  bool wanted = false;
  if (mode == kTopModeInGame) {
    // In the game a cursor needs a showing page other than the excepted one, and no free photo
    // camera. Modes other than the game and the front end leave it unwanted.
    wanted = PlatformGlueInGamePageShowing(sv) && sv.InGamePageId() != kInGamePageNoCursor && !sv.PhotoModeFreeCamera();
  } else if (mode == kTopModeFrontEnd) {
    wanted = !sv.FrontEndHidesCursor();
  }
  // An active pad overrides whatever the mode decided.
  if (Input_PadActive()) wanted = false;
  g_glue.cursorWanted = wanted;

  // Leaving the game drops a waiting pause. Inside it, the request waits until time runs, the
  // level plays and no page shows; it is cleared before being passed on, so one minimise asks for
  // one pause.
  if (mode != kTopModeInGame) {
    g_glue.pauseRequested = false;
  } else if (g_glue.pauseRequested && sv.GameTimeRuns() && sv.LevelPlaying() && !PlatformGlueInGamePageShowing(sv)) {
    g_glue.pauseRequested = false;
    WindowServices_Get().InGamePage_RequestPause();
  }
}

// Only records the wish to pause. With page 5 showing nothing is recorded; with page 12 its movie
// is released and the request waits until that page has closed, as Platform_Update does not
// deliver it over a page.
void Platform_OnMinimize() {
  PlatformServices& sv = PlatformServices_Get();
  if (!sv.GameTimeRuns() || sv.Benchmark_IsActive() || !sv.LevelPlaying()) return;
  if (PlatformGlueInGamePageShowing(sv)) {
    if (sv.InGamePageIndex() != kInGamePagePausable) return;
    sv.InGamePage_ReleaseMovie();
  }
  g_glue.pauseRequested = true;
}

bool Platform_PauseRequested() { return g_glue.pauseRequested; }
bool Platform_CursorWanted() { return g_glue.cursorWanted; }
uint32_t Platform_SignInAttempts() { return g_glue.signInAttempts; }

// Keyboard and mouse count as usable without a further test. For a pad, any connected one will do,
// not just the one last used; empty slots are skipped.
bool Input_AnyDeviceActive() {
  if (Input_ActiveKind() != kInputKindPad) return true;
  for (uint32_t slot = 0; slot < kInputSlotCount; ++slot) {
    const InputDevice* d = Input_Device(slot);
    if (d && d->IsPad() && d->IsConnected()) return true;
  }
  return false;
}

// The installed services and g_dx11Mode are left as they are.
void Platform_ResetState() {
  g_glue = PlatformGlueState();
  Platform_SetCurrentLanguage(0);
}
