#include "app/app_main.h"
#include "app/app_desktop.h"
#include "app/app_shot.h"
#include "app/app_wav.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/console.h"
#include "app/console_names.h"
#include "app/engine.h"
#include "app/files.h"
#include "app/game_hooks.h"
#include "app/run_summary.h"
#include "app/window.h"
#include "foundation/time/clock.h"
#include "foundation/text/text_format.h"
#include "foundation/text/text_parse.h"
#include "foundation/text/utf8.h"
#include "platform/fs.h"
#include "platform/gpu.h"
#include "platform/input_script.h"
#include "platform/process.h"
#include "platform/sys.h"
#include "platform/thread.h"
#include "platform/time.h"
#include "platform/window.h"

namespace {
bool g_rv6xxWorkaround = false;
AppCrashFilterInstaller g_crashInstaller = nullptr;
AppLineSink g_execSink = &Console_ExecuteEchoedUtf8;
bool g_inMainLoop = false;  // the headless main loop runs
std::vector<std::string> g_execLines;
size_t g_execNext = 0;
// An "Exec.WaitFor FILE SECONDS" line of -exec holds the feed until FILE
// exists or the seconds pass (a script that runs several processes steps
// them by what their output shows). A held frame is not counted: -frames,
// the -input script's frames and -shot's last frame count the frames the
// -exec feed runs.
std::string g_execWaitPath;
int64_t g_execWaitUntil = 0;
constexpr uint32_t kAppMaxExecWaitSecs = 3600;
char g_startupWhy[kPlatFsMaxHostPath + 128] = {};

// The random seed of a fixed-step run without -seed.
constexpr uint32_t kAppFixedStepSeed = 0x5EED0001u;
// Exit code of a run stopped by a bad headless option.
constexpr int32_t kAppBadOptionExit = 2;
// An -exec or -input file larger than this is refused rather than read into memory.
constexpr int64_t kAppMaxExecFileBytes = 16 * 1024 * 1024;

constexpr const char kAppHelpText[] =
    "Usage: quillfen [options]\n"
    "Runs headless: no window opens, console output goes to standard output.\n"
    "\n"
    "Options of headless runs:\n"
    "  -frames=N           run N frames (1 to 2147483647), then close through the\n"
    "                      program's own close path\n"
    "  -exec=FILE          feed the lines of FILE to the console, one line per frame;\n"
    "                      a line \"Exec.WaitFor PATH SECONDS\" holds the feed until\n"
    "                      the file PATH exists or the seconds have passed (held\n"
    "                      frames count for neither -frames, -input nor -shot);\n"
    "                      \"Exec.SkipUnless PATH COUNT\" skips the next COUNT\n"
    "                      lines unless the file PATH exists\n"
    "  -input=FILE         feed the key, mouse and pad events of FILE, each before\n"
    "                      the frame its line names (see README)\n"
    "  -fixedstep[=SEC]    count every frame as SEC seconds (default 1/60, at most\n"
    "                      0.2) and run unpaced; without it frames are paced to the\n"
    "                      60 Hz screen stand-in\n"
    "  -workers=N          run N task-system workers (0 to 255; 0 and 1 run every\n"
    "                      job on the submitting thread); default: one per\n"
    "                      processor less one\n"
    "  -frametimes=FILE    write every frame's work (ms) and whether it played a\n"
    "                      level to FILE, a line a frame (benchmarks)\n"
    "  -seed=N             seed the random numbers with N (fixed-step runs use a\n"
    "                      constant without it)\n"
    "  -shot=FILE          draw in software and write the last frame to FILE as a\n"
    "                      PNG at the close (with -frames=N only the frames from N\n"
    "                      on are drawn)\n"
    "  -wav=FILE           write what the sound device played to FILE as a 16-bit\n"
    "                      PCM WAV file at the close (a -fixedstep run renders the\n"
    "                      sound of each frame's step after the frame)\n"
    "  -window             open a window on the desktop: keys, mouse and pads reach\n"
    "                      the game, sound plays, every frame is drawn through\n"
    "                      OpenGL and shown (-winsize=W,H sizes it); without a\n"
    "                      display the run stops with exit code 2\n"
    "  -gpu=gl|software    the window's frames through OpenGL (the default) or the\n"
    "                      software rasteriser (the only device without -window)\n"
    "  -commands           start up, list every console command and variable (type,\n"
    "                      value, context mask, first line of help), and exit\n"
    "  -help, --help, -?   print this text and exit\n"
    "\n"
    "Options of the game:\n"
    "  -benchmark [FILE]   play the benchmark level, write its timing report and quit;\n"
    "                      FILE (the first word without a +, - or / in front) names\n"
    "                      the benchmark's settings file\n"
    "  -novid              play no movies (the logo movie and full-screen movies)\n"
    "  -nosound            start no sound device (a -wav file then holds no frames)\n"
    "  -mute               start muted; sound stays off when the window gains focus\n"
    "  -language=NAME      menu and text language by name (\"english\", \"german\",\n"
    "                      ...); default: the store platform's language\n"
    "  -winsize=W,H        window and back-buffer size instead of the screen's (1 to\n"
    "                      16384 pixels each; a -shot picture is W x H)\n"
    "  -winpos=X,Y         window position\n"
    "  -subwindow          start windowed (wins over -fullscreen)\n"
    "  -fullscreen         start full screen (the default)\n"
    "  -60hz               accepted; no further effect\n"
    "  -RV6xx              the water renderer's driver workaround\n"
    "  -disablehwshadowpcf accepted; no further effect\n"
    "  -stereocapable      the renderer may draw a left and a right eye (with\n"
    "                      \"Stereo3D\" in the display settings)\n"
    "  -ip=ADDRESS         bind the network game's UDP socket to this IPv4 address\n"
    "                      (default: every interface), as several instances on\n"
    "                      one machine do on 127.0.0.N (see README, Play over a LAN)\n"
    "  +connect_ID         join the store platform's lobby ID (decimal or 0x hex)\n"
    "Option names are matched without case; a value follows an equals sign.\n"
    "\n"
    "Environment:\n"
    "  QUILLFEN_GAME_ROOT  the game root (default: the parent of the program's folder)\n"
    "  QUILLFEN_USER_ROOT  the root of the user folders (default: the XDG folders)\n"
    "  QUILLFEN_INSTANCE   suffixes the single-instance lock and the user folder, so\n"
    "                      several instances can run side by side\n"
    "  QUILLFEN_GPU_FEATURE_LEVEL  the highest feature level the render device stand-in\n"
    "                      reaches: 10_0, 10_1 or 11_0 (default)\n";

// One line "quillfen: <text>" on standard error.
template <class... T>
void AppMain_Complain(const char* format, const T&... values) {
  char line[kPlatFsMaxHostPath + 256];
  String_Format(line, format, sizeof line - 1, 1, values...);
  uint32_t n = uint32_t(strlen(line));
  line[n] = '\n';
  line[n + 1] = 0;
  PlatSys_WriteStderr("quillfen: ");
  PlatSys_WriteStderr(line);
}

bool AppMain_WantsHelp() {
  return CmdLine_HasOption("-help", nullptr, nullptr) || CmdLine_HasOption("--help", nullptr, nullptr) ||
         CmdLine_HasOption("-?", nullptr, nullptr);
}

void AppMain_WriteListingLine(const char* line, void*) {
  PlatSys_WriteStdout(line);
  PlatSys_WriteStdout("\n");
}

// The value of an option given as "name=value": null when the option is
// absent; "" for a bare name or an empty value.
const char* AppMain_OptionValue(const char* name, bool* present) {
  uint32_t index = 0, offset = 0;
  *present = CmdLine_HasOption(name, &index, &offset);
  if (!*present) return nullptr;
  return offset ? CmdLine_Token(index) + offset : "";
}

// The options of headless runs: -frames=N, -fixedstep[=SECONDS]. A bad
// value stops the run before it starts.
bool AppMain_ReadHeadlessOptions() {
  bool present = false;
  const char* frames = AppMain_OptionValue("-frames", &present);
  if (present) {
    int32_t n = 0;
    if (!*frames || !Orvex_StringUtil::GetIntValue(frames, &n) || n <= 0) {
      AppMain_Complain("-frames needs a count from 1 to 2147483647, not \"%s\"", frames);
      return false;
    }
    PlatWindow_SetCloseAfterFrames(uint32_t(n));
  }
  const char* stepText = AppMain_OptionValue("-fixedstep", &present);
  if (present) {
    // A fixed frame step makes a run repeatable frame for frame.
    uint32_t index = 0, offset = 0;
    CmdLine_HasOption("-fixedstep", &index, &offset);
    const char* token = CmdLine_Token(index);
    const bool emptyValue = !offset && token && strchr(token, '=');
    float step = 1.0f / 60.0f;
    if (emptyValue || (*stepText && !String_ParseFloat(stepText, &step)) || !(step > 0.0f && step <= 0.2f) ||
        !Time_SetFixedStep(step)) {
      AppMain_Complain("-fixedstep needs seconds in (0, 0.2], not \"%s\"", stepText);
      return false;
    }
    AppWav_SetFixedStep(step);
    Console_HoldThreadLines(true);
  } else {
    AppWav_SetFixedStep(0.0f);
    Console_HoldThreadLines(false);
  }
  // -workers=N: as many workers as a machine of N + 1 processors starts
  // (benchmarks compare worker counts on one machine).
  bool workersGiven = false;
  const char* workersText = AppMain_OptionValue("-workers", &workersGiven);
  if (workersGiven) {
    int32_t workers = -1;
    if (!*workersText || !Orvex_StringUtil::GetIntValue(workersText, &workers) || workers < 0 || workers > 255) {
      AppMain_Complain("-workers needs a count from 0 to 255, not \"%s\"", workersText);
      return false;
    }
    PlatThread_OverrideHardwareThreads(uint32_t(workers) + 1);
  }
  bool timesGiven = false;
  const char* timesPath = AppMain_OptionValue("-frametimes", &timesGiven);
  if (timesGiven && (!*timesPath || !RunSummary_WriteFrameTimesTo(timesPath))) {
    AppMain_Complain("-frametimes needs a file it can write, not \"%s\"", timesPath);
    return false;
  }
  // A fixed-step run draws the same random numbers every time: from -seed=N
  // when given (any run), else from a constant.
  bool seeded = false;
  const char* seedText = AppMain_OptionValue("-seed", &seeded);
  if (seeded) {
    int32_t seed = 0;
    if (!*seedText || !Orvex_StringUtil::GetIntValue(seedText, &seed)) {
      AppMain_Complain("-seed needs a whole number (decimal or 0x hexadecimal), not \"%s\"", seedText);
      return false;
    }
    Engine_SetRandomSeed(uint32_t(seed));
  } else if (present) {
    Engine_SetRandomSeed(kAppFixedStepSeed);
  } else {
    Engine_ClearRandomSeed();
  }
  // Without a fixed step the run keeps real time: each frame ends on the
  // screen stand-in's next refresh, as the windowed program waits for the
  // display. A fixed-step run goes frame after frame.
  PlatScreen_SetPacing(!present);
  return true;
}

// "W,H" (or "X,Y"): two whole decimal numbers, each from lo on; false for
// anything else.
bool AppMain_ParsePair(const char* value, int32_t lo, int32_t out[2]) {
  const char* comma = strchr(value, ',');
  if (!comma || strchr(comma + 1, ',')) return false;
  const std::string pieces[2] = {std::string(value, size_t(comma - value)), std::string(comma + 1)};
  for (int32_t i = 0; i < 2; ++i) {
    const std::string& piece = pieces[i];
    const size_t digits = piece.find_first_not_of('-') == 1 ? 1 : 0;  // one leading minus
    if (piece.size() <= digits || piece.find_first_not_of("0123456789", digits) != std::string::npos ||
        !Orvex_StringUtil::GetIntValue(piece.c_str(), &out[i]) || out[i] < lo)
      return false;
  }
  return true;
}

// -winsize=W,H and -winpos=X,Y. A bad value would be ignored further on
// (the frame the screen's size, the window where the desktop puts it) and a
// size the render device cannot make would fail its start-up: both stop the
// run here with the reason.
bool AppMain_ReadWindowOptions() {
  bool present = false;
  int32_t pair[2] = {0, 0};
  const char* size = AppMain_OptionValue("-winsize", &present);
  if (present) {
    if (!AppMain_ParsePair(size, 1, pair)) {
      AppMain_Complain("-winsize needs a width and a height in pixels, -winsize=W,H (for example -winsize=1280,720), "
                       "not \"%s\"",
                       size);
      return false;
    }
    const int32_t most = int32_t(gpu::kMaxTextureSize2D);
    if (pair[0] > most || pair[1] > most) {
      AppMain_Complain("-winsize=%s: the render device makes no %d x %d frame; its frames are at most %d x %d", size,
                       pair[0], pair[1], most, most);
      return false;
    }
  }
  const char* position = AppMain_OptionValue("-winpos", &present);
  if (present && !AppMain_ParsePair(position, INT32_MIN, pair)) {
    AppMain_Complain("-winpos needs the window's place on the desktop, -winpos=X,Y (for example -winpos=100,50), "
                     "not \"%s\"",
                     position);
    return false;
  }
  return true;
}

// The whole file an option names ("-exec=FILE", "-input=FILE"), read before
// the working folder changes so that a relative path names the file the user
// meant. Only a regular file is read (a FIFO would block the start-up); one
// that cannot be read stops the run. False when the option is absent too
// (*present tells them apart).
bool AppMain_ReadOptionFile(const char* option, bool* present, std::string* text) {
  const char* path = AppMain_OptionValue(option, present);
  if (!*present) return false;
  if (!*path) {
    AppMain_Complain("%s needs a file name", option);
    return false;
  }
  if (PlatFs_Kind(path) == kPlatFsDir) {
    AppMain_Complain("cannot read %s file %s: it is a folder", option, path);
    return false;
  }
  int32_t fd = PlatFs_Open(path, kPlatFsRead);
  if (fd < 0) {
    AppMain_Complain("cannot read %s file %s", option, path);
    return false;
  }
  int64_t size = PlatFs_Size(fd);
  bool ok = size >= 0 && size <= kAppMaxExecFileBytes;
  if (ok) {
    text->resize(size_t(size));
    ok = PlatFs_Read(fd, text->data(), uint64_t(size)) == size;
  }
  PlatFs_Close(fd);
  if (!ok)
    AppMain_Complain("cannot read %s file %s (at most %u bytes are read)", option, path,
                     uint32_t(kAppMaxExecFileBytes));
  return ok;
}

// -exec=FILE: its lines, fed one per frame.
bool AppMain_ReadExecFile() {
  bool present = false;
  std::string text;
  if (!AppMain_ReadOptionFile("-exec", &present, &text)) return !present;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    g_execLines.push_back(std::move(line));
    at = end + 1;
  }
  return true;
}

// -input=FILE: the script of key, mouse and pad events, checked whole before
// the run starts; a bad line names its number and stops the run.
bool AppMain_ReadInputScript() {
  PlatInputScript_Clear();
  bool present = false;
  std::string text;
  if (!AppMain_ReadOptionFile("-input", &present, &text)) return !present;
  char why[320];
  if (!PlatInputScript_Load(text.data(), text.size(), why, sizeof why)) {
    AppMain_Complain("-input file %s, %s", AppMain_OptionValue("-input", &present), why);
    return false;
  }
  return true;
}

// The -exec feed's own lines, "WORD PATH N": 0 when the line is not WORD,
// -1 when it is but bad (reported), else 1 with *path and *n.
int32_t AppMain_ExecDirective(const std::string& line, const char* word, size_t number, uint32_t most,
                              std::string* path, int32_t* n) {
  const size_t wordLen = std::strlen(word);
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line.compare(at, wordLen, word) != 0) return 0;
  at += wordLen;
  if (at < line.size() && line[at] != ' ' && line[at] != '\t') return 0;
  at = line.find_first_not_of(" \t", at);
  const size_t pathEnd = at == std::string::npos ? at : line.find_first_of(" \t", at);
  const size_t valueAt = pathEnd == std::string::npos ? pathEnd : line.find_first_not_of(" \t", pathEnd);
  if (at == std::string::npos || valueAt == std::string::npos ||
      !Orvex_StringUtil::GetIntValue(line.substr(valueAt).c_str(), n) || *n < 1 || uint32_t(*n) > most) {
    Console_PrintfNarrow("-exec line %u: %s needs a file and 1 to %u; not run", uint32_t(number), word, most);
    return -1;
  }
  *path = line.substr(at, pathEnd - at);
  return 1;
}

// "Exec.WaitFor PATH SECONDS" starts a wait; "Exec.SkipUnless PATH COUNT"
// skips the next COUNT lines unless PATH exists. True when the line is one
// of them (a bad one is reported and not run).
bool AppMain_RunExecDirective(const std::string& line, size_t number) {
  std::string path;
  int32_t n = 0;
  int32_t kind = AppMain_ExecDirective(line, "Exec.WaitFor", number, kAppMaxExecWaitSecs, &path, &n);
  if (kind > 0) {
    g_execWaitPath = path;
    g_execWaitUntil = PlatTime_Counter() + int64_t(n) * PlatTime_Frequency();
  }
  if (kind != 0) return true;
  kind = AppMain_ExecDirective(line, "Exec.SkipUnless", number, uint32_t(g_execLines.size()), &path, &n);
  if (kind > 0 && PlatFs_Kind(path.c_str()) == kPlatFsNone)
    g_execNext = std::min(g_execLines.size(), g_execNext + size_t(n));
  return kind != 0;
}

// True while a wait holds the feed; a wait that ends says why.
bool AppMain_ExecWaitHolds() {
  if (g_execWaitPath.empty()) return false;
  if (PlatFs_Kind(g_execWaitPath.c_str()) != kPlatFsNone) {
    g_execWaitPath.clear();
    return false;
  }
  if (PlatTime_Counter() < g_execWaitUntil) return true;
  Console_PrintfNarrow("Exec.WaitFor: %s did not appear in time; going on", g_execWaitPath.c_str());
  g_execWaitPath.clear();
  return false;
}

// At a frame's start: whether a wait holds the -exec feed this frame.
bool g_execHeldNow = false;
void AppMain_BeginExecFrame() { g_execHeldNow = AppMain_ExecWaitHolds(); }

// Feeds the next -exec line, one per frame. A line longer than a console
// line is not run (the console refuses it), and the user is told so.
void AppMain_FeedExecLine() {
  if (g_execHeldNow) return;
  if (g_execNext >= g_execLines.size()) return;
  const size_t number = g_execNext + 1;
  const std::string& line = g_execLines[g_execNext++];
  if (AppMain_RunExecDirective(line, number)) return;
  // A NUL would end the line early and run only its start: refused whole.
  if (line.find('\0') != std::string::npos) {
    Console_PrintfNarrow("-exec line %u holds a NUL byte; not run", uint32_t(number));
    return;
  }
  const char* start = line.c_str();
  while (*start == ' ' || *start == '\t') ++start;
  char16_t wide[kConsoleLineChars + 1];
  if (Utf8_ToWideStrict(start, wide, kConsoleLineChars + 1) > kConsoleLineChars - 1) {
    Console_PrintfNarrow("-exec line %u is longer than %u characters; not run", uint32_t(number),
                         kConsoleLineChars - 1);
    return;
  }
  if (g_execSink) g_execSink(line.c_str());
}
}  // namespace

void App_SetCrashFilterInstaller(AppCrashFilterInstaller fn) { g_crashInstaller = fn; }
void App_SetExecLineSink(AppLineSink sink) { g_execSink = sink; }

void App_BlockingFrameShown(float seconds) {
  if (!g_inMainLoop) return;
  AppWav_RenderSeconds(seconds);
  Console_ReleaseThreadLines();
  PlatScreen_WaitForRefresh();
  if (g_execWaitPath.empty()) PlatWindow_FrameTick();  // a load under a wait counts no frames either
  const uint32_t last = PlatWindow_CloseAfterFrames();
  if (last && PlatWindow_FramesTicked() >= last) AppShot_HoldFrame();  // the run's last frame
  PlatInputScript_Feed(PlatWindow_FramesTicked() + 1);
  AppShot_BeginFrame(PlatWindow_FramesTicked() + 1);
  AppDesktop_Pump();
}
bool App_RV6xxWorkaround() { return g_rv6xxWorkaround; }

bool App_SetWorkingDirectory() {
  // $QUILLFEN_GAME_ROOT, else the parent of the program's folder: the
  // program lives one folder below the game root.
  return Files_SetWorkingFolder(g_startupWhy, sizeof g_startupWhy);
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
  Engine_InitFirst();
  Game_PreInit();
  Engine_InitSecond();
  Game_Init();
  return true;
}

int32_t App_Main(int argc, char** argv) {
  char why[512] = {};
  PlatInstanceResult lock = PlatSys_AcquireSingleInstance("QuillfenSingleInstanceMutex", why, sizeof(why));
  if (lock == kPlatInstanceAlreadyRunning) {
    AppMain_Complain("another instance holds the lock %s; exiting", why);
    return 0;
  }
  if (lock != kPlatInstanceAcquired) {
    AppMain_Complain("single-instance lock failed: %s", why);
    return 1;
  }
  if (g_crashInstaller) g_crashInstaller();

  if (!CmdLine_ParseArgs(argc > 0 ? argc - 1 : 0, argc > 0 ? argv + 1 : nullptr)) {
    CmdLine_Free();
    return 0;
  }
  if (AppMain_WantsHelp()) {
    PlatSys_WriteStdout(kAppHelpText);
    CmdLine_Free();
    return 0;
  }
  if (!AppMain_ReadHeadlessOptions() || !AppMain_ReadWindowOptions() || !AppMain_ReadExecFile() || !AppMain_ReadInputScript() ||
      !AppShot_ReadOption() || !AppWav_ReadOption() || !AppDesktop_ReadOptionAndOpen()) {
    CmdLine_Free();
    return kAppBadOptionExit;
  }
  PlatWindow_InstallSignalHandlers();
  // -commands: the names exist once the start-up has registered them; the
  // listing is the run's whole standard output.
  const bool listNames = CmdLine_HasOption("-commands", nullptr, nullptr);
  if (listNames) PlatSys_SetStdoutMuted(true);
  RunSummary_Reset();
  if (!App_InitPlatform()) {
    PlatSys_SetStdoutMuted(false);
    AppMain_Complain("start-up failed: %s", g_startupWhy[0] ? g_startupWhy : "the working folder cannot be set");
    CmdLine_Free();
    return 1;
  }
  Console_PrintfNarrow("Quillfen: start-up complete");
  if (listNames) {
    PlatSys_SetStdoutMuted(false);
    Console_WriteNameListing(&AppMain_WriteListingLine, nullptr);
    PlatSys_SetStdoutMuted(true);
    EntityManager_Shutdown();
    Game_Shutdown();
    Engine_Shutdown();
    Window_DestroyAll();
    CmdLine_Free();
    PlatSys_SetStdoutMuted(false);
    return 0;
  }
  // Every run here is headless: an unknown console name is answered with
  // the registered names closest to it.
  Console_SetSuggestNames(true);

  g_inMainLoop = true;
  for (;;) {
    RunSummary_FrameBegin();
    AppMain_BeginExecFrame();
    // The script's events of this frame (frames count from 1, as -frames
    // and the -exec lines do) join the queue before it is pumped.
    PlatInputScript_Feed(PlatWindow_FramesTicked() + 1);
    AppShot_BeginFrame(PlatWindow_FramesTicked() + 1);
    AppDesktop_Pump();  // -window: the desktop's events join the queue too
    Window_PumpMessages();
    Cursor_RecentreOnFocus();
    AppMain_FeedExecLine();
    if (!Game_Frame()) break;
    Console_ReleaseThreadLines();  // what other threads printed this frame, after the frame's own lines
    AppWav_EndFrame();            // a fixed-step run renders the sound of its step
    RunSummary_FrameEnd();        // the frame's work ends before the pacing wait
    PlatScreen_WaitForRefresh();  // paced runs end the frame on the display's refresh
    if (!g_execHeldNow) PlatWindow_FrameTick();  // counts the frames of -frames=N
  }

  g_inMainLoop = false;
  RunSummary_TakeGameFigures();  // the combat and physics totals of the whole run
  int32_t code = App_ExitCode();
  Console_PrintfNarrow("Quillfen: shutting down after %u frames, exit code %d", PlatWindow_FramesTicked(), code);
  Console_PrintfNarrow("Screen: %u frames waited for the refresh", PlatScreen_RefreshWaits());
  EntityManager_Shutdown();
  Game_Shutdown();
  Engine_Shutdown();
  AppWav_WriteIfAsked();
  AppDesktop_Close();
  Window_DestroyAll();
  CmdLine_Free();
  // Shutdown steps can still fail the run (a -shot frame that could not be
  // written); the first failure's code stands.
  if (code == 0) code = App_ExitCode();
  // After the shutdown's own lines (the physics step count among them).
  RunSummary_Print();
  Console_SetSuggestNames(false);
  return code;
}
