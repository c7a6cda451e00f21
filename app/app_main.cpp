#include "app/app_main.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/console.h"
#include "app/engine.h"
#include "app/files.h"
#include "app/game_hooks.h"
#include "app/window.h"
#include "foundation/time/clock.h"
#include "foundation/text/text_parse.h"
#include "platform/sys.h"
#include "platform/window.h"

namespace {
bool g_rv6xxWorkaround = false;
AppCrashFilterInstaller g_crashInstaller = nullptr;
AppLineSink g_execSink = &Console_ExecuteEchoedUtf8;
std::vector<std::string> g_execLines;
size_t g_execNext = 0;

// The options of headless runs: -frames=N, -fixedstep[=SECONDS].
void ReadHeadlessOptions() {
  uint32_t index = 0, offset = 0;
  if (CmdLine_HasOption("-frames", &index, &offset) && offset) {
    int32_t n = 0;
    if (Orvex_StringUtil::GetIntValue(CmdLine_Token(index) + offset, &n) && n > 0)
      PlatWindow_SetCloseAfterFrames(uint32_t(n));
    else
      PlatSys_WriteStderr("quillfen: -frames needs a positive count\n");
  }
  index = offset = 0;
  if (CmdLine_HasOption("-fixedstep", &index, &offset)) {
    // A fixed frame step makes a run repeatable frame for frame.
    float step = 1.0f / 60.0f;
    if (offset && !String_ParseFloat(CmdLine_Token(index) + offset, &step)) step = -1.0f;
    if (!Time_SetFixedStep(step)) PlatSys_WriteStderr("quillfen: -fixedstep needs seconds in (0, 0.2]\n");
  }
}

// -exec=FILE, read before the working folder changes so that a relative
// path names the file the user meant.
void ReadExecFile() {
  uint32_t index = 0, offset = 0;
  if (CmdLine_HasOption("-exec", &index, &offset) && offset) {
    const char* path = CmdLine_Token(index) + offset;
    std::ifstream f(path);
    if (!f) {
      std::string msg = std::string("quillfen: cannot read -exec file ") + path + "\n";
      PlatSys_WriteStderr(msg.c_str());
    }
    std::string line;
    while (std::getline(f, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      g_execLines.push_back(line);
    }
  }
}

// Feeds the next -exec line, one per frame.
void FeedExecLine() {
  if (g_execNext >= g_execLines.size()) return;
  const std::string& line = g_execLines[g_execNext++];
  if (g_execSink) g_execSink(line.c_str());
}
}  // namespace

void App_SetCrashFilterInstaller(AppCrashFilterInstaller fn) { g_crashInstaller = fn; }
void App_SetExecLineSink(AppLineSink sink) { g_execSink = sink; }
bool App_RV6xxWorkaround() { return g_rv6xxWorkaround; }

bool App_SetWorkingDirectory() {
  // $QUILLFEN_GAME_ROOT, else the parent of the program's folder: the
  // program lives one folder below the game root.
  return Files_SetWorkingFolder();
}

void App_ReadWindowOptions() {
  int32_t v[2];
  if (CmdLine_GetIntValues("-winpos", 0, v) == 2) Debug_Print("Found winpos parameters.\n");
  if (CmdLine_GetIntValues("-winsize", 0, v) == 2) Debug_Print("Found winsize parameters.h\n");
  if (CmdLine_HasOption("-60hz", nullptr, nullptr)) Debug_Print("Found force 60 hz parameter.\n");
  if (CmdLine_HasOption("-RV6xx", nullptr, nullptr)) {
    g_rv6xxWorkaround = true;
    Debug_Print("Found RV6xx Driver crash workaround parameter.\n");
  }
}

bool App_InitPlatform() {
  if (!App_SetWorkingDirectory()) return false;
  App_ReadWindowOptions();
  bool fullscreen = true;
  if (CmdLine_TokenCount() > 0) {
    bool sub = CmdLine_HasOption("-subwindow", nullptr, nullptr);
    bool full = CmdLine_HasOption("-fullscreen", nullptr, nullptr);
    CmdLine_HasOption("-disablehwshadowpcf", nullptr, nullptr);
    if (full) fullscreen = true;
    if (sub) fullscreen = false;
  }
  Window_Create(fullscreen);
  ReadHeadlessOptions();
  PlatWindow_InstallSignalHandlers();
  Engine_InitFirst();
  Game_PreInit();
  Engine_InitSecond();
  Game_Init();
  return true;
}

int32_t App_Main(int argc, char** argv) {
  char why[512] = {};
  PlatInstanceResult lock = PlatSys_AcquireSingleInstance("QuillfenSingleInstanceMutex", why, sizeof(why));
  if (lock == kPlatInstanceAlreadyRunning) return 0;
  if (lock != kPlatInstanceAcquired) {
    std::string msg = std::string("quillfen: single-instance lock failed: ") + why + "\n";
    PlatSys_WriteStderr(msg.c_str());
    return 1;
  }
  if (g_crashInstaller) g_crashInstaller();

  if (!CmdLine_ParseArgs(argc > 0 ? argc - 1 : 0, argc > 0 ? argv + 1 : nullptr)) {
    CmdLine_Free();
    return 0;
  }
  ReadExecFile();
  if (!App_InitPlatform()) {
    PlatSys_WriteStderr("quillfen: no game folder can be derived from the program path\n");
    CmdLine_Free();
    return 1;
  }
  Console_PrintfNarrow("Quillfen: start-up complete");

  for (;;) {
    Window_PumpMessages();
    Cursor_RecentreOnFocus();
    FeedExecLine();
    if (!Game_Frame()) break;
    PlatWindow_FrameTick();  // counts the frames of -frames=N
  }

  int32_t code = App_ExitCode();
  Console_PrintfNarrow("Quillfen: shutting down after %u frames, exit code %d", PlatWindow_FramesTicked(), code);
  EntityManager_Shutdown();
  Game_Shutdown();
  Engine_Shutdown();
  Window_DestroyAll();
  CmdLine_Free();
  return code;
}
