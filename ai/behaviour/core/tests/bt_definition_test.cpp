// Definitions, tree records, node frames, the registry and the "AXBT" chunk,
// against the writer in tools/.
#include <cstring>

#include "ai/behaviour/core/tests/bt_test_support.h"
#include "foundation/streams/memory_stream.h"
#include "network/base/net_message.h"
#include "resources/chunk_dispatcher.h"
#include "tools/chunk_builder.h"

namespace {

// A byte buffer read as one body (inside a chunk, so reads are bounded).
struct BodyReader {
  explicit BodyReader(std::vector<uint8_t> b) : bytes(std::move(b)), s(bytes.data(), uint32_t(bytes.size())) {
    ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
  }
  std::vector<uint8_t> bytes;
  MemReadStream s;
};

bool LoadRecord(const BTTreeSpec& spec, BTTreeRecord* out) {
  ChunkBuilder b;
  BTTreeWriter_Record(b, spec);
  BodyReader r(b.Take());
  return BTTreeRecord_Load(out, &r.s);
}

std::vector<uint8_t> SaveRecord(const BTTreeRecord* record) {
  MemReadStream* w = MemReadStream_Create(1024, true);
  BTTreeRecord_Save(record, w);
  std::vector<uint8_t> bytes(w->data, w->data + w->Tell());
  delete w;
  return bytes;
}

uint32_t CountNodes(const BTDefNode* n) {
  uint32_t c = n ? 1 : 0;
  if (n)
    for (const BTDefNode* k = n->firstChild; k; k = k->nextSibling) c += CountNodes(k);
  return c;
}

BTNodeSpec Chain(uint32_t depth) {
  BTNodeSpec n = BTTest_Node();
  for (uint32_t i = 1; i < depth; ++i) n = BTTest_Node({n});
  return n;
}

class BTDefinitionTest : public BTCoreTest {};

// What the reader does with each record version and each kind of frame.
TEST_F(BTDefinitionTest, RecordVersionsAndFrames) {
  struct Case {
    const char* what;
    BTTreeSpec spec;
    bool ok;
    uint32_t nodes;
  };
  BTNodeSpec withNullChild = BTTest_Node({BTTest_Node(), BTTreeWriter_NullNode()});
  BTNodeSpec frameVersion1 = BTTest_Node();
  frameVersion1.frameVersion = 1;
  BTNodeSpec hostile = BTTest_Node({BTTest_Node()});
  hostile.childCountOverride = 0x40000000;
  BTNodeSpec unknownType = BTTest_Node({BTTreeWriter_Node(902, 902)});
  const Case cases[] = {
      {"version 0", {0, 5, 0, BTTest_Node({BTTest_Node()})}, true, 2},
      {"version 1", {1, 5, 0, BTTest_Node({BTTest_Node()})}, true, 2},
      {"version 2", {2, 5, 0, BTTest_Node({BTTest_Node()})}, true, 2},
      {"version 3", {3, 5, 0, BTTest_Node({BTTest_Node()})}, true, 2},
      {"version 4", {4, 5, 0, BTTest_Node()}, false, 0},
      {"empty root", {3, 5, 0, BTTreeWriter_NullNode()}, true, 0},
      {"null child", {3, 5, 0, withNullChild}, false, 0},
      {"root frame version 1", {3, 5, 0, frameVersion1}, true, 0},
      {"hostile child count", {3, 5, 0, hostile}, false, 0},
      {"no class for 902", {3, 5, 0, unknownType}, false, 0},
      {"depth 128", {3, 5, 0, Chain(128)}, true, 128},
      {"depth 129", {3, 5, 0, Chain(129)}, false, 0},
  };
  for (const Case& c : cases) {
    BTTreeRecord record;
    EXPECT_EQ(LoadRecord(c.spec, &record), c.ok) << c.what;
    EXPECT_EQ(CountNodes(record.root), c.nodes) << c.what;
    if (c.ok) {
      EXPECT_EQ(record.treeId, 5u) << c.what;
    }
    BTTreeRecord_Destruct(&record);
  }
}

// Saving a tree and reading it back gives the same shape, codes and data.
TEST_F(BTDefinitionTest, SaveReadsBackTheSameTree) {
  BTNodeSpec root = BTTest_Node();
  BTNodeSpec wait = BTTreeWriter_Node(2, 7);
  BTWaitSpec w;
  w.common.id = 4;
  w.waitKind = 2;
  w.minWait = 0.5f;
  wait.body = BTTreeWriter_WaitBody(w);
  BTNodeSpec spline = BTTreeWriter_Node(3, 8);
  BTSplineSpec sp;
  sp.mode = 1;
  sp.duration = 3.0f;
  sp.count = 4;
  sp.flagB = 1;
  spline.body = BTTreeWriter_SplineBody(sp);
  BTNodeSpec approach = BTTreeWriter_Node(4, 10);
  BTApproachSpec ap;
  ap.useOffset = 1;
  ap.radius = 2.5f;
  ap.attempts = 3;
  approach.body = BTTreeWriter_ApproachBody(ap);
  root.children = {wait, BTTest_Node({spline}), approach};
  BTTreeRecord first;
  ASSERT_TRUE(LoadRecord(BTTreeSpec{0, 77, 9, root}, &first));
  const std::vector<uint8_t> saved = SaveRecord(&first);
  BodyReader r(saved);
  BTTreeRecord second;
  ASSERT_TRUE(BTTreeRecord_Load(&second, &r.s));
  EXPECT_EQ(SaveRecord(&second), saved);
  EXPECT_EQ(second.treeId, 77u);
  EXPECT_EQ(second.nodeCount, 9u);
  const BTDefNode* c0 = second.root->firstChild;
  ASSERT_TRUE(c0 && c0->nextSibling && c0->nextSibling->nextSibling);
  EXPECT_EQ(c0->typeCode, 2u);
  EXPECT_EQ(c0->runtimeType, 7u);
  EXPECT_EQ(c0->id, 4u);
  EXPECT_EQ(static_cast<const BTGS2WaitDef*>(c0)->waitKind, 2u);
  EXPECT_EQ(static_cast<const BTGS2WaitDef*>(c0)->minWait, 0.5f);
  const auto* s = static_cast<const BTGS2SplineDef*>(c0->nextSibling->firstChild);
  EXPECT_EQ(s->mode, 1u);
  EXPECT_EQ(s->count, 4u);
  EXPECT_EQ(s->flagB, 1);
  const auto* a = static_cast<const BTGS2ApproachDef*>(c0->nextSibling->nextSibling);
  EXPECT_EQ(a->runtimeType, 10u);
  EXPECT_EQ(a->attempts, 3u);
  EXPECT_EQ(a->radius, 2.5f);
  BTTreeRecord_Destruct(&first);
  BTTreeRecord_Destruct(&second);
}

// The common block of each version, read through a plain node's body.
TEST_F(BTDefinitionTest, CommonBlockVersions) {
  for (uint32_t version = 2; version <= 9; ++version) {
    BTNodeSpec n = BTTest_Node();
    n.common = BTCommonSpec{version, 33, 0, 1};
    // A trailing word shows the block read exactly its fields.
    ChunkBuilder body;
    BTTreeWriter_Common(body, n.common);
    body.U32(0xABCDEF01u);
    n.body = body.Take();
    ChunkBuilder b;
    BTTreeWriter_Frame(b, n);
    BodyReader r(b.Take());
    bool ok = true;
    BTDefNode* d = BTDefNode_LoadTree(&r.s, &ok);
    ASSERT_TRUE(ok && d) << version;
    const bool known = version >= 3 && version <= 8;
    EXPECT_EQ(d->id, known ? 33u : 0u) << version;
    EXPECT_EQ(d->enabled, version >= 5 && known ? 0 : 1) << version;
    EXPECT_EQ(d->tickOnDone, version == 8 ? 1 : 0) << version;
    uint32_t next = 0;
    ChunkReader_ReadU32(&r.s, &next);
    EXPECT_EQ(next, 0xABCDEF01u) << version;
    delete d;
  }
}

TEST_F(BTDefinitionTest, StepDefinitionsOldVersions) {
  struct Case {
    const char* what;
    std::vector<uint8_t> body;
    uint32_t type;
    bool tickOnDone, flag;
  };
  BTWaitSpec w0;
  w0.version = 0;
  w0.common.tickOnDone = 0;
  BTSplineSpec s1;
  s1.version = 1;
  s1.duration = 0.01f;
  BTSplineSpec s0short;
  s0short.version = 0;
  s0short.duration = 0.004f;
  BTSplineSpec s5;
  s5.common.tickOnDone = 0;
  BTApproachSpec a0small, a0big, a1;
  a0small.version = a0big.version = 0;
  a0small.radius = 0.004f;
  a0big.radius = 0.01f;
  a1.version = 1;
  a1.useOffset = 1;
  const Case cases[] = {
      {"wait v0 forces tickOnDone", BTTreeWriter_WaitBody(w0), 2, true, false},
      {"spline v1: duration above 0.005", BTTreeWriter_SplineBody(s1), 3, true, true},
      {"spline v0: short duration", BTTreeWriter_SplineBody(s0short), 3, true, false},
      {"spline v5 keeps the block's tickOnDone", BTTreeWriter_SplineBody(s5), 3, false, false},
      {"approach v0 radius 0.004", BTTreeWriter_ApproachBody(a0small), 4, false, false},
      {"approach v0 radius 0.01", BTTreeWriter_ApproachBody(a0big), 4, false, true},
      {"approach v1", BTTreeWriter_ApproachBody(a1), 4, false, true},
  };
  for (const Case& c : cases) {
    BodyReader r(c.body);
    BTDefNode* d = BTDefNode_Create(c.type, c.type + 5);
    ASSERT_TRUE(d->Load(&r.s)) << c.what;
    EXPECT_EQ(d->tickOnDone != 0, c.tickOnDone) << c.what;
    if (c.type == 3) {
      EXPECT_EQ(static_cast<BTGS2SplineDef*>(d)->hasDuration != 0, c.flag) << c.what;
    }
    if (c.type == 4) {
      EXPECT_EQ(static_cast<BTGS2ApproachDef*>(d)->useOffset != 0, c.flag) << c.what;
    }
    EXPECT_EQ(ChunkReader_BytesLeft(&r.s), 0u) << c.what;
    delete d;
  }
  // A body shorter than its fields fails.
  std::vector<uint8_t> cut = BTTreeWriter_WaitBody(BTWaitSpec{});
  cut.resize(cut.size() - 2);
  BodyReader r(cut);
  BTDefNode* d = BTDefNode_Create(2, 7);
  EXPECT_FALSE(d->Load(&r.s));
  delete d;
}

TEST_F(BTDefinitionTest, FactoryAndTypeTests) {
  EXPECT_EQ(BTDefNode_Create(902, 902), nullptr);
  EXPECT_EQ(BTDefNode_Create(0, 1), nullptr);
  for (uint32_t t = 1; t <= 4; ++t) {
    BTDefNode* d = BTDefNode_Create(t, 9);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->IsA(1));
    EXPECT_FALSE(d->IsA(99));
    EXPECT_EQ(d->IsA(2), t == 2);
    EXPECT_EQ(d->tickOnDone, t == 2 || t == 3 ? 1 : 0);
    EXPECT_EQ(d->runtimeType, 9u);
    delete d;
  }
  EXPECT_TRUE(BTDefNode_Empty()->IsA(1));
  EXPECT_FALSE(BTDefNode_Empty()->IsA(0));
  // The game's factory is asked first and may replace an engine class.
  BTDefFactory_SetGame([](uint32_t type, uint32_t runtime) -> BTDefNode* {
    return type == 2 ? new BTDefNode(type, runtime) : nullptr;
  });
  BTDefNode* replaced = BTDefNode_Create(2, 7);
  EXPECT_FALSE(replaced->IsA(2));
  delete replaced;
  BTDefFactory_SetGame(nullptr);
}

// Message 67 overwrites the fields its mask selects; it is the host's.
TEST_F(BTDefinitionTest, WaitDefinitionMessage67) {
  BTGS2WaitDef d(2, 7);
  d.animationId = 1;
  d.maxWait = 1.0f;
  d.minWait = 0.25f;
  uint8_t payload[24] = {};
  const uint32_t mask = 0x12, anim = 55;
  const float maxWait = 9.0f, minWait = 4.0f;
  std::memcpy(payload, &mask, 4);
  std::memcpy(payload + 8, &anim, 4);
  std::memcpy(payload + 16, &minWait, 4);
  std::memcpy(payload + 20, &maxWait, 4);
  NetMessage m{};
  m.type = 67;
  m.payload = payload;
  m.payloadLength = 24;
  m.sender = kNetMachineLocal;
  EXPECT_TRUE(d.HandleMessage(&m));
  EXPECT_EQ(d.animationId, 55u);
  EXPECT_EQ(d.maxWait, 9.0f);
  EXPECT_EQ(d.minWait, 0.25f);
  m.type = 66;
  EXPECT_FALSE(d.HandleMessage(&m));
  // Short payloads are dropped whole.
  m.type = 67;
  m.payloadLength = 23;
  d.animationId = 1;
  EXPECT_FALSE(d.HandleMessage(&m));
  EXPECT_EQ(d.animationId, 1u);
  // A broadcast reaches every node; the answer is the OR.
  BTDefNode root(1, 1);
  BTDefNode_AddChild(&root, new BTDefNode(1, 1));
  BTGS2WaitDef* w = new BTGS2WaitDef(2, 7);
  BTDefNode_AddChild(root.firstChild, w);
  m.payloadLength = 24;
  EXPECT_TRUE(BTDefNode_Broadcast(&root, &m));
  EXPECT_EQ(w->animationId, 55u);
}

TEST_F(BTDefinitionTest, RenumberingStartsAfterTheCount) {
  BTTreeRecord record;
  record.nodeCount = 10;
  BTDefNode* root = new BTDefNode(1, 1);
  BTDefNode* a = new BTDefNode(1, 1);
  BTDefNode* b = new BTDefNode(1, 1);
  BTDefNode* c = new BTDefNode(1, 1);
  BTDefNode_AddChild(root, a);
  BTDefNode_AddChild(a, b);
  BTDefNode_AddChild(root, c);
  BTTreeRecord_SetRoot(&record, root);
  EXPECT_EQ(root->id, 11u);
  EXPECT_EQ(a->id, 12u);
  EXPECT_EQ(b->id, 13u);
  EXPECT_EQ(c->id, 14u);
  EXPECT_EQ(record.nodeCount, 14u);
  EXPECT_EQ(BTDefNode_FindById(root, 13), b);
  EXPECT_EQ(BTDefNode_FindById(root, 15), nullptr);
  BTTreeRecord_Destruct(&record);
}

TEST_F(BTDefinitionTest, RegistryInsertFindRemove) {
  BTTreeRecord* r1 = BTTreeRecord_New();
  BTTreeRecord* r2 = BTTreeRecord_New();
  EXPECT_EQ(BTDefinitionRegistry_Insert(0x1234, r1), 0x34u);
  EXPECT_EQ(BTDefinitionRegistry_Insert(0x1234, r2), kBTRegistryBuckets);
  EXPECT_EQ(BTDefinitionRegistry_Find(0x1234), r1);
  EXPECT_EQ(BTDefinitionRegistry_Insert(0x5534, r2), 0x34u);  // same bucket
  EXPECT_EQ(BTDefinitionRegistry_Find(0x5534), r2);
  const uint32_t stamp = BTDefinitionRegistry_Stamp();
  BTDefinitionRegistry_Remove(0x1234);
  EXPECT_NE(BTDefinitionRegistry_Stamp(), stamp);
  EXPECT_EQ(BTDefinitionRegistry_Find(0x1234), nullptr);
  EXPECT_TRUE(BTDefinitionRegistry_Unlink(0x5534));
  EXPECT_FALSE(BTDefinitionRegistry_Unlink(0x5534));
  EXPECT_EQ(BTDefinitionRegistry_Count(), 0u);
  BTTreeRecord_Delete(r2);
}

// "AXBT" chunks through the dispatcher.
TEST_F(BTDefinitionTest, LibraryChunks) {
  BTLibraryChunks_Install();
  struct Case {
    const char* what;
    uint32_t headerVersion;
    bool versioned;
    uint32_t libraryVersion;
    std::vector<BTTreeSpec> trees;
    uint32_t inserted;
    bool refused;
  };
  const BTTreeSpec good{3, 100, 0, BTTest_Node({BTTest_Node()})};
  const BTTreeSpec bad{3, 101, 0, BTTest_Node({BTTreeWriter_NullNode()})};
  const Case cases[] = {
      {"plain", 0, false, 0, {good, BTTreeSpec{0, 102, 0, {}}}, 2, false},
      {"versioned", 0, true, 0, {good}, 1, false},
      {"library version 1", 0, true, 1, {good}, 0, true},
      {"header version 1", 1, false, 0, {good}, 0, true},
      {"bad second record keeps the first", 0, false, 0, {good, bad}, 1, true},
      {"duplicate id", 0, false, 0, {good, good}, 1, true},
  };
  for (const Case& c : cases) {
    BTDefinitionRegistry_Clear();
    ChunkBuilder b;
    b.FileHeader();
    BTTreeWriter_Chunk(b, c.trees, c.headerVersion, c.versioned, c.libraryVersion);
    b.EndMarker();
    const std::vector<uint8_t> bytes = b.Take();
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    const uint32_t refusedBefore = ChunkDispatcher_RefusedCount(ChunkTag("AXBT"));
    while (Chunk_Dispatch(&s, -1)) {
    }
    EXPECT_EQ(BTDefinitionRegistry_Count(), c.inserted) << c.what;
    EXPECT_EQ(ChunkDispatcher_RefusedCount(ChunkTag("AXBT")) > refusedBefore, c.refused) << c.what;
  }
  ChunkDispatcher_Install(ChunkTag("AXBT"), nullptr);
}

// A level's library loads again on its second start, and its trees go at
// the unload while a tree an entity inserted stays.
TEST_F(BTDefinitionTest, LibraryTreesBelongToTheirLevel) {
  BTLibraryChunks_Install();
  ChunkBuilder b;
  b.FileHeader();
  BTTreeWriter_Chunk(b, {BTTreeSpec{3, 100, 0, BTTest_Node({BTTest_Node()})}, BTTreeSpec{3, 101, 0, BTTest_Node()}},
                     0, true, 0);
  b.EndMarker();
  const std::vector<uint8_t> bytes = b.Take();
  BTTreeRecord* own = BTTreeRecord_New();
  ASSERT_LT(BTDefinitionRegistry_Insert(7, own), kBTRegistryBuckets);
  const BTTreeRecord* first = nullptr;
  for (int start = 0; start < 2; ++start) {
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    const uint32_t refusedBefore = ChunkDispatcher_RefusedCount(ChunkTag("AXBT"));
    while (Chunk_Dispatch(&s, -1)) {
    }
    EXPECT_EQ(ChunkDispatcher_RefusedCount(ChunkTag("AXBT")), refusedBefore) << "start " << start;
    EXPECT_EQ(BTDefinitionRegistry_Count(), 3u) << "start " << start;
    ASSERT_NE(BTDefinitionRegistry_Find(100), nullptr);
    EXPECT_NE(BTDefinitionRegistry_Find(100), first) << "the second load replaces the first's tree";
    first = BTDefinitionRegistry_Find(100);
  }
  BTDefinitionRegistry_DropLibraryTrees();
  EXPECT_EQ(BTDefinitionRegistry_Find(100), nullptr);
  EXPECT_EQ(BTDefinitionRegistry_Find(101), nullptr);
  EXPECT_EQ(BTDefinitionRegistry_Find(7), own);
  EXPECT_EQ(BTDefinitionRegistry_Count(), 1u);
  // The entity's tree is its own to remove.
  BTDefinitionRegistry_Remove(7);
  ChunkDispatcher_Install(ChunkTag("AXBT"), nullptr);
}

// A hostile tree count is refused before any record is read.
TEST_F(BTDefinitionTest, HostileTreeCount) {
  ChunkBuilder b;
  b.U32(0x7FFFFFFF);
  BodyReader r(b.Take());
  EXPECT_FALSE(BTDefinitionRegistry_LoadPlain(&r.s));
  EXPECT_EQ(BTDefinitionRegistry_Count(), 0u);
}

}  // namespace
