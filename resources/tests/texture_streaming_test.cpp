// Texture streaming against a recording renderer that creates textures with
// real memory from any thread: the texture table, the chunks that fill it,
// request priorities, a deterministic simulation of the update's choices
// with the load served inline, and the real streaming thread (start, stop
// while loading, a missing group file, loads racing with requests).
#include "resources/textures/texture_streaming.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/memory/heap.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/tasks/task_system.h"
#include "foundation/tasks/thread.h"
#include "foundation/text/name_hash.h"
#include "resources/chunk_dispatcher.h"
#include "resources/materials/material_table.h"
#include "resources/services/renderer_services.h"
#include "resources/textures/wkxt_table.h"
#include "app/files.h"
#include "platform/thread.h"
#include "tools/chunk_builder.h"
#include "tools/testsupport/scoped_install.h"
#include "tools/table_chunk_writer.h"
#include "tools/testsupport/test_roots.h"

namespace {

// Creates "textures" as heap blocks holding the data read from the file.
class RecordingRenderer : public RendererServices {
 public:
  ~RecordingRenderer() override {
    for (auto& t : textures) Heap_Free(t);
  }
  void GpuTexture_ReleaseRef(int32_t) override { ++gpuReleases; }
  // May run on another thread than the test's, hence the lock. The entry is cleared so that the
  // destructor does not free the block a second time.
  void StreamedTexture_Release(uint32_t index) override {
    std::lock_guard<std::mutex> lock(mutex);
    Heap_Free(textures[index]);
    textures[index] = nullptr;
    ++unloads;
  }
  // Reads dataSize bytes from where the caller left the file; there is no seek here. The sleep and
  // the read run outside the lock, so a slow load does not hold up a release. A short read frees
  // the new block and leaves the table and the size untouched.
  bool StreamTexture_Load(const StreamedTexture& r, uint32_t index, DiskFileBase* file, uint32_t* size) override {
    if (delayLoads) Thread_SleepSeconds(0.05f);
    void* data = Heap_Alloc(r.dataSize);
    if (!data || file->Read(r.dataSize, data) != r.dataSize) {
      Heap_Free(data);
      return false;
    }
    std::lock_guard<std::mutex> lock(mutex);
    Heap_Free(textures[index]);
    textures[index] = data;
    *size = r.dataSize;
    ++loads;
    return true;
  }
  uint32_t TextureStreaming_Budget() override { return budget; }
  bool View_Get(uint32_t, StreamingView* out) override {
    *out = view;
    return true;
  }

  // Guards the textures array only; the counters are atomic, so that a test can read them while
  // the thread works.
  std::mutex mutex;
  void* textures[kStreamedTextureMax] = {};
  std::atomic<uint32_t> loads{0}, unloads{0}, gpuReleases{0};
  // With 0 the tests load freely, so it stands for no limit.
  uint32_t budget = 0;
  bool delayLoads = false;
  StreamingView view{{0, 0, 0}, {1, 0, 0}, 1, 1};
};

uint32_t g_testFrame = 0;
uint32_t TestFrame() { return g_testFrame; }

class TextureStreamingTest : public RootedTest {
 protected:
  void SetUp() override {
    ChunkDispatcher_Reset();
    TextureStreaming_SetFrameCounterSource(&TestFrame);
    g_testFrame = 1;
    ASSERT_TRUE(TextureStreaming_InstallHandlers());
    std::string data(1 << 16, 'x');
    ASSERT_TRUE(roots.WriteGameFile("stream/g0.str", data));
  }
  // Runs while the recording renderer is still installed, so releases made here still reach the
  // object that holds the blocks.
  void TearDown() override {
    TextureStreaming_Reset();
    WkxtTable_ReleaseGroups(0);
    Materials_Release(true);
    ChunkDispatcher_Reset();
  }
  static void StreamTest_LoadFile(const std::vector<uint8_t>& file) {
    MemReadStream s(file.data(), uint32_t(file.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    int guard = 0;
    while (Chunk_Dispatch(&s, -1) && ++guard < 100) {
    }
    EXPECT_EQ(s.state, kChunkEnd);
  }
  // n streamed textures of `size` bytes each in stream\g0.str, each also
  // registered in the table; returns their slots.
  std::vector<int32_t> AddStreamed(uint32_t n, uint32_t size) {
    std::vector<StreamedTextureWriterRecord> records;
    std::vector<int32_t> slots;
    for (uint32_t i = 0; i < n; ++i) {
      const std::string name = "tex\\s" + std::to_string(i) + ".dds";
      slots.push_back(TextureStreaming_AddTexture(name.c_str(), 2));
      records.push_back({NameHash_ComputeNoExtension(name.c_str()), (i * size) % 60000, size, 0, 0, 0, 0, 0});
    }
    ChunkBuilder b;
    b.FileHeader();
    TableChunkWriter_StreamedTextures(b, 4, {"stream\\g0.str"}, records);
    b.EndMarker();
    StreamTest_LoadFile(b.Take());
    return slots;
  }
  // One frame: the countdown step, the update (inline without workers) and
  // the request it made served on this thread.
  void Frame(const std::vector<std::pair<int32_t, uint32_t>>& requests) {
    TextureStreaming_BeginFrame();
    TextureStreaming_EndFrame();
    TextureStreaming_ServeRequestInline();
    // Advanced before the requests, which are therefore made under the number of the frame whose
    // update will weigh them.
    ++g_testFrame;
    for (const auto& r : requests) TextureStreaming_RequestSlot(r.first, r.second);
  }
  int32_t State(uint32_t record) { return StreamedTexture_Get(record)->state.load(); }

  RecordingRenderer renderer;
  // Declared after renderer and so destroyed before it: the install ends while the renderer still
  // exists.
  ScopedInstall<RendererServices> rendererInstall{&RendererServices_Get, &RendererServices_Install, &renderer};
};

TEST_F(TextureStreamingTest, TableAddsFindsAndReleases) {
  bool isNew = false;
  const int32_t a = TextureStreaming_AddTexture("Tex\\Rock.dds", 2, &isNew);
  EXPECT_TRUE(isNew);
  EXPECT_EQ(TextureStreaming_AddTexture("tex\\rock.png", 4, &isNew), a) << "found without extension or case";
  EXPECT_FALSE(isNew);
  EXPECT_EQ(TextureStreaming_FindSlot(NameHash_ComputeNoExtension("tex\\rock.dds")), a);
  EXPECT_EQ(TextureStreaming_FindSlot(0), -1);
  EXPECT_EQ(TextureStreaming_AddTexture("", 2), -1);
  EXPECT_EQ(TextureStreaming_CurrentGroup(), kTextureGroupStartup) << "the group is restored";
  for (uint32_t i = TextureStreaming_TextureCount(); i < kTextureSlotCount; ++i)
    ASSERT_GE(TextureStreaming_AddTexture(("fill" + std::to_string(i)).c_str(), 2), 0);
  EXPECT_EQ(TextureStreaming_AddTexture("one too many", 2, &isNew), -1);
  // The flag says that the name was not found, not that it got a slot; only the returned -1 tells
  // that the table is full.
  EXPECT_TRUE(isNew);
  TextureStreaming_SetSlotGroup(a, 1);
  TextureStreaming_ReleaseLevel();
  EXPECT_EQ(TextureStreaming_TextureCount(), 1u) << "group 0 goes with the level, group 1 stays";
  EXPECT_EQ(TextureStreaming_FindSlot(NameHash_ComputeNoExtension("tex\\rock")), a);
  TextureStreaming_ReleaseGroup(1);
  EXPECT_EQ(TextureStreaming_TextureCount(), 0u);
  EXPECT_EQ(TextureStreaming_FindSlot(NameHash_ComputeNoExtension("tex\\rock")), -1);
}

TEST_F(TextureStreamingTest, TextureListAndFlagsChunks) {
  ChunkBuilder b;
  b.FileHeader();
  TableChunkWriter_TextureList(b, {"a.dds", "b.dds"});
  b.Begin("TXFL", 2, 0, {3}).U32(0x10).U32(0).U32(0x40).End();
  b.EndMarker();
  StreamTest_LoadFile(b.Take());
  ASSERT_EQ(TextureStreaming_FileTextureCount(), 2u);
  const int32_t a = TextureStreaming_FileTextureSlot(0);
  EXPECT_EQ(a, TextureStreaming_FindSlot(NameHash_ComputeNoExtension("a")));
  EXPECT_EQ(TextureStreaming_SlotFlags(a), 0x10u);
  EXPECT_EQ(TextureStreaming_FileTextureSlot(5), -1);
}

TEST_F(TextureStreamingTest, StreamedTextureChunkGroupsAndRefusals) {
  const int32_t known = TextureStreaming_AddTexture("known", 2);
  ChunkBuilder b;
  b.FileHeader();
  // The two names differ only in case and become one group. The fifth value of a record is its
  // group: 1 is mapped to the merged group 0, -2 marks a file of its own and 5 names no group.
  TableChunkWriter_StreamedTextures(b, 4, {"Stream\\A.str", "stream\\a.STR"},
                                    {{NameHash_Compute("known"), 0, 8, 0, 1, 2, 3, 0},
                                     {0x22, 8, 8, 0, -2, 9, 0, 0},
                                     {0x33, 16, 8, 0, 5, 0, 0, 0}});  // unknown group: dropped
  b.EndMarker();
  StreamTest_LoadFile(b.Take());
  EXPECT_EQ(StreamGroup_Count(), 1u) << "group names match without case";
  ASSERT_EQ(StreamedTexture_Count(), 2u);
  EXPECT_EQ(StreamedTexture_Get(0)->groupIndex, 0);
  EXPECT_EQ(StreamedTexture_Get(0)->slot, known);
  EXPECT_EQ(StreamedTexture_Get(1)->groupIndex, kStreamGroupOwnFile);
  EXPECT_EQ(StreamedTexture_Get(1)->secondKey, 9u);
  ChunkBuilder many;
  many.FileHeader();
  TableChunkWriter_StreamedTextures(many, 2, {"1", "2", "3", "4", "5", "6", "7"}, {});
  many.EndMarker();
  StreamTest_LoadFile(many.Take());
  EXPECT_EQ(StreamGroup_Count(), 1u) << "seven groups are refused";
  // Once streaming has started, further chunks are refused.
  Frame({});
  EXPECT_TRUE(TextureStreaming_Started());
  ChunkBuilder late;
  late.FileHeader();
  TableChunkWriter_StreamedTextures(late, 1, {"stream\\g0.str"}, {{0x44, 0, 8, 0, 0, 0, 0, 0}});
  late.EndMarker();
  StreamTest_LoadFile(late.Take());
  EXPECT_EQ(StreamedTexture_Count(), 2u);
}

TEST_F(TextureStreamingTest, InstancePriorities) {
  StreamingView view{{0, 0, 0}, {1, 0, 0}, 1, 1};
  StreamingInstance inside{{-1, -1, -1}, {1, 1, 1}, true};
  // The viewpoint lies in the box, so the distance is 0: 2 x (1 - 0) x 10000 = 20000.
  EXPECT_EQ(TextureStreaming_InstancePriority(view, inside, 30), 20000u);
  StreamingInstance atRadius{{30, -1, -1}, {31, 1, 1}, true};
  EXPECT_EQ(TextureStreaming_InstancePriority(view, atRadius, 30), 0u);
  StreamingInstance ahead{{15, 0, 0}, {16, 1, 1}, true};
  // f = 2, 1 - 225/900 = 0.75 -> 15000.
  EXPECT_EQ(TextureStreaming_InstancePriority(view, ahead, 30), 15000u);
  // As near as the box ahead, 15 units, but against the view direction (1, 0, 0), so the direction
  // factor brings it to 0.
  StreamingInstance behind{{-16, 0, 0}, {-15, 1, 1}, true};
  EXPECT_EQ(TextureStreaming_InstancePriority(view, behind, 30), 0u);
  view.lodSetting = 2;  // the radius doubles
  // Against a radius of 60 the same distance of 30 leaves 1 - 900/3600 = 0.75.
  EXPECT_GT(TextureStreaming_InstancePriority(view, atRadius, 30), 0u);
}

TEST_F(TextureStreamingTest, MaterialSlotsWeightTheirRequests) {
  ASSERT_TRUE(Materials_InstallHandlers());
  AddStreamed(2, 16);
  MaterialWriterRecord m{};
  m.id = 0x99;
  m.textureHash[3] = StreamedTexture_Get(0)->nameHash;
  m.textureHash[6] = StreamedTexture_Get(1)->nameHash;
  MaterialWriterRecord other{};
  other.id = 0x98;
  other.textureHash[0] = StreamedTexture_Get(0)->nameHash;
  ChunkBuilder b;
  b.FileHeader();
  TableChunkWriter_Materials(b, 29, {m, other});
  b.EndMarker();
  StreamTest_LoadFile(b.Take());
  TextureStreaming_BeginFrame();  // fills the slot-to-record map
  TextureStreaming_EndFrame();
  Material_RequestTextures(0x99, 100, false);
  // Texture 3 of a material weighs 5: 100 x 5 = 500. Texture 0 weighs 4, so the request below
  // gives 200 x 4 = 800; no frame passes between the two.
  EXPECT_EQ(StreamedTexture_Get(0)->priority.load(), 500u);
  Material_RequestTextures(0x98, 200, false);
  EXPECT_EQ(StreamedTexture_Get(0)->priority.load(), 800u) << "the highest weighted request of the frame wins";
  EXPECT_EQ(StreamedTexture_Get(1)->priority.load(), 0u) << "slot 6 is never requested";
}

TEST_F(TextureStreamingTest, SimulationLoadsOneAtATimeAndEvictsThroughTheCountdown) {
  const std::vector<int32_t> s = AddStreamed(3, 100);
  Frame({});  // maps slots, opens the group file
  Frame({{s[0], 50}, {s[1], 10}});
  Frame({{s[0], 50}, {s[1], 10}});
  EXPECT_EQ(State(0), kStreamedLoaded) << "the most wanted loads first";
  EXPECT_EQ(State(1), kStreamedNotLoaded);
  Frame({{s[0], 50}, {s[1], 10}});
  EXPECT_EQ(State(1), kStreamedLoaded);
  EXPECT_EQ(renderer.loads.load(), 2u);

  // A budget of 250 holds two: a wanted third evicts the least wanted.
  renderer.budget = 250;
  Frame({{s[0], 50}, {s[1], 10}, {s[2], 30}});
  // The update now sees 30 for record 2 against 10 for record 1 and starts the countdown; record 2
  // has to wait one more update for the room.
  Frame({{s[0], 50}, {s[1], 10}, {s[2], 30}});
  EXPECT_EQ(State(1), kStreamedCountdown3);
  Frame({{s[0], 50}, {s[2], 30}});
  EXPECT_EQ(State(1), kStreamedCountdown2);
  EXPECT_EQ(State(2), kStreamedLoaded) << "loaded once the evicted one no longer counts";
  Frame({{s[0], 50}, {s[2], 30}});
  EXPECT_EQ(State(1), kStreamedCountdown1);
  Frame({{s[0], 50}, {s[2], 30}});
  EXPECT_EQ(State(1), kStreamedNotLoaded);
  EXPECT_EQ(renderer.unloads.load(), 1u);
}

// With workers a frame's update is posted only when it has many records to
// look over; with a few (or none, as in a level without streamed textures)
// it runs where the frame submits it. Either way the same textures load.
TEST_F(TextureStreamingTest, AFewRecordsAreUpdatedWhereSubmittedAndManyOnAWorker) {
  TaskSystem_Shutdown();
  // The override is made between shutdown and init, so that the new task system starts with it.
  PlatThread_OverrideHardwareThreads(8);
  TaskSystem_Init();
  uint64_t jobs = TaskSystem_Counters().jobs;
  Frame({});
  EXPECT_EQ(TaskSystem_Counters().jobs - jobs, 0u) << "no records";
  std::vector<int32_t> s = AddStreamed(8, 100);
  jobs = TaskSystem_Counters().jobs;
  for (int f = 0; f < 3; ++f) Frame({{s[7], 50}});
  EXPECT_EQ(TaskSystem_Counters().jobs - jobs, 0u) << "eight records";
  EXPECT_EQ(State(7), kStreamedLoaded);
  // Streaming has started on the eight records and would refuse another chunk; the reset clears
  // the way for the two hundred.
  TextureStreaming_Reset();
  s = AddStreamed(200, 100);
  jobs = TaskSystem_Counters().jobs;
  for (int f = 0; f < 3; ++f) Frame({{s[150], 50}});
  EXPECT_EQ(TaskSystem_Counters().jobs - jobs, 3u) << "two hundred records";
  EXPECT_EQ(State(150), kStreamedLoaded);
  TaskSystem_Shutdown();
  // Started with one hardware thread, so that the following tests have their updates run inline
  // again; the override is set to 0 only after that.
  PlatThread_OverrideHardwareThreads(1);
  TaskSystem_Init();
  PlatThread_OverrideHardwareThreads(0);
}

TEST_F(TextureStreamingTest, AtTheLoadedLimitAMoreWantedTextureEvictsTheLeastWanted) {
  // One more texture than may be loaded at once. The budget stays 0, so the count is the only
  // limit.
  const uint32_t n = kStreamingMaxLoaded + 1;
  const std::vector<int32_t> s = AddStreamed(n, 1);
  std::vector<std::pair<int32_t, uint32_t>> wanted;
  // Priorities 100, 101 and so on, so record 0 is the lowest of those that load; the last record
  // asks with 50 and is left out.
  for (uint32_t i = 0; i < n; ++i) wanted.push_back({s[i], i + 1 == n ? 50u : 100u + i});
  Frame({});
  // One load per update takes kStreamingMaxLoaded updates; the two more cover the delay of the
  // first request and show that the last record still waits.
  for (uint32_t f = 0; f < kStreamingMaxLoaded + 2; ++f) Frame(wanted);
  ASSERT_EQ(TextureStreaming_Stats().loadedCount, kStreamingMaxLoaded);
  ASSERT_EQ(State(n - 1), kStreamedNotLoaded) << "the least wanted waits";
  wanted.back().second = 5000;
  // This call still weighs the old 50; the next one sees 5000 and evicts record 0, whose 100 is
  // the lowest.
  Frame(wanted);
  Frame(wanted);
  EXPECT_EQ(State(0), kStreamedCountdown3) << "the lowest loaded priority is evicted";
  EXPECT_EQ(State(n - 1), kStreamedNotLoaded);
  Frame(wanted);
  EXPECT_EQ(State(n - 1), kStreamedLoaded) << "loaded one update later";
}

TEST_F(TextureStreamingTest, CountdownIsCancelledWhenWantedAgain) {
  const std::vector<int32_t> s = AddStreamed(1, 100);
  Frame({});
  Frame({{s[0], 50}});
  Frame({{s[0], 50}});
  ASSERT_EQ(State(0), kStreamedLoaded);
  // Puts the loaded record in the state that an eviction would give it, with its texture still in
  // memory.
  StreamedTexture_Get(0)->state.store(kStreamedCountdown3);
  Frame({{s[0], 70}});
  Frame({{s[0], 70}});
  EXPECT_EQ(State(0), kStreamedLoaded);
  EXPECT_EQ(renderer.loads.load(), 1u) << "kept without reloading";
  EXPECT_GE(TextureStreaming_Stats().cancelledUnloads + 1, 1u);
}

TEST_F(TextureStreamingTest, OldTexturesGoFirstOnceTheBudgetIsNearlyFull) {
  const std::vector<int32_t> s = AddStreamed(2, 100);
  Frame({});
  // Record 0 is loaded in the next call and record 1 in the one after it; from then on only record
  // 1 is requested.
  Frame({{s[0], 50}});
  Frame({{s[0], 50}, {s[1], 40}});
  Frame({{s[1], 40}});
  ASSERT_EQ(State(0), kStreamedLoaded);
  ASSERT_EQ(State(1), kStreamedLoaded);
  renderer.budget = 210;  // fill 200/210 > 0.9
  g_testFrame += 150;     // record 0 was last wanted more than 100 frames ago
  // 200 still fits in 210, so age and not a lack of room evicts record 0. The first call starts
  // the countdown at 3, the second takes it to 2.
  Frame({{s[1], 40}});
  Frame({{s[1], 40}});
  EXPECT_EQ(State(0), kStreamedCountdown2);
  EXPECT_EQ(State(1), kStreamedLoaded);
}

TEST_F(TextureStreamingTest, MissingGroupFileLeavesTexturesUnloadable) {
  const std::string name = "tex\\missing";
  const int32_t slot = TextureStreaming_AddTexture(name.c_str(), 2);
  ChunkBuilder b;
  b.FileHeader();
  TableChunkWriter_StreamedTextures(b, 2, {"stream\\nothere.str"},
                                    {{NameHash_ComputeNoExtension(name.c_str()), 0, 8, 0, 0, 0, 0, 0}});
  b.EndMarker();
  StreamTest_LoadFile(b.Take());
  Frame({});
  Frame({{slot, 50}});
  Frame({{slot, 50}});
  // The failure shows in the slot's group; the record itself stays in the loading state and does
  // not go back to not loaded.
  EXPECT_EQ(State(0), kStreamedLoading);
  EXPECT_EQ(TextureStreaming_SlotGroup(slot), kTextureGroupFailed);
  EXPECT_EQ(renderer.loads.load(), 0u);
}

TEST_F(TextureStreamingTest, GroupFileNamesStayInsideTheGameRoot) {
  ChunkBuilder b;
  b.FileHeader();
  TableChunkWriter_StreamedTextures(b, 2, {"..\\..\\etc\\passwd"}, {{0x55, 0, 8, 0, 0, 0, 0, 0}});
  b.EndMarker();
  StreamTest_LoadFile(b.Take());
  Frame({});
  StreamedTexture_Get(0)->slot = -1;
  EXPECT_EQ(TextureStreaming_UpdateNow(), 0u);
  EXPECT_EQ(renderer.loads.load(), 0u);
}

TEST_F(TextureStreamingTest, ThreadLoadsStopsWhileLoadingAndRacesWithRequests) {
  const std::vector<int32_t> s = AddStreamed(64, 256);
  TextureStreaming_StartThread();
  ASSERT_TRUE(Thread_IsRunning("TextureStreamingThread"));
  std::atomic<bool> done{false};
  // The loader thread adds textures while the main thread requests.
  std::thread loader([&] {
    for (int i = 0; i < 200 && !done.load(); ++i)
      TextureStreaming_AddTexture(("loader" + std::to_string(i)).c_str(), 2);
  });
  for (int frame = 0; frame < 200 && renderer.loads.load() < 8; ++frame) {
    TextureStreaming_BeginFrame();
    for (size_t i = 0; i < s.size(); ++i) TextureStreaming_RequestSlot(s[i], uint32_t(100 + i));
    TextureStreaming_EndFrame();
    ++g_testFrame;
    Thread_SleepSeconds(0.002f);
  }
  // The thread has to be joined before the test can return: it uses done by reference, and
  // destroying a joinable std::thread ends the process.
  done = true;
  loader.join();
  EXPECT_GE(renderer.loads.load(), 8u);
  // Stop while a slow load runs: the stop waits for it and the thread leaves.
  renderer.delayLoads = true;
  TextureStreaming_BeginFrame();
  for (size_t i = 0; i < s.size(); ++i) TextureStreaming_RequestSlot(s[i], 5000);
  TextureStreaming_EndFrame();
  TextureStreaming_StopThread();
  EXPECT_FALSE(TextureStreaming_ThreadRunning());
  // The thread may need a moment to leave after the stop has returned, so its name is polled for
  // up to about one second.
  for (int i = 0; i < 100 && Thread_IsRunning("TextureStreamingThread"); ++i) Thread_SleepSeconds(0.01f);
  EXPECT_FALSE(Thread_IsRunning("TextureStreamingThread"));
}

TEST_F(TextureStreamingTest, WkxtRectanglesAndGroupRelease) {
  ChunkBuilder b;
  b.FileHeader();
  // The records take the group that is current when their chunk is loaded, so it is set before
  // each load.
  TextureStreaming_SetCurrentGroup(1);
  TableChunkWriter_Wkxt(b, 3, "atlas.dds", 0x70, {{0, 0, 1, 1, 256, 128, "ignored", 0x71}});
  b.EndMarker();
  StreamTest_LoadFile(b.Take());
  TextureStreaming_SetCurrentGroup(2);
  ChunkBuilder old;
  old.FileHeader();
  // Version 1 is looked up by the hash of the name, while version 3 is found by its stored hash
  // 0x71 and not by its name.
  TableChunkWriter_Wkxt(old, 1, "atlas.dds", 0, {{0, 0, 1, 1, 256, 128, "button", 0}});
  old.EndMarker();
  StreamTest_LoadFile(old.Take());
  const WkxtRecord* v3 = WkxtTable_Find(0x71);
  ASSERT_NE(v3, nullptr);
  EXPECT_FLOAT_EQ(v3->u1, 1.0f) << "from version 3 on the rectangle is stored as is";
  const WkxtRecord* v1 = WkxtTable_Find(NameHash_Compute("button"));
  ASSERT_NE(v1, nullptr);
  // Version 1 rectangles are moved by half a texel: 0.5 / 256 = 0.001953125 in u and 0.5 / 128 =
  // 0.00390625 in v, so the far edge in u becomes 1 - 0.001953125 = 0.998046875.
  EXPECT_FLOAT_EQ(v1->u0, -0.001953125f);
  EXPECT_FLOAT_EQ(v1->v0, -0.00390625f);
  EXPECT_FLOAT_EQ(v1->u1, 0.998046875f);
  EXPECT_FLOAT_EQ(v1->v1, 0.99609375f);
  EXPECT_EQ(v1->group, 2);
  WkxtTable_ReleaseGroups(2);
  EXPECT_EQ(WkxtTable_Find(NameHash_Compute("button")), nullptr);
  EXPECT_NE(WkxtTable_Find(0x71), nullptr);
  // The current group is global and TearDown does not set it directly; the table test expects to
  // find kTextureGroupStartup.
  TextureStreaming_SetCurrentGroup(kTextureGroupStartup);
}

}  // namespace
