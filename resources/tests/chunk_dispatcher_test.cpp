#include "resources/chunk_dispatcher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/files.h"
#include "foundation/text/log_hook.h"
#include "foundation/streams/memory_stream.h"
#include "platform/fs.h"
#include "resources/async_loader.h"
#include "resources/language_companion.h"
#include "resources/resource_load.h"
#include "resources/shared_files.h"
#include "resources/res_file.h"
#include "tools/chunk_builder.h"
#include "tools/container_writer.h"
#include "tools/testsupport/test_roots.h"

namespace {

std::vector<std::string> g_log;

void DispatchCaptureLog(const char* line) { g_log.push_back(line); }

bool DispatchLogHas(const char* part) {
  for (const std::string& l : g_log)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

uint32_t Tag(const std::string& t) {
  uint32_t tag = 0;
  for (size_t i = 0; i < 4 && i < t.size(); ++i) tag |= uint32_t(uint8_t(t[i])) << (8 * i);
  return tag;
}

std::string TagString(uint32_t tag) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += char(tag >> (8 * i));
  return s;
}

// What a recording handler saw of one chunk.
struct Seen {
  std::string tag;
  uint32_t headerSize;
  std::vector<uint32_t> extra;
  uint32_t id;  // the first body word
  std::string file;
};

// Records every chunk it receives and reads the first body word (the id the
// tests put there).
class Recorder : public ChunkHandler {
 public:
  std::vector<Seen> seen;
  uint32_t overrunBytes = 0;  // reads this many bytes past the chunk
  bool HandleChunk(const ChunkHeader& h, ChunkReader* s) override {
    Seen e{TagString(h.Tag()), h.headerSize, {}, 0, ""};
    for (uint32_t i = 0; 16 + 4 * i < h.headerSize; ++i) e.extra.push_back(h.Extra(i));
    if (ChunkReader_BytesLeft(s) >= 4) ChunkReader_ReadU32(s, &e.id);
    const int32_t slot = s->GetFileIndex();
    e.file = slot >= 0 ? ResFile_Name(slot) : "";
    seen.push_back(e);
    if (overrunBytes) {
      std::vector<uint8_t> junk(ChunkReader_BytesLeft(s) + overrunBytes);
      s->Read(uint32_t(junk.size()), junk.data());
    }
    return true;
  }
  std::vector<uint32_t> Ids() const {
    std::vector<uint32_t> ids;
    for (const Seen& e : seen) ids.push_back(e.id);
    return ids;
  }
};

class DispatcherTest : public RootedTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Files_SetWorkingFolder());
    ChunkDispatcher_Reset();
    Resource_SetLanguage(0);
    Resource_SetSharedSlots(-1, -1);
    g_log.clear();
    LogHook_Install(DispatchCaptureLog);
  }
  void TearDown() override {
    Resource_CloseSharedFiles();
    ChunkDispatcher_Reset();
    LogHook_Install(nullptr);
    EXPECT_EQ(ResFile_OpenCount(), 0) << "a slot was left open";
  }
  void Write(const std::string& rel, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(roots.WriteGameFile(rel, bytes.data(), bytes.size()));
  }
  Recorder rec;
};

// A file of "FOG " chunks with the given ids; offsets[i] is where chunk i
// starts in the decoded stream.
std::vector<uint8_t> FogFile(const std::vector<uint32_t>& ids, std::vector<uint32_t>* offsets = nullptr) {
  ChunkBuilder b;
  b.FileHeader();
  for (uint32_t id : ids) {
    if (offsets) offsets->push_back(b.Size());
    b.Begin("FOG ", 1).U32(id).U32(0xAAAA).End();
  }
  if (offsets) offsets->push_back(b.Size());
  b.EndMarker();
  return b.Take();
}

}  // namespace

// The header sizes every tag of the table is read with, stated here on their
// own so that a slip in the table shows.
TEST(ChunkTagTable, HeaderSizesAndKinds) {
  const std::map<uint32_t, std::vector<const char*>> bySize = {
      {20, {"CRNA", "CTAT", "CTTR", "EMOD", "FXET", "FXPT", "FXST", "FXTT", "GISN", "HMPT", "HSND", "HTXT", "LTXT",
            "RSFL", "SMSG", "TEXT", "WKXT", "TXFL"}},
      {24, {"ATBL", "CTAC", "CTEV", "ENTI", "HSKN", "NAV1", "PTXT", "SBSN"}},
      {28, {"RSCF", "SKYB", "SKYS"}},
      {32, {"ENTT", "PTCH"}},
      {36, {"CUTS"}},
      {64, {"STPS"}},
      {148, {"SOVX"}},
      {16, {"ADSP", "AFSO", "AMRO", "APFO", "ASTS", "ATRT", "AXAT", "AXBB", "AXBT", "BLUE", "CONA", "CPAN", "DCAL",
            "DLET", "DLEV", "DLLN", "DLLT", "DLRU", "DYMC", "DYMU", "ENGU", "FAAN", "FACE", "FNFO", "FNTK", "FOG ",
            "FONT", "FSX2", "HANM", "HCAN", "HSBB", "HSKL", "IKTM", "INST", "LBAB", "LITE", "LSCL", "LVIS", "MARE",
            "META", "MLIN", "MRVB", "MSHC", "OCMH", "PHEN", "PNFO", "QCCA", "QCHA", "RAGD", "REND", "RVBP", "RVBV",
            "SDEV", "SDGS", "SDMA", "SDMX", "SDPH", "SDSM", "SUBT", "TXAN", "TXST", "UIAN", "UIAU", "UIMP", "UITP",
            "VISI", "VTEX", "WPSG", "WTHR"}},
  };
  uint32_t listed = 0;
  for (const auto& [size, tags] : bySize) {
    for (const char* t : tags) {
      const uint32_t tag = Tag(t);
      const ChunkTagInfo* info = ChunkDispatcher_FindTag(tag);
      ASSERT_NE(info, nullptr) << t;
      EXPECT_EQ(info->headerSize, size) << t;
      ++listed;
    }
  }
  EXPECT_EQ(ChunkDispatcher_TagCount(), listed);
  EXPECT_EQ(ChunkDispatcher_FindTag(ChunkTag("GAME")), nullptr);
  EXPECT_EQ(ChunkDispatcher_HeaderSize(ChunkTag("GAME")), 16u);

  const char* skipped[] = {"ATBL", "ENGU", "ENTT", "LBAB", "LITE", "LSCL", "LTXT",
                           "LVIS", "MLIN", "MRVB", "MSHC", "PNFO", "PTXT", "VISI"};
  for (const char* t : skipped) {
    const uint32_t tag = Tag(t);
    EXPECT_EQ(ChunkDispatcher_FindTag(tag)->kind, kChunkTag_Skipped) << t;
    EXPECT_FALSE(ChunkDispatcher_Install(tag, nullptr)) << t;
  }
  EXPECT_FALSE(ChunkDispatcher_Install(ChunkTag("PTCH"), nullptr));  // built in
  EXPECT_FALSE(ChunkDispatcher_Install(ChunkTag("GAME"), nullptr));  // not in the table
}

// One file holding every handler tag of the table (with its extra header
// words and a body id), every skipped tag and an unknown tag: each handler
// receives its own chunk whole.
TEST_F(DispatcherTest, GoldenAllTagsFile) {
  ChunkBuilder b;
  b.FileHeader();
  std::vector<uint32_t> expected;
  uint32_t id = 1000;
  for (uint32_t i = 0; i < ChunkDispatcher_TagCount(); ++i) {
    const ChunkTagInfo& info = *ChunkDispatcher_TagAt(i);
    if (info.kind == kChunkTag_Builtin) continue;
    if (info.kind == kChunkTag_Handler) {
      ASSERT_TRUE(ChunkDispatcher_Install(info.tag, &rec));
    }
    const uint32_t extraCount = (info.headerSize - 16) / 4;
    b.BeginTag(info.tag, info.minVersion, 0);
    for (uint32_t k = 0; k < extraCount; ++k) b.U32(k == 0 ? 0 : 100 + k);  // word 0 is a count for some tags
    b.U32(id).U32(0xDEAD).End();
    if (info.kind == kChunkTag_Handler) expected.push_back(id);
    ++id;
  }
  b.Begin("GAME", 1).U32(1).End();
  b.EndMarker();
  Write("Envs/All.pc", b.Take());

  static uint32_t hookCalls;
  hookCalls = 0;
  LevelChunkHook_Install([](ChunkHeader* h, ChunkReader*) {
    EXPECT_EQ(TagString(h->Tag()), "GAME");
    ++hookCalls;
  });
  EXPECT_TRUE(Resource_LoadFile("Envs\\All.pc"));
  EXPECT_EQ(rec.Ids(), expected);
  for (const Seen& e : rec.seen) {
    const ChunkTagInfo* info = ChunkDispatcher_FindTag(Tag(e.tag));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(e.headerSize, info->headerSize) << e.tag;
    ASSERT_EQ(e.extra.size(), (info->headerSize - 16) / 4u) << e.tag;
    for (uint32_t k = 1; k < e.extra.size(); ++k) EXPECT_EQ(e.extra[k], 100 + k) << e.tag;
    EXPECT_EQ(e.file, "Envs\\All.pc");
  }
  EXPECT_EQ(hookCalls, 1u);
  EXPECT_EQ(ChunkDispatcher_TotalSkipped(), 0u);
  EXPECT_TRUE(g_log.empty()) << g_log.front();
}

TEST_F(DispatcherTest, EndMarkerOnlyAndMissingFiles) {
  ChunkBuilder b;
  b.FileHeader().EndMarker();
  Write("Envs/Empty.pc", b.Take());
  EXPECT_TRUE(Resource_LoadFile("Envs\\Empty.pc"));
  EXPECT_FALSE(Resource_LoadFile("Envs\\Missing.pc"));
  EXPECT_FALSE(Resource_LoadFile(nullptr));
  Write("Envs/NotOurs.pc", std::vector<uint8_t>(64, 'x'));
  EXPECT_FALSE(Resource_LoadFile("Envs\\NotOurs.pc"));
}

// Tags the engine does not know: a hook that takes its tag reads its own
// header; other unknown chunks are skipped with a 16-byte header.
TEST_F(DispatcherTest, UnknownTagsReachTheLevelHookOrASixteenByteSkip) {
  ASSERT_TRUE(ChunkDispatcher_Install(ChunkTag("FOG "), &rec));
  auto file = [] {
    ChunkBuilder b;
    b.FileHeader();
    b.Begin("GAME", 1, 0, {77}).U32(5).End();  // a 20-byte header for the game
    b.Begin("ZZZZ", 1).U32(6).U32(7).End();
    b.Begin("FOG ", 1).U32(8).End();
    b.EndMarker();
    return b.Take();
  }();
  Write("Envs/Game.pc", file);

  EXPECT_TRUE(Resource_LoadFile("Envs\\Game.pc"));  // no hook
  EXPECT_EQ(rec.Ids(), std::vector<uint32_t>{8});

  static std::vector<uint32_t> taken;
  taken.clear();
  LevelChunkHook_Install([](ChunkHeader* h, ChunkReader* s) {
    if (h->Tag() != ChunkTag("GAME")) return;
    ASSERT_TRUE(ChunkReader_ReadHeader(s, h->words, 20));
    uint32_t body = 0;
    ChunkReader_ReadU32(s, &body);
    taken.push_back(h->words[4]);
    taken.push_back(body);
  });
  rec.seen.clear();
  EXPECT_TRUE(Resource_LoadFile("Envs\\Game.pc"));
  EXPECT_EQ(taken, (std::vector<uint32_t>{77, 5}));
  EXPECT_EQ(rec.Ids(), std::vector<uint32_t>{8});
}

TEST_F(DispatcherTest, AbsentHandlersSkipAndCount) {
  ASSERT_TRUE(ChunkDispatcher_Install(ChunkTag("FOG "), &rec));
  ChunkBuilder b;
  b.FileHeader();
  b.Begin("BLUE", 0).U32(1).End();
  b.Begin("ENTI", 1, 0, {9, 9}).U32(2).End();
  b.Begin("BLUE", 0).U32(3).End();
  b.Begin("FOG ", 1).U32(4).End();
  b.EndMarker();
  Write("Envs/Skip.pc", b.Take());
  EXPECT_TRUE(Resource_LoadFile("Envs\\Skip.pc"));
  EXPECT_EQ(rec.Ids(), std::vector<uint32_t>{4});
  EXPECT_EQ(ChunkDispatcher_SkippedCount(ChunkTag("BLUE")), 2u);
  EXPECT_EQ(ChunkDispatcher_SkippedCount(ChunkTag("ENTI")), 1u);
  EXPECT_EQ(ChunkDispatcher_TotalSkipped(), 3u);
}

// The dispatcher's own version conditions decide whether a handler sees the
// chunk; the handlers check further.
TEST_F(DispatcherTest, VersionGates) {
  struct Row {
    const char* tag;
    uint32_t version;
    bool delivered;
  } rows[] = {
      {"PHEN", 8, true},       {"PHEN", 7, false},      {"CONA", 0x30000, true}, {"CONA", 1, false},
      {"CPAN", 0x20001, true}, {"CPAN", 0, false},      {"META", 1, true},       {"META", 0x10002, false},
      {"AXAT", 3, true},       {"AXAT", 4, false},      {"RAGD", 19, true},      {"RAGD", 20, false},
      {"APFO", 2, true},       {"APFO", 3, false},      {"SMSG", 9, true},       {"SMSG", 8, false},
      {"BLUE", 0, true},       {"BLUE", 1, false},      {"FOG ", 77, true},
  };
  ChunkBuilder b;
  b.FileHeader();
  std::vector<uint32_t> expected;
  uint32_t id = 1;
  for (const Row& r : rows) {
    const uint32_t tag = Tag(r.tag);
    ChunkDispatcher_Install(tag, &rec);
    b.BeginTag(tag, r.version, 0);
    for (uint32_t k = 16; k < ChunkDispatcher_HeaderSize(tag); k += 4) b.U32(0);
    b.U32(id).End();
    if (r.delivered) expected.push_back(id);
    ++id;
  }
  b.EndMarker();
  Write("Envs/Versions.pc", b.Take());
  EXPECT_TRUE(Resource_LoadFile("Envs\\Versions.pc"));
  EXPECT_EQ(rec.Ids(), expected);

  // While a load is restricted, message scripts are ignored.
  rec.seen.clear();
  Resource_SetRestrictedLoad(true);
  EXPECT_TRUE(Resource_LoadFile("Envs\\Versions.pc"));
  Resource_SetRestrictedLoad(false);
  for (const Seen& e : rec.seen) EXPECT_NE(e.tag, "SMSG");
  EXPECT_EQ(rec.seen.size(), expected.size() - 1);
}

// A handler that reads past its chunk, a chunk that runs past the file and
// a file without its end marker fail the file, with a message, and nothing
// after the fault is dispatched.
TEST_F(DispatcherTest, BrokenChunksFailTheFile) {
  ASSERT_TRUE(ChunkDispatcher_Install(ChunkTag("FOG "), &rec));
  Recorder greedy;
  greedy.overrunBytes = 4;
  ASSERT_TRUE(ChunkDispatcher_Install(ChunkTag("BLUE"), &greedy));

  struct Row {
    const char* name;
    std::vector<uint8_t> file;
    std::vector<uint32_t> ids;
    const char* message;
  };
  std::vector<Row> rows;
  {
    ChunkBuilder b;
    b.FileHeader().Begin("FOG ", 1).U32(1).End().Begin("BLUE", 0).U32(2).End();
    b.Begin("FOG ", 1).U32(3).End().EndMarker();
    rows.push_back({"handler overrun", b.Take(), {1}, "read past its end"});
  }
  {
    ChunkBuilder b;
    b.FileHeader().Begin("FOG ", 1).U32(1).EndWithSize(4000);
    rows.push_back({"chunk past the file", b.Take(), {1}, "past the end of the file"});
  }
  {
    ChunkBuilder b;
    b.FileHeader().Begin("FOG ", 1).U32(1).EndWithSize(8);
    b.Begin("FOG ", 1).U32(2).End().EndMarker();
    rows.push_back({"size below the header", b.Take(), {}, "header is broken"});
  }
  {
    ChunkBuilder b;
    b.FileHeader().Begin("FOG ", 1).U32(1).End();
    rows.push_back({"no end marker", b.Take(), {1}, "without its end marker"});
  }
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    rec.seen.clear();
    g_log.clear();
    Write("Envs/Broken.pc", r.file);
    EXPECT_FALSE(Resource_LoadFile("Envs\\Broken.pc"));
    EXPECT_EQ(rec.Ids(), r.ids);
    EXPECT_TRUE(DispatchLogHas(r.message)) << (g_log.empty() ? "(no message)" : g_log.front());
    EXPECT_TRUE(DispatchLogHas("Envs\\Broken.pc"));
  }
}

// Chunk_Dispatch serves any chunk stream, memory ones included.
TEST_F(DispatcherTest, DispatchOverAMemoryStream) {
  ASSERT_TRUE(ChunkDispatcher_Install(ChunkTag("ENTI"), &rec));
  ChunkBuilder b;
  b.Begin("ENTI", 1, 0, {5, 6}).U32(7).End().Begin("LITE", 0).Zeros(40).End().EndMarker();
  std::vector<uint8_t> bytes = b.Take();
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  EXPECT_TRUE(Chunk_Dispatch(&s, -1));
  EXPECT_TRUE(Chunk_Dispatch(&s, -1));
  EXPECT_FALSE(Chunk_Dispatch(&s, -1));
  EXPECT_EQ(s.state, kChunkEnd);
  ASSERT_EQ(rec.seen.size(), 1u);
  EXPECT_EQ(rec.seen[0].extra, (std::vector<uint32_t>{5, 6}));
  EXPECT_EQ(rec.seen[0].id, 7u);
  EXPECT_EQ(rec.seen[0].file, "");
}

TEST_F(DispatcherTest, FileHooksRunOutsideDirectLoadsAndAbortStops) {
  ASSERT_TRUE(ChunkDispatcher_Install(ChunkTag("FOG "), &rec));
  Write("Envs/Three.pc", FogFile({1, 2, 3}));
  static std::vector<std::string> events;
  events.clear();
  ChunkDispatcher_SetFileHooks([](const char* name) { events.push_back(std::string("begin ") + name); },
                               [](bool ok) { events.push_back(ok ? "end 1" : "end 0"); });

  EXPECT_TRUE(Resource_LoadFile("Envs\\Three.pc"));
  EXPECT_TRUE(events.empty());  // a direct load

  const int32_t slot = ResFile_Open("Envs\\Three.pc", false);
  ASSERT_GE(slot, 0);
  EXPECT_TRUE(Resource_ProcessSlot(slot));
  ResFile_Close(slot, nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"begin Envs\\Three.pc", "end 1"}));

  // A handler that sets the abort flag stops the file after its chunk; the
  // flag is clear again once the file ends.
  class Aborter : public ChunkHandler {
   public:
    uint32_t calls = 0;
    bool HandleChunk(const ChunkHeader&, ChunkReader*) override {
      ++calls;
      Resource_SetAbort(true);
      return true;
    }
  } aborter;
  ASSERT_TRUE(ChunkDispatcher_Install(ChunkTag("FOG "), &aborter));
  Resource_SetAbort(true);  // a stale flag is cleared when the file starts
  EXPECT_TRUE(Resource_LoadFile("Envs\\Three.pc"));
  EXPECT_EQ(aborter.calls, 1u);
  EXPECT_FALSE(Resource_AbortRequested());

  // Chunks replayed from the patched file stop at the abort as well.
  class AbortAtTwo : public Recorder {
   public:
    bool HandleChunk(const ChunkHeader& h, ChunkReader* s) override {
      Recorder::HandleChunk(h, s);
      if (seen.back().id == 2) Resource_SetAbort(true);
      return true;
    }
  } abortAtTwo;
  ASSERT_TRUE(ChunkDispatcher_Install(ChunkTag("FOG "), &abortAtTwo));
  std::vector<uint32_t> at;
  Write("Envs/Four.pc", FogFile({1, 2, 3, 4}, &at));
  ChunkBuilder p;
  p.FileHeader().Begin("PTCH", 0, 0, {0, at[4] - at[0], at[0], 0}).End();
  p.Begin("FOG ", 1).U32(10).End().EndMarker();
  Write("Envs/Four.pc.ovxpatch", p.Take());
  EXPECT_TRUE(Resource_LoadFile("Envs\\Four.pc"));
  EXPECT_EQ(abortAtTwo.Ids(), (std::vector<uint32_t>{1, 2}));
  EXPECT_FALSE(Resource_AbortRequested());
}

// Base {plain, compressed} x patch ranges {forward, backward, to the end}.
TEST_F(DispatcherTest, PatchFilesReplayRangesOfThePatchedFile) {
  ASSERT_TRUE(ChunkDispatcher_Install(ChunkTag("FOG "), &rec));
  std::vector<uint32_t> at;  // offsets of chunks 1..4 and of the end marker
  const std::vector<uint8_t> base = FogFile({1, 2, 3, 4}, &at);

  struct Range {
    uint32_t from, to;  // chunk indices [from, to) of the base; to = 4 runs to the end marker
    uint32_t length = 0;
  };
  struct Row {
    const char* name;
    std::vector<Range> ranges;
    std::vector<uint32_t> ids;  // 10 and 11 are the patch's own chunks
  };
  const std::vector<Row> rows = {
      {"forward", {{1, 3}}, {10, 2, 3, 11}},
      {"two forward", {{0, 1}, {2, 3}}, {10, 1, 3, 11}},
      {"backward", {{2, 4}, {0, 2}}, {10, 3, 4, 1, 2, 11}},
      {"same range twice", {{1, 2}, {1, 2}}, {10, 2, 2, 11}},
      {"to the end", {{2, 99}}, {10, 3, 4, 11}},
  };
  const int32_t codecs[] = {0, 2, 3, 6};
  for (int32_t baseCodec : codecs) {
    for (int32_t patchCodec : {0, 2}) {
      for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " base codec " + std::to_string(baseCodec) + " patch codec " +
                     std::to_string(patchCodec));
        ChunkBuilder p;
        p.FileHeader().Begin("FOG ", 1).U32(10).End();
        for (const Range& r : row.ranges) {
          const uint32_t from = at[r.from];
          const uint32_t length = r.to > 4 ? 0x7FFFFFFF : at[r.to] - from;
          p.Begin("PTCH", 0, 0, {0, length, from, 0}).End();
        }
        p.Begin("FOG ", 1).U32(11).End().EndMarker();
        Write("Envs/Town.pc", ContainerWriter_Encode(baseCodec, base));
        Write("Envs/Town.pc.ovxpatch", ContainerWriter_Encode(patchCodec, p.Take()));
        rec.seen.clear();
        EXPECT_TRUE(Resource_LoadFile("Envs\\Town.pc"));
        EXPECT_EQ(rec.Ids(), row.ids);
        EXPECT_EQ(ResFile_OpenCount(), 0);
      }
    }
  }

  // A patch file loaded by its own name is an ordinary chunk file: its
  // ranges have no file to come from.
  rec.seen.clear();
  EXPECT_TRUE(Resource_LoadFile("Envs\\Town.pc.ovxpatch"));
  EXPECT_EQ(rec.Ids(), (std::vector<uint32_t>{10, 11}));
}

TEST_F(DispatcherTest, LanguageCompanions) {
  ASSERT_TRUE(ChunkDispatcher_Install(ChunkTag("FOG "), &rec));
  auto withCompanion = [](uint32_t id, uint32_t flags) {
    ChunkBuilder b;
    b.FileHeader().Begin("FNFO", 1, flags).U32(0).U32(0).End().Begin("FOG ", 1).U32(id).End().EndMarker();
    return b.Take();
  };
  Write("Envs/Town.pc", withCompanion(1, 1));
  Write("Envs/Town.en", FogFile({2}));
  Write("Envs/Town.fr", FogFile({3}));
  Write("Envs/Plain.pc", withCompanion(4, 0));
  Write("Envs/Plain.en", FogFile({5}));
  Write("Envs/NoExt", withCompanion(6, 1));
  Write("Envs.v2/NoExt", withCompanion(7, 1));

  struct Row {
    const char* file;
    uint32_t language;
    std::vector<uint32_t> ids;
  } rows[] = {
      {"Envs\\Town.pc", 0, {2, 1}},  // the companion is processed at once, nested
      {"Envs\\Town.pc", 1, {3, 1}},
      {"Envs\\Town.pc", 2, {1}},     // no Town.ge
      {"Envs\\Plain.pc", 0, {4}},    // flags bit 0 clear
      {"Envs\\NoExt", 0, {6}},
      {"Envs.v2\\NoExt", 0, {7}},    // a "." in a folder is no extension
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.file) + " language " + std::to_string(r.language));
    Resource_SetLanguage(r.language);
    rec.seen.clear();
    EXPECT_TRUE(Resource_LoadFile(r.file));
    EXPECT_EQ(rec.Ids(), r.ids);
  }

  // "FNFO" in a patch file loads the companion of the patched file; the
  // companion's own patch names the companion itself and loads nothing more.
  Resource_SetLanguage(0);
  Write("Envs/Plain.pc.ovxpatch", withCompanion(8, 1));
  Write("Envs/Plain.en.ovxpatch", withCompanion(9, 1));
  rec.seen.clear();
  EXPECT_TRUE(Resource_LoadFile("Envs\\Plain.pc"));
  EXPECT_EQ(rec.Ids(), (std::vector<uint32_t>{9, 8}));
  EXPECT_EQ(rec.seen[0].file, "Envs\\Plain.en.ovxpatch");

  char name[64];
  EXPECT_TRUE(Resource_CompanionName("a\\Town.pc.OVXPATCH", name, sizeof name));
  EXPECT_STREQ(name, "a\\Town.en");
  EXPECT_FALSE(Resource_CompanionName("Town", name, sizeof name));
  EXPECT_FALSE(Resource_CompanionName("Town.pc", name, 6));
  EXPECT_STREQ(Resource_LanguageCode(17), "ko");
  EXPECT_STREQ(Resource_LanguageCode(31), "l0");
}

TEST_F(DispatcherTest, SharedFileReferences) {
  ASSERT_TRUE(ChunkDispatcher_Install(ChunkTag("FOG "), &rec));
  std::vector<uint32_t> sharedAt, patchAt;
  Write("Misc/Shared.ovx", ContainerWriter_Encode(2, FogFile({100, 101, 102}, &sharedAt)));
  Write("Misc/SharedPatch.ovx", FogFile({200, 201}, &patchAt));
  ASSERT_EQ(Resource_OpenSharedFiles(), 2);

  ChunkBuilder b;
  b.FileHeader();
  auto sovx = [&](uint32_t version, uint32_t flags, uint32_t offset) {
    b.Begin("SOVX", version, flags, {offset});
    b.Zeros(128);
    b.End();
  };
  sovx(0, 0, sharedAt[2]);
  sovx(0, 1, patchAt[1]);
  sovx(0, 0, sharedAt[0]);  // backwards in a compressed shared file
  sovx(1, 0, sharedAt[1]);  // later versions do nothing
  sovx(0, 1, 5000);         // outside the file: reported, nothing done
  b.Begin("FOG ", 1).U32(1).End().EndMarker();
  Write("Envs/Uses.pc", b.Take());
  EXPECT_TRUE(Resource_LoadFile("Envs\\Uses.pc"));
  EXPECT_EQ(rec.Ids(), (std::vector<uint32_t>{102, 201, 100, 1}));
  EXPECT_EQ(rec.seen[0].file, "Misc\\Shared.ovx");
  EXPECT_EQ(rec.seen[1].file, "Misc\\SharedPatch.ovx");
  EXPECT_TRUE(DispatchLogHas("outside the shared file"));

  // Without shared files the references do nothing.
  Resource_CloseSharedFiles();
  rec.seen.clear();
  EXPECT_TRUE(Resource_LoadFile("Envs\\Uses.pc"));
  EXPECT_EQ(rec.Ids(), std::vector<uint32_t>{1});
}

// What stands at the shared file's name and cannot serve is named with the
// reason; an absent one is optional and says nothing. The patch file beside
// it still opens.
TEST_F(DispatcherTest, ASharedFileThatCannotServeIsNamed) {
  namespace fs = std::filesystem;
  enum class Kind { kAbsent, kFolder, kFifo, kModeZero, kEmpty, kNotResource };
  const struct {
    Kind kind;
    const char* line;
  } cases[] = {
      {Kind::kAbsent, nullptr},
      {Kind::kFolder, "Resource Misc\\Shared.ovx is a folder; not opened"},
      {Kind::kFifo, "Resource Misc\\Shared.ovx is a FIFO; not opened"},
      {Kind::kModeZero, "Resource Misc\\Shared.ovx is a file that cannot be read; not opened"},
      {Kind::kEmpty, "Resource Misc\\Shared.ovx is empty; not opened"},
      {Kind::kNotResource, "Misc\\Shared.ovx: not a resource file"},
  };
  Write("Misc/SharedPatch.ovx", FogFile({200}));
  const std::string path = roots.GameRoot() + "/Misc/Shared.ovx";
  for (const auto& c : cases) {
    fs::remove_all(path);
    switch (c.kind) {
      case Kind::kAbsent: break;
      case Kind::kFolder: fs::create_directories(path + "/inside"); break;
      case Kind::kFifo: ASSERT_TRUE(PlatFs_MakeFifo(path.c_str())); break;
      case Kind::kModeZero:
        Write("Misc/Shared.ovx", FogFile({100}));
        if (!TestRoots::MakeUnreadable(path)) continue;  // this account reads it anyway
        break;
      case Kind::kEmpty: Write("Misc/Shared.ovx", {}); break;
      case Kind::kNotResource: Write("Misc/Shared.ovx", std::vector<uint8_t>(64, 0x5A)); break;
    }
    g_log.clear();
    EXPECT_EQ(Resource_OpenSharedFiles(), 1) << (c.line ? c.line : "absent");
    EXPECT_LT(Resource_SharedSlot(false), 0);
    EXPECT_GE(Resource_SharedSlot(true), 0);
    if (c.line) {
      EXPECT_TRUE(DispatchLogHas(c.line)) << c.line << "\n" << (g_log.empty() ? "(no message)" : g_log.front());
    } else {
      EXPECT_TRUE(g_log.empty()) << g_log.front();
    }
    if (c.kind == Kind::kModeZero) TestRoots::MakeReadable(path);
    Resource_CloseSharedFiles();
  }
}

// References that lead back to themselves end at the nesting limits with a
// message, and every slot they took is free again.
TEST_F(DispatcherTest, HostileNestingIsBounded) {
  ASSERT_TRUE(ChunkDispatcher_Install(ChunkTag("FOG "), &rec));
  {
    // A shared-file chunk that references itself, and one that references
    // the self-reference.
    ChunkBuilder s;
    s.FileHeader();
    s.Begin("SOVX", 0, 0, {8}).Zeros(128).End();
    const uint32_t second = s.Size();
    s.Begin("SOVX", 0, 0, {8}).Zeros(128).End();
    s.Begin("FOG ", 1).U32(50).End().EndMarker();
    Write("Misc/Shared.ovx", s.Take());
    ASSERT_EQ(Resource_OpenSharedFiles(), 1);
    ChunkBuilder b;
    b.FileHeader().Begin("SOVX", 0, 0, {second}).Zeros(128).End();
    b.Begin("FOG ", 1).U32(1).End().EndMarker();
    Write("Envs/Loop.pc", b.Take());
    EXPECT_TRUE(Resource_LoadFile("Envs\\Loop.pc"));
    EXPECT_EQ(rec.Ids(), std::vector<uint32_t>{1});
    EXPECT_TRUE(DispatchLogHas("nested too deeply"));
    Resource_CloseSharedFiles();
  }
  {
    // A resource link that loads the file it stands in (through a handler,
    // as the resource chunks do), with a patch file, so each level holds
    // two slots.
    class Linker : public ChunkHandler {
     public:
      uint32_t calls = 0, refused = 0;
      bool HandleChunk(const ChunkHeader&, ChunkReader*) override {
        ++calls;
        if (!Resource_LoadFile("Envs\\Self.pc")) ++refused;
        return true;
      }
    } linker;
    ASSERT_TRUE(ChunkDispatcher_Install(ChunkTag("RSCF"), &linker));
    ChunkBuilder b;
    b.FileHeader().Begin("RSCF", 1, 0, {0, 0, 0}).End().EndMarker();
    Write("Envs/Self.pc", b.Take());
    Write("Envs/Self.pc.ovxpatch", b.Bytes());
    g_log.clear();
    EXPECT_TRUE(Resource_LoadFile("Envs\\Self.pc"));
    EXPECT_EQ(linker.calls, kResourceMaxFileNesting);
    EXPECT_EQ(linker.refused, 1u);
    EXPECT_TRUE(DispatchLogHas("nesting too deep"));
    EXPECT_EQ(ResFile_OpenCount(), 0);
  }
  {
    // Deep companions: each file's companion is a different file that again
    // loads a companion, through resource links of their own.
    class Chain : public ChunkHandler {
     public:
      bool HandleChunk(const ChunkHeader&, ChunkReader* s) override {
        char next[64];
        ChunkReader_ReadString(s, next, sizeof next);
        Resource_LoadFile(next);
        return true;
      }
    } chain;
    ASSERT_TRUE(ChunkDispatcher_Install(ChunkTag("RSCF"), &chain));
    for (int i = 0; i < 20; ++i) {
      ChunkBuilder b;
      const std::string next = "Envs\\C" + std::to_string(i + 1) + ".pc";
      b.FileHeader().Begin("FNFO", 0, 1).U32(0).End();
      b.Begin("RSCF", 1, 0, {0, 0, 0}).String(next.c_str()).End();
      b.Begin("FOG ", 1).U32(uint32_t(i)).End().EndMarker();
      Write("Envs/C" + std::to_string(i) + ".pc", b.Take());
      Write("Envs/C" + std::to_string(i) + ".en", FogFile({uint32_t(1000 + i)}));
    }
    rec.seen.clear();
    EXPECT_TRUE(Resource_LoadFile("Envs\\C0.pc"));
    EXPECT_LE(rec.seen.size(), 2u * kResourceMaxFileNesting);
    EXPECT_TRUE(DispatchLogHas("nesting too deep"));
    EXPECT_EQ(ResFile_OpenCount(), 0);
  }
}

TEST_F(DispatcherTest, TextureFlags) {
  class Target : public TextureFlagTarget {
   public:
    std::map<int32_t, uint32_t> flags;
    uint32_t FileTextureCount() override { return 3; }
    // Entries past the list would land on texture 0.
    int32_t FileTextureSlot(uint32_t i) override {
      const int32_t map[3] = {5, -1, 3000};
      return i < 3 ? map[i] : 0;
    }
    void OrTextureFlags(int32_t slot, uint32_t f) override { flags[slot] |= f; }
  } target;

  auto load = [&](uint32_t version, uint32_t count, std::vector<uint32_t> words) {
    ChunkBuilder b;
    b.FileHeader().Begin("TXFL", version, 0, {count});
    for (uint32_t w : words) b.U32(w);
    b.End().EndMarker();
    Write("Envs/Tex.pc", b.Take());
    target.flags.clear();
    return Resource_LoadFile("Envs\\Tex.pc");
  };
  // Without texture streaming the chunk is skipped and counted.
  EXPECT_TRUE(load(2, 1, {1}));
  EXPECT_EQ(ChunkDispatcher_SkippedCount(ChunkTag("TXFL")), 1u);

  ChunkDispatcher_SetTextureFlagTarget(&target);
  // Entry 0 -> slot 5; entry 1 maps to none; entry 2's slot is out of range;
  // entries 3 and 4 lie past the file's texture list and reach no texture.
  EXPECT_TRUE(load(1, 5, {0xFFFFFFFF, 7, 7, 0x10, 0x20}));
  EXPECT_EQ(target.flags, (std::map<int32_t, uint32_t>{{5, 0xFB9D8DAF}}));
  EXPECT_TRUE(load(2, 2, {0xFFFFFFFF, 7}));
  EXPECT_EQ(target.flags, (std::map<int32_t, uint32_t>{{5, 0xFFFFFFFF}}));
  // A count larger than the chunk is refused whole.
  EXPECT_TRUE(load(2, 1000000, {1}));
  EXPECT_TRUE(target.flags.empty());
  EXPECT_TRUE(DispatchLogHas("count larger than the chunk"));
}

TEST_F(DispatcherTest, MessageScriptTableIsBoundedByTheChunk) {
  ASSERT_TRUE(ChunkDispatcher_Install(ChunkTag("SMSG"), &rec));
  ChunkBuilder b;
  b.FileHeader();
  b.Begin("SMSG", 9, 0, {0x40000000}).U32(1).End();
  b.Begin("SMSG", 9, 0, {2}).U32(2).U32(0).End();
  b.EndMarker();
  Write("Envs/Msg.pc", b.Take());
  EXPECT_TRUE(Resource_LoadFile("Envs\\Msg.pc"));
  EXPECT_EQ(rec.Ids(), std::vector<uint32_t>{2});
  EXPECT_TRUE(DispatchLogHas("SMSG"));
  EXPECT_EQ(ChunkDispatcher_RefusedCount(ChunkTag("SMSG")), 1u) << "the dispatcher's own refusal is counted";
}

// Every refused chunk is counted per tag; the first refusal of a tag in a
// file says why in one line naming the file and the tag, whether the version
// gate, a silent handler or the level-chunk hook's reader refused it; a
// handler that printed its own line gets no second one.
TEST_F(DispatcherTest, RefusedChunksAreCountedPerTagAndReportedOncePerFile) {
  // Refuses chunks whose id is odd, as a handler refuses a bad version.
  class Picky : public ChunkHandler {
   public:
    bool HandleChunk(const ChunkHeader&, ChunkReader* s) override {
      uint32_t id = 0;
      ChunkReader_ReadU32(s, &id);
      return (id & 1) == 0;
    }
  } picky;
  // Refuses every chunk and says why itself.
  class Talker : public ChunkHandler {
   public:
    bool HandleChunk(const ChunkHeader&, ChunkReader*) override {
      Log_Printf("Fog settings: refused for a reason of their own\n");
      return false;
    }
  } talker;
  ASSERT_TRUE(ChunkDispatcher_Install(ChunkTag("FOG "), &picky));
  ASSERT_TRUE(ChunkDispatcher_Install(ChunkTag("BLUE"), &rec));
  ASSERT_TRUE(ChunkDispatcher_Install(ChunkTag("FSX2"), &talker));
  // The level-chunk hook refuses its "mhdr" of version 4 through the
  // dispatcher's report.
  LevelChunkHook_Install([](ChunkHeader* h, ChunkReader* s) {
    if (!ChunkReader_ReadHeader(s, h->words, 16)) return;
    if (h->Version() > 3) ChunkDispatcher_ReportRefusal(s, h->Tag(), "version 4 is not read");
  });
  ChunkBuilder b;
  b.FileHeader();
  for (uint32_t id : {1u, 2u, 3u, 5u}) b.Begin("FOG ", 1).U32(id).End();
  b.Begin("BLUE", 0).U32(7).End();
  b.Begin("BLUE", 1).U32(8).End();  // left out by the version gate
  b.Begin("BLUE", 2).U32(9).End();
  b.Begin("FSX2", 0).U32(10).End();
  b.Begin("FSX2", 0).U32(11).End();
  b.Begin("mhdr", 4).U32(12).End();
  b.Begin("mhdr", 5).U32(13).End();
  b.EndMarker();
  Write("Envs/Refuse.pc", b.Take());
  ChunkRefusalTally before;
  ChunkDispatcher_TakeRefusalTally(&before);
  EXPECT_TRUE(Resource_LoadFile("Envs\\Refuse.pc")) << "a refused chunk does not fail the file";
  EXPECT_EQ(rec.Ids(), std::vector<uint32_t>{7});

  struct Row {
    const char* tag;
    uint32_t refused;
    const char* said;  // the one line of the file (null: the handler's own)
  } rows[] = {
      {"FOG ", 3, "refused by its reader (version 1)"},
      {"BLUE", 2, "version 1 is not read (only version 0 is)"},
      {"FSX2", 2, nullptr},
      {"mhdr", 2, "version 4 is not read"},
  };
  auto linesOf = [](const char* tag) {
    const std::string quoted = std::string("chunk \"") + tag + "\"";
    uint32_t n = 0;
    for (const std::string& l : g_log)
      if (l.find(quoted) != std::string::npos) {
        EXPECT_NE(l.find("Envs\\Refuse.pc"), std::string::npos) << l;
        ++n;
      }
    return n;
  };
  uint64_t total = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.tag);
    EXPECT_EQ(ChunkDispatcher_RefusedCount(Tag(r.tag)), r.refused);
    total += r.refused;
    EXPECT_EQ(linesOf(r.tag), r.said ? 1u : 0u);
    if (r.said) {
      EXPECT_TRUE(DispatchLogHas(r.said));
    }
  }
  EXPECT_EQ(ChunkDispatcher_TotalRefused(), total);
  EXPECT_EQ(ChunkDispatcher_TotalSkipped(), 0u);
  EXPECT_EQ(ChunkDispatcher_RefusedCount(ChunkTag("ZZZZ")), 0u) << "nothing refused under that tag";

  // The counts since the tally, in one line, by the file each refused
  // chunk came from (a level load reads the GUI files too).
  ChunkBuilder gui;
  gui.FileHeader();
  gui.Begin("BLUE", 1).U32(14).End();
  gui.EndMarker();
  Write("GUIMenu/in_game.gui", gui.Take());
  EXPECT_TRUE(Resource_LoadFile("GUIMenu\\in_game.gui"));
  g_log.clear();
  ChunkDispatcher_PrintRefusalsSince(before, "Level Envs/Refuse.pc");
  ASSERT_EQ(g_log.size(), 1u);
  EXPECT_EQ(g_log[0],
            "Level Envs/Refuse.pc: chunks refused: Envs\\Refuse.pc \"FOG \" 3, \"FSX2\" 2, \"BLUE\" 2, \"mhdr\" 2; "
            "GUIMenu\\in_game.gui \"BLUE\" 1\n");

  // A second processing of the file is a new file: its first refusals say
  // why again; the tally since then holds that load only.
  ChunkDispatcher_TakeRefusalTally(&before);
  g_log.clear();
  EXPECT_TRUE(Resource_LoadFile("Envs\\Refuse.pc"));
  for (const Row& r : rows) EXPECT_EQ(linesOf(r.tag), r.said ? 1u : 0u) << r.tag;
  g_log.clear();
  ChunkDispatcher_PrintRefusalsSince(before, "Again");
  ASSERT_EQ(g_log.size(), 1u);
  EXPECT_NE(g_log[0].find("\"FOG \" 3,"), std::string::npos) << g_log[0];

  // Nothing refused since: no line.
  ChunkDispatcher_TakeRefusalTally(&before);
  g_log.clear();
  ChunkDispatcher_PrintRefusalsSince(before, "Quiet");
  EXPECT_TRUE(g_log.empty());

  ChunkDispatcher_Reset();
  EXPECT_EQ(ChunkDispatcher_TotalRefused(), 0u);
  EXPECT_EQ(ChunkDispatcher_RefusedCount(ChunkTag("FOG ")), 0u);
  EXPECT_EQ(ChunkDispatcher_RefusedCount(ChunkTag("mhdr")), 0u);
}

TEST_F(DispatcherTest, InterfaceTextNamesAreConfined) {
  class Loader : public InterfaceTextLoader {
   public:
    std::vector<std::string> loads;
    bool IsTextTableLoaded(uint32_t id) override { return id == 7; }
    const char* LanguageName() override { return "english"; }
    void Load(const char* path, uint32_t) override { loads.push_back(path); }
  } loader;
  ChunkDispatcher_SetInterfaceTextLoader(&loader);
  ChunkBuilder b;
  b.FileHeader();
  b.Begin("UITP", 0).String("menu/main").U32(1).End();
  b.Begin("UITP", 0).String("hud").U32(7).End();  // already loaded
  b.Begin("UITP", 0).String("..\\..\\Users\\x").U32(2).End();
  b.Begin("UITP", 0).String("C:\\evil").U32(3).End();
  b.Begin("UITP", 1).String("later").U32(4).End();  // version 0 only
  b.EndMarker();
  Write("Envs/Ui.pc", b.Take());
  EXPECT_TRUE(Resource_LoadFile("Envs\\Ui.pc"));
  EXPECT_EQ(loader.loads, std::vector<std::string>{"Text\\menu\\main_english.ovx"});
  EXPECT_TRUE(DispatchLogHas("not a plain data path"));

  struct Row {
    const char* in;
    const char* out;  // null = refused
  } rows[] = {
      {"a/b\\c", "a\\b\\c"}, {"a//./b/", "a\\b"}, {"./a", "a"},    {"", nullptr},   {"\\a", nullptr},
      {"/a", nullptr},       {"a/../b", nullptr}, {"..", nullptr}, {"c:a", nullptr}, {"a\tb", nullptr},
      {"a..b", "a..b"},
  };
  for (const Row& r : rows) {
    char out[32] = "junk";
    EXPECT_EQ(Resource_ConfineDataPath(r.in, out, sizeof out), r.out != nullptr) << r.in;
    EXPECT_STREQ(out, r.out ? r.out : "") << r.in;
  }
  char small[4];
  EXPECT_FALSE(Resource_ConfineDataPath("abcd", small, sizeof small));
}

// A patch range that starts outside the patched file is reported and
// replays nothing; the patch file's other chunks still run.
TEST_F(DispatcherTest, PatchRangeOutsideThePatchedFileIsReported) {
  ASSERT_TRUE(ChunkDispatcher_Install(ChunkTag("FOG "), &rec));
  Write("Envs/Short.pc", FogFile({1, 2}));
  ChunkBuilder p;
  p.FileHeader().Begin("PTCH", 0, 0, {0, 64, 100000, 0}).End();
  p.Begin("FOG ", 1).U32(10).End().EndMarker();
  Write("Envs/Short.pc.ovxpatch", p.Take());
  EXPECT_TRUE(Resource_LoadFile("Envs\\Short.pc"));
  EXPECT_EQ(rec.Ids(), std::vector<uint32_t>{10});
  EXPECT_TRUE(DispatchLogHas("range starts outside the patched file"));
}

// Two threads that load at once keep their own load state: a file the
// second thread loads (the legal screen's) neither sees the first one's
// base name and restriction nor clears its abort request when it starts
// and ends.
TEST_F(DispatcherTest, EachThreadsLoadKeepsItsOwnFlags) {
  class Observer : public ChunkHandler {
   public:
    bool HandleChunk(const ChunkHeader&, ChunkReader*) override {
      sawBaseName = Loader_CurrentBaseName() != nullptr;
      sawRestricted = Resource_RestrictedLoad();
      sawAbort = Resource_AbortRequested();
      return true;
    }
    bool sawBaseName = true, sawRestricted = true, sawAbort = true;
  } observer;
  ASSERT_TRUE(ChunkDispatcher_Install(ChunkTag("FOG "), &observer));
  Write("Envs/Legal.pc", FogFile({1}, nullptr));

  ResourceLoadState loader;
  Resource_BindLoad(&loader);
  ResourceLoad_SetBaseName(&loader, "Envs\\Sample\\Sample.pc");
  Resource_SetRestrictedLoad(true);
  loader.abort.store(true);  // a cancel of the loader's load
  bool loaded = false;
  std::thread legal([&] { loaded = Resource_LoadFile("Envs\\Legal.pc"); });
  legal.join();
  EXPECT_TRUE(loaded);
  EXPECT_FALSE(observer.sawBaseName);
  EXPECT_FALSE(observer.sawRestricted);
  EXPECT_FALSE(observer.sawAbort);
  EXPECT_STREQ(Loader_CurrentBaseName(), "sample");
  EXPECT_TRUE(Resource_RestrictedLoad());
  EXPECT_TRUE(Resource_AbortRequested());
  Resource_SetRestrictedLoad(false);
  Resource_BindLoad(nullptr);
  EXPECT_EQ(Loader_CurrentBaseName(), nullptr);
}
