// "ENTI" chunks through the dispatcher against a recording entity
// framework: the class map, the flags, reloads, the GUID counter, refused
// sizes and restricted GUIDs; the chunk writer; message-script entries.
#include "resources/entities/entity_chunk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/console.h"
#include "foundation/memory/heap.h"
#include "foundation/text/text_util.h"
#include "foundation/text/utf8.h"
#include "foundation/streams/memory_stream.h"
#include "resources/chunk_dispatcher.h"
#include "resources/services/entity_services.h"
#include "tools/chunk_builder.h"
#include "tools/table_chunk_writer.h"

namespace {

// Stands behind the opaque EntityHandle*: a handle is the address of one of these, cast both ways,
// so it stays good only while the element keeps its place in memory.
struct FakeEntity {
  uint32_t guid;
  uint32_t classId;
  bool acceptsReload = true;
  std::vector<uint8_t> loaded;
};

// Answers the service calls from its public fields and records what the chunk code asks for, in
// call order. A test sets the fields before a load and reads the vectors afterwards.
class RecordingEntities : public EntityServices {
 public:
  bool NetGameMakesEntity(uint32_t) override { return machine; }
  bool NetGameHasMessageHook() override { return hook; }
  // The first entry with the GUID wins. A hit sends the load down the reload path, where
  // acceptance and class are checked; null leads to a creation.
  EntityHandle* Entity_FindByGuid(uint32_t guid) override {
    for (FakeEntity& e : entities)
      if (e.guid == guid) return reinterpret_cast<EntityHandle*>(&e);
    return nullptr;
  }
  bool EntityCore_AcceptsReload(EntityHandle* h) override { return E(h)->acceptsReload; }
  uint32_t Entity_ClassId(EntityHandle* h) override { return E(h)->classId; }
  uint32_t Entity_Guid(EntityHandle* h) override { return E(h)->guid; }
  void Entity_Load(EntityHandle* h, ChunkReader* s) override {
    // Reads byte by byte until the stream gives no more, so the length of loaded is the bound set
    // by the chunk code and not a size known here.
    uint8_t byte;
    while (s->Read(1, &byte) == 1) E(h)->loaded.push_back(byte);
    // One more read after the end. It has to fail as well; a byte here would mean the entity can
    // reach into the data behind its body.
    readPastBody = s->Read(1, &byte) == 1;
  }
  void Entity_Save(EntityHandle*, ChunkWriter* w) override {
    // Counts up from 0xA0, so ten bytes end at 0xA9 and none of them can be mistaken for zero
    // padding.
    for (uint32_t i = 0; i < saveBytes; ++i) ChunkWriter_WriteU8(w, uint8_t(0xA0 + i));
  }
  bool Entity_IsSaved(EntityHandle*) override { return saved; }
  bool Entity_SavesWithoutRuntime(EntityHandle*) override { return withoutRuntime; }
  uint32_t EntityClass_Count() override { return 200; }
  EntityHandle* EntityClass_Create(uint32_t index, uint32_t guid) override {
    // Recorded before the refusal below, so the vector counts attempts to create and not just
    // successes.
    createdIndices.push_back(index);
    if (index == 150 || index == 61) return nullptr;  // an entry without a create operation
    // Handles point into the vector, so it must not reallocate while they are in use. A test may
    // install an instance that SetUp did not reserve, hence the repeat here.
    entities.reserve(64);
    entities.push_back(FakeEntity{guid, index, true, {}});
    return reinterpret_cast<EntityHandle*>(&entities.back());
  }
  // Class 60 is registered before its subsystem is built (no creator);
  // class 61's creator makes nothing.
  bool EntityClass_CanCreate(uint32_t index) override { return index != 60; }
  // The refusal text shows class 60 as "Later", without the long prefix, and class 61 as "Empty",
  // unchanged. Null makes an index print as unregistered.
  const char* EntityClass_Name(uint32_t index) override {
    return index == 60 ? "OrvexEntityClass_Later" : index == 61 ? "Empty" : nullptr;
  }
  uint32_t RuntimeClass_Count() override { return 200; }
  bool RuntimeClass_Create(uint32_t index, uint32_t guid, ChunkReader*) override {
    runtimeCreated.push_back({index, guid});
    return true;
  }
  void RuntimeObject_PostCreateRequest(uint32_t guid, uint32_t classId) override {
    posted.push_back({guid, classId});
  }
  uint32_t DynamicGuidCounter() override { return counter; }
  void SetDynamicGuidCounter(uint32_t next) override { counter = next; }

  static FakeEntity* E(EntityHandle* h) { return reinterpret_cast<FakeEntity*>(h); }

  bool machine = true, hook = true, saved = true, withoutRuntime = false, readPastBody = false;
  uint32_t saveBytes = 0;
  // The GUID counter test depends on this start: 10000005 lies above it and moves it, 9999999 lies
  // below and does not.
  uint32_t counter = 10000000;
  std::vector<FakeEntity> entities;
  std::vector<uint32_t> createdIndices;
  std::vector<std::pair<uint32_t, uint32_t>> runtimeCreated, posted;
};

class EntityChunkTest : public ::testing::Test {
 protected:
  // The handler goes in after the dispatcher reset, which would otherwise drop it. Refusals
  // already reported are remembered outside the fixture, so they are forgotten here; otherwise an
  // earlier test could silence a message that a later one expects.
  void SetUp() override {
    ChunkDispatcher_Reset();
    ASSERT_TRUE(EntityChunk_InstallHandler());
    EntityServices_Install(&fake);
    fake.entities.reserve(64);
    EntityChunk_ForgetRefusals();
  }
  // The fake is a member of the fixture and dies after this call, so the services must let go of
  // it first.
  void TearDown() override {
    EntityServices_Install(nullptr);
    ChunkDispatcher_Reset();
  }
  // Dispatches one "ENTI" chunk; the result of its handler.
  bool Load(uint32_t flags, uint32_t guid, uint16_t classId, std::vector<uint8_t> body = {1, 2, 3}) {
    ChunkBuilder b;
    b.FileHeader();
    TableChunkWriter_Entity(b, flags, guid, classId, body);
    b.EndMarker();
    return LoadFile(b.Take());
  }
  // Steps over the file header, reads the tag and the 24-byte chunk header, then calls the handler
  // itself. The returned bool is therefore the handler's own verdict. The EXPECTs along the way
  // catch a malformed test file before it can pass for a refusal.
  bool LoadFile(const std::vector<uint8_t>& file) {
    MemReadStream s(file.data(), uint32_t(file.size()));
    EXPECT_TRUE(ChunkReader_ReadFileHeader(&s));
    uint32_t hdr[6] = {};
    EXPECT_TRUE(ChunkReader_ReadTag(&s));
    EXPECT_TRUE(ChunkReader_ReadHeader(&s, hdr, 24));
    ChunkHeader h{};
    std::memcpy(h.words, hdr, sizeof hdr);
    // Must match the six words read above: 6 * 4 = 24.
    h.headerSize = 24;
    return EntityChunk_Load(h, &s);
  }
  RecordingEntities fake;
};

// Ids up to 97 are their own index; the range that starts at 0x8000 continues at 98. Ids between
// the two ranges, tested at both ends with 98 and 0x7FFF, have no index.
TEST_F(EntityChunkTest, ClassIdsMapToRegistryIndices) {
  EXPECT_EQ(EntityClass_IndexOf(97), 97u);
  EXPECT_EQ(EntityClass_IndexOf(0x8000), 98u);
  EXPECT_EQ(EntityClass_IndexOf(98), kEntityClassNoIndex);
  EXPECT_EQ(EntityClass_IndexOf(0x7FFF), kEntityClassNoIndex);
  EXPECT_TRUE(Load(0, 1, 97));
  EXPECT_TRUE(Load(0, 2, 0x8000));
  ASSERT_EQ(fake.createdIndices.size(), 2u);
  EXPECT_EQ(fake.createdIndices[0], 97u);
  EXPECT_EQ(fake.createdIndices[1], 98u);
  ASSERT_EQ(fake.runtimeCreated.size(), 2u);
  EXPECT_EQ(fake.runtimeCreated[1].first, 98u);
  // Beyond the registry, and an entry without a create operation: refused,
  // and the runtime step does not run.
  EXPECT_FALSE(Load(0, 3, 0x8000 + 300));
  EXPECT_FALSE(Load(0, 4, 150));
  EXPECT_EQ(fake.runtimeCreated.size(), 2u);
}

// A refused chunk says so once per class and level: a class not built yet
// waits for its subsystem, other refusals name their reason.
TEST_F(EntityChunkTest, RefusedChunksNameTheirClassOncePerLevel) {
  Console_Init();
  // Collects the console lines that start with "Entities:". rfind with position 0 can match only
  // at the start, so it works as a prefix test. The ring holds wide text, hence the conversion to
  // UTF-8 first.
  auto consoleLines = [] {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < Console_RingLineCount(); ++i) {
      char line[256];
      Wide_ToUtf8(Console_RingLine(i), line, sizeof line);
      if (std::string(line).rfind("Entities:", 0) == 0) out.push_back(line);
    }
    return out;
  };
  EXPECT_FALSE(Load(0, 4, 60));
  EXPECT_FALSE(Load(0, 5, 60));
  EXPECT_FALSE(Load(0, 6, 61));
  EXPECT_FALSE(Load(0, 7, 120));  // an id that names no class
  std::vector<std::string> lines = consoleLines();
  // Four refusals give three lines: class 60 is refused twice but reported for GUID 4 only, then
  // come one line for class 61 and one for class 120.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("class 60 (Later) waits for a later subsystem: \"ENTI\" GUID 4"), std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find("GUID 6 of class 61 (Empty) in ? refused: class created nothing"), std::string::npos)
      << lines[1];
  EXPECT_NE(lines[2].find("class 120 (unregistered) waits for a later subsystem"), std::string::npos) << lines[2];
  // The next level reports again.
  EntityChunk_ForgetRefusals();
  EXPECT_FALSE(Load(0, 8, 60));
  // The ring keeps its older lines, so this is the three from before plus one new line for class
  // 60.
  EXPECT_EQ(consoleLines().size(), 4u);
  Console_Shutdown();
}

// Bit 0 leaves out the entity step and bit 1 the runtime step. With flags 3 both are left out, and
// the load still succeeds.
TEST_F(EntityChunkTest, FlagsSelectTheSteps) {
  struct Case {
    uint32_t flags;
    size_t entities, runtime;
  } cases[] = {{0, 1, 1}, {1, 0, 1}, {2, 1, 0}, {3, 0, 0}};
  uint32_t guid = 100;
  for (const Case& c : cases) {
    // A new recorder per case starts its counts at zero, so the table can give absolute numbers.
    RecordingEntities fresh;
    EntityServices_Install(&fresh);
    EXPECT_TRUE(Load(c.flags, guid++, 7)) << c.flags;
    EXPECT_EQ(fresh.createdIndices.size(), c.entities) << c.flags;
    EXPECT_EQ(fresh.runtimeCreated.size(), c.runtime) << c.flags;
  }
  // The last recorder died with its loop iteration; the services must not keep pointing at it.
  EntityServices_Install(&fake);
}

TEST_F(EntityChunkTest, BodyReachesTheEntityBoundedToItsSize) {
  ASSERT_TRUE(Load(2, 5, 7, {9, 8, 7, 6, 5}));
  ASSERT_EQ(fake.entities.size(), 1u);
  // The body is padded to 8 bytes in the chunk; the entity sees all of it
  // and nothing past it.
  EXPECT_EQ(fake.entities[0].loaded.size(), 8u);
  EXPECT_EQ(fake.entities[0].loaded[0], 9);
  EXPECT_FALSE(fake.readPastBody);
}

// The entity is put in place beforehand, so the loads find GUID 50 and reload it. The first fails
// on acceptance, the second on class 8 against 7, and the third passes both checks.
TEST_F(EntityChunkTest, ReloadNeedsAcceptanceAndTheSameClass) {
  fake.entities.push_back(FakeEntity{50, 7, false, {}});
  EXPECT_FALSE(Load(0, 50, 7));
  EXPECT_TRUE(fake.runtimeCreated.empty()) << "the runtime step must not run after a refused reload";
  fake.entities[0].acceptsReload = true;
  EXPECT_FALSE(Load(0, 50, 8)) << "class mismatch";
  EXPECT_TRUE(Load(0, 50, 7));
}

TEST_F(EntityChunkTest, LookAtTriggerOnlyPostsItsRequest) {
  // Flag 1 leaves out the entity step. For this class the runtime step posts a request with GUID
  // and class id in place of creating an object.
  EXPECT_TRUE(Load(1, 60, OrvexEntityClass_LookAtTrigger));
  EXPECT_TRUE(fake.runtimeCreated.empty());
  ASSERT_EQ(fake.posted.size(), 1u);
  EXPECT_EQ(fake.posted[0], std::make_pair(60u, 35u));
}

// Flags 3 skip both steps, so the counter follows the GUID in the header even when nothing is
// created. It moves to GUID + 1 and does not go back for a lower GUID.
TEST_F(EntityChunkTest, DynamicGuidCounterMovesPastLoadedGuids) {
  EXPECT_TRUE(Load(3, 10000005, 1));
  EXPECT_EQ(fake.counter, 10000006u);
  EXPECT_TRUE(Load(3, 9999999, 1));
  EXPECT_EQ(fake.counter, 10000006u);
  // The last GUID would wrap the counter to 0.
  EXPECT_TRUE(Load(3, 0xFFFFFFFFu, 1));
  EXPECT_EQ(fake.counter, 10000006u);
}

// Every "ENTI" is written as version 0; another version is refused before
// anything is created, and says so.
TEST_F(EntityChunkTest, OnlyVersionZeroIsRead) {
  Console_Init();
  for (uint32_t version : {1u, 2u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(version);
    // All rounds use class 97, which is reported once until the record is cleared; without this
    // the second version would be refused silently.
    EntityChunk_ForgetRefusals();
    // The count before the load is also the index of the line that the load adds, so the text can
    // be fetched directly.
    const uint32_t before = Console_RingLineCount();
    ChunkBuilder b;
    b.FileHeader().Begin("ENTI", version, 0, {40, 97}).U32(1).End().EndMarker();
    EXPECT_FALSE(LoadFile(b.Take()));
    ASSERT_EQ(Console_RingLineCount(), before + 1);
    char line[256];
    Wide_ToUtf8(Console_RingLine(before), line, sizeof line);
    EXPECT_NE(std::string(line).find("GUID 40 of class 97"), std::string::npos) << line;
    EXPECT_NE(std::string(line).find("version " + std::to_string(version) + " is not read (only version 0 is)"),
              std::string::npos)
        << line;
  }
  EXPECT_TRUE(fake.createdIndices.empty());
  EXPECT_TRUE(fake.runtimeCreated.empty());
  EXPECT_TRUE(Load(0, 41, 97)) << "version 0 loads";
  Console_Shutdown();
}

TEST_F(EntityChunkTest, SizeBeyondTheFileIsRefusedWithoutAllocating) {
  ChunkBuilder b;
  // The size word claims 0x7FFFFFF0 bytes while the body holds four. The size has to be checked
  // against the stream before a buffer of that size is requested.
  b.FileHeader().Begin("ENTI", 0, 0, {1, 7}).U32(1).EndWithSize(0x7FFFFFF0u);
  const int64_t live = Heap_LiveBlocks();
  Heap_FailAfter(0);  // any allocation would fail the test's expectations below
  EXPECT_FALSE(LoadFile(b.Take()));
  Heap_FailAfter(-1);
  EXPECT_EQ(Heap_LiveBlocks(), live);
  EXPECT_TRUE(fake.createdIndices.empty());
}

TEST_F(EntityChunkTest, RestrictedLoadRefusesGuidsOutsideTheRange) {
  // The mode outlives the fixture, so it is switched off again below. The checks in between are
  // EXPECTs, which do not leave the test early and skip that step.
  Resource_SetRestrictedLoad(true);
  // Both ends of the range, 950000 and 989999, are accepted; the neighbours just outside are
  // refused in the next loop.
  for (uint32_t guid : {950000u, 989999u}) EXPECT_TRUE(Load(0, guid, 7)) << guid;
  for (uint32_t guid : {949999u, 990000u}) {
    // The body would fail the load were it read: its stored size is past the file.
    ChunkBuilder b;
    b.FileHeader().Begin("ENTI", 0, 0, {guid, 7}).EndWithSize(1000);
    EXPECT_FALSE(LoadFile(b.Take())) << guid;
  }
  Resource_SetRestrictedLoad(false);
  EXPECT_EQ(fake.createdIndices.size(), 2u);
}

// With neither a machine that makes entities nor a message hook, the chunk counts as handled: the
// result is true although no step runs.
TEST_F(EntityChunkTest, NoNetworkGameCreatesNothing) {
  fake.machine = fake.hook = false;
  EXPECT_TRUE(Load(0, 70, 7));
  EXPECT_TRUE(fake.createdIndices.empty());
  EXPECT_TRUE(fake.runtimeCreated.empty());
}

TEST_F(EntityChunkTest, SaveWritesAPaddedChunkAndReturnsTheBodyBytes) {
  FakeEntity e{77, 0x8001, true, {}};
  EntityHandle* h = reinterpret_cast<EntityHandle*>(&e);
  MemReadStream* w = MemReadStream_Create(256, true);
  ASSERT_NE(w, nullptr);
  fake.saveBytes = 10;
  EXPECT_EQ(EntityChunk_Save(h, w), 10u);
  // 24 header bytes and 10 body bytes make 34, padded to 36. The size word includes the padding,
  // while the returned 10 does not.
  ASSERT_EQ(w->position, 36u);
  uint32_t words[6];
  std::memcpy(words, w->data, sizeof words);
  EXPECT_EQ(words[0], ChunkTag("ENTI"));
  EXPECT_EQ(words[1], 36u);
  EXPECT_EQ(words[3], 0u);
  EXPECT_EQ(words[4], 77u);
  EXPECT_EQ(words[5], 0x8001u);
  EXPECT_EQ(w->data[24 + 10], 0);
  EXPECT_EQ(w->data[24 + 11], 0);

  fake.withoutRuntime = true;
  fake.saveBytes = 4;
  // Rewinds to write over the first chunk. Four body bytes need no padding, so the size is 28, and
  // flag 2 marks the chunk as having no runtime step.
  w->position = 0;
  EXPECT_EQ(EntityChunk_Save(h, w), 4u);
  std::memcpy(words, w->data, sizeof words);
  EXPECT_EQ(words[1], 28u);
  EXPECT_EQ(words[3], 2u);

  fake.saved = false;
  w->position = 0;
  EXPECT_EQ(EntityChunk_Save(h, w), 0u);
  EXPECT_EQ(w->position, 0u);
  delete w;
}

// Takes two bytes from the stream whatever length it is told, so the caller has to skip the rest
// of a longer payload. The 0xEE fill shows up if the read did not happen.
class TwoByteMessage : public MessageTypeDescriptor {
 public:
  uint32_t PayloadSize() override { return 2; }
  void InitPayload(void* p) override { std::memset(p, 0xEE, 2); }
  void ReadPayload(void* p, ChunkReader* r, uint32_t) override { r->Read(2, p); }
};

class MessageEntities : public RecordingEntities {
 public:
  MessageTypeDescriptor* MessageType_Find(uint16_t type) override { return type == 5 ? &two : nullptr; }
  TwoByteMessage two;
};

TEST(MessageScriptEntryTest, StreamFormsByVersion) {
  MessageEntities svc;
  EntityServices_Install(&svc);
  struct Case {
    uint32_t version;
    uint16_t type, length;
    bool skipExtra;
    uint32_t storedSize;  // written when >= 11 and length != 0
    uint32_t payloadBytes;
    uint32_t expectType, expectLength;
  } cases[] = {
      {10, 9, 5, false, 0, 8, 0, 0},   // unknown type: 5 rounds to 8 skipped
      {11, 9, 0, false, 0, 0, 9, 0},   // length 0: no size word
      {11, 5, 3, true, 12, 12, 5, 2},  // known: reads 2 of 12, skips the rest
      {5, 5, 2, true, 0, 4, 5, 2},     // before version 6: no extra, skip 4
  };
  for (const Case& c : cases) {
    ChunkBuilder b;
    b.U16(c.type).U16(c.length).U32(42).F32(0.5f).F32(0.25f);
    if (c.version >= 6) b.U32(0x66);
    // Before version 10 the optional extra block has 4 bytes, from version 10 on 8. The reader
    // must skip the same amount or the size word is read from the wrong place.
    if (c.skipExtra) b.Zeros(c.version < 10 ? 4 : 8);
    if (c.version >= 11 && c.length != 0) b.U32(c.storedSize);
    for (uint32_t i = 0; i < c.payloadBytes; ++i) b.U8(uint8_t(0x10 + i));
    // A marker directly behind the record. It reads back intact only if the entry consumed exactly
    // its own bytes, whichever branch it took.
    b.U32(0xC0FFEEu);  // the next record
    const std::vector<uint8_t> bytes = b.Take();
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    MessageScriptEntry e;
    MessageScriptEntry_Read(c.version, &s, &e, c.skipExtra);
    EXPECT_EQ(MessageScript_CurrentVersion(), c.version);
    EXPECT_EQ(e.type, c.expectType) << c.version;
    EXPECT_EQ(e.length, c.expectLength) << c.version;
    EXPECT_EQ(e.destination, 42u);
    EXPECT_FLOAT_EQ(e.delay, 0.5f);
    EXPECT_EQ(e.extra, c.version >= 6 ? 0x66u : 0u);
    if (c.expectType == 5) {
      ASSERT_NE(e.payload, nullptr);
      EXPECT_EQ(static_cast<uint8_t*>(e.payload)[0], 0x10);
    } else {
      EXPECT_EQ(e.payload, nullptr);
    }
    uint32_t next = 0;
    s.Read(4, &next);
    EXPECT_EQ(next, 0xC0FFEEu) << "stream misaligned after version " << c.version;
    MessageScriptEntry_Free(&e);
  }
  // svc is a local, so the services must drop it before it goes out of scope.
  EntityServices_Install(nullptr);
}

}  // namespace
