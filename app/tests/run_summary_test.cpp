/*
 * Feeds frame durations and game figures into the run summary and checks what comes back, as
 * numbers and as printed lines. The summary is process-wide state, so the fixture resets it around
 * each test and takes the installed services out again. Durations arrive directly through
 * RunSummary_RecordFrame, or measured between RunSummary_FrameBegin and RunSummary_FrameEnd. Game
 * figures come from a callback in the installed services and are kept by the summary, so they can
 * be read or printed after the services are gone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/run_summary.h"

#include <cstdio>

#include "foundation/tasks/task_system.h"
#include "app/tests/console_test_support.h"

namespace {
class RunSummaryTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    RunSummary_Reset();
  }
  void TearDown() override {
    // The services go before the reset, so the summary no longer points at a table that belongs to
    // the finished test.
    RunSummaryServices_Install(nullptr);
    RunSummary_Reset();
    ConsoleFixture::TearDown();
  }
};

TEST_F(RunSummaryTest, FrameWorkGivesMeanNearestRank99thPercentileAndWorst) {
  struct Case {
    std::vector<double> frameMs;
    double mean, p99, worst;
  } cases[] = {
      {{}, 0.0, 0.0, 0.0},
      {{2.0}, 2.0, 2.0, 2.0},
      // 99 short frames and one long one: the 99th frame in order is short.
      {std::vector<double>(99, 1.0), 1.0, 1.0, 1.0},
      {[] {
         // The sum is 99 x 1 + 50 = 149 over 100 frames, so the mean is 1.49. Nearest rank takes
         // value number 99 of 100 in order, which is still 1.0.
         std::vector<double> v(99, 1.0);
         v.push_back(50.0);
         return v;
       }(),
       1.49, 1.0, 50.0},
      // Two long frames in a hundred reach the 99th.
      {[] {
         // In order the values are 98 ones, then 40 and 50, so number 99 is 40. The mean is (98 +
         // 40 + 50) / 100 = 1.88.
         std::vector<double> v(98, 1.0);
         v.push_back(40.0);
         v.push_back(50.0);
         return v;
       }(),
       1.88, 40.0, 50.0},
      // Past the fine bins and past the last bin the worst stays exact.
      {{250.0, 20000.0}, 10125.0, 20000.0, 20000.0},
  };
  for (const Case& c : cases) {
    RunSummary_Reset();
    // The cases are in milliseconds, while the recorder takes seconds.
    for (double ms : c.frameMs) RunSummary_RecordFrame(ms / 1000.0, false);
    const RunWork w = RunSummary_Work();
    EXPECT_EQ(w.frames, c.frameMs.size());
    EXPECT_NEAR(w.meanMs, c.mean, 1e-6) << c.frameMs.size() << " frames";
    // The percentile is read from bins and may be off by about a bin's width; the mean and the
    // worst are held to far tighter limits.
    EXPECT_NEAR(w.p99Ms, c.p99, 0.011) << c.frameMs.size() << " frames";
    EXPECT_NEAR(w.worstMs, c.worst, 1e-9) << c.frameMs.size() << " frames";
    EXPECT_LE(w.p99Ms, w.worstMs);
  }
}

TEST_F(RunSummaryTest, UnusableDurationsCountAsNoWork) {
  // A negative duration still counts as a frame, and as a played one; only its time is left out.
  RunSummary_RecordFrame(-0.5, true);
  RunSummary_RecordFrame(0.0 / 0.0, false);
  const RunWork w = RunSummary_Work();
  EXPECT_EQ(w.frames, 2u);
  EXPECT_EQ(w.playedFrames, 1u);
  EXPECT_EQ(w.meanMs, 0.0);
  EXPECT_EQ(w.worstMs, 0.0);
}

TEST_F(RunSummaryTest, MeasuredFramesAskTheServiceWhetherTheyPlayed) {
  static bool played = false;
  // Captureless lambdas are what convert to plain function pointers, so the flag they read has to
  // be static. The table is static too, because it stays installed until TearDown, after the test
  // body has returned.
  static const RunSummaryServices services = {[] { return played; }, nullptr};
  RunSummaryServices_Install(&services);
  RunSummary_FrameEnd();  // no frame begun: nothing measured
  EXPECT_EQ(RunSummary_Work().frames, 0u);
  for (bool p : {false, true, true}) {
    played = p;
    RunSummary_FrameBegin();
    RunSummary_FrameEnd();
  }
  const RunWork w = RunSummary_Work();
  EXPECT_EQ(w.frames, 3u);
  EXPECT_EQ(w.playedFrames, 2u);
  EXPECT_GT(w.worstMs, 0.0);
  EXPECT_GT(w.cpuSeconds, 0.0);
  EXPECT_GT(w.maxResidentBytes, 0u);
}

TEST_F(RunSummaryTest, CharactersStayAsTheLastPlayedFrameLeftThemWhileTotalsMoveOn) {
  static bool played = true;
  static RunGameFigures game;
  static const RunSummaryServices services = {[] { return played; }, [](RunGameFigures* f) { *f = game; }};
  RunSummaryServices_Install(&services);
  game.charactersAlive = 3;
  game.charactersDead = 1;
  game.physicsSteps = 90;
  // This played frame is what fixes the Characters at 3 alive and 1 dead.
  RunSummary_FrameBegin();
  RunSummary_FrameEnd();
  // The run quits: the level and its Characters go, the totals grow.
  played = false;
  game = RunGameFigures{};
  game.shots = 2;
  game.physicsSteps = 120;
  RunSummary_FrameBegin();
  RunSummary_FrameEnd();
  // Taking the figures again moves the totals to 2 shots and 120 steps, but must not overwrite the
  // Characters with the zeros of the unloaded level.
  RunSummary_TakeGameFigures();
  const RunGameFigures f = RunSummary_GameFigures();
  EXPECT_EQ(f.charactersAlive, 3u);
  EXPECT_EQ(f.charactersDead, 1u);
  EXPECT_EQ(f.shots, 2u);
  EXPECT_EQ(f.physicsSteps, 120u);
  // Statics outlive the test body, so a repeat in the same process needs the starting values put
  // back.
  played = true;
  game = RunGameFigures{};
}

TEST_F(RunSummaryTest, PrintsOneBlockWithTheGameFigures) {
  static const RunSummaryServices services = {nullptr, [](RunGameFigures* f) {
                                                 f->charactersAlive = 4;
                                                 f->charactersDead = 1;
                                                 f->shots = 12;
                                                 f->hits = 5;
                                                 f->kills = 1;
                                                 f->physicsSteps = 292;
                                               }};
  // 1.2 ms and 3.0 ms give a mean of 2.1 ms; with two frames the nearest rank for 99 percent is
  // the second, 3.0 ms.
  RunSummary_RecordFrame(0.0012, true);
  RunSummary_RecordFrame(0.0030, false);
  RunSummary_Print();  // before the figures are taken: zeros
  EXPECT_EQ(Ring()[3], "Run summary: Characters 0 alive, 0 dead");
  ClearRing();
  RunSummaryServices_Install(&services);
  RunSummary_TakeGameFigures();
  RunSummaryServices_Install(nullptr);  // the figures were taken; they stay
  RunSummary_Print();
  const std::vector<std::string> lines = Ring();
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "Run summary: 2 frames run, 1 played");
  EXPECT_EQ(lines[1], "Run summary: frame work mean 2.100 ms, 99th percentile 3.000 ms, worst 3.000 ms");
  // CPU time and memory differ from run to run, so only the start of the line and its unit are
  // compared. rfind with position 0 tests for a prefix.
  EXPECT_EQ(lines[2].rfind("Run summary: process CPU ", 0), 0u) << lines[2];
  EXPECT_NE(lines[2].find(" KiB"), std::string::npos) << lines[2];
  EXPECT_EQ(lines[3], "Run summary: Characters 4 alive, 1 dead");
  EXPECT_EQ(lines[4], "Run summary: 12 shots fired, 5 hits, 1 kills");
  EXPECT_EQ(lines[5], "Run summary: 292 physics steps");
  // No frame went through the shell's frame calls: no stage was timed.
  EXPECT_EQ(lines[6],
            "Stage times: physics 0.000, entities 0.000, AI 0.000, animation 0.000, occlusion 0.000, "
            "render submission 0.000 ms");
  // The task system's counters as they stand.
  const TaskSystemCounters t = TaskSystem_Counters();
  // The expected line is built from the live counters, since earlier tests in the process may have
  // raised them. It matches as long as no task runs between the print and this reading.
  char tasks[256];
  std::snprintf(tasks, sizeof(tasks),
                "Task system: %llu jobs, %llu entries posted, %llu run by workers, %llu taken back, %llu wake-ups, "
                "%llu sleeps",
                (unsigned long long)t.jobs, (unsigned long long)t.entriesPosted, (unsigned long long)t.entriesRun,
                (unsigned long long)t.entriesTakenBack, (unsigned long long)t.wakeups, (unsigned long long)t.sleeps);
  EXPECT_EQ(lines[7], tasks);
}
}  // namespace
