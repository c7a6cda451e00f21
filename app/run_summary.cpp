#include "app/run_summary.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/console.h"
#include "foundation/tasks/stage_list.h"
#include "foundation/tasks/task_system.h"
#include "foundation/time/frame_limiter.h"
#include "platform/process.h"

namespace {
// Frame work is kept as a histogram so that a run of any length costs the
// same memory: 10 us bins below 100 ms, 1 ms bins from 100 ms to 10 s; the
// worst frame is kept exactly.
constexpr uint32_t kFineBins = 10000;    // 0 .. 100 ms
constexpr uint32_t kCoarseBins = 9900;   // 100 ms .. 10 s
constexpr double kFineBinMs = 0.01;
constexpr double kCoarseBinMs = 1.0;
constexpr double kFineLimitMs = kFineBins * kFineBinMs;

struct RunSummaryState {
  const RunSummaryServices* services = nullptr;
  std::vector<uint32_t> bins;  // kFineBins + kCoarseBins + 1 (beyond 10 s)
  uint32_t frames = 0;
  uint32_t played = 0;
  double sumMs = 0.0;
  double worstMs = 0.0;
  std::chrono::steady_clock::time_point frameStart{};
  double waitedAtStart = 0.0;
  bool inFrame = false;
  RunGameFigures figures;
  // The main thread's time in the frame's stages, summed over played frames.
  bool stagesWatched = false;
  double stageSeconds[6] = {};
  uint32_t stageFrames = 0;
};

// The stages of a frame the summary times, by owner. The update list's:
// the physics step; the entity manager's update and its late pass; the
// navigation and AI systems' updates and the AI's after stage; the
// animation stage and the face animation step; the occlusion job's submit
// and wait. The first list's whole run is the frame's render submission.
constexpr uint32_t kStagePhysics = 0, kStageEntities = 1, kStageAI = 2, kStageAnimation = 3,
                   kStageOcclusion = 4, kStageRender = 5;
struct WatchedStage {
  uint32_t key;
  uint32_t slot;
};
constexpr WatchedStage kWatchedStages[] = {
    {0xD97B6CC2u, kStagePhysics},   {0xC4FF27A6u, kStageEntities}, {0x996FF29Bu, kStageEntities},
    {0xFFEC47C6u, kStageAI},        {0x4449CBD3u, kStageAI},       {0x3E94D4A0u, kStageAI},
    {0x8B870229u, kStageAnimation}, {0x8AE01C39u, kStageAnimation}, {0xA4F1FB4Cu, kStageOcclusion},
    {0xEC8286B7u, kStageOcclusion},
};
const char* const kStageNames[6] = {"physics", "entities", "AI", "animation", "occlusion", "render submission"};

void WatchStages(RunSummaryState& s) {
  if (s.stagesWatched) return;
  s.stagesWatched = true;
  StageTiming_Clear();
  for (const WatchedStage& w : kWatchedStages) StageTiming_Watch(w.key, w.slot);
  StageTiming_WatchList(Engine_StageList(kStageListFirst), kStageRender);
}

FILE* g_frameTimes = nullptr;

RunSummaryState& S() {
  static RunSummaryState state;
  return state;
}

uint32_t BinOf(double ms) {
  if (ms < kFineLimitMs) return uint32_t(ms / kFineBinMs);
  const double coarse = (ms - kFineLimitMs) / kCoarseBinMs;
  if (coarse < double(kCoarseBins)) return kFineBins + uint32_t(coarse);
  return kFineBins + kCoarseBins;
}

// The upper edge of a bin, in ms.
double BinTopMs(uint32_t bin) {
  if (bin < kFineBins) return double(bin + 1) * kFineBinMs;
  return kFineLimitMs + double(bin - kFineBins + 1) * kCoarseBinMs;
}

// Nearest rank: the smallest value that at least 99% of the frames do not
// exceed, as the top of its bin (never above the worst frame).
double Percentile99(const RunSummaryState& s) {
  if (s.frames == 0) return 0.0;
  const uint64_t rank = (uint64_t(s.frames) * 99 + 99) / 100;
  uint64_t seen = 0;
  for (uint32_t b = 0; b < s.bins.size(); ++b) {
    seen += s.bins[b];
    if (seen >= rank) {
      if (b == kFineBins + kCoarseBins) return s.worstMs;  // beyond the last bin's edge
      const double top = BinTopMs(b);
      return top < s.worstMs ? top : s.worstMs;
    }
  }
  return s.worstMs;
}
}  // namespace

void RunSummaryServices_Install(const RunSummaryServices* services) { S().services = services; }

void RunSummary_Reset() {
  RunSummaryState& s = S();
  const RunSummaryServices* services = s.services;
  s = RunSummaryState{};
  s.services = services;
}

void RunSummary_RecordFrame(double workSeconds, bool played) {
  RunSummaryState& s = S();
  if (s.bins.empty()) s.bins.assign(kFineBins + kCoarseBins + 1, 0);
  double ms = workSeconds > 0.0 && std::isfinite(workSeconds) ? workSeconds * 1000.0 : 0.0;
  ++s.bins[BinOf(ms)];
  ++s.frames;
  if (played) ++s.played;
  s.sumMs += ms;
  if (ms > s.worstMs) s.worstMs = ms;
  if (g_frameTimes) std::fprintf(g_frameTimes, "%d %.4f\n", played ? 1 : 0, ms);
}

bool RunSummary_WriteFrameTimesTo(const char* path) {
  if (g_frameTimes) std::fclose(g_frameTimes);
  g_frameTimes = std::fopen(path, "w");
  return g_frameTimes != nullptr;
}

void RunSummary_FrameBegin() {
  RunSummaryState& s = S();
  WatchStages(s);
  for (uint32_t i = 0; i < 6; ++i) StageTiming_Take(i);  // what ran between frames
  s.frameStart = std::chrono::steady_clock::now();
  s.waitedAtStart = FrameLimiter_WaitedSeconds();
  s.inFrame = true;
}

void RunSummary_FrameEnd() {
  RunSummaryState& s = S();
  if (!s.inFrame) return;
  s.inFrame = false;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - s.frameStart).count();
  const double waited = FrameLimiter_WaitedSeconds() - s.waitedAtStart;
  const bool played = s.services && s.services->framePlayed && s.services->framePlayed();
  RunSummary_RecordFrame(wall - waited, played);
  for (uint32_t i = 0; i < 6; ++i) {
    const double spent = StageTiming_Take(i);
    if (played) s.stageSeconds[i] += spent;
  }
  if (played) ++s.stageFrames;
  // A level's Characters are gone once the run quits: they are counted as
  // the last played frame left them.
  if (played && s.services->gameFigures) {
    s.figures = RunGameFigures{};
    s.services->gameFigures(&s.figures);
  }
}

RunWork RunSummary_Work() {
  const RunSummaryState& s = S();
  RunWork w;
  w.frames = s.frames;
  w.playedFrames = s.played;
  w.meanMs = s.frames ? s.sumMs / double(s.frames) : 0.0;
  w.p99Ms = Percentile99(s);
  w.worstMs = s.worstMs;
  PlatProcessUsage usage;
  if (PlatProcess_GetUsage(&usage)) {
    w.cpuSeconds = usage.cpuSeconds;
    w.maxResidentBytes = usage.maxResidentBytes;
  }
  return w;
}

void RunSummary_TakeGameFigures() {
  RunSummaryState& s = S();
  if (!s.services || !s.services->gameFigures) return;
  RunGameFigures now;
  s.services->gameFigures(&now);
  // The process's totals as they stand; the Characters of a level that is
  // still loaded, else those of the last played frame.
  if (now.charactersAlive + now.charactersDead > 0) {
    s.figures.charactersAlive = now.charactersAlive;
    s.figures.charactersDead = now.charactersDead;
  }
  s.figures.shots = now.shots;
  s.figures.hits = now.hits;
  s.figures.kills = now.kills;
  s.figures.physicsSteps = now.physicsSteps;
}

const RunGameFigures& RunSummary_GameFigures() { return S().figures; }

void RunSummary_Print() {
  if (g_frameTimes) {
    std::fclose(g_frameTimes);
    g_frameTimes = nullptr;
  }
  const RunWork w = RunSummary_Work();
  const RunGameFigures& f = S().figures;
  Console_PrintfNarrow("Run summary: %u frames run, %u played", w.frames, w.playedFrames);
  Console_PrintfNarrow("Run summary: frame work mean %.3f ms, 99th percentile %.3f ms, worst %.3f ms", w.meanMs,
                       w.p99Ms, w.worstMs);
  Console_PrintfNarrow("Run summary: process CPU %.3f s, max resident %u KiB", w.cpuSeconds,
                       uint32_t(w.maxResidentBytes >> 10));
  Console_PrintfNarrow("Run summary: Characters %u alive, %u dead", f.charactersAlive, f.charactersDead);
  Console_PrintfNarrow("Run summary: %llu shots fired, %llu hits, %llu kills", (unsigned long long)f.shots,
                       (unsigned long long)f.hits, (unsigned long long)f.kills);
  Console_PrintfNarrow("Run summary: %llu physics steps", (unsigned long long)f.physicsSteps);
  // The stages' share of a played frame, then the task system's counters,
  // after the six lines (they differ from run to run).
  const RunSummaryState& st = S();
  double stageMs[6];
  for (uint32_t i = 0; i < 6; ++i)
    stageMs[i] = st.stageFrames ? st.stageSeconds[i] * 1000.0 / double(st.stageFrames) : 0.0;
  // Milliseconds a played frame (one console line holds at most 127 characters).
  Console_PrintfNarrow("Stage times: %s %.3f, %s %.3f, %s %.3f, %s %.3f, %s %.3f, %s %.3f ms", kStageNames[0], stageMs[0],
                       kStageNames[1], stageMs[1], kStageNames[2], stageMs[2], kStageNames[3], stageMs[3],
                       kStageNames[4], stageMs[4], kStageNames[5], stageMs[5]);
  const TaskSystemCounters t = TaskSystem_Counters();
  Console_PrintfNarrow(
      "Task system: %llu jobs, %llu entries posted, %llu run by workers, %llu taken back, %llu wake-ups, %llu sleeps",
      (unsigned long long)t.jobs, (unsigned long long)t.entriesPosted, (unsigned long long)t.entriesRun,
      (unsigned long long)t.entriesTakenBack, (unsigned long long)t.wakeups, (unsigned long long)t.sleeps);
}
