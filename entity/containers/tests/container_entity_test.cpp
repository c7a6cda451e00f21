// The container entity: its stored body of every version (from the body
// writer), the golden version-11 save, messages and who may send them,
// body counts, the update set, the full-state announcement and the sync
// records.
#include <cstring>
#include <string>
#include <vector>

#include "entity/containers/bindings/binding_context.h"
#include "entity/containers/blocks/block_service.h"
#include "entity/objects/services/object_model.h"
#include "entity/objects/services/object_services.h"
#include "entity/containers/components/container_operations.h"
#include "entity/containers/definitions/definition_types.h"
#include "entity/containers/entity/container.h"
#include "entity/containers/entity/container_bt_owner.h"
#include "entity/containers/replication/container_records.h"
#include "entity/containers/tests/containers_test_support.h"
#include "entity/core/entity_delivery.h"
#include "entity/core/guid_table.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "foundation/streams/variant.h"
#include "app/console.h"
#include "foundation/text/log_hook.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "tools/container_body_writer.h"

namespace {

// A stand-in container object: whether it exists and its body records.
class FakeObjectLink : public ContainerObjectLink {
 public:
  bool Exists(EntityGuid, bool) override { return exists; }
  // One call adds one to visits however many records it replays, so a test can tell a new walk
  // from a skipped one. The records are passed on in list order, whatever GUID is asked for.
  void VisitBodies(EntityGuid, void (*visit)(void*, uint32_t, PhysicsHandle*), void* context) override {
    ++visits;
    for (const Record& r : records) visit(context, r.code, r.handle);
  }
  struct Record {
    uint32_t code;
    PhysicsHandle* handle;
  };
  bool exists = true;
  int visits = 0;
  std::vector<Record> records;
};

// Counts the hooks around a state change.
class CountingContainer : public Container {
 public:
  using Container::Container;
  void BeforeChange() override { ++changes; }
  int changes = 0;
};

// Containers made for a test are listed in made_. A test that deletes one itself must also take it
// off that list, or a dangling pointer would stay in it.
class ContainerEntityTest : public EngineClassTest {
 protected:
  void SetUp() override {
    EngineClassTest::SetUp();
    ContainerFactory_InstallEngineDefinitions();
    ContainerComponents_InstallCreators();
    BlockDefinitionTable_Clear();
    ResourceRegistry_SetCurrentContext(0);
    ContainerEntity_Install();
    ContainerObjectLink_Install(&link);
    // Tests start without a container object. Those that need bodies or a living object switch
    // this on themselves.
    link.exists = false;
  }
  // The object link is a member of this fixture, so the global pointer to it is cleared here,
  // before the fixture goes away. The other global hooks and tables are reset too, so that the
  // next test does not inherit them.
  void TearDown() override {
    LogHook_Install(nullptr);
    ContainerEntity_SetTracing(false);
    ContainerObjectLink_Install(nullptr);
    ContainerOperations_Install(nullptr);
    ContainerRuntime_SetLinks(ContainerRuntimeLinks{});
    ContainerFactory_Get()->entityCreator = nullptr;
    ContainerFactory_Get()->spawnStart = nullptr;
    EngineClassTest::TearDown();
    BlockDefinitionTable_Clear();
    ResourceRegistry_SetCurrentContext(kNoResourceContext);
    Delivery_ClearPeerRows();
  }
  Container* MakeContainer(EntityGuid guid) {
    auto* c = new Container(guid);
    made_.push_back(c);
    return c;
  }
  // Loads one stored body and returns how far the stream advanced. Callers compare that with the
  // size of the body, or with the place where it was cut, to see that the loader stopped where it
  // should.
  static uint32_t Loaded(Container* c, const std::vector<uint8_t>& body) {
    MemReadStream s(body.data(), uint32_t(body.size()));
    ChunkReader_EnterBody(&s, uint32_t(body.size()));
    c->Load(&s);
    return s.Tell();
  }
  static std::vector<uint8_t> SavedBody(Container* c) {
    MemReadStream* w = MemReadStream_Create(256, true);
    ChunkReader_EnterBody(w, 0);
    // The stream is switched to writing by hand, after its body has been entered.
    w->state = kChunkWriting;
    c->Save(w);
    // The bytes are copied out before the stream that holds them is deleted.
    std::vector<uint8_t> out(w->data, w->data + w->position);
    delete w;
    return out;
  }
  // Console lines printed from here on are what Said looks at.
  void CaptureLines() {
    if (!Console_IsInitialised()) Console_Init();
    // Only the message count is remembered. Calling this again moves the mark forward, so lines
    // from an earlier case no longer count for Said.
    mark = Log_ThreadMessageCount();
  }
  bool Said(const char* part) const {
    const uint32_t fresh = Log_ThreadMessageCount() - mark;
    const uint32_t total = Console_RingLineCount();
    // The newest lines are at the end of the ring. With 100 lines held and 3 printed since the
    // mark, the search covers 97 to 99. If more were printed than the ring holds, it starts at 0,
    // since the unsigned subtraction would wrap.
    for (uint32_t i = total > fresh ? total - fresh : 0; i < total; ++i) {
      std::string narrow;
      // Each 16-bit character is cut down to a char, which is enough for the plain ASCII parts the
      // tests look for.
      for (const char16_t* p = Console_RingLine(i); p && *p; ++p) narrow += char(*p);
      if (narrow.find(part) != std::string::npos) return true;
    }
    return false;
  }
  // Returns copies in the order of sending, so a result stays usable after the recorder has been
  // cleared.
  std::vector<ScriptTestSent> Sent(uint16_t type) const {
    std::vector<ScriptTestSent> out;
    for (const ScriptTestSent& s : recorder.sent)
      if (s.type == type) out.push_back(s);
    return out;
  }
  // Group 7000 of two bodies and a health block, as the sample level has it.
  static void SampleDefinitions() {
    // The sample goes through the real chunk loader: it is written to memory, then read back chunk
    // by chunk. Skipping to the end of each chunk puts the stream at the next tag.
    ChunkBuilder b;
    ConaWriter_SampleChunks(b);
    MemReadStream s(b.Bytes().data(), uint32_t(b.Bytes().size()));
    ChunkHeader h{};
    h.headerSize = 16;
    while (ChunkReader_ReadTag(&s) && ChunkReader_ReadHeader(&s, h.words, 16)) {
      ASSERT_TRUE(ConaChunk_Load(h, &s));
      ASSERT_TRUE(ChunkReader_SkipToEnd(&s));
    }
    // A loader that silently registered nothing would make the later tree tests fail in confusing
    // ways, so the group is looked up here.
    ASSERT_NE(BlockDefinitionTable_Find(7000), nullptr);
  }

  FakeObjectLink link;
  uint32_t mark = 0;
};

// Pairs a body for the writer with what the entity must hold after loading it: the count and
// values of the state vector, the order of its navigation blocks and whether it is held.
struct LoadCase {
  const char* name;
  ContainerBodyWriterBody body;
  uint32_t count;
  std::vector<uint32_t> values;
  std::vector<uint32_t> navOrder;  // path ids in stored order
  bool held;
};

std::vector<LoadCase> ContainerLoadCases() {
  std::vector<LoadCase> cases;
  auto add = [&](const char* name, uint32_t version, std::vector<uint32_t> states, uint32_t count,
                 std::vector<uint32_t> values) {
    // Each body asks to be held, yet the flag is expected back only from version 9 on.
    LoadCase c{name, ContainerBodyWriterBody{}, count, values, {}, version >= 9};
    c.body.version = version;
    // Definition 0 has no tree, so these cases test the stored fields alone.
    c.body.definitionId = 0;
    c.body.position[0] = 4.0f;
    c.body.states = states;
    c.body.held = 1;
    cases.push_back(c);
    // The pointer is good only until the next add, which may move the vector's elements. Each
    // returned case is therefore completed before another one is added.
    return &cases.back();
  };
  // With no state in the body, the vector keeps its default of one value, 0.
  add("v0 stores no state", 0, {}, 1, {0});
  add("v1 stores one value", 1, {9}, 1, {9});
  add("v2 drops its legacy records", 2, {9}, 1, {9})->body.legacyRecords = 3;
  add("v5 with value 7", 5, {7}, 1, {7})->body.pairWords = {1, 2, 3, 4};
  // Twelve values are stored and the first eight are kept. The other four must still be read past,
  // since the test expects the whole body to be consumed.
  add("v6 keeps eight of twelve", 6, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 8, {1, 2, 3, 4, 5, 6, 7, 8});
  add("v6 count 0 reads as 1", 6, {}, 1, {0});
  LoadCase* nav = add("v10 sorts its navigation blocks", 10, {3551, 0}, 2, {3551, 0});
  // The links are given out of order on purpose. As numbers the path ids are 513, 1 and 258, and
  // they must come back as 1, 258 and 513.
  nav->body.navLinks = {{0x0201, 1, 0}, {0x01, 5, 2}, {0x0102, 0, 1}};
  nav->navOrder = {0x01, 0x0102, 0x0201};
  LoadCase* full = add("v11 with its flags", 11, {3551}, 1, {3551});
  full->body.flag9 = 1;
  full->body.navLinks = {{7, 1, 1}};
  full->navOrder = {7};
  return cases;
}

}  // namespace

TEST_F(ContainerEntityTest, StoredBodiesOfEveryVersionLoadWhole) {
  for (const LoadCase& k : ContainerLoadCases()) {
    SCOPED_TRACE(k.name);
    Container* c = MakeContainer(6000);
    const std::vector<uint8_t> bytes = ContainerBodyWriter_Body(k.body);
    // Reading every byte matters as much as the values. A field skipped with the wrong size would
    // show up here even if the fields before it were right.
    EXPECT_EQ(Loaded(c, bytes), bytes.size()) << "every stored byte read";
    EXPECT_EQ(c->position.x, 4.0f);
    ASSERT_EQ(c->state.count, k.count);
    for (uint32_t i = 0; i < k.count; ++i) EXPECT_EQ(c->state.values[i], k.values[i]) << i;
    ASSERT_EQ(c->navBlocks.count, k.navOrder.size());
    for (uint32_t i = 0; i < c->navBlocks.count; ++i) EXPECT_EQ(c->navBlocks[i].blockKey, k.navOrder[i]);
    EXPECT_EQ((c->flags & kContainerHeld) != 0, k.held);
    // The version 11 case is the only one whose body sets this flag.
    EXPECT_EQ((c->flags & kContainerStoredFlag9) != 0, k.body.version == 11);
    EXPECT_EQ(c->root, nullptr) << "definition 0 builds no tree";
    delete c;
    made_.pop_back();
  }
}

// A cut anywhere never crashes, never reads past the end and leaves the
// head (definition, transform, vector) either whole or untouched.
TEST_F(ContainerEntityTest, CutBodiesChangeNothingOfTheirHead) {
  CaptureLines();
  for (LoadCase k : ContainerLoadCases()) {
    SCOPED_TRACE(k.name);
    // A new container has definition 0, so a stored 55 tells whether the head was taken. With 0 as
    // the stored value, the two outcomes could not be told apart.
    k.body.definitionId = 55;
    const std::vector<uint8_t> bytes = ContainerBodyWriter_Body(k.body);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      Container* c = MakeContainer(6001);
      const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + cut);
      EXPECT_LE(Loaded(c, part), cut);
      // Definition 0 means that the cut fell inside the head. Then the position and the state
      // vector must still have their defaults, with nothing half copied. Otherwise the vector has
      // its full expected count.
      if (c->definitionId == 0) {
        EXPECT_EQ(c->position.x, 0.0f) << cut;
        EXPECT_EQ(c->state.count, 1u) << cut;
        EXPECT_EQ(c->state.values[0], 0u) << cut;
      } else {
        EXPECT_EQ(c->definitionId, 55u) << cut;
        EXPECT_EQ(c->state.count, k.count) << cut;
      }
      delete c;
      made_.pop_back();
    }
  }
  EXPECT_TRUE(Said("ends early"));
}

TEST_F(ContainerEntityTest, OversizedCountsAndNewerVersionsAreRefusedWithAMessage) {
  CaptureLines();
  struct Case {
    const char* name;
    ContainerBodyWriterBody body;
    const char* said;
  };
  std::vector<Case> cases(5);
  cases[0] = {"state values", {}, "state values"};
  // At four bytes a value this count is 2 to the power 32 bytes, which is 0 in 32-bit arithmetic.
  // A check of the byte size in 32 bits would let it through.
  cases[0].body.stateCountOverride = 0x40000000;
  cases[1] = {"navigation blocks", {}, "blocked links"};
  cases[1].body.navCountOverride = 0x20000000;
  cases[2] = {"pairs", {}, "value pairs"};
  cases[2].body.pairCountOverride = 0x7FFFFFFF;
  cases[3] = {"legacy records", {}, "legacy records"};
  cases[3].body.version = 2;
  cases[3].body.legacyCountOverride = 0x10000000;
  cases[4] = {"navigation record version", {}, "unknown version"};
  cases[4].body.navVersion = 2;
  for (Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The mark is moved for each case, so a message printed by the case before cannot satisfy this
    // one.
    CaptureLines();
    k.body.definitionId = 9;
    Container* c = MakeContainer(6002);
    Loaded(c, ContainerBodyWriter_Body(k.body));
    EXPECT_TRUE(Said(k.said));
    // A negative override means that the count is not overridden. The case with too many pairs is
    // left out because its pairs are read after the head, so the head may already be in place when
    // they are refused.
    if (k.body.pairCountOverride < 0) {
      EXPECT_EQ(c->definitionId, 0u) << "the head is not taken";
    }
    EXPECT_EQ(c->navBlocks.count, 0u);
    delete c;
    made_.pop_back();
  }
  // Version 12: nothing after the version word, the defaults kept.
  CaptureLines();
  ContainerBodyWriterBody newer;
  newer.version = 12;
  newer.definitionId = 9;
  std::vector<uint8_t> bytes = ContainerBodyWriter_Body(newer);
  // The body is brought to 64 bytes with filler, so that a loader which went on past the version
  // word would have something to read. The position of 4 below proves that it did not.
  bytes.resize(64, 0xAB);
  Container* c = MakeContainer(6003);
  EXPECT_EQ(Loaded(c, bytes), 4u);
  EXPECT_EQ(c->definitionId, 0u);
  EXPECT_EQ(c->rotation.w, 1.0f);
  EXPECT_TRUE(Said("version 12"));
}

// The golden body: the entity writes exactly what the independent writer
// lays out, and loading it saves the same bytes again.
TEST_F(ContainerEntityTest, SavesVersion11ByteForByteAndReloadsToTheSameBytes) {
  Container* c = MakeContainer(6010);
  c->position = Vec3{1, 2, 3};
  c->rotation = Quat{0, 0.6f, 0, 0.8f};
  c->state.count = 2;
  c->state.values[0] = 3551;
  c->state.values[1] = 109935;
  Array_ReservePtr(c->navBlocks, 4);
  // The higher path id goes in first. The golden body lists 0x01 before 0x0102, so the insert
  // itself has to keep the set in order.
  BlockedLinkSet_Insert(&c->navBlocks, BlockedLink{0x0102, 4, 1});
  BlockedLinkSet_Insert(&c->navBlocks, BlockedLink{0x01, 9, 0});
  c->moveDirection = Vec3{1, 0, 0};
  c->moveVelocity = Vec3{0, 0, 2};
  c->flags |= kContainerHeld | kContainerStoredFlag10;
  const std::vector<uint8_t> saved = SavedBody(c);

  ContainerBodyWriterBody golden;
  golden.position[0] = 1;
  golden.position[1] = 2;
  golden.position[2] = 3;
  golden.rotation[1] = 0.6f;
  golden.rotation[3] = 0.8f;
  golden.states = {3551, 109935};
  golden.navLinks = {{0x01, 9, 0}, {0x0102, 4, 1}};
  golden.moveDirection[0] = 1;
  golden.moveDirection[1] = 0;
  golden.moveVelocity[2] = 2;
  golden.held = 1;
  golden.flag10 = 1;
  EXPECT_EQ(saved, ContainerBodyWriter_Body(golden));
  // The component state of a container without a tree is the word 0, and
  // the legacy pair count 0 follows it.
  const size_t componentAt = 4 + 19 + 4 + 12 + 16 + 4 + 8 + 8 + 16;
  ASSERT_GT(saved.size(), componentAt + 8);
  const uint8_t zeros[8] = {};
  EXPECT_EQ(memcmp(&saved[componentAt], zeros, 8), 0);

  // The second container has another GUID and must still save equal bytes, so the GUID of the
  // container is no part of the body.
  Container* again = MakeContainer(6011);
  EXPECT_EQ(Loaded(again, saved), saved.size());
  EXPECT_EQ(SavedBody(again), saved);
}

TEST_F(ContainerEntityTest, ARootDefinitionBuildsTheTreeAndTheVectorReachesIt) {
  SampleDefinitions();
  Container* c = MakeContainer(6020);
  ContainerBodyWriterBody body;
  body.definitionId = 7000;
  body.states = {3551};
  const std::vector<uint8_t> bytes = ContainerBodyWriter_Body(body);
  // The definitions have to be loaded before the body, because loading the body is what builds the
  // tree from definition 7000.
  EXPECT_EQ(Loaded(c, bytes), bytes.size());
  ASSERT_NE(c->root, nullptr);
  EXPECT_EQ(c->root->pathId, 0);
  EXPECT_EQ(c->root->GetState().values[0], 3551u);
  EXPECT_NE(c->flags & kContainerHasHealth, 0u) << "the health block was counted";
  EXPECT_EQ(c->componentOwner.entity, c);
  // Saved with its tree and read back into a new container: the same bytes.
  const std::vector<uint8_t> saved = SavedBody(c);
  Container* again = MakeContainer(6021);
  EXPECT_EQ(Loaded(again, saved), saved.size());
  EXPECT_EQ(SavedBody(again), saved);
}

TEST_F(ContainerEntityTest, TheSameVectorTwiceChangesNothing) {
  auto* c = new CountingContainer(6030);
  made_.push_back(c);
  StateVector v;
  v.count = 2;
  v.values[0] = 3551;
  v.values[1] = 0;
  // The first call replaces the default vector and runs the hook. The second finds the same count
  // and values and must return without running it, which leaves changes at 1.
  Container_SetStateVector(c, v);
  Container_SetStateVector(c, v);
  EXPECT_EQ(c->changes, 1);
  EXPECT_EQ(c->state.count, 2u);
  EXPECT_NE(EntityGuidTable_Find(6030), nullptr) << "a change puts it in the GUID table";
}

TEST_F(ContainerEntityTest, HoldingTwiceSendsOneMessage) {
  Container* c = MakeContainer(6040);
  // Messages follow changes of the flag, not calls. The calls true, true, false change it twice,
  // so one hold and one release are sent.
  Container_SetHeld(c, true);
  Container_SetHeld(c, true);
  Container_SetHeld(c, false);
  ASSERT_EQ(Sent(kContainerMsgHold).size(), 1u);
  EXPECT_EQ(Sent(kContainerMsgHold)[0].target, 6040u);
  EXPECT_EQ(Sent(kContainerMsgHold)[0].destination, uint32_t(kNetDestLocalObject));
  EXPECT_EQ(Sent(kContainerMsgRelease).size(), 1u);
  // The owner adapter reads and sets the same flag.
  ContainerBTOwner adapter(c);
  // The adapter expresses the flag as a type: 4 while the container is not held, as after the
  // release above, and 3 while it is.
  EXPECT_EQ(adapter.GetPhysicsType(), 4u);
  adapter.SetPhysicsType(3);
  EXPECT_EQ(adapter.GetPhysicsType(), 3u);
  EXPECT_EQ(adapter.GetGuid(), 6040u);
}

TEST_F(ContainerEntityTest, BodiesAreCountedOncePerFrameUnlessForced) {
  Container* c = MakeContainer(6050);
  PhysicsBody awake, asleep;
  awake.flags = 0;
  asleep.flags = kBodyAsleep;
  PhysicsHandle a{}, b{};
  a.body = &awake;
  b.body = &asleep;
  link.exists = true;
  // Two records with different codes are offered, one body awake and one flagged asleep. Both are
  // counted, so awakeBodies comes out as 2 despite its name.
  link.records = {{0, &a}, {0x01000000u, &b}};
  Container_CountBodies(c, true);
  EXPECT_EQ(link.visits, 1);
  EXPECT_EQ(c->awakeBodies, 2u);
  EXPECT_NE(c->flags & kContainerWantsGuidTable, 0u);
  // An unforced count in the same frame must not walk the bodies again, so visits stays at 1. The
  // forced call after it does walk them and makes it 2.
  Container_CountBodies(c, false);
  EXPECT_EQ(link.visits, 1) << "the same frame";
  Container_CountBodies(c, true);
  EXPECT_EQ(link.visits, 2);

  // The update set and the GUID table follow the need.
  Frame();
  EXPECT_NE(c->flags & kContainerInGuidTable, 0u);
  EXPECT_NE(EntityGuidTable_Find(6050), nullptr);
  EXPECT_NE(c->regFlags & kEntityRegInUpdateSet, 0u);
  // With no records left the need is gone, and the next frame must undo both registrations.
  link.records.clear();
  Frame();
  EXPECT_EQ(c->flags & kContainerInGuidTable, 0u);
  EXPECT_EQ(EntityGuidTable_Find(6050), nullptr);
  EXPECT_EQ(c->regFlags & kEntityRegInUpdateSet, 0u) << "a resting container leaves the update set";
}

TEST_F(ContainerEntityTest, TheDestroyTimeFiresLink119Once) {
  auto* c = new Container(6060);  // the entity manager deletes it
  LinkKeys(c);
  // Two frames are run so that a second firing would be seen. The key list must hold 119 a single
  // time, and the container must no longer be found.
  c->destroyTime = 0.05f;
  Frame();
  Frame();
  EXPECT_EQ(Keys(6060), std::vector<uint16_t>{119});
  EXPECT_EQ(ContainerEntity_FindByGuid(6060, false), nullptr) << "destroyed";
  // Message 2 runs the links and destroys.
  Container* d = MakeContainer(6061);
  LinkKeys(d);
  EXPECT_TRUE(Send(d, kContainerMsgDestroy));
  EXPECT_EQ(Keys(6061), std::vector<uint16_t>{119});
  // After the message the container is pending and its object still exists, so it can stay on the
  // list of made containers.
  EXPECT_TRUE(EntityCore_IsPending(d));
}

TEST_F(ContainerEntityTest, TheFirstActivationAnnouncesTheFullStateOnce) {
  CaptureLines();
  ContainerEntity_SetTracing(true);
  Container* c = MakeContainer(6070);
  c->definitionId = 31;
  c->position = Vec3{5, 6, 7};
  c->flags |= kContainerStoredFlag9;
  c->OnActivated();
  // The second activation finds the container already announced and must send nothing more.
  c->OnActivated();
  const std::vector<ScriptTestSent> full = Sent(kContainerMsgFullState);
  ASSERT_EQ(full.size(), 1u);
  EXPECT_NE(c->flags & kContainerAnnounced, 0u);
  EXPECT_EQ(full[0].target, 6070u);
  EXPECT_EQ(full[0].destination, uint32_t(kNetDestLocalObject));
  // A new container has one state value of four bytes and no tree, so nothing else follows the
  // fixed part.
  ASSERT_EQ(full[0].payload.size(), sizeof(ContainerSnapshot) + 4) << "the fixed part and one state value";
  ContainerSnapshot s;
  memcpy(&s, full[0].payload.data(), sizeof s);
  EXPECT_EQ(s.rootDefinitionId, 31u);
  EXPECT_EQ(s.channelCount, 1);
  EXPECT_EQ(s.position[2], 7.0f);
  // The flag set above travels as bit value 2 in the snapshot.
  EXPECT_EQ(s.flags, 2);
  EXPECT_EQ(s.transformCount + s.valueCount + s.markCount + s.lockCount + s.driverPoseCount, 0);
  EXPECT_TRUE(Said("announced"));

  // A container running from the level start is announced by its first
  // activation there, once.
  recorder.sent.clear();
  Container* start = MakeContainer(6071);
  start->InitialiseState();
  start->OnActivated();
  ASSERT_EQ(Sent(kContainerMsgFullState).size(), 1u);
  EXPECT_EQ(Sent(kContainerMsgFullState)[0].target, 6071u);
}

TEST_F(ContainerEntityTest, TheSyncRecordFollowsTheMovingParts) {
  SampleDefinitions();
  Container* c = MakeContainer(6080);
  c->definitionId = 7000;
  c->state.values[0] = 3551;
  // The definition was assigned directly rather than loaded, so the tree has to be built by an
  // explicit call.
  Container_BuildComponents(c, true);
  ASSERT_NE(c->root, nullptr);
  // No parts are moving yet, so the short form is sent: 8 bytes of channel indexes and no
  // snapshot. State 3551 appears in it as index 1.
  Container_SendSync(c);
  std::vector<ScriptTestSent> state = Sent(kContainerMsgState);
  ASSERT_EQ(state.size(), 1u);
  ASSERT_EQ(state[0].payload.size(), 8u);
  EXPECT_EQ(state[0].payload[0], 1) << "on is index 1";

  // A body of the object taken over by the tree: 196 with its snapshot.
  PhysicsBody body;
  body.flags = 0;
  PhysicsHandle h{};
  h.body = &body;
  h.position = Vec3{3, 0, 0};
  h.orientation = Matrix3_Identity();
  link.exists = true;
  // The code is made from path id 1, which ties the body to that block of the tree. Counting then
  // finds one moving part, and the next sync changes from the plain message to the one with a
  // single snapshot.
  link.records = {{PathId_ToCode(1), &h}};
  recorder.sent.clear();
  Container_CountBodies(c, true);
  EXPECT_EQ(c->movingParts, 1u);
  Container_SendSync(c);
  std::vector<ScriptTestSent> one = Sent(kContainerMsgStateOne);
  ASSERT_EQ(one.size(), 1u);
  ASSERT_EQ(one[0].payload.size(), sizeof(ContainerStateUpdate));
  ContainerStateUpdate u;
  memcpy(&u, one[0].payload.data(), sizeof u);
  EXPECT_EQ(u.snapshot.pathId, 1);
}

TEST_F(ContainerEntityTest, MessagesFromOtherMachinesFollowTheSenderTable) {
  constexpr uint32_t kHost = 0, kOwner = 3, kStranger = 7;
  NetGame* game = NetGame_Get();
  game->networked = true;
  game->hostPlayerId = kHost;
  game->ownerOf = [](uint32_t) { return kOwner; };
  // Players and machines share their numbers here, so the sender values in the table can be read
  // as either.
  game->machineOf = [](uint32_t player) { return int32_t(player); };  // owner N plays on machine N
  CaptureLines();
  struct Row {
    uint16_t type;
    bool host, owner, stranger;
  };
  // Type 2 is accepted from the host and the owner, and type 156 from anyone. Types 104, 58, 99
  // and 194 are accepted from the host alone. The last three, 3, 152 and 500, are refused even
  // from the host.
  const Row rows[] = {{2, true, true, false},     {104, true, false, false}, {58, true, false, false},
                      {99, true, false, false},   {194, true, false, false}, {156, true, true, true},
                      {3, false, false, false},   {152, false, false, false}, {500, false, false, false}};
  for (const Row& r : rows) {
    const uint32_t senders[] = {kHost, kOwner, kStranger};
    const bool allowed[] = {r.host, r.owner, r.stranger};
    for (int i = 0; i < 3; ++i) {
      // A new container is made for each try, because an accepted message can change it. Type 2,
      // for instance, destroys it.
      Container* c = MakeContainer(6090);
      NetMessage m{};
      m.type = r.type;
      m.sender = senders[i];
      m.destination = 6090;
      m.target = 6090;
      CaptureLines();
      const bool delivered = Entity_DeliverToEntity(&m);
      EXPECT_EQ(delivered, allowed[i]) << "type " << r.type << " from " << senders[i];
      if (!allowed[i]) {
        EXPECT_TRUE(Said("6090 from machine")) << r.type;
      }
      delete c;
      made_.pop_back();
      // The deleted container may have been entered under 6090, and the next try uses that GUID
      // again.
      EntityGuidTable_Reset();
    }
  }
}

TEST_F(ContainerEntityTest, PropertiesAnswerTheTransformAndItsAxes) {
  Container* c = MakeContainer(6100);
  c->position = Vec3{1, 2, 3};
  // Without rotation the axes are plain unit vectors, so the expected rows can be read directly.
  // The negated up axis comes out as 0, -1, 0.
  c->rotation = Quat{0, 0, 0, 1};
  struct Row {
    uint32_t hash;
    float x, y, z;
  };
  const Row rows[] = {{kContainerPropPosition, 1, 2, 3},
                      {kContainerPropAxisX, 1, 0, 0},
                      {kContainerPropAxisUpNeg, 0, -1, 0},
                      {kContainerPropAxisZ, 0, 0, 1}};
  for (const Row& r : rows) {
    VariantPtr v{};
    ASSERT_TRUE(c->GetProperty(r.hash, &v, nullptr));
    auto* p = Variant_Cast<VariantVec3Value>(v.value);
    ASSERT_NE(p, nullptr) << r.hash;
    EXPECT_EQ(p->payload.x, r.x) << r.hash;
    EXPECT_EQ(p->payload.y, r.y) << r.hash;
    EXPECT_EQ(p->payload.z, r.z) << r.hash;
    VariantPtr_Release(&v);
  }
  VariantPtr g{};
  ASSERT_TRUE(c->GetProperty(kEntityPropGuid, &g, nullptr)) << "others go to the core";
  VariantPtr_Release(&g);
  EXPECT_EQ(Container_GetCentre(c).z, 3.0f);
}

TEST_F(ContainerEntityTest, TheContextTableCarriesTheGuidTheRootAndTheTreeWord) {
  SampleDefinitions();
  Container* c = MakeContainer(6110);
  c->definitionId = 7000;
  Container_BuildComponents(c, true);
  // The table holds the address of the root, so it is filled after the tree has been built.
  Container_FillContextTable(c);
  uint64_t value = 0;
  ASSERT_TRUE(BindingContext_GetValue(c->contextTable, kEntityGuidKey, &value));
  EXPECT_EQ(value, 6110u);
  ASSERT_TRUE(BindingContext_GetValue(c->contextTable, kComponentRootKey, &value));
  EXPECT_EQ(value, uint64_t(reinterpret_cast<uintptr_t>(c->root)));
  EXPECT_EQ(BindingContext_Flags(c->contextTable), kBindingTreeComponents);
  EXPECT_TRUE(BindingContext_GetValue(c->contextTable, kGroupPathKey, &value));
  EXPECT_TRUE(BindingContext_GetValue(c->contextTable, kEventSourceKey, &value));
  // The components reach the entity through the installed operations.
  Vec3 p{9, 9, 9};
  c->position = Vec3{1, 1, 1};
  EXPECT_EQ(ContainerOperations_Get()->GetPosition(c).x, 1.0f);
  EXPECT_FALSE(Container_GetBlockPosition(static_cast<Entity*>(c), 5, &p));
}

// The container service spawns a moving container entity: its states from
// the id list, the velocities kept for its parts, announced at once.
TEST_F(ContainerEntityTest, TheServiceSpawnsAMovingContainerThatAnnouncesItself) {
  IdList ids;
  ids.count = 2;
  ids.ids[0] = 3551;
  ids.ids[1] = 7;
  // Definition 0 gives no parts to set in motion, so the velocities can still be found in the
  // container's store afterwards.
  const EntityGuid guid = ContainerBlocks_Service()->SpawnDynamic(0, ids, Vec3{1, 0, 0}, Quat{0, 0, 0, 1},
                                                                  Vec3{0, 5, 0}, Vec3{0, 0, 0});
  ASSERT_NE(guid, kEntityGuidNone);
  Container* c = Container_FromGuid(guid);
  ASSERT_NE(c, nullptr);
  // The service made this container, so the test adds it to the list itself.
  made_.push_back(c);
  EXPECT_EQ(c->state.count, 2u);
  EXPECT_EQ(c->state.values[1], 7u);
  EXPECT_EQ(c->position.x, 1.0f);
  ASSERT_NE(c->storedVelocities, nullptr);
  EXPECT_EQ(c->storedVelocities->linear.y, 5.0f);
  ASSERT_EQ(Sent(kContainerMsgFullState).size(), 1u);
  EXPECT_EQ(Sent(kContainerMsgFullState)[0].target, guid);
}

// ---- the behaviour tree's owner adapter -------------------------------------------------

TEST_F(ContainerEntityTest, OwnerAdapterIsUnusableWhilePendingOrClearing) {
  Container* c = MakeContainer(6300);
  ContainerBTOwner adapter(c);
  link.exists = true;
  EXPECT_TRUE(adapter.IsUsable()) << "its object lives";
  link.exists = false;
  EXPECT_FALSE(adapter.IsUsable()) << "neither in use nor an object";
  link.exists = true;
  // The clearing state is global and is switched back before the next condition is tried. The
  // object link is on throughout, so each refusal below has a single cause.
  EntityLevel_SetClearing(true);
  EXPECT_FALSE(adapter.IsUsable());
  EntityLevel_SetClearing(false);
  EntityCore_SetPending(c, true);
  EXPECT_FALSE(adapter.IsUsable());
  EntityCore_SetPending(c, false);
  EXPECT_TRUE(adapter.IsUsable());
}

TEST_F(ContainerEntityTest, OwnerAdapterMovesTheContainerWithReplication) {
  Container* c = MakeContainer(6310);
  ContainerBTOwner adapter(c);
  // This is a quarter turn about y: the sine and the cosine of 45 degrees are both about 0.7071.
  const Quat quarter{0.0f, 0.70710677f, 0.0f, 0.70710677f};
  c->rotation = quarter;
  // A move keeps the rotation and is announced as 184.
  EXPECT_TRUE(adapter.MoveTo(Vec3{1.0f, 2.0f, 3.0f}, false));
  EXPECT_FLOAT_EQ(c->position.y, 2.0f);
  EXPECT_NEAR(c->rotation.y, quarter.y, 1e-5f);
  ASSERT_EQ(Sent(kContainerMsgTransform).size(), 1u);
  // The message carries seven floats, the position first and then the quaternion. Index 4 is
  // therefore the y part of the rotation.
  float payload[7];
  ASSERT_EQ(Sent(kContainerMsgTransform)[0].payload.size(), sizeof payload);
  std::memcpy(payload, Sent(kContainerMsgTransform)[0].payload.data(), sizeof payload);
  EXPECT_FLOAT_EQ(payload[0], 1.0f);
  EXPECT_NEAR(payload[4], quarter.y, 1e-5f);
  // A rotation keeps the position; the orientation reads it back.
  adapter.SetOrientation(Matrix3_Identity());
  EXPECT_FLOAT_EQ(c->position.z, 3.0f);
  // For the identity this element is 1. Had the quarter turn stayed in place it would be about 0.
  EXPECT_NEAR(adapter.GetOrientation().m[0][0], 1.0f, 1e-5f);
  EXPECT_EQ(Sent(kContainerMsgTransform).size(), 2u);
  // The teleport passes the caller's replication choice.
  adapter.SetTransform(Vec3{4.0f, 0.0f, 0.0f}, Matrix3_Identity(), false);
  EXPECT_FLOAT_EQ(adapter.GetPosition(0).x, 4.0f);
  // The container moved to x = 4 but the count stays at 2, because the caller asked for no
  // replication. The same call with true raises it to 3.
  EXPECT_EQ(Sent(kContainerMsgTransform).size(), 2u);
  adapter.SetTransform(Vec3{5.0f, 0.0f, 0.0f}, Matrix3_Identity(), true);
  EXPECT_EQ(Sent(kContainerMsgTransform).size(), 3u);
}

TEST_F(ContainerEntityTest, OwnerAdapterAnswersTheRestWithDefaults) {
  Container* c = MakeContainer(6320);
  c->blueprintKey = 11;
  c->blueprintEntry = 12;
  ContainerBTOwner adapter(c);
  uint32_t ref[2] = {0, 0};
  adapter.GetBlueprintRef(ref);
  EXPECT_EQ(ref[0], 11u);
  EXPECT_EQ(ref[1], 12u);
  EXPECT_FLOAT_EQ(adapter.GetVelocity().x, 0.0f);
  EXPECT_FLOAT_EQ(adapter.GetAngularVelocity().y, 0.0f);
  // The point and the shape pair below start with values that are not the defaults, so the test
  // can see that the adapter writes them even when its answer is false.
  Vec3 point{9.0f, 9.0f, 9.0f};
  EXPECT_FALSE(adapter.GetAnimPoint(&point));
  EXPECT_FLOAT_EQ(point.x, 0.0f);
  Aabb box;
  EXPECT_FALSE(adapter.GetShapeBox(&box));
  int32_t shape[2] = {7, 7};
  adapter.GetShapeInfo(shape);
  EXPECT_EQ(shape[0], 0);
  EXPECT_EQ(shape[1], -1);
  EXPECT_FALSE(adapter.GetBodyFlag0());
  EXPECT_FALSE(adapter.GetBodyFlag1());
  // Velocities given are stored for the moving parts, the angular one kept.
  Container_SetStoredVelocities(c, Vec3{0, 0, 0}, Vec3{0.0f, 1.0f, 0.0f});
  // Setting the linear velocity must leave the angular one alone, so an angular value is stored
  // first and checked afterwards.
  adapter.SetVelocity(Vec3{2.0f, 0.0f, 0.0f});
  ASSERT_NE(c->storedVelocities, nullptr);
  EXPECT_FLOAT_EQ(c->storedVelocities->linear.x, 2.0f);
  EXPECT_FLOAT_EQ(c->storedVelocities->angular.y, 1.0f);
  EXPECT_TRUE(Sent(kContainerMsgTransform).empty()) << "no question moves it";
}

// A zone's marker through the service: made on the host with its choices as
// its state, a changed choice list applied (an unchanged one is not sent
// again), activated; its body blocks visited in order, each where it is.
TEST_F(ContainerEntityTest, TheServiceMakesAMarkerWithItsChoicesAndVisitsItsBlocks) {
  SampleDefinitions();
  ContainerService* service = ContainerBlocks_Service();
  IdList choices;
  choices.count = 1;
  choices.ids[0] = 3551;
  const EntityGuid guid = service->Container_Create(7000, choices, Vec3{4, 0, 2}, Quat{0, 0, 0, 1});
  ASSERT_NE(guid, kEntityGuidNone);
  Container* c = Container_FromGuid(guid);
  ASSERT_NE(c, nullptr);
  made_.push_back(c);
  EXPECT_EQ(c->definitionId, 7000u);
  EXPECT_EQ(c->state.values[0], 3551u);
  ASSERT_NE(c->root, nullptr);

  choices.count = 2;
  choices.ids[0] = 0x002E06D1u;
  choices.ids[1] = 0x06BDCC29u;
  service->Container_SetBlockChoices(guid, choices);
  EXPECT_EQ(c->state.count, 2u);
  EXPECT_EQ(c->state.values[1], 0x06BDCC29u);
  // The number of messages is noted after the real change, so that the repeated list can be shown
  // to add none.
  const size_t sent = recorder.sent.size();
  service->Container_SetBlockChoices(guid, choices);
  EXPECT_EQ(recorder.sent.size(), sent) << "unchanged: nothing applied or sent";

  // The container is made inactive first, so that the activation has something to change.
  EntityCore_SetActive(c, false);
  service->Container_Activate(guid);
  EXPECT_EQ(c->ownState, 1);

  // The two bodies were stored where they came to rest.
  struct Store final : ComponentVisitor {
    void Visit(ContainerComponent* k) override {
      // The walk also meets blocks that are not bodies, such as the group and its health block.
      // These must not take a number.
      if (k->Type() != kBlockType_Body) return;
      k->CaptureTransform(nullptr);
      // Each body gets its own ordinal as its x. The first is at 1 and the second at 2, so the
      // visit below shows the order as well as the positions.
      k->GetTransformRecord()->position = Vec3{float(++n), 0, 0};
    }
    int n = 0;
  } store;
  c->root->VisitAll(&store);
  ASSERT_EQ(store.n, 2);
  std::vector<Vec3> seen;
  // The callback gets its target through the context pointer and captures nothing. Its return
  // value tells the walk whether to go on.
  auto all = [](void* context, const Vec3& at) {
    static_cast<std::vector<Vec3>*>(context)->push_back(at);
    return true;
  };
  ASSERT_TRUE(service->VisitBlockPositions(c, all, &seen));
  ASSERT_EQ(seen.size(), 2u) << "the group's two bodies";
  EXPECT_EQ(seen[0].x, 1.0f);
  EXPECT_EQ(seen[1].x, 2.0f);
  std::vector<Vec3> first;
  auto one = [](void* context, const Vec3& at) {
    static_cast<std::vector<Vec3>*>(context)->push_back(at);
    return false;
  };
  // The walk reports true here even though the callback stopped it after one block. False is the
  // answer for a container without a tree, as the last check shows.
  ASSERT_TRUE(service->VisitBlockPositions(c, one, &first));
  EXPECT_EQ(first.size(), 1u) << "the walk stops when told";
  EXPECT_FALSE(service->VisitBlockPositions(MakeContainer(6090), all, &seen)) << "no block structure";
}
