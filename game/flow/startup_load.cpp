#include "game/flow/startup_load.h"

#include <atomic>

#include "animation/services/net_service.h"
#include "app/command_line.h"
#include "app/input/input_install.h"
#include "app/console_registry.h"
#include "app/platform_glue/platform_glue.h"
#include "foundation/tasks/semaphore.h"
#include "foundation/tasks/thread.h"
#include "foundation/text/text_format.h"
#include "foundation/time/clock.h"
#include "game/flow/core_commands.h"
#include "game/flow/flow_placeholders.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/game_glue.h"
#include "game/flow/levels/level_desc.h"
#include "game/flow/levels/level_lists.h"
#include "game/flow/profile/benchmark.h"
#include "game/flow/profile/profile.h"
#include "game/flow/profile/profile_store.h"
#include "game/flow/services/frontend_service.h"
#include "game/flow/services/game_characters_level_steps.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/gui_service.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_player_object.h"
#include "resources/async_loader.h"
#include "resources/language_companion.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_module.h"
#include "render/scene/lights/light.h"
#include "resources/services/texture_service.h"
#include "resources/shared_files.h"

namespace {

constexpr int32_t kStartupDefaultLanguage = 6;  // "am"

struct StartupVars {
  int32_t state = 0;
  uint8_t introStarted = 0;
  uint8_t introMovieDone = 0;
  uint8_t introStage2 = 0;
  uint8_t introStage1 = 0;
  uint8_t introDone = 0;
  uint8_t commonFilesQueued = 0;
  uint8_t loadingGuiShown = 0;
  int32_t sharedSlot = -1;
  int32_t sharedPatchSlot = -1;
};

StartupVars g_startup;
// The one value the legal-screen thread hands back. The thread also
// signals `g_startupLegalDone` as its very last act; the main thread takes
// that signal once (`g_startupLegalPending` until then, main thread only)
// before it lets the semaphore go.
std::atomic<bool> g_startupLegalLoaded{false};
Semaphore g_startupLegalDone;
bool g_startupLegalPending = false;
int32_t g_startupLanguage = 0;  // "GUIMenu.CurrentLanguage"
bool g_startupIsLastMission = false;

// The text tables are registered as their chunks are read; this entry
// closes the group of text files in the queue.
class StartupTextTablesStep final : public LoadStep {
 public:
  void Load() override {}
};

// Fonts: the renderer loads the font files after the text tables.
class StartupFontsStep final : public LoadStep {
 public:
  void Load() override { RenderService_Get()->LoadFonts(); }
};

bool Startup_Benchmark() { return Benchmark_IsRequested(); }

bool Startup_HasOption(const char* name) {
  return CmdLine_TokenCount() > 0 && CmdLine_HasOption(name, nullptr, nullptr);
}

void Startup_QueueText(const char* name, const char* code) {
  char path[64];
  String_Format(path, "Text\\%s_%s.ovx", sizeof path, 1, name, code);
  Loader_AddFile(path, nullptr);
}

// The "Load legal screen" thread: loads the legal screen's file as the
// loading screen and opens its page, then raises the flag. The main thread
// keeps running start-up meanwhile and touches the loading screen only once
// it has seen the flag (state 4), so the flag's release hands over
// everything the load wrote.
void Startup_LoadLegalScreen(void*) {
  Loader_OpenLoadingScreen("GUIMenu\\Legal.gui", kStartupLegalPage, false);
  g_startupLegalLoaded.store(true, std::memory_order_release);
  Semaphore_Signal(&g_startupLegalDone);
}

void Startup_ShowLoadingGui(bool shown) { g_startup.loadingGuiShown = shown ? 1 : 0; }

void Startup_Step() {
  StartupVars& s = g_startup;
  const bool benchmark = Startup_Benchmark();
  switch (s.state) {
    case 0:
      Loader_SetReadyToContinue(false);
      s.introStage1 = 1;
      if (benchmark) {
        s.introStarted = 1;
        s.introMovieDone = 1;
        s.introStage2 = 1;
        s.introDone = 1;
      }
      s.state = 1;
      break;
    case 1: {
      Loader_ClearQueue();
      Loader_AddFile("Sounds\\StreamingSounds.ssm", nullptr);
      Loader_AddFile("Sounds\\GmSnd.ovx", nullptr);
      Loader_AddFile("GUIMenu\\GUIAudio.ovx", nullptr);
      Loader_AddFile("GUIMenu\\GUIMenuCommon.ovx", nullptr);
      const char* code = Resource_LanguageCode(uint32_t(g_startupLanguage));
      static const char* const kTexts[] = {"Menu\\Menu", "Network\\Network", "Objectives\\Objectives",
                                           "Cutscene\\Cutscene"};
      for (const char* t : kTexts) Startup_QueueText(t, code);
      Platform_QueueMenuText();
      Loader_AddCustom(new StartupTextTablesStep);
      Loader_AddCustom(new StartupFontsStep);  // fonts
      Loader_Start(kStartupContext, kStartupTextureGroup);
      s.state = 2;
      break;
    }
    case 2:
      if (Loader_GetState() != kLoaderLoading) s.state = 3;
      break;
    case 3:
      Loader_ClearQueue();
      if (benchmark) {
        g_startupLegalLoaded.store(true);
        s.commonFilesQueued = 1;
        s.state = 5;
      } else {
        Semaphore_Construct(&g_startupLegalDone, 0);
        g_startupLegalPending = true;
        Thread_StartNamed("Load legal screen", &Startup_LoadLegalScreen, nullptr);
        s.state = 4;
      }
      break;
    case 4:
      // While the logo movie plays, the start-up loop keeps drawing it and
      // polls the flag. Once the intro is over a pass has nothing else to
      // do until the legal screen is up, so it waits for the thread: a pass
      // that returned at once would only spend frames, and a run that
      // counts its frames (a fixed-step run) would depend on how soon the
      // machine runs that thread.
      if (s.introDone) StartupLoad_WaitForLegalScreen();
      if (g_startupLegalLoaded.load(std::memory_order_acquire)) {
        StartupLoad_WaitForLegalScreen();
        Startup_ShowLoadingGui(false);
        s.state = 5;
      }
      break;
    case 5:
      Loader_AddFile("Misc\\Common.ovx", nullptr);
      if (LoadStep* step = FrontEndService_Get()->CreateCommonDataStep()) Loader_AddCustom(step);
      Loader_Start(kStartupContext, kStartupTextureGroup);
      s.commonFilesQueued = 1;
      s.state = 6;
      break;
    case 6:
      if (Loader_GetState() == kLoaderLoading) break;
      TextureStreamingService_Get()->StartupSetComplete();
      // Opens each of "Misc\Shared.ovx" and "Misc\SharedPatch.ovx" that
      // exists; a missing one keeps its slot at -1.
      Resource_OpenSharedFiles();
      s.sharedSlot = Resource_SharedSlot(false);
      s.sharedPatchSlot = Resource_SharedSlot(true);
      s.state = 7;
      break;
    case 7:
      Loader_ClearQueue();
      if (benchmark) {
        Loader_SetReadyToContinue(true);
      } else {
        FrontEndService_Get()->LoadOwnFiles();
      }
      s.state = 8;
      break;
    case 8:
      if (Loader_GetState() != kLoaderLoading) s.state = 9;
      break;
    case 9: {
      NetService* net = NetService_Get();
      const bool waiting = net->StoreInitialised() && !net->UserStatsArrived() && net->StoreUserExists() &&
                           net->StoreUserAuthorised() && net->StoreUserSignedIn();
      if (!waiting) s.state = 10;
      break;
    }
    case 10:
      if (!benchmark) {
        if (!s.loadingGuiShown) break;
        if (FrameClock_Get().realTotal - Core_InitialNavigationTime() < kStartupNavigationWait) break;
      }
      if (Loader_IsIdle()) {
        if (!benchmark) {
          Loader_ClearQueue();
          Loader_CloseLoadingPages();
        }
        s.state = 11;
      } else if (!benchmark) {
        Loader_SetReadyToContinue(true);
      }
      break;
    default:
      break;
  }
}

void Startup_LoadingFrame() {
  RenderService* r = RenderService_Get();
  r->ResetFrameCounters();
  r->BeginFrame();
  r->FillScreen(0xFF000000u);
  // No update list runs here: the pages read devices polled for them.
  Input_UpdateAll();
  GuiService_Get()->GUIMenu_Update();
  GuiService_Get()->GUIMenu_Render();
  LightSystem_Unlock();
  r->ClearPhotoCapture();
  r->FlushQuadsAndLines();
  RenderEffectsModule_Get()->WaitForWorker();
  r->FlushQuadsAndLines();
  r->EndFrame();
  GuiService_Get()->EndOfFrame();
}

void Startup_MovieFrame() {
  RenderService* r = RenderService_Get();
  r->BeginFrame();
  // Pages opened during start-up (the console's, the loading page) run and
  // draw under the movie and the console.
  GuiService_Get()->GUIMenu_Update();
  GuiService_Get()->GUIMenu_Render();
  GuiService_Get()->DrawMovieAndConsole();
  LightSystem_Unlock();
  r->EndFrame();
}

}  // namespace

void Language_Select() {
  GameFlow_Vars().displayRatingNotices = false;
  int32_t index = int32_t(Platform_SelectLanguage());
  const char* code = Resource_LanguageCode(uint32_t(index));
  if (code && code[0]) {
    char path[256];
    String_Format(path, "Text\\Menu\\Menu_%s.%s", sizeof path, 1, code, "ovx");
    if (!GameData_FileExists(path)) index = kStartupDefaultLanguage;
  }
  g_startupLanguage = index;
  Resource_SetLanguage(uint32_t(index));
  Platform_SetCurrentLanguage(uint32_t(index));
  Console_RegisterVariable(u"GUIMenu.CurrentLanguage", kConsoleVarInt, ConsoleVarDesc_Int(&g_startupLanguage, 0, 31),
                           0, false);
}

int32_t Language_Current() { return g_startupLanguage; }

void IntroSequence_Update() {
  StartupVars& s = g_startup;
  GuiService* gui = GuiService_Get();
  if (!s.introStarted) {
    s.introStarted = 1;
    gui->Movie_SetStartParameter(0);
    if (!Startup_HasOption("-novid")) gui->FMV_Play("FMV\\halvorn", uint32_t(g_startupLanguage), -1.0f, 1);
  } else if (!gui->Movie_IsPlaying()) {
    s.introMovieDone = 1;
    s.introStage2 = 1;
    s.introStage1 = 1;
    s.introDone = 1;
  }
  if (s.introDone && s.commonFilesQueued) {
    s.commonFilesQueued = 0;
    gui->Movie_SetStartParameter(145);
    Startup_ShowLoadingGui(true);
  }
}

bool StartupLoad_Update() {
  StartupVars& s = g_startup;
  bool drawn = false;  // this program frame has presented
  for (;;) {
    Startup_Step();
    if (!Startup_Benchmark()) IntroSequence_Update();
    const bool finished = Loader_IsIdle();
    if (!finished) Loader_Update();
    if (s.introDone && s.loadingGuiShown) {
      Startup_LoadingFrame();
    } else {
      // The movie player's frame: the intro movie (while it plays) and the
      // console. It also stands for the frames between the intro and the
      // loading GUI, once a program frame, so every start-up frame is
      // presented once.
      if (!s.introDone || !drawn) Startup_MovieFrame();
      if (!Loader_IsIdle()) Thread_SleepSeconds(0.025f);
    }
    drawn = true;
    if (s.introDone) return s.state == kStartupLastState;
  }
}

void StartupLoad_Finish() {
  HudPlayerObject* hud = HudPlayerObject_Get();
  hud->RegisterStateQueries();
  Console_RegisterVariable(u"Frontend.InGame.IsLastMission", kConsoleVarBool,
                           ConsoleVarDesc_Bool(&g_startupIsLastMission), 0, false);
  GamePlayerControllers_Get()->ReadStartupSetting();
  GameCharactersLevelSteps_Get()->Footprints_LoadSettings();
  hud->RegisterHud();
  GamePlayerControllers_Get()->RegisterControllerVariables();
  hud->RegisterMarkers();
  FrontEndService_Get()->RegisterLoadingScreenPage();
  hud->RegisterScopePages();
  Profile_Reset(Profile_Get());
  ProfileStore_Init(kCheckpointSlotSize);
  FrontEndService_Get()->RegisterLobbyPages();
  EventBlueprintIndex_Build();
  LevelLists_Build();
  RenderWorldSettings settings;
  WorldSettings_Read(&settings);
}

int32_t StartupLoad_State() { return g_startup.state; }
bool StartupLoad_IntroDone() { return g_startup.introDone != 0; }
bool StartupLoad_LoadingGuiShown() { return g_startup.loadingGuiShown != 0; }
int32_t StartupLoad_SharedSlot(bool patch) { return patch ? g_startup.sharedPatchSlot : g_startup.sharedSlot; }

void StartupLoad_WaitForLegalScreen() {
  if (!g_startupLegalPending) return;
  // The load is bounded by its file; the signal is the thread's last act.
  Semaphore_Wait(&g_startupLegalDone);
  Semaphore_Destroy(&g_startupLegalDone);
  g_startupLegalPending = false;
}

void StartupLoad_Reset() {
  StartupLoad_WaitForLegalScreen();
  g_startup = StartupVars{};
  g_startupLegalLoaded.store(false);
  g_startupIsLastMission = false;
}
