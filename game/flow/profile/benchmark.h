// The benchmark: plays the fixed single-player level
// "envs/Benchmark_Voza/B01_Benchmark_Voza.pc", measures every frame once the
// measurement has settled (1.5 s after the first measured frame) and writes
// a text report ("Quillfen_Benchmark/Qorb__YYYY-MM-DD__HH-MM.txt" under the
// documents folder) with the frame-rate figures, the machine, the graphics
// settings and the counted frame times.
//
// Started by "FrontEnd.SinglePlayer.Benchmark.Run" from the front end, or
// by "-benchmark" after start-up; the second kind quits when it ends, the
// first goes back to the front end.
//
//   Benchmark_Request(token);   // pre-initialisation of a "-benchmark" run
//   Benchmark_Start();          // the level is requested (mode 1)
//   Benchmark_FrameStep();      // every late update of play
//
// Main thread only.
#pragma once
#include <cstdint>

// The level every run plays.
extern const char* const kBenchmarkLevelPath;

// Registers "FrontEnd.SinglePlayer.Benchmark.Run" and
// "FrontEnd.SinglePlayer.Benchmark.IsAvailable".
void Benchmark_RegisterCommands();

// A "-benchmark" run: start after start-up loading and quit at the end.
// token (may be null) is the first command-line token that does not start
// with "+", "-" or "/" (Benchmark_SetSettingsFile). The user folder moves to
// the benchmark folder at once, so the display settings come from there.
void Benchmark_Request(const char* token);
bool Benchmark_IsRequested();
// The settings file: its path is the token; its folder part (up to the last
// "\" or "/") and its file name without extension plus ".ini".
void Benchmark_SetSettingsFile(const char* token);
const char* Benchmark_SettingsFile();
const char* Benchmark_SettingsFolder();
const char* Benchmark_SettingsFileName();

// Whether a benchmark run is on (the level, the state machine and the user
// folder take their benchmark forms). Tests switch it on directly.
bool Benchmark_IsRunning();
void Benchmark_SetRunning(bool running);
// The frame-rate overlay switch of the playing frame.
bool Benchmark_ShowsFrameRate();

void Benchmark_Start();
// One frame of capture (the playing state's late update while running).
void Benchmark_FrameStep();
void Benchmark_CaptureFrame();
// Ends the run once: quits (a "-benchmark" run) or returns to the front end,
// and writes the report when a frame was counted.
void Benchmark_Finish();
// The run's report; false when it could not be written (no partial file is
// left: the file layer writes it whole).
bool Benchmark_WriteReport();
// The report's text for the measurements held now (tests compare it).
void Benchmark_FormatReport(char** text, uint32_t* size);
void Benchmark_FreeReportText(char* text);

// Called when the front end is entered: a run that ended there gives up the
// benchmark folder and its flag, so later levels play normally.
void Benchmark_OnFrontEnd();
// The screen fade of kind 1 ran out.
void Benchmark_OnFadeOutEnded();

// The measurements (tests).
struct BenchmarkFigures {
  uint32_t frameCount;
  uint32_t allFrameCount;
  float minFrame, maxFrame, sumFrame;
  float minFps, avgFps;
  bool finished;
};
BenchmarkFigures Benchmark_Figures();
// The results have been seen: the finished flag is cleared.
void Benchmark_ClearFinished();

// Creates every folder of a path ("\" and "/" separate) that does not exist
// yet; the whole path too when its last part has no ".".
bool Path_CreateDirectories(const char* path);
// The operating system's name for the report ("Unknown " when unreadable);
// the length written.
int32_t System_GetOsName(char* buffer256);

// Start values (tests).
void Benchmark_Reset();
