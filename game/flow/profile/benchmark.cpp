/*
 * Times a run through one fixed level frame by frame and turns the measurements into a text
 * report. The command line or a console command leads to Benchmark_Start, which clears the figures
 * and requests the level; the playing state's late update then feeds Benchmark_CaptureFrame. A
 * stop key or the end of a screen fade calls Benchmark_Finish, which requests the next mode,
 * reduces the sums and writes the report. The functions share g_bench and take no lock, so they
 * belong on one thread. Benchmark_OnFrontEnd must follow a run that returns to the menu, since it
 * drops the running flag and the benchmark folder.
 */
#include "game/flow/profile/benchmark.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/console_registry.h"
#include "app/crash/crash_report.h"
#include "app/input/input_device.h"
#include "app/input/key_bindings.h"
#include "app/run_summary.h"
#include "app/user_files.h"
#include "foundation/time/clock.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/current_level.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/frontend_service.h"
#include "game/flow/services/gui_service.h"
#include "physics/characters/character_services.h"
#include "platform/fs.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "platform/window.h"
#include "resources/services/render_service.h"

const char* const kBenchmarkLevelPath = "envs/Benchmark_Voza/B01_Benchmark_Voza.pc";

namespace {

// Entries reserved in each frame list, so that push_back does not reallocate and copy in the
// middle of a measured frame. With 4-byte floats this is 4 MiB a list, enough for nearly five
// hours at 60 frames a second.
constexpr uint32_t kBenchmarkReserve = 1048576;
constexpr uint32_t kBenchmarkEscapeKey = 27;
constexpr uint32_t kBenchmarkPadStopControl = 1;

// benchmarkActive and benchmarkFinished together give the phase: active alone is measuring, both
// set is winding down, finished alone is a run that has returned to the front end. Times in the
// float fields are seconds.
struct BenchmarkState {
  bool benchmarkActive = false;
  bool benchmarkFinished = false;
  bool quitWhenDone = false;
  bool autoStart = false;
  bool overlay = false;
  std::string settingsPath = "Quillfen_Benchmark/Settings.ini";
  std::string settingsFolder = "Quillfen_Benchmark";
  std::string settingsFile = "Settings.ini";
  // Set once a settings path was named. The default settingsFolder above is not empty, so the
  // string alone could not tell a named folder from the default.
  bool folderGiven = false;
  int64_t warmupMs = 1500;
  // Clock value of the first captured frame; 0 means that it has not been taken yet.
  int64_t startNs = 0;
  // allFrames takes every timed frame after the warm-up, outliers included, and is what a new
  // frame is compared with; countedFrames holds the accepted ones that the report lists.
  std::vector<float> allFrames;
  std::vector<float> countedFrames;
  uint32_t frameCount = 0;
  // minFrame starts far above a real frame time so that the first accepted frame replaces it.
  // sumFrame is a running sum while measuring and becomes the mean in Benchmark_Finish.
  float minFrame = 1e30f, maxFrame = 0.0f, sumFrame = 0.0f;
  float minFps = 0.0f, avgFps = 0.0f;
};

BenchmarkState g_bench;

// The user folder in benchmark mode: the settings file's folder when the
// command line named one, else the default below the documents folder.
void BenchmarkUseFolder(bool on) {
  // A settings file named without a folder part leaves settingsFolder empty, and the default
  // folder is then used by passing null.
  const bool own = g_bench.folderGiven && !g_bench.settingsFolder.empty();
  UserFolder_SetBenchmarkMode(on, on && own ? g_bench.settingsFolder.c_str() : nullptr);
}

bool BenchmarkRunCommand(bool help) {
  if (help) {
    Console_PrintfNarrow("Plays the benchmark level and writes its report");
    return true;
  }
  Benchmark_Start();
  return true;
}

bool BenchmarkIsAvailableCommand(bool help) {
  if (!help) Console_PrintfNarrow("1");
  return true;
}

int64_t BenchmarkNowNs() {
  // A fixed-step run measures on the frame clock, which advances by the step
  // every frame: the warm-up then lasts a fixed number of frames and two
  // runs give the same report.
  const FrameClock& clock = FrameClock_Get();
  // The milliseconds and the microsecond remainder are joined before scaling: 1500 ms and 250 us
  // give 1,500,250 us, then 1,500,250,000 ns.
  if (clock.fixedStep > 0.0f)
    return (int64_t(uint32_t(clock.milliseconds)) * 1000 + int64_t(clock.microRemainder)) * 1000;
  const int64_t counter = PlatTime_Counter();
  const int64_t frequency = PlatTime_Frequency();
  if (frequency <= 0) return 0;
  // Whole seconds and the remainder are converted apart, because counter * 1000000000 would
  // overflow 64 bits after about 15 minutes of a 10 MHz counter. At that rate a counter of
  // 25,000,000 gives 2 s plus 5,000,000 ticks, or 2,500,000,000 ns.
  return (counter / frequency) * 1000000000LL + (counter % frequency) * 1000000000LL / frequency;
}

// Reacts to the press and not to the held state: the control must be down now and up before, so a
// key still held from starting the run does not end it. Slot 0 is the keyboard and slots 1 to 4
// are pads; an absent or disconnected device is skipped.
bool BenchmarkStopPressed() {
  InputDevice* keyboard = Input_Device(0);
  if (keyboard && keyboard->IsConnected() && InputDevice_IsControlDown(keyboard, kBenchmarkEscapeKey) &&
      !InputDevice_WasControlDown(keyboard, kBenchmarkEscapeKey))
    return true;
  for (uint32_t slot = 1; slot <= 4; ++slot) {
    InputDevice* pad = Input_Device(slot);
    if (pad && pad->IsConnected() && InputDevice_IsControlDown(pad, kBenchmarkPadStopControl) &&
        !InputDevice_WasControlDown(pad, kBenchmarkPadStopControl))
      return true;
  }
  return false;
}

void BenchmarkAppend(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void BenchmarkAppend(std::string* out, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // vsnprintf returns the length the full text would have had, so a text of 600 characters appends
  // the 511 that fit. A negative result, a formatting error, appends nothing.
  if (n > 0) out->append(line, size_t(n) < sizeof line ? size_t(n) : sizeof line - 1);
}

// first is the setting's value that reads as LOW. With first = 1, level 3 gives index 2, HIGH, and
// level 0 gives -1, OFF; with first = 0, level 0 is already LOW. Values past HYPER read as OFF
// too. The words carry their own line end.
const char* BenchmarkLevelWord(int32_t level, int32_t first) {
  static const char* const kWords[5] = {"LOW\n", "MEDIUM\n", "HIGH\n", "ULTRA\n", "HYPER\n"};
  const int32_t i = level - first;
  return i >= 0 && i < 5 ? kWords[i] : "OFF\n";
}

const char* BenchmarkSwitchWord(bool on) { return on ? "ON\n" : "OFF\n"; }

}  // namespace

void Benchmark_RegisterCommands() {
  Console_RegisterNewCommand(u"FrontEnd.SinglePlayer.Benchmark.Run",
                             ConsoleCommand_InitNoArg(new ConsoleCommand, u"FrontEnd.SinglePlayer.Benchmark.Run",
                                                      &BenchmarkRunCommand));
  Console_RegisterNewCommand(u"FrontEnd.SinglePlayer.Benchmark.IsAvailable",
                             ConsoleCommand_InitNoArg(new ConsoleCommand,
                                                      u"FrontEnd.SinglePlayer.Benchmark.IsAvailable",
                                                      &BenchmarkIsAvailableCommand));
}

// Only records the wish and does not start the run. The settings file has to be taken before the
// folder switch, which reads the folder and the flag set there.
void Benchmark_Request(const char* token) {
  g_bench.autoStart = true;
  g_bench.quitWhenDone = true;
  if (token && token[0]) Benchmark_SetSettingsFile(token);
  BenchmarkUseFolder(true);
}

bool Benchmark_IsRequested() { return g_bench.autoStart; }

// Splits at the last separator of either kind and replaces the last extension: "runs\fast.txt"
// gives the folder "runs" and the file "fast.ini", while "fast" gives an empty folder and
// "fast.ini". The path itself is kept as given. Null leaves the earlier settings in place.
void Benchmark_SetSettingsFile(const char* token) {
  if (!token) return;
  g_bench.settingsPath = token;
  const std::string& p = g_bench.settingsPath;
  const size_t slash = p.find_last_of("\\/");
  g_bench.settingsFolder = slash == std::string::npos ? std::string() : p.substr(0, slash);
  std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  g_bench.settingsFile = name + ".ini";
  g_bench.folderGiven = true;
}

// The three pointers look into strings of g_bench and stay valid only until the settings file is
// set again or the state is reset.
const char* Benchmark_SettingsFile() { return g_bench.settingsPath.c_str(); }
const char* Benchmark_SettingsFolder() { return g_bench.settingsFolder.c_str(); }
const char* Benchmark_SettingsFileName() { return g_bench.settingsFile.c_str(); }

bool Benchmark_IsRunning() { return g_bench.benchmarkActive; }
// Changes the flag alone: measurements, the finished flag and the user folder stay as they are,
// unlike with Benchmark_Start.
void Benchmark_SetRunning(bool running) { g_bench.benchmarkActive = running; }
bool Benchmark_ShowsFrameRate() { return g_bench.overlay; }

void Benchmark_Start() {
  GameFlowVars& v = GameFlow_Vars();
  g_bench.benchmarkActive = true;
  g_bench.benchmarkFinished = false;
  GuiService* gui = GuiService_Get();
  if (gui->ConsoleWindow_IsOpen()) gui->ConsoleWindow_Close();
  // The variable is looked up first, so a console without it is left untouched.
  if (Console_FindVariable(u"Player.ShowContextMovesTestVolumes"))
    Console_SetBoolVariable("Player.ShowContextMovesTestVolumes", false);
  BenchmarkUseFolder(true);
  // As "Core.StartGame": the level becomes current and the game type
  // follows its descriptor (the flags by the competitive co-op rule).
  Level_SetCurrent(kBenchmarkLevelPath);
  GameType_UpdateFromLevel(false);
  // These settings come after the update from the level, so the run is a hosted, single-player,
  // non-networked game whatever the level's descriptor led to.
  GameType_SetServer(true);
  v.networked = 0;
  v.host = 1;
  GameType_SetSinglePlayer(true);
  GameType_SetFrontEndAdversarial(false);
  FrontEndPlaySwitch_Set(1);
  g_bench.overlay = true;
  // A quit already under way is not replaced by a request to play.
  if (v.mode.current != kTopModeQuit) TopMode_Request(kTopModeInGame);
  // clear keeps the storage, so a second run started before the lists were released does not
  // allocate again.
  g_bench.allFrames.clear();
  g_bench.countedFrames.clear();
  if (g_bench.allFrames.capacity() < kBenchmarkReserve) g_bench.allFrames.reserve(kBenchmarkReserve);
  if (g_bench.countedFrames.capacity() < kBenchmarkReserve) g_bench.countedFrames.reserve(kBenchmarkReserve);
  g_bench.startNs = 0;
  g_bench.frameCount = 0;
  g_bench.minFrame = 1e30f;
  g_bench.maxFrame = g_bench.sumFrame = g_bench.minFps = g_bench.avgFps = 0.0f;
}

void Benchmark_FrameStep() { Benchmark_CaptureFrame(); }

// Frames go through three gates: the run must be measuring, the warm-up must be over, and the
// frame must have a positive time. The stop keys are read after the warm-up check, so a press
// during the warm-up has no effect here.
void Benchmark_CaptureFrame() {
  if (!g_bench.benchmarkActive || g_bench.benchmarkFinished) return;
  GuiService* gui = GuiService_Get();
  if (gui->ConsoleWindow_IsOpen()) gui->ConsoleWindow_Close();
  const int64_t now = BenchmarkNowNs();
  if (g_bench.startNs == 0) g_bench.startNs = now;
  // Milliseconds to nanoseconds: the 1500 ms default is 1,500,000,000 ns from the first captured
  // frame.
  if (now - g_bench.startNs < g_bench.warmupMs * 1000000LL) return;
  const float t = FrameClock_Get().frameDelta;
  if (t > 0.0f) {
    bool counted = true;
    const size_t n = g_bench.allFrames.size();
    // A frame counts only when it lies within 3 ms of each of the four frames before it; the first
    // five are accepted unchecked. After a steady 16 ms, a single 25 ms hitch is left out, and so
    // are the four frames following it.
    if (n > 4) {
      for (size_t i = n - 4; i < n; ++i) {
        const float d = g_bench.allFrames[i] - t;
        if (d > 0.003f || d < -0.003f) counted = false;
      }
    }
    if (counted) {
      if (t <= g_bench.minFrame) g_bench.minFrame = t;
      if (t >= g_bench.maxFrame) g_bench.maxFrame = t;
      g_bench.sumFrame += t;
      g_bench.countedFrames.push_back(t);
      ++g_bench.frameCount;
    }
    // Rejected frames are stored as well. Without them a lasting change of pace would never be
    // accepted: going from 16 ms to 25 ms, the fifth frame at 25 ms sees four like itself and
    // counts again.
    g_bench.allFrames.push_back(t);
  }
  if (BenchmarkStopPressed()) Benchmark_Finish();
}

void Benchmark_Finish() {
  // Both a stop key and the end of the fade can arrive here, so a second call must not request a
  // mode or write a report again.
  if (g_bench.benchmarkFinished) return;
  g_bench.benchmarkFinished = true;
  g_bench.overlay = false;
  // The flag stays while the run winds down; the front end clears it for a
  // run that returns there (Benchmark_OnFrontEnd), a "-benchmark" run keeps
  // it until it quits so its last saves stay in the benchmark folder.
  g_bench.benchmarkActive = true;
  if (g_bench.quitWhenDone) {
    TopMode_Request(kTopModeQuit);
  } else {
    Game_ReturnToFrontEnd();
  }
  // Leaves after the mode request, so a run stopped without a counted frame still ends; it also
  // keeps the division below from a zero count.
  if (g_bench.frameCount == 0) return;
  // The sum turns into the mean in place, and the report reads it as such, so this has to come
  // before the writing. Frames of 10, 20 and 30 ms give 0.06 / 3 = 0.02 s, an average of 50 fps
  // and a minimum of 33.3 fps from the longest frame.
  g_bench.sumFrame = g_bench.sumFrame / float(g_bench.frameCount);
  g_bench.avgFps = 1.0f / g_bench.sumFrame;
  g_bench.minFps = g_bench.maxFrame > 0.0f ? 1.0f / g_bench.maxFrame : 0.0f;
  Benchmark_WriteReport();
  // Cleared last, because the report and its console summary print the count.
  g_bench.frameCount = 0;
}

void Benchmark_OnFrontEnd() {
  // Ignores visits to the front end before a run has ended, and runs that are about to quit.
  if (!g_bench.benchmarkFinished || g_bench.quitWhenDone || !g_bench.benchmarkActive) return;
  g_bench.benchmarkActive = false;
  BenchmarkUseFolder(false);
  // Assigning new vectors gives the reserved memory back, which clear would not do.
  g_bench.allFrames = std::vector<float>();
  g_bench.countedFrames = std::vector<float>();
}

void Benchmark_OnFadeOutEnded() {
  if (g_bench.benchmarkActive) Benchmark_Finish();
}

// Expects sumFrame to hold the mean already, as after Benchmark_Finish. The text is allocated with
// malloc and passes to the caller, who releases it through Benchmark_FreeReportText; size leaves
// out the closing zero. When the allocation fails, text is null and size is 0.
void Benchmark_FormatReport(char** text, uint32_t* size) {
  const PlatDateTime when = PlatTime_LocalNow();
  std::string r;
  const float average = g_bench.sumFrame;
  r += "Quillfen Benchmark Report\n";
  r += "================================\n";
  BenchmarkAppend(&r, "Created: %04d-%02d-%02d at %02d:%02d:%02d\n", when.year, when.month, when.day, when.hour,
                  when.minute, when.second);
  BenchmarkAppend(&r, "Build Version: 12 (Sep  2 2019 13:10:20), %s\n", "Sep  2 2019");
  r += "================================\n";
  r += "\n";
  BenchmarkAppend(&r, "      Average FPS:\t%3.1f\n", double(average > 0.0f ? 1.0f / average : 0.0f));
  BenchmarkAppend(&r, "      Minimum FPS:\t%3.1f\n", double(g_bench.maxFrame > 0.0f ? 1.0f / g_bench.maxFrame : 0.0f));
  // Rates are reciprocals of frame times, so the highest rate comes from the shortest frame.
  BenchmarkAppend(&r, "      Maximum FPS:\t%3.1f\n\n", double(g_bench.minFrame > 0.0f ? 1.0f / g_bench.minFrame : 0.0f));
  BenchmarkAppend(&r, " Number Of Frames:\t%d\n", int32_t(g_bench.frameCount));
  BenchmarkAppend(&r, "    Average Frame:\t%3.3fms\n", double(average * 1000.0f));
  BenchmarkAppend(&r, "    Minimum Frame:\t%3.3fms\n", double(g_bench.minFrame * 1000.0f));
  BenchmarkAppend(&r, "    Maximum Frame:\t%3.3fms\n", double(g_bench.maxFrame * 1000.0f));
  r += "\n";
  PlatSysInfo info{};
  PlatSys_GetSystemInfo(&info);
  info.computerName[15] = 0;
  r += "     Machine Name:\t";
  r += info.computerName[0] ? info.computerName : "Unknown";
  BenchmarkAppend(&r, "\n         Monitors:\t%u\n", PlatDisplay_MonitorCount());
  r += " Operating System:\t";
  char os[256];
  System_GetOsName(os);
  r += os;
  BenchmarkAppend(&r, "\n       System RAM:\t%uMB\n", uint32_t(info.physicalMemoryBytes >> 20));
  r += "              CPU:\t";
  const char* brand = Cpu_GetBrandString();
  r += brand && brand[0] ? brand : "Unknown";
  BenchmarkAppend(&r, "\n  Number of Cores:\t%u\n", info.hardwareThreads);
  r += "\n";
  RenderQualitySettings q;
  RenderService_Get()->QualitySettings(&q);
  BenchmarkAppend(&r, " Resolution Width:\t%d\n", q.width);
  BenchmarkAppend(&r, "Resolution Height:\t%d\n", q.height);
  r += "   Texture Detail:\t";
  r += BenchmarkLevelWord(q.textureDetail, 0);
  r += "   Shadows Detail:\t";
  r += BenchmarkLevelWord(q.shadowDetail, 0);
  r += "    Draw Distance:\t";
  // Draw distance and anti-aliasing count from 1, which lets 0 read as OFF; the two detail
  // settings above count from 0 and have LOW there.
  r += BenchmarkLevelWord(int32_t(q.drawDistance), 1);
  r += "    Anti-aliasing:\t";
  r += BenchmarkLevelWord(q.antiAliasing, 1);
  r += "    Supersampling:\t";
  // The factor applies to each axis and the label gives the pixel ratio, its square: 1.5 becomes
  // 2.25x and 2.0 becomes 4.0x.
  r += q.supersampling >= 2.0f ? "4.0x\n" : q.supersampling >= 1.5f ? "2.25x\n" : "OFF\n";
  BenchmarkAppend(&r, "Anisotropic Level:\t%d\n", q.anisotropy);
  r += "  Compute Shaders:\t";
  r += BenchmarkSwitchWord(q.computeShaders);
  r += "Ambient Occlusion:\t";
  r += BenchmarkSwitchWord(q.ambientOcclusion);
  r += "      Motion Blur:\t";
  r += BenchmarkSwitchWord(q.motionBlur);
  r += "    Vertical Sync:\t";
  r += BenchmarkSwitchWord(q.verticalSync);
  r += " Reduce Mouse Lag:\t";
  r += BenchmarkSwitchWord(KeyBindings_ReduceMouseLag());
  r += "        Stereo 3D:\t";
  r += BenchmarkSwitchWord(q.stereo3d);
  r += "\n\n";
  r += "Frames (ms):\n";
  // The number is the position among the counted frames, so rejected frames leave no gap in the
  // sequence.
  for (size_t i = 0; i < g_bench.countedFrames.size(); ++i)
    BenchmarkAppend(&r, "%5llu : %0.3f\n", (unsigned long long)i, double(g_bench.countedFrames[i] * 1000.0f));
  // The frame times above follow the frame clock (a fixed step, or the
  // pacing); these measure the frames' own work, pacing waits left out.
  const RunWork work = RunSummary_Work();
  r += "\n";
  r += "Frame Work (the main thread's update and render submission, without pacing waits):\n";
  BenchmarkAppend(&r, "  Frames Measured:\t%u\n", work.frames);
  BenchmarkAppend(&r, "    Frames Played:\t%u\n", work.playedFrames);
  BenchmarkAppend(&r, "  Mean Frame Work:\t%3.3fms\n", work.meanMs);
  BenchmarkAppend(&r, "  99th Percentile:\t%3.3fms\n", work.p99Ms);
  BenchmarkAppend(&r, " Worst Frame Work:\t%3.3fms\n", work.worstMs);
  BenchmarkAppend(&r, "      Process CPU:\t%3.3fs\n", work.cpuSeconds);
  BenchmarkAppend(&r, "     Max Resident:\t%lluKB\n", (unsigned long long)(work.maxResidentBytes >> 10));
  *size = uint32_t(r.size());
  *text = static_cast<char*>(std::malloc(r.size() + 1));
  if (!*text) {
    *size = 0;
    return;
  }
  std::memcpy(*text, r.c_str(), r.size() + 1);
}

void Benchmark_FreeReportText(char* text) { std::free(text); }

bool Benchmark_WriteReport() {
  const PlatDateTime when = PlatTime_LocalNow();
  char name[260];
  std::snprintf(name, sizeof name, "Quillfen_Benchmark/Qorb__%04d-%02d-%02d__%02d-%02d.txt", when.year, when.month,
                when.day, when.hour, when.minute);
  char* text = nullptr;
  uint32_t size = 0;
  Benchmark_FormatReport(&text, &size);
  if (!text) return false;
  // Built whole in memory and written through a temporary file: a failed
  // write leaves no partial report.
  const bool ok = DocumentsFile_Write(size, text, name);
  // Released before the result is looked at, so the failure path does not leak the text.
  Benchmark_FreeReportText(text);
  if (!ok) {
    Console_PrintfNarrow("Benchmark: the report \"%s\" could not be written", name);
    return false;
  }
  // The run's summary and where the report went, for a run watched from a
  // terminal. A host path too long for a console line is named below the
  // documents folder instead.
  Console_PrintfNarrow("Benchmark: %s, %u frames, average frame %.3f ms, worst frame %.3f ms", kBenchmarkLevelPath,
                       g_bench.frameCount, double(g_bench.sumFrame * 1000.0f), double(g_bench.maxFrame * 1000.0f));
  static const char kWrittenTo[] = "Benchmark: report written to ";
  char where[kPlatFsMaxHostPath];
  // sizeof includes the closing zero, so the test covers the whole line: 29 characters of prefix,
  // the path and the terminator must fit in kConsoleLineChars.
  if (DocumentsFile_MakePath(name, where, sizeof where) &&
      std::strlen(where) + sizeof kWrittenTo <= kConsoleLineChars) {
    Console_PrintfNarrow("%s%s", kWrittenTo, where);
  } else {
    Console_PrintfNarrow("%s%s in the documents folder", kWrittenTo, name);
  }
  return true;
}

// Copies the values as they stand. After a finished run with counted frames, frameCount reads 0
// and sumFrame holds the mean, while allFrameCount lasts until the lists are released.
BenchmarkFigures Benchmark_Figures() {
  BenchmarkFigures f;
  f.frameCount = g_bench.frameCount;
  f.allFrameCount = uint32_t(g_bench.allFrames.size());
  f.minFrame = g_bench.minFrame;
  f.maxFrame = g_bench.maxFrame;
  f.sumFrame = g_bench.sumFrame;
  f.minFps = g_bench.minFps;
  f.avgFps = g_bench.avgFps;
  f.finished = g_bench.benchmarkFinished;
  return f;
}

// Separators are unified first so that one search finds the last part. "a\b" becomes "a/b/", whose
// closing slash marks b as a folder, while "a/b.txt" passes without one. Null or empty input
// returns false.
bool Path_CreateDirectories(const char* path) {
  if (!path || !path[0]) return false;
  std::string p(path);
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  const size_t slash = p.rfind('/');
  const std::string last = slash == std::string::npos ? p : p.substr(slash + 1);
  // A last part without "." names a folder too.
  if (last.find('.') == std::string::npos) p += '/';
  return Folder_CreatePath(p.c_str());
}

// The buffer must hold 256 characters: at most 255 are copied and the terminator follows. An
// unreadable name yields "Unknown " and the length 8; a null buffer returns 0.
int32_t System_GetOsName(char* buffer256) {
  if (!buffer256) return 0;
  buffer256[0] = 0;
  PlatSysInfo info{};
  if (!PlatSys_GetSystemInfo(&info) || !info.osName[0]) {
    std::strcpy(buffer256, "Unknown ");
  } else {
    const size_t n = std::strlen(info.osName) < 255 ? std::strlen(info.osName) : 255;
    std::memcpy(buffer256, info.osName, n);
    buffer256[n] = 0;
  }
  return int32_t(std::strlen(buffer256));
}

// Replaces the whole state, so a requested automatic start, the quit choice and a named settings
// file are forgotten along with the measurements.
void Benchmark_Reset() {
  g_bench = BenchmarkState();
  UserFolder_SetBenchmarkMode(false, nullptr);
}
