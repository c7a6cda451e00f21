/*
 * Drives the loader's queue with small files written to a test folder and checks its states,
 * results, progress and threads. A load goes from Loader_Start through repeated Loader_Update
 * calls to waiting for the user, then to finished, with a page-closing state in between when a
 * loading page is open. FogProbe is installed as the chunk handler and shows which chunks arrived,
 * in what order and on which thread; its semaphores can hold the loading thread at a known point.
 * The last tests cover the scoped service install and the resource contexts that decide when
 * loaded objects are freed.
 */
#include "resources/async_loader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/console.h"
#include "app/files.h"
#include "foundation/containers/resource_registry.h"
#include "foundation/tasks/semaphore.h"
#include "foundation/tasks/thread.h"
#include "foundation/time/clock.h"
#include "foundation/text/utf8.h"
#include "resources/chunk_dispatcher.h"
#include "resources/loader_services.h"
#include "resources/res_file.h"
#include "resources/resource_context.h"
#include "tools/chunk_builder.h"
#include "tools/testsupport/scoped_install.h"
#include "tools/testsupport/test_roots.h"

namespace {

// Receives "FOG " chunks: records each id with the file's base name, the
// restricted flag and the thread, and can block or slow down.
class FogProbe : public ChunkHandler {
 public:
  // One handled chunk. The restricted flag and the base name are global loader state, so they are
  // captured while the chunk is being handled.
  struct Seen {
    uint32_t id;
    std::string base;
    bool restricted;
    std::thread::id thread;
  };
  // Runs on whichever thread does the loading, which may be two threads at once when a loading
  // screen is opened during a load.
  bool HandleChunk(const ChunkHeader&, ChunkReader* s) override {
    Seen e{0, Loader_CurrentBaseName() ? Loader_CurrentBaseName() : "(none)", Resource_RestrictedLoad(),
           std::this_thread::get_id()};
    ChunkReader_ReadU32(s, &e.id);
    {
      std::lock_guard<std::mutex> g(lock);
      seen.push_back(e);
    }
    // Blocks on the first recorded chunk only, so later chunks pass even while the gate is set.
    // The wait happens after the lock is released; otherwise Count and a second loading thread
    // would hang with it.
    if (gate && seen.size() == 1) {
      Semaphore_Signal(&entered);
      Semaphore_Wait(gate);
    }
    // Stretches the load so that the main thread gets updates in while files are still being read.
    if (sleepSeconds > 0) Thread_SleepSeconds(sleepSeconds);
    return true;
  }
  // Takes the lock because it is called while loading threads may be adding entries. The tests
  // read the list directly once a load has ended.
  size_t Count() {
    std::lock_guard<std::mutex> g(lock);
    return seen.size();
  }
  std::mutex lock;
  std::vector<Seen> seen;
  // Belongs to the test that sets it; null means that chunks are not held.
  Semaphore* gate = nullptr;
  // Signalled when the first chunk is held, which tells the test that the loading thread is inside
  // the file.
  Semaphore entered{0};
  float sleepSeconds = 0;
};

std::vector<uint8_t> FogFile(uint32_t firstId, uint32_t count) {
  ChunkBuilder b;
  b.FileHeader();
  // Ids count up from firstId, so FogFile(10, 2) gives 10 and 11 and an id shows which file it
  // came from. The 64 zero bytes are left unread by the probe.
  for (uint32_t i = 0; i < count; i++) b.Begin("FOG ", 1).U32(firstId + i).Zeros(64).End();
  b.EndMarker();
  return b.Take();
}

std::vector<std::string> RingLines() {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < Console_RingLineCount(); i++) {
    char buf[512];
    // The returned length is used to build the string, so the text does not depend on a terminator
    // in the buffer.
    uint32_t n = Wide_ToUtf8(Console_RingLine(i), buf, sizeof(buf));
    out.emplace_back(buf, n);
  }
  return out;
}

// Matches part of a line, so a test can look for a path or phrase without knowing the rest of the
// message.
bool RingHas(const std::string& part) {
  for (const std::string& l : RingLines())
    if (l.find(part) != std::string::npos) return true;
  return false;
}

class LoaderTest : public RootedTest {
 protected:
  // The probe is installed after the dispatcher reset, which would remove it. A failed ASSERT here
  // keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(Files_SetWorkingFolder());
    Console_Init();
    ChunkDispatcher_Reset();
    ChunkDispatcher_Install(ChunkTag("FOG "), &probe);
    ResourceContext_InitAll();
  }
  // The loader is reset first, while the probe and the console it may still use are in place.
  void TearDown() override {
    Loader_Reset();
    ChunkDispatcher_Reset();
    Console_Shutdown();
    // Checked after every test of this fixture, so a file left open by a failed, cancelled or
    // refused load is noticed.
    EXPECT_EQ(ResFile_OpenCount(), 0);
  }
  void Write(const std::string& rel, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(roots.WriteGameFile(rel, bytes.data(), bytes.size()));
  }
  // Updates until the state leaves loading (bounded).
  static void RunLoad(std::vector<float>* progress = nullptr) {
    // The bound turns a load that does not end into a failure instead of a hang. Progress is taken
    // after each update, including the one that ends the load, so the last value is the final one.
    for (int i = 0; i < 2000 && Loader_GetState() == kLoaderLoading; i++) {
      Loader_Update();
      if (progress) progress->push_back(Loader_Progress());
    }
    ASSERT_NE(Loader_GetState(), kLoaderLoading);
  }
  FogProbe probe;
};

// An empty queue still passes through the loading state and does not count as finished until the
// user is ready.
TEST_F(LoaderTest, EmptyQueueFinishesAndWaitsForTheUser) {
  Loader_Init();
  Loader_Start(kResourceContextDefault, 1);
  EXPECT_EQ(Loader_GetState(), kLoaderLoading);
  EXPECT_FALSE(Loader_IsIdle());
  RunLoad();
  EXPECT_EQ(Loader_GetState(), kLoaderWaitingForUser);
  EXPECT_FLOAT_EQ(Loader_Progress(), 1.0f);

  uint8_t ok = 0;
  std::vector<std::string> lines;
  // The console takes a plain function pointer, so the lambda captures nothing and gets the line
  // list through the context argument.
  auto capture = [](const char16_t* line, void* ctx) {
    char buf[256];
    uint32_t n = Wide_ToUtf8(line, buf, sizeof(buf));
    static_cast<std::vector<std::string>*>(ctx)->emplace_back(buf, n);
  };
  // Without a value the command prints the variable; with one, as below, it sets it.
  Console_Execute(u"Load.SetReadyToContinue", 0, 0, &ok, capture, kConsoleSourceProgram, &lines);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "UserReadyToContinue: FALSE");
  // An update alone does not leave the waiting state while the flag is false.
  Loader_Update();
  EXPECT_EQ(Loader_GetState(), kLoaderWaitingForUser);
  Console_Execute(u"Load.SetReadyToContinue 1", 0, 0, &ok, nullptr, kConsoleSourceProgram);
  EXPECT_EQ(ok, 1);
  Loader_Update();
  EXPECT_EQ(Loader_GetState(), kLoaderFinished);
  EXPECT_TRUE(Loader_IsIdle());
  // The published variables are read-only from text.
  Console_Execute(u"Load.Progress 0.5", 0, 0, &ok, nullptr, kConsoleSourceProgram);
  EXPECT_FLOAT_EQ(Loader_Progress(), 1.0f);
}

// Chunks read on the loader thread while the main thread's frames run: the
// thread reads the frame clock as it stood when its load started, and a
// finish step runs once, on the main thread, when the load ends. (The thread
// checker reports the loader reading the clock the frames write otherwise.)
TEST_F(LoaderTest, TheLoaderThreadReadsTheClockOfItsStartAndFinishStepsRunOnTheMainThread) {
  struct Stamps : ChunkHandler {
    bool HandleChunk(const ChunkHeader&, ChunkReader*) override {
      times.push_back(GameClock_Time());
      frames.push_back(FrameClock_Get().frameCounter);
      // With 30 chunks this keeps the loader busy for at least 60 ms, so the main thread's clock
      // moves on several times during the load.
      Thread_SleepSeconds(0.002f);
      return true;
    }
    std::vector<float> times;
    std::vector<uint32_t> frames;
  } stamps;
  ChunkDispatcher_Install(ChunkTag("FOG "), &stamps);
  // The finish step is a plain function pointer and cannot capture, so its results go to statics.
  // They are reset below in case the test is run again in the same process.
  static std::thread::id ranOn;
  static int runs;
  ranOn = {};
  runs = 0;
  void (*step)() = [] {
    ranOn = std::this_thread::get_id();
    ++runs;
  };
  ASSERT_TRUE(Loader_AddFinishStep(step));
  ASSERT_TRUE(Loader_AddFinishStep(step)) << "kept once";
  Write("Envs/Stamps.pc", FogFile(1, 30));
  Time_Init();
  Time_EndFrame();
  Loader_Init();
  // The second load begins at a later time, which shows that the clock is taken anew at each start
  // and not once for the loader.
  for (int load = 0; load < 2; ++load) {
    ASSERT_TRUE(Loader_AddFile("Envs\\Stamps.pc", nullptr));
    stamps.times.clear();
    stamps.frames.clear();
    // Read just before the start, after the frames of the previous load, so these are the values
    // the loader thread should keep seeing.
    const float started = GameClock_Time();
    const uint32_t frame = FrameClock_Get().frameCounter;
    Loader_Start(kResourceContextDefault, 1);
    for (int i = 0; i < 2000 && Loader_GetState() == kLoaderLoading; i++) {
      // Advances the frame clock while the loader thread is reading chunks, which is the situation
      // under test.
      Time_EndFrame();
      Loader_Update();
    }
    ASSERT_EQ(Loader_Request(0)->result, 1);
    ASSERT_EQ(stamps.times.size(), 30u);
    for (size_t i = 0; i < stamps.times.size(); ++i) {
      EXPECT_EQ(stamps.times[i], started) << load << " " << i;
      EXPECT_EQ(stamps.frames[i], frame) << load << " " << i;
    }
    EXPECT_GT(FrameClock_Get().frameCounter, frame + 2) << "frames ran meanwhile";
    EXPECT_EQ(runs, 1) << "the step runs at the first load's end only";
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    // Removed after the first load, so the run count must still be 1 at the end of the second.
    Loader_RemoveFinishStep(step);
    // The load ended waiting for the user; the loader is made idle before its queue is emptied and
    // used again.
    Loader_SetIdle();
    Loader_ClearQueue();
  }
  Time_Init();
}

TEST_F(LoaderTest, MissingFileFailsAndTheQueueGoesOn) {
  Write("Envs/Good.pc", FogFile(1, 3));
  Loader_Init();
  uint8_t digest[16] = {};
  // This file is not written, so opening it fails. The next request must still be loaded.
  ASSERT_TRUE(Loader_AddFile("Envs\\Missing.pc", nullptr));
  ASSERT_TRUE(Loader_AddFile("Envs\\Good.pc", digest));
  Loader_Start(kResourceContextDefault, 1);
  RunLoad();
  EXPECT_EQ(Loader_Request(0)->result, 0);
  EXPECT_EQ(Loader_Request(1)->result, 1);
  EXPECT_EQ(probe.Count(), 3u);
  EXPECT_TRUE(RingHas("Envs\\Missing.pc"));
  bool anyDigest = false;
  // Checks only that something was written to the buffer passed with the request, not which digest
  // it is.
  for (uint8_t b : digest) anyDigest |= b != 0;
  EXPECT_TRUE(anyDigest);
  // The base name has no folder or extension and is in lower case.
  EXPECT_EQ(probe.seen[0].base, "good");
}

TEST_F(LoaderTest, QueueRefusesWhatItCannotHold) {
  Loader_Init();
  // As many characters as the path buffer has bytes, which leaves no room for the terminator.
  std::string tooLong(kLoaderPathSize, 'a');
  EXPECT_FALSE(Loader_AddFile(tooLong.c_str(), nullptr));
  EXPECT_FALSE(Loader_AddFile("", nullptr));
  EXPECT_FALSE(Loader_AddFile(nullptr, nullptr));
  // The same path is accepted again and again, so the queue does not merge duplicates.
  for (uint32_t i = 0; i < kLoaderQueueSize; i++) EXPECT_TRUE(Loader_AddFile("Envs\\X.pc", nullptr));
  EXPECT_FALSE(Loader_AddFile("Envs\\Y.pc", nullptr));
  struct Step : LoadStep {
    void Load() override {}
  };
  // Ownership passes with the call even when the queue is full, so the caller must not delete the
  // step.
  EXPECT_FALSE(Loader_AddCustom(new Step));  // refused and deleted
  EXPECT_EQ(Loader_QueueCount(), kLoaderQueueSize);
  Loader_ClearQueue();
  EXPECT_EQ(Loader_QueueCount(), 0u);
}

// When a file with the extension "ent" lies beside the level, the level itself is loaded
// restricted and the companion follows unrestricted. Without one, the level is loaded alone and
// unrestricted.
TEST_F(LoaderTest, LevelWithEntCompanionLoadsRestrictedThenTheCompanion) {
  Write("Envs/Farm.pc", FogFile(10, 2));
  Write("Envs/Farm.ent", FogFile(20, 2));
  Write("Envs/Town.pc", FogFile(30, 1));
  Loader_Init();
  ASSERT_TRUE(Loader_AddLevelFile("Envs\\Farm.pc"));
  ASSERT_EQ(Loader_QueueCount(), 2u);
  EXPECT_EQ(Loader_Request(0)->restricted, 1);
  EXPECT_STREQ(Loader_Request(1)->path, "Envs\\Farm.ent");
  EXPECT_EQ(Loader_Request(1)->restricted, 0);
  ASSERT_TRUE(Loader_AddLevelFile("Envs\\Town.pc"));  // no companion
  ASSERT_EQ(Loader_QueueCount(), 3u);
  EXPECT_EQ(Loader_Request(2)->restricted, 0);
  Loader_Start(kResourceContextDefault, 1);
  RunLoad();
  ASSERT_EQ(probe.seen.size(), 5u);
  for (int i = 0; i < 2; i++) {
    EXPECT_TRUE(probe.seen[i].restricted);
    EXPECT_EQ(probe.seen[i].base, "farm");
  }
  for (int i = 2; i < 5; i++) EXPECT_FALSE(probe.seen[i].restricted);
  // The flag is global, so it has to be off again once the restricted file is done, or later loads
  // would be restricted too.
  EXPECT_FALSE(Resource_RestrictedLoad());
  bool anyDigest = false;
  for (int i = 0; i < 16; i++) anyDigest |= Loader_LevelDigest()[i] != 0;
  EXPECT_TRUE(anyDigest);
}

// While the restriction is on, a guid is allowed from 950000 up to but not including 990000. While
// it is off, the same guids all pass.
TEST(EntityRestrictedLoad, GuidWindowBoundaries) {
  struct {
    uint32_t guid;
    bool allowed;
  } cases[] = {{949999, false}, {950000, true}, {989999, true}, {990000, false}, {0, false}, {999, false}};
  Resource_SetRestrictedLoad(true);
  for (auto c : cases) EXPECT_EQ(EntityRestrictedLoad_AllowsGuid(c.guid), c.allowed) << c.guid;
  // Also puts the global flag back for the tests that follow, since this test has no fixture to do
  // so.
  Resource_SetRestrictedLoad(false);
  for (auto c : cases) EXPECT_TRUE(EntityRestrictedLoad_AllowsGuid(c.guid)) << c.guid;
}

TEST_F(LoaderTest, CancelStopsMidFileAndKeepsEarlierResults) {
  Write("Envs/Big.pc", FogFile(1, 50));
  Write("Envs/Next.pc", FogFile(100, 2));
  Semaphore gate(0);
  probe.gate = &gate;
  Loader_Init();
  Loader_AddFile("Envs\\Big.pc", nullptr);
  Loader_AddFile("Envs\\Next.pc", nullptr);
  Loader_Start(kResourceContextDefault, 1);
  Semaphore_Wait(&probe.entered);  // the loader thread is inside the first chunk
  // Requested while the loader thread is held in the first of 50 chunks, so the request is already
  // there when the gate opens and the thread goes on.
  Loader_RequestCancel();
  Semaphore_Signal(&gate);
  Loader_Cancel();
  EXPECT_NE(Loader_GetState(), kLoaderLoading);
  EXPECT_LT(probe.Count(), 50u);
  for (const auto& s : probe.seen) EXPECT_LT(s.id, 100u);  // the next file never started
  // A file that was read only in part counts as failed, the same as one that was not started.
  EXPECT_EQ(Loader_Request(0)->result, 0);
  EXPECT_EQ(Loader_Request(1)->result, 0);
  EXPECT_TRUE(RingHas("Load: cancelled"));
  // The next load is not affected by the earlier cancel.
  Loader_ClearQueue();
  // The gate is a local of this test, so the probe is told to forget it before the next load.
  probe.gate = nullptr;
  Loader_AddFile("Envs\\Next.pc", nullptr);
  Loader_Start(kResourceContextDefault, 1);
  RunLoad();
  EXPECT_EQ(Loader_Request(0)->result, 1);
}

// A loading screen loaded from a third thread does not wait for the loader
// thread, even while that thread is held inside a file.
struct ThirdThreadLoad {
  // Signalled after result is written, so a thread that has waited on it can read the result.
  Semaphore done{0};
  bool result = false;
};

// The argument points into the caller's stack frame, so the caller has to wait for the signal
// before it returns.
void LoadScreenOnThirdThread(void* arg) {
  ThirdThreadLoad* load = static_cast<ThirdThreadLoad*>(arg);
  load->result = Loader_OpenLoadingScreen("GUIMenu\\Legal.gui", 0, false);
  Semaphore_Signal(&load->done);
}

TEST_F(LoaderTest, AThirdThreadLoadsWhileTheLoaderThreadIsInsideAFile) {
  Write("Envs/Big.pc", FogFile(1, 5));
  Write("GUIMenu/Legal.gui", FogFile(500, 3));
  Semaphore gate(0);
  probe.gate = &gate;
  Loader_Init();
  Loader_AddFile("Envs\\Big.pc", nullptr);
  Loader_Start(kResourceContextDefault, 1);
  Semaphore_Wait(&probe.entered);  // the loader thread is held inside its first chunk
  ThirdThreadLoad load;
  Thread_StartNamed("Load legal screen", &LoadScreenOnThirdThread, &load);
  Semaphore_Wait(&load.done);  // a wait on the loader thread would hang here
  EXPECT_TRUE(load.result);
  // The screen's chunks pass the gate because the probe holds only the first recorded chunk.
  EXPECT_EQ(probe.Count(), 4u);  // the loader's first chunk and the screen's three
  Semaphore_Signal(&gate);
  RunLoad();
  EXPECT_EQ(Loader_Request(0)->result, 1);
  // Five chunks from the big file and three from the screen: neither load disturbed the other.
  EXPECT_EQ(probe.Count(), 8u);
  std::vector<uint32_t> screen;
  // The ids from 500 up are the screen's, and they must have arrived complete and in order.
  for (const auto& s : probe.seen)
    if (s.id >= 500) screen.push_back(s.id);
  EXPECT_EQ(screen, (std::vector<uint32_t>{500, 501, 502}));
  ResourceContext_Release(kResourceContextLoadingScreen);
}

TEST_F(LoaderTest, ProgressBySizeIsMonotoneWithinZeroAndOne) {
  Write("Envs/A.pc", FogFile(1, 20));
  Write("Envs/B.pc", FogFile(100, 40));
  probe.sleepSeconds = 0.001f;
  Loader_Init();
  Loader_SetProgressBySize(true);
  Loader_AddFile("Envs\\A.pc", nullptr);
  // A file that cannot be read sits between two good ones, so progress must neither fall back at
  // that point nor stop short of 1.
  Loader_AddFile("Envs\\Missing.pc", nullptr);
  Loader_AddFile("Envs\\B.pc", nullptr);
  Loader_Start(kResourceContextDefault, 1);
  std::vector<float> progress;
  RunLoad(&progress);
  ASSERT_FALSE(progress.empty());
  for (size_t i = 0; i < progress.size(); i++) {
    EXPECT_TRUE(progress[i] >= 0.0f && progress[i] <= 1.0f) << progress[i];
    if (i) {
      EXPECT_GE(progress[i], progress[i - 1]);
    }
  }
  // RunLoad stores a value after the update that ends the load, so the last entry is the finished
  // progress.
  EXPECT_FLOAT_EQ(progress.back(), 1.0f);
  bool between = false;
  for (float p : progress) between |= p > 0.0f && p < 1.0f;
  EXPECT_TRUE(between);  // published while the files were read
}

// Neither file exists, so the sizes add up to 0 and a plain division by the sum would give NaN.
TEST_F(LoaderTest, ProgressWithAZeroSizeSumStaysFinite) {
  Loader_Init();
  Loader_SetProgressBySize(true);
  Loader_AddFile("Envs\\Missing1.pc", nullptr);
  Loader_AddFile("Envs\\Missing2.pc", nullptr);
  Loader_Start(kResourceContextDefault, 1);
  std::vector<float> progress;
  RunLoad(&progress);
  for (float p : progress) EXPECT_TRUE(std::isfinite(p) && p >= 0.0f && p <= 1.0f) << p;
  EXPECT_FLOAT_EQ(Loader_Progress(), 1.0f);
}

TEST_F(LoaderTest, WithoutAThreadTheMainThreadLoads) {
  Write("Envs/A.pc", FogFile(1, 2));
  // False starts the loader without its own thread, so the work happens inside Loader_Update on
  // the calling thread.
  Loader_Init(false);
  EXPECT_FALSE(Thread_IsRunning("Orvex_AsyncLoader Thread"));
  Loader_AddFile("Envs\\A.pc", nullptr);
  Loader_Start(kResourceContextDefault, 1);
  // A single update reads the whole file, and it takes a further one for the state to leave
  // loading.
  Loader_Update();
  ASSERT_EQ(probe.seen.size(), 2u);
  EXPECT_EQ(probe.seen[0].thread, std::this_thread::get_id());
  Loader_Update();
  EXPECT_EQ(Loader_GetState(), kLoaderWaitingForUser);
}

TEST_F(LoaderTest, LightingMismatchIsReportedAndClearedPerLoad) {
  // A custom step that raises the flag from inside the load, as a loader would on finding
  // mismatched data.
  struct Mismatch : LoadStep {
    void Load() override { Loader_SetLightingMismatch(); }
  };
  Loader_Init();
  Loader_AddCustom(new Mismatch);
  Loader_Start(kResourceContextDefault, 1);
  RunLoad();
  EXPECT_EQ(Loader_GetState(), kLoaderWaitingForUser);  // the load still finishes
  EXPECT_TRUE(Loader_LightingMismatch());
  EXPECT_TRUE(RingHas("lighting data does not match"));
  EXPECT_EQ(Loader_Request(0)->result, 1);
  // The second load has an empty queue, so nothing raises the flag again and it reads false, which
  // shows that it does not carry over.
  Loader_ClearQueue();
  Loader_Start(kResourceContextDefault, 1);
  RunLoad();
  EXPECT_FALSE(Loader_LightingMismatch());
}

// A GUI double: one loaded page that closes over two updates.
class PageDouble : public LoaderServices {
 public:
  uint32_t PageCount() override { return 1; }
  uint32_t PageIdAt(uint32_t) override { return 77; }
  bool PageExists(uint32_t id) override { return id == 77; }
  bool OpenPage(uint32_t id) override {
    opened.push_back(id);
    return true;
  }
  void ClosePage(uint32_t id, bool immediate) override {
    closed.push_back(id);
    // A page closed normally reports closing for two polls; an immediate close reports none.
    closingFor = immediate ? 0 : 2;
  }
  // Counts down as it is polled: 2 gives true, 1 gives true, 0 gives false. The first test keeps
  // the counter from going below 0.
  bool IsPageClosing(uint32_t) override { return closingFor > 0 && closingFor-- > 0; }
  void UpdateMenus() override { menuUpdates++; }
  void UpdateInput() override { inputUpdates++; }
  void RebuildTextureIndex() override { rebuilds++; }
  void ReleaseTextureGroup(uint32_t g) override { releasedGroups.push_back(g); }
  std::vector<uint32_t> opened, closed, releasedGroups;
  int closingFor = 0, menuUpdates = 0, inputUpdates = 0, rebuilds = 0;
};

TEST_F(LoaderTest, LoadingPageRunsThroughCloseToFinished) {
  PageDouble gui;
  // Declared after the double, so it is destroyed first and the old services are back before the
  // double goes away.
  ScopedInstall<LoaderServices> install{&LoaderServices_Get, &LoaderServices_Install, &gui};
  Loader_Init();
  // Neither an unknown page id nor a missing file opens a screen, and both report false.
  EXPECT_FALSE(Loader_OpenLoadingScreen(nullptr, 12, true));  // no such page
  EXPECT_FALSE(Loader_OpenLoadingScreen("Gui\\Missing.pc", 0, true));
  ASSERT_TRUE(Loader_OpenLoadingScreen(nullptr, 77, true));
  EXPECT_EQ(gui.opened, (std::vector<uint32_t>{77}));
  Loader_Start(kResourceContextDefault, 1);
  RunLoad();
  // The menus and the input are kept running while the load is in progress.
  EXPECT_GT(gui.menuUpdates, 0);
  EXPECT_GT(gui.inputUpdates, 0);
  Loader_SetReadyToContinue(true);
  // With a page open, the user's go-ahead leads to closing the page first, not straight to
  // finished as in the test with the empty queue.
  Loader_Update();
  EXPECT_EQ(Loader_GetState(), kLoaderClosingPage);
  EXPECT_EQ(gui.closed, (std::vector<uint32_t>{77}));
  // The double stays closing for two polls, so five updates are enough and the loop cannot hang.
  for (int i = 0; i < 5 && Loader_GetState() == kLoaderClosingPage; i++) Loader_Update();
  EXPECT_EQ(Loader_GetState(), kLoaderFinished);
  Loader_CloseLoadingPages();
}

// The scoped install the tests use: each guard puts back what it found, the
// inner one first, so the seam ends as the test found it.
TEST_F(LoaderTest, ScopedInstallsPutBackWhatTheyFound) {
  // Remembered rather than assumed to be null, because the test checks that the same pointer comes
  // back.
  LoaderServices* before = LoaderServices_Get();
  PageDouble outer, inner;
  {
    ScopedInstall<LoaderServices> first{&LoaderServices_Get, &LoaderServices_Install, &outer};
    EXPECT_EQ(LoaderServices_Get(), &outer);
    {
      ScopedInstall<LoaderServices> second{&LoaderServices_Get, &LoaderServices_Install, &inner};
      EXPECT_EQ(LoaderServices_Get(), &inner);
    }
    EXPECT_EQ(LoaderServices_Get(), &outer);
  }
  EXPECT_EQ(LoaderServices_Get(), before);
}

// The registered objects are plain counters, so destroying one just adds 1 to it and the tests can
// see how often that happened.
void CountDestroy(void* object) { ++*static_cast<int*>(object); }

TEST_F(LoaderTest, ReleasingAContextFreesWhatOnlyItHeld) {
  PageDouble services;
  ScopedInstall<LoaderServices> install{&LoaderServices_Get, &LoaderServices_Install, &services};
  static ResourceRegistryTable<8> registry(&CountDestroy);
  int sharedGone = 0, levelGone = 0;
  ResourceContext_InitAll();
  EXPECT_EQ(ResourceContext_Current(), 0);
  EXPECT_EQ(ResourceContext_TextureGroup(), 1u);
  // The current context becomes a holder of what is inserted, and at this point that is context 0.
  ResourceRegistry_Insert(&registry, 1, &sharedGone);  // held by the default context

  ASSERT_TRUE(ResourceContext_Create(0x1234, 0, 3));
  EXPECT_EQ(ResourceContext_Current(), 1);
  EXPECT_EQ(ResourceContext_TextureGroup(), 3u);
  // The same key inserted under context 1 adds a holder rather than a second object.
  ResourceRegistry_Insert(&registry, 1, &sharedGone);  // now held by both
  ResourceRegistry_Insert(&registry, 2, &levelGone);
  EXPECT_TRUE(ResourceContext_Create(0x1234, 0, 3));  // no second entry
  EXPECT_EQ(ResourceContext_Find(0x1234), 1);

  // Key 2 was held by this context alone and is destroyed. Key 1 is still held by context 0 and
  // stays.
  ASSERT_TRUE(ResourceContext_Release(0x1234));
  EXPECT_EQ(levelGone, 1);
  EXPECT_EQ(sharedGone, 0);
  // The released context was the current one, so no context is current until another is chosen or
  // created.
  EXPECT_EQ(ResourceContext_Current(), -1);
  EXPECT_EQ(services.releasedGroups, (std::vector<uint32_t>{3}));
  EXPECT_FALSE(ResourceContext_Release(0x1234));

  // Starts at 1 because the default context keeps its slot, so these fill the rest of the table.
  for (uint32_t k = 1; k < kResourceContextCount; k++) EXPECT_TRUE(ResourceContext_Create(0x9000 + k, 0, 1));
  EXPECT_FALSE(ResourceContext_Create(0xABCD, 0, 1));  // full
  EXPECT_FALSE(ResourceContext_Create(0, 0, 1));
  // The registry is static but points at counters on this stack frame, so it is emptied before
  // they go out of scope.
  ResourceRegistry_Clear(&registry);
  ResourceContext_InitAll();
}

}  // namespace
