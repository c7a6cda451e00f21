// What a headless run did and what its frames cost, printed as one block at
// its close. The shell measures every frame's work: the main thread's wall
// time from the start of the frame to the end of its update and render
// submission, less the frame limiter's and the screen's pacing waits. The
// program installs the game's figures (Characters, combat counters, physics
// steps) and the question whether a frame was played.
//
//   RunSummary_FrameBegin();
//   Game_Frame();
//   RunSummary_FrameEnd();        // before the pacing wait
//   ...
//   RunSummary_TakeGameFigures(); // at the loop's end, while the level stands
//   ...shutdown...
//   RunSummary_Print();           // after the shutdown's own lines
//
// Main thread only.
#pragma once
#include <cstdint>

// The game's figures at the end of the loop.
struct RunGameFigures {
  uint32_t charactersAlive = 0;
  uint32_t charactersDead = 0;
  uint64_t shots = 0;
  uint64_t hits = 0;
  uint64_t kills = 0;
  uint64_t physicsSteps = 0;
};

// Installed by the program; null members (or a null table) answer "not
// played" and zero figures.
struct RunSummaryServices {
  bool (*framePlayed)() = nullptr;                    // the frame just run played a level
  void (*gameFigures)(RunGameFigures* out) = nullptr;  // fills what it knows
};
void RunSummaryServices_Install(const RunSummaryServices* services);

// The measured figures so far.
struct RunWork {
  uint32_t frames = 0;        // frames measured
  uint32_t playedFrames = 0;  // of them, frames that played a level
  double meanMs = 0.0;        // frame work
  double p99Ms = 0.0;         // nearest rank, to 0.01 ms below 100 ms
  double worstMs = 0.0;
  double cpuSeconds = 0.0;        // the process's CPU time
  uint64_t maxResidentBytes = 0;  // the process's peak resident size
};
RunWork RunSummary_Work();

void RunSummary_FrameBegin();
// Records the frame; a played frame also takes the game's figures.
void RunSummary_FrameEnd();
// One frame of `workSeconds` (negative counts as 0); FrameEnd's record.
void RunSummary_RecordFrame(double workSeconds, bool played);
// The combat counters and physics steps as they stand; the Characters of a
// level still loaded, else those of the last played frame.
void RunSummary_TakeGameFigures();
const RunGameFigures& RunSummary_GameFigures();
// The block: "Run summary: ..." lines on the console (or standard output
// after the console's shutdown).
void RunSummary_Print();
// From now on every recorded frame also goes to the file as a line
// "PLAYED MS" (1 or 0, the frame work in ms); false when it cannot be
// opened. The file is closed by RunSummary_Print.
bool RunSummary_WriteFrameTimesTo(const char* path);
// Forgets every frame and figure (a new run, and tests).
void RunSummary_Reset();
